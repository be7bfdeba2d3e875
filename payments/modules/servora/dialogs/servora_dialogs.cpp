// Servora's dialogs: the settings, and the service list, value prompt, client registration,
// template list and template parameters of a service payment.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include "payments/kit/settings_file.h"
#include "payments/modules/servora/dialogs.h"
#include "platform/core/code_page.h"
#include "platform/core/export.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace tillon::servora {
namespace {

constexpr qsizetype kHeaderTaken = 99;

// Settings and prompts carry ANSI bytes while the widgets work with QString; T and B convert at
// that border, one in each direction.
QString T(const QByteArray& bytes) { return FromAnsi(bytes); }
QByteArray B(const QString& text) { return ToAnsi(text); }

// The dialogs' refusals: "Ошибка" over the text and an OK button, with no icon.
void Refuse(QWidget* owner, QStringView text) {
  (void)owner;
  ui::ShowMessage(u"Ошибка", text);
}

// A settings text, cut on OK to `longest` characters.
ui::Binding<QString> Text(QByteArray& field, qsizetype longest) {
  // Both lambdas hold a reference to the field, so the settings object must outlive the form that
  // uses the binding. The cut counts characters of the QString, before the conversion to bytes.
  return {[&field] { return T(field); },
          [&field, longest](const QString& text) { field = B(text.left(longest)); }};
}

// The header, whose lines end in a line feed alone whatever the edit gives.
ui::Binding<QString> Lines(QByteArray& field, qsizetype longest) {
  // The line ends are replaced before the cut, so that a line break counts as one character:
  // "a\r\nb" uses three of the allowed characters, not four.
  return {[&field] { return T(field); },
          [&field, longest](QString text) { field = B(text.replace(u"\r\n"_s, u"\n"_s).left(longest)); }};
}

// The characters of a number's edit that OK takes, and so all the edit holds.
constexpr int kNumberTaken = 99;

// A number as "%d"; a text with none gives `fallback`.
ui::Binding<QString> Number(int32_t& field, int32_t fallback) {
  return {[&field] { return QString::number(field); },
          [&field, fallback](const QString& text) {
            // For the storage days, whose fallback is 30, "abc" is stored as 30. A number too big
            // for 32 bits would end the same way, which is why NumberRow refuses it beforehand.
            field = payments::ReadSettingInteger(B(text), kNumberTaken).value_or(fallback);
          }};
}

// A number's edit, whose number, when it holds one, must fit the setting's 32 bits: refused with
// `too_big` otherwise, rather than stored as another number.
ui::Row NumberRow(QStringView caption, ui::Binding<QString> value, QStringView too_big) {
  return ui::TextRow(caption, std::move(value), kNumberTaken)
      .Validated(
          [](const QString& text) {
            // The pattern only asks whether a number begins here: blanks, an optional sign, one
            // digit. "abc" does not match and passes, to get the fallback later; "3000000000"
            // matches but exceeds 2147483647, so it has no value and is refused.
            static const QRegularExpression number(u"^[ \\t]*[-+]?[0-9]"_s);
            return !number.match(text).hasMatch() ||
                   payments::ReadSettingInteger(B(text), kNumberTaken).has_value();
          },
          too_big, ui::Icon::kNone);
}

// A label that names the edit beside it, for the keyboard and for whoever drives the dialog.
QLineEdit* AddEdit(QFormLayout& form, QStringView caption, QWidget* parent) {
  // Edit and label become children of `parent`, which deletes them. The returned pointer is
  // therefore good for as long as the dialog lives and must not be deleted by the caller.
  auto* edit = new QLineEdit(parent);
  auto* label = new QLabel(caption.toString(), parent);
  label->setBuddy(edit);
  form.addRow(label, edit);
  return edit;
}

// "OK" and "Cancel" as the dialog's templates name them, whatever the translation of standard buttons.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  // The buttons are left unconnected: each dialog connects them itself, so that it can check its
  // edits before it accepts. OK is the default button, so Enter goes through the same check.
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
  buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  return buttons;
}

// Asks for a single value. An empty edit is refused and the dialog stays open, so after acceptance
// Value is never empty, though it may consist of blanks.
class ValueDialog : public QDialog {
 public:
  explicit ValueDialog(const QString& label) {
    ui::SetBlankCaption(*this);
    auto* caption = new QLabel(label, this);
    edit_ = new QLineEdit(this);
    caption->setBuddy(edit_);
    auto* buttons = OkCancel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      if (edit_->text().isEmpty()) return Refuse(this, u"Введите значение");
      accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(300);
  }
  QString Value() const { return edit_->text(); }

