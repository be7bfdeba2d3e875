/*
 * Moves values between the driver and the controls of a dialog's pages. A page joins its host's
 * list through SetOwner and reaches the driver through that list, so it must have an owner before
 * it calls GetDriver or Check. The list's UpdatePage and UpdateObject run over its pages; a
 * RowsPage passes both on to its form, whose rows are built here around bindings that read and
 * write driver properties. The remaining functions fill the host's list, wrap wide captions and
 * set controls by object name.
 */
#include "driver/dialogs/param_pages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "driver/dialogs/base_form.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {

TParamPage::TParamPage(QStringView caption, int tag) : tag_(tag) {
  setWindowTitle(caption.toString());
  setObjectName(caption.toString());
}

// Takes the page out of its list first, so a page deleted by its Qt parent leaves no dangling
// pointer in items_.
TParamPage::~TParamPage() { SetOwner(nullptr); }

// Keeps owner_ and the list's items_ in agreement, so the lists' InsertItem and RemoveItem are
// called from here. Giving a page the owner it already has moves it to the end: A, B, C becomes B,
// C, A after A is set again.
void TParamPage::SetOwner(TParamPages* list) {
  if (owner_) owner_->RemoveItem(this);
  owner_ = list;
  if (owner_) owner_->InsertItem(this);
}

const DialogContext& TParamPage::Context() const {
  if (!owner_) throw Error(u"The page belongs to no list"_s);
  return owner_->Context();
}

const IFiskora49& TParamPage::GetDriver() const { return Context().driver; }

int TParamPage::GetIndex() const { return owner_ ? owner_->GetItemIndex(this) : -1; }

void TParamPage::UpdateAllPages() {
  if (owner_) owner_->UpdatePage();
}

void TParamPage::Check(int code) const { dialogs::Check(GetDriver(), code); }

namespace {

// The caption of a check box, beside it in a label that wraps; a click on it ticks the box as a
// click on the box does, and it is greyed with the box.
class ButtonCaption : public QLabel {
 public:
  // The label takes the button's text in the initialiser, before setText({}) empties it; with the
  // order reversed the caption would be lost.
  explicit ButtonCaption(QAbstractButton* button) : QLabel(button->text()), button_(button) {
    setWordWrap(true);
    setBuddy(button);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setText({});
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The event filter reports later changes only, so the state at the start is copied here.
    setEnabled(button->isEnabled());
    button->installEventFilter(this);
  }

 protected:
  // Only observes: the event still goes on to the button. EnabledChange arrives after the change,
  // so isEnabled() already gives the new state.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::EnabledChange) setEnabled(button_->isEnabled());
    return QLabel::eventFilter(watched, event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    // A press that is dragged off the label and released outside it does nothing, as with a real
    // button.
    if (button_->isEnabled() && rect().contains(event->position().toPoint())) button_->click();
  }

 private:
  QAbstractButton* button_;
};

// The layout that holds `widget`, searched from `layout` down.
QLayout* LayoutOf(QLayout* layout, const QWidget* widget) {
  // Items that hold a widget or a spacer have no layout of their own, so the recursion ends here
  // for them.
  if (!layout) return nullptr;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == widget) return layout;
    if (QLayout* found = LayoutOf(item->layout(), widget)) return found;
  }
  return nullptr;
}

}  // namespace

