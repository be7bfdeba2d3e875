// What ports and sockets are made of: an owned handle of the system, and a stream over one.
#pragma once

#include <QByteArray>
#include <optional>
#include <utility>

#include "platform/io/stream.h"

namespace tillon {

// The limits of one blocking call. The deadline is turned into real time once, because the system's
// waits do not follow a replaced clock.
class WaitLimit {
 public:
  WaitLimit(Deadline deadline, std::stop_token stop);

  const std::stop_token& Stop() const { return stop_; }
  // Never negative; nothing when there is no deadline.
  std::optional<Milliseconds> Remaining() const;
  bool Reached() const { return stop_.stop_requested() || Remaining() == 0ms; }
  // Raises StoppedError when stopped, else TimeoutError ("Таймаут <action>", the action in the
  // genitive: "Таймаут записи данных").
  [[noreturn]] void RaiseReached(QStringView action) const;

 private:
  std::optional<std::chrono::steady_clock::time_point> end_;
  std::stop_token stop_;
};

class Descriptor {
 public:
  enum class Direction { kRead, kWrite };

  Descriptor() = default;
  // Takes ownership; a negative number stands for none.
  explicit Descriptor(int number) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  Descriptor& operator=(Descriptor other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~Descriptor();

  explicit operator bool() const { return number_ >= 0; }
  // Raises StreamClosedError when there is none.
  int Number() const;

  // Waits until a transfer would make progress or fail. False when the limit came first.
  bool Await(Direction direction, const WaitLimit& limit) const;

 private:
  int number_ = -1;
};

// A stream over a non-blocking descriptor. It reads ahead, so taking an answer byte by byte costs no
// more system calls than taking it whole.
class DescriptorStream : public Stream {
 public:
  void Write(QByteArrayView bytes, Deadline deadline = Deadline::Never(), std::stop_token stop = {}) override;
  QByteArray ReadSome(qsizetype max, Deadline deadline, std::stop_token stop = {}) override;
  void DiscardInput() override;
  void Close() override;

  // False once closed on this side or found ended. Looks without waiting and loses no input; it
  // counts as reading.
  bool IsOpen();

 protected:
  enum class Kind { kTerminal, kSocket };

  DescriptorStream(Descriptor descriptor, Kind kind) : descriptor_(std::move(descriptor)), kind_(kind) {}

  const Descriptor& Handle() const { return descriptor_; }

 private:
  // Replaces the read-ahead with what has arrived. False when nothing has.
  bool Refill();

  Descriptor descriptor_;
  Kind kind_;
  QByteArray read_ahead_;
};

}  // namespace tillon
