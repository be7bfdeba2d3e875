// The settings dialog "Дополнительные параметры": the numbered list of pages on the left, the chosen
// page on the right. "OK" writes every page into the driver, in list order, and then saves the
// driver's parameters once; "Отмена" writes nothing.
#pragma once

#include <QDialog>

#include "driver/dialogs/settings_pages.h"

class QListWidget;
class QStackedWidget;

namespace tillon::driver::dialogs {

class TfmParams : public QDialog {
 public:
  // Builds the dialog over the pages and shows the page that the driver's ParamsPageIndex names.
  TfmParams(const DialogContext& context, const std::vector<PageMaker>& pages, QWidget* parent = nullptr);

  // Every page shows the driver's values; the callers run it before each showing.
  void UpdatePage() { pages_.UpdatePage(); }
  void UpdateObject() { pages_.UpdateObject(); }
  void ShowPage(int index);
  int Index() const { return index_; }
  TParamPages& Pages() { return pages_; }

  void accept() override;
  // Before each showing the dialog grows to fit its largest page, and cannot be made smaller than
  // that.
  void setVisible(bool visible) override;

 private:
  void AddPage(TParamPage* page);
  void FitPages();
  void UpdatePages();

  TParamPages pages_;
  int index_ = -1;
  QListWidget* list_;
  QStackedWidget* panel_;
  QWidget* blank_;
};

}  // namespace tillon::driver::dialogs
