// The driver's windows, which live in the TerminalsDialogs module so that a till without a display
// never loads widgets. They work on the driver state handed to them and never on a state of their
// own; only the thread that made the driver state may call them.
#pragma once

#include "devices/terminals/driver_state.h"

namespace tillon::terminals {

class TerminalsDialogs {
 public:
  virtual ~TerminalsDialogs() = default;

  // "Терминалы сбора данных", modal. Whatever "ok" or "Применить" did not save is left for the
  // caller to drop.
  virtual void ShowSettingsForm(TTerminals& state) = 0;
  // The same controls as the property page that hosts embed, shown here in a frame of OK, Cancel
  // and Apply: the page applies edits to the live port, and saves on OK and Apply.
  virtual void ShowPropertyPage(TTerminals& state) = 0;
};

// Through the module, loaded on first use. Raise ui::NoDisplayError without a display.
void ShowSettingsForm(TTerminals& state);
void ShowPropertyPage(TTerminals& state);

}  // namespace tillon::terminals
