// The hall map form: a notebook of pages on which the host places items, and the mouse editing
// of those items in edit mode. It raises its events through `Raise`, on the application's thread,
// while the member or the mouse action that causes them runs.
#pragma once

#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <vector>

#include "addins/hallmap/events.h"
#include "addins/hallmap/widgets/resizer.h"
#include "platform/automation/dispatch.h"

namespace tillon::hallmap {

enum class ItemKind { kLabel = 1, kPicture = 2, kFrame = 4 };

class TActiveFormX : public QWidget {
 public:
  // `raise` delivers an event to the sink, if one is connected, and says whether one is.
  using Raiser = std::function<bool(HallEvent event, Args args)>;

  explicit TActiveFormX(Raiser raise);
  ~TActiveFormX() override;

  // The items by number; a deleted one is null. Raises Error for a number beyond the list, and
  // gives null for a negative one.
  QWidget* Item(int number) const;
  QWidget* CurrentItem() const { return Item(item_no_); }
  int ItemNumber(const QWidget* item) const;

  int ItemNo() const { return item_no_; }
  void SetItemNo(int number) { item_no_ = number; }

  int AddItem(int type, int x, int y, int w, int h);
  int AddPicture(const QString& text);
  // False when `number` names no picture.
  bool PictureFits(int number) const { return number >= 1 && number < int(pictures_.size()); }
  const QPixmap& Picture(int number) const { return pictures_[number]; }
  bool DeleteItem(QWidget& item);
  void Select(QWidget& item, bool selected);
  TResizer* SelectionOf(const QWidget& item) const;
  void PutOnPage(QWidget& item, int page);  // -1: the form itself, above every page
  void MoveNotebook(int x, int y);

  bool EditMode() const { return edit_mode_; }
  void SetEditMode(bool on) { edit_mode_ = on; }
  bool AlowResize() const { return alow_resize_; }
  void SetAlowResize(bool on) { alow_resize_ = on; }
  bool ShowTabs() const { return show_tabs_; }
  void SetShowTabs(bool on) { show_tabs_ = on; }
  int ActivePage() const { return notebook_->currentIndex(); }
  void SetActivePage(int page);
  int AddPage();
  void SetPageVisible(int page, bool visible);
  QTabWidget& Notebook() const { return *notebook_; }

  // The text of OnKeyDown: the key code in at least three digits, then Shift, Alt and Ctrl as 1 or 0.
  static QString KeyState(int key_code, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool Raise(HallEvent event, Args args = {}) const { return raise_(event, args); }
  bool RaiseCancellable(HallEvent event) const;
  bool ItemMouse(QWidget& item, QEvent& event);
  bool TabBarEvent(QEvent& event);
  bool PreviewKey(QObject* watched, QEvent* event);
  void ClickBackground();
  void RemoveAllSelections();
  void RaiseDrop(QWidget& item);  // OnItemDrop with the item's bounds
  void DropSelection(QWidget& item);
  void OpenMenu(QWidget& item, QPoint global);
  void MenuEntry(int entry);
  int PageHeight() const;

  class KeyPreview;

  Raiser raise_;
  KeyPreview* key_preview_ = nullptr;
  QTabWidget* notebook_;
  QMenu* menu_;
  std::vector<QPointer<QWidget>> items_;
  std::vector<QPixmap> pictures_{QPixmap()};
  int item_no_ = 0;
  bool edit_mode_ = false;
  bool alow_resize_ = false;
  bool show_tabs_ = false;
  int notebook_tag_ = 0;
  QPoint press_point_;  // in the pressed item's coordinates
  QPoint press_global_;
  QPointer<QWidget> menu_target_;
  bool deselect_armed_ = false;
  bool replacing_ = false;  // a key that OnKeyPress replaced is on its way
};

}  // namespace tillon::hallmap
