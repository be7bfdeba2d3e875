/*
 * Fills the information record handed to the manager and converts text between single-byte
 * Cyrillic and Unicode. The record carries bare pointers, so FillInfo first copies the block's
 * values into static storage and then points the record at them. Each call overwrites that
 * storage, so an earlier record must not be relied on after the next call.
 */
#include "payments/modules/agrolet/terminal_base.h"

#include <cstring>

namespace tillon::terminals {
namespace {

constinit TAddInfo0 capabilities{};
// Kept here rather than in the module object, which Done destroys.
QByteArray& StoredName() {
  static QByteArray name;
  return name;
}
QByteArray& StoredTerminalId() {
  static QByteArray id;
  return id;
}
constexpr char kNoText[] = "";

}  // namespace

// Keeps the trailing separator, so a file name can be appended directly: "pos/Agrolet.so" gives
// "pos/". A path without a separator gives an empty string.
QString ModuleFolder(QStringView path) {
  qsizetype end = path.size();
  while (end > 0 && path[end - 1] != u'\\' && path[end - 1] != u'/') --end;
  return path.first(end).toString();
}

QString Cp1251ToWide(QByteArrayView bytes) {
  QString text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      text += QChar(b);
    } else if (b == 0xA8) {
      text += QChar(0x0401);
    } else if (b == 0xB8) {
      text += QChar(0x0451);
    } else if (b == 0xB9) {
      text += QChar(0x2116);
    } else {
      // The letters from А to я form one unbroken run in both encodings: 0xC0 + 0x350 is 0x0410,
      // 0xFF + 0x350 is 0x044F. Ё, ё and № stand outside it and need the branches above.
      text += QChar(static_cast<char16_t>(0x350 + b));
    }
  }
  return text;
}

QByteArray WideToCp1251(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (const QChar unit : text) {
    const char16_t u = unit.unicode();
    // The three exceptions must be tested before the range, since all lie above 0x0400: Ё would
    // otherwise become 0x0401 - 0x350 = 0xB1 instead of 0xA8.
    if (u == 0x0401) {
      bytes += '\xA8';
    } else if (u == 0x0451) {
      bytes += '\xB8';
    } else if (u == 0x2116) {
      bytes += '\xB9';
    } else if (u > 0x0400) {
      bytes += static_cast<char>((u - 0x350) & 0xFF);
    } else {
      bytes += static_cast<char>(u & 0xFF);
    }
  }
  return bytes;
}

void FillVersion(TInfo& info, uint32_t version) {
  // Stored as 32 bits, so that the padding after the version is zero.
  std::memcpy(&info.Version, &version, sizeof version);
}

void FillInfo(TInfo& info, uint32_t version, const InfoBlock& block) {
  FillVersion(info, version);
  StoredName() = block.name;
  StoredTerminalId() = block.terminal_id;
  // Cleared first, so that no capability set by an earlier call survives.
  capabilities = {};
  capabilities.ReadCardOnCash = block.read_card_on_cash;
  info.Name = StoredName().constData();
  info.TerminalID = StoredTerminalId().constData();
  info.NumberOfPoint = kNoText;
  info.AddInfo = &capabilities;
}

}  // namespace tillon::terminals
