#include "launcher/update_manager.h"

#include <QFileInfo>

#include "launcher/text_functions.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

// Appends `line` as a line of its own: the last line of a list that lacks its line end (a list
// edited by hand, or one cut short) would otherwise swallow it, and the package it names would
// drop out of the count.
void AppendListLine(const QString& path, const QByteArray& line) {
  const std::optional<QByteArray> old = TryReadFile(path);
  const bool open_line = old && !old->isEmpty() && !old->endsWith('\n');
  AppendToFile(path, (open_line ? QByteArray("\r\n") : QByteArray()) + line, Durability::kSynced);
}

}  // namespace

CUpdateManager::CUpdateManager(const UpdateContext& context)
    : context_(context), logger_(GetLauncherLogger(u"UpdateManager"_s)) {
  const QString database = context_.paths.GetDbDir();
  self_update_ = NativePath(PathJoin(database, u"ExtFiles/SelfUpdate"_s));
  packages_ = NativePath(PathJoin(database, u"ExtFiles/SelfUpdateEx"_s));
  pending_file_ = JoinPath(packages_, u"UpdateList.txt");
  finished_file_ = JoinPath(packages_, u"UpdateListFin.txt");
  error_file_ = JoinPath(packages_, u"UpdateError.txt");
  journals_ = JoinPath(packages_, u"Journals");
  result_file_ = JoinPath(packages_, u"LastResult.urs");
  try {
    MakeFolders(journals_);
  } catch (const std::exception&) {
  }
  LoadLists();
}

void CUpdateManager::LoadLists() {
  pending_.clear();
  finished_.clear();
  failed_.clear();
  ReadLinesToList(pending_file_, pending_);
  ReadLinesToList(finished_file_, finished_);
  ReadLinesToList(error_file_, failed_);
}

QString CUpdateManager::GetFirstPendingName() const {
  return pending_.isEmpty() ? QString() : Trim(pending_.first());
}

QString CUpdateManager::GetPackageDir(const QString& name) const {
  return NativePath(PathJoin(packages_, name));
}

void CUpdateManager::CompleteFirstItem(bool failed) {
  LoadLists();
  if (pending_.isEmpty()) return;
  const QString name = pending_.first();
  const QByteArray line = ToAnsi(Now().Format(u"dd.mm.yy hh:nn:ss") + u":000 " + name) + "\r\n";
  try {
    AppendListLine(finished_file_, line);
    if (failed) AppendListLine(error_file_, line);
    const QStringList rest = pending_.mid(1);
    if (rest.isEmpty()) {
      RemoveFile(pending_file_);
    } else {
      ReplaceFile(pending_file_, ToAnsi(rest.join(u"\r\n")));
    }
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  LoadLists();
}

bool CUpdateManager::HasResultFile() const { return FileExists(result_file_); }
bool CUpdateManager::HasErrorList() const { return FileExists(error_file_); }

QString CUpdateManager::ReadLastResult() {
  QList<QByteArray> lines = ReadFileLines(result_file_);
  code_.clear();
  message_.clear();
  if (lines.isEmpty()) return code_;
  const bool utf8 = lines.first().startsWith("\xEF\xBB\xBF");
  if (utf8) lines.first().remove(0, 3);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString text = NarrowToWide(utf8 ? Utf8ToAnsi(lines[i]) : lines[i]);
    if (i == 0) {
      code_ = text;
    } else {
      message_ += (i > 1 ? u"\n" : u"") + text;
    }
  }
  return code_;
}

bool CUpdateManager::IsResultZero() { return ReadLastResult() == u"0"; }

CUpdateManager::FileState CUpdateManager::ResultFileState() const {
  const QFileInfo info(result_file_);
  if (!info.exists()) return {};
  return {.exists = true, .modified = info.lastModified(), .born = info.birthTime(), .size = info.size()};
}

void CUpdateManager::NoteResultBeforeCheck() { result_before_check_ = ResultFileState(); }

bool CUpdateManager::IsCheckResultZero() {
  const FileState now = ResultFileState();
  if (!now.exists || now == result_before_check_) {
    code_.clear();
    message_.clear();
    LogError(logger_, u"The self-check wrote no verdict into {}", {result_file_});
    return false;
  }
  return IsResultZero();
}

int CUpdateManager::GetFirstPackageIndex() const {
  return pending_.isEmpty() ? 0 : static_cast<int>(finished_.size() + failed_.size() + 1);
}

int CUpdateManager::GetPackageCount() const {
  return static_cast<int>(pending_.size() + finished_.size() + failed_.size());
}

QString CUpdateManager::GetAfterPackParam() const {
  return u"AFTERPACK=\"\"" + QString::number(GetFirstPackageIndex()) + u',' +
         QString::number(GetPackageCount()) + u"\"\"";
}

void CUpdateManager::SwitchJournal(const QString& name) {
  if (name.isEmpty() || !IsPlainFileName(name)) {
    SetLauncherLogPath({});
    return;
  }
  SetLauncherLogPath(JoinPath(journals_, name + u".jnl"));
  GetLauncherLogger(name);
}

namespace {

int UnlessRestoreDue(int step, const QString& folder) {
  return step != kRestartUnderWay && CUpdateService::RestoreDue(folder) ? kRestoreStillDue : step;
}

}  // namespace

int CUpdateManager::RunBeforeStep(const QString& folder, int code, bool debug) {
  CUpdateService service(context_, folder);
  if (!service.CheckInterruptedRun()) return UnlessRestoreDue(kInterruptedRunRestored, folder);
  if (service.ReplaceLauncher(false, debug, code)) {
    LogInfo(logger_, u"-- Завершено для обновления ---");
    return kRestartUnderWay;
  }
  return UnlessRestoreDue(service.RunUpdate(false), folder);
}

int CUpdateManager::RunAfterStep(const QString& folder, int code, bool debug) {
  CUpdateService service(context_, folder);
  if (code == 4) {
    service.RestartLauncher(false, debug, -1);
    return kRestartUnderWay;
  }
  if (service.ReplaceLauncher(true, debug, code)) return kRestartUnderWay;
  return UnlessRestoreDue(service.RunUpdate(true), folder);
}

int CUpdateManager::ProcessFirstPackage(bool with_after_step, int code, bool debug) {
  const QString name = GetFirstPendingName();
  // A name from the list that is no plain folder name would lead out of the package area.
  if (!name.isEmpty() && !IsPlainFileName(name)) {
    LogError(logger_, u"Пакет обновления \"{}\" отклонён: имя не является именем папки в области пакетов",
             {name});
    return kStepFailed;
  }
  if (!debug) SwitchJournal(name);
  const QString folder = name.isEmpty() ? packages_ : GetPackageDir(name);
  // An after step that ran anything decides the package: its success is checked and completed once,
  // its failure completes it as failed, and a restart leaves the rest of the pass to the new
  // launcher. Only a package with nothing for the after phase goes on to the before step.
  int result = with_after_step ? RunAfterStep(folder, code, debug) : kNothingRun;
  if (result == kNothingRun) result = RunBeforeStep(folder, code, debug);
  if (!debug) SwitchJournal({});
  return result;
}

}  // namespace tillon::posgate
