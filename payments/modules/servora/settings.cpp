/*
 * Keeps the module's settings in a text file of key=value lines. Loading overwrites only the
 * fields whose keys are found, and a file that cannot be read is replaced by one made from the
 * settings passed in.
 */
#include "payments/modules/servora/settings.h"

#include "payments/kit/settings_file.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/secrets.h"

namespace tillon::servora {
namespace {

constexpr qsizetype kLongestFile = 3000;
// Far beyond what a file of settings holds: a file beyond it is refused unread.
constexpr qsizetype kMostSettings = 1024 * 1024;

// A missing key leaves the field alone, so the caller's defaults survive.
void TakeText(QByteArrayView file, QByteArrayView key, QByteArray& field, qsizetype longest) {
  if (const std::optional<QByteArray> value = payments::FindSettingValue(file, key))
    field = value->left(longest);
}

// A value that is no number counts as a missing one.
void TakeNumber(QByteArrayView file, QByteArrayView key, int32_t& field) {
  if (const std::optional<QByteArray> value = payments::FindSettingValue(file, key)) {
    if (const std::optional<int32_t> number = payments::ReadSettingInteger(*value)) field = *number;
  }
}

}  // namespace

// Line breaks inside Print would split its line, so "A\nB" is written as "Print=A|B" and
// LoadSettings turns it back.
QByteArray SettingsFileText(const ServoraSettings& settings) {
  QByteArray print = settings.Print;
  print.replace('\n', '|');
  QByteArray text = "[PARAMETRS]\r\n";
  const auto line = [&text](const char* key, const QByteArray& value) {
    // The parentheses matter: key + '=' would add a number to a pointer instead of joining texts.
    text += key + ('=' + value) + "\r\n";
  };
  line("Dealer", settings.Dealer);
  line("HttpStrConnect", settings.HttpStrConnect);
  line("HttpLogin", settings.HttpLogin);
  line("HttpPassword", settings.HttpPassword.isEmpty() ? QByteArray() : SealSetting(settings.HttpPassword));
  line("Point", settings.Point);
  line("CountDaysSave", QByteArray::number(settings.CountDaysSave));
  line("Print", print);
  line("PrintWidth", QByteArray::number(settings.PrintWidth));
  return text;
}

bool SaveSettings(const ServoraSettings& settings, const QString& path) {
  try {
    ReplaceFile(path, SettingsFileText(settings), FileAccess::kOwnerOnly);
    return true;
  } catch (const Error&) {
    return false;
  }
}

bool LoadSettings(ServoraSettings& settings, const QString& path) {
  const std::optional<QByteArray> read = TryReadFile(path, kMostSettings);
  if (!read) return SaveSettings(settings, path);
  // Keys past the first kLongestFile bytes are not seen.
  const QByteArrayView file = QByteArrayView(*read).first(std::min(read->size(), kLongestFile));
  TakeText(file, "Dealer", settings.Dealer, kDealerField);
  TakeText(file, "HttpStrConnect", settings.HttpStrConnect, kConnectField);
  TakeText(file, "HttpLogin", settings.HttpLogin, kLoginField);
  if (const std::optional<QByteArray> value = payments::FindSettingValue(file, "HttpPassword")) {
    // The limit applies to the plain password; cutting the sealed text first would spoil it.
    settings.HttpPassword = UnsealSetting(*value).left(kLoginField);
  }
  TakeText(file, "Point", settings.Point, kPointField);
  TakeNumber(file, "CountDaysSave", settings.CountDaysSave);
  TakeText(file, "Print", settings.Print, kPrintField);
  // Runs after the cut, which is harmless because the swap keeps the length.
  settings.Print.replace('|', '\n');
  TakeNumber(file, "PrintWidth", settings.PrintWidth);
  return true;
}

}  // namespace tillon::servora
