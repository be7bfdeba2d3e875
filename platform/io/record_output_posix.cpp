#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/core/error.h"
#include "platform/io/record_output.h"

namespace tillon {
namespace {

// While it lives, a write of the calling thread to a pipe or socket whose reader has gone fails with
// EPIPE and raises no SIGPIPE: the signal that such a write sends to its thread is held back and
// taken from the thread before the mask is put back. One that was pending before stays pending.
class BrokenPipeHeld {
 public:
  BrokenPipeHeld() {
    sigemptyset(&broken_pipe_);
    sigaddset(&broken_pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &broken_pipe_, &previous_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~BrokenPipeHeld() {
    if (!was_pending_) {
      const timespec no_wait{};
      while (sigtimedwait(&broken_pipe_, nullptr, &no_wait) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  BrokenPipeHeld(const BrokenPipeHeld&) = delete;
  BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;

 private:
  sigset_t broken_pipe_;
  sigset_t previous_;
  bool was_pending_ = false;
};

// Where a record written to a regular file begins, and so what it is cut back to; nothing for any
// other output, which cannot take bytes back.
std::optional<off_t> RecordStart(int number) {
  struct stat status {};
  if (fstat(number, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const int flags = fcntl(number, F_GETFL);
  if (flags < 0) return std::nullopt;
  // An appending output writes at the end, wherever its position stands.
  if (flags & O_APPEND) return status.st_size;
  const off_t position = lseek(number, 0, SEEK_CUR);
  if (position < 0) return std::nullopt;
  return position;
}

// Takes back the `written` bytes of a record begun at `start`, only while the file ends with them:
// what another writer added after them, or what they were written over, is not this record's to cut.
void TakeBack(int number, off_t start, off_t written) {
  struct stat status {};
  if (written == 0 || fstat(number, &status) != 0 || status.st_size != start + written) return;
  if (ftruncate(number, start) == 0) lseek(number, start, SEEK_SET);
}

// Waits until a non-blocking output takes bytes again. False when the wait itself fails.
bool AwaitRoom(int number) {
  pollfd entry{number, POLLOUT, 0};
  for (;;) {
    const int ready = poll(&entry, 1, -1);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

RecordOutput RecordOutput::DivertStandardOutput() {
  std::fflush(stdout);
  RecordOutput original(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (original.number_ < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
    throw SystemError(u"Cannot divert standard output", errno);
  return original;
}

RecordOutput::~RecordOutput() {
  if (number_ >= 0) close(number_);
}

void RecordOutput::Write(QByteArrayView record) {
  if (number_ < 0) throw SystemError(u"Cannot write a record", EBADF);
  const int number = number_;
  const BrokenPipeHeld held;
  const std::optional<off_t> start = RecordStart(number);
  off_t written = 0;
  while (written < record.size()) {
    const ssize_t count =
        write(number, record.data() + written, static_cast<size_t>(record.size() - written));
    if (count > 0) {
      written += count;
      continue;
    }
    const int code = count == 0 ? EIO : errno;
    if (code == EINTR || (code == EAGAIN && AwaitRoom(number))) continue;
    if (start) TakeBack(number, *start, written);
    throw SystemError(u"Cannot write a record", code);
  }
}

void RecordOutput::Close() {
  // Linux frees the descriptor even when its close fails: it is never closed again.
  if (number_ >= 0 && close(std::exchange(number_, -1)) != 0 && errno != EINTR)
    throw SystemError(u"Cannot close the output", errno);
}

}  // namespace tillon
