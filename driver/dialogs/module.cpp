// The driver's windows as the driver module loads them.
#include "driver/automation/fiskora_dialogs.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/property_page.h"
#include "driver/dialogs/settings_dialog.h"
#include "driver/dialogs/table_dialogs.h"
#include "platform/core/export.h"

namespace tillon::driver::dialogs {
namespace {

// Every window starts here. The texts that the windows make as they go (results, states, names)
// come from GetRes, in the driver's language, as the texts of their controls do, and what they log
// goes to the driver's log: both are the driver library's own, which this module shares.
void Enter() { ui::RequireDisplay(); }

class WidgetDialogs : public FiskoraDialogs {
 public:
  bool ShowAdditionalParams(const DialogContext& context) override {
    Enter();
    TfmParams dialog(context, SettingsPages());
    dialog.UpdatePage();
    return dialog.exec() == QDialog::Accepted;
  }

  bool ShowProperties(const DialogContext& context) override {
    Enter();
    return ShowPropertyFrame(context);
  }

  void ShowTablesDlg(const DialogContext& context) override {
    Enter();
    dialogs::ShowTablesDlg(context);
  }

  void ShowAboutBox(const DialogContext& context, QStringView title, const QStringList& lines) override {
    Enter();
    dialogs::ShowAboutBox(context, title, lines);
  }
};

}  // namespace
}  // namespace tillon::driver::dialogs

TILLON_EXPORT tillon::driver::FiskoraDialogs* GetFiskoraDialogs() {
  static tillon::driver::dialogs::WidgetDialogs dialogs;
  return &dialogs;
}
