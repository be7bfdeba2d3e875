/*
 * Runs queued test steps against modal windows as they open. A filter on the whole application
 * notices each one being shown and posts a call to Drive(), which takes the front step of one of
 * two queues, wait windows having their own. Other dialogs that have no step, or whose step fails
 * to close them, are reported and dismissed, so that the code waiting in their exec() goes on.
 */
#include "platform/ui/testing/dialog_driver.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

#include "platform/ui/wait_dialog.h"

namespace tillon::ui {
namespace {

QString Describe(const QWidget& widget) {
  const auto* box = qobject_cast<const QMessageBox*>(&widget);
  return box ? box->windowTitle() + u": " + box->text() : widget.windowTitle();
}

void Dismiss(QWidget& widget) {
  // The qualified call bypasses an overridden done(), which might refuse to close.
  if (auto* dialog = qobject_cast<QDialog*>(&widget)) return dialog->QDialog::done(QDialog::Rejected);
  widget.hide();
}

// False when the step raised.
bool RunNextStep(std::deque<DialogDriver::Step>& steps, Window& window) {
  // The step leaves the queue before it runs, because it may open another dialog, whose own step
  // must then be at the front.
  const DialogDriver::Step step = std::move(steps.front());
  steps.pop_front();
  try {
    step(window);
    return true;
  } catch (const std::exception& error) {
    ADD_FAILURE() << ErrorText(error);
    return false;
  }
}

}  // namespace

DialogDriver::DialogDriver() {
  RequireDisplay();
  QCoreApplication::instance()->installEventFilter(this);
}

DialogDriver::~DialogDriver() {
  if (const size_t left = steps_.size() + wait_steps_.size())
    ADD_FAILURE() << left << " expected window(s) never opened";
}

void DialogDriver::Expect(Step step) { steps_.push_back(std::move(step)); }

void DialogDriver::ExpectMessage(QStringView text, QStringView button) {
  Expect([text = text.toString(), button = button.toString()](Window& box) {
    EXPECT_THAT(box.Message(), HasText(text));
    box.Press(button);
  });
}

void DialogDriver::ExpectPlainMessage(QStringView text, QStringView button) {
  Expect([text = text.toString(), button = button.toString()](Window& box) {
    EXPECT_THAT(box.Message(), HasText(text));
    EXPECT_FALSE(box.ShowsIcon()) << "the box of " << text << " shows an icon";
    box.Press(button);
  });
}

void DialogDriver::ExpectChooser(const QString& path, int filter) {
  Expect([path, filter](Window& chooser) { chooser.ChoosePath(path, filter); });
}

void DialogDriver::ExpectWaitWindow(Step step) { wait_steps_.push_back(std::move(step)); }

// The step is queued so that it runs inside the dialog's own event loop.
bool DialogDriver::eventFilter(QObject* object, QEvent* event) {
  // Spontaneous show events come from the window system, for instance on restoring a minimized
  // window, and do not mean a new dialog.
  if (event->type() != QEvent::Show || event->spontaneous()) return false;
  const QPointer widget = qobject_cast<QWidget*>(object);
  if (widget && widget->isWindow() && widget->isModal()) {
    QMetaObject::invokeMethod(
        this,
        [this, widget] {
          // The dialog may be deleted or hidden before the queued call arrives; the QPointer is
          // then null or the widget invisible.
          if (widget && widget->isVisible()) Drive(*widget);
        },
        Qt::QueuedConnection);
  }
  return false;
}

void DialogDriver::Drive(QWidget& widget) {
  Window window(widget);
  // A step may close and delete the dialog, so `alive` is tested before `widget` is touched again.
  const QPointer alive = &widget;
  if (dynamic_cast<WaitDialog*>(&widget)) {
    if (!wait_steps_.empty()) RunNextStep(wait_steps_, window);
    return;
  }
  if (steps_.empty()) {
    ADD_FAILURE() << "Unexpected dialog " << Describe(widget);
  } else if (RunNextStep(steps_, window)) {
    if (!alive || !widget.isVisible() || window.IsLeftOpen()) return;
    ADD_FAILURE() << "The step left open the dialog " << Describe(widget);
  }
  if (alive) Dismiss(widget);
}

}  // namespace tillon::ui
