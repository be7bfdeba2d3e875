// The small dialogs of the settings page: a marker, the keyboard-wedge timings, the card reader's
// tracks and the driver log. Each is modal and changes nothing when it is cancelled.
#pragma once

#include <QString>
#include <optional>

#include "platform/automation/variant.h"

class QLineEdit;
class QWidget;

namespace tillon::scanners {

// A whole number as typed in a field, blanks around it allowed; none when it is not one.
std::optional<int> TypedInteger(const QString& text);

// Makes `edit` of a marker's code text wide enough to show its text whole, and a pair of
// characters at the least.
void FitMarkerEdit(QLineEdit& edit);

// A marker as its code text, shown as the characters it stands for: `kind` 1 and 2 are the start
// and stop flags, 3 and 4 a track's start and end. None when the dialog is cancelled.
std::optional<QString> AskMarker(int kind, const QString& code_text, QWidget* parent);

// The first driver's keyboard-wedge timings (TimeDelta and TimeDU only for a keyboard-wedge device,
// ValidTime always), set on the driver at OK. False when the dialog is cancelled.
bool EditKeyTimings(const Variant& driver, bool key_device, QWidget* parent);

// The card reader's tracks, their sentinels and whether they are sent, set on the driver at OK.
// False when the dialog is cancelled.
bool EditReaderOptions(const Variant& driver, QWidget* parent);

// The driver log's settings as the page keeps them until it applies them.
struct LogSettings {
  bool enabled = false, methods = true, detailed = false, keyboard = false;
  int days = 0;
  QString folder;
};

// The log settings edited; none when the dialog is cancelled.
std::optional<LogSettings> AskLogSettings(const LogSettings& settings, QWidget* parent);

}  // namespace tillon::scanners
