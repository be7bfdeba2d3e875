/*
 * Talks to the commutator in framed requests over a 4800-baud serial port and keeps the process's
 * single instance. The poll and the command threads share mutex_, which covers the port and the
 * states and is held for a whole Switch or polling round; threads_mutex_ covers only the list of
 * command threads. Both paths go through Exchange and meet in known_, so a switch acknowledged
 * here is not raised again as a change. A failed open still leaves an instance, whose exchanges
 * answer kNoLink.
 */
#include "devices/small/ports/commutator.h"

#include <array>
#include <list>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"
#include "platform/io/serial_port.h"

namespace tillon::portavo {
namespace {

constexpr Milliseconds kReadLimit = 200ms;
constexpr Milliseconds kWriteLimit = 500ms;
constexpr uint8_t kStart = 0xa4;
constexpr uint8_t kUnknown = 0xff;

enum Result { kOk = 0, kNoLink = -1, kBadPort = -6, kWrongAnswer = -99 };

class TCommutatorProtocol {
 public:
  TCommutatorProtocol(int channels, std::shared_ptr<TEventsOutlet> events)
      : channels_(static_cast<uint8_t>(channels)), events_(std::move(events)) {
    known_.fill(kUnknown);
  }

  // The poll is joined first, then the commands. Holding threads_mutex_ while the commands are
  // joined cannot deadlock, since a command thread takes only mutex_.
  ~TCommutatorProtocol() {
    poll_ = {};
    const std::lock_guard lock(threads_mutex_);
    commands_.clear();
  }

  bool Open(int port) {
    const std::lock_guard lock(mutex_);
    if (port < 1 || port > 16) {
      result_ = kBadPort;
    } else {
      number_ = port;
    }
    port_.reset();
    if (number_ == 0) return false;
    try {
      port_ = std::make_unique<SerialPort>(number_, SerialSettings{.speed = 4800});
    } catch (const Error&) {
      result_ = kNoLink;
    }
    return port_ != nullptr;
  }

  void StartPolling(int interval_ms) {
    if (interval_ms == 0) return;  // made suspended, it never polls
    poll_ =
        std::jthread([this, interval_ms](std::stop_token stop) { Poll(stop, Milliseconds(interval_ms)); });
  }

  void Command(uint8_t channel, uint8_t state) {
    const std::lock_guard lock(threads_mutex_);
    // Only finished threads are dropped: erasing a running one would join it and hold the caller
    // up.
    std::erase_if(commands_, [](const Command_& command) { return command.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    commands_.push_back({std::jthread([this, channel, state, done] {
                           Switch(channel, state);
                           *done = true;
                         }),
                         done});
  }

 private:
  struct Command_ {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  // The bytes of an answer, one at a time; -1 when none comes.
  int ReadByte() {
    try {
      const QByteArray byte = port_->ReadSome(1, Deadline::After(kReadLimit));
      return byte.isEmpty() ? -1 : static_cast<uint8_t>(byte[0]);
    } catch (const Error&) {
      return -1;
    }
  }

  // The second byte of the answer to `frame`, or a result below 0.
  int Exchange(QByteArray frame) {
    if (!port_) return kNoLink;
    // The CRC skips the start byte. For channel 1 the query is a4 0e 00, the CRC over 0e 00 is dc,
    // and a4 0e 00 dc goes out.
    frame.append(static_cast<char>(Crc8(QByteArrayView(frame).sliced(1))));
    try {
      // Late or unread bytes of an earlier answer would otherwise be taken for this one.
      port_->DiscardInput();
      port_->Write(frame, Deadline::After(kWriteLimit));
    } catch (const Error&) {
      return kNoLink;
    }
    const int first = ReadByte();
    if (first < 0) return kNoLink;
    if (first != kStart) return kWrongAnswer;
    const int second = ReadByte();
    if (second == 0x0f) {
      ReadByte();
      return kWrongAnswer;
    }
    return second < 0 ? kNoLink : second;
  }

  // The channel's state, 0 or 1, or a result below 0.
  int Query(uint8_t channel) {
    const int answer = Exchange(QByteArray{"\xa4\x0e"} + char(channel - 1));
    if (answer < 0) return result_ = answer;
    if (answer > 1) return result_ = kWrongAnswer;
    result_ = kOk;
    return queried_ = answer;
  }

  void Switch(uint8_t channel, uint8_t state) {
    const std::lock_guard lock(mutex_);
    if (state == 0xff) {
      const int now = Query(channel);
      // Without a fresh answer the toggle falls back on queried_, the last good query's answer,
      // which starts at 0 and so switches on.
      state = (now < 0 ? queried_ : now) == 1 ? 0 : 1;
    } else if (state != 0) {
      state = 1;
    }
    const int answer = Exchange(QByteArray{"\xa4\x0d"} + char(channel - 1) + char(state));
    if (answer == 0) {
      known_[channel] = state;
      result_ = kOk;
    } else {
      result_ = answer < 0 ? answer : kWrongAnswer;
    }
  }

  void Poll(std::stop_token stop, Milliseconds interval) {
    do {
      // Held for one round and released before the sleep, so commands get their turn between
      // rounds.
      const std::lock_guard lock(mutex_);
      for (int channel = 1; channel <= channels_ && !stop.stop_requested(); ++channel) {
        const int state = Query(static_cast<uint8_t>(channel));
        // known_ starts at 0xff, which no query returns, so the first good answer for a channel
        // not yet switched is raised as an event. A failed query keeps the known state.
        if (state < 0 || state == known_[channel]) continue;
        known_[channel] = static_cast<uint8_t>(state);
        if (events_) {
          events_->Raise(u"KorvelKE1", state == 1 ? u"Light on" : u"Light off", QString::number(channel));
        }
      }
    } while (Sleep(interval, stop));
  }

  const uint8_t channels_;
  const std::shared_ptr<TEventsOutlet> events_;
  std::mutex mutex_;  // the port and the states
  int number_ = 0;
  std::unique_ptr<SerialPort> port_;
  std::array<uint8_t, 256> known_{};
  int queried_ = 0;
  int result_ = kOk;
  std::mutex threads_mutex_;
  std::list<Command_> commands_;
  std::jthread poll_;
};

std::unique_ptr<TCommutatorProtocol>& Commutator() {
  static std::unique_ptr<TCommutatorProtocol> commutator;
  return commutator;
}

}  // namespace

uint8_t Crc8(QByteArrayView bytes) {
  uint8_t crc = 0;
  for (const char byte : bytes) {
    crc ^= static_cast<uint8_t>(byte);
    // Low bit first: the single byte 01 goes through 8c, 46, 23, 9d, c2, 61 and bc to give 5e.
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0x8c : crc >> 1;
  }
  return crc;
}

bool InitKE1(int port, int channels, int interval_ms, std::shared_ptr<TEventsOutlet> events) {
  // The old commutator goes first: it may hold the same serial port, and its threads must end
  // before the new one opens it.
  StopKE1();
  auto commutator = std::make_unique<TCommutatorProtocol>(channels, std::move(events));
  const bool open = commutator->Open(port);
  commutator->StartPolling(interval_ms);
  Commutator() = std::move(commutator);
  return open;
}

bool SetKE1ShannelState(int channel, int state) {
  if (Commutator()) Commutator()->Command(static_cast<uint8_t>(channel), static_cast<uint8_t>(state));
  return false;
}

void StopKE1() { Commutator().reset(); }

}  // namespace tillon::portavo
