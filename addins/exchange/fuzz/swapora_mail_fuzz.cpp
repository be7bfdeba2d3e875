// Mails as a POP3 server gives them to the receiver. With the first byte even, the rest is any
// mail: it is read or refused without harm. With it odd, the rest is a file name and its bytes,
// mailed as the sender marks and attaches them (the name in an encoded word when it is not ASCII,
// the bytes in lines of Base64): the receiver takes the mail as that file's, with exactly its bytes.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "addins/exchange/mail.h"

using namespace Qt::StringLiterals;

namespace {

// The subject and the attachment's headers as the sender writes them.
QByteArray Mailed(const QString& name, const QByteArray& bytes) {
  const QString subject = tillon::swapora::kSubjectMark.toString() + name;
  bool ascii = true;
  for (QChar c : subject) ascii = ascii && c.unicode() < 128;
  const QByteArray subject_line =
      ascii ? subject.toUtf8() : "=?utf-8?B?" + subject.toUtf8().toBase64() + "?=";
  QByteArray quoted = name.toUtf8();
  quoted.replace("\\", "\\\\").replace("\"", "\\\"");
  QByteArray base64;
  const QByteArray encoded = bytes.toBase64();
  for (qsizetype at = 0; at < encoded.size(); at += 76) base64 += encoded.mid(at, 76) + "\r\n";
  return "From: <hq@shop.test>\r\nTo: <till@shop.test>\r\nSubject: " + subject_line +
         "\r\nMime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=------------------------frontier\r\n"
         "\r\n--------------------------frontier\r\nContent-Type: application/octet-stream\r\n"
         "Content-Disposition: attachment; filename=\"" +
         quoted + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64 +
         "--------------------------frontier--\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::swapora;
  if (size == 0) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  if (data[0] % 2 == 0) {
    const QString name = u"a.txt"_s;
    (void)MailCarries(rest, name);
    (void)MailAttachments(rest, name);
    return 0;
  }
  // The name is the text up to the first NUL, as 1C could give it: one line, no path in it.
  const qsizetype cut = rest.indexOf('\0');
  if (cut < 0) return 0;
  const QString name = QString::fromUtf8(rest.left(cut));
  if (name.isEmpty() || name.contains(u'\\') || name.contains(u'/') || name.contains(u'\r') ||
      name.contains(u'\n') || name.contains(QChar(0)) || name.contains(QChar::ReplacementCharacter) ||
      name != name.trimmed() || MailFileName(name) != name)
    return 0;
  const QByteArray bytes = rest.mid(cut + 1);
  const QByteArray mail = Mailed(name, bytes);
  if (!MailCarries(mail, name)) std::abort();
  const std::optional<QList<QByteArray>> files = MailAttachments(mail, name);
  if (!files || files->size() != 1 || files->front() != bytes) std::abort();
  return 0;
}