 private:
  QLineEdit* edit_;
};

// The row number is the answer: rows are filled in the order of `services` and sorting is not
// switched on, so row 2 is services[2]. Switching sorting on would break that link. The credit
// button answers kCreditRepayment instead of a row.
class ServiceListDialog : public QDialog {
 public:
  explicit ServiceListDialog(const ServiceList& services) {
    setWindowTitle(u"Выберите оплату:"_s);
    // A report with grid lines, whole rows selected one at a time and columns that can be moved.
    list_ = new QTableWidget(0, 7, this);
    list_->setObjectName(u"services"_s);
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    // Moving a column changes only where it is shown; the selection is by whole rows, so the
    // answer is not affected.
    list_->horizontalHeader()->setSectionsMovable(true);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->setHorizontalHeaderLabels(
        {u"№"_s, u"Доступ"_s, u"Тип"_s, u"Процент"_s, u"Мин.комиссия"_s, u"Наименование"_s, u"Статус"_s});
    const int widths[] = {46, 75, 46, 80, 75, 200, 70};
    // The widths go with the header labels by position and add up to 592 pixels, which the window
    // size below builds on.
    for (int column = 0; column < 7; ++column) list_->setColumnWidth(column, widths[column]);
    // The rows must exist before the loop, because setItem ignores a cell outside the table.
    list_->setRowCount(static_cast<int>(services.size()));
    int row = 0;
    for (const ServiceItem& service : services) {
      int column = 0;
      // The order of these pointers is the order of the columns. A new column needs its place
      // here, in the labels, in the widths and in both counts of 7.
      for (const QByteArray* text : {&service.oper_code, &service.dostup, &service.type, &service.proc,
                                     &service.komiss, &service.name, &service.status}) {
        list_->setItem(row, column++, new QTableWidgetItem(T(*text)));
      }
      ++row;
    }
    auto* choose = new QPushButton(u"Выбрать"_s, this);
    auto* cancel = new QPushButton(u"Отмена"_s, this);
    auto* credit = new QPushButton(u"Оплата кредита"_s, this);
    // Enter acts as "Выбрать", so that it never hands over an unset choice.
    choose->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(credit);
    buttons->addStretch();
    buttons->addWidget(choose);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, [this] {
      // With single selection of whole rows this holds one index or none. None can happen when the
      // list is empty or nothing was clicked, and then the dialog stays open.
      const QModelIndexList selected = list_->selectionModel()->selectedRows();
      if (selected.isEmpty()) return Refuse(this, u"Не выбран сервис провайдер");
      chosen_ = selected.front().row();
      accept();
    });
    connect(credit, &QPushButton::clicked, this, [this] {
      chosen_ = kCreditRepayment;
      accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every column in sight.
    const QMargins margins = layout->contentsMargins();
    // 640 is the least width. With a frame of 1 and side margins of 9 the columns need 592 + 2 +
    // 18 = 612, so 640 is used; wider frames or margins make the window grow instead of hiding a
    // column.
    resize(std::max(640, list_->horizontalHeader()->length() + 2 * list_->frameWidth() + margins.left() +
                             margins.right()),
           400);
  }
  // Means something only after acceptance. A cancelled dialog still holds the initial
  // kCreditRepayment, so the result of exec must be checked first.
  int Chosen() const { return chosen_; }

 private:
  QTableWidget* list_;
  int chosen_ = kCreditRepayment;
};

// Collects the data of a new client. OK checks the fields from top to bottom and shows one message
// at a time; Client is to be read only after acceptance, when the rules of Refusal hold.
class RegistrationDialog : public QDialog {
 public:
  RegistrationDialog() {
    setWindowTitle(u"Регистрация клиента"_s);
    auto* form = new QFormLayout;
    phone_ = AddEdit(*form, u"Номер телефона:", this);
    fam_ = AddEdit(*form, u"Фамилия:", this);
    name_ = AddEdit(*form, u"Имя:", this);
    sname_ = AddEdit(*form, u"Отчество:", this);
    kind_ = new QComboBox(this);
    // Editable, so a type outside the four listed can be typed in.
    kind_->setEditable(true);
    kind_->addItems({u"01"_s, u"02"_s, u"03"_s, u"04"_s});
    kind_->setInsertPolicy(QComboBox::InsertAlphabetically);
    // addItems selects the first entry by itself. Clearing the selection leaves the text empty, so
    // Refusal makes the cashier give a type instead of letting "01" through unnoticed.
    kind_->setCurrentIndex(-1);
    auto* kind_label = new QLabel(u"Тип документа:"_s, this);
    kind_label->setBuddy(kind_);
    form->addRow(kind_label, kind_);
    series_ = AddEdit(*form, u"Серия документа:", this);
    number_ = AddEdit(*form, u"Номер документа:", this);
    issued_by_ = AddEdit(*form, u"Кем выдан документ:", this);
    issued_on_ = AddEdit(*form, u"Дата выдачи документа(ДДММГГГГ):", this);
    born_on_ = AddEdit(*form, u"Дата рождения(ДДММГГГГ):", this);
    born_in_ = AddEdit(*form, u"Место рождения:", this);
    citizenship_ = AddEdit(*form, u"Гражданство:", this);
    address_ = new QPlainTextEdit(this);
    auto* address_label =
        new QLabel(u"Адрес места регистрации (обязателен для платежей больше 15000):"_s, this);
    address_label->setWordWrap(true);
    address_label->setBuddy(address_);
    form->addRow(address_label, address_);
    auto* buttons = OkCancel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      if (const std::optional<QString> refusal = Refusal()) return Refuse(this, *refusal);
      accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(560);
  }

