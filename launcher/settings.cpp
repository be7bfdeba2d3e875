#include "launcher/settings.h"

#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "launcher/launcher_log.h"
#include "launcher/stored_passwords.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"
#include "platform/storage/taken.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kIniName[] = u"Posgate.ini";
constexpr char16_t kUpdateName[] = u"Posgate.sett";
constexpr char16_t kDefaultShortcut[] = u"Корвел-Т Тиллон.lnk";
constexpr int kText = 99;
constexpr int kPath = 509;
constexpr int kCommand = 255;
// The most that a settings file is read to: far more than every key at its longest.
constexpr qsizetype kSettingsMost = 1 << 20;

enum class Kind { kFlag, kNumber, kText, kPassword, kStored };

// One key of the file; the table's order is the order of saving.
struct Key {
  const char16_t* section;
  const char16_t* name;
  Kind kind;
  int32_t CLauncherSettings::*number = nullptr;
  QString CLauncherSettings::*text = nullptr;
  int limit = kText;
  bool saved = true;
};

Key Flag(const char16_t* section, const char16_t* name, int32_t CLauncherSettings::*member) {
  return {section, name, Kind::kFlag, member};
}
Key Number(const char16_t* section, const char16_t* name, int32_t CLauncherSettings::*member) {
  return {section, name, Kind::kNumber, member};
}
Key Text(const char16_t* section, const char16_t* name, QString CLauncherSettings::*member,
         int limit = kText) {
  return {section, name, Kind::kText, nullptr, member, limit};
}
Key Password(const char16_t* section, const char16_t* name, QString CLauncherSettings::*member,
             Kind kind = Kind::kPassword) {
  return {section, name, kind, nullptr, member};
}

using S = CLauncherSettings;
const std::vector<Key>& KeysBeforeTasks() {
  static const std::vector<Key> keys = {
      Flag(u"cassier", u"debug", &S::debug),
      Flag(u"cassier", u"iepictures", &S::iepictures),
      Flag(u"cassier", u"exit", &S::exit),
      Flag(u"cassier", u"oldtrovin", &S::oldtrovin),
      Flag(u"cassier", u"archbckupupdate", &S::archbckupupdate),
      Flag(u"cassier", u"archonly1cd", &S::archonly1cd),
      Flag(u"cassier", u"nofullscreen", &S::nofullscreen),
      Flag(u"cassier", u"Nemixselfcheckout", &S::nemixselfcheckout),
      Text(u"cassier", u"cuser", &S::cuser),
      Password(u"cassier", u"cpass", &S::cpass),
      Text(u"1c", u"freeparam1", &S::freeparam1),
      Text(u"cassier", u"freeparam2", &S::freeparam2),
      Number(u"cassier", u"pos", &S::pos),
      Number(u"cassier", u"waittime", &S::waittime),
      Text(u"1c", u"bdfolder", &S::bdfolder, kPath),
      Text(u"1c", u"bduser", &S::bduser),
      Password(u"1c", u"bdpass", &S::bdpass),
      Number(u"1c", u"1cver", &S::onecver),
      Text(u"1c", u"exefile1c", &S::exefile1c, kPath),
      Flag(u"1c", u"runasuser", &S::runasuser),
      Flag(u"1c", u"indxafterfail", &S::indxafterfail),
      Text(u"1c", u"rundomain", &S::rundomain),
      Text(u"1c", u"runlogin", &S::runlogin),
      Password(u"1c", u"runpassword", &S::runpassword, Kind::kStored),
      Number(u"program", u"progruntype", &S::progruntype),
  };
  return keys;
}

const std::vector<Key>& KeysAfterTasks() {
  static const std::vector<Key> keys = [] {
    std::vector<Key> list = {
        Number(u"advancedparams", u"findprocessoption", &S::findprocessoption),
        Text(u"backup", u"backupdir", &S::backupdir, kPath),
        Number(u"backup", u"dayssavebackup", &S::dayssavebackup),
        Number(u"advancedparams", u"restorewindowtime", &S::restorewindowtime),
        Number(u"advancedparams", u"jrnpackcountdays", &S::jrnpackcountdays),
        Number(u"backup", u"backup_upgrade_type", &S::backup_upgrade_type),
        Text(u"advancedparams", u"upgrade_settings", &S::upgrade_settings, kPath),
        Text(u"advancedparams", u"update_key", &S::update_key, kPath),
        Text(u"program", u"shortcutname", &S::shortcutname),
    };
    list.back().saved = false;
    return list;
  }();
  return keys;
}

