#include "launcher/utilities.h"

#include <QDir>

#include "launcher/launcher_log.h"
#include "launcher/settings.h"
#include "launcher/workstation.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/taken.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kProgramName[] = u"Posgate";

Logger Utilities() { return GetLauncherLogger(u"AppUtils"_s); }

}  // namespace

ProductInfo GetProductInfo() { return {QString::fromUtf16(kProgramName), ModuleFileVersion(ProgramPath())}; }

std::unique_ptr<StartedProgram> ShellExecuteProgram(Workstation& workstation, const QString& file,
                                                    const QString& parameters) {
  try {
    return workstation.Start(file, SplitCommandLine(parameters));
  } catch (const std::exception& error) {
    // The parameters may carry passwords, so only the program is named.
    LogError(Utilities(), u"{}: {}", {file, ErrorText(error)});
    return nullptr;
  }
}

std::optional<QString> OwnProgramRefusal(const QString& program) {
  const QString native = NativePath(program);
  try {
    const HeldFolder folder = HeldFolder::Open(FolderOf(native));
    std::optional<HeldFile> file;
    if (folder.Look(FileNameOf(native))) file.emplace(folder.OpenFile(FileNameOf(native)));
    RequireTaken(folder, file ? &*file : nullptr, native);
    return std::nullopt;
  } catch (const std::exception& error) {
    return ErrorText(error);
  }
}

QString GetModuleFolder() {
  const QString folder = FolderOf(ProgramPath());
  return folder.isEmpty() ? QString() : folder + u'/';
}

QString GetTempFolder() {
  try {
    const QString folder = TempFolder() + u'/';
    return folder.size() > 260 ? QString() : folder;
  } catch (const std::exception&) {
    return {};
  }
}

bool IsOlderThanDays(DateTime time, int days) { return time + std::chrono::days(days) <= Now().Date(); }

QString DateTextShifted(DateTime time, int days) {
  if (time.Fields().year < 1900) time = DateTime::Make(1970, 1, 1);
  return (time + std::chrono::days(days)).Format(u"yyyy-mm-dd");
}

QString DateTimeTextShifted(DateTime time, int days) {
  if (time.Fields().year < 1900) time = DateTime::Make(1970, 1, 1);
  return (time + std::chrono::days(days)).Format(u"yy_mm_dd_hh_nn_ss");
}

// The name of a setting ends in ".lnk", the Windows form; the session here reads desktop entries.
QString GetShortcutPath(Workstation& workstation, const CLauncherSettings& settings, bool startup) {
  QString name = settings.GetShortcutName();
  if (name.endsWith(u".lnk", Qt::CaseInsensitive)) name.chop(4);
  return JoinPath(startup ? workstation.StartupFolder() : workstation.DesktopFolder(), name + u".desktop");
}

QString CreateLauncherShortcut(Workstation& workstation, const CLauncherSettings& settings, bool startup) {
  const QString path = GetShortcutPath(workstation, settings, startup);
  // The target is the launcher's own name, whatever the running file is called.
  const QString program = JoinPath(settings.ProgramFolder(), kProgramName);
  QString name = settings.GetShortcutName();
  if (name.endsWith(u".lnk", Qt::CaseInsensitive)) name.chop(4);
  const QString entry = u"[Desktop Entry]\nType=Application\nName=" + name + u"\nExec=\"" + program +
                        u"\"\nPath=" + settings.ProgramFolder() + u"\n";
  // The session would start whatever another account put at that name.
  if (const auto refusal = OwnProgramRefusal(program)) {
    LogError(Utilities(), u"{}", {*refusal});
    return *refusal;
  }
  try {
    MakeFolders(FolderOf(path));
    ReplaceFile(path, entry.toUtf8());
    SetFileMode(path, FileModeOf(path) | 0100);
    return {};
  } catch (const std::exception& error) {
    LogError(Utilities(), u"{}", {ErrorText(error)});
    return ErrorText(error);
  }
}

