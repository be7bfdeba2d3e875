#include "launcher/flow.h"

#include <QRandomGenerator>

#include "launcher/client.h"
#include "launcher/script_commands.h"
#include "launcher/status.h"
#include "launcher/update_manager.h"
#include "launcher/utilities.h"
#include "launcher/workstation.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kErrorCaption[] = u"Posgate: Ошибка";
constexpr char16_t kWarningCaption[] = u"Posgate: Внимание";
constexpr char16_t kDatabaseName[] = u"1Cv8.1CD";
constexpr char16_t kSafetyCopyName[] = u"1Cv8.CSt";
constexpr char16_t kClientProgram[] = u"1cv8.exe";
// Within a pass of the wait the client's end is looked for this long before the second's pause, and
// again after each such span of the pause: a client that ends does not keep the launcher waiting
// out the rest of its second.
constexpr Milliseconds kExitLook = 20ms;
constexpr Milliseconds kPass = 1000ms;

}  // namespace

QString ParseCommandLine(const QStringList& arguments, LaunchSwitches& switches) {
  QString joined;
  for (const QString& argument : arguments) {
    if (argument == u"-d" || argument == u"--debug") {
      switches.debug = true;
    } else if (argument == u"-rau" || argument == u"--runafterupgrade") {
      switches.run_after_upgrade = true;
    } else if (argument == u"-rfu" || argument == u"--resumefinalupgrade") {
      switches.resume_final_upgrade = true;
    } else if (argument == u"-rst" || argument == u"--restart") {
      switches.restart = true;
    } else if (argument.startsWith(u"-lrs")) {
      uint64_t number = 0;
      for (QChar c : QStringView(argument).mid(4)) {
        if (!c.isDigit() || c.unicode() > u'9') break;
        number = std::min<uint64_t>(number * 10 + (c.unicode() - u'0'), 1000);
      }
      switches.finish_code = number < 6 ? static_cast<int>(number) : 0;
    }
    joined += argument;
  }
  return joined;
}

QString DebugLogName(const LaunchSwitches& switches) {
  if (switches.restart) return u"posgate_rst.log"_s;
  if (switches.run_after_upgrade)
    return switches.resume_final_upgrade ? u"posgate_rfu.log"_s : u"posgate_rau.log"_s;
  return u"posgate.log"_s;
}

QString RestartParameters(bool resume_final_upgrade, bool debug, int code) {
  QString parameters = code < 0 ? u"-rst"_s : u"-rau"_s;
  if (debug) parameters += u" -d";
  if (resume_final_upgrade) parameters += u" -rfu";
  if (code > 0) parameters += u" -lrs" + QString::number(code);
  return parameters;
}

CLauncherFlow::CLauncherFlow(const QStringList& arguments, const LauncherEnvironment& environment)
    : environment_(environment),
      logger_(GetLauncherLogger(u"Main"_s)),
      settings_(environment.program_folder) {
  finish_code_ = kExit;
  if (!Init(arguments)) return;
  if (switches_.resume_final_upgrade) {
    LogInfo(logger_, u"Запуск 1С не требуется");
  } else {
    if (!UpdatePassBeforeStart(finish_code_)) return;
    if (CheckRunStateFlags()) {
      finish_code_ = RunClientAndWait({});
      RunMaintenancePass(1);
    }
  }
  if (UpdatePassAfterEnd(finish_code_)) FinalActions(finish_code_);
  LogInfo(logger_, u"-- ЗАВЕРШЕНО --");
}

CLauncherFlow::~CLauncherFlow() = default;

bool CLauncherFlow::Init(const QStringList& arguments) {
  switches_ = {};
  BuildExcludeNames();
  settings_.Load();
  const QString joined = ParseCommandLine(arguments, switches_);
  finish_code_ = switches_.finish_code;
  if (switches_.debug) SetupDebugLog();
  LogStartInfo(joined);
  // Settings that are there but cannot be read are not the defaults: the client is not started with
  // another till's number and database.
  if (!settings_.ReadFailure().isEmpty()) {
    const QString text = u"Не удалось прочитать настройки!\n" + settings_.ReadFailure();
    LogError(logger_, text);
    ui::ShowError(kErrorCaption, text);
    return false;
  }
  FillPaths();
  RenewLauncherShortcut(environment_.workstation, settings_);
  if (!HoldDatabaseFolder()) return false;
  HoldBackupFolder();
  RemoveOwnDrafts();
  RemoveKilledWritersDrafts();
  return true;
}

