// The sender's settings dialog "Настройка свойств.", which lives in the SenderDialogs module so that
// a till without a display never loads widgets. Only the calling thread may use it.
#pragma once

#include "devices/small/sender/to_com.h"

namespace tillon::sender {

class SenderDialogs {
 public:
  virtual ~SenderDialogs() = default;

  // Shows `settings`; "ok" writes the controls back into them. True after "ok". Raises
  // NoDisplayError when there is no display.
  virtual bool EditSettings(SenderSettings& settings) = 0;
};

// The same through the module, loaded on first use.
bool EditSenderSettings(SenderSettings& settings);

}  // namespace tillon::sender
