// The page "Cash Control": the cash-control parameter sets, edited in a list of the page's own that
// is read from the sets' file once, when the page is made, and written back to it on "OK", after
// which the driver reads the file again.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/settings_pages.h"
#include "driver/model/cash_params.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

// Of the characters typed, lets through only the digits, backspace and the character 12; a pasted
// text is judged on "OK". Keys that type nothing (moving, deleting, Tab, Enter, Esc) work as anywhere.
class DigitKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true swallows the key press before the edit sees it; returning false lets it
  // through. Only key presses are looked at, so text set by code, as UpdateParams does, passes
  // unfiltered.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().isEmpty()) return false;
    // These keys carry a control character as their text, so the test for an empty text does not
    // let them by. Without this list the last line would swallow them, and Tab or Esc would be
    // dead in the password edit.
    switch (key->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape: return false;
      default: break;
    }
    const QChar c = key->text().front();
    // QChar::isDigit is true for the decimal digits of every script, so the bound of 0x80 narrows
    // it to 0 to 9. '7' gives false and is typed, 'a' gives true and is dropped, and so is an
    // Arabic-Indic three, which is a digit but lies above 0x80.
    return !(c.isDigit() && c.unicode() < 0x80) && c != u'\b' && c.unicode() != 12;
  }
};

// The options of the two frame protocols.
class TfmCashControlParams : public QWidget {
 public:
  TfmCashControlParams() {
    setObjectName(u"TfmCashControlParams"_s);
    use_text_->setObjectName(u"chbUseTextAsWareName"_s);
    line_->setObjectName(u"udWareNameLineNumber"_s);
    line_->setRange(1, 100);
    header_->setObjectName(u"udHeaderLineCount"_s);
    header_->setRange(0, 100);
    auto* form = new QFormLayout;
    form->addRow(u"Номер строки названия товара:"_s, line_);
    form->addRow(u"Количество строк в заголовке чека:"_s, header_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(use_text_);
    layout->addLayout(form);
    layout->addStretch();
  }

  QCheckBox* use_text_ = new QCheckBox(u"Использовать текст как название товара"_s);
  QSpinBox* line_ = new QSpinBox;
  QSpinBox* header_ = new QSpinBox;
};

// The option of the POS-control protocol.
class TfmPosControlParams : public QWidget {
 public:
  TfmPosControlParams() {
    setObjectName(u"TfmPosControlParams"_s);
    separator_->setObjectName(u"edtPosControlReceiptSeparator"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(u"Разделитель чеков передается в начале каждого чека."_s));
    layout->addWidget(new QLabel(u"Пустой разделитель не передается."_s));
    auto* label = new QLabel(u"Разделитель чеков:"_s);
    label->setBuddy(separator_);
    layout->addWidget(label);
    layout->addWidget(separator_);
    layout->addStretch();
  }

