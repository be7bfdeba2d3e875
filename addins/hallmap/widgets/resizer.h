// The selection frame of a hall map item: eight handles around the item, by which the user resizes
// it, and the item's body, by which the user drags it. Frames see the mouse through one filter on
// the whole application, installed while at least one frame exists, so that a press, move or release
// reaches them wherever the pointer is. Everything runs on the application's thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

#include "addins/hallmap/resizer_geometry.h"

namespace tillon::hallmap {

class TResizer;

// One handle: a black square of 5 × 5 pixels on the item's parent.
class TSizePoint : public QWidget {
 public:
  TSizePoint(TResizer& owner, int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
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
};

}  // namespace tillon::hallmap
