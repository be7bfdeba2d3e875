// The form of the component's property page: a caption, a client area of 498 by 171, no controls
// and no scroll bars, hidden as soon as it is made.
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "cashier/frame/property_page.h"
#include "platform/core/export.h"
#include "platform/core/text.h"

namespace tillon::tallix {
namespace {

class HiddenPageWindow final : public PageWindow {
 public:
  HiddenPageWindow() : form_(new QWidget) {
    form_->setObjectName(u"TAddInPropPage"_s);
    form_->setWindowTitle(u"Торговое оборудование"_s);
    form_->setFixedSize(498, 171);
    form_->hide();
  }

  // A page released on another thread leaves its form to the display's thread.
  ~HiddenPageWindow() override {
    if (!form_) return;
    if (form_->thread() == QThread::currentThread()) {
      delete form_.data();
    } else {
      form_->deleteLater();
    }
  }

 private:
  QPointer<QWidget> form_;
};

class WidgetPageWindows final : public PropertyPageWindows {
 public:
  std::unique_ptr<PageWindow> MakePageWindow() override { return std::make_unique<HiddenPageWindow>(); }
};

}  // namespace
}  // namespace tillon::tallix

TILLON_EXPORT tillon::tallix::PropertyPageWindows* GetTallixDialogs() {
  static tillon::tallix::WidgetPageWindows windows;
  return &windows;
}
