/*
 * Reads through ReadFile under a fixed bound and rewords only the refusal for size; other errors
 * pass unchanged.
 */
#include "platform/storage/certificate_files.h"

#include <cerrno>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"

namespace tillon {

QByteArray ReadCertificateFile(QStringView path) {
  try {
    return ReadFile(path, kMostCertificateFileBytes);
  } catch (const SystemError& error) {
    if (error.Code() != EFBIG) throw;
    // The shift turns 1048576 bytes into 1024 for the message.
    throw SystemError(u"Файл сертификата или ключа \"%1\" больше %2 КБ и не прочитан"_s.arg(
                          path, QString::number(kMostCertificateFileBytes >> 10)),
                      EFBIG);
  }
}

}  // namespace tillon
