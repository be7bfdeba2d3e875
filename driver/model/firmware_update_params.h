// The firmware-update plug-in's settings, kept in the registry key "FWUpdatePlugin" of the driver's
// settings root. The engine shows three of them as its own properties; the plug-in reads them all.
#pragma once

#include <QString>
#include <cstdint>

namespace tillon::driver {

inline constexpr char16_t kFWUpdatePluginKey[] = u"\\SOFTWARE\\KorvelT\\Fiskora\\FWUpdatePlugin";

class TFirmwareUpdateParams {
 public:
  bool Enabled = false;
  QString ServerUrl;
  int32_t PollInterval = 15;  // in units of 30 seconds
  QString LocalPath;
  int32_t FWUpdateSource = 0;  // 0 update server, 1 firmware server, 2 local folder
  int32_t FWUpdateMethod = 0;  // 0 DFU, 1 XModem

  TFirmwareUpdateParams() { SetDefaults(); }
  void SetDefaults();
  // The defaults, then the stored values in their order; a value that is missing or of another
  // type ends the reading there, keeping the defaults after it, and is logged. Settings that are
  // there but cannot be read give the defaults, are logged and raise.
  void Load();
  // Writes all six, creating the key; a failure is logged and raised.
  void Save() const;
};

}  // namespace tillon::driver
