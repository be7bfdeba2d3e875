// The items that a hall map places on its pages: text labels with a blended background and a
// contour, captioned etched frames, and pictures. Each is a widget owned by its page (or by the
// form, above every page). They live on the thread of the application.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPen>
#include <QWidget>

namespace tillon::hallmap {

// A text label. Its caption is always drawn from the top-left corner, whatever the alignment.
class TKorvelLabel : public QWidget {
 public:
  explicit TKorvelLabel(QWidget* parent);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  void SetLabelFont(const QFont& font, QColor colour);
  QColor FontColour() const { return font_colour_; }

  int Angle() const { return angle_; }
  void SetAngle(int angle);  // stored; the drawing does not turn
  QColor Color() const { return color_; }
  void SetColor(QColor color);
  int ContourSize() const { return contour_size_; }
  const QPen& Pen() const { return pen_; }
  void SetPen(const QPen& pen);
  const QBrush& Brush() const { return brush_; }
  void SetBrush(const QBrush& brush);  // stored; the drawing does not use it
  uint8_t Opacity() const { return opacity_; }
  void SetOpacity(uint8_t opacity) { opacity_ = opacity; }  // only stored, as the next paint shows
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size);
  Qt::Alignment Alignment() const { return alignment_; }
  void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FitCaption();

  QString caption_;
  QColor font_colour_ = Qt::black;
  int angle_ = 0;
  QColor color_ = QColor(0, 0, 0);
  int contour_size_ = 0;
  QPen pen_ = QPen(Qt::black, 0);
  QBrush brush_;
  uint8_t opacity_ = 0;
  bool transparent_ = false;
  bool auto_size_ = true;
  Qt::Alignment alignment_ = Qt::AlignLeft;
};

// An etched frame with its caption in a gap of the top edge. Without a caption nothing is drawn.
class TKorvelFrame : public QWidget {
 public:
  explicit TKorvelFrame(QWidget* parent);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

}  // namespace tillon::hallmap
