// Servora's dialogs, which live in the ServoraDialogs module so that a till with no display never
// loads widgets: the settings dialog and the five dialogs of a service payment. Only the calling
// thread may use them; each raises NoDisplayError when there is no display.
#pragma once

#include <functional>

#include "payments/modules/servora/prompts.h"
#include "payments/modules/servora/settings.h"

namespace tillon::servora {

class ServoraDialogs : public PaymentPrompts {
 public:
  // The settings dialog over `settings`, which it changes only on OK, before it calls `save`; when
  // that raises, its message is shown and the dialog stays open. True after OK.
  virtual bool EditSettings(ServoraSettings& settings, const std::function<void()>& save) = 0;
};

}  // namespace tillon::servora
