/*
 * Paints two kinds of item: a text label with a filled background and a contour around its
 * letters, and a frame of two offset lines broken by a caption. The setters store values, and the
 * paint methods read them afresh. A label's caption and font also go through FitCaption, which may
 * resize the widget before the next paint.
 */
#include "addins/hallmap/widgets/items.h"

#include <QPainter>

namespace tillon::hallmap {

TKorvelLabel::TKorvelLabel(QWidget* parent) : QWidget(parent) {
  contour_size_ = pen_.width();
  setAttribute(Qt::WA_TranslucentBackground);
}

void TKorvelLabel::SetCaption(const QString& caption) {
  caption_ = caption;
  FitCaption();
  update();
}

void TKorvelLabel::SetLabelFont(const QFont& font, QColor colour) {
  // The font must be set first, because FitCaption measures with the widget's own font metrics.
  setFont(font);
  font_colour_ = colour;
  FitCaption();
  update();
}

void TKorvelLabel::SetAngle(int angle) {
  if (angle == angle_) return;
  angle_ = angle;
  repaint();
}

void TKorvelLabel::SetColor(QColor color) {
  if (color == color_) return;
  color_ = color;
  repaint();
}

void TKorvelLabel::SetPen(const QPen& pen) {
  pen_ = pen;
  repaint();
}

void TKorvelLabel::SetBrush(const QBrush& brush) {
  brush_ = brush;
  update();
}

void TKorvelLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  update();
}

void TKorvelLabel::SetAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  FitCaption();
}

void TKorvelLabel::FitCaption() {
  if (!auto_size_) return;
  const QSize size = fontMetrics().size(Qt::TextSingleLine, caption_);
  // An empty caption measures 0 wide, so the floor of 1 keeps the label's rectangle from being
  // empty.
  resize(std::max(size.width(), 1), std::max(size.height(), 1));
}

void TKorvelLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!transparent_) {
    // Maps 0..255 to 0..1, so 51 gives 0.2. It goes back to 1 below so that the text is not
    // blended as well.
    painter.setOpacity(opacity_ / 255.0);
    painter.fillRect(rect(), color_);
    painter.setOpacity(1);
  }
  painter.setFont(font());
  const QRect area = rect();
  const auto draw_at = [&](int dx, int dy) {
    painter.drawText(area.translated(dx, dy), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);
  };
  if (const int w = pen_.width(); w > 0) {
    painter.setPen(pen_.color());
    // Eight copies shifted by w make the contour; the caption itself must be drawn after them to
    // stay on top.
    for (const auto& [dx, dy] :
         {std::pair{0, -w}, {0, w}, {-w, 0}, {w, 0}, {-w, -w}, {w, w}, {w, -w}, {-w, w}}) {
      draw_at(dx, dy);
    }
  }
  painter.setPen(font_colour_);
  draw_at(0, 0);
}

TKorvelFrame::TKorvelFrame(QWidget* parent) : QWidget(parent) { resize(50, 50); }

void TKorvelFrame::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TKorvelFrame::paintEvent(QPaintEvent*) {
  if (caption_.isEmpty()) return;
  QPainter painter(this);
  const QSize text = painter.fontMetrics().size(Qt::TextSingleLine, caption_);
  // Half the text height lets the top edge run through the middle of the caption: at a height of
  // 16 the dark line lies at 8 and the light one at 9.
  const int cw = text.width(), h = text.height() / 2;
  // Each outline leaves the gap from 8 to cw + 8 on the top edge for the caption.
  const auto outline = [&](QColor colour, int left, int top, int right, int bottom) {
    painter.setPen(colour);
    painter.drawPolyline(QPolygon(
        {{left + 8, top}, {left, top}, {left, bottom}, {right, bottom}, {right, top}, {left + cw + 8, top}}));
  };
  outline(palette().color(QPalette::Light), 1, h + 1, width() - 1, height() - 1);
  outline(palette().color(QPalette::Dark), 0, h, width() - 2, height() - 2);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRect(QPoint(8, 0), text), Qt::TextSingleLine, caption_);
}

}  // namespace tillon::hallmap
