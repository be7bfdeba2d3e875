// The driver's main setup screen: the logical devices, the connection of the current one, the
// passwords, and the buttons that open every other window of the driver, in a frame of OK, Cancel
// and Apply. Loading the page stores the parameters it shows, as applying does.
#pragma once

#include <QDialog>

#include "driver/common/logger.h"
#include "driver/dialogs/exchange_dialog.h"
#include "driver/dialogs/param_pages.h"
#include "driver/dialogs/service_dialog.h"
#include "driver/dialogs/settings_dialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tillon::driver::dialogs {

class TfmPropertyPage : public QWidget {
 public:
  explicit TfmPropertyPage(const DialogContext& context);
  ~TfmPropertyPage() override;

  // What the frame calls: on loading, and on OK or Apply. UpdateObject raises what it refuses.
  void UpdatePropertyPage();
  void UpdateObject();
  // Called when the user changes what the frame's Apply would store.
  void OnModified(std::function<void()> handler) { on_modified_ = std::move(handler); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void UpdateDevices();
  void UpdatePage();
  void DoUpdateObject();
  void ShowPage(int type);
  TParamPage* GetPage() const;
  void UpdateResult();
  void EnableButtons(bool enabled);
  void EnableOrDisableSearch();
  int SelectedType() const;
  void Handle(const std::function<void()>& work, bool disable = true);

  void ConnectClick();
  void ExchangeParamsClick();
  void TablesClick();
  void ExtendedClick();
  void AboutClick();

  DialogContext context_;
  TLogger logger_{u"TfmPropertyPage"_s};
  IFiskora49 d_;
  TParamPages pages_;
  std::unique_ptr<TfmParams> params_;
  std::unique_ptr<TfmExchangeParams> exchange_;
  std::unique_ptr<TfmService> service_;
  std::function<void()> on_modified_;
  bool buttons_enabled_ = true;
  QPointer<QWidget> focused_;
  QComboBox* devices_;
  QLineEdit* admin_password_;
  QComboBox* connection_;
  QComboBox* protocol_;
  QWidget* panel_;
  QLineEdit* password_;
  QLineEdit* result_;
  QPushButton* find_;
  QPushButton* exchange_button_;
};

// The page in its frame; true after OK.
bool ShowPropertyFrame(const DialogContext& context);

}  // namespace tillon::driver::dialogs
