#include "launcher/maintenance.h"

#include <optional>

#include "launcher/client.h"
#include "launcher/flow.h"
#include "launcher/script_commands.h"
#include "launcher/settings.h"
#include "launcher/status.h"
#include "launcher/utilities.h"
#include "launcher/workstation.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/storage/beneath.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kErrorCaption[] = u"Posgate: Ошибка";

int SundayBasedWeekday(DateTime date) { return date.DayOfWeek() % 7; }

DateTime AddDays(DateTime date, int days) { return date + std::chrono::days(days); }

// The day of the month on or before `today` on which a monthly slot for day `n` falls due. When day
// `n` does not come between the start of the search and today (a short month, or a day above 31),
// the last day of the previous month stands for it, so that the slot is not due at every pass.
DateTime MonthlyDay(DateTime today, int n) {
  const int day = today.Fields().day;
  if (day >= n) return AddDays(today, -(day - n));
  for (DateTime date = AddDays(today, -(day - n + 31)); date <= today; date = AddDays(date, 1)) {
    if (date.Fields().day == n) return date;
  }
  return AddDays(today, -day);
}

// The regular backup into the backup folder. Old backups go only once the new one is whole, and of
// what lies there only the archiver's own temporaries of a packing that was cut short are cleared.
class RegularCopyCommand final : public ScriptCommandZip {
 public:
  RegularCopyCommand(const CLauncherPaths& paths, Workstation& workstation, const QString& source,
                     const QString& archive, int days_to_keep)
      : ScriptCommandZip(paths, workstation, source, archive), days_to_keep_(std::max(0, days_to_keep)) {
    archive_folder_ = paths.held_backup;
    source_folder_ = paths.held_database;
  }

  // The backup folder may lie in the cashier's folders: the launch holds it, never through a link,
  // and the archive, the clean-up and the removal of old backups go beneath it, removing nothing but
  // files directly beneath it.
  bool Execute(IStatusDlg& status) override {
    if (!archive_folder_) {
      LogError(logger_, u"There is no backup folder held for the archive {}", {second_});
      return false;
    }
    DeleteFilesByPattern(*archive_folder_, u"*_regularcopy.tmp"_s);
    DeleteFilesByPattern(*archive_folder_, u"*_regularcopy.eon"_s);
    if (!Archive(status)) return false;
    DeleteFilesOlderThan(*archive_folder_, u"*_regularcopy.zip"_s, days_to_keep_,
                         FileNameOf(NativePath(second_)));
    return true;
  }

 private:
  int days_to_keep_;
};

std::pair<QString, QString> SplitAtFirstBlank(const QString& text) {
  const qsizetype blank = text.indexOf(u' ');
  if (blank < 0) return {text, {}};
  return {text.left(blank), text.mid(blank + 1)};
}

}  // namespace

QString TaskKindName(int kind) {
  switch (kind) {
    case kFileCopy: return u"Копирование файлов"_s;
    case kSystemCommand: return u"Команда системы"_s;
    case kClientRun: return u"Запуск 1С"_s;
    case kReindex: return u"Индексация"_s;
    case kCompression: return u"Паковка"_s;
    case kEventLogReduction: return u"Паковка журнала"_s;
    case kArchive: return u"Архивация"_s;
    case kTestAndRepair: return u"Тестирование и исправление"_s;
    default: return {};
  }
}

bool IsDue(const RegTask& task, int phase, DateTime today) {
  if (task.opertype == kNoTask || task.opertype == kReserved || task.runtype != phase) return false;
  today = today.Date();
  const std::optional<DateTime> last = task.LastRunDate();
  switch (task.shedule) {
    case 0: return true;
    case 1: return !last || *last != today;
    case 2: {
      const int back =
          ((SundayBasedWeekday(today) - task.weekday) % 7 + 7) % 7;  // a stored weekday may be any number
      const DateTime scheduled = AddDays(today, -back);
      return !last || *last < scheduled;
    }
    case 3: return !last || *last < MonthlyDay(today, task.monthday);
    default: return false;
  }
}

bool CLauncherSettings::IsTaskDue(int index, int phase) {
  Load();
  return IsDue(tasks.at(index), phase, Now());
}

void CLauncherSettings::MarkTaskDone(int index) {
  Load();
  const DateTime now = Now();
  const DateTimeFields fields = now.Fields();
  RegTask& task = tasks.at(index);
  task.last_year = fields.year;
  task.last_month = fields.month;
  task.last_day = fields.day;
  task.last_weekday = now.DayOfWeek() % 7;
  task.last_time = now.Time();
  Save();
}

