/*
 * Turns the application's mouse events into moves and resizes of the framed widgets. One event
 * filter, shared through a static record of all frames, picks a frame on a left press, feeds it
 * the moves and ends the drag on the release. A move changes the frame's rectangle in screen
 * coordinates, and WriteRect then applies it to the widget, places the handles and carries the
 * other frames along. The first frame created installs the filter and the last one destroyed
 * removes it.
 */
#include "addins/hallmap/widgets/resizer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <list>

namespace tillon::hallmap {

// Every frame of the process, the one being dragged and the filter that exists while any frame does.
struct Frames {
  std::list<TResizer*> all;
  TResizer* active = nullptr;
  QObject* hook = nullptr;
  bool telling = false;  // inside a frame's handler, while the mouse event that caused it is delivered
};

namespace {

Frames& TheFrames() {
  static Frames frames;
  return frames;
}

Qt::CursorShape CursorOf(int index) {
  // Indexes four apart share a cursor: 1 and 5 both give the vertical one.
  switch (index % 4) {
    case 0: return Qt::SizeFDiagCursor;
    case 1: return Qt::SizeVerCursor;
    case 2: return Qt::SizeBDiagCursor;
    default: return Qt::SizeHorCursor;
  }
}

}  // namespace

// Sees every mouse event of the application before its receiver does, and passes each on.
class ResizerHook : public QObject {
 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) {
      return false;
    }
    // Qt also sends mouse events to the window object behind a widget; only the delivery to a
    // widget counts here.
    if (!receiver->isWidgetType()) return false;
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    // A widget that ignores the event hands it to its parent: that is one event, not two.
    const Seen seen{type, mouse.globalPosition().toPoint(), mouse.timestamp(), mouse.buttons()};
    if (seen == last_) return false;
    last_ = seen;
    Frames& frames = TheFrames();
    const QPoint point = seen.point;
    if (type == QEvent::MouseButtonPress && mouse.button() == Qt::LeftButton) {
      // A drag whose release went elsewhere (out of the application) ends before the next begins.
      if (frames.active) EndDrag();
      if (TResizer* frame = FrameAt(point)) {
        frame->last_point_ = point;
        // While ready_ is false, FrameAt leaves this frame's mode alone; EndDrag sets it back.
        frame->ready_ = false;
        frame->pressed_bounds_ = frame->control_->geometry();
        for (TResizer* other : frames.all) other->SetPointsVisible(false);
        frames.active = frame;
      }
    } else if (type == QEvent::MouseButtonRelease && mouse.button() == Qt::LeftButton) {
      if (TResizer* frame = frames.active) {
        // EndDrag clears the active frame but not its mode, so the test below still tells a handle
        // drag from a move. It compares with the bounds kept at the press, so a handle pressed and
        // released without effect reports nothing.
        EndDrag();
        if (frame->mode_ != kMove && frame->control_ &&
            frame->control_->geometry() != frame->pressed_bounds_ && frame->on_resized_) {
          const std::function<void()> told = frame->on_resized_;  // the frame may not outlive it
          // Makes the destructor put off deleting the handles if the handler frees the frame.
          frames.telling = true;
          told();
          frames.telling = false;
        }
      }
    } else if (type == QEvent::MouseMove && (mouse.buttons() & Qt::LeftButton) && frames.active) {
      TResizer& frame = *frames.active;
      // A move still near the last point is skipped without updating that point, so small steps
      // add up until they count. Without can_resize_ a handle drag does nothing, while a body drag
      // still works.
      if (!frame.IsNear(point) && (frame.can_resize_ || frame.mode_ == kMove)) {
        frame.mode_ = ApplyMode(frame.mode_, frame.rect_, point, frame.last_point_);
        // The frames share the reference point of the drag, so that the next distance is measured
        // from here for all of them.
        for (TResizer* other : frames.all) {
          if (other->control_) other->last_point_ = point;
        }
        frame.WriteRect(false);
      }
    }
    return false;
  }

 private:
  struct Seen {
    QEvent::Type type = QEvent::None;
    QPoint point;
    quint64 timestamp = 0;
    Qt::MouseButtons buttons;
    bool operator==(const Seen&) const = default;
  };

  // The first frame, in list order, whose handle or body lies under the point, its rectangle read.
  // A handle half over the item is the handle, where the frame may resize.
  static TResizer* FrameAt(QPoint point) {
    for (TResizer* frame : TheFrames().all) {
      // A frame with hidden handles cannot be picked by a press.
      if (!frame->control_ || !frame->points_visible_) continue;
      frame->ReadRect();
      const int handle = frame->PointIndex(point);
      if (handle >= 0 && frame->ready_ && frame->can_resize_) {
        frame->mode_ = handle;
        return frame;
      }
      if (frame->rect_.Rect().contains(point) || frame->IsNear(point)) {
        if (frame->ready_) frame->mode_ = kMove;
        return frame;
      }
      // Reached with a handle outside the body when resizing is off: the frame is still picked,
      // but the moves that follow leave its bounds alone.
      if (handle >= 0 && frame->ready_) {
        frame->mode_ = handle;
        return frame;
      }
    }
    return nullptr;
  }

  // Every frame ready, with its handles placed and shown.
  static void EndDrag() {
    Frames& frames = TheFrames();
    // There must be an active frame; both callers test for one first.
    frames.active->ready_ = true;
    for (TResizer* frame : frames.all) {
      frame->UpdatePoints();
      frame->SetPointsVisible(true);
    }
    frames.active = nullptr;
  }

  Seen last_;
};

