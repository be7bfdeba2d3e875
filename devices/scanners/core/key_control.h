// The key-control thread. It runs the keyboard hook driver's pass every 20 ms (the second driver's build:
// every 100 ms, and 50 ms more after a pass that failed), and it waits for USB arrivals to settle: 10 s after
// the last of a burst it runs the core's re-binding of COM ports once, so that a scanner on a USB adapter
// that came back under another number is found again. An arrival is a serial port, or a port's hardware id,
// that was not there at the last look, which is taken every 500 ms.
#pragma once

#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/clock.h"

namespace tillon::scanners {

class TThKvKeyControl {
 public:
  inline static constexpr Milliseconds kSettleTime = 10000ms;
  inline static constexpr Milliseconds kPass = 20ms;
  inline static constexpr Milliseconds kLookEvery = 500ms;

  // `update` runs on this thread, once for each settled burst of arrivals; `pass` every `period`, and
  // `after_error` later still after a pass or an update that raised.
  explicit TThKvKeyControl(std::function<void()> update, std::function<void()> pass = {},
                           Milliseconds period = kPass, Milliseconds after_error = 0ms);
  ~TThKvKeyControl();
  TThKvKeyControl(const TThKvKeyControl&) = delete;
  TThKvKeyControl& operator=(const TThKvKeyControl&) = delete;

  // Stamps an arrival now; each later one moves the stamp.
  void UpdateDeviceEnabledReconnectComPort();
  bool ArrivalPending();

 private:
  void Run(std::stop_token stop);
  void LookForArrivals();

  std::function<void()> update_;
  std::function<void()> pass_;
  std::mutex mutex_;
  std::optional<Milliseconds> arrival_;  // ticks of the last arrival not yet settled
  QStringList present_;
  Milliseconds last_look_{0};
  const Milliseconds period_;
  const Milliseconds after_error_;
  std::jthread thread_;
};

}  // namespace tillon::scanners
