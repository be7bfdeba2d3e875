// The arithmetic of the selection frame that drags and resizes a hall map item, apart from any
// widget so that it can be read and tested at one sitting. Rectangles are edges in screen
// coordinates, right and bottom exclusive.
#pragma once

#include <QPoint>
#include <QRect>
#include <array>

namespace tillon::hallmap {

struct Edges {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static Edges Of(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
  }
  QRect Rect() const { return {left, top, right - left, bottom - top}; }
  bool operator==(const Edges&) const = default;
};

// The handles, clockwise from the top-left corner; kMove drags the whole item.
enum DragMode : int {
  kTopLeft = 0,
  kTop = 1,
  kTopRight = 2,
  kRight = 3,
  kBottomRight = 4,
  kBottom = 5,
  kBottomLeft = 6,
  kLeft = 7,
  kMove = 8,
};

inline constexpr int kHandleSize = 5;

// Where each handle's top-left corner goes on the item's parent, for the item's bounds there.
std::array<QPoint, 8> HandlePositions(const QRect& item);

// Both distances from `last` below 5 pixels: a move too small to be taken.
bool IsNear(QPoint point, QPoint last);

// Applies one mouse move to the rectangle in `mode` and returns the mode that follows. A handle
// dragged strictly beyond the opposite edge becomes the mirrored handle, so the rectangle never
// turns inside out. A move step of 500 pixels or more to the right or downwards is dropped.
int ApplyMode(int mode, Edges& rect, QPoint point, QPoint last);

}  // namespace tillon::hallmap