TSizePoint::TSizePoint(TResizer& owner, int index) : QWidget(nullptr) {
  setObjectName(u"SizePoint%1"_qs.arg(index));
  setProperty("resizer", QVariant::fromValue(static_cast<QObject*>(&owner)));
  resize(kHandleSize, kHandleSize);
  setCursor(CursorOf(index));
}

void TSizePoint::SetShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  update();
}

void TSizePoint::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
}

void TSizePoint::mousePressEvent(QMouseEvent* event) { event->accept(); }
void TSizePoint::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void TSizePoint::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void TSizePoint::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

TResizer::TResizer(QObject* owner) : QObject(owner) {
  // The handles start without a parent and get one from UpdatePoints once there is a control.
  for (int index = 0; index < 8; ++index) points_[index] = new TSizePoint(*this, index);
  Frames& frames = TheFrames();
  frames.all.push_back(this);
  if (!frames.hook) {
    frames.hook = new ResizerHook;
    qApp->installEventFilter(frames.hook);
  }
}

TResizer::~TResizer() {
  Frames& frames = TheFrames();
  // The filter would otherwise go on using a destroyed frame at the next move or release.
  if (frames.active == this) frames.active = nullptr;
  frames.all.remove(this);
  for (const QPointer<TSizePoint>& point : points_) {
    // A handle is a child of the item's parent, so it may already have been destroyed with it.
    if (!point) continue;
    if (!frames.telling) {
      delete point.data();
      continue;
    }
    // One of them may be receiving the release that is being handled.
    point->hide();
    // Taken off the page, the handle lives on until the event loop deletes it, after the current
    // delivery is over.
    point->setParent(nullptr);
    point->deleteLater();
  }
  if (frames.all.empty() && frames.hook) {
    qApp->removeEventFilter(frames.hook);
    delete frames.hook;
    frames.hook = nullptr;
  }
}

void TResizer::SetControl(QWidget* control) {
  if (control == control_) return;
  control_ = control;
  if (control_) ReadRect();
  // Also runs for a null control, where it takes the handles off their old parent.
  UpdatePoints();
}

void TResizer::SetPointsVisible(bool visible) {
  if (visible == points_visible_) return;
  points_visible_ = visible;
  for (const QPointer<TSizePoint>& point : points_) {
    if (point) point->SetShown(visible);
  }
}

void TResizer::UpdatePoints() {
  QWidget* parent = control_ ? control_->parentWidget() : nullptr;
  const std::array<QPoint, 8> places =
      control_ ? HandlePositions(control_->geometry()) : std::array<QPoint, 8>{};
  for (int index = 0; index < 8; ++index) {
    TSizePoint* point = points_[index];
    if (!point) continue;
    // Reparenting hides a widget, so it is done only on a real change, and show() follows below.
    // Raising keeps the handles above the item and its siblings.
    if (point->parentWidget() != parent) point->setParent(parent);
    if (!parent) continue;
    point->move(places[index]);
    point->SetShown(points_visible_);
    point->show();
    point->raise();
  }
}

void TResizer::ReadRect() {
  if (!control_ || !control_->parentWidget()) return;
  // Mouse points are global, so the rectangle is kept in screen coordinates too. A control without
  // a parent leaves the old rectangle in place.
  rect_ = Edges::Of(QRect(control_->parentWidget()->mapToGlobal(control_->pos()), control_->size()));
}

void TResizer::WriteRect(bool carried) {
  if (!control_ || !control_->parentWidget()) return;
  QWidget* parent = control_->parentWidget();
  // Taken before the geometry changes, since the shift for the other frames is the difference.
  const QPoint before = control_->pos();
  const QRect bounds = rect_.Rect();
  control_->setGeometry(QRect(parent->mapFromGlobal(bounds.topLeft()), bounds.size()));
  // A carried frame stops here and does not carry others in turn, which would otherwise call back
  // and forth without end.
  if (carried) {
    SetPointsVisible(false);
    return;
  }
  UpdatePoints();
  SetPointsVisible(true);
  if (mode_ != kMove) return;
  // The shift is what the control really moved: from (10, 10) to (15, 12) it is (5, 2), and a
  // neighbour at (40, 40) goes to (45, 42).
  const QPoint shift = control_->pos() - before;
  for (TResizer* other : TheFrames().all) {
    if (other == this || !other->control_ || other->control_->parentWidget() != parent) continue;
    // Its stored rectangle may be out of date, so it is read again before being shifted.
    other->ReadRect();
    other->rect_ = Edges::Of(other->rect_.Rect().translated(shift));
    other->WriteRect(true);
  }
}

int TResizer::PointIndex(QPoint global) const {
  for (int index = 0; index < 8; ++index) {
    const TSizePoint* point = points_[index];
    // Handles without a parent are not on a page and cannot be hit. Where two overlap, the lower
    // index wins.
    if (point && point->parentWidget() && point->rect().contains(point->mapFromGlobal(global))) return index;
  }
  return -1;
}

void TResizer::StartDrag() {
  // The rectangle must be current, because the moves that follow change it rather than the
  // control's geometry. The last point is not set here; it stays as SetLastPoint or an earlier
  // drag left it.
  ReadRect();
  mode_ = kMove;
  TheFrames().active = this;
}

}  // namespace tillon::hallmap
