/*
 * Builds the form and turns Qt's mouse, key and window events into hall events for the sink. Items
 * live on notebook pages and are known by their index in `items_`, while `item_no_` is the current
 * item that a handler reads to learn which one an event concerns, so it is set before an item's
 * event goes out. Filters on the tab bar, the pages, the items and the application route input to
 * the methods below. Handlers run inside Raise and may change the form, so state found before an
 * event may no longer hold after it.
 */
#include "addins/hallmap/widgets/active_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>

#include "addins/hallmap/picture_text.h"
#include "addins/hallmap/widgets/items.h"
#include "platform/core/format.h"

namespace tillon::hallmap {
namespace {

constexpr int kFormWidth = 275;
constexpr int kFormHeight = 212;

// The order must match kEntries in the constructor and kBefore in OpenMenu, because all three are
// joined by index.
enum MenuEntry { kEdit, kRemove, kBringToFront, kSendToBack };

// The key's code as the host's keyboard numbers it: letters and digits by their capitals.
int VirtualKey(int key) {
  // Qt numbers digits and capital letters by their character codes, so they pass through
  // unchanged.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
  // F1 gives 112 and F5 gives 116.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  static const std::unordered_map<int, int> kCodes = {
      {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
      {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},    {Qt::Key_Pause, 19},
      {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},  {Qt::Key_PageUp, 33},
      {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},   {Qt::Key_Left, 37},
      {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},   {Qt::Key_Insert, 45},
      {Qt::Key_Delete, 46},
  };
  const auto code = kCodes.find(key);
  // A key outside the table gives 0, which KeyState writes as 000.
  return code == kCodes.end() ? 0 : code->second;
}

}  // namespace

// Shows the form every key of its widgets before they see it, as a form with key preview does.
class TActiveFormX::KeyPreview : public QObject {
 public:
  explicit KeyPreview(TActiveFormX& form) : form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override { return form_.PreviewKey(watched, event); }

