#include "launcher/paths.h"

#include <QDir>
#include <algorithm>

#include "launcher/launcher_log.h"
#include "launcher/utilities.h"
#include "launcher/workstation.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

QString ReplaceEach(const QString& text, QStringView name, const QString& value) {
  QString result;
  qsizetype from = 0;
  for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, from)) {
    result += QStringView(text).mid(from, at - from);
    result += value;
    from = at + name.size();
  }
  return result + QStringView(text).mid(from);
}

}  // namespace

QString ExpandPathTemplate(const QString& text, const CLauncherPaths& paths) {
  QString result = ReplaceEach(text, u"{db}", paths.GetDbDir());
  result = ReplaceEach(result, u"{updt}", paths.GetUpdateDir());
  result = ReplaceEach(result, u"{npos}", QString::number(paths.pos_number));
  return ReplaceEach(result, u"{bck}", paths.GetBackupDir());
}

namespace {

// The absolute path with "." and ".." taken away by name alone, nothing on the disk looked at.
QString Cleaned(const QString& path) { return AbsolutePath(path.isEmpty() ? u"."_s : path); }

// The path with the links on its way resolved as far as its folders exist, held as HeldFolder::Open
// holds a folder (a link followed only where no other account may have put it), the rest cleaned
// behind it; a link at a file's own name is judged by its name.
QString Resolved(const QString& path) {
  QString existing = Cleaned(path);
  QString rest;
  for (;;) {
    try {
      if (const std::optional<HeldFolder> held = HeldFolder::TryOpen(existing))
        return QDir::cleanPath(held->RealPath() + rest);
    } catch (const std::exception&) {
    }
    const qsizetype slash = existing.lastIndexOf(u'/');
    if (slash <= 0) return Cleaned(path);
    rest = existing.mid(slash) + rest;
    existing = existing.left(slash);
  }
}

bool WithinFolder(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(folder + u'/');
}

// Whether the folder at `path` is one that no other account may change; nothing when it is not
// there. A folder that cannot be held without following another's link is another's.
std::optional<bool> OnlyOurs(const QString& path) {
  try {
    if (const std::optional<HeldFolder> held = HeldFolder::TryOpen(path)) return held->OnlyOurs();
    return std::nullopt;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::optional<QString> FileCommandPathRefusal(const QString& text, const CLauncherPaths& paths) {
  for (const auto& [name, value] :
       {std::pair{u"{db}", paths.GetDbDir()}, std::pair{u"{updt}", paths.GetUpdateDir()},
        std::pair{u"{bck}", paths.GetBackupDir()}}) {
    if (text.contains(QStringView(name)) && value.trimmed().isEmpty())
      return QString::fromUtf16(name) + u" has no value, so \"" + text +
             u"\" names no folder of the installation";
  }
  QString path = NativePath(ExpandPathTemplate(text, paths).section(u'|', 0, 0));
  if (FileNameOf(path).contains(u'*') || FileNameOf(path).contains(u'?')) path = FolderOf(path);
  if (path.trimmed().isEmpty()) return u"\"" + text + u"\" names no folder"_s;
  QStringList folders = {paths.GetDbDir(), paths.GetUpdateDir(), paths.GetBackupDir(), GetModuleFolder()};
  if (const QString temp = GetTempFolder(); !temp.isEmpty()) folders << temp + u"BackupForUpdate";
  folders.removeIf([](const QString& folder) { return folder.trimmed().isEmpty(); });
  // A path beneath a folder that another account may change is judged by its name: its links are
  // that account's, never looked at by path, and the file work beneath the held folder follows none.
  // Beneath a folder of our own its links are resolved, and so is a path beneath none of them.
  const QString target = Cleaned(path);
  std::vector<QString> ours;
  for (const QString& folder : folders) {
    const QString root = Cleaned(NativePath(folder));
    if (root == u"/") continue;
    // The folders that the launch holds are judged as held, not opened again.
    const HeldFolder* held = folder == paths.GetDbDir()       ? paths.held_database
                             : folder == paths.GetBackupDir() ? paths.held_backup
                                                              : nullptr;
    const std::optional<bool> only_ours = held ? std::optional(held->OnlyOurs()) : OnlyOurs(root);
    if (WithinFolder(target, root) && only_ours != true) return std::nullopt;
    if (only_ours == true) ours.push_back(root);
  }
  if (!ours.empty()) {
    const QString resolved = Resolved(path);
    for (const QString& root : ours)
      if (WithinFolder(resolved, Resolved(root))) return std::nullopt;
  }
  return u"\"" + target + u"\" lies outside the folders of the installation"_s;
}

void CListForCheck::Add(const QString& name) { names_ << name.toLower(); }

bool CListForCheck::Contains(const QString& path) const {
  const QString lower = NativePath(path).toLower();
  const QString name = FileNameOf(lower);
  const QString extension = ExtensionOf(lower);
  for (const QString& entry : names_) {
    if (entry == lower || NativePath(entry) == lower || entry == name) return true;
    if (entry.startsWith(u'*') && extension.size() >= 2 && entry.mid(1) == extension) return true;
  }
  return false;
}

void AddLowerToList(CListForCheck& list, const QString& text) { list.Add(text); }

QString SplitToStringList(CListForCheck& list, const QString& text) {
  const QStringList parts = text.split(u'|');
  if (parts.size() < 2) return text;
  for (qsizetype i = 1; i < parts.size(); ++i) list.Add(parts[i]);
  return parts.first();
}

int ReadLinesToList(const QString& path, QStringList& list) {
  const auto bytes = [&]() -> std::optional<QByteArray> {
    try {
      return TryReadFile(path);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }();
  if (!bytes || bytes->isEmpty()) return 0;
  QList<QByteArray> lines = bytes->split('\n');
  if (lines.last().isEmpty()) lines.removeLast();
  for (const QByteArray& line : lines) {
    const QString text = Trim(FromAnsi(line));
    if (!text.isEmpty()) list << text;
  }
  return static_cast<int>(lines.size());
}

void DeleteFilesByPattern(const HeldFolder& folder, const QString& pattern) {
  try {
    RemoveMatching(folder, pattern);
  } catch (const std::exception&) {
  }
}

void DeleteFilesOlderThan(const HeldFolder& folder, const QString& pattern, int days, const QString& keep) {
  const DateTime midnight = Now().Date();
  const auto old = [&](const HeldFolder::Entry& entry) {
    if (!keep.isEmpty() && entry.name == keep) return false;
    const std::optional<int64_t> made = CreatedNs(folder, entry.name);
    if (!made) return false;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*made / 1000000).toLocalTime();
    const DateTime created =
        DateTime::Make(local.date().year(), local.date().month(), local.date().day(), local.time().hour(),
                       local.time().minute(), local.time().second());
    return created + std::chrono::days(days) <= midnight;
  };
  try {
    RemoveMatching(folder, pattern, old);
  } catch (const std::exception&) {
  }
}

QString GetDatabaseSource(const CLauncherPaths& paths) {
  if (paths.archive_only_database) return JoinPath(paths.GetDbDir(), u"1Cv8.1CD");
  return paths.GetDbDir();
}

bool TerminateProcesses(Workstation& workstation, const std::vector<uint32_t>& ids) {
  for (uint32_t id : ids) workstation.EndProgram(id);
  return true;
}

QStringList LoadListFromFile(const QString& path) {
  const std::optional<QByteArray> bytes = TryReadFile(path);
  if (!bytes || bytes->isEmpty()) return {};
  QList<QByteArray> lines = bytes->split('\n');
  if (lines.last().isEmpty()) lines.removeLast();
  const bool utf8 = lines.first().startsWith("\xEF\xBB\xBF");
  if (utf8) lines.first().remove(0, 3);
  QStringList list;
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    list << (utf8 ? QString::fromUtf8(line) : FromAnsi(line));
  }
  return list;
}

QString SaveListToFile(const QStringList& lines, const QString& path) {
  // A name with a letter that code page 1251 lacks would be written as another name, with "?" in
  // its place: such a list is written as UTF-8 with its byte order mark, which its readers know.
  const bool ansi = std::all_of(lines.begin(), lines.end(),
                                [](const QString& line) { return FromAnsi(ToAnsi(line)) == line; });
  QByteArray bytes = ansi ? QByteArray() : QByteArray("\xEF\xBB\xBF");
  for (const QString& line : lines) bytes += (ansi ? ToAnsi(line) : line.toUtf8()) + "\r\n";
  try {
    ReplaceFile(path, bytes);
    return {};
  } catch (const std::exception& error) {
    LogError(GetLauncherLogger(u"FileOper"_s), u"{}", {ErrorText(error)});
    return ErrorText(error);
  }
}

}  // namespace tillon::posgate