RowsPage::RowsPage(QStringView caption, const ui::Rows& rows, const QStringList& notes,
                   std::function<void(RowsPage&)> defaults)
    : TParamPage(caption), form_(new ui::Form(rows)), defaults_(std::move(defaults)) {
  // The panel beside the page list is narrow: the page takes no margin of its own around the
  // form's, and a caption that leaves its editor no room stands above it.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QFormLayout* lines : form_->findChildren<QFormLayout*>())
    lines->setRowWrapPolicy(QFormLayout::WrapLongRows);
  // Makes the form a child of the page, which from then on destroys it.
  layout->addWidget(form_);
  for (const QString& note : notes) {
    auto* label = new QLabel(QString(note).replace(u"\r\n"_s, u"\n"_s));
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  // Takes up the spare height, so the rows and notes stay at the top.
  layout->addStretch();
}

void RowsPage::UpdatePage() { form_->Load(); }

void RowsPage::SetDefaults() {
  // Calling an empty std::function would throw, so a page built without defaults is left as it is.
  if (defaults_) defaults_(*this);
}

void RowsPage::UpdateObject() { form_->Store(); }

// Compares the width each control asks for with the limit: at 200, a check box wanting 260 is
// split into box and label, and one wanting exactly 200 stays whole.
void WrapLongCaptions(QWidget& page, int width) {
  for (QLabel* label : page.findChildren<QLabel*>()) {
    if (!label->wordWrap() && label->sizeHint().width() > width) label->setWordWrap(true);
  }
  // Radio buttons keep their parent, which makes them exclusive of one another.
  for (QCheckBox* button : page.findChildren<QCheckBox*>()) {
    // A box already split has no text, so a second call on the same page does not wrap it again.
    if (button->text().isEmpty() || button->sizeHint().width() <= width) continue;
    QLayout* layout = LayoutOf(button->parentWidget()->layout(), button);
    if (!layout) continue;
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins({});
    // replaceWidget hands back the layout item that held the button, and the caller must delete
    // it. The button itself survives and moves into the holder on the next line.
    delete layout->replaceWidget(button, holder);
    line->addWidget(button);
    line->addWidget(new ButtonCaption(button), 1);
  }
}

// Deleting a page makes its destructor call RemoveItem, which shortens items_; the loop therefore
// takes the front anew each time and ends when the list is empty. An iterator over items_ would be
// invalidated.
TParamPages::~TParamPages() {
  while (!items_.empty()) delete items_.front();
}

int TParamPages::GetItemIndex(const TParamPage* page) const {
  const auto found = std::ranges::find(items_, page);
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void TParamPages::InsertItem(TParamPage* page) { items_.push_back(page); }

void TParamPages::RemoveItem(TParamPage* page) { std::erase(items_, page); }

// A page made without a tag has tag 0, as RowsPage pages do, so several pages can match 0 and the
// first one wins.
int TParamPages::PageIndexByTag(int tag) const {
  const auto found = std::ranges::find(items_, tag, &TParamPage::Tag);
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void TParamPages::UpdatePage() {
  // Runs over a copy, because a page that enters or leaves the list during its update would
  // invalidate an iterator over items_.
  for (TParamPage* page : std::vector(items_)) page->UpdatePage();
}

void TParamPages::UpdateObject() {
  // A page that raises ends the loop: the pages before it have already written their values, those
  // after it have not.
  for (TParamPage* page : std::vector(items_)) page->UpdateObject();
}

void FillPageList(QListWidget& list, const TParamPages& pages) {
  constexpr int kItemHeight = 21;
  // Clearing and refilling the widget would otherwise report changes of the current row to the
  // host while the list is half built.
  const QSignalBlocker quiet(&list);
  list.clear();
  list.setUniformItemSizes(true);
  // Every entry as wide as the widest, so that the list scrolls across to the end of each.
  int width = 0;
  for (int i = 0; i < pages.GetCount(); ++i) {
    auto* item = new QListWidgetItem(Format(u"%.2d. %s", i + 1, pages.GetItem(i)->Caption()), &list);
    width = std::max(width, list.fontMetrics().horizontalAdvance(item->text()) + 8);
  }
  // A second pass, since the widest caption is known only when the first has measured them all.
  for (int i = 0; i < list.count(); ++i) list.item(i)->setSizeHint({width, kItemHeight});
}

ui::Binding<bool> BoolProperty(const IFiskora49& driver, fiskora::Property<bool> property) {
  // The capture copies the interface object, not the reference, so the binding can be used after
  // the caller's variable is gone.
  return {[=] { return driver.Get(property); }, [=](bool value) { driver.Set(property, value); }};
}

ui::Binding<QString> TextProperty(const IFiskora49& driver, fiskora::Property<QString> property) {
  return {[=] { return driver.Get(property); }, [=](QString value) { driver.Set(property, value); }};
}

ui::Row IntegerFieldRow(QStringView caption, ui::Binding<int> value, int minimum, int maximum) {
  ui::Row row = ui::IntegerRow(caption, std::move(value), minimum, maximum);
  row.make_editor = [make = row.make_editor] {
    ui::Editor editor = make();
    // Two checks in order: "12a" is refused by FieldInteger, while 300 in a row of 0 to 255 passes
    // it and goes on to the row's own range check.
    editor.validate = [range = editor.validate, text = editor.text, widget = editor.widget] {
      FieldInteger(Trim(text()), *widget);
      range();
    };
    return editor;
  };
  return row;
}

ui::Row UpDownRow(QStringView caption, ui::Binding<int> value, int minimum, int maximum, QStringView unit) {
  return {caption.toString(), [=, unit = unit.toString()] {
            auto* spin = new QSpinBox;
            spin->setRange(minimum, maximum);
            // As wide as the edit box that the up-down is attached to.
            spin->setMinimumWidth(QLineEdit().sizeHint().width());
            const auto number = [=] { return FieldInteger(spin->cleanText(), *spin); };
            // Load clamps and store writes what is shown: with a range of 1 to 30, a driver value
            // of 99 appears as 30, and the next store puts 30 into the driver. Store and validate
            // share `number`, so both refuse an emptied box.
            ui::Editor editor{.widget = spin,
                              .load = [=] { spin->setValue(std::clamp(value.get(), minimum, maximum)); },
                              .store = [=] { value.set(number()); },
                              .text = [=] { return spin->cleanText(); },
                              .validate = number};
            if (!unit.isEmpty()) editor.side_button = new QLabel(unit);
            return editor;
          }};
}

ui::Row ButtonRow(QStringView caption, std::function<void()> action) {
  return {caption.toString(), [text = caption.toString(), action] {
            auto* button = new QPushButton(text);
            // The button is also the connection's context, so the action cannot run once the
            // button is destroyed.
            QObject::connect(button, &QPushButton::clicked, button, [action] { ui::ShowingErrors(action); });
            return ui::Editor{.widget = button, .load = [] {}, .store = [] {}, .shows_caption = true};
          }};
}

ui::Row ButtonWithResultRow(QStringView caption, QStringView button_name, QStringView result,
                            std::function<void()> action) {
  const ui::Row row = {
      caption.toString(),
      [text = caption.toString(), button_name = button_name.toString(), name = result.toString(), action] {
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins({});
        auto* button = new QPushButton(text);
        button->setObjectName(button_name);
        QObject::connect(button, &QPushButton::clicked, button, [action] { ui::ShowingErrors(action); });
        auto* shown = new QLineEdit;
        shown->setObjectName(name);
        // Stops typing only; setText still works, so the action can put its result here, for
        // instance through SetControlText with this name.
        shown->setReadOnly(true);
        line->addWidget(button);
        line->addWidget(shown, 1);
        return ui::Editor{.widget = holder, .load = [] {}, .store = [] {}, .shows_caption = true};
      }};
  // The row gets a name apart from its button's: btnFind gives btnFindLine.
  return row.Named(button_name.toString() + u"Line"_s);
}

ui::Row NoteRow(QStringView text) {
  return {text.toString(), [text = text.toString()] {
            auto* label = new QLabel(QString(text).replace(u"\r\n"_s, u"\n"_s));
            label->setWordWrap(true);
            return ui::Editor{.widget = label, .load = [] {}, .store = [] {}, .shows_caption = true};
          }};
}

namespace {

template <class T>
T& Control(QWidget& page, QStringView name) {
  // Both type and name must match, so a combo box asked for as a line edit counts as missing and
  // raises.
  T* control = page.findChild<T*>(name.toString());
  if (!control) throw Error(u"The page has no control "_s + name);
  return *control;
}

}  // namespace

void SetControlText(QWidget& page, QStringView name, const QString& text) {
  if (auto* up_down = page.findChild<QSpinBox*>(name.toString())) {
    // The spin box holds the number to its range: 500 in a box of 0 to 100 becomes 100.
    up_down->setValue(StrToInt(text));
    return;
  }
  Control<QLineEdit>(page, name).setText(text);
}

void SetControlChecked(QWidget& page, QStringView name, bool checked) {
  // Looks for the common base class, so check boxes and radio buttons are both found.
  Control<QAbstractButton>(page, name).setChecked(checked);
}

void SetControlIndex(QWidget& page, QStringView name, int index) {
  Control<QComboBox>(page, name).setCurrentIndex(index);
}

}  // namespace tillon::driver::dialogs