 private:
  TActiveFormX& form_;
};

TActiveFormX::TActiveFormX(Raiser raise) : raise_(std::move(raise)) {
  setObjectName(u"ActiveFormX"_s);
  QFont form_font(u"Tahoma"_s);
  form_font.setPixelSize(16);
  form_font.setBold(true);
  setFont(form_font);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  resize(kFormWidth, kFormHeight);

  notebook_ = new QTabWidget(this);
  notebook_->setObjectName(u"FormPages"_s);
  notebook_->setDocumentMode(true);
  QFont tab_font(u"Tahoma"_s);
  tab_font.setPixelSize(11);
  tab_font.setBold(false);  // said outright, or the form's bold carries over to the tabs
  notebook_->tabBar()->setFont(tab_font);
  notebook_->tabBar()->installEventFilter(this);
  // The first page is added before the geometry is set, so that the tab bar's height hint already
  // accounts for a tab.
  AddPage();
  notebook_->setGeometry(0, 0, kFormWidth + 8, notebook_->tabBar()->sizeHint().height() + kFormHeight + 4);

  menu_ = new QMenu(this);
  menu_->setObjectName(u"PopupMenu1"_s);
  const struct {
    const char16_t* name;
    const char16_t* caption;
  } kEntries[] = {{u"doEdit", u"Изменить"},
                  {u"doRemove", u"Удалить"},
                  {u"doBringToFront", u"На передний план"},
                  {u"doSendToBack", u"На задний план"}};
  for (int entry = 0; entry < 4; ++entry) {
    QAction* action = menu_->addAction(QString::fromUtf16(kEntries[entry].caption));
    action->setObjectName(QString::fromUtf16(kEntries[entry].name));
    // Inside the class, MenuEntry names the member function, which hides the enum of the same
    // name. The index is captured by value because the loop variable is gone when the action
    // fires.
    connect(action, &QAction::triggered, this, [this, entry] { MenuEntry(entry); });
  }
  key_preview_ = new KeyPreview(*this);
  // An application filter sees events for every object and before the filters set on single
  // widgets, so PreviewKey has to pick out this form's keys itself.
  qApp->installEventFilter(key_preview_);
  Raise(HallEvent::kOnCreate);
}

// The key filter goes first, so no key is previewed during teardown. OnDestroy is raised while the
// items and the notebook still exist, so its handler can still read them.
TActiveFormX::~TActiveFormX() {
  qApp->removeEventFilter(key_preview_);
  delete key_preview_;
  Raise(HallEvent::kOnDestroy);
  RemoveAllSelections();
}

QWidget* TActiveFormX::Item(int number) const {
  // Negative numbers mean that no item is current: the -1 that AddItem leaves after an unknown
  // type ends here as null.
  if (number < 0) return nullptr;
  if (number >= int(items_.size())) throw Error(Format(u"Индекс списка вне границ (%d)", number));
  return items_[number];
}

// Needs a live widget: a null pointer would match the first deleted slot.
int TActiveFormX::ItemNumber(const QWidget* item) const {
  for (size_t number = 0; number < items_.size(); ++number) {
    if (items_[number] == item) return int(number);
  }
  return -1;
}

// The item goes on the page now showing. Its number is the end of the list, and since deletion
// leaves its slot behind, numbers are not reused: with items 0 to 2 and item 1 deleted, the next
// is 3. An unknown type such as 3 returns -1 and leaves no item current.
int TActiveFormX::AddItem(int type, int x, int y, int w, int h) {
  item_no_ = -1;
  QWidget* page = notebook_->currentWidget();
  QWidget* item = nullptr;
  switch (ItemKind(type)) {
    case ItemKind::kLabel: {
      auto* label = new TKorvelLabel(page);
      label->setFont(QApplication::font());  // its own, not the form's
      label->SetTransparent(true);
      label->SetAutoSize(false);
      item = label;
      break;
    }
    case ItemKind::kPicture: item = new QLabel(page); break;
    case ItemKind::kFrame: item = new TKorvelFrame(page); break;
    default: return -1;
  }
  item->setGeometry(x, y, w, h);
  item->installEventFilter(this);
  // Qt does not show a child added to a parent that is already visible.
  item->show();
  items_.emplace_back(item);
  item_no_ = int(items_.size()) - 1;
  item->setObjectName(u"Item%1"_s.arg(item_no_));
  return item_no_;
}

// Numbers start at 1, because the list begins with an empty pixmap at 0. Text without the mark or
// brace yields no data and raises as a broken picture does, before the list changes.
int TActiveFormX::AddPicture(const QString& text) {
  QPixmap picture;
  if (!picture.loadFromData(PictureData(text), "PNG")) throw Error(u"Данные рисунка не в формате PNG"_s);
  pictures_.push_back(picture);
  return int(pictures_.size()) - 1;
}

// The selection frame goes first, as it refers to the item. The slot is emptied rather than
// erased, so that the other items keep their numbers.
bool TActiveFormX::DeleteItem(QWidget& item) {
  const int number = ItemNumber(&item);
  if (number < 0) return false;
  Select(item, false);
  items_[number] = nullptr;
  delete &item;
  return true;
}

// There is no separate record of what is selected: an item is selected exactly while the form has
// a TResizer child that controls it.
TResizer* TActiveFormX::SelectionOf(const QWidget& item) const {
  for (QObject* child : children()) {
    auto* frame = dynamic_cast<TResizer*>(child);
    if (frame && frame->Control() == &item) return frame;
  }
  return nullptr;
}

// Keeps at most one frame per item, and repeating either request changes nothing. The resize
// permission is read when the frame is made, so a later change of AlowResize reaches only frames
// made after it.
void TActiveFormX::Select(QWidget& item, bool selected) {
  TResizer* frame = SelectionOf(item);
  if (!selected) {
    delete frame;
    return;
  }
  if (frame) return;
  frame = new TResizer(this);
  frame->SetControl(&item);
  // The frame receives a screen point, so `press_point_` must already hold the current press when
  // a drag selects the item.
  frame->SetLastPoint(item.mapToGlobal(press_point_));
  frame->SetCanResize(alow_resize_);
  // A resize by a handle ends as a drag does, but keeps the selection for the next one.
  frame->SetOnResized([this, resized = QPointer<QWidget>(&item)] {
    if (resized) RaiseDrop(*resized);
  });
}

// Qt hides a widget when its parent changes, hence the show() in both branches. On the form itself
// the item is a sibling of the notebook and must be raised to appear above it. A wrong page raises
// before the item is touched.
void TActiveFormX::PutOnPage(QWidget& item, int page) {
  if (page == -1) {
    item.setParent(this);
    item.show();
    item.raise();
    update();
    return;
  }
  if (page < 0 || page >= notebook_->count()) throw Error(Format(u"Индекс списка вне границ (%d)", page));
  item.setParent(notebook_->widget(page));
  item.show();
}

int TActiveFormX::PageHeight() const {
  return notebook_->height() - notebook_->tabBar()->sizeHint().height();
}

// Shifts the notebook up by the tab bar's height less 2, which takes the tabs out of sight when y
// is 0. With a form 212 high, a bar of 20 and a notebook of 236, the page height is 216, y becomes
// -18 and the new height 234. The old height cancels out, so repeated calls do not add up.
void TActiveFormX::MoveNotebook(int x, int y) {
  const int page_height = PageHeight();
  notebook_->setGeometry(x, y + (page_height - notebook_->height() + 2), width() + 8,
                         notebook_->height() + height() - page_height + 2);
}

// `notebook_tag_` is 1 while code changes the page, 0 at rest, and the complement of a tab's index
// between a press on that tab and its release.
void TActiveFormX::SetActivePage(int page) {
  if (page < 0 || page >= notebook_->count()) return;
  notebook_tag_ = 1;
  notebook_->setCurrentIndex(page);
  notebook_tag_ = 0;
}

// Pages are named from 1, so index 0 is Page01. The filter brings background clicks on the page to
// this form.
int TActiveFormX::AddPage() {
  auto* page = new QWidget;
  const int index = notebook_->count();
  page->setObjectName(Format(u"Page%.2d", index + 1));
  page->installEventFilter(this);
  return notebook_->addTab(page, page->objectName());
}

void TActiveFormX::SetPageVisible(int page, bool visible) {
  if (page >= 0 && page < notebook_->count()) notebook_->setTabVisible(page, visible);
}

QString TActiveFormX::KeyState(int key_code, Qt::KeyboardModifiers modifiers) {
  const auto digit = [&](Qt::KeyboardModifier modifier) { return modifiers & modifier ? u'1' : u'0'; };
  // Ctrl+A gives 065001 and Shift+F5 gives 116100.
  return Format(u"%.3d", key_code) + digit(Qt::ShiftModifier) + digit(Qt::AltModifier) +
         digit(Qt::ControlModifier);
}

// The handler writes its answer into the local variant. With no sink it stays false, so the action
// goes ahead.
bool TActiveFormX::RaiseCancellable(HallEvent event) const {
  Variant cancel(false);
  Raise(event, {&cancel, 1});
  return cancel.ToBool();
}

void TActiveFormX::RemoveAllSelections() {
  for (QObject* child : children()) {
    delete dynamic_cast<TResizer*>(child);
  }
}

void TActiveFormX::RaiseDrop(QWidget& item) {
  item_no_ = ItemNumber(&item);
  Variant bounds[] = {item.x(), item.y(), item.width(), item.height()};
  Raise(HallEvent::kOnItemDrop, bounds);
}

// The handler of OnItemDrop may delete the item, so it is deselected only if it still exists.
void TActiveFormX::DropSelection(QWidget& item) {
  QPointer<QWidget> dropped = &item;
  RaiseDrop(item);
  if (dropped) Select(*dropped, false);
}

// Shared by the tab bar, the pages and the bare form. Selections are gone before OnClick, so its
// handler sees none of the old ones.
void TActiveFormX::ClickBackground() {
  RemoveAllSelections();
  deselect_armed_ = false;
  Raise(HallEvent::kOnClick);
}

// Handles button events only and swallows them, so neither the item nor the page under it reacts.
// Moves pass through.
bool TActiveFormX::ItemMouse(QWidget& item, QEvent& event) {
  const QEvent::Type type = event.type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick) {
    return false;
  }
  const int number = ItemNumber(&item);
  const auto& mouse = static_cast<const QMouseEvent&>(event);
  const QPoint point = mouse.position().toPoint();
  switch (type) {
    case QEvent::MouseButtonPress:
      if (mouse.button() != Qt::LeftButton || !edit_mode_) return true;
      item_no_ = number;
      {
        // The handler may set this to false to forbid the drag. Without a sink it stays true and
        // the drag starts.
        Variant alow(true);
        Raise(HallEvent::kOnItemDrag, {&alow, 1});
        // Stored before Select, which maps this point to the screen for the new frame.
        press_point_ = point;
        press_global_ = mouse.globalPosition().toPoint();
        if (alow.ToBool() && !SelectionOf(item)) {
          Select(item, true);
          SelectionOf(item)->StartDrag();
        }
      }
      return true;
    case QEvent::MouseButtonRelease: {
      if (mouse.button() == Qt::RightButton) {
        menu_target_ = &item;
        return true;
      }
      if (mouse.button() != Qt::LeftButton) return true;
      if (item.rect().contains(point)) {  // a click
        if (edit_mode_ && SelectionOf(item)) {
          // Deselecting by clicks takes two: the press of the first selects the item and its
          // release arms the flag, then the release of the second drops the selection and raises
          // OnItemDrop.
          if (deselect_armed_) {
            deselect_armed_ = false;
            DropSelection(item);
          } else {
            deselect_armed_ = true;
          }
        }
        // Set again because a handler of the drop may have made another item current.
        item_no_ = number;
        Raise(HallEvent::kOnItemClick);
      }
      // Compared on the screen: the item moved with the mouse, so its own coordinates may not differ.
      if (edit_mode_ && mouse.globalPosition().toPoint() != press_global_ && SelectionOf(item)) {
        deselect_armed_ = false;
        DropSelection(item);
      }
      press_point_ = point;
      return true;
    }
    case QEvent::MouseButtonDblClick:
      if (mouse.button() != Qt::LeftButton) return true;
      if (edit_mode_) {
        item_no_ = number;
        Raise(HallEvent::kOnItemEdit);
        // Looked up after the event, since the handler may have removed the selection.
        if (TResizer* frame = SelectionOf(item)) frame->UpdatePoints();
      }
      return true;
    default: return false;
  }
}

