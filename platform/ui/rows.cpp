/*
 * Describes form rows as plain values that hold no widgets yet. Each row carries a make_editor
 * function, which creates the widgets when called and returns closures that load, store, read or
 * check them. The closures hold copies of the bindings and choices but bare pointers to the
 * widgets, so they may run only while the widgets live. The widgets are made without a parent, and
 * the caller of make_editor has to adopt them.
 */
#include "platform/ui/rows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::ui {
namespace {

using Chooser = std::optional<QString> (*)(const PathRequest&);

// The row is taken by value, so the chained calls change a copy and the row they start from stays
// as it was. The member pointer lets one function fill any of the QString fields.
Row With(Row row, QString Row::*field, QStringView text) {
  row.*field = text.toString();
  return row;
}

// Although `value` is a reference, [=] copies the Binding itself, so the closures do not depend on
// the caller's variable after the return.
Editor LineEditor(QLineEdit* edit, const Binding<QString>& value) {
  return {.widget = edit,
          .load = [=] { edit->setText(value.get()); },
          .store = [=] { value.set(edit->text()); },
          .text = [=] { return edit->text(); }};
}

Row LineRow(QStringView caption, Binding<QString> value, int max_length, QLineEdit::EchoMode echo) {
  return {caption.toString(), [=] {
            auto* edit = new QLineEdit;
            // The limit also applies to loaded text: a longer value is cut on loading, and storing
            // then writes the cut text back.
            edit->setMaxLength(max_length);
            edit->setEchoMode(echo);
            return LineEditor(edit, value);
          }};
}

Row PathRow(QStringView caption, Binding<QString> value, PathRequest request, Chooser choose) {
  return {caption.toString(), [=] {
            auto* edit = new QLineEdit;
            auto* button = new QToolButton;
            button->setText(u"..."_s);
            const auto browse = [=] {
              // The captured request is copied for each click, so a path typed once does not
              // replace the original start, which serves again whenever the field is empty. A
              // cancelled choice leaves the field alone.
              PathRequest from_here = request;
              if (!edit->text().isEmpty()) from_here.start = edit->text();
              if (const auto path = choose(from_here)) edit->setText(*path);
            };
            // With `edit` as the context object, Qt drops the connection when the field is
            // destroyed, and the closure cannot reach a dead widget.
            QObject::connect(button, &QToolButton::clicked, edit, [=] { ShowingErrors(browse); });
            Editor editor = LineEditor(edit, value);
            editor.side_button = button;
            return editor;
          }};
}

int IntegerIn(const QString& text, int minimum, int maximum) {
  const int number = StrToInt(Trim(text));
  // Both ends belong to the range: with 0 and 60000, the input 60000 passes and 60001 raises.
  if (number < minimum || number > maximum) {
    throw Error(u"Значение должно быть в диапазоне от %1 до %2"_s.arg(minimum).arg(maximum));
  }
  return number;
}

// For choices with the values 5, 7 and 9, the value 7 gives 1 and 8 gives -1. Of equal values the
// first is found. Both the drop-down list and CheckOnly take -1 as no selection.
int IndexOf(const std::vector<Choice>& choices, int value) {
  const auto found = std::ranges::find(choices, value, &Choice::value);
  return found == choices.end() ? -1 : static_cast<int>(found - choices.begin());
}

// An exclusive group does not let its checked button be unchecked, so exclusivity is lifted for
// the loop. The id -1 matches no button here and clears them all.
void CheckOnly(QButtonGroup& group, int id) {
  group.setExclusive(false);
  for (QAbstractButton* button : group.buttons()) button->setChecked(group.id(button) == id);
  group.setExclusive(true);
}

}  // namespace

Row Row::Named(QStringView object_name) const { return With(*this, &Row::name, object_name); }
Row Row::InGroup(QStringView title) const { return With(*this, &Row::group, title); }
Row Row::OnTab(QStringView title) const { return With(*this, &Row::tab, title); }

Row Row::EnabledBy(QStringView check_box, bool checked) const {
  Row row = With(*this, &Row::enabling_box, check_box);
  row.enabling_state = checked;
  return row;
}

Row Row::CaptionAbove() const {
  Row row = *this;
  row.caption_above = true;
  return row;
}

Row Row::Required(QStringView message, Icon icon) const {
  // The text is not trimmed, so a single space counts as filled in.
  return Validated([](const QString& text) { return !text.isEmpty(); }, message, icon);
}

Row Row::Validated(std::function<bool(const QString&)> accepts, QStringView message, Icon icon) const {
  Row row = *this;
  // Rules add up in the order of the calls; a later one does not replace an earlier one.
  row.rules.push_back({std::move(accepts), message.toString(), icon});
  return row;
}

