// The module's settings, kept in "AlphaProcessingProperty.ini" in its folder: a "[PARAMETRS]" line and
// eight "key=value" lines. Texts are bytes of code page 1251; the password is stored sealed for this
// installation.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tillon::servora {

struct ServoraSettings {
  QByteArray Dealer = "4";  // the dealer attribute of every request
  // Where requests are posted. An installation's setting: the example sets the stand's.
  QByteArray HttpStrConnect = "https://127.0.0.1:444";
  QByteArray HttpLogin = "kvo2718394";
  QByteArray HttpPassword;   // none built in: it comes with the installation's file or the dialog
  QByteArray Point = "521";  // the point attribute of the check and pay requests
  int32_t CountDaysSave = 30;
  QByteArray Print;  // the shop copy's header; may hold line feeds
  int32_t PrintWidth = 36;
};

// The widths of the fields, as the dialog and the file cut them.
inline constexpr qsizetype kDealerField = 99;
inline constexpr qsizetype kConnectField = 199;
inline constexpr qsizetype kLoginField = 49;
inline constexpr qsizetype kPointField = 99;
inline constexpr qsizetype kPrintField = 1999;

// Reads the file over `settings`: a missing key or a value that is no number keeps the field. A
// file that cannot be opened is written anew with the values given; false when that fails.
bool LoadSettings(ServoraSettings& settings, const QString& path);
// False when the file cannot be written.
bool SaveSettings(const ServoraSettings& settings, const QString& path);
// The file's bytes.
QByteArray SettingsFileText(const ServoraSettings& settings);

}  // namespace tillon::servora
