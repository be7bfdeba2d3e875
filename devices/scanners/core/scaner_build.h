// What sets the two drivers' builds of the core apart. Each driver's module hands its build to the
// core it makes; the core, its devices and their kinds read it and never change it.
#pragma once

#include <QStringView>
#include <span>

#include "devices/scanners/core/vocabulary.h"
#include "platform/core/clock.h"

namespace tillon::scanners {

struct TScanerBuild {
  // Under the user's root. Devices and settings come from the first key that exists (holds a
  // device, for the devices); only the first is written.
  std::span<const QStringView> settings_keys;
  // Only the serial and the keyboard-wedge barcode scanners: model 31 selects the second, a few
  // codes are refused, any other selects the first; there are no valid, DU or DC times (they read
  // 0 and every write of them is dropped), no track, exclusive-access or per-device log settings,
  // and the settings string has sixteen entries.
  bool two_models = false;
  uint32_t new_time_delta = 100;  // ms, a new device's
  // The key-control thread's pass, and its further wait after a pass that failed.
  Milliseconds key_pass = 20ms;
  Milliseconds key_pass_after_error = 0ms;
  // The core's own lines (ports, keyboards, hardware lists) go to the thread logger.
  bool thread_log = false;
};

inline constexpr QStringView kFirstBuildKeys[] = {
    u"Software\\KorvelT\\Drivers\\ScanerDrv\\7.0", u"Software\\KorvelT\\Drivers\\ScanerDrv\\6.0",
    u"Software\\KorvelT\\Drivers\\5.0\\Scaner", u"Software\\KorvelT\\Drivers\\4.5\\Scaner"};
inline constexpr QStringView kSecondBuildKeys[] = {
    u"Software\\KorvelT\\Drivers\\ScanerDrv\\StrobelX", u"Software\\KorvelT\\Drivers\\ScanerDrv\\7.0",
    u"Software\\KorvelT\\Drivers\\ScanerDrv\\6.0", u"Software\\KorvelT\\Drivers\\5.0\\Scaner",
    u"Software\\KorvelT\\Drivers\\4.5\\Scaner"};

// The first driver's: every model.
inline constexpr TScanerBuild kFirstBuild{.settings_keys = kFirstBuildKeys};
// The second driver's.
inline constexpr TScanerBuild kSecondBuild{.settings_keys = kSecondBuildKeys,
                                           .two_models = true,
                                           .new_time_delta = 500,
                                           .key_pass = 100ms,
                                           .key_pass_after_error = 50ms,
                                           .thread_log = true};

// The model that a code of the registry or the settings string selects in the build.
inline TModel BuildModelOfCode(const TScanerBuild& build, int code) {
  if (!build.two_models) return ModelOfCode(code);
  return code == 31 ? TModel::mKeyScaner : TModel::mScaner;
}

// The codes that the second build's Model refuses with -6.
inline bool RefusedModelCode(const TScanerBuild& build, int code) {
  if (!build.two_models) return false;
  return code == -1 || code == -2 || (code <= -6 && code >= -10) || code == -22 || code == -23 || code == -32;
}

}  // namespace tillon::scanners