Row TextRow(QStringView caption, Binding<QString> value, int max_length) {
  return LineRow(caption, std::move(value), max_length, QLineEdit::Normal);
}

Row HiddenTextRow(QStringView caption, Binding<QString> value, int max_length) {
  return LineRow(caption, std::move(value), max_length, QLineEdit::Password);
}

Row MultiLineRow(QStringView caption, Binding<QString> value) {
  return {caption.toString(), [=] {
            auto* edit = new QPlainTextEdit;
            // Otherwise Tab would be typed into the text, and the keyboard could not leave the
            // field with it.
            edit->setTabChangesFocus(true);
            const auto text = [=] {
              // The raw text separates paragraphs with U+2029, so two lines "a" and "b" come out
              // as "a", CR LF, "b". Unlike toPlainText(), it keeps non-breaking spaces as they
              // are.
              return edit->document()->toRawText().replace(QChar::ParagraphSeparator, u"\r\n"_s);
            };
            return Editor{.widget = edit,
                          .load = [=] { edit->setPlainText(value.get()); },
                          .store = [=] { value.set(text()); },
                          .text = text};
          }};
}

Row IntegerRow(QStringView caption, Binding<int> value, int minimum, int maximum) {
  return {caption.toString(), [=] {
            auto* edit = new QLineEdit;
            // Shared by `store` and `validate`, so both refuse the same input; `validate` drops
            // the number and writes nothing.
            const auto number = [=] { return IntegerIn(edit->text(), minimum, maximum); };
            return Editor{.widget = edit,
                          .load = [=] { edit->setText(QString::number(value.get())); },
                          .store = [=] { value.set(number()); },
                          .text = [=] { return edit->text(); },
                          .validate = number};
          }};
}

Row CheckRow(QStringView caption, Binding<bool> value) {
  // `caption` is only a view and may be gone by the time the editor is made, so the closure keeps
  // a string of its own.
  return {caption.toString(), [value, text = caption.toString()] {
            auto* box = new QCheckBox(text);
            return Editor{.widget = box,
                          .load = [=] { box->setChecked(value.get()); },
                          .store = [=] { value.set(box->isChecked()); },
                          .shows_caption = true};
          }};
}

Row ChoiceRow(QStringView caption, Binding<int> value, std::vector<Choice> choices) {
  return {caption.toString(), [=] {
            auto* list = new QComboBox;
            // Adding the first item selects it, so `load` must run before `store`, or the first
            // choice would overwrite a value that the user never touched.
            for (const Choice& choice : choices) list->addItem(choice.caption);
            return Editor{.widget = list,
                          .load = [=] { list->setCurrentIndex(IndexOf(choices, value.get())); },
                          .store =
                              [=] {
                                // The index is -1 while nothing is selected; the check keeps it
                                // from indexing `choices` and leaves the bound value alone.
                                if (list->currentIndex() >= 0) value.set(choices[list->currentIndex()].value);
                              },
                          .text = [=] { return list->currentText(); }};
          }};
}

Row RadioRow(QStringView caption, Binding<int> value, std::vector<Choice> choices) {
  return {caption.toString(), [=] {
            auto* panel = new QWidget;
            auto* group = new QButtonGroup(panel);
            auto* layout = new QVBoxLayout(panel);
            layout->setContentsMargins({});
            for (const Choice& choice : choices) {
              auto* button = new QRadioButton(choice.caption);
              // The count is read before the button is added, so the ids run 0, 1, 2 and equal the
              // positions in `choices`, on which `load` and `store` rely. Adding to the layout
              // first would shift them by one.
              group->addButton(button, layout->count());
              layout->addWidget(button);
            }
            return Editor{
                .widget = panel,
                .load = [=] { CheckOnly(*group, IndexOf(choices, value.get())); },
                .store =
                    [=] {
                      if (group->checkedId() >= 0) value.set(choices[group->checkedId()].value);
                    },
                .text = [=] { return group->checkedButton() ? group->checkedButton()->text() : QString(); }};
          }};
}

std::vector<Choice> Numbered(const QStringList& captions, int first) {
  std::vector<Choice> choices;
  // The captions "A" and "B" with `first` 3 get the values 3 and 4.
  for (const QString& caption : captions) choices.push_back({caption, first++});
  return choices;
}

Row FileRow(QStringView caption, Binding<QString> value, PathRequest request) {
  return PathRow(caption, std::move(value), std::move(request), ChooseFileToOpen);
}

Row SaveFileRow(QStringView caption, Binding<QString> value, PathRequest request) {
  return PathRow(caption, std::move(value), std::move(request), ChooseFileToSave);
}

Row FolderRow(QStringView caption, Binding<QString> value, PathRequest request) {
  return PathRow(caption, std::move(value), std::move(request), ChooseFolder);
}

}  // namespace tillon::ui
