// The system calls that the units of beneath.h share: each beneath a folder's descriptor, never
// through a link, and each failure raised as a SystemError that names the path as shown. Only for
// those units; code above the platform uses beneath.h.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/storage/beneath.h"

namespace tillon::held_calls {

[[noreturn]] void Fail(QStringView what, QStringView path, int code = errno);

template <class Call>
auto Uninterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

// A descriptor closed when it goes out of scope, unless released.
class Closer {
 public:
  explicit Closer(int value = -1) : value_(value) {}
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  ~Closer() {
    if (value_ >= 0) close(value_);
  }
  operator int() const { return value_; }
  int Release() { return std::exchange(value_, -1); }

 private:
  int value_;
};

// Tells the step watcher of beneath.h, when there is one, of `step` about to touch `path`.
void Step(std::string_view step, QStringView path);

// Either separator; no empty levels.
QString Relative(QStringView relative);
// The bytes of a path for the system; one holding a NUL names nothing that can be reached.
QByteArray Bytes(QStringView path);
// openat2 beneath `folder`, with no link followed anywhere on the way.
int Beneath(int folder, QStringView relative, uint64_t flags, uint32_t mode = 0);

// A relative path split into the folder that holds its last level and that level's name.
struct Split {
  QString parent, name;
};
Split SplitName(QStringView relative, QStringView shown);

HeldFolder::Entry EntryOf(const QString& name, const struct stat& status);
struct stat StatusOf(int descriptor, QStringView shown);
// fsync, checked; EINVAL comes from a file system that has nothing to flush.
void Flush(int descriptor, QStringView shown);
// fchown, the set-id bits kept.
void Chown(int descriptor, Ownership owner, QStringView shown);

constexpr int kLeaseBreakSignal = SIGURG;  // as the unshared files of unshared_posix.cpp
[[noreturn]] void FailInUse(QStringView path);
void TakeWriteLease(int descriptor, QStringView shown);

bool IsMissing(int code);

// The regular file `looked` (an O_PATH descriptor, which opened nothing), opened again with `flags`
// as the very file looked at; -1 with errno otherwise.
int Reopen(int looked, const struct stat& status, int folder, const QByteArray& name, int flags);

// Whether a link that Open meets on the way may be followed: it and the folder it lies in are this
// account's or root's, and nobody else may replace it there.
bool TrustedLink(int parent, const struct stat& link);

}  // namespace tillon::held_calls
