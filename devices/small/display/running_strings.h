// The running strings of one display: up to four texts that scroll through one line each, played
// by a worker thread of their own. The worker moves the cursor and sends through its display, under
// the display's send lock, so that a step and a client's command never interleave their bytes.
#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"

namespace tillon::glintel {

inline constexpr int kSlotCount = 4;
// The most blanks between two repetitions of a running string: at the shortest step of 10 ms, a gap
// of more than ten minutes on a line of at most 255 characters.
inline constexpr int kMostRunningSpaces = 65535;

struct RunningSlot {
  QString content;
  int spaces = 0;
  int circles = 0;  // passes; negative: endless
  Milliseconds stop_interval{0};
  Milliseconds step_interval{0};
  QString line;
  int passes = 0;
  int position = 0;
  int content_counter = 0;
  Milliseconds pass_tick{0};
  Milliseconds step_tick{0};
  bool active = false;
};

// What a worker needs of its display. Each runs with the display's send lock held.
struct RunningOutput {
  std::function<std::recursive_mutex&()> send_lock;
  std::function<int()> width;
  std::function<void(int position)> move;         // the cursor to a 0-based position
  std::function<void(const QString& text)> send;  // converted as the display converts
};

class TRunStrPlay {
 public:
  explicit TRunStrPlay(RunningOutput output);
  // Stops and joins the worker.
  ~TRunStrPlay();

  // `slot` 1..4; the text is assembled for `width` characters. Starts the slot and wakes the worker.
  void Start(int slot, const QString& text, int width, int speed, int circles, int stop, int spaces);
  void Stop(int slot);
  bool IsActive(int slot) const;
  RunningSlot Slot(int slot) const;
  void StopAll();

  int StopSmb() const;
  void SetStopSmb(int ticks);
  // The worker's priority as the system has it: 1..4 give idle, lowest, lower and normal, any other
  // lower; read as 0 (idle) to 6 (time critical). A priority that the system refuses to raise again,
  // as it refuses a program without the right to, is reached by a worker started afresh from the
  // caller's thread, which plays the slots on from where they are.
  int Prior() const;
  void SetPrior(int value);

 private:
  // Starts the worker and waits until it knows its number; StopWorker stops and joins it.
  void StartWorker();
  void StopWorker();
  void Run(std::stop_token stop);
  void Step(int index, Milliseconds tick);

  const RunningOutput output_;
  mutable std::mutex mutex_;
  std::condition_variable_any woken_;
  std::array<RunningSlot, kSlotCount> slots_;
  int stop_smb_ = 15;       // in 10 ms
  uint32_t worker_id_ = 0;  // the system's number of the worker, set once it runs
  std::jthread worker_;     // last, so that it ends before the rest
};

}  // namespace tillon::glintel