  // The texts are handed over as typed, without trimming. The address is the one field that can
  // hold several lines, which toPlainText separates by line feeds. The designated initialisers
  // must keep the order in which ClientForm declares its members.
  ClientForm Client() const {
    return {.phone = B(phone_->text()),
            .fam = B(fam_->text()),
            .name = B(name_->text()),
            .sname = B(sname_->text()),
            .kd = B(kind_->currentText()),
            .sd = B(series_->text()),
            .nd = B(number_->text()),
            .gd = B(issued_by_->text()),
            .dd = B(issued_on_->text()),
            .dr = B(born_on_->text()),
            .mr = B(born_in_->text()),
            .cs = B(citizenship_->text()),
            .amr = B(address_->toPlainText())};
  }

 private:
  // The first field that fails its rule, in the form's order.
  std::optional<QString> Refusal() const {
    // The rules count characters and do not look at what they are. A date must have exactly eight:
    // "01021990" passes, while "01.02.1990" has ten and is refused.
    const auto length = [](const QString& text) { return text.size(); };
    // Every condition is worked out when the table is built; the loop then takes the first that
    // failed. With both the phone and the surname missing, the phone is named first, so the order
    // here should follow the form.
    const struct {
      bool passes;
      const char16_t* message;
    } rules[] = {
        {length(phone_->text()) == 10, u"Введите номер телефона"},
        {length(fam_->text()) >= 2, u"Введите фамилию"},
        {length(name_->text()) >= 2, u"Введите имя"},
        {length(sname_->text()) >= 2, u"Введите отчество"},
        {!kind_->currentText().isEmpty(), u"Введите тип документа"},
        {!series_->text().isEmpty(), u"Введите серию документа"},
        {!number_->text().isEmpty(), u"Введите номер документа"},
        {!issued_by_->text().isEmpty(), u"Введите кем выдан документ"},
        {length(issued_on_->text()) == 8, u"Введите дату выдачи документа"},
        {length(born_on_->text()) == 8, u"Введите дату рождения"},
        {!born_in_->text().isEmpty(), u"Введите место рождения"},
        {!citizenship_->text().isEmpty(), u"Введите гражданство"},
    };
    for (const auto& rule : rules) {
      if (!rule.passes) return QString::fromUtf16(rule.message);
    }
    return std::nullopt;
  }

