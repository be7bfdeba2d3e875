/*
 * Translates QFile's mode into open flags, opens the descriptor itself and hands it to the QFile,
 * which closes it from then on.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/storage/opened_file.h"

namespace tillon {

bool OpenFile(QFile& file, QStringView path, QIODevice::OpenMode mode, FileAccess access) {
  const bool reads = mode.testFlag(QIODevice::ReadOnly);
  const bool writes = mode.testFlag(QIODevice::WriteOnly) || mode.testFlag(QIODevice::Append);
  int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (writes && !mode.testFlag(QIODevice::ExistingOnly)) flags |= O_CREAT;
  if (mode.testFlag(QIODevice::Append)) flags |= O_APPEND;
  if (mode.testFlag(QIODevice::Truncate)) flags |= O_TRUNC;
  int descriptor = -1;
  try {
    descriptor = OpenFollowingOwnLinks(path, flags, access);
  } catch (const SystemError& error) {
    if (error.Code() == ENOENT) return false;
    throw;
  }
  file.setFileName(path.toString());
  // ExistingOnly has done its work by keeping O_CREAT out of the flags, so it is dropped here.
  if (file.open(descriptor, mode & ~QIODevice::ExistingOnly, QFileDevice::AutoCloseHandle)) return true;
  // A refused descriptor was not taken over, so it is closed here.
  close(descriptor);
  return false;
}

}  // namespace tillon
