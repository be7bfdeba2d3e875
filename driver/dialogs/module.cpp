// The driver's windows as the driver module loads them.
#include "driver/automation/fiskora_dialogs.h"
#include "driver/common/resources.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/property_page.h"
#include "driver/dialogs/settings_dialog.h"
#include "driver/dialogs/table_dialogs.h"
#include "platform/core/export.h"

namespace tillon::driver::dialogs {
namespace {

// The texts that the windows make as they go (results, states, names) come from GetRes, in the
// driver's language, as the texts of their controls do.
void Enter(const DialogContext& context) {
  ui::RequireDisplay();
  SetResourceTranslation(context.translate);
}

class WidgetDialogs : public FiskoraDialogs {
 public:
  bool ShowAdditionalParams(const DialogContext& context) override {
    Enter(context);
    TfmParams dialog(context, SettingsPages());
    dialog.UpdatePage();
    return dialog.exec() == QDialog::Accepted;
  }

  bool ShowProperties(const DialogContext& context) override {
    Enter(context);
    return ShowPropertyFrame(context);
  }

  void ShowTablesDlg(const DialogContext& context) override {
    Enter(context);
    dialogs::ShowTablesDlg(context);
  }

  void ShowAboutBox(const DialogContext& context, QStringView title, const QStringList& lines) override {
    Enter(context);
    dialogs::ShowAboutBox(context, title, lines);
  }
};

}  // namespace
}  // namespace tillon::driver::dialogs

TILLON_EXPORT tillon::driver::FiskoraDialogs* GetFiskoraDialogs() {
  static tillon::driver::dialogs::WidgetDialogs dialogs;
  return &dialogs;
}