  QLineEdit *phone_, *fam_, *name_, *sname_, *series_, *number_, *issued_by_, *issued_on_, *born_on_,
      *born_in_, *citizenship_;
  QComboBox* kind_;
  QPlainTextEdit* address_;
};

// Lets the cashier pick one of the payer's templates or ask for a new one. The answer is a text:
// that of the chosen entry, or an empty one for a new template.
class TemplateListDialog : public QDialog {
 public:
  TemplateListDialog(const QString& payer, const QString& templates) {
    setWindowTitle(u"Dialog"_s);
    auto* payer_line = new QLabel(Format(u"Плательщик: %s", payer), this);
    payer_line->setObjectName(u"payer"_s);
    list_ = new QListWidget(this);
    list_->setObjectName(u"templates"_s);
    // The sorted list no longer follows the order of `templates`, so a row number would say
    // nothing to the caller; this is why the choice is handed over as text.
    list_->setSortingEnabled(true);
    // Only the parts before a ";" are entries.
    QStringList parts = templates.split(u';');
    // "A;B;" splits into "A", "B" and an empty part, and the last is dropped. "A;B" keeps only
    // "A", as nothing closes "B". An empty text splits into one empty part, so there is something
    // to remove and the list stays empty.
    parts.removeLast();
    list_->addItems(parts);
    auto* choose = new QPushButton(u"Выбрать"_s, this);
    auto* cancel = new QPushButton(u"Отмена"_s, this);
    auto* add = new QPushButton(u"Добавить новый"_s, this);
    choose->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addStretch();
    buttons->addWidget(choose);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(payer_line);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, [this] {
      const QList<QListWidgetItem*> selected = list_->selectedItems();
      if (selected.isEmpty()) return Refuse(this, u"Не выбран шаблон");
      chosen_ = selected.front()->text();
      accept();
    });
    connect(add, &QPushButton::clicked, this, [this] {
      // The empty text is the sign for a new template, so it is set explicitly rather than left to
      // the initial value.
      chosen_.clear();
      accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 320);
  }
  const QString& Chosen() const { return chosen_; }

 private:
  QListWidget* list_;
  QString chosen_;
};

// Shows the bank details of a template and asks for its three values, whose captions come from the
// form. The labels with the bank and `dest` are only for reading.
class TemplateParamsDialog : public QDialog {
 public:
  explicit TemplateParamsDialog(const TemplateForm& form) {
    setWindowTitle(u"Введите параметры шаблона"_s);
    auto* layout = new QVBoxLayout(this);
    auto* bik = new QLabel(Format(u"БИК: %s", T(form.bik)), this);
    bik->setObjectName(u"bik"_s);
    auto* bank = new QLabel(Format(u"Банк: %s", T(form.bank)), this);
    bank->setObjectName(u"bank"_s);
    layout->addWidget(bik);
    layout->addWidget(bank);
    auto* fields = new QFormLayout;
    for (int i = 0; i < 3; ++i) {
      values_[i] = AddEdit(*fields, T(form.labels[i]), this);
      // The names run from value1 to value3, one above the index in values_.
      values_[i]->setObjectName(u"value"_s + QString::number(i + 1));
    }
    layout->addLayout(fields);
    auto* dest = new QLabel(T(form.dest), this);
    dest->setObjectName(u"dest"_s);
    dest->setWordWrap(true);
    layout->addWidget(dest);
    auto* buttons = OkCancel(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      // Only the first two values are compulsory; the third may stay empty and is then handed over
      // as empty bytes.
      if (values_[0]->text().isEmpty() || values_[1]->text().isEmpty())
        return Refuse(this, u"Введите значение");
      accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(480);
  }
  std::array<QByteArray, 3> Values() const {
    // In the order of form.labels, so that each value can be matched with its caption by index.
    return {B(values_[0]->text()), B(values_[1]->text()), B(values_[2]->text())};
  }

 private:
  QLineEdit* values_[3];
};

class WidgetDialogs : public ServoraDialogs {
 public:
  bool EditSettings(ServoraSettings& settings, const std::function<void()>& save) override {
    // The form works on this copy, and Cancel leaves the caller's settings untouched. It is
    // declared before the rows and the dialog, whose bindings refer to it, and so outlives them.
    ServoraSettings edited = settings;
    // The account on the left, the receipt on the right, as the dialog's template lays them out.
    const ui::Rows account = {
        // Each edit holds no more than OK takes of it.
        ui::TextRow(u"Дилер:", Text(edited.Dealer, kDealerField), kDealerField),
        ui::TextRow(u"Строка соединения:", Text(edited.HttpStrConnect, kConnectField), kConnectField)
            .CaptionAbove(),
        ui::TextRow(u"Логин:", Text(edited.HttpLogin, kLoginField), kLoginField),
        ui::HiddenTextRow(u"Пароль:", Text(edited.HttpPassword, kLoginField), kLoginField),
        ui::TextRow(u"Точка:", Text(edited.Point, kPointField), kPointField),
        NumberRow(u"Кол-во дней хранения транзакций:", Number(edited.CountDaysSave, 30),
                  u"Кол-во дней хранения транзакций должно быть от -2147483648 до 2147483647")
            .Required(u"Не задано кол-во дней хранения транзакций", ui::Icon::kNone),
    };
    const ui::Rows receipt = {
        // The dialog takes 99 characters of the header, though its field and the file hold more.
        ui::MultiLineRow(u"Шапка чека:", Lines(edited.Print, kHeaderTaken)).CaptionAbove(),
        NumberRow(u"Ширина чековой ленты:", Number(edited.PrintWidth, 36),
                  u"Ширина чековой ленты должна быть от -2147483648 до 2147483647")
            .Required(u"Не задана ширина чековой ленты", ui::Icon::kNone),
    };
    // The dialog lives on the stack and owns the forms and buttons created below, so all of them
    // go when the method returns.
    QDialog dialog(ui::DialogParent());
    dialog.setWindowTitle(u"Настройки"_s);
    auto* left = new ui::Form(account, &dialog);
    auto* right = new ui::Form(receipt, &dialog);
    auto* ok = new QPushButton(u"OK"_s, &dialog);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"Cancel"_s, &dialog);
    auto* columns = new QHBoxLayout;
    columns->addWidget(left, 1);
    columns->addWidget(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
      const bool stored = ui::ShowingErrors([&] {
        // Both halves are checked before either is stored. A refusal on the right thus leaves
        // nothing half taken over from the left.
        left->Validate();
        right->Validate();
        left->Store();
        right->Store();
        const ServoraSettings before = settings;
        // The caller's object must hold the new values before save runs, because save takes no
        // argument and writes what it finds there.
        settings = edited;
        try {
          save();
        } catch (...) {
          // Puts the old values back, so that Cancel after a failed save leaves the caller with
          // what it had. The edits keep what was typed, and the error goes on to ShowingErrors, so
          // `stored` is false and the dialog stays open.
          settings = before;
          throw;
        }
      });
      if (stored) dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Fills the edits through the bindings; without it they would open empty and OK would work on
    // blanks instead of the present settings.
    left->Load();
    right->Load();
    return dialog.exec() == QDialog::Accepted;
  }