// The reading of Windows' private-profile functions, as the launcher relies on it: the number a
// value starts with, a negative one as 0.
int32_t ReadNumber(const IniFile& ini, QStringView section, QStringView key, int32_t current) {
  if (!ini.Has(section, key)) return current;
  return std::max(0, ini.Integer(section, key, 0));
}

QString ReadText(const IniFile& ini, QStringView section, QStringView key, const QString& current,
                 int limit) {
  const auto value = ini.Find(section, key);
  return value ? value->left(limit) : current;
}

void ReadKey(const IniFile& ini, const Key& key, CLauncherSettings& settings) {
  switch (key.kind) {
    case Kind::kFlag: {
      int32_t& value = settings.*key.number;
      value = ReadNumber(ini, key.section, key.name, value) != 0 ? 1 : 0;
      break;
    }
    case Kind::kNumber:
      settings.*key.number = ReadNumber(ini, key.section, key.name, settings.*key.number);
      break;
    case Kind::kText:
      settings.*key.text = ReadText(ini, key.section, key.name, settings.*key.text, key.limit);
      break;
    case Kind::kPassword:
      if (const auto stored = ini.Find(key.section, key.name))
        settings.*key.text = OpenPassword(*stored).left(kText);
      break;
    case Kind::kStored:
      if (const auto stored = ini.Find(key.section, key.name)) settings.*key.text = *stored;
      break;
  }
}

// A value that no ini file can hold (one with a line break) keeps the file's old value, and the
// other keys are written all the same.
void WriteKey(IniFile& ini, const Key& key, const CLauncherSettings& settings) {
  try {
    switch (key.kind) {
      case Kind::kFlag:
      case Kind::kNumber:
        ini.SetText(key.section, key.name, QString::number(static_cast<uint32_t>(settings.*key.number)));
        break;
      case Kind::kText:
      case Kind::kStored: ini.SetText(key.section, key.name, settings.*key.text); break;
      case Kind::kPassword: ini.SetText(key.section, key.name, SealPassword(settings.*key.text)); break;
    }
  } catch (const Error& error) {
    LogError(GetLauncherLogger(u"StarterProperties"_s), u"{}", {error.Message()});
  }
}

QString TaskKey(QStringView name, int index) { return u"regtask_"_s + name + QString::number(index); }

constexpr char16_t kTasks[] = u"proc_shedule";

void ReadTasks(const IniFile& ini, std::array<RegTask, kTaskSlots>& tasks) {
  for (int i = 0; i < kTaskSlots; ++i) {
    RegTask& task = tasks[i];
    if (!ini.Has(kTasks, TaskKey(u"runtype_", i)) && task.runtype > 2) task.runtype = 2;
    task.runtype = ReadNumber(ini, kTasks, TaskKey(u"runtype_", i), task.runtype);
    if (!ini.Has(kTasks, TaskKey(u"opertype_", i)) && task.opertype > 10) task.opertype = 0;
    task.opertype = ReadNumber(ini, kTasks, TaskKey(u"opertype_", i), task.opertype);
    task.monthday = ReadNumber(ini, kTasks, TaskKey(u"monthday_", i), task.monthday);
    task.shedule = ReadNumber(ini, kTasks, TaskKey(u"shedule_", i), task.shedule);
    task.weekday = ReadNumber(ini, kTasks, TaskKey(u"weekday_", i), task.weekday);
    task.cmdstr = ReadText(ini, kTasks, TaskKey(u"cmdstr_", i), task.cmdstr, kCommand);
    task.last_year = ReadNumber(ini, kTasks, TaskKey(u"LastRunDateTime_Year_", i), task.last_year);
    task.last_month = ReadNumber(ini, kTasks, TaskKey(u"LastRunDateTime_Month_", i), task.last_month);
    task.last_day = ReadNumber(ini, kTasks, TaskKey(u"LastRunDateTime_Day_", i), task.last_day);
    task.last_weekday = ReadNumber(ini, kTasks, TaskKey(u"LastRunDateTime_DayOfWeek_", i), task.last_weekday);
  }
}

