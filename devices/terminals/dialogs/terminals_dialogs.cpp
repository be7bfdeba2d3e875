// The module's one export: the windows behind the driver's dialog interface.
#include "devices/terminals/dialogs.h"
#include "devices/terminals/dialogs/settings_form.h"
#include "platform/core/export.h"
#include "platform/ui/application.h"

namespace tillon::terminals {
namespace {

class WidgetDialogs final : public TerminalsDialogs {
 public:
  void ShowSettingsForm(TTerminals& state) override {
    TForm1 form(state);
    form.exec();
  }
  void ShowPropertyPage(TTerminals& state) override {
    TAddInPropPage page(state);
    page.exec();
  }
};

}  // namespace
}  // namespace tillon::terminals

TILLON_EXPORT tillon::terminals::TerminalsDialogs* GetTerminalsDialogs() {
  static tillon::terminals::WidgetDialogs dialogs;
  return &dialogs;
}