// Every entry starts hidden and appears only if a sink is connected and its handler leaves
// `cancel` false. The target is also set here because a context menu can be opened from the
// keyboard, without a right click.
void TActiveFormX::OpenMenu(QWidget& item, QPoint global) {
  menu_target_ = &item;
  item_no_ = ItemNumber(&item);
  const QList<QAction*> entries = menu_->actions();
  for (QAction* entry : entries) entry->setVisible(false);
  if (!edit_mode_) return;
  const HallEvent kBefore[] = {HallEvent::kOnBeforeItemEdit, HallEvent::kOnBeforeItemDelete,
                               HallEvent::kOnBeforeBringToFront, HallEvent::kOnBeforeSendToBack};
  for (int entry = 0; entry < 4; ++entry) {
    Variant cancel(false);
    if (Raise(kBefore[entry], {&cancel, 1})) entries[entry]->setVisible(!cancel.ToBool());
  }
  menu_->popup(global);
}

void TActiveFormX::MenuEntry(int entry) {
  // Null if the item was deleted after the menu opened.
  QWidget* item = menu_target_;
  if (!item) return;
  item_no_ = ItemNumber(item);
  switch (entry) {
    case kEdit: Raise(HallEvent::kOnItemEdit); break;
    case kRemove:
      if (!RaiseCancellable(HallEvent::kOnItemDelete)) DeleteItem(*item);
      break;
    case kBringToFront:
      // The order changes before the event, so the handler finds it already done.
      item->raise();
      Raise(HallEvent::kOnBringToFront);
      break;
    case kSendToBack:
      item->lower();
      Raise(HallEvent::kOnSendToBack);
      break;
  }
}

