// The keys that reach the process, each with the keyboard it came from, and the means to take a
// key from the application and to give it back later. The window system's source stands behind
// it; a test sets a source of its own, which is how two keyboards at once, keys 2 ms apart and a
// keyboard pulled out in the middle of a code are made.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace tillon {

// One keyboard present now. `handle` stays the same while the keyboard is plugged in and is never
// 0 or 1. `hardware_id` is "USB\VID_xxxx&PID_xxxx" where the system knows the ids, else the
// system's own name for the device.
struct KeyboardInfo {
  uint32_t handle = 0;
  QString name;
  QString hardware_id;
};

// Key codes are those of the tills' keyboards: Windows virtual keys and set-1 scan codes, with
// the generic Shift, Control and Alt (16, 17, 18).
struct KeyInput {
  uint64_t id = 0;        // the source's own number of this key, given once
  uint32_t keyboard = 0;  // the handle of the keyboard, or 0 when the system named none
  bool up = false;
  uint8_t virtual_key = 0;
  uint8_t scan_code = 0;
  bool extended = false;
  bool shift = false, control = false, alt = false, caps_lock = false;  // as they were before the key
};

class KeyHandler {
 public:
  virtual ~KeyHandler() = default;
  // Every key that reaches the process, in its order, on the thread of the process's windows.
  // True takes the key: the application gets it only if it is given back.
  virtual bool OnKey(const KeyInput& key) = 0;
  // A keyboard was plugged in (true) or pulled out (false); every handler hears it.
  virtual void OnKeyboardsChanged(bool arrival) = 0;
};

class KeyboardSource {
 public:
  virtual ~KeyboardSource() = default;
  virtual std::vector<KeyboardInfo> Keyboards() = 0;
  // Each key is offered to the handlers in the order they were added, up to the first that takes
  // it, as hooks are chained: every driver of the process has its own. Removing returns only once
  // no call into the handler is running.
  virtual void AddHandler(KeyHandler& handler) = 0;
  virtual void RemoveHandler(KeyHandler& handler) = 0;
  // Gives a taken key to the application, after every key given back before it. A key is given
  // back at most once and is never seen by the handler again; any thread.
  virtual void GiveBack(uint64_t id) = 0;
  // Forgets a taken key for good; any thread.
  virtual void Drop(uint64_t id) = 0;
};

// The source a test set, else the window system's when the process has a display (X11: the
// application's own windows, with XInput2 naming the keyboard of each key); null when no key can
// reach the process. Call it on the thread of the process's windows.
KeyboardSource* ProcessKeyboards();
// Until it is set back to null, ProcessKeyboards answers `source`.
void SetProcessKeyboards(KeyboardSource* source);

}  // namespace tillon
