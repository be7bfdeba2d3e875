/*
 * Turns a table of rows into laid-out editors and carries values between those editors and the
 * data bound to them. Building a form makes and places each row's editor, then links rows to the
 * check boxes that enable them. A dialog loads its form once, at the end of its constructor; OK
 * and Apply then share one path that validates, stores and runs the save callback. A refusal
 * brings the offending field into view and travels up as an exception, which becomes a message box
 * and leaves the dialog open.
 */
#include "platform/ui/form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::ui {
namespace {

constexpr int kNarrowestDialog = 380;

// Makes each tab and group when a row first names it.
class Sections {
 public:
  explicit Sections(QWidget* form) : outer_(new QVBoxLayout(form)) {
    auto* top = new QFormLayout;
    outer_->setContentsMargins({});
    outer_->addLayout(top);
    // The empty tab and group lead here, so a row that names neither needs no tab or frame.
    layouts_[{}] = top;
  }

  QFormLayout* LayoutOf(const QString& tab, const QString& group) {
    // The reference must survive the nested call through AddGroup, which may insert the tab's own
    // entry; a std::map never moves its elements. For a first row on tab A in group B, {A, B} is
    // inserted empty, {A, ""} makes the tab, and the group's frame becomes a row of that tab.
    QFormLayout*& layout = layouts_[{tab, group}];
    if (!layout) layout = new QFormLayout(group.isEmpty() ? AddTab(tab) : AddGroup(tab, group));
    return layout;
  }

 private:
  QWidget* AddTab(const QString& title) {
    if (!tabs_) outer_->addWidget(tabs_ = new QTabWidget);
    return tabs_->widget(tabs_->addTab(new QWidget, title));
  }

  QWidget* AddGroup(const QString& tab, const QString& title) {
    auto* frame = new QGroupBox(title);
    LayoutOf(tab, {})->addRow(frame);
    return frame;
  }

  QVBoxLayout* outer_;
  QTabWidget* tabs_ = nullptr;
  std::map<std::pair<QString, QString>, QFormLayout*> layouts_;
};

void AddRow(QFormLayout& layout, const Row& row, const Editor& editor) {
  // FollowEnablingBox finds a check box by this name, so a row without a name is known by its
  // caption.
  editor.widget->setObjectName(row.name.isEmpty() ? row.caption : row.name);
  auto* line = new QHBoxLayout;
  line->addWidget(editor.widget);
  if (editor.side_button) {
    editor.side_button->setObjectName(editor.widget->objectName() + u"_browse");
    line->addWidget(editor.side_button);
  }
  if (editor.shows_caption || row.caption.isEmpty()) return layout.addRow(line);
  auto* label = new QLabel(row.caption);
  label->setBuddy(editor.widget);
  if (!row.caption_above) return layout.addRow(label, line);
  layout.addRow(label);
  layout.addRow(line);
}

void ValidateRow(const Row& row, const Editor& editor) {
  for (const Row::Rule& rule : row.rules) {
    // A disabled editor is exempt from the row's rules, but its own validate below still runs.
    if (editor.widget->isEnabled() && !rule.accepts(editor.text()))
      throw RefusedInput(rule.message, rule.icon);
  }
  if (editor.validate) editor.validate();
}

void Reveal(QWidget& form, QWidget* widget) {
  for (QTabWidget* tabs : form.findChildren<QTabWidget*>()) {
    for (int page = 0; page < tabs->count(); ++page) {
      if (tabs->widget(page)->isAncestorOf(widget)) tabs->setCurrentIndex(page);
    }
  }
  widget->setFocus();
}

}  // namespace

Form::Form(const Rows& rows, QWidget* parent) : QWidget(parent) {
  Sections sections(this);
  for (const Row& row : rows) {
    fields_.push_back({row, row.make_editor()});
    AddRow(*sections.LayoutOf(row.tab, row.group), row, fields_.back().editor);
  }
  // A second pass, because a row's check box may stand further down the table.
  for (const Field& field : fields_) {
    if (!field.row.enabling_box.isEmpty()) FollowEnablingBox(field);
  }
}

void Form::FollowEnablingBox(const Field& field) {
  const auto* box = findChild<QCheckBox*>(field.row.enabling_box);
  if (!box) throw Error(u"The form has no check box " + field.row.enabling_box);
  for (QWidget* widget : {field.editor.widget, field.editor.side_button}) {
    if (!widget) continue;
    const auto follow = [widget, state = field.row.enabling_state](bool checked) {
      widget->setEnabled(checked == state);
    };
    connect(box, &QCheckBox::toggled, widget, follow);
    // The signal tells only of changes, so the starting state is applied by hand: with an
    // enabling_state of false, an unchecked box leaves the widget enabled.
    follow(box->isChecked());
  }
}

void Form::Load() {
  for (const Field& field : fields_) field.editor.load();
}

void Form::Validate() {
  for (const Field& field : fields_) {
    try {
      ValidateRow(field.row, field.editor);
    } catch (const std::exception&) {
      Reveal(*this, field.editor.widget);
      throw;
    }
  }
}

void Form::Store() {
  Validate();
  for (const Field& field : fields_) field.editor.store();
}

FormDialog::FormDialog(QStringView caption, const Rows& rows, FormOptions options)
    : QDialog(DialogParent()),
      options_(std::move(options)),
      form_(new Form(rows, this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  if (caption.isEmpty()) {
    SetBlankCaption(*this);
  } else {
    setWindowTitle(caption.toString());
  }
  if (!options_.cancel_caption.isEmpty())
    buttons_->button(QDialogButtonBox::Cancel)->setText(options_.cancel_caption);
  connect(buttons_, &QDialogButtonBox::accepted, this, &FormDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &FormDialog::reject);
  if (options_.apply_button) {
    connect(buttons_->addButton(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
  }
  auto* layout = new QVBoxLayout(this);
  // In a vertical layout a strut sets the least width, not a height.
  layout->addStrut(kNarrowestDialog);
  layout->addWidget(form_, 1);
  layout->addWidget(buttons_);
  form_->Load();
}

void FormDialog::accept() {
  if (Apply()) QDialog::accept();
}

bool FormDialog::Apply() {
  return ShowingErrors([this] {
    // Storing comes first so that save works on the new values; they stay stored if save raises.
    form_->Store();
    if (options_.save) options_.save();
  });
}

bool EditForm(QStringView caption, const Rows& rows, FormOptions options) {
  return FormDialog(caption, rows, std::move(options)).exec() == QDialog::Accepted;
}

}  // namespace tillon::ui