// Moves the page change from press to release. A press on tab 2 stores ~2 = -3, and the release
// turns -3 back into 2. The complement keeps tab 0 apart from the resting value 0, since ~0 is -1.
// A release counts as a background click too, whether or not a tab was pressed.
bool TActiveFormX::TabBarEvent(QEvent& event) {
  QTabBar& tabs = *notebook_->tabBar();
  switch (event.type()) {
    case QEvent::MouseButtonPress: {
      const int index = tabs.tabAt(static_cast<QMouseEvent&>(event).position().toPoint());
      if (index >= 0 && notebook_tag_ != 1) notebook_tag_ = ~index;
      return true;  // a press alone never changes the page
    }
    case QEvent::MouseButtonRelease:
      if (notebook_tag_ < 0) SetActivePage(~notebook_tag_);
      ClickBackground();
      return true;
    case QEvent::KeyPress: notebook_tag_ = 0; return true;  // nor does the keyboard
    case QEvent::Wheel: return true;
    default: return false;
  }
}

// Raises OnKeyDown for each key and OnKeyPress only for keys that carry text. Returning true keeps
// the key from the widget.
bool TActiveFormX::PreviewKey(QObject* watched, QEvent* event) {
  // Qt delivers a key to the window object before the widget, so the widget test avoids previewing
  // it twice.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || replacing_) return false;
  if (watched != this && !isAncestorOf(static_cast<QWidget*>(watched))) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  Variant state(KeyState(VirtualKey(key.key()), key.modifiers()));
  Raise(HallEvent::kOnKeyDown, {&state, 1});
  if (key.text().isEmpty()) return false;
  char16_t character = key.text().front().unicode();
  if (key.modifiers() & Qt::ControlModifier && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) {
    // Ctrl+A becomes 1 and Ctrl+Z becomes 26.
    character = char16_t(key.key() - Qt::Key_A + 1);  // as a terminal's control characters
  }
  Variant code{int16_t(character)};
  Raise(HallEvent::kOnKeyPress, {&code, 1});
  const int16_t answer = code.To<int16_t>();
  if (answer == 0) return true;  // the handler swallowed the key
  // An unchanged code lets the original event continue. If the handler answers 46 to a comma's 44,
  // the widget gets a point instead, with the key and modifiers of the original press.
  if (answer == int16_t(character)) return false;
  // The handler put another key in its place, which the widget gets instead and the preview passes.
  QKeyEvent replaced(QEvent::KeyPress, key.key(), key.modifiers(), QString(QChar(char16_t(answer))));
  // The new event passes through the application filter again, and this flag stops it from being
  // previewed and replaced a second time.
  replacing_ = true;
  QCoreApplication::sendEvent(watched, &replaced);
  replacing_ = false;
  return true;
}

