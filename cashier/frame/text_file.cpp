/*
 * Keeps one text file in memory as a list of single-byte lines and exposes it, with some path
 * helpers, as component methods. Opening takes a lock and loads the lines, edits change the list
 * alone, and closing with saving writes the list back before the lock goes. The line methods all
 * reach the same object through TheFile, so an open must come before any of them. File errors are
 * caught here and turned into result codes, empty texts or false.
 */
#include "cashier/frame/text_file.h"

#include "cashier/frame/component.h"
#include "cashier/frame/frame_methods.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/ping.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/files.h"
#include "platform/storage/locks.h"
#include "platform/storage/paths.h"

namespace tillon::tallix {

using namespace text_code;

namespace {

// The most that a text file of the configuration's may hold: a file that another account put at its
// name, however large or sparse, costs no more.
constexpr qsizetype kMostTextFile = 64 * 1024 * 1024;

}  // namespace

// Makes one pass and cuts at each line end, stepping over the LF of a CR LF pair so that it does
// not yield an extra empty line. "a\r\n\nb" gives "a", "" and "b". A line end at the very end adds
// no empty last line, and empty text gives no lines.
QByteArrayList SplitTextLines(const QByteArray& text) {
  QByteArrayList lines;
  qsizetype start = 0;
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (text[at] != '\r' && text[at] != '\n') continue;
    lines.append(text.mid(start, at - start));
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  if (start < text.size()) lines.append(text.mid(start));
  return lines;
}

// Defined here and not in the header, where FileLock is only declared: destroying the unique_ptr
// needs the complete type.
OpenTextFile::OpenTextFile() = default;
OpenTextFile::~OpenTextFile() = default;

// Compares absolute paths, so a relative name matches the same file opened by its full path. After
// a failed open there is no lock and the answer is false.
bool OpenTextFile::Holds(const QString& path) const {
  return lock_ && AbsolutePath(path) == AbsolutePath(name_);
}

void OpenTextFile::Forget() {
  lock_.reset();
  lines_.clear();
  name_.clear();
  open_ = false;
}

// Reopening the file already held does nothing and keeps its unsaved edits. Any other open first
// drops the current file, its edits and its lock without saving.
int OpenTextFile::Open(const QString& path) {
  // Only a file really held counts as open already: after a failed open the next one tries again.
  if (open_ && lock_ && SameText(name_, path)) return kDone;
  Forget();
  name_ = path;
  // Set before the attempt, so a failed open still counts as open: the line methods then work on
  // an empty list, and Close without saving returns kDone.
  open_ = true;
  try {
    auto lock = std::make_unique<FileLock>(path);  // makes a missing file
    if (!lock->TryLock()) return kFailed;
    lines_ = SplitTextLines(ReadFile(path, kMostTextFile));
    // The lock moves into the member only once the text is read, so a set lock_ means both held
    // and loaded. If reading throws, the local lock is released on the way out.
    lock_ = std::move(lock);
    return kDone;
  } catch (const std::exception&) {
    lines_.clear();
    return kFailed;
  }
}

// Every line is written with CR LF, whatever ended it before: "a\nb" comes back as "a\r\nb\r\n".
int OpenTextFile::Close(bool save) {
  if (!open_) return kNotOpen;
  int code = kDone;
  if (save) {
    QByteArray text;
    for (const QByteArray& line : lines_) text += line + "\r\n";
    // Replaced whole, so that a crash or a full disk leaves the text that was there.
    try {
      // After a failed open the list does not hold the file's text, and saving it would overwrite
      // a file that was never loaded.
      if (!lock_) throw Error(u"The file is not held");
      ReplaceFile(name_, text);
    } catch (const std::exception&) {
      code = kFailed;
    }
  }
  // Runs after a failed save too, so the edits are gone and the file has to be opened again. The
  // lock is held until the replacement is over.
  Forget();
  return code;
}

int OpenTextFile::Count() const { return open_ ? static_cast<int>(lines_.size()) : kNotOpen; }

// A bad index and a file that is not open both give an empty text, the same as an empty line;
// Count tells them apart.
QString OpenTextFile::Line(int index) const {
  if (!open_ || index < 0 || index >= lines_.size()) return {};
  return FromAnsi(lines_[index]);
}

int OpenTextFile::Delete(int index) {
  if (!open_) return kNotOpen;
  if (index < 0 || index >= lines_.size()) return kBadIndex;
  lines_.removeAt(index);
  return kDone;
}

// The new line goes before the one at index, which must exist. Position Count() is refused, so an
// empty list can grow through Add or AppendFile but not through this.
int OpenTextFile::Insert(int index, const QString& text) {
  if (!open_) return kNotOpen;
  if (index < 0 || index >= lines_.size()) return kBadIndex;
  lines_.insert(index, ToAnsi(text));
  return kDone;
}

int OpenTextFile::Add(const QString& text) {
  if (!open_) return kNotOpen;
  lines_.append(ToAnsi(text));
  return kDone;
}

int OpenTextFile::ClearLines() {
  if (!open_) return kNotOpen;
  lines_.clear();
  return kDone;
}

int OpenTextFile::AppendFile(const QString& path, int index) {
  if (!open_ || !FileExists(path)) return kNotOpen;
  try {
    const QByteArrayList added = SplitTextLines(ReadFile(path, kMostTextFile));
    // An index outside the list, such as -1, means the end. The index then advances with each
    // insertion, which keeps the added lines in their order.
    if (index < 0 || index > lines_.size()) index = static_cast<int>(lines_.size());
    for (const QByteArray& line : added) lines_.insert(index++, line);
    return kDone;
  } catch (const std::exception&) {
    return kNotOpen;
  }
}

QString OpenTextFile::WholeText() const {
  QString text;
  if (!open_) return text;
  for (const QByteArray& line : lines_) text += FromAnsi(line) + u"\r\n";
  return text;
}

namespace {

// A path, or else the bare file name in the current folder.
std::optional<QString> Found(const QString& path) {
  if (FileExists(path)) return path;
  const QString bare = FileNameOf(path);
  if (!bare.isEmpty() && FileExists(bare)) return bare;
  return std::nullopt;
}

// The object belongs to the component and is made on first use, so its state lasts from one method
// call to the next.
OpenTextFile& TheFile() {
  std::unique_ptr<OpenTextFile>& file = Component().text_file;
  if (!file) file = std::make_unique<OpenTextFile>();
  return *file;
}

}  // namespace

// Success is 1 here, not kDone. The first check also refuses a path whose bare file name exists in
// the current folder.
int CreateTextFile(const QString& path) {
  if (Found(path)) return kExists;
  try {
    // A false result means that the name was taken after all, for instance by a file made since
    // the check above.
    return CreateNewFile(path, {}) ? 1 : kExists;
  } catch (const SystemError&) {
    return kNotCreated;
  } catch (const std::exception&) {
    return kFailed;
  }
}

// A missing, unreadable or empty file gives an empty text, as does a file whose first line is
// empty.
QString FirstLineOf(const QString& path) {
  const std::optional<QString> found = Found(path);
  if (!found) return {};
  const std::optional<QByteArray> text = TryReadFile(*found, kMostTextFile);
  if (!text) return {};
  const QByteArrayList lines = SplitTextLines(*text);
  return lines.isEmpty() ? QString() : FromAnsi(lines.front());
}

int ClearTextFile(const QString& path, const OpenTextFile& open) {
  // Closing with saving would write the loaded lines back over the cleared file.
  if (open.Holds(path)) return kFailed;
  // Made empty, or cut, as the platform's calls reach a file a caller names: a link that another
  // account put on the way never has another file cut, and a pipe at the name is never waited on.
  try {
    if (!CreateNewFile(path, {})) TruncateFile(path);
    return kDone;
  } catch (const std::exception&) {
    return kRewriteFailed;
  }
}

// Both separators count and the later one wins: "C:\a/b.txt" gives "C:\a". The separator itself is
// dropped, so "/x" gives an empty text as well.
QString FolderOf(const QString& path) {
  const qsizetype last = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
  return last < 0 ? QString() : path.left(last);
}

// These wrappers take their arguments by position and store the outcome as the call's result; the
// indexes here fix the argument order that callers must use.
void OpenFileMethod(ArrayForm& call) { call.Result() = TheFile().Open(call.Text(0)); }
void CountLinesMethod(ArrayForm& call) { call.Result() = TheFile().Count(); }
void CloseFileMethod(ArrayForm& call) { call.Result() = TheFile().Close(call.Boolean(0)); }
void GetLineMethod(ArrayForm& call) { call.Result() = TheFile().Line(call.Integer(0)); }
void DeleteLineMethod(ArrayForm& call) { call.Result() = TheFile().Delete(call.Integer(0)); }
void InsertLineMethod(ArrayForm& call) { call.Result() = TheFile().Insert(call.Integer(0), call.Text(1)); }
void CreateFileMethod(ArrayForm& call) { call.Result() = CreateTextFile(call.Text(0)); }
void FirstLineMethod(ArrayForm& call) { call.Result() = FirstLineOf(call.Text(0)); }
void AddLineMethod(ArrayForm& call) { call.Result() = TheFile().Add(call.Text(0)); }
void FileExistsMethod(ArrayForm& call) { call.Result() = FileExists(call.Text(0)); }
void FolderExistsMethod(ArrayForm& call) { call.Result() = FolderExists(call.Text(0)); }
void AppendFileMethod(ArrayForm& call) {
  call.Result() = TheFile().AppendFile(call.Text(0), call.Integer(1));
}
void FolderOfMethod(ArrayForm& call) { call.Result() = FolderOf(call.Text(0)); }
void WholeTextMethod(ArrayForm& call) { call.Result() = TheFile().WholeText(); }

void ClearFileMethod(ArrayForm& call) {
  const QString& path = call.Text(0);
  // Without a path the loaded lines are cleared, and the file on disk changes only on a close with
  // saving. With a path the file itself is emptied at once.
  call.Result() = path.isEmpty() ? TheFile().ClearLines() : ClearTextFile(path, TheFile());
}

void DeleteFileMethod(ArrayForm& call) {
  const QString& path = call.Text(0);
  // A file that is not there counts as deleted, so false means that a removal was tried and
  // failed.
  bool deleted = true;
  if (FileExists(path)) {
    try {
      RemoveFile(path);
    } catch (const std::exception&) {
      deleted = false;
    }
  }
  call.Result() = deleted;
}

void PingMethod(ArrayForm& call) {
  const Variant& timeout = Properties().ping_timeout;
  // An unset timeout becomes 0, and a negative one is raised to 0 below.
  const int milliseconds = timeout.IsEmpty() || timeout.IsNull() ? 0 : timeout.ToInt();
  call.Result() = Ping(call.Text(0), Milliseconds(std::max(milliseconds, 0)));
}

}  // namespace tillon::tallix
