// Small operations that several parts of the launcher share.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/core/date_time.h"

namespace tillon::posgate {

class CLauncherSettings;
class StartedProgram;
class Workstation;

struct ProductInfo {
  QString name;
  QString version;  // empty when the program carries none
};
ProductInfo GetProductInfo();

// Starts a program, or nothing when it cannot be: the "Open" of a file that is no program is not
// available here.
std::unique_ptr<StartedProgram> ShellExecuteProgram(Workstation& workstation, const QString& file,
                                                    const QString& parameters);

// Why this process may not start the launcher's program at `program` again, install another over
// it or name it as a session's program: another account than this one and root may change it or a
// folder above it (as when it lies in the cashier's database folder), so that what would start is
// that account's. Nothing when no one else may.
std::optional<QString> OwnProgramRefusal(const QString& program);

// The launcher's folder with its trailing separator.
QString GetModuleFolder();
// The user's temporary folder with its trailing separator; empty when it cannot be had.
QString GetTempFolder();

// Whether `time` plus `days` days lies at or before today's local midnight.
bool IsOlderThanDays(DateTime time, int days);
// "%Y-%m-%d" and "%y_%m_%d_%H_%M_%S" of `time` moved by whole days.
QString DateTextShifted(DateTime time, int days);
QString DateTimeTextShifted(DateTime time, int days);

// The shortcut that starts the launcher: a desktop entry of the session's start or of the desktop.
QString GetShortcutPath(Workstation& workstation, const CLauncherSettings& settings, bool startup);
// Each gives the reason it could not, after logging it; empty when it did.
QString CreateLauncherShortcut(Workstation& workstation, const CLauncherSettings& settings, bool startup);
QString RemoveLauncherShortcut(Workstation& workstation, const CLauncherSettings& settings, bool startup);
// Writes the shortcut of the start mode again when it is there and starts the launcher from another
// path than its own, as after the installed tree moved, and moves one that an earlier version left
// in the till's home folder to where the desktop reads it. Never raises; a failure is logged.
void RenewLauncherShortcut(Workstation& workstation, const CLauncherSettings& settings);

// Makes the launcher the user's shell (through its batch file), or gives the shell back. The reason
// it could not, after logging it; empty when it did.
QString SetWinlogonShell(Workstation& workstation, const CLauncherSettings& settings, bool restore);

// `text` as one word of a POSIX shell's command, whatever characters it holds.
QString ShellWord(const QString& text);

// The permission bits (07777) of the file at `path`, and their change, on the file looked at beneath
// the folder that holds it (a link at its name followed only as ReplaceFile follows one).
uint32_t FileModeOf(const QString& path);
void SetFileMode(const QString& path, uint32_t mode);

}  // namespace tillon::posgate
