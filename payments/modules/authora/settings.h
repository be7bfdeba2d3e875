// Authora's settings and their file "CityNetProperty.ini" in the module folder. The texts are the
// file's single-byte texts, held as they decode from code page 1251.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/core/text.h"

namespace tillon::authora {

struct CTerminalSettings {
  QString CurrencyCode = u"810"_s;
  QString TerminalID = u"0000000001"_s;
  int32_t CardEntryMode = 2;        // 2: the till reads the card and sends its track; 3: the device reads it
  int32_t Width = 36;               // receipt width in bytes
  int32_t PrintCloseDay = 2;        // 2 details and totals, 1 totals only, 0 no report
  QString PathConf;                 // the library's configuration file, absolute or in the module folder
  int32_t TimeoutOperation = 1000;  // ms of pause after every operation
  int32_t TimeoutWait = 12000;      // ms an answer may take
  QString Caption;                  // receipt header, lines ended by line feeds

  friend bool operator==(const CTerminalSettings&, const CTerminalSettings&) = default;

  // Reads the file; one that cannot be opened is written anew with the current values.
  void Load(const QString& path);
  // Replaces the file. One that cannot be written is left as it was, and nothing is reported.
  void Save(const QString& path) const;
};

inline constexpr QStringView kSettingsFileName = u"CityNetProperty.ini";

QByteArray WriteSettingsFile(const CTerminalSettings& settings);

// The configuration path of PathConf: none when it is empty, itself when it is absolute ("C:..."
// or "\\..." as the till writes it, or a leading "/"), else in `folder`.
QString ConfigurationPath(const QString& folder, const QString& path_conf);

}  // namespace tillon::authora
