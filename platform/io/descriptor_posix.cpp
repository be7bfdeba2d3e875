#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <span>

#include "platform/core/system_reason.h"
#include "platform/core/text.h"
#include "platform/io/descriptor.h"

namespace tillon {
namespace {

// Longer than any process lives, yet short enough to count in the system clock's nanoseconds.
constexpr Milliseconds kLongestWait = std::chrono::years(100);
constexpr size_t kReadAhead = 16384;

// Returns when an entry is ready or the time is up, whatever signals come between.
void Poll(std::span<pollfd> entries, const WaitLimit& limit) {
  for (;;) {
    const int64_t timeout = std::min<int64_t>(limit.Remaining().value_or(-1ms).count(), INT_MAX);
    const int ready = poll(entries.data(), entries.size(), static_cast<int>(timeout));
    if (ready < 0 && errno != EINTR) throw SystemError(u"Ошибка ожидания", errno);
    if (ready > 0 || limit.Reached()) return;
  }
}

// The calling thread's wake-up, made at its first interruptible wait and quiet between waits.
int ThreadWakeUp() {
  thread_local const Descriptor wake_up = [] {
    Descriptor made(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!made) throw SystemError(u"Ошибка ожидания", errno);
    return made;
  }();
  return wake_up.Number();
}

bool PollUnlessStopped(pollfd entry, const WaitLimit& limit) {
  const int wake_up = ThreadWakeUp();
  std::array entries{entry, pollfd{wake_up, POLLIN, 0}};
  {
    const std::stop_callback on_stop(limit.Stop(), [wake_up] { eventfd_write(wake_up, 1); });
    Poll(entries, limit);
  }
  if (!limit.Stop().stop_requested()) return entries[0].revents != 0;
  eventfd_t count = 0;
  eventfd_read(wake_up, &count);
  return false;
}

bool MayRetry(int code) { return code == EAGAIN || code == EINTR; }

// A transfer on an open descriptor fails only when its peer or device is lost.
[[noreturn]] void RaiseLost(int code) {
  throw StreamClosedError(u"Нет связи: соединение потеряно: " + SystemReason(code));
}

}  // namespace

WaitLimit::WaitLimit(Deadline deadline, std::stop_token stop) : stop_(std::move(stop)) {
  if (!deadline.IsNever())
    end_ = std::chrono::steady_clock::now() + std::min(deadline.Remaining(), kLongestWait);
}

std::optional<Milliseconds> WaitLimit::Remaining() const {
  if (!end_) return std::nullopt;
  return std::max(std::chrono::ceil<Milliseconds>(*end_ - std::chrono::steady_clock::now()), 0ms);
}

void WaitLimit::RaiseReached(QStringView action) const {
  if (stop_.stop_requested()) throw StoppedError();
  throw TimeoutError(u"Таймаут "_s + action);
}

Descriptor::~Descriptor() {
  if (*this) close(number_);
}

int Descriptor::Number() const {
  if (!*this) throw StreamClosedError(u"Нет связи: соединение закрыто");
  return number_;
}

bool Descriptor::Await(Direction direction, const WaitLimit& limit) const {
  pollfd entry{Number(), static_cast<short>(direction == Direction::kRead ? POLLIN : POLLOUT), 0};
  if (limit.Stop().stop_possible()) return PollUnlessStopped(entry, limit);
  Poll({&entry, 1}, limit);
  return entry.revents != 0;
}

void DescriptorStream::Write(QByteArrayView bytes, Deadline deadline, std::stop_token stop) {
  const int number = descriptor_.Number();
  const WaitLimit limit(deadline, std::move(stop));
  while (!bytes.isEmpty()) {
    const auto size = static_cast<size_t>(bytes.size());
    const ssize_t sent = kind_ == Kind::kSocket ? send(number, bytes.data(), size, MSG_NOSIGNAL)
                                                : write(number, bytes.data(), size);
    if (sent > 0) {
      bytes = bytes.sliced(sent);
    } else if (sent < 0 && !MayRetry(errno)) {
      RaiseLost(errno);
    } else if (limit.Reached() || !descriptor_.Await(Descriptor::Direction::kWrite, limit)) {
      limit.RaiseReached(u"записи данных");
    }
  }
}

QByteArray DescriptorStream::ReadSome(qsizetype max, Deadline deadline, std::stop_token stop) {
  if (max <= 0) return {};
  if (read_ahead_.isEmpty()) {
    const WaitLimit limit(deadline, std::move(stop));
    while (descriptor_.Await(Descriptor::Direction::kRead, limit) && !Refill() && !limit.Reached()) {
    }
  }
  if (max >= read_ahead_.size()) return std::exchange(read_ahead_, {});
  QByteArray bytes = read_ahead_.first(max);
  read_ahead_.remove(0, max);
  return bytes;
}

bool DescriptorStream::Refill() {
  std::array<char, kReadAhead> bytes;
  const ssize_t count = read(descriptor_.Number(), bytes.data(), bytes.size());
  if (count == 0) throw StreamClosedError(u"Нет связи: другая сторона закрыла соединение");
  if (count < 0 && !MayRetry(errno)) RaiseLost(errno);
  read_ahead_ = count > 0 ? QByteArray(bytes.data(), count) : QByteArray();
  return count > 0;
}

void DescriptorStream::DiscardInput() {
  if (kind_ == Kind::kTerminal) {
    if (tcflush(descriptor_.Number(), TCIFLUSH) != 0) RaiseLost(errno);
  } else {
    // Counted first, so that a peer that keeps sending cannot hold the caller here.
    int waiting = 0;
    if (ioctl(descriptor_.Number(), FIONREAD, &waiting) != 0) RaiseLost(errno);
    for (qsizetype left = waiting; left > 0 && Refill();) left -= read_ahead_.size();
  }
  read_ahead_.clear();
}

void DescriptorStream::Close() {
  descriptor_ = Descriptor();
  read_ahead_.clear();
}

bool DescriptorStream::IsOpen() {
  if (!descriptor_) return false;
  try {
    if (read_ahead_.isEmpty()) Refill();
    return true;
  } catch (const StreamClosedError&) {
    return false;
  }
}

}  // namespace tillon
