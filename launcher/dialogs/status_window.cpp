#include "launcher/dialogs/status_window.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <thread>

#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::posgate {

namespace {

// A line of the window's width, wrapped at its blanks; a word wider than the window is cut at its
// edges rather than widening the window off the screen.
QLabel* CentredLabel(const QString& text, const char* name) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

}  // namespace

WaitDialog::WaitDialog() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(u"WaitDialog"_s);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  QFont font(u"Microsoft Sans Serif"_s, 20, QFont::Bold);
  setFont(font);
  main_ = CentredLabel(u"Static"_s, "main");
  warning_ =
      CentredLabel(u"Пожалуйста, ожидайте и не выключайте компьютер до завершения операции!"_s, "warning");
  QPalette red = warning_->palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  warning_->setPalette(red);
  detail_ = CentredLabel(u"----"_s, "detail");
  // Two thirds of the height of the window's font, cut toward zero as the template's font is.
  QFont small = font;
  small.setBold(true);
  small.setPixelSize(QFontInfo(font).pixelSize() * 2 / 3);
  detail_->setFont(small);

  // The sizing border of a window without a caption.
  auto* frame = new QFrame;
  frame->setFrameStyle(QFrame::Box | QFrame::Raised);
  frame->setLineWidth(2);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto* layout = new QVBoxLayout(frame);
  layout->addWidget(main_);
  layout->addWidget(warning_);
  layout->addWidget(detail_);
  // The template's 166 by 88 dialog units of its font.
  resize(ui::DialogUnitsToPixels({166, 88}, font));
}

void WaitDialog::SetMainText(const QString& text) {
  main_->setText(text);
  detail_->clear();
}

void WaitDialog::SetDetailText(const QString& text) { detail_->setText(text); }

void WaitDialog::SetLineText(const QString& text, bool detail) { (detail ? detail_ : main_)->setText(text); }

// The launcher goes on with its work on this thread as soon as this returns, and handles no event
// until it is done: the window must be on the screen with its picture by then. A window is drawn
// only once the display has mapped it, which a window manager does some time after the showing, and
// on a busy machine seconds after it.
void WaitDialog::ShowNow() {
  if (!isVisible()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // Lines wrapped many times make the window taller, never taller than the screen.
      setMaximumHeight(screen->availableGeometry().height());
      move(screen->availableGeometry().center() - rect().center());
    }
    show();
  }
  raise();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !windowHandle()->isExposed() && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  repaint();
  // The picture reaches the server before the work goes on.
  QGuiApplication::sync();
}

void WaitDialog::Hide() { hide(); }

}  // namespace tillon::posgate
