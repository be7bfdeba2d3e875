// The page framework of the driver's settings, connection and service windows: a page is a borderless
// widget that shows the driver's values (UpdatePage) and writes them back (UpdateObject); its host
// holds the pages in a TParamPages list over one driver interface.
#pragma once

#include <QPointer>
#include <QWidget>
#include <limits>
#include <vector>

#include "driver/automation/fiskora_dialogs.h"
#include "platform/ui/form.h"

class QListWidget;

namespace tillon::driver::dialogs {

class TParamPages;

class TParamPage : public QWidget {
 public:
  // The caption names the page in its host's list; the tag lets a host pick it by a code.
  explicit TParamPage(QStringView caption, int tag = 0);
  ~TParamPage() override;

  // A one-line description; none by default.
  virtual QString GetInfo() const { return {}; }
  // The driver's current values into the controls.
  virtual void UpdatePage() {}
  // What the host's "По умолчанию" does on this page; nothing by default.
  virtual void SetDefaults() {}
  // The values shown into the driver's properties. Raises when a control holds no valid value.
  virtual void UpdateObject() {}

  QString Caption() const { return windowTitle(); }
  int Tag() const { return tag_; }

  // The list that holds the page; none leaves only.
  void SetOwner(TParamPages* list);
  TParamPages* Owner() const { return owner_; }
  // Raises Error while the page is in no list.
  const IFiskora49& GetDriver() const;
  const DialogContext& Context() const;
  int GetIndex() const;
  // Every page of the owner list shows the driver's values again.
  void UpdateAllPages();
  void Check(int code) const;

 protected:
  QPointer<QWidget> focused_;  // EnableButtons' memory

 private:
  int tag_;
  TParamPages* owner_ = nullptr;
};

// A page whose controls are a table of rows bound to the driver's properties (platform/ui/rows.h).
class RowsPage : public TParamPage {
 public:
  // `notes` are fixed labels below the rows; `defaults` is what "По умолчанию" does.
  RowsPage(QStringView caption, const ui::Rows& rows, const QStringList& notes = {},
           std::function<void(RowsPage&)> defaults = {});

  void UpdatePage() override;
  void SetDefaults() override;
  void UpdateObject() override;

  ui::Form& Body() const { return *form_; }

 private:
  ui::Form* form_;
  std::function<void(RowsPage&)> defaults_;
};

class TParamPages {
 public:
  explicit TParamPages(DialogContext context) : context_(std::move(context)) {}
  // Destroys the pages still in it.
  ~TParamPages();
  TParamPages(const TParamPages&) = delete;
  TParamPages& operator=(const TParamPages&) = delete;

  const IFiskora49& Driver() const { return context_.driver; }
  const DialogContext& Context() const { return context_; }

  int GetCount() const { return static_cast<int>(items_.size()); }
  TParamPage* GetItem(int index) const { return items_.at(index); }
  int GetItemIndex(const TParamPage* page) const;
  void InsertItem(TParamPage* page);
  void RemoveItem(TParamPage* page);
  // The first index whose page has that tag, else -1.
  int PageIndexByTag(int tag) const;
  // Each page in list order.
  void UpdatePage();
  void UpdateObject();

  int PageIndex = -1;

 private:
  DialogContext context_;
  std::vector<TParamPage*> items_;
};

// The list of a dialog's pages: one entry a page, "%.2d. %s" with its number counted from 1 and its
// caption, each drawn as its plain text in a row 21 pixels high. Emits no signal.
void FillPageList(QListWidget& list, const TParamPages& pages);

// Bindings of rows to the driver's properties.
template <class T>
ui::Binding<int> IntProperty(const IFiskora49& driver, fiskora::Property<T> property) {
  return {[=] { return static_cast<int>(driver.Get(property)); },
          [=](int value) { driver.Set(property, static_cast<T>(value)); }};
}
ui::Binding<bool> BoolProperty(const IFiskora49& driver, fiskora::Property<bool> property);
ui::Binding<QString> TextProperty(const IFiskora49& driver, fiskora::Property<QString> property);

// An edit box whose text must be a whole number within the range; other text is refused naming the
// field (FieldInteger).
ui::Row IntegerFieldRow(QStringView caption, ui::Binding<int> value,
                        int minimum = std::numeric_limits<int>::min(),
                        int maximum = std::numeric_limits<int>::max());
// An edit box with an up-down control: a driver value outside the range shows as the nearest end, as
// the up-down gives it; a value outside it cannot be typed, and an emptied box is refused as
// IntegerFieldRow refuses it. A `unit` stands after the box.
ui::Row UpDownRow(QStringView caption, ui::Binding<int> value, int minimum, int maximum,
                  QStringView unit = {});

// A push button among the rows, which runs `action` with errors shown.
ui::Row ButtonRow(QStringView caption, std::function<void()> action);
// A button named `button` with a read-only line beside it named `result`, in which its action tells
// what it found.
ui::Row ButtonWithResultRow(QStringView caption, QStringView button, QStringView result,
                            std::function<void()> action);
// A fixed text among the rows.
ui::Row NoteRow(QStringView text);

// Lets a caption wider than `width` wrap: a label's lines, or a check box's caption in a label
// beside it that ticks the box when clicked.
void WrapLongCaptions(QWidget& page, int width);

// What "По умолчанию" puts into a page's controls, found by their object names.
void SetControlText(QWidget& page, QStringView name, const QString& text);
void SetControlChecked(QWidget& page, QStringView name, bool checked);
void SetControlIndex(QWidget& page, QStringView name, int index);

}  // namespace tillon::driver::dialogs
