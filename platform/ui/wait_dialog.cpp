#include "platform/ui/wait_dialog.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <thread>

#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::ui {

// It has no parent: its WaitWindow owns it and may outlive the window beneath.
WaitDialog::WaitDialog(std::stop_source cancel)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      cancel_(std::move(cancel)),
      text_(new QLabel),
      progress_(new QProgressBar),
      cancel_button_(new QPushButton(u"Отмена"_s)) {
  setModal(true);
  text_->setObjectName("text");
  text_->setTextFormat(Qt::PlainText);
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  text_->setMinimumWidth(340);
  text_->setMargin(12);
  progress_->setObjectName("progress");
  connect(cancel_button_, &QPushButton::clicked, this, &WaitDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(text_);
  layout->addWidget(progress_);
  layout->addWidget(cancel_button_, 0, Qt::AlignHCenter);
  CentreOnScreen(*this);
}

// No event loop may follow, and the window must leave the screen now.
WaitDialog::~WaitDialog() {
  if (!isVisible()) return;
  hide();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WaitDialog::Prepare() {
  WaitDialog dialog{std::stop_source()};
  // The letters and figures of a module's texts, whose glyphs the painting caches.
  dialog.text_->setText(
      u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдеёжзийклмнопрстуфхцчшщъыьэюя 0123456789.,:"_s);
  dialog.progress_->setVisible(false);
  dialog.grab();
}

void WaitDialog::Update(const WaitOptions& options) {
  setWindowTitle(options.caption);
  text_->setText(options.text);
  if (!options.font_family.isEmpty() && text_->font().family() != options.font_family) {
    QFont font = text_->font();
    font.setFamilies({options.font_family});
    text_->setFont(font);
  }
  if (options.font_points > 0 && text_->font().pointSize() != options.font_points) {
    QFont font = text_->font();
    font.setPointSize(options.font_points);
    text_->setFont(font);
  }
  if (options.popup && !isVisible()) setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  if (!options.template_size.isEmpty() && !isVisible()) {
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    text_->setMinimumWidth(0);
    text_->setMargin(0);
    setFixedSize(DialogUnitsToPixels(options.template_size, text_->font()));
  }
  progress_->setVisible(options.progress_maximum > 0);
  progress_->setMaximum(std::max(options.progress_maximum, 1));
  progress_->setValue(std::clamp(options.progress, 0, progress_->maximum()));
  cancel_button_->setVisible(options.cancellable);
  if (!isVisible()) Appear();
  QCoreApplication::processEvents();
}

// A window is painted only once the display has mapped it, and the caller may be about to block:
// a window not yet mapped when it does is never drawn. The display may have mapped it by the time
// the events of the showing are handled, so the wait only begins after them; a window manager of a
// busy machine may take seconds to map it. The wait is on the real clock, as the display's is.
void WaitDialog::Appear() {
  show();
  QCoreApplication::processEvents();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!windowHandle()->isExposed() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    QCoreApplication::processEvents();
  }
}

void WaitDialog::reject() {
  if (cancel_button_->isHidden()) return;
  cancel_button_->setEnabled(false);
  cancel_.request_stop();
}

}  // namespace tillon::ui
