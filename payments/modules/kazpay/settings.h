// Kazpay's settings, kept in "Kaspi.ini" among the files that the module writes (ModuleDataPath of
// its folder).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/core/clock.h"

namespace tillon::kazpay {

inline constexpr char16_t kSettingsFile[] = u"Kaspi.ini";

struct KaspiSettings {
  int print_width = 40;  // of the slip, in characters
  QString url;           // the terminal's base URL in single mode
  bool multi = false;    // one terminal per cash register, from `terminals`
  // "<register>=<url>" lines joined by CR LF; ";" between them in the file.
  QString terminals;
  // The longest one request to the terminal may take, and the longest a payment may wait for the
  // terminal's outcome; past either the module gives up and reports the outcome unknown. Only
  // read: the dialog leaves them as the file has them.
  Milliseconds request_timeout = 30s;
  Milliseconds wait_limit = 180s;
};

// The file's values over the defaults; a missing file gives the defaults.
KaspiSettings LoadSettings(const QString& folder);
// OWNCHEQUE: whether the terminal is asked for its cheque and a slip is printed. Only read.
bool LoadOwnCheque(const QString& folder);
// Writes WIDTH, URL, LIST and MULTIMODE, keeping the file's other lines.
void SaveSettings(const QString& folder, const KaspiSettings& settings);

// The URL that `terminals` lists for the register, or nothing.
std::optional<QString> TerminalFor(const QString& terminals, int32_t kkm_number);

}  // namespace tillon::kazpay
