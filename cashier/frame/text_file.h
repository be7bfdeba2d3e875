// The one text file that the line methods share: loaded as single-byte lines when it is opened,
// held locked against other components while it is open, and written back only when it is closed
// with saving. Every result is one of the codes below; a file error never fails the call.
#pragma once

#include <QByteArrayList>
#include <QString>
#include <memory>

namespace tillon {
class FileLock;
}

namespace tillon::tallix {

namespace text_code {
inline constexpr int kDone = 0;
inline constexpr int kNotOpen = -1;
inline constexpr int kRewriteFailed = -3;
inline constexpr int kBadIndex = -5;
inline constexpr int kFailed = -6;
inline constexpr int kNotCreated = -7;
inline constexpr int kExists = -100;
}  // namespace text_code

class OpenTextFile {
 public:
  OpenTextFile();
  ~OpenTextFile();

  int Open(const QString& path);
  int Close(bool save);
  int Count() const;
  QString Line(int index) const;
  int Delete(int index);
  int Insert(int index, const QString& text);
  int Add(const QString& text);
  int ClearLines();
  int AppendFile(const QString& path, int index);
  QString WholeText() const;

  bool IsOpen() const { return open_; }
  // Whether `path` names the file held open, which cannot be rewritten meanwhile.
  bool Holds(const QString& path) const;

 private:
  void Forget();

  bool open_ = false;
  QString name_;
  std::unique_ptr<FileLock> lock_;  // none after a failed open
  QByteArrayList lines_;
};

// The lines of single-byte text, split at CR LF, CR or LF.
QByteArrayList SplitTextLines(const QByteArray& text);

// The path methods, which do not touch the open file.
int CreateTextFile(const QString& path);
QString FirstLineOf(const QString& path);
int ClearTextFile(const QString& path, const OpenTextFile& open);
// The text before the last separator; "" when there is none.
QString FolderOf(const QString& path);

}  // namespace tillon::tallix
