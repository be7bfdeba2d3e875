// The driver's windows as the driver module loads them.
#include "driver/automation/fiskora_dialogs.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/property_page.h"
#include "driver/dialogs/settings_dialog.h"
#include "driver/dialogs/table_dialogs.h"
#include "platform/core/export.h"

namespace tillon::driver::dialogs {
namespace {

class WidgetDialogs : public FiskoraDialogs {
 public:
  bool ShowAdditionalParams(const DialogContext& context) override {
    ui::RequireDisplay();
    TfmParams dialog(context, SettingsPages());
    dialog.UpdatePage();
    return dialog.exec() == QDialog::Accepted;
  }

  bool ShowProperties(const DialogContext& context) override {
    ui::RequireDisplay();
    return ShowPropertyFrame(context);
  }

  void ShowTablesDlg(const DialogContext& context) override { dialogs::ShowTablesDlg(context); }

  void ShowAboutBox(const DialogContext& context, QStringView title, const QStringList& lines) override {
    ui::RequireDisplay();
    dialogs::ShowAboutBox(context, title, lines);
  }
};

}  // namespace
}  // namespace tillon::driver::dialogs

TILLON_EXPORT tillon::driver::FiskoraDialogs* GetFiskoraDialogs() {
  static tillon::driver::dialogs::WidgetDialogs dialogs;
  return &dialogs;
}