  QLineEdit* separator_ = new QLineEdit;
};

// The controls show one set at a time, the one at FParams.ItemIndex. UpdateParams copies that set
// into the controls and SaveParams copies the controls back, so SaveParams has to run before
// ItemIndex moves or the edits of the set being left are lost.
class TfmCashParams : public TParamPage {
 public:
  explicit TfmCashParams(const DialogContext& context) : TParamPage(u"Cash Control") {
    FParams.SetFolder(context.folder);
    try {
      FParams.Load();
    } catch (const std::exception& error) {
      // The page shows the defaults; the user must know that they are not what the file holds.
      ShowDriverError(u"Настройки CashControl не прочитаны: "_s + ErrorText(error));
    }
    enabled_->setObjectName(u"chbCashControl"_s);
    common_->setObjectName(u"rbCommonParams"_s);
    port_params_->setObjectName(u"rbPortParams"_s);
    list_->setObjectName(u"ListBox"_s);
    net_protocol_->setObjectName(u"cbNetProtocol"_s);
    net_protocol_->addItems({u"UDP"_s, u"TCP"_s});
    host_->setObjectName(u"edtHost"_s);
    port_->setObjectName(u"edtPort"_s);
    password_->setObjectName(u"edtPassword"_s);
    // Ten characters hold every 32-bit value but also some beyond it: 2147483647 is accepted,
    // while 9999999999 can be typed and is then refused by toInt in SaveParams.
    password_->setMaxLength(10);
    password_->setEchoMode(QLineEdit::Password);  // a register password is never shown as typed
    password_->installEventFilter(new DigitKeys(password_));
    cash_protocol_->setObjectName(u"cbCashProtocol"_s);
    data_->setObjectName(u"pnlData"_s);
    data_->addWidget(frames_);
    data_->addWidget(pos_control_);

    // The set chosen by mouse or by keyboard.
    connect(list_, &QListWidget::currentRowChanged, this,
            [this] { ui::ShowingErrors([this] { ListBoxClick(); }); });
    // UpdateParams sets this combo box with its signals on, so the pane below follows the set. No
    // signal comes when the index stays the same, which is why UpdatePage and ListBoxClick also
    // call SetActivePage themselves.
    connect(cash_protocol_, &QComboBox::currentIndexChanged, this,
            [this] { SetActivePage(GetProtocolPage()); });

    // The layout makes this box the parent of both radio buttons, and sharing a parent is what
    // makes them exclude each other.
    auto* mode = new QGroupBox;
    auto* mode_layout = new QVBoxLayout(mode);
    mode_layout->addWidget(common_);
    mode_layout->addWidget(port_params_);
    auto* ports = new QVBoxLayout;
    auto* ports_label = new QLabel(u"COM порт:"_s);
    ports_label->setBuddy(list_);
    ports->addWidget(ports_label);
    ports->addWidget(list_, 1);
    // The list takes what room the page gives it; it asks only for its widest port's.
    list_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    list_->setMinimumSize(list_->fontMetrics().horizontalAdvance(u"Общие COM256"_s) +
                              2 * list_->frameWidth() +
                              list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_),
                          6 * list_->fontMetrics().height());
    auto* params = new QGroupBox(u"Параметры"_s);
    auto* form = new QFormLayout;
    form->addRow(u"Сетевой протокол:"_s, net_protocol_);
    form->addRow(u"IP адрес:"_s, host_);
    form->addRow(u"Порт:"_s, port_);
    form->addRow(u"Пароль ФР:"_s, password_);
    form->addRow(u"Протокол:"_s, cash_protocol_);
    auto* params_layout = new QVBoxLayout(params);
    params_layout->addLayout(form);
    params_layout->addWidget(data_, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(ports);
    columns->addWidget(params, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enabled_);
    layout->addWidget(mode);
    layout->addLayout(columns, 1);
  }

  void UpdatePage() override {
    {
      // Refilling the list moves its current index several times. The signals are held back
      // because the pane is chosen once, at the end of UpdatePage, when the set's protocol is
      // known.
      const QSignalBlocker quiet(cash_protocol_);
      cash_protocol_->clear();
      // The protocols must be listed before UpdateParams selects one, since a set holds its
      // protocol as an index into this list. The driver gives one name a line: "A\r\nB\r\n" splits
      // into "A\r" and "B\r", and the trimming below leaves "A" and "B".
      cash_protocol_->addItems(GetDriver().Get(fk::CashControlProtocols).split(u'\n', Qt::SkipEmptyParts));
      for (int i = 0; i < cash_protocol_->count(); ++i) {
        cash_protocol_->setItemText(i, cash_protocol_->itemText(i).trimmed());
      }
    }
    enabled_->setChecked(FParams.Enabled);
    (FParams.Mode == cmPortParams ? port_params_ : common_)->setChecked(true);
    {
      // A change of row during the refill would run ListBoxClick, whose SaveParams would write the
      // controls' old contents over the set at ItemIndex. After SetDefaults that would undo the
      // defaults just made.
      const QSignalBlocker quiet(list_);
      list_->clear();
      for (int i = 0; i < FParams.GetCount(); ++i) list_->addItem(FParams.GetItem(i).Caption);
    }
    // An index left over from a longer list is brought into range: with 3 sets, 7 becomes 2 and -1
    // becomes 0, and UpdateParams stores the result in ItemIndex. The test for an empty list is
    // needed because std::clamp requires its upper bound not to be below the lower.
    if (FParams.GetCount() > 0) UpdateParams(std::clamp(FParams.ItemIndex, 0, FParams.GetCount() - 1));
    SetActivePage(GetProtocolPage());
  }

  void SetDefaults() override {
    // Only the page's copy and the controls change here; the file keeps its contents until
    // UpdateObject.
    FParams.SetDefaults();
    UpdatePage();
  }

  void UpdateObject() override {
    // The set on display may have edits that FParams has not seen, because the others were stored
    // when the user left their rows.
    SaveParams();
    // The driver's own settings are saved whatever happens here, but a file that could not be
    // written is said: the driver goes on with the sets it had. So is a password that could not be
    // sealed, which alone kept what the file held.
    try {
      if (const QString unsealed = FParams.SaveToFile(FParams.GetXmlFileName()); !unsealed.isEmpty()) {
        ShowDriverError(u"Пароль ФР не сохранён: "_s + unsealed);
      }
    } catch (const std::exception& error) {
      ShowDriverError(u"Настройки CashControl не сохранены: "_s + ErrorText(error));
    }
    GetDriver().Call(fk::LoadCashControlParams);
  }

