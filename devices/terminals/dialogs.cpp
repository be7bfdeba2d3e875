/*
 * Forwards both window calls to the TerminalsDialogs module: Dialogs() first checks for a display,
 * then fetches the module's object, so without a display nothing is loaded.
 */
#include "devices/terminals/dialogs.h"

#include "platform/io/dialog_library.h"
#include "platform/io/prompts.h"

namespace tillon::terminals {
namespace {

const int kKey = 0;

TerminalsDialogs& Dialogs() {
  ui::RequireDisplay();
  return LoadDialogs<TerminalsDialogs>(u"TerminalsDialogs", "GetTerminalsDialogs", &kKey);
}

}  // namespace

void ShowSettingsForm(TTerminals& state) { Dialogs().ShowSettingsForm(state); }
void ShowPropertyPage(TTerminals& state) { Dialogs().ShowPropertyPage(state); }

}  // namespace tillon::terminals
