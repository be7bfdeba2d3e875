#include "devices/small/display/command_text.h"

namespace tillon::glintel {

std::optional<QByteArray> DecodeCommandText(QStringView text) {
  QByteArray bytes;
  for (qsizetype at = 0; at < text.size(); at += 4) {
    if (at + 4 > text.size() || text.mid(at, 2) != u"#$") return std::nullopt;
    bool number = false;
    const uint value = text.mid(at + 2, 2).toUInt(&number, 16);
    if (!number) return std::nullopt;
    bytes.append(static_cast<char>(value));
  }
  return bytes;
}

QString EncodeCommandText(QByteArrayView bytes) {
  QString text;
  for (const char byte : bytes) text += u"#$" + u"%1"_s.arg(uint8_t(byte), 2, 16, QChar(u'0')).toUpper();
  return text;
}

}  // namespace tillon::glintel