 private:
  QWidget* GetProtocolPage() const {
    // The pane is chosen by the protocol's name, not its index. With nothing selected the text is
    // empty and the frame options are shown.
    if (cash_protocol_->currentText().contains(u"Pos Control")) return pos_control_;
    return frames_;
  }

  void SetActivePage(QWidget* page) { data_->setCurrentWidget(page); }

  void UpdateParams(int index) {
    FParams.ItemIndex = index;
    const TCashParamRec& set = FParams.GetItem(index);
    {
      // ItemIndex already points at the new set while the controls still show the old one. If
      // setCurrentRow were to run ListBoxClick now, SaveParams would copy the old set's values
      // into the new one.
      const QSignalBlocker quiet(list_);
      list_->setCurrentRow(index);
    }
    port_->setText(set.Port);
    host_->setText(set.Host);
    // The password is kept as a number, so leading zeros do not survive: "0030" is stored as 30
    // and shown as "30".
    password_->setText(QString::number(set.Password));
    net_protocol_->setCurrentIndex(set.NetProtocol);
    cash_protocol_->setCurrentIndex(set.CashProtocol);
    pos_control_->separator_->setText(set.PosControlReceiptSeparator);
    frames_->header_->setValue(set.HeaderLineCount);
    frames_->use_text_->setChecked(set.UseTextAsWareName);
    frames_->line_->setValue(set.WareNameLineNumber);
  }

  void SaveParams() {
    FParams.Mode = common_->isChecked() ? cmCommonParams : cmPortParams;
    FParams.Enabled = enabled_->isChecked();
    if (FParams.GetCount() == 0) return;
    // The target is the set last loaded, not the list's current row, which on a click is already
    // the row being entered.
    TCashParamRec& set = FParams.GetItem(FParams.ItemIndex);
    bool valid = false;
    // toInt fails on an empty text, on anything but a number and on one beyond 32 bits. The set
    // then keeps its earlier password, the user is told, and the remaining fields are still
    // stored.
    const int32_t password = password_->text().toInt(&valid);
    if (valid) {
      set.Password = password;
    } else {
      password_->setFocus();
      password_->selectAll();
      ui::ShowError(kDriverCaption, u"Неверное значение пароля");
    }
    set.Port = port_->text();
    set.Host = host_->text();
    // The index is cast as it stands, so the entries added in the constructor must keep the order
    // of TNetProtocol. With nothing selected the index is -1, which becomes 0.
    set.NetProtocol = static_cast<TNetProtocol>(std::max(net_protocol_->currentIndex(), 0));
    set.CashProtocol = cash_protocol_->currentIndex();
    set.PosControlReceiptSeparator = pos_control_->separator_->text();
    set.HeaderLineCount = frames_->header_->value();
    set.UseTextAsWareName = frames_->use_text_->isChecked();
    set.WareNameLineNumber = frames_->line_->value();
  }

  void ListBoxClick() {
    // The order matters. Going from row 0 to row 2, SaveParams writes the controls into set 0, and
    // only then does UpdateParams(2) move ItemIndex and reload the controls. A row of -1, when
    // nothing is current, saves without loading.
    SaveParams();
    if (list_->currentRow() >= 0) UpdateParams(list_->currentRow());
    SetActivePage(GetProtocolPage());
  }

  TCashParams FParams;
  // The controls are made without a parent; the layouts built in the constructor hand them to the
  // page, which deletes them with itself.
  QCheckBox* enabled_ = new QCheckBox(u"Использовать систему CashControl"_s);
  QRadioButton* common_ = new QRadioButton(u"Использовать общие параметры для всех COM портов"_s);
  QRadioButton* port_params_ = new QRadioButton(u"Использовать различные параметры для каждого COM порта"_s);
  QListWidget* list_ = new QListWidget;
  QComboBox* net_protocol_ = new QComboBox;
  QLineEdit* host_ = new QLineEdit;
  QLineEdit* port_ = new QLineEdit;
  QLineEdit* password_ = new QLineEdit;
  QComboBox* cash_protocol_ = new QComboBox;
  QStackedWidget* data_ = new QStackedWidget;
  TfmCashControlParams* frames_ = new TfmCashControlParams;
  TfmPosControlParams* pos_control_ = new TfmPosControlParams;
};

}  // namespace

TParamPage* MakeCashControlPage(const DialogContext& context) { return new TfmCashParams(context); }

}  // namespace tillon::driver::dialogs
