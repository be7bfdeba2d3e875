// Procomo's settings dialog, which lives in the ProcomoDialogs module so that a till with no display
// never loads widgets. Only the calling thread may use it.
#pragma once

#include <functional>

#include "payments/modules/procomo/settings.h"

namespace tillon::procomo {

class ProcomoDialogs {
 public:
  virtual ~ProcomoDialogs() = default;

  // The settings dialog over `settings`. OK stores every field at once and then calls `save`. True
  // after OK. Raises NoDisplayError when there is no display.
  virtual bool EditSettings(CTerminalSettings& settings, const std::function<void()>& save) = 0;
};

}  // namespace tillon::procomo
