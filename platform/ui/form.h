#pragma once

#include <QDialog>
#include <QWidget>

#include "platform/ui/rows.h"

class QDialogButtonBox;

namespace tillon::ui {

// A table of rows as a widget: a page of a larger window, or the body of a FormDialog. Rows on no tab
// stand above the tabs.
class Form : public QWidget {
 public:
  explicit Form(const Rows& rows, QWidget* parent = nullptr);

  // Shows the bound values. A new form is blank until then.
  void Load();

  // Raises the message of the first refused row, which gets the focus.
  void Validate();

  // Validates every row and only then writes them, in the table's order.
  void Store();

 private:
  struct Field {
    Row row;
    Editor editor;
  };

  void FollowEnablingBox(const Field& field);

  std::vector<Field> fields_;
};

struct FormOptions {
  // Runs after the rows are stored. When it raises, the error is shown and the dialog stays open.
  std::function<void()> save;
  bool apply_button = false;
  // The Cancel button's text where the window's template names it so; empty: the standard button's
  // translated text.
  QString cancel_caption;
};

// A loaded form over OK and Cancel. Making one raises NoDisplayError when there is no display.
class FormDialog : public QDialog {
 public:
  FormDialog(QStringView caption, const Rows& rows, FormOptions options = {});

  Form& Body() const { return *form_; }
  QDialogButtonBox& Buttons() const { return *buttons_; }

  void accept() override;

 private:
  bool Apply();

  FormOptions options_;
  Form* form_;
  QDialogButtonBox* buttons_;
};

// Runs a FormDialog. True after OK; Cancel stores nothing.
bool EditForm(QStringView caption, const Rows& rows, FormOptions options = {});

}  // namespace tillon::ui
