/*
 * Emulates a customer display at the far end of a virtual COM port. A background thread reads the
 * port, appends the bytes to a log and to a queue, and turns the queue into changes of a flat
 * screen buffer and a cursor. One mutex guards all that the thread changes; the getters take it
 * and return copies, so a caller sees the state between two reads, not halfway through one. A
 * command split over several reads waits in the queue until its rest arrives.
 */
#include "stands/display/virtual_display.h"

namespace tillon {

VirtualDisplay::VirtualDisplay(int com, Model model, int width, int lines)
    : model_(model), width_(width), lines_(lines), screen_(width * lines, ' ') {
  port_.LinkAsCom(com);
  // Started last, because Run uses the port and the buffers at once.
  reader_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

VirtualDisplay::~VirtualDisplay() {
  // Run works on the port, the mutex and the buffers, so it must have ended before the members are
  // destroyed.
  reader_.request_stop();
  reader_.join();
}

QByteArrayList VirtualDisplay::Lines() const {
  const std::lock_guard lock(mutex_);
  QByteArrayList lines;
  for (int line = 0; line < lines_; ++line) lines << screen_.mid(line * width_, width_);
  return lines;
}

int VirtualDisplay::Cursor() const {
  const std::lock_guard lock(mutex_);
  return cursor_;
}

int VirtualDisplay::Refused() const {
  const std::lock_guard lock(mutex_);
  return refused_;
}

int VirtualDisplay::Brightness() const {
  const std::lock_guard lock(mutex_);
  return brightness_;
}

QByteArray VirtualDisplay::Received() const {
  const std::lock_guard lock(mutex_);
  return received_;
}

bool VirtualDisplay::AwaitReceived(qsizetype count) const {
  for (int wait = 0; wait < 500; ++wait) {
    // Received holds the lock just for its copy, so the reader can go on between polls; 500 polls
    // of 10 ms give up after about five seconds. Run logs and interprets a read under one lock, so
    // bytes counted here are already on the screen, except an unfinished command.
    if (Received().size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void VirtualDisplay::Run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    QByteArray bytes;
    try {
      bytes = port_.ReadSome(256, Deadline::After(50ms), stop);
    } catch (const Error&) {
      return;
    }
    const std::lock_guard lock(mutex_);
    received_ += bytes;
    pending_ += bytes;
    while (!pending_.isEmpty() && Interpret()) {
    }
  }
}

void VirtualDisplay::Clear() {
  screen_.fill(' ');
  cursor_ = 0;
}

void VirtualDisplay::Put(char byte) {
  screen_[cursor_] = byte;
  // Past the last cell the cursor wraps to the first: with 20 by 2, from 39 to 0.
  cursor_ = (cursor_ + 1) % screen_.size();
}

bool VirtualDisplay::Interpret() {
  const auto at = [&](qsizetype index) { return static_cast<uint8_t>(pending_[index]); };
  const auto take = [&](qsizetype count) {
    if (pending_.size() < count) return false;
    pending_.remove(0, count);
    return true;
  };
  // Drops just the first byte, so the bytes after it are interpreted afresh, as text or as
  // commands of their own.
  const auto refuse = [&] {
    ++refused_;
    return take(1);
  };
  const uint8_t first = at(0);
  const int size = width_ * lines_;
  // Integer division drops the column: cursor 25 at width 20 gives 20.
  const int line_start = cursor_ / width_ * width_;
  if (first >= 0x20) {
    Put(static_cast<char>(first));
    return take(1);
  }
  switch (first) {
    case 0x0c: Clear(); return take(1);
    case 0x0d: cursor_ = line_start; return take(1);
    case 0x0a: cursor_ = (cursor_ + width_) % size; return take(1);
    case 0x08: cursor_ = (cursor_ + size - 1) % size; return take(1);
    case 0x09: cursor_ = (cursor_ + 1) % size; return take(1);
    case 0x0b: cursor_ = 0; return take(1);
    case 0x18:
      if (model_ != Model::kEpson) return refuse();
      screen_.replace(line_start, width_, QByteArray(width_, ' '));
      return take(1);
    case 0x1b:
      if (pending_.size() < 2) return false;
      if (at(1) == 0x40) {
        Clear();
        return take(2);
      }
      if (pending_.size() < 3) return false;
      if (at(1) == 0x48 && model_ == Model::kDatecs) {
        // This position counts from 0, so 39 is the last one valid on 20 by 2.
        if (at(2) >= size) return refuse();
        cursor_ = at(2);
        return take(3);
      }
      if (at(1) == 0x74 && model_ == Model::kDatecs) return take(3);
      return refuse();
    case 0x1f:
      if (pending_.size() < 2) return false;
      switch (at(1)) {
        case 0x01:  // overwrite mode, the only one kept
        case 0x40: return take(2);
        case 0x0d: cursor_ = line_start + width_ - 1; return take(2);
        case 0x42: cursor_ = size - 1; return take(2);
        case 0x0a:
          if (model_ != Model::kEpson) return refuse();
          // Adding `size` first keeps the value from going negative: from 5 on 20 by 2, 5 + 40 -
          // 20 is 25, the same column on the other line.
          cursor_ = (cursor_ + size - width_) % size;
          return take(2);
        case 0x45:
        case 0x43:
          if (pending_.size() < 3) return false;
          if (at(1) == 0x43 && (model_ != Model::kEpson || at(2) > 1)) return refuse();
          return take(3);
        case 0x58:
          if (pending_.size() < 3) return false;
          if (at(2) < 1 || at(2) > 4) return refuse();
          brightness_ = at(2);
          return take(3);
        case 0x24:
          if (pending_.size() < 4) return false;
          if (model_ != Model::kEpson || at(2) < 1 || at(2) > width_ || at(3) < 1 || at(3) > lines_) {
            return refuse();
          }
          // Column and row count from 1: column 3 of row 2 at width 20 gives 20 + 3 - 1 = 22.
          cursor_ = (at(3) - 1) * width_ + at(2) - 1;
          return take(4);
        default: return refuse();
      }
    default: return refuse();
  }
}

}  // namespace tillon
