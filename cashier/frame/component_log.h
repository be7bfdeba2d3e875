// The component's diagnostic lines. Off unless the current user's settings key names a folder and a
// level above 0. Each category writes its own file, named with the process id, so that two 1C
// clients never share one; nothing is buffered, and a line that cannot be written is dropped.
#pragma once

#include <QString>

namespace tillon::tallix {

inline constexpr QStringView kLogName = u"tillon5";
inline constexpr QStringView kAddInCategory = u"Tallix";

// Reads "LogDir", "LogLevel" and "LogCodeC" under HKEY_CURRENT_USER\SOFTWARE\KorvelT\tillon5 afresh. A
// value of the wrong type stops the reading, keeps what was read and shows its error.
void LoadLogSettings();

// Writes the line when logging is on and `level` is not above the configured one.
void LogMessage(int level, QStringView text, QStringView category = kAddInCategory);
// Writes the line, whatever the level, when `code` is part of "LogCodeC" and holds no "SC".
void LogCodedMessage(QStringView code, QStringView text, QStringView category = kAddInCategory);

}  // namespace tillon::tallix