void RenewLauncherShortcut(Workstation& workstation, const CLauncherSettings& settings) {
  if (settings.progruntype != 1 && settings.progruntype != 2) return;
  const bool startup = settings.progruntype == 2;
  const QString path = GetShortcutPath(workstation, settings, startup);
  // Earlier versions put the shortcut in the till's own home folder, where no desktop reads it.
  const QString home = qEnvironmentVariable("TILLON_HOME");
  const QString former =
      home.isEmpty() ? QString()
                     : JoinPath(JoinPath(home, startup ? u"autostart" : u"Desktop"), FileNameOf(path));
  const bool moved =
      !former.isEmpty() && QDir::cleanPath(former) != QDir::cleanPath(path) && FileExists(former);
  const auto entry = TryReadFile(path);
  if (!entry && !moved) return;  // none was made, or the user took it away
  const QString program = JoinPath(settings.ProgramFolder(), kProgramName);
  const bool current = entry && QString::fromUtf8(*entry).contains(u"\nExec=\"" + program + u"\"\n");
  if ((current || CreateLauncherShortcut(workstation, settings, startup).isEmpty()) && moved) {
    try {
      RemoveFile(former);
    } catch (const std::exception& error) {
      LogError(Utilities(), u"{}", {ErrorText(error)});
    }
  }
}

QString RemoveLauncherShortcut(Workstation& workstation, const CLauncherSettings& settings, bool startup) {
  const QString path = GetShortcutPath(workstation, settings, startup);
  try {
    if (FileExists(path)) RemoveFile(path);
    return {};
  } catch (const std::exception& error) {
    LogError(Utilities(), u"{}", {ErrorText(error)});
    return ErrorText(error);
  }
}

QString ShellWord(const QString& text) {
  QString quoted = text;
  return u'\'' + quoted.replace(u'\'', u"'\\''"_s) + u'\'';
}

QString SetWinlogonShell(Workstation& workstation, const CLauncherSettings& settings, bool restore) {
  try {
    if (restore) {
      workstation.RestoreShell();
      return {};
    }
    // The session's program would be whatever another account put at the launcher's name.
    if (const auto refusal = OwnProgramRefusal(JoinPath(settings.ProgramFolder(), kProgramName))) {
      LogError(Utilities(), u"{}", {*refusal});
      return *refusal;
    }
    const QString batch = settings.WriteLauncherBatch();
    if (batch.isEmpty()) return u"Не удалось записать файл запуска программы"_s;
    workstation.SetShell(batch);
    return {};
  } catch (const std::exception& error) {
    LogError(Utilities(), u"{}", {ErrorText(error)});
    return ErrorText(error);
  }
}

QString CLauncherSettings::WriteLauncherBatch() const {
  const QString folder = GetTempFolder();
  if (folder.isEmpty()) return {};
  const QString path = folder + u"Posgate.sh";
  const QString script =
      u"#!/bin/sh\nexec " + ShellWord(JoinPath(program_folder_, kProgramName)) + u" \"$@\"\n";
  try {
    ReplaceFile(path, script.toUtf8(), FileAccess::kProgram);
  } catch (const std::exception& error) {
    // The session must not be pointed at a file that is not there or is another's.
    LogError(Utilities(), u"{}: {}", {path, ErrorText(error)});
    return {};
  }
  return path;
}

uint32_t FileModeOf(const QString& path) {
  QString name;
  const std::unique_ptr<HeldFolder> folder = HoldFolderOfFile(path, name);
  const std::optional<HeldFolder::Entry> entry = folder->Look(name);
  if (!entry) throw SystemError(u"Ошибка чтения свойств \"%1\""_s.arg(path), ENOENT);
  return entry->mode;
}

void SetFileMode(const QString& path, uint32_t mode) {
  QString name;
  const std::unique_ptr<HeldFolder> folder = HoldFolderOfFile(path, name);
  folder->OpenFile(name).SetMode(mode);
}

}  // namespace tillon::posgate
