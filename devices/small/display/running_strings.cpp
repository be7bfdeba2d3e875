/*
 * Scrolls texts across the display from a worker thread, one slot per display line. Start fills a
 * slot and wakes the worker, which pauses, then lets Step send the next frame of each active slot
 * that is due. The slots are shared with the callers under mutex_; with no slot active the worker
 * waits on woken_.
 */
#include "devices/small/display/running_strings.h"

#include <algorithm>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/system.h"

namespace tillon::glintel {
namespace {

// `width` characters of the line from 1-based position `position`; at 0 and below the line comes
// in from the right after 1 - position blanks.
QString Visible(const QString& line, int position, int width) {
  // An empty line must leave here, as the loop below could never fill the width with it. For "ABC
  // ", position -1 and width 4, two blanks go in front and the result is "  AB".
  if (width <= 0 || line.isEmpty()) return {};
  QString text = position <= 0 ? QString(1 - position, u' ') + line : line.mid(position - 1);
  while (text.size() < width) text += line;
  return text.left(width);
}

}  // namespace

TRunStrPlay::TRunStrPlay(RunningOutput output) : output_(std::move(output)) { StartWorker(); }

TRunStrPlay::~TRunStrPlay() { StopWorker(); }

void TRunStrPlay::StartWorker() {
  {
    const std::lock_guard lock(mutex_);
    // Zero marks a worker that has not reported yet. Without the reset, a restart would find the
    // old thread's id and the wait below would end too early.
    worker_id_ = 0;
  }
  worker_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  std::unique_lock lock(mutex_);
  woken_.wait(lock, [this] { return worker_id_ != 0; });
}

void TRunStrPlay::StopWorker() {
  // The stop request also ends the worker's sleep and its wait for an active slot, so the join
  // does not last a full pause.
  worker_.request_stop();
  woken_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void TRunStrPlay::Start(int slot, const QString& text, int width, int speed, int circles, int stop,
                        int spaces) {
  const std::lock_guard lock(mutex_);
  // Slots count from 1; at() throws for a number outside the array, before anything is changed.
  RunningSlot& entry = slots_.at(static_cast<size_t>(slot - 1));
  entry.content = text;
  entry.spaces = spaces;
  entry.circles = circles;
  entry.stop_interval = Milliseconds(int64_t(stop) * 10);
  entry.step_interval = Milliseconds(int64_t(speed) * 10);
  entry.line.clear();
  // With circles 0 the text halts once it reaches the left edge, so a short one is padded to the
  // full width and stands there without its own repetition beside it.
  if (circles == 0 && text.size() <= width) entry.line = text.leftJustified(width, u' ');
  const QString repeated = text + QString(std::max(spaces, 0), u' ');
  do {
    entry.line += repeated;
  } while (entry.line.size() < 2 * width);
  // Only the first character shows at first: width 20 gives -18, which Visible turns into 19
  // leading blanks.
  entry.position = entry.content_counter = 2 - width;
  entry.passes = 0;
  entry.pass_tick = entry.step_tick = Milliseconds(0);
  entry.active = true;
  woken_.notify_all();
}

void TRunStrPlay::Stop(int slot) {
  const std::lock_guard lock(mutex_);
  slots_.at(static_cast<size_t>(slot - 1)).active = false;
}

void TRunStrPlay::StopAll() {
  const std::lock_guard lock(mutex_);
  for (RunningSlot& slot : slots_) slot.active = false;
}

bool TRunStrPlay::IsActive(int slot) const {
  const std::lock_guard lock(mutex_);
  return slots_.at(static_cast<size_t>(slot - 1)).active;
}

RunningSlot TRunStrPlay::Slot(int slot) const {
  const std::lock_guard lock(mutex_);
  return slots_.at(static_cast<size_t>(slot - 1));
}

int TRunStrPlay::StopSmb() const {
  const std::lock_guard lock(mutex_);
  return stop_smb_;
}

void TRunStrPlay::SetStopSmb(int ticks) {
  const std::lock_guard lock(mutex_);
  stop_smb_ = ticks;
}

int TRunStrPlay::Prior() const { return static_cast<int>(ThreadPriorityOf(worker_id_)); }

void TRunStrPlay::SetPrior(int value) {
  // Values 1 to 4 become the priorities numbered 0 to 3; any other value means kLower.
  const ThreadPriority priority =
      value >= 1 && value <= 4 ? static_cast<ThreadPriority>(value - 1) : ThreadPriority::kLower;
  try {
    SetThreadPriority(worker_id_, priority);
  } catch (const SystemError&) {
    // Lowering is always allowed, so a refusal is a raise: a new thread starts at the caller's
    // priority and is lowered from there.
    StopWorker();
    // The slots belong to the object and not to the thread, so active texts run on after the
    // restart.
    StartWorker();
    SetThreadPriority(worker_id_, priority);
  }
}

void TRunStrPlay::Run(std::stop_token stop) {
  NameCurrentThread(u"running strings"_s);
  {
    const std::lock_guard lock(mutex_);
    worker_id_ = CurrentThreadId();
  }
  woken_.notify_all();
  while (!stop.stop_requested()) {
    const Milliseconds tick = Ticks();
    if (!Sleep(Milliseconds(int64_t(StopSmb()) * 10), stop)) return;
    {
      std::unique_lock lock(mutex_);
      const auto any_active = [this] { return std::ranges::any_of(slots_, &RunningSlot::active); };
      if (!any_active()) {
        woken_.wait(lock, stop, any_active);
        // Starts the round again for a fresh tick, since the wait may have lasted long.
        continue;
      }
    }
    for (int index = 0; index < kSlotCount; ++index) Step(index, tick);
  }
}

void TRunStrPlay::Step(int index, Milliseconds tick) {
  // Held across move and send, so that no other holder of this lock can shift the cursor between
  // them. It is taken before mutex_; code that needs both must keep that order.
  const std::lock_guard send_lock(output_.send_lock());
  const std::lock_guard lock(mutex_);
  RunningSlot& slot = slots_[static_cast<size_t>(index)];
  if (!slot.active) return;
  // If the clock reads less than a stored tick, the stored one is pulled back; otherwise the
  // elapsed time would be negative and the text would stand still.
  slot.pass_tick = std::min(slot.pass_tick, tick);
  slot.step_tick = std::min(slot.step_tick, tick);
  // Position 2 is the next frame, so the one on the display is position 1, with the text at the
  // left edge; it is held there for stop_interval.
  if ((slot.position == 2 && tick - slot.pass_tick < slot.stop_interval) ||
      tick - slot.step_tick < slot.step_interval) {
    return;
  }
  const int width = output_.width();
  const QString text = Visible(slot.line, slot.position, width);
  output_.move(index * width);
  output_.send(text);
  slot.step_tick = tick;
  if (slot.content_counter == 1) {
    // Restarts at 1 before the int can overflow, which matters for texts that run without end.
    slot.passes = slot.passes >= 2147483646 ? 1 : slot.passes + 1;
    slot.pass_tick = tick;
  }
  if (++slot.position > slot.line.size()) slot.position = 1;
  if (++slot.content_counter > slot.content.size()) slot.content_counter = 1;
  // Circles 2 ends at the third arrival at the left edge, circles 0 at the first; a negative
  // number never ends.
  if (slot.circles >= 0 && slot.passes > slot.circles) slot.active = false;
}

}  // namespace tillon::glintel