std::unique_ptr<ScriptCommand> BuildTaskCommand(const CLauncherPaths& paths, Workstation& workstation,
                                                const RegTask& task, DateTime now) {
  const auto designer = [&](const QString& parameters) {
    return std::make_unique<ScriptCommand1C>(paths, workstation, true, parameters);
  };
  switch (task.opertype) {
    case kFileCopy: {
      const auto [source, destination] = SplitAtFirstBlank(task.cmdstr);
      return std::make_unique<ScriptCommandFile>(paths, workstation, source, destination);
    }
    case kSystemCommand: {
      const auto [program, arguments] = SplitAtFirstBlank(task.cmdstr);
      return std::make_unique<ScriptCommandExecute>(paths, workstation, program, arguments);
    }
    case kClientRun: return std::make_unique<ScriptCommand1C>(paths, workstation, false, task.cmdstr);
    case kReindex: return designer(u"/IBCheckAndRepair -ReIndex"_s);
    case kCompression: return designer(u"/IBCheckAndRepair -IBCompression"_s);
    case kEventLogReduction:
      return designer(u"/ReduceEventLogSize " + DateTextShifted(now, -paths.journal_pack_days));
    case kArchive: {
      const QString folder = paths.GetBackupDir();
      const QString archive = JoinPath(folder, DateTimeTextShifted(now, 0) + u"_regularcopy.zip");
      return std::make_unique<RegularCopyCommand>(paths, workstation, GetDatabaseSource(paths), archive,
                                                  paths.days_to_keep_backups);
    }
    case kTestAndRepair:
      return designer(
          u"/IBCheckAndRepair -ReIndex -LogIntegrity -LogAndRefsIntegrity -RecalcTotals IBCompression "
          u"-IBCompression -Rebuild -BadRefNone -BadDataNone"_s);
    default: return nullptr;
  }
}

bool CLauncherFlow::RunMaintenancePass(int phase) {
  LogInfo(logger_,
          phase == 1 ? u"Финальные регламентные процедуры: Начало" : u"Регламентные процедуры: Начало");
  environment_.status.ShowStatus(u"Проверка наличия регламентных процедур"_s);
  bool result = true;
  // Made before the first task that changes the database file, at most once a pass in one database
  // folder; the tasks that need it do not run without it. A folder put at the database's name since
  // the copy was made holds another database file, which gets a copy of its own beside it, and the
  // copy of the one moved away is taken away with it.
  std::optional<bool> safety_copy;
  std::optional<HeldFolder> copied_in;
  const auto same_folder = [](const HeldFolder& one, const HeldFolder& other) {
    try {
      const HeldFolder::Entry first = one.Self(), second = other.Self();
      return first.device == second.device && first.inode == second.inode;
    } catch (const std::exception&) {
      return false;
    }
  };
  for (int i = 0; i < kTaskSlots; ++i) {
    if (!settings_.IsTaskDue(i, phase)) continue;
    const RegTask task = settings_.tasks[i];
    // Each task works at the folders that the paths in its log name when it runs.
    if (!HoldFoldersAfresh()) {
      LogError(logger_, u"{} is not run: the database folder is not found", {TaskKindName(task.opertype)});
      result = false;
      continue;
    }
    if (task.opertype == kReindex || task.opertype == kCompression || task.opertype == kEventLogReduction) {
      if (safety_copy && copied_in && !same_folder(*copied_in, *database_)) {
        if (*safety_copy) DeleteSafetyCopy(*copied_in);
        safety_copy.reset();
      }
      if (!safety_copy) {
        safety_copy = MakeSafetyCopy();
        copied_in = database_->Again();
      }
      if (!*safety_copy) {
        LogError(logger_, u"{} is not run: no safety copy of the database file could be made",
                 {TaskKindName(task.opertype)});
        result = false;
        continue;
      }
    }
    if (task.opertype == kStarterScript) {
      ScriptCommandScript script(paths_, environment_.workstation, task.cmdstr, {});
      result = script.Execute(environment_.status);
      continue;
    }
    result = RunMaintenanceTask(task);
    if (result) settings_.MarkTaskDone(i);
  }
  if (safety_copy.value_or(false)) DeleteSafetyCopy(*copied_in);
  if (phase == 1) LogInfo(logger_, u"Финальные регламентные процедуры: Конец");
  LogInfo(logger_, u"Регламентные процедуры:Конец");
  return result;
}

bool CLauncherFlow::RunMaintenanceTask(const RegTask& task) {
  environment_.status.ShowStatus(u"Регламентная процедура  " + TaskKindName(task.opertype));
  const auto command = BuildTaskCommand(paths_, environment_.workstation, task, Now());
  bool result = false;
  try {
    result = command && command->Execute(environment_.status);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    ui::ShowError(kErrorCaption, ErrorText(error));
  }
  environment_.status.HideStatus();
  return result;
}

}  // namespace tillon::posgate
