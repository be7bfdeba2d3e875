// Kazpay's settings dialog with its list of terminals per cash register, and the question whether to
// repeat a failed status request.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include "payments/modules/kazpay/dialogs.h"
#include "platform/core/export.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::kazpay {
namespace {

using namespace Qt::StringLiterals;

constexpr char16_t kCaption[] = u"Kaspi.kz";

// The register number and URL of one terminal row; nothing after Cancel.
std::optional<std::pair<int, QString>> AskTerminal(QWidget* parent, int number, const QString& url) {
  // The dialog lives on the stack and owns its widgets as their parent, so the answer has to be
  // read from them before the function returns.
  QDialog dialog(parent);
  dialog.setWindowTitle(u"Свойства терминала"_s);
  auto* form = new QFormLayout(&dialog);
  auto* kkm = new QSpinBox(&dialog);
  kkm->setObjectName(u"sekkmnum"_s);
  kkm->setRange(1, 999);
  // QSpinBox clamps a value to its range: a row whose number reads as 0 opens at 1, and 1200 would
  // open at 999.
  kkm->setValue(number);
  auto* edit = new QLineEdit(url, &dialog);
  edit->setObjectName(u"edtTerminalId"_s);
  edit->setMinimumWidth(260);
  form->addRow(u"Номер ККМ:"_s, kkm);
  form->addRow(u"URL Терминала:"_s, edit);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
  buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Only the URL is trimmed, and it may be empty. Whether another row already has the number is
  // for `EditRow` to test.
  return std::pair{kkm->value(), edit->text().trimmed()};
}

// Edits a copy of the settings held in widgets: the constructor fills them and `Store` writes them
// back, so a cancelled form leaves the caller's settings alone. Both pages exist and are stored
// whichever mode is on, so switching the mode loses neither the single URL nor the terminal rows.
class SettingsForm : public QDialog {
 public:
  explicit SettingsForm(const KaspiSettings& settings) {
    setWindowTitle(QString::fromUtf16(kCaption));
    resize(405, 274);
    ui::CentreOnScreen(*this);
    auto* layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_, 1);

    // This becomes page 0 and the terminal list page 1. The check box picks the page by that
    // index, so the two must be added in this order.
    auto* single = new QWidget(pages_);
    auto* single_layout = new QFormLayout(single);
    url_ = new QLineEdit(settings.url, single);
    url_->setObjectName(u"edtUrl"_s);
    single_layout->addRow(u"URL:"_s, url_);
    pages_->addWidget(single);

    auto* multi = new QWidget(pages_);
    auto* multi_layout = new QHBoxLayout(multi);
    // Rows enter only through `AddRow`, which puts an item into both cells; the other methods rely
    // on that and use the items without a null test.
    terminals_ = new QTableWidget(0, 2, multi);
    terminals_->setObjectName(u"vlstdtrTerminals"_s);
    terminals_->setHorizontalHeaderLabels({u"Номер ККМ"_s, u"ID Терминала"_s});
    terminals_->horizontalHeader()->setStretchLastSection(true);
    terminals_->verticalHeader()->hide();
    terminals_->setSelectionBehavior(QAbstractItemView::SelectRows);
    terminals_->setSelectionMode(QAbstractItemView::SingleSelection);
    multi_layout->addWidget(terminals_, 1);
    auto* row_buttons = new QVBoxLayout();
    // The references captured here are used only while the constructor runs. The handlers
    // themselves capture `this`, which outlives the buttons.
    const auto add_button = [&](const QString& caption, auto handler) {
      auto* button = new QPushButton(caption, multi);
      connect(button, &QPushButton::clicked, this, handler);
      row_buttons->addWidget(button);
    };
    add_button(u"Добавить"_s, [this] { EditRow(false); });
    add_button(u"Удалить"_s, [this] {
      // The current row is -1 when the table has none, and the press then does nothing.
      if (terminals_->currentRow() >= 0) terminals_->removeRow(terminals_->currentRow());
    });
    add_button(u"Изменить"_s, [this] { EditRow(true); });
    row_buttons->addStretch();
    multi_layout->addLayout(row_buttons);
    pages_->addWidget(multi);
    for (const QString& line : settings.terminals.split(u"\r\n"_s, Qt::SkipEmptyParts)) {
      // The first equals sign divides the line, so the URL may contain more of them: "2=host?a=1"
      // gives 2 and "host?a=1". Without one the index is -1, `left` returns the whole line, and
      // the row gets that as its number and an empty URL.
      const qsizetype equals = line.indexOf(u'=');
      AddRow(line.left(equals), equals < 0 ? QString() : line.mid(equals + 1));
    }

