// The update step that replaces the launcher's executable with the one a package brings, and
// restarts it.
#include "launcher/update_service.h"

#include <QDir>
#include <optional>
#include <vector>

#include "launcher/package_check.h"
#include "launcher/text_functions.h"
#include "launcher/update_step.h"
#include "launcher/utilities.h"
#include "launcher/workstation.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/beneath.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

using namespace update_step;

namespace {

QString FirstLine(const QString& path) {
  const QList<QByteArray> lines = ReadFileLines(path, kSemaphoreMost);
  return lines.isEmpty() ? QString() : DecodeLine(lines.first());
}

// A version's numbers ("1.0.0.12"), a missing one as 0; nothing when a part is no number.
std::optional<std::vector<uint64_t>> VersionNumbers(const QString& version) {
  std::vector<uint64_t> numbers;
  for (const QString& part : version.split(u'.')) {
    bool number = false;
    numbers.push_back(part.toULongLong(&number));
    if (!number) return std::nullopt;
  }
  return numbers;
}

}  // namespace

// A launcher older than the running one would undo what was mended since it was signed, signed as
// it is: it never takes the running one's place. A vendor who means to go back ships the old code
// under a higher version. One that carries no version, or none that reads as numbers, is not known
// to be newer and is refused as well, unless the running one carries none either.
std::optional<QString> CUpdateService::OlderLauncher(const HeldFile& file) const {
  const QString running = GetProductInfo().version;
  if (running.isEmpty()) return std::nullopt;
  const QString offered = ModuleFileVersion(file);
  const auto running_numbers = VersionNumbers(running);
  const auto offered_numbers = VersionNumbers(offered);
  if (offered.isEmpty() || !offered_numbers)
    return u"Файл %1 не несёт версии стартера; работает версия %2"_s.arg(file.Path(), running);
  if (!running_numbers) return std::nullopt;
  std::vector<uint64_t> a = *offered_numbers, b = *running_numbers;
  a.resize(std::max(a.size(), b.size()));
  b.resize(a.size());
  if (a >= b) return std::nullopt;
  return u"Версия стартера %1 (%2) старше работающей %3"_s.arg(offered, file.Path(), running);
}

