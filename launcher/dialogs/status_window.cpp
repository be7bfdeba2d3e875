#include "launcher/dialogs/status_window.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kEllipsis = u'\u2026';
constexpr char16_t kWordJoiner = u'\u2060';
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;

// A line of the window's width, wrapped where the text may break; what it holds is fitted to its
// room before it is set, so that it never widens or heightens the window.
QLabel* CentredLabel(const QString& text, const char* name) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

int TextHeight(const QString& text, const QFont& font, int width) {
  return QFontMetrics(font).boundingRect(QRect(0, 0, width, 1 << 20), kTextFlags, text).height();
}

// The text wrapped as its label wraps it, with every piece that cannot be broken and is wider than
// `width` (a long folder's name in a path, say) cut in its middle, its beginning and end kept.
QString FitWidth(QString text, const QFont& font, int width) {
  const QFontMetrics metrics(font);
  // Each round cuts every piece too wide; a cut piece fits, so the second round finds none.
  for (int round = 0; round < 4; ++round) {
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> wide;  // start, length
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      if (line.naturalTextWidth() > width) wide.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (wide.empty()) break;
    for (auto wider = wide.rbegin(); wider != wide.rend(); ++wider) {
      auto [start, length] = *wider;
      while (length > 0 && laid.at(start + length - 1).isSpace()) --length;
      const QString piece = text.mid(start, length);
      QString cut = metrics.elidedText(piece, Qt::ElideMiddle, width);
      // The cut piece stays one: no line breaks after its ellipsis.
      qsizetype at = 0;
      while (at < cut.size() && at < piece.size() && cut.at(at) == piece.at(at)) ++at;
      if (at < cut.size() && cut.at(at) == kEllipsis) cut.insert(at + 1, kWordJoiner);
      text.replace(start, length, cut);
    }
  }
  return text;
}

// The text fitted to `width`, and when it then needs more than `height`, its middle left out for an
// ellipsis: as much of its beginning and its end as the room holds.
QString FitRoom(const QString& text, const QFont& font, int width, int height) {
  const QString whole = FitWidth(text, font, width);
  if (text.isEmpty() || TextHeight(whole, font, width) <= height) return whole;
  const auto cut = [&](int kept) {
    int head = (kept + 1) / 2;
    int tail = kept / 2;
    if (head > 0 && text.at(head - 1).isHighSurrogate()) --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate()) --tail;
    QString begins = text.left(head);
    QString ends = text.right(tail);
    // The cut falls between words where a word is near, so that no word is shown halved.
    if (const qsizetype blank = begins.lastIndexOf(u' '); blank >= begins.size() / 2)
      begins.truncate(blank + 1);
    if (const qsizetype blank = ends.indexOf(u' '); blank >= 0 && blank <= ends.size() / 2)
      ends.remove(0, blank);
    return FitWidth(begins + kEllipsis + ends, font, width);
  };
  // The most characters kept that still fit; keeping fewer never needs more lines.
  int fits = 0;
  for (int low = 1, high = static_cast<int>(text.size()) - 1; low <= high;) {
    const int kept = low + (high - low) / 2;
    if (TextHeight(cut(kept), font, width) <= height) {
      fits = kept;
      low = kept + 1;
    } else {
      high = kept - 1;
    }
  }
  return cut(fits);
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
  main_text_ = u"Static"_s;
  detail_text_ = u"----"_s;
  main_ = CentredLabel(main_text_, "main");
  warning_ =
      CentredLabel(u"Пожалуйста, ожидайте и не выключайте компьютер до завершения операции!"_s, "warning");
  QPalette red = warning_->palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  warning_->setPalette(red);
  detail_ = CentredLabel(detail_text_, "detail");
  // Two thirds of the height of the window's font, cut toward zero as the template's font is.
  QFont small = font;
  small.setBold(true);
  small.setPixelSize(QFontInfo(font).pixelSize() * 2 / 3);
  detail_->setFont(small);

  // The sizing border of a window without a caption.
  frame_ = new QFrame;
  frame_->setFrameStyle(QFrame::Box | QFrame::Raised);
  frame_->setLineWidth(2);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);
  layout_ = new QVBoxLayout(frame_);
  layout_->addWidget(main_);
  layout_->addWidget(warning_);
  layout_->addWidget(detail_);
  // The template's 166 by 88 dialog units of its font, whatever the lines hold.
  setFixedSize(ui::DialogUnitsToPixels({166, 88}, font));
  Fit();
}

void WaitDialog::Fit() {
  const QMargins margins = layout_->contentsMargins();
  const int border = 2 * frame_->frameWidth();
  const int width = this->width() - border - margins.left() - margins.right();
  const int room = height() - border - margins.top() - margins.bottom() - 2 * layout_->spacing() -
                   TextHeight(warning_->text(), warning_->font(), width);
  // Each line takes what it needs; when the two need more than there is, the one that needs less
  // than half keeps it all, and the other has the rest.
  const int main_needs = TextHeight(FitWidth(main_text_, main_->font(), width), main_->font(), width);
  const int detail_needs = detail_text_.isEmpty() ? 0
                                                  : TextHeight(FitWidth(detail_text_, detail_->font(), width),
                                                               detail_->font(), width);
  int main_room = main_needs;
  int detail_room = detail_needs;
  if (main_needs + detail_needs > room) {
    if (main_needs <= room / 2) {
      detail_room = room - main_needs;
    } else if (detail_needs <= room / 2) {
      main_room = room - detail_needs;
    } else {
      main_room = room / 2;
      detail_room = room - main_room;
    }
  }
  main_->setText(FitRoom(main_text_, main_->font(), width, main_room));
  detail_->setText(FitRoom(detail_text_, detail_->font(), width, detail_room));
}

void WaitDialog::SetMainText(const QString& text) {
  main_text_ = text;
  detail_text_.clear();
  Fit();
}

void WaitDialog::SetDetailText(const QString& text) {
  detail_text_ = text;
  Fit();
}

void WaitDialog::SetLineText(const QString& text, bool detail) {
  (detail ? detail_text_ : main_text_) = text;
  Fit();
}

// The launcher goes on with its work on this thread as soon as this returns, and handles no event
// until it is done: the window must be on the screen with its picture by then. A window is drawn
// only once the display has mapped it, which a window manager does some time after the showing, and
// on a busy machine seconds after it.
void WaitDialog::ShowNow() {
  if (!isVisible()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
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
