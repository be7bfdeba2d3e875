// The driver's windows as the driver module loads them.
#include "driver/automation/fiskora49_members.h"
#include "driver/automation/fiskora_dialogs.h"
#include "driver/common/log_file.h"
#include "driver/common/resources.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/property_page.h"
#include "driver/dialogs/settings_dialog.h"
#include "driver/dialogs/table_dialogs.h"
#include "platform/core/export.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

// This module keeps a log of its own; while the driver logs, it writes into the driver's file.
void FollowDriverLog(const IFiskora49& driver) {
  TLogFile& log = GlobalLogger();
  log.SetFileName(driver.Get(fk::ComLogFile));
  log.SetMaxFileSize(driver.Get(fk::LogMaxFileSize));
  log.SetMaxFileCount(driver.Get(fk::LogMaxFileCount));
  log.SetEnabled(driver.Get(fk::LogOn));
}

// Every window starts here. The texts that the windows make as they go (results, states, names)
// come from GetRes, in the driver's language, as the texts of their controls do.
void Enter(const DialogContext& context) {
  ui::RequireDisplay();
  SetResourceTranslation(context.translate);
  FollowDriverLog(context.driver);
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