bool CUpdateService::ReplaceLauncher(bool after_phase, bool debug, int code) {
  const QString flag = JoinPath(update_folder_, after_phase ? u"StrtUpAfter.sem" : u"StrtUpBeg.sem");
  if (!InUpdateFolder(FileNameOf(flag))) return false;
  LogDebug(logger_, u"Найден флаг обновления стартера {}", {flag});
  LogInfo(logger_, u"Read semph-file: {}", {flag});
  const QList<QByteArray> flag_lines = SemaphoreLines([&] { return UpdateFolder(); }, FileNameOf(flag));
  const QString named =
      ExpandPathTemplate(flag_lines.isEmpty() ? QString() : DecodeLine(flag_lines.first()), context_.paths);
  LogDebug(logger_, u"Прочитано имя Файла обновления стартера: {}", {named});
  const QString file = NativePath(IsAbsolutePath(named) ? named : JoinPath(update_folder_, named));
  // The file is told inside the update folder by its name alone and looked at beneath the folder
  // as the launch holds it: nothing in the cashier's folders is reached by path, nor a link there
  // resolved. One named outside is refused unlooked at.
  const QString relative = RelativePath(update_folder_, file);
  if (named.isEmpty() || relative.isEmpty() || relative == u"." || relative == u".." ||
      relative.startsWith(u"../") || QDir::isAbsolutePath(relative)) {
    if (named.isEmpty()) {
      LogDebug(logger_, u"Файл для обновления стартера НЕ НАЙДЕН!  {}", {named});
    } else {
      Refuse(u"Новый стартер"_s, u"Файл стартера лежит вне папки обновления: " + file);
    }
    return false;
  }
  const bool found = [&] {
    try {
      const std::optional<HeldFolder::Entry> entry =
          UpdateFolder().Folder(FolderOf(relative)).Look(FileNameOf(relative));
      return entry && entry->kind != HeldFolder::Entry::kFolder;
    } catch (const std::exception&) {
      return false;
    }
  }();
  if (!found) {
    LogDebug(logger_, u"Файл для обновления стартера НЕ НАЙДЕН!  {}", {named});
    return false;
  }
  LogDebug(logger_, u"Найден файл обновления стартера:  {}", {file});
  // A launcher put where another account may change it would be that account's once started: the
  // package is refused, left as it was, and nothing of it runs.
  if (const auto refusal = OwnProgramRefusal(program_)) {
    launcher_refused_ = true;
    Refuse(u"Новый стартер"_s, *refusal);
    return false;
  }
  const auto guard = ScopeGuard(RemoveCheckedCopy);
  const std::optional<QString> copy = TakeCheckedCopy(u"Новый стартер"_s);
  if (!copy) return false;
  // The checked copy's own flag names the file, and the copy's file is the one installed.
  const QString checked_flag = JoinPath(*copy, FileNameOf(flag));
  context_.paths.update_folder = *copy;
  QString checked = QDir::cleanPath(ExpandPathTemplate(FirstLine(checked_flag), context_.paths));
  context_.paths.update_folder = update_folder_;
  if (const QString real = QDir::cleanPath(update_folder_) + u'/'; checked.startsWith(real)) {
    checked = JoinPath(*copy, checked.mid(real.size()));
  } else if (!IsAbsolutePath(checked)) {
    checked = JoinPath(*copy, checked);
  }
  checked = NativePath(checked);
  // The file is the copy's own: told inside it by name and looked at beneath it, a regular file with no
  // link on the way or at its name.
  const bool inside_copy = [&] {
    const QString relative = RelativePath(*copy, checked);
    if (relative.isEmpty() || relative == u"." || relative == u".." || relative.startsWith(u"../") ||
        QDir::isAbsolutePath(relative))
      return false;
    try {
      const std::optional<HeldFolder::Entry> entry = HeldFolder::Open(*copy).Look(relative);
      return entry && entry->kind == HeldFolder::Entry::kFile;
    } catch (const std::exception&) {
      return false;
    }
  }();
  if (!FileBeneath(checked_flag) || !inside_copy) {
    Refuse(u"Новый стартер"_s, u"Файл стартера лежит вне папки обновления: " + checked);
    return false;
  }
  // An older launcher refuses the package, which stays as it is: nothing of it runs.
  try {
    const HeldFile program = HeldFolder::Open(FolderOf(checked)).OpenFile(FileNameOf(checked));
    if (const auto older = OlderLauncher(program)) {
      launcher_refused_ = true;
      Refuse(u"Новый стартер"_s, *older);
      return false;
    }
  } catch (const std::exception& error) {
    launcher_refused_ = true;
    Refuse(u"Новый стартер"_s, ErrorText(error));
    return false;
  }
  if (!InstallLauncher(checked)) return false;
  try {
    UpdateFolder().Remove(FileNameOf(flag));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  RestartLauncher(after_phase, debug, code);
  return true;
}

// The executable's name always holds a whole program, the old one or the new: the new one is
// copied beside it first and renamed over it in one step, and the old one is kept as a copy. The
// launcher's folder may lie in the database folder: everything there is reached beneath it.
bool CUpdateService::InstallLauncher(const QString& file) {
  std::optional<HeldFolder> folder;
  try {
    folder.emplace(HeldFolder::Open(program_folder_));
    folder->Remove(FileNameOf(program_old_));
    folder->Remove(FileNameOf(program_new_));
    try {
      CopyFileBeneath(*folder, FileNameOf(program_), *folder, FileNameOf(program_old_));
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
      LogDebug(logger_, u"Текущий файл НЕ переименован {}: {}", {program_, u"5"_s});
      return false;
    }
    LogDebug(logger_, u"Текущий exe файл переименован {}: {}", {program_, program_old_});
    LogDebug(logger_, u"Копирование с изменением имени  {} - {}", {file, program_new_});
    const uint32_t mode = folder->Look(FileNameOf(program_)).value_or(HeldFolder::Entry{}).mode | 0500;
    bool copied = false;
    HeldFolder::Entry made;
    try {
      made = CopyFileBeneath(HeldFolder::Open(FolderOf(file)), FileNameOf(file), *folder,
                             FileNameOf(program_new_))
                 .copy;
      HeldFile program = folder->OpenFile(FileNameOf(program_new_));
      const HeldFolder::Entry opened = program.Look();
      if (opened.device != made.device || opened.inode != made.inode) {
        throw Error(u"The new launcher was replaced while it was installed: "_s + program_new_);
      }
      program.SetMode(mode);
      copied = true;
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
    LogDebug(logger_, u"Копирование с изменением имени Результат {} ", {copied ? u"0"_s : u"1"_s});
    if (!copied) {
      folder->Remove(FileNameOf(program_new_));
      return false;
    }
    folder->Rename(FileNameOf(program_new_), *folder, FileNameOf(program_), true);
    // The name is renamed, not the file: what another account put at it meanwhile is no install.
    const auto installed = folder->Look(FileNameOf(program_));
    if (!installed || installed->device != made.device || installed->inode != made.inode) {
      LogError(logger_, u"The new launcher was replaced while it was installed: {}", {program_});
      return false;
    }
    return true;
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    try {
      if (folder) folder->Remove(FileNameOf(program_new_));
    } catch (const std::exception&) {
    }
    return false;
  }
}

bool CUpdateService::RestartLauncher(bool resume_final_upgrade, bool debug, int code) {
  if (const auto refusal = OwnProgramRefusal(program_)) {
    LogError(logger_, u"Стартер {} не запущен: {}", {program_, *refusal});
    return false;
  }
  QString parameters = code < 0 ? u"-rst"_s : u"-rau"_s;
  if (debug) parameters += u" -d";
  if (resume_final_upgrade) parameters += u" -rfu";
  if (code > 0) parameters += u" -lrs" + QString::number(code);
  LogDebug(logger_, u"Начало запуска исполняемого файла {}: {}", {program_, parameters});
  uint32_t started = 0;
  try {
    started = context_.workstation.StartDetached(program_, parameters.split(u' '));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  LogDebug(logger_, u"Результат запуска исполняемого файла {} {}: {}",
           {QString::number(started), program_, parameters});
  return started != 0;
}

// The new executable that a script left beside the launcher takes its name; the launcher's folder,
// which may lie in the database folder, is reached beneath it, and only a file of one link that
// nobody put there as a link to another is taken.
void CUpdateService::SwapInNewLauncher() {
  try {
    const HeldFolder folder = HeldFolder::Open(program_folder_);
    const auto found = folder.Look(FileNameOf(program_backup_));
    if (!found) return;
    // Beside a launcher that another account may change, what lies under the new one's name may be
    // that account's: it is left where it is.
    if (const auto refusal = OwnProgramRefusal(program_)) {
      LogError(logger_, u"Новый стартер {} не установлен: {}", {program_backup_, *refusal});
      return;
    }
    if (found->kind != HeldFolder::Entry::kFile || found->links != 1) {
      LogError(logger_, u"The new launcher is no plain file of its own: {}", {program_backup_});
      return;
    }
    const HeldFile program = folder.OpenFile(FileNameOf(program_backup_));
    const HeldFolder::Entry opened = program.Look();
    if (opened.device != found->device || opened.inode != found->inode) {
      LogError(logger_, u"The new launcher was replaced while it was installed: {}", {program_});
      return;
    }
    if (const auto older = OlderLauncher(program)) {
      LogError(logger_, u"Новый стартер {} не установлен: {}", {program_backup_, *older});
      return;
    }
    folder.Remove(FileNameOf(program_old_));
    CopyFileBeneath(folder, FileNameOf(program_), folder, FileNameOf(program_old_));
    folder.Rename(FileNameOf(program_backup_), folder, FileNameOf(program_), true);
    const auto installed = folder.Look(FileNameOf(program_));
    if (!installed || installed->device != found->device || installed->inode != found->inode)
      LogError(logger_, u"The new launcher was replaced while it was installed: {}", {program_});
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
}

}  // namespace tillon::posgate
