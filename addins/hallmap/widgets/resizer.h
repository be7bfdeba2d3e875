// The selection frame of a hall map item: eight handles around the item, by which the user resizes
// it, and the item's body, by which the user drags it. Frames see the mouse through one filter on
// the whole application, installed while at least one frame exists, so that a press, move or release
// reaches them wherever the pointer is. Everything runs on the application's thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "addins/hallmap/resizer_geometry.h"

namespace tillon::hallmap {

class TResizer;

// One handle: a black square of 5 × 5 pixels on the item's parent. A hidden handle is drawn no more
// but stays in its place, so that the one pressed keeps the mouse until its release: the window
// system gives a press's moves and release to the widget pressed, and to nothing once it is gone.
// It takes its own mouse events, which never fall through to the page beneath as a click there.
class TSizePoint : public QWidget {
 public:
  TSizePoint(TResizer& owner, int index);

  void SetShown(bool shown);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool shown_ = true;
};

class TResizer : public QObject {
 public:
  // Owned by the hall map form.
  explicit TResizer(QObject* owner);
  ~TResizer() override;

  QWidget* Control() const { return control_; }
  void SetControl(QWidget* control);
  bool PointsVisible() const { return points_visible_; }
  void SetPointsVisible(bool visible);
  bool CanResize() const { return can_resize_; }
  void SetCanResize(bool can_resize) { can_resize_ = can_resize; }
  int Mode() const { return mode_; }
  void SetMode(int mode) { mode_ = mode; }
  QPoint LastPoint() const { return last_point_; }
  void SetLastPoint(QPoint point) { last_point_ = point; }
  const std::array<QPointer<TSizePoint>, 8>& Points() const { return points_; }

  // Places the handles around the control, or takes them off any parent without one.
  void UpdatePoints();
  // Reads the control's bounds into the rectangle, in screen coordinates.
  void ReadRect();
  // Gives the control the rectangle. A frame carried along by another hides its handles; otherwise
  // the handles are placed and shown, and in move mode every other frame on the same parent is
  // carried along by the same shift.
  void WriteRect(bool carried);
  bool IsNear(QPoint point) const { return hallmap::IsNear(point, last_point_); }
  int PointIndex(QPoint global) const;

  // Makes this the frame that the mouse drags, as a press on its body would.
  void StartDrag();
  // Told after the release that ends a drag by one of the handles, when the item's bounds changed.
  // It may free the frame.
  void SetOnResized(std::function<void()> told) { on_resized_ = std::move(told); }

 private:
  friend class ResizerHook;

  QPointer<QWidget> control_;
  std::array<QPointer<TSizePoint>, 8> points_;
  bool points_visible_ = true;
  Edges rect_;
  int mode_ = kMove;
  bool can_resize_ = true;
  bool ready_ = true;
  QPoint last_point_;
  QRect pressed_bounds_;  // the item's, in its parent, when a handle was pressed
  std::function<void()> on_resized_;
};

}  // namespace tillon::hallmap
