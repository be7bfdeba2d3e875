/*
 * Checks the arithmetic behind dragging and the extraction of picture data, without creating a
 * widget. Each table row feeds one pointer step to ApplyMode, which changes the rectangle in place
 * and returns the handle that the next step must use. The remaining tests fix the handle
 * positions, the tolerance of IsNear and the text that PictureData accepts.
 */
#include "addins/hallmap/resizer_geometry.h"
#include "addins/hallmap/picture_text.h"
#include "platform/testing/testing.h"

namespace tillon::hallmap {
namespace {

// One pointer step from `last` to `point`. The edges are written left, top, right, bottom.
struct Drag {
  const char* what;
  int mode;
  Edges before;
  QPoint last, point;
  int mode_after;
  Edges after;
};

class ResizerDrags : public testing::TestWithParam<Drag> {};

TEST_P(ResizerDrags, MoveTheEdgesAndKeepTheRectangleUpright) {
  const Drag& drag = GetParam();
  Edges rect = drag.before;
  EXPECT_EQ(ApplyMode(drag.mode, rect, drag.point, drag.last), drag.mode_after) << drag.what;
  EXPECT_EQ(rect.Rect(), drag.after.Rect()) << drag.what;
}

// An edge pulled past its opposite swaps with it, and the handle swaps too. With the right edge at
// 100 and the left at 40, a step of -70 puts the right edge at 30, so the result spans 30 to 40
// and the drag continues as kLeft. Corners swap on each axis separately.
INSTANTIATE_TEST_SUITE_P(
    Handles, ResizerDrags,
    testing::Values(
        Drag{"the right edge inside",
             kRight,
             {40, 10, 100, 50},
             {100, 30},
             {80, 30},
             kRight,
             {40, 10, 80, 50}},
        Drag{"the right edge past the left one",
             kRight,
             {40, 10, 100, 50},
             {100, 30},
             {30, 30},
             kLeft,
             {30, 10, 40, 50}},
        Drag{"then the left edge", kLeft, {30, 10, 40, 50}, {30, 30}, {20, 30}, kLeft, {20, 10, 40, 50}},
        Drag{"the top edge past the bottom",
             kTop,
             {0, 10, 50, 50},
             {20, 10},
             {20, 70},
             kBottom,
             {0, 50, 50, 70}},
        Drag{"the bottom-left corner past the top-right",
             kBottomLeft,
             {40, 10, 100, 50},
             {40, 50},
             {120, 0},
             kTopRight,
             {100, 0, 120, 10}},
        Drag{"the top-left corner past the right edge only",
             kTopLeft,
             {40, 10, 100, 50},
             {40, 10},
             {110, 20},
             kTopRight,
             {100, 20, 110, 50}},
        Drag{"the bottom-right corner past both",
             kBottomRight,
             {40, 10, 100, 50},
             {100, 50},
             {30, 5},
             kTopLeft,
             {30, 5, 40, 10}},
        Drag{"a point on the opposite edge changes no handle",
             kRight,
             {40, 10, 100, 50},
             {100, 30},
             {40, 30},
             kRight,
             {40, 10, 40, 50}},
        Drag{"a move", kMove, {40, 10, 100, 50}, {50, 20}, {60, 15}, kMove, {50, 5, 110, 45}},
        Drag{"a jump of 600 to the right is dropped",
             kMove,
             {40, 10, 100, 50},
             {50, 20},
             {650, 20},
             kMove,
             {40, 10, 100, 50}},
        Drag{"the same jump to the left is taken",
             kMove,
             {640, 10, 700, 50},
             {650, 20},
             {50, 20},
             kMove,
             {40, 10, 100, 50}}));

// Each handle's corner lies 3 before its anchor: the far corner is 10+31-3=38 by 20+11-3=28, and
// the middle is 10+15-3=22. A distance of 4 on both axes is near, while 5 on either is not.
TEST(ResizerGeometry, HandlesSitAroundTheItemAndSmallMovesAreNear) {
  const std::array<QPoint, 8> places = HandlePositions(QRect(10, 20, 31, 11));
  EXPECT_EQ(places[0], QPoint(7, 17));
  EXPECT_EQ(places[1], QPoint(22, 17));
  EXPECT_EQ(places[4], QPoint(38, 28));
  EXPECT_EQ(places[7], QPoint(7, 22));
  EXPECT_TRUE(IsNear({104, 96}, {100, 100}));
  EXPECT_FALSE(IsNear({105, 100}, {100, 100}));
  EXPECT_FALSE(IsNear({100, 95}, {100, 100}));
}

// Line breaks inside the data are tolerated, but a missing mark or closing brace gives empty data.
TEST(PictureText, TakesTheBase64BetweenTheMarkAndTheBrace) {
  EXPECT_EQ(PictureData(u"{\"#\",87126200,#base64:iVBO\r\nRw0=}"_s), QByteArray::fromBase64("iVBORw0="));
  EXPECT_EQ(PictureData(u"#base64:iVBORw0="_s), QByteArray());
  EXPECT_EQ(PictureData(u"iVBORw0=}"_s), QByteArray());
}

}  // namespace
}  // namespace tillon::hallmap