// Held without following a link that the cashier's account could have put on the way: a database
// folder replaced by a link to another folder is not found.
bool CLauncherFlow::HoldDatabaseFolder() {
  database_.reset();
  paths_.held_database = nullptr;
  QString reason;
  try {
    if (!paths_.GetDbDir().isEmpty()) database_ = HeldFolder::TryOpen(NativePath(paths_.GetDbDir()));
  } catch (const std::exception& error) {
    reason = ErrorText(error);
  }
  if (database_) {
    paths_.held_database = &*database_;
    return true;
  }
  const QString text = u"Не найден каталог БД!\n" + paths_.GetDbDir();
  LogError(logger_, text);
  if (!reason.isEmpty()) LogError(logger_, u"{}", {reason});
  ui::ShowError(kErrorCaption, text);
  return false;
}

// Held as the database folder is. One that is not there, or is reached only through another's link,
// is not held, and what needs it fails.
void CLauncherFlow::HoldBackupFolder() {
  backup_.reset();
  paths_.held_backup = nullptr;
  if (paths_.GetBackupDir().trimmed().isEmpty()) return;
  try {
    backup_ = HeldFolder::TryOpen(NativePath(paths_.GetBackupDir()));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  if (backup_) {
    paths_.held_backup = &*backup_;
  } else {
    LogError(logger_, u"The backup folder {} is not held", {paths_.GetBackupDir()});
  }
}

bool CLauncherFlow::HoldFoldersAfresh(bool quietly) {
  std::optional<HeldFolder> database;
  try {
    if (!paths_.GetDbDir().isEmpty()) database = HeldFolder::TryOpen(NativePath(paths_.GetDbDir()));
  } catch (const std::exception& error) {
    if (!quietly) LogError(logger_, u"{}", {ErrorText(error)});
  }
  if (!database) {
    if (!quietly) LogError(logger_, u"Не найден каталог БД!\n{}", {paths_.GetDbDir()});
    return false;
  }
  database_ = std::move(database);
  paths_.held_database = &*database_;
  if (!quietly) HoldBackupFolder();
  return true;
}

// A draft is taken away only while this start holds its lock: one that another launcher is still
// writing or putting back stays.
void CLauncherFlow::RemoveOwnDrafts() {
  std::vector<HeldFolder::Entry> drafts;
  try {
    drafts = ListMatching(*database_, kLauncherDraftPattern);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return;
  }
  for (const HeldFolder::Entry& draft : drafts) {
    if (draft.kind != HeldFolder::Entry::kFile) continue;
    try {
      const HeldFile file = database_->OpenFile(draft.name);
      if (!TryLockExclusive(file)) {
        LogInfo(logger_, u"A draft that another launch is writing is left: {}", {file.Path()});
        continue;
      }
      const HeldFolder::Entry locked = file.Look();
      const std::optional<HeldFolder::Entry> now = database_->Look(draft.name);
      if (!now || now->device != locked.device || now->inode != locked.inode) continue;
      if (database_->Remove(draft.name))
        LogInfo(logger_, u"Removed a draft that an interrupted launch left: {}", {file.Path()});
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
  }
}

// The platform's drafts of the folders that the launcher keeps, from a writer killed before its
// rename: the folders it holds, its state folder and the checked package's copy there, which a start
// that replaces nothing in them would otherwise leave for good. A draft still locked is another
// writer's, and stays.
void CLauncherFlow::RemoveKilledWritersDrafts() {
  const auto clear = [&](const HeldFolder& folder) {
    try {
      for (const QString& removed : RemoveKilledDrafts(folder))
        LogInfo(logger_, u"Removed a draft that an interrupted write left: {}", {folder.PathOf(removed)});
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
  };
  clear(*database_);
  if (backup_) clear(*backup_);
  try {
    if (const std::optional<HeldFolder> state = HeldFolder::TryOpen(JoinPath(StateFolder(), u"posgate"_s))) {
      clear(*state);
      if (const std::optional<HeldFolder> copy = state->TryFolder(u"checked-package"_s)) clear(*copy);
    }
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
}

void CLauncherFlow::BuildExcludeNames() {
  for (const char16_t* name : {u"posgate.log", u"posgate_rfu.log", u"posgate_rau.log", u"posgate_rst.log",
                               u"*.xfn", u"*.sem", u"1cv8log", u"*.pdb", u"*.jnl"}) {
    exclude_names_.Add(QString::fromUtf16(name));
  }
}

void CLauncherFlow::SetupDebugLog() {
  SetLauncherLogPath(JoinPath(settings_.bdfolder, DebugLogName(switches_)));
}

void CLauncherFlow::LogStartInfo(const QString& joined) {
  logger_ = GetLauncherLogger(u"Main"_s);
  const ProductInfo product = GetProductInfo();
  LogInfo(logger_, u"ПO: {} {}", {product.name, product.version});
  LogInfo(logger_, u"Параметры старта: {} ", {joined});
}

void CLauncherFlow::FillPaths() {
  paths_ = {};
  paths_.client_executable = GetClientExecutable(settings_);
  paths_.database_folder = settings_.bdfolder;
  paths_.database_user = settings_.bduser;
  paths_.database_password = settings_.bdpass;
  paths_.debug = settings_.debug;
  paths_.old_payment_mode = settings_.oldtrovin;
  paths_.pictures_through_browser = settings_.iepictures;
  paths_.no_full_screen = settings_.nofullscreen;
  paths_.exit = settings_.exit;
  paths_.self_checkout = settings_.nemixselfcheckout;
  paths_.cashier_user = settings_.cuser;
  paths_.cashier_password = settings_.cpass;
  paths_.pos_number = settings_.pos;
  paths_.backup_folder = settings_.backupdir;
  paths_.run_as_user = settings_.runasuser == 1;
  paths_.run_login = settings_.runlogin;
  paths_.run_password = settings_.runpassword;
  paths_.archive_backup_before_update = settings_.archbckupupdate;
  paths_.archive_only_database = settings_.archonly1cd;
  paths_.days_to_keep_backups = settings_.dayssavebackup;
  paths_.journal_pack_days = settings_.jrnpackcountdays;
  paths_.update_backup_kind = settings_.backup_upgrade_type;
}

bool CLauncherFlow::CheckRunningClient() {
  // The client runs under the launcher's account, or under the one it is started as.
  const QStringList accounts = settings_.runasuser != 0 ? QStringList{settings_.runlogin} : QStringList{};
  switch (settings_.findprocessoption) {
    case 1:
      client_processes_ = environment_.workstation.FindPrograms(QString::fromUtf16(kClientProgram), accounts);
      if (client_processes_.empty()) return true;
      LogInfo(logger_, u"-- Обнаружен уже запущенный процесс 1С. Запуск будет прерван. --");
      ui::ShowError(kErrorCaption, u"Обнаружен уже запущенный процесс 1C предприятия, запуск будет прерван!");
      return false;
    case 2:
      client_processes_ = environment_.workstation.FindPrograms(QString::fromUtf16(kClientProgram), accounts);
      if (client_processes_.empty()) return true;
      LogInfo(logger_, u"Обнаружен уже запущенный процесс 1С.");
      TerminateProcesses(environment_.workstation, client_processes_);
      return true;
    default: return true;
  }
}

QString CLauncherFlow::DatabaseFile() const { return JoinPath(settings_.bdfolder, kDatabaseName); }
QString CLauncherFlow::SafetyCopy() const { return JoinPath(settings_.bdfolder, kSafetyCopyName); }

namespace {

// Copies `from` over `to`, both beneath `folder`: whole and on the disk under a draft of the
// launcher's own before it takes the name. It keeps the owner and the permissions of the file it
// replaces, else it takes the original's: a root launcher leaves no file of its own there. The draft
// is locked from its making to its rename, so that another launcher's start leaves it alone.
void CopyOver(const HeldFolder& folder, const QString& from, const QString& to) {
  const QString draft = QString::fromUtf16(kLauncherDraftPattern)
                            .replace(u"*"_s, QString::number(QRandomGenerator::system()->generate64(), 16));
  std::optional<HeldFolder::Entry> replaced = folder.Look(to);
  if (replaced && replaced->kind != HeldFolder::Entry::kFile) replaced.reset();
  auto remove_draft = ScopeGuard([&] {
    try {
      folder.Remove(draft);
    } catch (const std::exception&) {
    }
  });
  CopiedFile made = CopyFileBeneath(folder, from, folder, draft, {.owner = !replaced, .locked = true});
  if (replaced) {
    // Given back only where this account may give files away; else the copy stays its own.
    if (made.copy.owner != replaced->owner) {
      try {
        made.file.GiveTo(replaced->owner);
      } catch (const std::exception&) {
      }
    }
    made.file.SetMode(replaced->mode & 0777);
  }
  folder.Rename(draft, folder, to, true);
  remove_draft.Dismiss();
}

}  // namespace

bool CLauncherFlow::MakeSafetyCopy() {
  try {
    CopyOver(*database_, QString::fromUtf16(kDatabaseName), QString::fromUtf16(kSafetyCopyName));
    return true;
  } catch (const std::exception& error) {
    LogError(logger_, u"The safety copy {} could not be made: {}",
             {SafetyCopy(), QString::fromUtf8(error.what())});
    return false;
  }
}

void CLauncherFlow::DeleteSafetyCopy() { DeleteSafetyCopy(*database_); }

void CLauncherFlow::DeleteSafetyCopy(const HeldFolder& folder) {
  try {
    folder.Remove(QString::fromUtf16(kSafetyCopyName), Durability::kSynced);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {QString::fromUtf8(error.what())});
  }
}

void CLauncherFlow::CheckCopy1Cd() {
  std::optional<HeldFolder::Entry> copy;
  try {
    copy = database_->Look(QString::fromUtf16(kSafetyCopyName));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  if (!copy || copy->kind != HeldFolder::Entry::kFile) return;
  LogDebug(logger_, u"CheckCopy1Cd: Найден файл копии БД {}", {SafetyCopy()});
  const ui::Button answer = ui::Ask(
      {.caption = QString::fromUtf16(kWarningCaption),
       .text =
           u"Обнаружен прерванный процесс регламентного обслуживания БД.\nВозможно, файл базы данных 1Cv8.1CD "
           u"поврежден.\nНажмите OK для восстановления файла из копии, сделанной перед началом регламентного "
           u"обслуживания.\nПри отмене будет использован текущий файл базы данных."_s,
       .icon = ui::Icon::kWarning,
       .buttons = {ui::Button::kOk, ui::Button::kCancel}});
  if (answer == ui::Button::kOk) {
    Change1CdFile();
  } else {
    ChangeBackupFile();
  }
}

bool PutBackSafetyCopy(const HeldFolder& folder, const QString& copy, const QString& database,
                       const Logger& logger) {
  try {
    CopyOver(folder, copy, database);
  } catch (const std::exception& error) {
    LogError(logger, u"{}", {QString::fromUtf8(error.what())});
    return false;
  }
  // The copy has done its work once the database file is it, on the disk; kept, it would be offered
  // again at every start.
  try {
    folder.Remove(copy, Durability::kSynced);
  } catch (const std::exception& error) {
    LogError(logger, u"{}", {QString::fromUtf8(error.what())});
  }
  return true;
}

void CLauncherFlow::Change1CdFile() {
  LogDebug(logger_, u"Change1CdFile: Начало замены файла БД {} на {}", {DatabaseFile(), SafetyCopy()});
  const bool copied = PutBackSafetyCopy(*database_, QString::fromUtf16(kSafetyCopyName),
                                        QString::fromUtf16(kDatabaseName), logger_);
  LogDebug(logger_, u"Change1CdFile: Результат замены файла БД {} на {}: {}",
           {DatabaseFile(), SafetyCopy(), QString::number(copied)});
}

void CLauncherFlow::ChangeBackupFile() {
  const QString renamed = u"1Cv8_" + Now().Format(u"yyyy_mm_dd_hh_nn") + u".CSt";
  LogDebug(logger_, u"ChangeBackupFile: Будет переименован файл  {} в {}",
           {SafetyCopy(), JoinPath(settings_.bdfolder, renamed)});
  try {
    database_->Rename(QString::fromUtf16(kSafetyCopyName), *database_, renamed);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return;
  }
  LogDebug(logger_, u"ChangeBackupFile:  Будет Удаление файла  {} ", {SafetyCopy()});
  DeleteSafetyCopy();
  LogDebug(logger_, u"ChangeBackupFile: Удаление файла  {} завершено", {SafetyCopy()});
}

bool CLauncherFlow::CheckRunStateFlags() {
  LogInfo(logger_, u"Поиск файлов флагов");
  const int locked = file_lock_.Lock(*database_);
  switch (locked) {
    case -1: LogInfo(logger_, u"Флаги найдены и блокированы"); break;
    case 0:
      LogInfo(logger_, u"Флаги не найдены");
      RunMaintenancePass(0);
      break;
    case 1:
      LogInfo(logger_, u"Флаги найдены и не блокированы");
      RunMaintenancePass(0);
      file_lock_.Unlock();
      if (file_lock_.Lock(*database_) == 1 && settings_.indxafterfail) ReindexAfterFailure();
      file_lock_.Unlock();
      break;
    default: LogInfo(logger_, u"Неизвестный результат FileLock: {}", {QString::number(locked)}); return false;
  }
  return true;
}

bool CLauncherFlow::ReindexAfterFailure() {
  environment_.status.ShowStatus(u" Индексация..."_s);
  ScriptCommand1C reindex(paths_, environment_.workstation, true, u"/IBCheckAndRepair -ReIndex"_s);
  return reindex.Execute(environment_.status);
}

int CLauncherFlow::RunClientAndWait(const QString& extra) {
  environment_.status.HideStatus();
  const QString executable = GetClientExecutable(settings_);
  const QString masked = BuildClientCommandLine(settings_, extra, true);
  LogInfo(logger_, u"{} {} {}", {executable, masked, QString()});
  COneCProcess client(environment_.workstation, executable, BuildClientArguments(settings_, extra),
                      settings_.runlogin, settings_.GetRunPassword(), settings_.runasuser == 1);
  // A finish file that is there before the client starts is an earlier run's, which the launcher
  // did not live to read: taken for this run's, it would end the new client in the middle of its
  // work and the session with it.
  const QString finish_file = MakeFinishFlagName(settings_.bdfolder, settings_.pos);
  try {
    if (database_->Remove(FinishFlagFileName(settings_.pos)))
      LogInfo(logger_, u"Удален файл флага предыдущего запуска: {}", {finish_file});
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  auto program = client.Start();
  if (!program) return kExit;

  int result = kNoFinish;
  bool found = false;
  int counter = 0;
  Milliseconds start = Ticks();
  const auto look_for_finish = [&] {
    // At the folder that the database's path names now: the cashier's may have been made again.
    HoldFoldersAfresh(true);
    result = CFileLock::ReadFinishFlag(*database_, settings_.pos);
    if (result == kNoFinish) return;
    environment_.status.ShowStatus({});
    LogInfo(logger_, u"FOUND FINISH FLAG: {}", {QString::number(result)});
    found = true;
  };
  for (bool running = true; running;) {
    ++counter;
    if (!found) {
      counter = 0;
      look_for_finish();
    }
    if (found && counter > settings_.waittime) program->Kill();
    running = !program->Wait(Deadline::After(kExitLook)).has_value();
    for (Milliseconds paused{0}; running && paused < kPass; paused += kExitLook) {
      Sleep(kExitLook);
      running = !program->Wait(Deadline::After(0ms)).has_value();
    }
    if (settings_.restorewindowtime >= 1) {
      if (!running) break;
      if (start + std::chrono::seconds(settings_.restorewindowtime) < Ticks()) {
        client.RestoreWindow();
        start = Ticks();
      }
    }
  }
  // The component writes its finish file as the client ends. Should that fall between a pass's look
  // and its test of the client's end, the word would be lost, and the file left behind would end
  // the next client as soon as it started.
  if (!found) look_for_finish();
  return result;
}

void CLauncherFlow::FinalActions(int code) {
  LogInfo(logger_, u"Финальные фействия:Начало");
  try {
    switch (code) {
      case kShutdown:
        LogInfo(logger_, u"SHUTDOWN");
        environment_.workstation.PowerOff();
        break;
      case kLogout:
        LogInfo(logger_, u"LOGOFF");
        environment_.workstation.LogOff();
        break;
      case kReboot:
        LogInfo(logger_, u"REBOOT");
        environment_.workstation.Reboot();
        break;
      default: break;
    }
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  LogInfo(logger_, u"Финальные фействия:Конец");
}

UpdateContext CLauncherFlow::Context() {
  return {.paths = paths_,
          .workstation = environment_.workstation,
          .status = environment_.status,
          .program = Program(),
          .update_key = settings_.update_key};
}

QString CLauncherFlow::Program() const {
  return environment_.program.isEmpty() ? ProgramPath() : environment_.program;
}

bool CLauncherFlow::UpdatePassBeforeStart(int code) {
  settings_.Load();
  CUpdateManager manager(Context());
  int step = manager.StartUpdateBefore(code, switches_.debug);
  if (step == kRestoreStillDue) return RefuseStartOverDueRestore(manager.GetSelfUpdateDir());
  if (step == kMarkersNotStored) return RefuseStartOverUnstoredMarkers(manager.GetSelfUpdateDir());
  if (step == kInterruptedRunRestored) return true;
  if (step == kRestartUnderWay) return false;
  if (manager.HasResultFile() && !manager.IsResultZero()) {
    const QString text = u"Ошибка обновления:\n" + manager.ResultMessage();
    LogError(logger_, text);
    ui::ShowError(kErrorCaption, text);
    return true;
  }
  if (manager.HasErrorList()) {
    LogInfo(logger_,
            u"Найден  список пакетов обновления, завершенных с ошибками - обновление будет прервано");
    return true;
  }
  // The new launcher starts the pass over; this one ends, so that only one runs the client.
  step = RunPackages(manager, step, false, code);
  if (step == kRestartUnderWay) return false;
  if (step == kRestoreStillDue)
    return RefuseStartOverDueRestore(manager.GetPackageDir(manager.GetFirstPendingName()));
  if (step == kMarkersNotStored)
    return RefuseStartOverUnstoredMarkers(manager.GetPackageDir(manager.GetFirstPendingName()));
  if (!CheckRunningClient()) return false;
  CheckCopy1Cd();
  return true;
}

bool CLauncherFlow::UpdatePassAfterEnd(int code) {
  settings_.Load();
  CUpdateManager manager(Context());
  if (code == kRestart) {
    RestartSelf(false, -1);
    return false;
  }
  int step = manager.StartUpdateAfter(code, switches_.debug);
  if (step == kMarkersNotStored) return RefuseStartOverUnstoredMarkers(manager.GetSelfUpdateDir());
  if (step == kInterruptedRunRestored) return true;
  if (step == kRestartUnderWay) return false;
  if (manager.HasResultFile() && !manager.IsResultZero()) {
    const QString text = u"Ошибка обновления:\n" + manager.ResultMessage();
    LogError(logger_, text);
    ui::ShowError(kErrorCaption, text);
    return false;
  }
  if (manager.HasErrorList()) return true;
  step = RunPackages(manager, step, true, code);
  if (step == kMarkersNotStored)
    return RefuseStartOverUnstoredMarkers(manager.GetPackageDir(manager.GetFirstPendingName()));
  return step != kRestartUnderWay;
}

int CLauncherFlow::RunPackages(CUpdateManager& manager, int step, bool after_end, int code) {
  // The loop takes one step at least, with nothing pending on the package area itself; after a
  // failed step of the fixed folder, none. A package whose restore is still due stays the first
  // pending one, so that the next start restores it before anything else runs. Nor does a package
  // run while one whose lines were cut short is not yet in the lists: the next start writes them.
  if (manager.RecordingDue()) {
    LogError(logger_, u"Пакеты обновления не обрабатываются: пакет {} не записан в списки",
             {manager.GetFirstPendingName()});
    return kStepFailed;
  }
  for (bool more = step != kStepFailed && step != kRestoreStillDue; more; more = step == kScriptSucceeded) {
    step = manager.ProcessFirstPackage(after_end, code, switches_.debug);
    if (step == kRestoreStillDue || step == kMarkersNotStored) return step;
    if (step == kScriptSucceeded) {
      if (!CheckRunStateFlags()) {
        step = kStepFailed;
        manager.CompleteFirstItem(true);
      } else {
        manager.NoteResultBeforeCheck();
        RunClientAndWait(manager.GetAfterPackParam());
        if (manager.IsCheckResultZero()) {
          // A package not recorded as done is not done: the pass stops at it.
          if (!manager.CompleteFirstItem(false)) step = kStepFailed;
        } else {
          if (!after_end) LogInfo(logger_, u"Конфигурация 1С сообщила об ошибке после самопроверки");
          step = kStepFailed;
          manager.CompleteFirstItem(true);
        }
      }
    } else if (step == kRestartUnderWay) {
      return step;
    } else if (step != kNothingRun) {
      manager.CompleteFirstItem(true);
    }
    if (!after_end) LogInfo(logger_, u"Результат обработки пакета обновления: {}", {QString::number(step)});
  }
  return step;
}

// The database folder is left as the failed restore left it, for the next start to restore it; the
// client, which would work on it until then, is not started.
bool CLauncherFlow::RefuseStartOverDueRestore(const QString& update_folder) {
  const QString text =
      u"Каталог БД не восстановлен из резервной копии после незавершённого обновления из папки " +
      update_folder + u"!\nЗапуск 1С отменён: восстановление будет повторено при следующем запуске.";
  LogError(logger_, text);
  ui::ShowError(kErrorCaption, text);
  return false;
}

// The markers of a finished run are gone from the folder but perhaps not from the disk: a client
// that worked now could have its work restored over after a loss of power, so none starts.
bool CLauncherFlow::RefuseStartOverUnstoredMarkers(const QString& update_folder) {
  const QString text =
      u"Удаление отметок обновления в папке " + update_folder +
      u" не записано на диск!\nЗапуск 1С отменён: отметки будут проверены при следующем запуске.";
  LogError(logger_, text);
  ui::ShowError(kErrorCaption, text);
  return false;
}

bool CLauncherFlow::RestartSelf(bool resume_final_upgrade, int code) {
  const QString program = Program();
  const QString parameters = RestartParameters(resume_final_upgrade, switches_.debug, code);
  // Started again from where another account may change it, it would be that account's program.
  if (const auto refusal = OwnProgramRefusal(program)) {
    LogError(logger_, u"Стартер {} не запущен: {}", {program, *refusal});
    return false;
  }
  LogDebug(logger_, u"Запуск исполняемого файла {}: {}", {program, parameters});
  uint32_t started = 0;
  try {
    started = environment_.workstation.StartDetached(program, parameters.split(u' '));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  LogDebug(logger_, u"Результат запуска исполняемого файла {} {}: {}",
           {QString::number(started), program, parameters});
  return started != 0;
}

}  // namespace tillon::posgate
