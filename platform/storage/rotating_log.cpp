/*
 * Appends to one open file and counts its bytes in size_, so that Write can decide on a new start
 * without asking the file system.
 */
#include "platform/storage/rotating_log.h"

#include "platform/storage/paths.h"

namespace tillon {

RotatingLogFile::RotatingLogFile(QStringView path, int64_t most, int kept)
    : path_(NativePath(path)), most_(most), kept_(kept) {
  if (const QString folder = FolderOf(path_); !folder.isEmpty()) MakeFolders(folder);
  file_ = std::make_unique<AppendFile>(path_);
  size_ = file_->Size();
}

RotatingLogFile::~RotatingLogFile() = default;

QString RotatingLogFile::PathOf(int index) const {
  if (index == 0) return path_;
  const QString extension = ExtensionOf(path_);
  // For "till.log" and index 2 the extension ".log" is cut off and put back behind the number:
  // "till.2.log".
  return path_.first(path_.size() - extension.size()) + u'.' + QString::number(index) + extension;
}

void RotatingLogFile::Write(QByteArrayView bytes) {
  if (size_ + bytes.size() > most_ && size_ > 0) {
    Rotate();
    size_ = 0;
  }
  file_->Write(bytes);
  size_ += bytes.size();
}

void RotatingLogFile::Sync() { file_->Sync(); }

void RotatingLogFile::Rotate() {
  file_.reset();
  // Runs from the oldest down, so that each name is vacated before the next version moves to it.
  for (int index = kept_; index > 0; --index) {
    if (FileExists(PathOf(index - 1))) RenameFile(PathOf(index - 1), PathOf(index), Durability::kCached);
  }
  if (kept_ <= 0) RemoveFile(path_);
  file_ = std::make_unique<AppendFile>(path_);
}

}  // namespace tillon
