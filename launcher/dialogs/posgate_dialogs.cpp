#include "launcher/dialogs.h"
#include "launcher/dialogs/settings_dialog.h"
#include "launcher/dialogs/status_window.h"
#include "platform/core/export.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::posgate {

namespace {

class WidgetDialogs final : public PosgateDialogs {
 public:
  void EditSettings(const QString& program_folder, Workstation& workstation) override {
    ui::RequireDisplay();
    PropertiesDlg dialog(program_folder, workstation, ui::DialogParent());
    if (!dialog.ReadFailure().isEmpty()) return ui::ShowError(u"Posgate: Ошибка", dialog.ReadFailure());
    dialog.exec();
  }

  std::unique_ptr<StatusWindow> MakeStatusWindow() override {
    ui::RequireDisplay();
    return std::make_unique<WaitDialog>();
  }
};

}  // namespace

}  // namespace tillon::posgate

TILLON_EXPORT tillon::posgate::PosgateDialogs* GetPosgateDialogs() {
  static tillon::posgate::WidgetDialogs dialogs;
  return &dialogs;
}
