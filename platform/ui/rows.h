// The rows of a settings form (form.h). A form is a table:
//
//   const Rows rows = {
//       TextRow(u"ID терминала:", settings.terminal).Required(u"Не введён ID терминала"),
//       CheckRow(u"Вести журнал", settings.log).Named(u"log"),
//       FileRow(u"Имя файла:", settings.log_file).EnabledBy(u"log"),
//       IntegerRow(u"Таймаут:", {[&] { return Timeout(); }, [&](int ms) { SetTimeout(ms); }}, 0, 60000)
//           .InGroup(u"Связь"),
//   };
#pragma once

#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/io/prompts.h"

class QWidget;

namespace tillon::ui {

// Where a row's value lives: in a variable that outlives the form, or behind a getter and a setter.
// Numbers and switches bind to any integer, Boolean or enumeration variable.
template <class T>
struct Binding {
  template <class Variable>
  requires std::is_same_v<Variable, T> ||
      (std::is_integral_v<T>&& std::is_scalar_v<Variable>)Binding(Variable& variable)
      : get([&variable] { return static_cast<T>(variable); }),
        set([&variable](T value) { variable = static_cast<Variable>(value); }) {}
  Binding(std::function<T()> getter, std::function<void(T)> setter)
      : get(std::move(getter)), set(std::move(setter)) {}

  std::function<T()> get;
  std::function<void(T)> set;
};

// The live half of a row. A kind of row that is not offered here is a function that makes one.
struct Editor {
  QWidget* widget = nullptr;  // takes the row's name and the focus
  std::function<void()> load;
  std::function<void()> store;
  std::function<QString()> text;   // what the row's rules judge; needed only with rules
  std::function<void()> validate;  // optional; raises when `store` could not take the input
  QWidget* side_button = nullptr;  // optional
  bool shows_caption = false;      // otherwise the form adds a label
};

struct Row {
  struct Rule {
    std::function<bool(const QString&)> accepts;
    QString message;
    Icon icon = Icon::kError;  // of the box that shows the message
  };

  // The widget's object name; the caption when not given.
  Row Named(QStringView object_name) const;

  // Rows of one group share a frame, and rows of one tab a page.
  Row InGroup(QStringView title) const;
  Row OnTab(QStringView title) const;

  // The row is enabled only while the check box of that name is in that state.
  Row EnabledBy(QStringView check_box, bool checked = true) const;

  // The caption stands above the editor rather than beside it.
  Row CaptionAbove() const;

  // Rules for the text as typed. Those of a disabled row are not applied.
  Row Required(QStringView message, Icon icon = Icon::kError) const;
  Row Validated(std::function<bool(const QString&)> accepts, QStringView message,
                Icon icon = Icon::kError) const;

  QString caption;
  std::function<Editor()> make_editor;
  QString name, group, tab, enabling_box;
  bool enabling_state = true;
  bool caption_above = false;
  std::vector<Rule> rules;
};

using Rows = std::vector<Row>;

struct Choice {
  QString caption;
  int value;
};

inline constexpr int kLongestText = 32767;

Row TextRow(QStringView caption, Binding<QString> value, int max_length = kLongestText);
Row HiddenTextRow(QStringView caption, Binding<QString> value, int max_length = kLongestText);

// Lines are stored with CR LF between them.
Row MultiLineRow(QStringView caption, Binding<QString> value);

// A value outside the range is shown as it is and refused on storing, never quietly clamped.
Row IntegerRow(QStringView caption, Binding<int> value, int minimum = std::numeric_limits<int>::min(),
               int maximum = std::numeric_limits<int>::max());
Row CheckRow(QStringView caption, Binding<bool> value);

// A value that no choice has selects nothing, and stays as it is until the user chooses.
Row ChoiceRow(QStringView caption, Binding<int> value, std::vector<Choice> choices);
Row RadioRow(QStringView caption, Binding<int> value, std::vector<Choice> choices);

// Choices whose values count up from `first`.
std::vector<Choice> Numbered(const QStringList& captions, int first = 0);

// A path with a "..." button, whose object name is the row's with "_browse" added.
Row FileRow(QStringView caption, Binding<QString> value, PathRequest request = {});
Row SaveFileRow(QStringView caption, Binding<QString> value, PathRequest request = {});
Row FolderRow(QStringView caption, Binding<QString> value, PathRequest request = {});

}  // namespace tillon::ui