    use_multi_ = new QCheckBox(u"Использовать работу с несколькими юр. лицами"_s, this);
    use_multi_->setObjectName(u"chkUseMulti"_s);
    use_multi_->setChecked(settings.multi);
    connect(use_multi_, &QCheckBox::toggled, this, [this](bool on) { pages_->setCurrentIndex(on ? 1 : 0); });
    // The first page has to be chosen by hand: the box got its state before the connection above
    // was made, so no signal reached the handler.
    pages_->setCurrentIndex(settings.multi ? 1 : 0);
    layout->addWidget(use_multi_);

    auto* bottom = new QHBoxLayout();
    bottom->addWidget(new QLabel(u"Ширина печати слипа ( кол-во символов):"_s, this));
    width_ = new QSpinBox(this);
    width_->setObjectName(u"sePrintW"_s);
    width_->setRange(25, 100);
    // A stored width outside the range is clamped here, and OK then stores the clamped one: 10
    // comes back as 25.
    width_->setValue(settings.print_width);
    bottom->addWidget(width_);
    bottom->addStretch();
    layout->addLayout(bottom);
    // The buttons on a line of their own: beside the width they would take the form past its width.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton(u"OK"_s, this);
    auto* cancel = new QPushButton(u"Отмена"_s, this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
  }

  // Writes the rows in the form that the constructor splits: registers 1 and 2 with the URLs a and
  // b become "1=a", CR LF, "2=b". An empty table gives an empty text.
  void Store(KaspiSettings& settings) const {
    settings.url = url_->text().trimmed();
    settings.print_width = width_->value();
    settings.multi = use_multi_->isChecked();
    QStringList lines;
    for (int row = 0; row < terminals_->rowCount(); ++row) {
      lines << terminals_->item(row, 0)->text().trimmed() + u'=' + terminals_->item(row, 1)->text().trimmed();
    }
    settings.terminals = lines.join(u"\r\n"_s);
  }

 private:
  // Appends without testing the number: `EditRow` has done so for a new row, and rows from the
  // settings are shown as they were stored.
  void AddRow(const QString& number, const QString& url) {
    const int row = terminals_->rowCount();
    terminals_->insertRow(row);
    terminals_->setItem(row, 0, new QTableWidgetItem(number.trimmed()));
    terminals_->setItem(row, 1, new QTableWidgetItem(url.trimmed()));
  }

  // No other row may carry the number; `skip` is the row being edited.
  bool IsKkmNumFree(int number, int skip) const {
    for (int row = 0; row < terminals_->rowCount(); ++row) {
      if (row == skip) continue;
      bool ok = false;
      const int taken = terminals_->item(row, 0)->text().trimmed().toInt(&ok);
      // A row whose number does not read as an integer blocks every number, so no other row can be
      // added or changed until that one is corrected or removed.
      if (!ok || taken == number) return false;
    }
    return true;
  }

  void EditRow(bool edit) {
    // For a new row -1 also goes to `IsKkmNumFree` as the row to skip; it matches none, so the
    // number is compared with the whole table.
    const int row = edit ? terminals_->currentRow() : -1;
    if (edit && row < 0) return ui::ShowError(u"Kaspi", u"Выберите Терминал.");
    const auto answer = AskTerminal(this, edit ? terminals_->item(row, 0)->text().toInt() : 1,
                                    edit ? terminals_->item(row, 1)->text() : QString());
    if (!answer) return;
    // The row dialog has closed by now, so a refused number discards what was typed and the table
    // stays unchanged.
    if (!IsKkmNumFree(answer->first, row)) {
      return ui::ShowError(windowTitle(), u"Терминал для указанной ККМ уже назначен.");
    }
    if (!edit) return AddRow(QString::number(answer->first), answer->second);
    terminals_->item(row, 0)->setText(QString::number(answer->first));
    terminals_->item(row, 1)->setText(answer->second);
  }

