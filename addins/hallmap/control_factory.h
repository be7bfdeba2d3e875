// Between the module Hallora, which has no widgets and may load where no display is, and
// HalloraWidgets, which holds the control, loaded when the first control is made.
#pragma once

#include "platform/automation/variant.h"

namespace tillon::hallmap {

class ControlFactory {
 public:
  virtual ~ControlFactory() = default;
  // A new control on the application's thread. Raises NoDisplayError where no display is.
  virtual ObjectPtr NewControl() = 0;
};

}  // namespace tillon::hallmap
