// Agrolet's settings and their file "AgroletProperty.ini" in the module folder.
#pragma once

#include <QString>
#include <cstdint>

#include "payments/kit/settings_file.h"
#include "platform/core/text.h"

namespace tillon::agrolet {

struct CTerminalSettings {
  QString CC_IPAddress = u"10.0.0.10"_s;  // the terminal on TCP, dotted IPv4
  int32_t CC_IPPort = 8888;
  int32_t CC_Timeout = 120;  // seconds the terminal may take to answer
  int32_t nCom = 1;
  int32_t BaudRate = 9600;
  int32_t ByteSize = 8;
  int32_t Parity = 0;    // 0 None, 1 Odd, 2 Even, 3 Mark, 4 Space
  int32_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  QString TerminalID = u"00000001"_s;
  int32_t UseComPort = 0;  // 0 TCP, anything else the serial line

  friend bool operator==(const CTerminalSettings&, const CTerminalSettings&) = default;

  // Reads the file; one that cannot be opened is written anew with the current values.
  void Load(const QString& path);
  // Replaces the file. One that cannot be written is left as it was, and nothing is reported.
  void Save(const QString& path) const;
};

inline constexpr QStringView kSettingsFileName = u"AgroletProperty.ini";

const payments::SettingsTable<CTerminalSettings>& SettingsTable();
QByteArray WriteSettingsFile(const CTerminalSettings& settings);

}  // namespace tillon::agrolet
