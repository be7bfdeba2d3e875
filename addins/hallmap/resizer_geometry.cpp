#include "addins/hallmap/resizer_geometry.h"

#include <cstdlib>

namespace tillon::hallmap {
namespace {

constexpr int kLargestStep = 500;

// Drags one edge to `to`. When `to` lies strictly beyond the opposite edge the two trade places:
// the dragged edge takes the opposite one's old value and the opposite edge follows the mouse.
// Returns whether they traded.
bool DragEdge(int& dragged, int& opposite, int to, bool dragged_is_lower) {
  const bool crossed = dragged_is_lower ? to > opposite : to < opposite;
  if (crossed) {
    dragged = opposite;
    opposite = to;
  } else {
    dragged = to;
  }
  return crossed;
}

struct HandleSides {
  int horizontal;  // -1 drags the left edge, 1 the right one, 0 neither
  int vertical;    // -1 drags the top edge, 1 the bottom one, 0 neither
};

constexpr std::array<HandleSides, 8> kSides = {{
    {-1, -1},
    {0, -1},
    {1, -1},
    {1, 0},
    {1, 1},
    {0, 1},
    {-1, 1},
    {-1, 0},
}};

int HandleOf(HandleSides sides) {
  for (int handle = 0; handle < 8; ++handle) {
    if (kSides[handle].horizontal == sides.horizontal && kSides[handle].vertical == sides.vertical)
      return handle;
  }
  return kMove;
}

}  // namespace

std::array<QPoint, 8> HandlePositions(const QRect& item) {
  const int left = item.x() - 3, top = item.y() - 3;
  const int right = item.x() + item.width() - 3, bottom = item.y() + item.height() - 3;
  const int middle_x = item.x() + item.width() / 2 - 3, middle_y = item.y() + item.height() / 2 - 3;
  return {{{left, top},
           {middle_x, top},
           {right, top},
           {right, middle_y},
           {right, bottom},
           {middle_x, bottom},
           {left, bottom},
           {left, middle_y}}};
}

bool IsNear(QPoint point, QPoint last) {
  return std::abs(point.x() - last.x()) < 5 && std::abs(point.y() - last.y()) < 5;
}

int ApplyMode(int mode, Edges& rect, QPoint point, QPoint last) {
  if (mode == kMove) {
    const int dx = point.x() - last.x(), dy = point.y() - last.y();
    if (dx < kLargestStep && dy < kLargestStep) {
      rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    }
    return mode;
  }
  if (mode < 0 || mode > 7) return mode;
  HandleSides sides = kSides[mode];
  if (sides.horizontal < 0 && DragEdge(rect.left, rect.right, point.x(), true))
    sides.horizontal = 1;
  else if (sides.horizontal > 0 && DragEdge(rect.right, rect.left, point.x(), false))
    sides.horizontal = -1;
  if (sides.vertical < 0 && DragEdge(rect.top, rect.bottom, point.y(), true))
    sides.vertical = 1;
  else if (sides.vertical > 0 && DragEdge(rect.bottom, rect.top, point.y(), false))
    sides.vertical = -1;
  return HandleOf(sides);
}

}  // namespace tillon::hallmap
