/*
 * Drives the hall map control as an automation client does, by member names, and checks the
 * answers together with the Qt widgets behind them. The HallMap fixture makes a control for each
 * test, connects a RecordingSink to its events and finds its form among the top-level windows.
 * Input goes either straight to a widget through sendEvent or through the form's window, where the
 * widget under the pointer receives it. The sink turns events into text in the order of arrival,
 * and Take empties that list, so a check covers what came since the last Take.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <thread>

#include "platform/automation/class_registry.h"
#include "platform/automation/connection_points.h"
#include "platform/automation/member_table.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "platform/ui/testing/window.h"

// GoogleTest finds PrintTo by the namespace of the printed type. QRect and QPoint are global, so
// these overloads have to stay outside tillon.
void PrintTo(const QRect& rect, std::ostream* out) {
  *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}
void PrintTo(const QPoint& point, std::ostream* out) { *out << point.x() << "," << point.y(); }

namespace tillon {
namespace {

// The client's side of the events: each event as "Name(arg, ...)", by the names the control gives,
// and the values that it puts into by-reference arguments of the events named in `replies`.
class RecordingSink : public Dispatch {
 public:
  // Keeps a reference and no copy, so the type information has to outlive the sink.
  explicit RecordingSink(const TypeInfo& events) : events_(events) {}

  // No name is resolved here: events reach the sink by number, through DoInvoke.
  std::optional<DispId> FindMember(QStringView) override { return std::nullopt; }

  QStringList Take() { return std::exchange(seen_, {}); }
  // A reply goes into the first argument and stays in force until it is replaced or erased; an
  // event without arguments ignores it.
  std::map<QString, Variant> replies;
  std::map<QString, std::function<void()>> actions;  // what the client does on an event, in its handler

 protected:
  CallResult DoInvoke(DispId id, InvokeKind, Args args) override {
    // The number has to be in the control's event table, since the result of Find is used at once.
    const QString name = events_.Find(id)->name.toString();
    if (name == u"OnPaint" || name == u"OnSizeMove" || name == u"OnActivate" || name == u"OnDeactivate" ||
        name == u"OnMouseEnter" || name == u"OnMouseLeave") {
      return {};  // the window system's own, whose number depends on it
    }
    // The reply is written before the text is made, so the recorded event shows the client's
    // answer and not the value that the control passed. With a reply of true, OnItemDelete is seen
    // as "OnItemDelete(True)".
    if (const auto reply = replies.find(name); reply != replies.end() && !args.empty())
      args[0] = reply->second;
    QStringList texts;
    for (const Variant& arg : args) texts.append(arg.ToText());
    seen_.append(name + u'(' + texts.join(u", ") + u')');
    // Runs after the event is recorded, so events that the action itself causes come later in the
    // list.
    if (const auto action = actions.find(name); action != actions.end()) action->second();
    return {};
  }

 private:
  const TypeInfo& events_;
  QStringList seen_;
};

// Gives the text of the error that the action raises as a std::string, which the HasSubstr
// matchers can search.
template <class Action>
std::string Raised(Action&& action) {
  return RaisedText(action).toStdString();
}

void Mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  // In Qt a release event no longer counts its own button among those held, while a press does.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held, Qt::NoModifier);
  // Delivered at once and to this very widget, with no search for what lies under the point, so a
  // widget that covers it makes no difference.
  QApplication::sendEvent(&widget, &event);
}

void Click(QWidget& widget, QPoint at) {
  Mouse(widget, QEvent::MouseButtonPress, at);
  Mouse(widget, QEvent::MouseButtonRelease, at);
}

// Presses at `from` in the widget's coordinates, moves there step by step by `by`, and releases.
void DragBy(QWidget& widget, QPoint from, QPoint by, int steps = 4) {
  Mouse(widget, QEvent::MouseButtonPress, from);
  // Taken once, in screen coordinates, because the widget may move under the pointer during the
  // drag. Each step turns its screen point back into the widget's coordinates of that moment.
  const QPoint start = widget.mapToGlobal(from);
  for (int step = 1; step <= steps; ++step) {
    // Multiplying before dividing makes the last step land exactly on start + by. With by = (30,
    // 10) and 4 steps the offsets are (8, 3), (15, 5), (23, 8) and (30, 10), as QPoint rounds its
    // quotient.
    const QPoint global = start + by * step / steps;
    // A move names no button of its own; the left one appears just among those held, which is how
    // a widget recognises a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(widget.mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
  }
  const QPoint end = start + by;
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(widget.mapFromGlobal(end)), QPointF(end),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &release);
}

QString PngText(QColor colour, QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  // A new QImage has undefined pixels until it is filled.
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The picture data ends at the first closing brace. Base64 has no brace in its alphabet, so the
  // data cannot cut itself short.
  return u"{\"#\",87126200-8928-4b9b-9063-5cd4d9f35d16,\n{#base64:"_s +
         QString::fromLatin1(bytes.toBase64()) + u"}}"_s;
}

class HallMap : public testing::Test {
 protected:
  // The member initialisers run before this body, so control_ already holds the new control when
  // its connection points are asked for.
  HallMap() {
    const auto points = Query<ConnectionPoints>(control_.ToObject());
    sink_ = std::make_shared<RecordingSink>(*points->EventInfo(u"IActiveFormXEvents"));
    points->Advise(u"IActiveFormXEvents", sink_);
    // The form is reached by its object name, as the automation interface used here does not hand
    // it out. form_ stays null when no visible window has that name, which the first test checks.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == u"ActiveFormX" && widget->isVisible()) form_ = widget;
    }
  }

  // The item has to exist, as the result is dereferenced. The search goes through all levels, so
  // it finds an item on a hidden page or directly on the form too.
  QWidget& Item(int number) const { return *form_->findChild<QWidget*>(u"Item%1"_s.arg(number)); }
  // The bounds of the current item, the one that ItemNo names; set ItemNo first to ask about
  // another.
  QRect Bounds() const {
    int x = 0, y = 0, w = 0, h = 0;
    control_.Call(u"GetItemPos", ByRef(x), ByRef(y), ByRef(w), ByRef(h));
    // Four zeros compare equal to QRect(), which is how the tests recognise an empty slot or no
    // current item.
    return {x, y, w, h};
  }
  // Gives the new item's slot number, or -1 for a type that the control refuses. Either way the
  // result also becomes ItemNo, so the calls that follow act on the new item.
  int Add(int type, QRect bounds) const {
    return control_.Call(u"AddItem", type, bounds.x(), bounds.y(), bounds.width(), bounds.height()).ToInt();
  }

  Variant control_ = CreateObject(u"Hallora.ActiveFormX");
  std::shared_ptr<RecordingSink> sink_;
  QWidget* form_ = nullptr;
};

TEST_F(HallMap, NumbersItemsBySlotsThatAreNeverReused) {
  ASSERT_NE(form_, nullptr);
  EXPECT_EQ(Add(1, {10, 10, 60, 20}), 0);
  EXPECT_EQ(Item(0).objectName(), u"Item0");
  EXPECT_EQ(control_.Get(u"ItemNo"), 0);
  EXPECT_EQ(Add(3, {0, 0, 5, 5}), -1);
  EXPECT_EQ(control_.Get(u"ItemNo"), -1);

  // The refused type 3 left ItemNo at -1, so slot 0 has to be made current again.
  control_.Set(u"ItemNo", 0);
  EXPECT_EQ(Bounds(), QRect(10, 10, 60, 20));
  control_.Call(u"SetItemPos", 15, 25, 70, 30);
  EXPECT_EQ(Bounds(), QRect(15, 25, 70, 30));
  EXPECT_TRUE(control_.Call(u"DeleteItem").ToBool());
  EXPECT_EQ(Bounds(), QRect());  // an empty slot
  EXPECT_FALSE(control_.Call(u"DeleteItem").ToBool());
  // Slot 0 is empty by now, yet the new item gets number 1.
  EXPECT_EQ(Add(4, {0, 0, 50, 50}), 1);

  // Setting a number beyond the slots is accepted; the error comes with the first call that needs
  // the item. With -1, below, GetItemPos raises nothing and gives zeros.
  control_.Set(u"ItemNo", 7);
  EXPECT_THAT(Raised([&] { control_.Call(u"SetItemText", u"Стол 1"); }),
              testing::HasSubstr("Индекс списка вне границ (7)"));
  control_.Set(u"ItemNo", -1);
  EXPECT_EQ(Bounds(), QRect());
  EXPECT_THAT(sink_->Take(), testing::IsEmpty());  // the host's own calls raise nothing
}

TEST_F(HallMap, TakesPicturesFromRawDataTextAndRefusesOthersWhole) {
  EXPECT_EQ(control_.Call(u"AddPicture", PngText(Qt::red, {24, 16})), 1);
  // The first text lacks the closing brace, so PictureData returns nothing. The second has both
  // marks, but its four characters make just three bytes, which are no PNG.
  for (const QString& text : {u"{#base64:iVBORw0KGgo"_s, u"{#base64:AAAA}"_s}) {
    EXPECT_THAT(Raised([&] { control_.Call(u"AddPicture", text); }),
                testing::HasSubstr("Данные рисунка не в формате PNG"))
        << text.toStdString();
  }
  EXPECT_EQ(control_.Call(u"AddPicture", PngText(Qt::blue, {8, 8})), 2);  // the refused ones took no number

  Add(2, {5, 5, 100, 100});
  // Pictures are numbered from 1 and two are loaded, so 0 and 3 lie just outside the range and
  // change nothing. Number 1 gives the item the picture's own 24 by 16 pixels and leaves its
  // top-left corner in place.
  control_.Call(u"SetItemPicture", 0);
  EXPECT_EQ(Bounds(), QRect(5, 5, 100, 100));
  control_.Call(u"SetItemPicture", 3);
  EXPECT_EQ(Bounds(), QRect(5, 5, 100, 100));
  control_.Call(u"SetItemPicture", 1);
  EXPECT_EQ(Bounds(), QRect(5, 5, 24, 16));
  EXPECT_EQ(Item(0).grab().toImage().pixelColor(3, 3), QColor(Qt::red));

  // Red is in the lowest byte and blue in the third: 255 gives (255, 0, 0), and 65536, which is 1
  // shifted left by 16 bits, gives (0, 0, 1).
  int r = 0, g = 0, b = 0;
  control_.Call(u"GetRGB", 255, ByRef(r), ByRef(g), ByRef(b));
  EXPECT_EQ(std::tuple(r, g, b), std::tuple(255, 0, 0));
  control_.Call(u"GetRGB", 65536, ByRef(r), ByRef(g), ByRef(b));
  EXPECT_EQ(std::tuple(r, g, b), std::tuple(0, 0, 1));
}

TEST_F(HallMap, OutOfEditModeClicksAreReportedAndNothingMoves) {
  Add(1, {20, 20, 60, 30});
  DragBy(Item(0), {10, 10}, {30, 10});
  Click(Item(0), {10, 10});
  control_.Set(u"ItemNo", 0);
  EXPECT_EQ(Bounds(), QRect(20, 20, 60, 30));
  // The attempted drag ends in a release as well, so it is told as a click like the real one.
  EXPECT_THAT(sink_->Take(), testing::ElementsAre(u"OnItemClick()", u"OnItemClick()"));
  EXPECT_EQ(form_->findChildren<QWidget*>(u"SizePoint0"_s).size(), 0);
}

TEST_F(HallMap, DraggingAnItemMovesTheOtherSelectedItemsOfItsPageAndReportsTheDrop) {
  control_.Set(u"EditMode", true);
  Add(1, {20, 20, 60, 30});
  Add(4, {100, 20, 50, 50});
  // AddPage returns the new page's index, and the item added next lands on that page. Items 0 and
  // 1 stay on page 0.
  control_.Set(u"ActivePage", control_.Call(u"AddPage"));
  Add(1, {20, 100, 60, 30});
  control_.Set(u"ActivePage", 0);
  // The item to be dragged, 0, is left unselected. Item 1 shares its page and item 2 does not.
  for (int item : {1, 2}) {
    control_.Set(u"ItemNo", item);
    control_.Call(u"SetItemSelection", true);
  }

  // Through the window, as the window system hands the mouse over.
  QWindow* window = form_->windowHandle();
  // Computed before the press, because Item(0) moves with the drag and would give another point
  // later.
  const QPoint at = Item(0).mapTo(form_, QPoint(10, 10));
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(window, at + QPoint(10, 5) * step);
  QTest::mouseRelease(window, Qt::LeftButton, {}, at + QPoint(40, 20));
  // The steps add up to (40, 20), which takes item 0 from (20, 20) to (60, 40). The size of 60 by
  // 30 is reported unchanged.
  EXPECT_THAT(sink_->Take(),
              testing::ElementsAre(u"OnItemDrag(True)", u"OnItemClick()", u"OnItemDrop(60, 40, 60, 30)"));
  control_.Set(u"ItemNo", 1);
  // The same (40, 20) added to its old corner at (100, 20).
  EXPECT_EQ(Bounds(), QRect(140, 40, 50, 50));  // carried along, and still selected
  control_.Set(u"ItemNo", 2);
  EXPECT_EQ(Bounds(), QRect(20, 100, 60, 30));  // another page

  // A click on a selected item arms the toggle, and the next one drops its selection.
  Click(Item(1), {5, 5});
  Click(Item(1), {5, 5});
  // The second click ends as a drop although nothing moved, so OnItemDrop repeats the bounds that
  // the item already had.
  EXPECT_THAT(sink_->Take(), testing::ElementsAre(u"OnItemDrag(True)", u"OnItemClick()", u"OnItemDrag(True)",
                                                  u"OnItemDrop(140, 40, 50, 50)", u"OnItemClick()"));

  // OnItemDrag asks the client for leave; an answer of false keeps the item where it is.
  sink_->replies[u"OnItemDrag"_s] = false;
  DragBy(Item(1), {5, 5}, {30, 30});
  control_.Set(u"ItemNo", 1);
  EXPECT_EQ(Bounds(), QRect(140, 40, 50, 50));  // refused by the host
}

TEST_F(HallMap, HandlesResizeOnlyWhenAllowedAndTurnPastTheOppositeEdge) {
  control_.Set(u"EditMode", true);
  Add(4, {40, 20, 60, 40});
  // Selected while AlowResize is still off: the handles exist, but pulling one changes nothing.
  control_.Call(u"SetItemSelection", true);
  QWidget& right = *form_->findChild<QWidget*>(u"SizePoint3"_s);
  DragBy(right, {3, 3}, {-70, 0});
  EXPECT_EQ(Bounds(), QRect(40, 20, 60, 40));

  // The item is selected anew after AlowResize is set, and the handle is looked up again, so that
  // no reference to a widget of the earlier frame is used.
  control_.Call(u"SetItemSelection", false);
  control_.Set(u"AlowResize", true);
  control_.Call(u"SetItemSelection", true);
  QWidget& handle = *form_->findChild<QWidget*>(u"SizePoint3"_s);
  // The right handle sits 3 pixels before the edge and before the middle of the height: 40 + 60 -
  // 3 = 97 and 20 + 40 / 2 - 3 = 37.
  EXPECT_EQ(handle.pos(), QPoint(97, 37));
  DragBy(handle, {3, 3}, {-70, 0}, 7);
  // The press is at x = 100, the item's right edge, and seven steps of 10 bring it to 30. At 40
  // the width is zero and nothing turns yet. At 30 the pointer is past the left edge, so the edges
  // trade places: left 30, right 40.
  EXPECT_EQ(Bounds(), QRect(30, 20, 10, 40));
}

TEST_F(HallMap, ContextMenuShowsWhatTheHostAllowsAndDeletesUnlessCancelled) {
  control_.Set(u"EditMode", true);
  Add(1, {20, 20, 60, 30});
  // True in OnBeforeItemDelete withholds the deleting entry, so three entries are expected below.
  sink_->replies[u"OnBeforeItemDelete"_s] = true;
  // Through the window, as the window system hands a right click over.
  QTest::mouseClick(form_->windowHandle(), Qt::RightButton, {}, Item(0).mapTo(form_, QPoint(5, 5)));
  auto* menu = form_->findChild<QMenu*>(u"PopupMenu1"_s);
  EXPECT_TRUE(menu->isVisible());
  QStringList shown;
  for (QAction* action : menu->actions()) {
    if (action->isVisible()) shown.append(action->text());
  }
  EXPECT_EQ(shown, QStringList({u"Изменить"_s, u"На передний план"_s, u"На задний план"_s}));
  menu->close();

  Add(4, {30, 30, 50, 50});  // now above the label
  // The menu still acts on item 0, for which it was opened, although item 1 has been added since.
  menu->findChild<QAction*>(u"doEdit"_s)->trigger();
  menu->findChild<QAction*>(u"doBringToFront"_s)->trigger();
  // The point (35, 35) lies in both items, and childAt returns the topmost one, so it tells their
  // order.
  EXPECT_EQ(form_->findChild<QWidget*>(u"Page01"_s)->childAt(35, 35), &Item(0));
  menu->findChild<QAction*>(u"doSendToBack"_s)->trigger();
  EXPECT_EQ(form_->findChild<QWidget*>(u"Page01"_s)->childAt(35, 35), &Item(1));

  // True in OnItemDelete cancels the deletion. Once the reply is erased, the control's own False
  // reaches the sink unchanged and the item goes.
  sink_->replies[u"OnItemDelete"_s] = true;
  menu->findChild<QAction*>(u"doRemove"_s)->trigger();
  control_.Set(u"ItemNo", 0);
  EXPECT_EQ(Bounds(), QRect(20, 20, 60, 30));
  sink_->replies.erase(u"OnItemDelete"_s);
  menu->findChild<QAction*>(u"doRemove"_s)->trigger();
  EXPECT_EQ(Bounds(), QRect());
  // The four OnBefore events came when the menu opened, one for each entry it could show. The rest
  // follow the order in which the actions were triggered.
  EXPECT_THAT(sink_->Take(),
              testing::ElementsAre(u"OnBeforeItemEdit(False)", u"OnBeforeItemDelete(True)",
                                   u"OnBeforeBringToFront(False)", u"OnBeforeSendToBack(False)",
                                   u"OnItemEdit()", u"OnBringToFront()", u"OnSendToBack()",
                                   u"OnItemDelete(True)", u"OnItemDelete(False)"));
}

TEST_F(HallMap, TellsKeysWithTheirShiftStateAndTabsChangeOnlyByClick) {
  control_.Call(u"AddPage");
  QTabBar& tabs = *form_->findChild<QTabWidget*>(u"FormPages"_s)->tabBar();
  // The arrow key is reported but does not switch the page, as it would in a plain QTabBar.
  QTest::keyClick(&tabs, Qt::Key_Right);
  EXPECT_EQ(control_.Get(u"ActivePage"), 0);
  QTest::keyClick(&tabs, Qt::Key_F2, Qt::ShiftModifier | Qt::AltModifier);
  QTest::keyClick(form_, Qt::Key_A, Qt::ControlModifier);
  // QTest presses the modifiers as keys of their own, so Shift and Alt are told before F2, and
  // Ctrl before A. The last three digits stand for Shift, Alt and Ctrl in that order. Ctrl+A also
  // yields the control character 1, hence the OnKeyPress at the end.
  EXPECT_THAT(sink_->Take(),
              testing::ElementsAre(u"OnKeyDown(039000)", u"OnKeyDown(016100)", u"OnKeyDown(018110)",
                                   u"OnKeyDown(113110)", u"OnKeyDown(017001)", u"OnKeyDown(065001)",
                                   u"OnKeyPress(1)"));

  // The handler may swallow a character or put another in its place.
  auto* field = new QLineEdit(form_);
  field->setFocus();
  // The reply holds for both characters, so "ab" arrives as the same letter twice. The zero set
  // next swallows the "c".
  sink_->replies[u"OnKeyPress"_s] = int16_t(u'Б');
  QTest::keyClicks(field, u"ab"_s);
  sink_->replies[u"OnKeyPress"_s] = int16_t(0);
  QTest::keyClicks(field, u"c"_s);
  EXPECT_EQ(field->text(), u"ББ");
  sink_->Take();

  Click(tabs, tabs.tabRect(1).center());
  EXPECT_EQ(control_.Get(u"ActivePage"), 1);
  EXPECT_THAT(sink_->Take(), testing::ElementsAre(u"OnClick()"));
  // There are two pages, 0 and 1, so index 5 is ignored and the active page stays.
  control_.Set(u"ActivePage", 5);
  EXPECT_EQ(control_.Get(u"ActivePage"), 1);
}

TEST_F(HallMap, TheTabsAreInRegularTahomaOfElevenPixelsAndTheFormInBold) {
  const QTabBar& tabs = *form_->findChild<QTabWidget*>(u"FormPages"_s)->tabBar();
  EXPECT_EQ(tabs.font().family(), u"Tahoma");
  // A QFont sized in points reports -1 here, so this also shows that the size was set in pixels.
  EXPECT_EQ(tabs.font().pixelSize(), 11);
  // QFontInfo describes the font that is really drawn, while QFont describes the one asked for.
  EXPECT_FALSE(QFontInfo(tabs.font()).bold());
  EXPECT_TRUE(QFontInfo(form_->font()).bold());
  EXPECT_EQ(form_->font().pixelSize(), 16);
}

TEST_F(HallMap, TheNotebookCanBeShiftedSoThatItsTabsLieAboveTheForm) {
  auto& notebook = *form_->findChild<QTabWidget*>(u"FormPages"_s);
  // The height of the tab row depends on the fonts at hand, so the expected geometry is built from
  // it and not from a fixed number.
  const int tab_row = notebook.tabBar()->sizeHint().height();

  EXPECT_EQ(notebook.geometry(), QRect(0, 0, 283, tab_row + 212 + 4));
  // With ItemNo at -1000, SetItemPos shifts the notebook instead of an item. For a tab row of 20
  // pixels its top goes from 0 to -18 and its height from 236 to 234, which leaves two pixels of
  // the row inside the form.
  control_.Set(u"ItemNo", -1000);
  control_.Call(u"SetItemPos", 0, 0, 1, 1);
  EXPECT_EQ(notebook.geometry(), QRect(0, 2 - tab_row, 283, tab_row + 212 + 2));
  Add(4, {10, 10, 60, 40});
  const QImage frame = Item(0).grab().toImage();
  // The first point is on the left edge and the second well inside, both at the same height. They
  // match while no outline is drawn and differ once a caption brings it.
  EXPECT_EQ(frame.pixelColor(0, 30), frame.pixelColor(30, 30));  // no caption, no outline
  control_.Call(u"SetItemText", u"Терраса");
  const QImage captioned = Item(0).grab().toImage();
  EXPECT_NE(captioned.pixelColor(0, 30), captioned.pixelColor(30, 30));
}

TEST_F(HallMap, AnItemPutOnTheFormShowsAboveEveryPage) {
  control_.Call(u"AddPicture", PngText(Qt::darkGreen, {16, 16}));
  Add(2, {0, 0, 1, 1});
  control_.Call(u"SetItemPicture", 1);
  // Property 99 chooses the item's parent: -1 puts it on the form itself, outside the pages, so
  // that switching pages does not hide it. An index without a page raises an error and leaves the
  // parent as it was.
  control_.Call(u"SetButtonProp", 99, -1);
  EXPECT_EQ(Item(0).parentWidget(), form_);
  control_.Set(u"ActivePage", control_.Call(u"AddPage"));
  EXPECT_TRUE(Item(0).isVisible());
  EXPECT_THAT(Raised([&] { control_.Call(u"SetButtonProp", 99, 5); }),
              testing::HasSubstr("Индекс списка вне границ (5)"));
  EXPECT_EQ(Item(0).parentWidget(), form_);
}

TEST_F(HallMap, DoubleClicksAskForAnEditAndTheBackgroundDropsEverySelection) {
  Add(4, {20, 20, 60, 30});
  Add(1, {100, 20, 60, 30});
  // Sent alone, without the press and release that a real double click begins with, so no click
  // event mixes into the check.
  Mouse(Item(0), QEvent::MouseButtonDblClick, {5, 5});
  EXPECT_THAT(sink_->Take(), testing::IsEmpty());  // only in edit mode
  control_.Set(u"EditMode", true);
  Mouse(Item(0), QEvent::MouseButtonDblClick, {5, 5});
  EXPECT_THAT(sink_->Take(), testing::ElementsAre(u"OnItemEdit()"));
  // Item 1 was added last and was current until the double click made item 0 current.
  EXPECT_EQ(control_.Get(u"ItemNo"), 0);

  for (int item : {0, 1}) {
    control_.Set(u"ItemNo", item);
    control_.Call(u"SetItemSelection", true);
  }
  // A frame has one SizePoint0, so counting them counts the selected items.
  EXPECT_EQ(form_->findChildren<QWidget*>(u"SizePoint0"_s).size(), 2);
  QWidget& page = *form_->findChild<QWidget*>(u"Page01"_s);
  // The point is clear of both items, which end at y = 50, so the page itself gets the click.
  Click(page, {200, 150});
  EXPECT_THAT(sink_->Take(), testing::ElementsAre(u"OnClick()"));
  EXPECT_EQ(form_->findChildren<QWidget*>(u"SizePoint0"_s).size(), 0);
}

TEST_F(HallMap, ColourChoiceGivesTheColourOrMinusOneWhenCancelled) {
  ui::DialogDriver user;
  // Queued before the call, because ChooseColor returns only after its dialog has been answered.
  user.Expect([](ui::Window& dialog) { dialog.Press(u"Отмена"); });
  EXPECT_EQ(control_.Call(u"ChooseColor"), -1);
  control_.Set(u"Color", 0x102030);
  EXPECT_EQ(control_.Get(u"Color"), 0x102030);
  user.Expect([](ui::Window& dialog) { dialog.Press(u"OK"); });
  // OK is pressed without choosing anything, so the result shows that the dialog opened on the
  // colour set before.
  EXPECT_EQ(control_.Call(u"ChooseColor"), 0x102030);

  user.Expect([](ui::Window& dialog) { dialog.Press(u"Отмена"); });
  EXPECT_EQ(control_.Call(u"ChooseFont"), false);
  const Variant font = control_.Get(u"Font");
  font.Set(u"Name", u"DejaVu Sans");
  font.Set(u"Italic", true);
  // Written back explicitly, so the test holds whether Get hands out the control's own font object
  // or a copy.
  control_.Set(u"Font", font);
  user.Expect([](ui::Window& dialog) { dialog.Press(u"OK"); });
  EXPECT_EQ(control_.Call(u"ChooseFont"), true);
  EXPECT_EQ(control_.Get(u"Font").Get(u"Name"), u"DejaVu Sans");  // seeded with the control's own
  EXPECT_EQ(control_.Get(u"Font").Get(u"Italic"), true);

  std::string elsewhere;
  // The join comes before the text is read, so the two threads do not touch it at the same time.
  // The error is caught inside the thread; one that escaped it would end the program.
  std::thread([&] { elsewhere = Raised([&] { control_.Get(u"ItemNo"); }); }).join();
  EXPECT_THAT(elsewhere, testing::HasSubstr("Карта зала вызывается только из потока, который её создал"));
}

// The font and colour dialogs speak Russian, as the file dialogs do, and the font dialog opens on
// the control's own font: the form's bold of 16 pixels, in the family that draws it.
TEST_F(HallMap, TheFontAndColourDialogsSpeakRussianAndOpenOnTheControlsFont) {
  // Collects the visible texts that contain three Latin letters in a row. "OK" is too short to
  // count, and "HTML:" is let through once its mnemonic mark is removed.
  const auto english = [](QWidget& dialog) {
    QStringList texts{dialog.windowTitle()};
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) texts << button->text();
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) texts << box->title();
    for (const QComboBox* list : dialog.findChildren<QComboBox*>()) texts << list->currentText();
    QStringList found;
    for (const QString& text : texts) {
      if (text.contains(QRegularExpression(u"[A-Za-z]{3}"_s)) && QString(text).remove(u'&') != u"HTML:")
        found << text;
    }
    return found;
  };
  // The family that is really drawn may be a substitute for the one asked for, so the dialog is
  // compared with this and not with the form's QFont.
  const QFontInfo drawn(form_->font());
  ui::DialogDriver user;
  user.Expect([&](ui::Window& dialog) {
    EXPECT_EQ(dialog.Widget().windowTitle(), u"Выбор шрифта");
    EXPECT_EQ(english(dialog.Widget()), QStringList());
    const QFont current = qobject_cast<QFontDialog*>(&dialog.Widget())->currentFont();
    EXPECT_EQ(current.family(), drawn.family());
    EXPECT_TRUE(current.bold());
    // The form's font is set in pixels while this check is in points, so QFontInfo supplies the
    // matching point size.
    EXPECT_EQ(current.pointSize(), drawn.pointSize()) << "16 pixels";
    dialog.Press(u"Отмена");
  });
  EXPECT_EQ(control_.Call(u"ChooseFont"), false);
  user.Expect([&](ui::Window& dialog) {
    EXPECT_EQ(dialog.Widget().windowTitle(), u"Выбор цвета");
    EXPECT_EQ(english(dialog.Widget()), QStringList());
    dialog.Press(u"Отмена");
  });
  EXPECT_EQ(control_.Call(u"ChooseColor"), -1);
}

// An automation object of the client's own, through which the tests hand a colour to SetButtonProp
// as the properties R, G and B.
struct Colour : public Automated<Colour> {
  Colour(int r, int g, int b) : r(r), g(g), b(b) {}
  static const MemberTable<Colour>& Members() {
    using Row = Member<Colour>;
    // Built on first use and shared by all Colour objects, as it holds pointers to members and no
    // values.
    static const MemberTable<Colour> table{Row::Property(1, u"R", {}, &Colour::r),
                                           Row::Property(2, u"G", {}, &Colour::g),
                                           Row::Property(3, u"B", {}, &Colour::b)};
    return table;
  }
  int32_t r, g, b;
};

TEST_F(HallMap, LabelsBlendTheirBackgroundAndRingTheirText) {
  Add(1, {10, 10, 120, 40});
  control_.Call(u"SetItemText", u"Стол 12");
  control_.Call(u"SetItemFont", control_.Get(u"Font"), 255, 255, 255);
  control_.Call(u"SetButtonProp", 6, false);
  control_.Call(u"SetButtonProp", 5, ObjectPtr(std::make_shared<Colour>(0, 0, 200)));
  control_.Call(u"SetButtonProp", 7, 255);
  control_.Call(u"SetButtonProp", 1, ObjectPtr(std::make_shared<Colour>(255, 0, 0)));
  const QImage plain = Item(0).grab().toImage();
  // The point is two pixels from the bottom-right corner of the 120 by 40 label, away from the
  // caption, so it shows the background alone.
  EXPECT_EQ(plain.pixelColor(118, 38), QColor(0, 0, 200));
  // Counts exact matches. Smoothed edge pixels have blended colours and do not count, so the
  // limits below are set low.
  const auto count = [](const QImage& image, QColor colour) {
    int pixels = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) pixels += image.pixelColor(x, y) == colour;
    }
    return pixels;
  };
  // The red is set already, but no ring is drawn until property 0 is given a width.
  EXPECT_EQ(count(plain, Qt::red), 0);
  control_.Call(u"SetButtonProp", 0, 2);
  const QImage ringed = Item(0).grab().toImage();
  EXPECT_GT(count(ringed, Qt::red), 50);
  EXPECT_GT(count(ringed, Qt::white), 20);

  control_.Call(u"SetButtonProp", 7, 0);
  // The whole form is grabbed this time, as the label alone would not show what lies beneath it.
  // The second point is 20 pixels further right and down, outside the label, and gives the bare
  // page to compare with.
  const QImage form = form_->grab().toImage();
  const QPoint corner = Item(0).mapTo(form_, QPoint(118, 38));
  EXPECT_EQ(form.pixelColor(corner), form.pixelColor(corner + QPoint(20, 20)));

  // A number in place of a font object has to raise some error; its wording is left open.
  EXPECT_THAT(Raised([&] { control_.Call(u"SetItemFont", 5, 0, 0, 0); }), testing::Ne("(nothing raised)"));

  control_.Call(u"SetButtonProp", 3, true);  // the label fits its caption
  const QSize caption = Item(0).fontMetrics().size(Qt::TextSingleLine, u"Стол 12"_s);
  EXPECT_EQ(Bounds(), QRect(QPoint(10, 10), caption));
}

TEST_F(HallMap, AHallBuiltReadBackAndBuiltAgainLooksTheSame) {
  control_.Set(u"EditMode", true);
  control_.Set(u"AlowResize", true);
  control_.Call(u"AddPicture", PngText(QColor(120, 80, 40), {40, 40}));
  const QRect tables[] = {{20, 40, 60, 30}, {110, 40, 60, 30}, {20, 110, 150, 30}};
  for (int table = 0; table < 3; ++table) {
    Add(1, tables[table]);
    control_.Call(u"SetItemText", u"Стол " + QString::number(table + 1));
    control_.Call(u"SetButtonProp", 6, false);
    control_.Call(u"SetButtonProp", 5, ObjectPtr(std::make_shared<Colour>(230, 200, 120)));
    control_.Call(u"SetButtonProp", 7, 255);
  }
  Add(4, {10, 10, 250, 170});
  control_.Call(u"SetItemText", u"Зал");
  // The hall's frame covers the tables and was added after them, so it has to go behind.
  control_.Call(u"SendItemToBack");
  Add(2, {200, 120, 1, 1});
  control_.Call(u"SetItemPicture", 1);
  DragBy(Item(1), {5, 5}, {20, 10});
  control_.Set(u"ItemNo", 0);
  control_.Call(u"SetItemSelection", true);
  ui::Screenshot(*form_, u"hallmap_editing");
  sink_->Take();

  std::vector<QRect> saved;
  for (int item = 0; item < 5; ++item) {
    control_.Set(u"ItemNo", item);
    saved.push_back(Bounds());
  }
  // Item 1 started at (110, 40) and was dragged by (20, 10).
  EXPECT_EQ(saved[1], QRect(130, 50, 60, 30));

  control_.Set(u"ItemNo", 0);
  // The handles would show in the image, and the rebuilt hall has none.
  control_.Call(u"SetItemSelection", false);
  const QImage before = form_->grab().toImage();
  // The new control is made before the old one is released, so both forms may exist for a moment.
  // From here on form_ serves just for comparison and is not dereferenced, since its control has
  // been let go.
  control_ = CreateObject(u"Hallora.ActiveFormX");
  QWidget* again = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == u"ActiveFormX" && widget->isVisible() && widget != form_) again = widget;
  }
  ASSERT_NE(again, nullptr);
  control_.Call(u"AddPicture", PngText(QColor(120, 80, 40), {40, 40}));
  for (int table = 0; table < 3; ++table) {
    Add(1, saved[table]);
    control_.Call(u"SetItemText", u"Стол " + QString::number(table + 1));
    control_.Call(u"SetButtonProp", 6, false);
    control_.Call(u"SetButtonProp", 5, ObjectPtr(std::make_shared<Colour>(230, 200, 120)));
    control_.Call(u"SetButtonProp", 7, 255);
  }
  Add(4, saved[3]);
  control_.Call(u"SetItemText", u"Зал");
  control_.Call(u"SendItemToBack");
  Add(2, saved[4]);
  control_.Call(u"SetItemPicture", 1);
  // Compares all pixels. The second control was not put into edit mode, so the match also shows
  // that the mode alone leaves no trace in the picture.
  EXPECT_TRUE(again->grab().toImage() == before);
  ui::Screenshot(*again, u"hallmap_rebuilt");
}

// Through the window, as the window system hands the mouse over: a handle's press, moves and release
// go to the handle, whatever lies beneath it. A handle edge follows the pointer, so that a press one
// dot inside the corner leaves the item one dot short of the pointer's travel.
TEST_F(HallMap, AHandleOfAReadyFrameResizesItsItemAndItsBodyMovesItFromWhereItIsPressed) {
  control_.Set(u"EditMode", true);
  control_.Set(u"AlowResize", true);
  Add(4, {10, 10, 250, 170});
  control_.Call(u"SetItemText", u"Зал");
  // Grey here and white below keep the captions from adding black pixels, which the count of
  // handles relies on.
  control_.Call(u"SetItemFont", control_.Get(u"Font"), 90, 90, 90);
  Add(1, {150, 120, 60, 30});
  control_.Call(u"SetItemText", u"Стол 5");
  control_.Call(u"SetItemFont", control_.Get(u"Font"), 255, 255, 255);
  control_.Call(u"SetButtonProp", 6, false);
  control_.Call(u"SetButtonProp", 5, ObjectPtr(std::make_shared<Colour>(60, 110, 180)));
  control_.Call(u"SetButtonProp", 7, 255);
  form_->resize(420, 320);  // room for the item to grow
  QWindow* window = form_->windowHandle();
  QWidget& page = *form_->findChild<QWidget*>(u"Page01"_s);
  const auto at = [&](QWidget& widget, QPoint point) { return widget.mapTo(form_, point); };
  // The handles as drawn: nothing else on the page is black. While the item is dragged by one of its
  // handles, its own handles follow it and those of every other selection stay hidden.
  const auto handles = [&] {
    const QImage shown = page.grab().toImage();
    int dots = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) dots += shown.pixelColor(x, y) == QColor(Qt::black);
    }
    // A handle is a square of 5 by 5 pixels, so 25 black dots make one.
    return dots / 25;
  };
  const auto drag = [&](QPoint from, QPoint by, int steps, const std::function<void()>& midway = {}) {
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= steps; ++step) {
      QTest::mouseMove(window, from + by * step / steps);
      // With 8 steps this runs after the fourth, while the button is still down.
      if (step == steps / 2 && midway) midway();
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + by);
  };
  const auto bounds = [&](int item) {
    // Leaves ItemNo on the item asked about, which matters to calls that act on the current item.
    control_.Set(u"ItemNo", item);
    return Bounds();
  };
  EXPECT_EQ(handles(), 0);
  QTest::mouseClick(window, Qt::LeftButton, {}, at(Item(1), {30, 15}));
  EXPECT_EQ(handles(), 8);
  sink_->Take();
  ui::Screenshot(*form_, u"hallmap_resize_before");

  QWidget& corner = *form_->findChild<QWidget*>(u"SizePoint4"_s);
  // No count can be -1, so a drag that skipped the midway check would fail below.
  int midway_handles = -1;
  QRect midway_bounds;
  drag(at(corner, {2, 2}), {80, 60}, 8, [&] {
    midway_handles = handles();
    midway_bounds = bounds(1);
    ui::Screenshot(*form_, u"hallmap_resize_during");
  });
  EXPECT_EQ(midway_handles, 8);
  // The handle is at (207, 147) and is pressed at (209, 149). Half the travel, (40, 30), brings
  // the edges to (249, 179), which less the corner at (150, 120) leaves 99 by 59. The full travel
  // gives 139 by 89.
  EXPECT_EQ(midway_bounds, QRect(150, 120, 99, 59));
  EXPECT_EQ(bounds(1), QRect(150, 120, 139, 89));
  EXPECT_EQ(handles(), 8);
  EXPECT_EQ(corner.pos(), QPoint(150 + 139 - 3, 120 + 89 - 3));
  // Resizing tells the drop alone: the client is not asked through OnItemDrag, and no click
  // follows.
  EXPECT_THAT(sink_->Take(), testing::ElementsAre(u"OnItemDrop(150, 120, 139, 89)"));
  ui::Screenshot(*form_, u"hallmap_resize_after");

  // The handle's outermost dot is the handle still, over the frame beneath, which stays as it is.
  drag(at(corner, {4, 4}), {-40, -30}, 6);
  // The press is at (290, 210), one dot beyond the item's edges at 289 and 209. The travel ends at
  // (250, 180), so the size is 100 by 60.
  EXPECT_EQ(bounds(1), QRect(150, 120, 100, 60));
  EXPECT_EQ(bounds(0), QRect(10, 10, 250, 170));
  EXPECT_THAT(sink_->Take(), testing::ElementsAre(u"OnItemDrop(150, 120, 100, 60)"));

  // Past the opposite corner the handle turns, and the item stays upright.
  drag(at(corner, {2, 2}), {-130, -80}, 13);
  // The pointer ends at (119, 99), past the top-left corner at (150, 120). That corner becomes the
  // bottom-right one, and the size is 150 - 119 = 31 by 120 - 99 = 21.
  EXPECT_EQ(bounds(1), QRect(119, 99, 31, 21));
  sink_->Take();

  // The body moves by the pointer's travel from where it was pressed, and the drop ends the selection.
  drag(at(Item(1), {10, 10}), {-70, -30}, 10);
  EXPECT_EQ(bounds(1), QRect(49, 69, 31, 21));
  // For an item already selected the click is told after the drop; for an unselected one it comes
  // before.
  EXPECT_THAT(sink_->Take(),
              testing::ElementsAre(u"OnItemDrag(True)", u"OnItemDrop(49, 69, 31, 21)", u"OnItemClick()"));
  EXPECT_EQ(handles(), 0);
  EXPECT_EQ(bounds(0), QRect(10, 10, 250, 170));
}

// The client may delete the item that it is told was dropped or resized, from its handler.
TEST_F(HallMap, AnItemDeletedWhenItsDropIsToldLeavesTheMapWorking) {
  control_.Set(u"EditMode", true);
  control_.Set(u"AlowResize", true);
  Add(1, {40, 40, 60, 30});
  Add(1, {150, 40, 60, 30});
  QWindow* window = form_->windowHandle();
  const auto drag = [&](QPoint from, QPoint by) {
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(window, from + by * step / 4);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + by);
  };
  // DeleteItem removes the current item, so this relies on the dropped item being current while
  // its handler runs.
  sink_->actions[u"OnItemDrop"_s] = [&] { control_.Call(u"DeleteItem"); };
  QTest::mouseClick(window, Qt::LeftButton, {}, Item(0).mapTo(form_, QPoint(30, 15)));
  QWidget& corner = *form_->findChild<QWidget*>(u"SizePoint4"_s);
  // The corner's position is worked out before the press. The reference is not used afterwards,
  // because the drop deletes the item and its handles with it.
  drag(corner.mapTo(form_, QPoint(2, 2)), {30, 20});
  QTest::mouseClick(window, Qt::LeftButton, {},
                    QPoint(20, 20));  // the events that follow reach nothing freed
  drag(Item(1).mapTo(form_, QPoint(10, 10)), {20, 30});
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_THAT(sink_->Take(),
              testing::ElementsAre(u"OnItemDrag(True)", u"OnItemClick()", u"OnItemDrop(40, 40, 89, 49)",
                                   u"OnClick()", u"OnItemDrag(True)", u"OnItemClick()",
                                   u"OnItemDrop(170, 70, 60, 30)", u"OnClick()"));
  // Neither an item nor a handle of a deleted item's frame may be left among the form's children.
  EXPECT_EQ(form_->findChildren<QWidget*>(QRegularExpression(u"^(Item|SizePoint)"_s)).size(), 0);
}

// Does without the HallMap fixture, whose constructor already connects a sink and would take the
// one place there is.
TEST(HallMapEvents, OneSinkAtATimeByItsInterface) {
  const Variant control = CreateObject(u"Hallora.ActiveFormX");
  const auto points = Query<ConnectionPoints>(control.ToObject());
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->EventInterfaces(), QStringList({u"IActiveFormXEvents"_s}));
  const auto sink = std::make_shared<RecordingSink>(*points->EventInfo(u"IActiveFormXEvents"));
  // Turns an action into its error code, or kOk when nothing is raised, so that the refusals can
  // be compared as values.
  const auto code = [](auto&& action) {
    try {
      action();
    } catch (const AutomationError& error) {
      return error.Code();
    }
    return hr::kOk;
  };
  EXPECT_EQ(code([&] { points->Advise(u"IScanerEvents", sink); }), kNoConnection);
  const uint32_t cookie = points->Advise(u"IActiveFormXEvents", sink);
  EXPECT_EQ(code([&] { points->Advise(u"IActiveFormXEvents", sink); }), kAdviseLimit);
  // A cookie that was not handed out is refused and leaves the real connection standing, which the
  // next line then ends.
  EXPECT_EQ(code([&] { points->Unadvise(cookie + 1); }), kNoConnection);
  points->Unadvise(cookie);
  // After Unadvise the place is free again. The interface may be given by its identifier as well
  // as by its name, and the new connection gets a cookie of its own.
  EXPECT_NE(points->Advise(u"{1e6438d6-da91-4b8d-ba0f-352f03c93eaf}", sink), cookie);
}

}  // namespace
}  // namespace tillon