  std::optional<int> ChooseService(const ServiceList& services) override {
    // Comes before the dialog is built: Qt aborts the process when a widget is created without a
    // QApplication, whereas this raises an error that can be reported.
    ui::RequireDisplay();
    ServiceListDialog dialog(services);
    // Cancel gives no value at all, which keeps it apart from kCreditRepayment, itself a valid
    // answer.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Chosen();
  }

  std::optional<QByteArray> AskValue(const QByteArray& label) override {
    ui::RequireDisplay();
    ValueDialog dialog(T(label));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return B(dialog.Value());
  }

  std::optional<ClientForm> RegisterClient() override {
    ui::RequireDisplay();
    RegistrationDialog dialog;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Client();
  }

  // Three outcomes for the caller to tell apart: no value after Cancel, empty bytes for a new
  // template, and otherwise the text of the chosen one.
  std::optional<QByteArray> ChooseTemplate(const QByteArray& payer, const QByteArray& templates) override {
    ui::RequireDisplay();
    TemplateListDialog dialog(T(payer), T(templates));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return B(dialog.Chosen());
  }

  std::optional<std::array<QByteArray, 3>> AskTemplateParams(const TemplateForm& form) override {
    ui::RequireDisplay();
    TemplateParamsDialog dialog(form);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Values();
  }

  bool AskYesNo(const QByteArray& caption, const QByteArray& text) override {
    return ui::AskYesNo(T(caption), T(text));
  }

  void ShowError(const QByteArray& caption, const QByteArray& text) override {
    ui::ShowError(T(caption), T(text));
  }
};

}  // namespace
}  // namespace tillon::servora

// CControlPay::Dialogs asks for this function by the text "GetServoraDialogs", so a new name must
// be given in both places.
TILLON_EXPORT tillon::servora::ServoraDialogs* GetServoraDialogs() {
  // Built at the first call and shared by every later one; the caller gets a plain pointer and
  // must not delete it. The object has no data members, as each method creates its dialog afresh.
  static tillon::servora::WidgetDialogs dialogs;
  return &dialogs;
}