bool TActiveFormX::eventFilter(QObject* watched, QEvent* event) {
  if (watched == notebook_->tabBar()) return TabBarEvent(*event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  if (ItemNumber(widget) >= 0) {
    if (event->type() == QEvent::ContextMenu) {
      if (edit_mode_) OpenMenu(*widget, static_cast<QContextMenuEvent&>(*event).globalPos());
      return true;
    }
    return ItemMouse(*widget, *event);
  }
  if (notebook_->indexOf(widget) >= 0) {
    // Consumed here, or the release could travel up to the form, whose event() would raise OnClick
    // again.
    if (event->type() == QEvent::MouseButtonRelease) {
      ClickBackground();
      return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
      Raise(HallEvent::kOnDblClick);
      return true;
    }
  }
  return false;
}

bool TActiveFormX::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate: Raise(HallEvent::kOnActivate); break;
    case QEvent::WindowDeactivate: Raise(HallEvent::kOnDeactivate); break;
    case QEvent::Enter: Raise(HallEvent::kOnMouseEnter); break;
    case QEvent::Leave: Raise(HallEvent::kOnMouseLeave); break;
    case QEvent::MouseButtonRelease: ClickBackground(); return true;
    case QEvent::MouseButtonDblClick: Raise(HallEvent::kOnDblClick); return true;
    case QEvent::Move:
    case QEvent::Resize:
      // The size set in the constructor, before the form is shown, raises nothing.
      if (isVisible()) Raise(HallEvent::kOnSizeMove);
      break;
    default: break;
  }
  return QWidget::event(event);
}

void TActiveFormX::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  Raise(HallEvent::kOnPaint);
}

void TActiveFormX::resizeEvent(QResizeEvent* event) {
  // The notebook is anchored on all four sides.
  const QSize change = event->size() - event->oldSize();
  // The first resize event has no valid old size, and its difference would be the whole form.
  // Later ones carry the change over: a form going from 275 to 300 takes the notebook from 283 to
  // 308.
  if (event->oldSize().isValid()) notebook_->resize(notebook_->size() + change);
  QWidget::resizeEvent(event);
}

}  // namespace tillon::hallmap
