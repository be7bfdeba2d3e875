// "Сервис": the engineer's operations on the register, page by page: its initialisation, and the
// loading of a picture, a font and files for its SD card.
#pragma once

#include <QDialog>

#include "driver/dialogs/param_pages.h"

class QListWidget;
class QStackedWidget;

namespace tillon::driver::dialogs {

class TfmService : public QDialog {
 public:
  TfmService(const DialogContext& context, QWidget* parent);
  void UpdatePage() { pages_.UpdatePage(); }
  void ShowPage(int index);

 private:
  TParamPages pages_;
  int index_ = -1;
  QListWidget* list_;
  QStackedWidget* panel_;
};

}  // namespace tillon::driver::dialogs
