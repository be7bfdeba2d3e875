// "Сервис": the engineer's operations on the register, page by page: its initialisation, and the
// loading of a picture, a font and files for its SD card.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

#include "driver/dialogs/param_pages.h"

class QListWidget;
class QStackedWidget;

namespace tillon::driver::dialogs {

class TfmService : public QDialog {
 public:
  TfmService(const DialogContext& context, QWidget* parent);
  void UpdatePage() { pages_.UpdatePage(); }
  void ShowPage(int index);

  // While a page's operation runs, Escape and the title bar's close button do not close the dialog,
  // which would hide it with the operation going on behind: they call the operation's `stop`, when
  // it has one, as its own stop button would. The buttons of every page are disabled, so that no
  // other operation starts under one that lets the window take clicks (a picture opened during its
  // write, a file loaded again over itself); a stop button that the operation enables afterwards
  // stays usable. The operation holds the guard for its run.
  class Running {
   public:
    Running(QWidget& page, std::function<void()> stop = {});
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    QPointer<TfmService> service_;
    std::function<void()> kept_;
  };

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TParamPages pages_;
  int index_ = -1;
  QListWidget* list_;
  QStackedWidget* panel_;
  int running_ = 0;
  std::function<void()> stop_;
  QPointer<QWidget> focused_;
};

}  // namespace tillon::driver::dialogs
