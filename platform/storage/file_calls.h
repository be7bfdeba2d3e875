// The calls on descriptors that the units of files.h share: what failed, in the cashier's words, a
// descriptor closed with its scope, whole reads and writes that count the disk a test makes small.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <optional>

#include "platform/storage/files.h"

namespace tillon::file_calls {

// What failed, in the words that the cashier reads: "Ошибка записи файла "<path>": <the system's reason>".
[[noreturn]] void Fail(QStringView what, QStringView path, int code = errno);

// A path with a NUL would silently name another file, so it becomes the empty one, which names none.
QByteArray SystemPath(QStringView path);

template <class Call>
auto Uninterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

int TryOpen(QStringView path, int flags, FileAccess access = FileAccess::kShared);

class Descriptor {
 public:
  explicit Descriptor(int value) : value_(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (value_ >= 0) close(value_);
  }
  operator int() const { return value_; }

 private:
  const int value_;
};

inline bool IsMissing(int code) { return code == ENOENT || code == ENOTDIR; }

std::optional<struct stat> Status(QStringView path);

// A file that holds more than `most` bytes is refused once the byte past the bound is read, so that
// a huge file, sparse or not, costs no more than the bound.
QByteArray ReadAll(int descriptor, QStringView path, qsizetype most = kNoBound);

// All of `bytes`, as far as the disk has room for them. `written`, when given, counts the bytes
// written, also when it raises.
void WriteAll(int descriptor, QByteArrayView bytes, QStringView path, qsizetype* written = nullptr);

// EINVAL comes from a device or file system that has nothing to flush.
void Flush(int descriptor, QStringView path);

QString FollowLinks(QStringView path);

mode_t ModeFor(FileAccess access);

}  // namespace tillon::file_calls
