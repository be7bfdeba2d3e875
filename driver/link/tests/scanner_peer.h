// A marking-code scanner at the far end of a virtual serial cable on COM`number`. It reads whole
// frames and answers each with `answer(data)`: the bytes to send back, or nothing to stay silent.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

#include "platform/io/pseudo_terminal.h"
#include "platform/testing/testing.h"

namespace tillon::driver {

class ScannerPeer {
 public:
  using Answer = std::function<QByteArray(const QByteArray& data)>;

  // The answer frame a scanner builds for `data`, its check included.
  static QByteArray Frame(const QByteArray& data) {
    char crc = static_cast<char>(data.size());
    for (const char byte : data) crc ^= byte;
    return QByteArray(1, 0x02) + static_cast<char>(data.size()) + data + crc;
  }

  ScannerPeer(int number, Answer answer) : answer_(std::move(answer)) {
    terminal_.LinkAsCom(number);
    thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
  }
  ~ScannerPeer() {
    thread_.request_stop();
    thread_.join();
  }
  // Every frame received, whole.
  std::vector<QByteArray> Frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }

 private:
  void Serve(const std::stop_token& stop) {
    QByteArray pending;
    while (!stop.stop_requested()) {
      try {
        pending += terminal_.ReadSome(256, Deadline::After(20ms), stop);
      } catch (const std::exception&) {
        continue;
      }
      while (pending.size() >= 2 && pending.size() >= 3 + static_cast<uint8_t>(pending[1])) {
        const qsizetype length = 3 + static_cast<uint8_t>(pending[1]);
        const QByteArray frame = pending.left(length);
        pending.remove(0, length);
        {
          std::lock_guard lock(mutex_);
          frames_.push_back(frame);
        }
        const QByteArray reply = answer_(frame.mid(2, length - 3));
        if (!reply.isEmpty()) terminal_.Write(reply);
      }
    }
  }

  PseudoTerminal terminal_;
  Answer answer_;
  std::mutex mutex_;
  std::vector<QByteArray> frames_;
  std::jthread thread_;
};

// A scanner of type 200 ("ironscan"), firmware 0x1234, hardware 0x5678, with a 16-byte key.
inline QByteArray IronScan(const QByteArray& data) {
  if (data == Hex("9E01")) return ScannerPeer::Frame(Hex("9E00 3412 7856 C8"));
  if (data == Hex("AB00")) return ScannerPeer::Frame(Hex("AB00 000102030405060708090A0B0C0D0E0F"));
  if (data.startsWith(Hex("AA01"))) return ScannerPeer::Frame(Hex("AA00"));
  return ScannerPeer::Frame(Hex("0008"));
}

}  // namespace tillon::driver
