// Procomo's settings and their file "InpasProperty.ini" in the module folder.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/core/text.h"

namespace tillon::procomo {

struct CTerminalSettings {
  QString Ch_IPAddress = u"127.0.0.1"_s;  // the authorisation channel
  int32_t Ch_IPPort = 3030;
  QString Ch_X25Script;                   // kept in the file only
  QString CC_IPAddress = u"127.0.0.1"_s;  // the PIN pad's control channel
  int32_t CC_IPPort = 3131;
  int32_t CC_Timeout = 15000;
  int32_t nCom = 1;
  int32_t BaudRate = 19200;
  int32_t ByteSize = 8;
  int32_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int32_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  int32_t FlowCtrl = 2;  // 0 Xon/Xoff, 1 hardware, 2 none
  QString CurrencyCode = u"810"_s;
  QString TerminalID = u"00000001"_s;
  int32_t CardEntryMode = 2;  // 2: the till reads the card and passes its number; 3: the PIN pad reads it
  int32_t Width = 36;         // receipt width in bytes
  int32_t PrintCloseDay = 2;  // 2 details and totals, 1 totals only, 0 no report
  QString Caption;            // receipt header, lines ended by line feeds

  friend bool operator==(const CTerminalSettings&, const CTerminalSettings&) = default;

  // Reads the file; one that cannot be opened is written anew with the current values.
  void Load(const QString& path);
  // Replaces the file. One that cannot be written is left as it was, and nothing is reported.
  void Save(const QString& path) const;
};

inline constexpr QStringView kSettingsFileName = u"InpasProperty.ini";

QByteArray WriteSettingsFile(const CTerminalSettings& settings);

}  // namespace tillon::procomo