void WriteTasks(IniFile& ini, const std::array<RegTask, kTaskSlots>& tasks) {
  const auto number = [&](QStringView name, int index, int32_t value) {
    ini.SetText(kTasks, TaskKey(name, index), QString::number(static_cast<uint32_t>(value)));
  };
  for (int i = 0; i < kTaskSlots; ++i) {
    const RegTask& task = tasks[i];
    number(u"runtype_", i, task.runtype);
    number(u"opertype_", i, task.opertype);
    number(u"monthday_", i, task.monthday);
    number(u"shedule_", i, task.shedule);
    number(u"weekday_", i, task.weekday);
    try {
      ini.SetText(kTasks, TaskKey(u"cmdstr_", i), task.cmdstr);
    } catch (const Error& error) {
      LogError(GetLauncherLogger(u"StarterProperties"_s), u"{}", {error.Message()});
    }
    number(u"LastRunDateTime_Year_", i, task.last_year);
    number(u"LastRunDateTime_Month_", i, task.last_month);
    number(u"LastRunDateTime_Day_", i, task.last_day);
    number(u"LastRunDateTime_DayOfWeek_", i, task.last_weekday);
  }
}

QString DefaultBackupFolder() {
  try {
    const QString folder = TempFolder() + u'/';
    return folder.size() > 260 ? QString() : folder;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::optional<DateTime> RegTask::LastRunDate() const {
  if (last_day == 0) return std::nullopt;
  try {
    return DateTime::TryMake({.year = last_year, .month = last_month, .day = last_day});
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

// The launcher's file `name` among the files that it writes. One that an earlier launcher left
// beside the program and that cannot be taken over (another account may change it there) is logged,
// once a start into each log, and the file begins anew.
QString DataPath(const QString& program_folder, QStringView name, FileAccess access = FileAccess::kShared) {
  try {
    return ModuleDataPath(program_folder, name, access);
  } catch (const std::exception& error) {
    static std::mutex mutex;
    static std::set<QString> logged;
    const QString text = ErrorText(error);
    bool first = false;
    {
      const std::lock_guard lock(mutex);
      first = logged.insert(LauncherLogPath() + u'|' + text).second;
    }
    if (first) LogError(GetLauncherLogger(u"StarterProperties"_s), u"{}", {text});
    return JoinPath(ModuleDataFolder(program_folder), name);
  }
}

}  // namespace

CLauncherSettings::CLauncherSettings(QString program_folder)
    : backupdir(DefaultBackupFolder()),
      program_folder_(program_folder.isEmpty() ? FolderOf(ProgramPath()) : NativePath(program_folder)) {}

// Its passwords make it the owner's alone, whatever the mode an earlier launcher left it with.
QString CLauncherSettings::IniPath() const {
  return DataPath(program_folder_, kIniName, FileAccess::kOwnerOnly);
}

namespace {

// Whether the refusal of the update file as `folder` holds it now is yet to be logged: every test and
// step of a start loads the settings, and the same file refused is logged once a start into each log
// the start writes (the settings are first loaded before the debug switch names its log), as long as
// it stays as it was.
bool FirstRefusal(const HeldFolder& folder, const QString& name) {
  static std::mutex mutex;
  static std::set<QString> logged;
  QString key = LauncherLogPath() + u'|' + folder.PathOf(name);
  try {
    const HeldFolder::Entry self = folder.Self();
    key += u"|%1:%2"_s.arg(self.device).arg(self.inode);
    if (const auto file = folder.Look(name)) {
      key += u"|%1:%2:%3:%4:%5:%6"_s.arg(file->device)
                 .arg(file->inode)
                 .arg(file->modified_ns)
                 .arg(file->owner.account)
                 .arg(file->owner.group)
                 .arg(file->mode);
    }
  } catch (const std::exception&) {
  }
  const std::lock_guard lock(mutex);
  return logged.insert(key).second;
}

}  // namespace

bool CLauncherSettings::Load() {
  read_failure_ = ReadFileFailure(IniPath());
  // Merged and saved over settings that could not be read, the update would replace them with the
  // defaults.
  if (!read_failure_.isEmpty()) return false;
  const Logger logger = GetLauncherLogger(u"StarterProperties"_s);
  // The update file is looked for, read and removed beneath its folder, held once: the folder of
  // `upgrade_settings` may be one that another account may change, and it is never looked at by path.
  std::optional<HeldFolder> folder;
  const auto update_there = [](const std::optional<HeldFolder>& held) {
    try {
      const auto entry = held ? held->Look(QString::fromUtf16(kUpdateName)) : std::nullopt;
      return entry && entry->kind != HeldFolder::Entry::kFolder;
    } catch (const std::exception&) {
      return false;
    }
  };
  if (!upgrade_settings.isEmpty()) {
    try {
      folder = HeldFolder::TryOpen(upgrade_settings);
    } catch (const std::exception& error) {
      LogError(logger, u"{}", {ErrorText(error)});
    }
  }
  if (!update_there(folder)) {
    // It may carry passwords for the settings, so a copy of it is the owner's alone as they are.
    const QString path = DataPath(program_folder_, kUpdateName, FileAccess::kOwnerOnly);
    try {
      folder = HeldFolder::TryOpen(FolderOf(path));
    } catch (const std::exception& error) {
      LogError(logger, u"{}", {ErrorText(error)});
      folder.reset();
    }
    if (!update_there(folder)) return true;
  }
  const QString name = QString::fromUtf16(kUpdateName);
  const QString update = folder->PathOf(name);
  // Its keys name the client's program and the folders that root works in: they are taken only from
  // a file that no account but this one and root may change, nor a folder above it, as every
  // instruction is. Another's is refused and stays where it is.
  std::optional<IniFile> ini;
  try {
    const std::optional<QByteArray> bytes = TryReadTakenFile(*folder, name, kSettingsMost);
    if (!bytes) return true;
    ini = IniFile::FromBytes(*bytes);
  } catch (const UntrustedFileError& distrust) {
    if (FirstRefusal(*folder, name)) {
      LogError(logger,
               u"{}. Настройки берутся только из файла и каталогов, которые могут менять лишь эта "
               u"учётная запись и root; файл оставлен на месте",
               {distrust.Message()});
    }
    return false;
  } catch (const std::exception& error) {
    LogError(logger, u"{} is kept: it could not be read: {}", {update, ErrorText(error)});
    return false;
  }
  ReadIni(*ini);
  // The update file is the only record of its values until they stand in the ini file.
  if (!Save()) {
    LogError(logger, u"{} is kept: its values could not be saved", {update});
    return false;
  }
  try {
    folder->Remove(name, Durability::kSynced);
  } catch (const std::exception& error) {
    LogError(logger, u"{}: {}", {update, ErrorText(error)});
  }
  return true;
}

bool CLauncherSettings::ReadFile(const QString& path) { return ReadFileFailure(path).isEmpty(); }

QString CLauncherSettings::ReadFileFailure(const QString& path) {
  if (FolderExists(path)) return {};  // a folder holds no settings: there is no file
  std::optional<IniFile> ini;
  try {
    // The settings name what root runs and where: taken as every instruction is.
    ini = IniFile::FromBytes(TryReadTakenFile(path, kSettingsMost).value_or(QByteArray()));
  } catch (const std::exception& error) {
    LogError(GetLauncherLogger(u"StarterProperties"_s), u"{}", {ErrorText(error)});
    return ErrorText(error);
  }
  ReadIni(*ini);
  return {};
}

void CLauncherSettings::ReadIni(const IniFile& ini) {
  for (const Key& key : KeysBeforeTasks()) ReadKey(ini, key, *this);
  ReadTasks(ini, tasks);
  for (const Key& key : KeysAfterTasks()) ReadKey(ini, key, *this);
}

bool CLauncherSettings::Save() const {
  try {
    IniFile ini = FileExists(IniPath()) ? IniFile(IniPath()) : IniFile();
    for (const Key& key : KeysBeforeTasks()) WriteKey(ini, key, *this);
    WriteTasks(ini, tasks);
    for (const Key& key : KeysAfterTasks()) {
      if (key.saved) WriteKey(ini, key, *this);
    }
    ReplaceFile(IniPath(), ini.ToBytes(), FileAccess::kOwnerOnly);
    save_failure_.clear();
    return true;
  } catch (const std::exception& error) {
    save_failure_ = ErrorText(error);
    LogError(GetLauncherLogger(u"StarterProperties"_s), u"{}", {save_failure_});
    return false;
  }
}

void CLauncherSettings::ResetTasks() { tasks = {}; }

QString CLauncherSettings::GetRunPassword() const { return OpenPassword(runpassword); }

void CLauncherSettings::SetRunPassword(const QString& plain) { runpassword = SealPassword(plain.left(100)); }

QString CLauncherSettings::GetShortcutName() const {
  return shortcutname.isEmpty() ? QString::fromUtf16(kDefaultShortcut) : shortcutname;
}

QString CLauncherSettings::GetIncludeListPath() const {
  return DataPath(program_folder_, u"posgateer_include_backuplist.lst");
}

QString CLauncherSettings::GetExcludeListPath() const {
  return DataPath(program_folder_, u"posgateer_exclude_backuplist.lst");
}

}  // namespace tillon::posgate
