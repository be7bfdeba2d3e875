#include "driver/common/frame_masking.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tillon::driver {
namespace {

constexpr char kHidden = 0x2A;
constexpr qsizetype kToTheEnd = -1;

// A secret in the bytes of one command, counted from the byte after its code (after the two code
// bytes of a fiscal-drive command, after the sub-code of a service command).
struct SecretField {
  uint16_t code;
  std::optional<uint8_t> sub_code;  // of a 0xFE service command
  FrameDirection direction;
  qsizetype offset;
  qsizetype length;  // kToTheEnd: the frame is cut here
};

// Requests that carry no operator password after their code; every other request carries one in
// its first four bytes.
constexpr std::array kWithoutPassword = {
    uint16_t{0x16}, uint16_t{0x61},   uint16_t{0x6B},   uint16_t{0xF3},   uint16_t{0xF7},   uint16_t{0xFC},
    uint16_t{0xFE}, uint16_t{0xFF16}, uint16_t{0xFF50}, uint16_t{0xFF51}, uint16_t{0xFF52}, uint16_t{0xFF53},
};

constexpr FrameDirection kSent = FrameDirection::kSent;
constexpr FrameDirection kReceived = FrameDirection::kReceived;

// Secrets beside the operator password.
constexpr std::array<SecretField, 8> kSecrets = {{
    // The tax inspector's new password after the operator password: fiscalization, also with a
    // long registration number.
    {0x0D, {}, kSent, 4, 4},
    {0x65, {}, kSent, 4, 4},
    // The tax inspector's or the operator's password in the fiscalization data, after the error byte.
    {0x69, {}, kReceived, 1, 4},
    // The service centre's password and its new one.
    {0xF3, {}, kSent, 0, 8},
    // The authorisation key, in the clear or under the old key.
    {0xFE, 0xE9, kSent, 0, kToTheEnd},
    // The reset code of the authorisation key.
    {0xFE, 0xE8, kSent, 0, 4},
    // The key agreement with the marking-code scanner.
    {0xFE, 0x0C, kSent, 0, kToTheEnd},
    // The one-time token of the register's online payment, after the error byte.
    {0xFF53, {}, kReceived, 1, 10},
}};

// The fields of the tables that hold passwords: the operators' and administrators' passwords.
struct PasswordField {
  int table;
  int field;
};
constexpr std::array kPasswordFields = {PasswordField{2, 1}};

// Where the value of a table write (0x1E) begins, after the password, the table, the row and the
// field. A table read (0x1F) names its field in the same places and ends there.
constexpr qsizetype kTableWriteValue = 8;
constexpr qsizetype kTableOfField = 4, kFieldOfField = 7;

// Whether the table write or read `data` (command bytes, from its code) names a password field.
// Data too short to name one is taken as naming one.
bool NamesPasswordField(QByteArrayView data) {
  if (data.size() <= 1 + kFieldOfField) return true;
  return IsPasswordField(static_cast<uint8_t>(data[1 + kTableOfField]),
                         static_cast<uint8_t>(data[1 + kFieldOfField]));
}

qsizetype CodeLength(uint16_t code) { return code >= 0xFF00 || code == 0xFE ? 2 : 1; }

}  // namespace

bool IsPasswordField(int table, int field) {
  return std::ranges::any_of(kPasswordFields, [&](const PasswordField& known) {
    return known.table == table && known.field == field;
  });
}

uint16_t CommandCodeOf(QByteArrayView data) {
  if (data.isEmpty()) return 0;
  const auto first = static_cast<uint8_t>(data[0]);
  if (first == 0xFF && data.size() > 1) return 0xFF00 | static_cast<uint8_t>(data[1]);
  return first;
}

QByteArray MaskFrameForLog(uint16_t code, QByteArrayView frame, FrameDirection direction,
                           qsizetype data_offset, qsizetype check_bytes, QByteArrayView request) {
  QByteArray result = frame.toByteArray();
  if (data_offset < 0 || data_offset >= frame.size()) return result;
  const qsizetype fields = data_offset + CodeLength(code);
  std::optional<uint8_t> sub_code;
  if (code == 0xFE && frame.size() > data_offset + 1) sub_code = static_cast<uint8_t>(frame[data_offset + 1]);

  qsizetype cut = result.size();
  bool hidden = false;
  auto hide = [&](qsizetype start, qsizetype length) {
    if (length == kToTheEnd) {
      cut = std::min(cut, start);
      return;
    }
    for (qsizetype i = start; i < std::min(start + length, result.size()); ++i) {
      result[i] = kHidden;
      hidden = true;
    }
  };

  const bool has_password = std::ranges::find(kWithoutPassword, code) == kWithoutPassword.end();
  if (direction == kSent && has_password) hide(fields, 4);
  for (const SecretField& secret : kSecrets) {
    if (secret.code != code || secret.direction != direction) continue;
    if (secret.sub_code && secret.sub_code != sub_code) continue;
    hide(fields + secret.offset, secret.length);
  }
  if (direction == kSent && code == 0x1E && result.size() > fields + kTableWriteValue &&
      NamesPasswordField(frame.sliced(data_offset)))
    hide(fields + kTableWriteValue, result.size());
  // The value follows the error byte.
  if (direction == kReceived && code == 0x1F &&
      (CommandCodeOf(request) != 0x1F || NamesPasswordField(request)))
    hide(fields + 1, result.size());
  // The check would give the secret away: the XOR byte gives the XOR of the password's bytes.
  if (hidden && check_bytes > 0) hide(std::max(fields, result.size() - check_bytes), check_bytes);
  result.truncate(std::max(cut, fields));
  return result;
}

}  // namespace tillon::driver