  // Qt's parent chain owns the widgets; these pointers only borrow them and are valid as long as
  // the form.
  QStackedWidget* pages_;
  QLineEdit* url_;
  QTableWidget* terminals_;
  QCheckBox* use_multi_;
  QSpinBox* width_;
};

// Shown modeless while the module polls the terminal; the module takes its input each time it looks
// whether Cancel was pressed.
class ProgressForm : public QDialog, public ProgressWindow {
 public:
  explicit ProgressForm(const QString& caption) : caption_(caption) {
    setWindowTitle(caption);
    // This call replaces all the window's flags, so the dialog type is given again. Without a
    // frame the window has no border of its own; the style sheet below draws one, and its selector
    // must match the object name to keep the border off the child widgets.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(496, 336);
    setObjectName(u"frmQueryProgress"_s);
    setStyleSheet(u"#frmQueryProgress { border: 1px solid palette(dark); }"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch();
    // Each tuple carries the address of a label member, which the loop sets; the three pointers
    // have no value before it runs.
    for (auto [label, name, points] :
         {std::tuple{&main_, u"lblMainCaption"_s, 14}, std::tuple{&sub_, u"lblSubCaption"_s, 12},
          std::tuple{&progress_, u"lblProgress"_s, 10}}) {
      *label = new QLabel(this);
      (*label)->setObjectName(name);
      (*label)->setAlignment(Qt::AlignCenter);
      (*label)->setWordWrap(true);
      QFont font = (*label)->font();
      font.setPointSize(points);
      // The lines of 14 and 12 points come out bold, the one of 10 does not.
      font.setBold(points > 10);
      (*label)->setFont(font);
      layout->addWidget(*label);
      layout->addSpacing(12);
    }
    layout->addStretch();
    auto* cancel = new QPushButton(u"ОТМЕНА"_s, this);
    cancel->setObjectName(u"btnCancel"_s);
    cancel->setMinimumWidth(140);
    // The click is delivered inside `SetTexts` or `CancelPressed` while they process events, so
    // the polling caller waits until the question is answered. The flag is only ever set, so after
    // one Yes every later `CancelPressed` is true.
    connect(cancel, &QPushButton::clicked, this, [this] {
      if (ui::AskYesNo(caption_, u"Прервать операцию?")) cancel_pressed_ = true;
    });
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(cancel);
    row->addStretch();
    layout->addLayout(row);
  }

  // The window shows with its first texts, never empty.
  void SetTexts(const QString& main, const QString& sub, const QString& progress) override {
    if (!main.isEmpty()) main_->setText(main);
    if (!sub.isEmpty()) sub_->setText(sub);
    if (!progress.isEmpty()) progress_->setText(progress);
    if (!isVisible()) show();
    // Nothing runs an event loop for this modeless form, so the new texts are painted only when
    // events are processed here.
    QApplication::processEvents();
  }

  bool CancelPressed() override {
    // Waiting clicks are delivered first, so that a press made since the last look already counts
    // in this answer.
    QApplication::processEvents();
    return cancel_pressed_;
  }

 protected:
  // Escape and the window's close do not end the operation; only Cancel and its question do.
  void reject() override {}

 private:
  QString caption_;
  QLabel* main_;
  QLabel* sub_;
  QLabel* progress_;
  bool cancel_pressed_ = false;
};

// Holds no state, so one object can serve every call. Each method asks for a display before it
// creates its first widget, because Qt cannot build widgets without one.
class WidgetDialogs : public KazpayDialogs {
 public:
  bool EditSettings(KaspiSettings& settings) override {
    ui::RequireDisplay();
    SettingsForm form(settings);
    if (form.exec() != QDialog::Accepted) return false;
    form.Store(settings);
    return true;
  }

  bool AskRetry(int32_t code, const QString& message, const QString& detail) override {
    ui::RequireDisplay();
    const QString retry = u"Повторить"_s, cancel = u"Отменить"_s;
    QDialog dialog;
    dialog.setWindowTitle(u"Ошибка."_s);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.resize(503, 386);
    auto* layout = new QVBoxLayout(&dialog);
    // The message and the detail are joined with nothing between them, so the detail must bring
    // its own separator: code 5, "A" and ": B" read "(5) A: B".
    auto* label = new QLabel(
        u"Произошла ошибка при запросе к терминалу о статусе транзакции. Если Вы можете устранить причину "
        u"ошибки, то сделайте это и повторите запрос. Чтобы повторить запрос нажмите \""_s +
            retry + u"\", чтобы прервать операцию нажмите \""_s + cancel +
            u"\".\r\n\r\nОписание ошибки: ("_s + QString::number(code) + u") "_s + message + detail,
        &dialog);
    label->setObjectName(u"lblErrorMessage"_s);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label, 1);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* retry_button = buttons->addButton(retry, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    // Enter repeats the request; Escape or closing the window rejects the dialog and counts as
    // giving up.
    retry_button->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
  }

  // The window is not visible yet; its first `SetTexts` shows it. The caller owns it and takes it
  // off the screen by destroying it.
  std::unique_ptr<ProgressWindow> OpenProgress(const QString& caption) override {
    ui::RequireDisplay();
    return std::make_unique<ProgressForm>(caption);
  }
};

}  // namespace
}  // namespace tillon::kazpay

// The object is created on the first call and belongs to this module: callers must not delete it,
// nor use it once the module is unloaded.
TILLON_EXPORT tillon::kazpay::KazpayDialogs* GetKazpayDialogs() {
  static tillon::kazpay::WidgetDialogs dialogs;
  return &dialogs;
}
