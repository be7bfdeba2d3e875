/*
 * Builds the settings pages for five ways of reaching the register, a modal editor of the driver's
 * logical devices and a picker of TCP ports. A page copies driver properties into its controls in
 * UpdatePage and writes them back in UpdateObject, so what is typed waits for that call. The
 * device editor has no such step: adding, deleting and renaming go to the driver at once. It works
 * through the driver's LD properties, where LDIndex and then EnumLD pick the device whose name and
 * number are read next. Several lists store an entry's position as the value, so their order
 * matters.
 */
#include "driver/dialogs/connection_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/resources.h"
#include "driver/dialogs/base_form.h"
#include "driver/link/ppp_link.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/services.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {

namespace fk = fiskora;

QString GetDeviceName(const QString& name, int number) {
  // A number below ten gets a space in front so that it takes two places like the larger ones: 5
  // gives "№ 5 name" and 12 gives "№12 name".
  return number < 10 ? Format(u"№ %d %s", number, name) : Format(u"№%d %s", number, name);
}

// The low four bits of the code are added to 48 and the high four count steps of 4096. Code 0
// gives 48, 15 gives 63, 16 gives 4144 and 255 gives 48 + 15 + 61440 = 61503, so the codes 0 to
// 255 give distinct ports that rise with the code and fit in 16 bits.
int DecodeTCPPort(int code) { return 48 + code % 16 + 4096 * (code / 16); }

QStringList BaudRates() {
  // The position in this list is the value stored in the driver's BaudRate, so 115200 is stored as
  // 6. An entry inserted or moved would change the meaning of settings already saved.
  return {u"2400"_s,  u"4800"_s,   u"9600"_s,   u"19200"_s,  u"38400"_s,
          u"57600"_s, u"115200"_s, u"230400"_s, u"460800"_s, u"921600"_s};
}

namespace {

// Digits only, at most ten of them, as the time-out and port edits take them.
QLineEdit* DigitsEdit(QStringView name, QStringView text = {}) {
  auto* edit = new QLineEdit(text.toString());
  edit->setObjectName(name.toString());
  edit->setMaxLength(10);
  // The pattern accepts an empty text too, so the edit can be left blank. A validator limits what
  // the user enters, not what setText puts in; it belongs to the edit and is deleted with it.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edit));
  return edit;
}

QComboBox* ComPorts() {
  auto* list = new QComboBox;
  list->setObjectName(u"cbComNumber"_s);
  // Entry 0 is port 1, so the row is always one less than the port number; SerialLine adds and
  // subtracts that one.
  for (int port = 1; port <= 256; ++port) list->addItem(Format(u"COM %d", port));
  return list;
}

QComboBox* Speeds() {
  auto* list = new QComboBox;
  list->setObjectName(u"cbBaudRate"_s);
  list->addItems(BaudRates());
  return list;
}

// The three controls of a serial line that the local, TCP and DCOM pages share.
struct SerialLine {
  // The controls have no owner until AddTo puts them into a page's form, whose widget then becomes
  // their parent. Each page has a SerialLine of its own, so the same object names occur on several
  // pages.
  QComboBox* com = ComPorts();
  QComboBox* baud = Speeds();
  QLineEdit* timeout = DigitsEdit(u"edtTimeout");

  void AddTo(QFormLayout& form) {
    form.addRow(u"COM порт:"_s, com);
    form.addRow(u"Скорость:"_s, baud);
    form.addRow(u"Таймаут:"_s, timeout);
  }
  void Load(const IFiskora49& d) {
    timeout->setText(QString::number(d.Get(fk::Timeout)));
    baud->setCurrentIndex(d.Get(fk::BaudRate));
    // Port 1 is row 0. A ComNumber of 0 gives row -1, which selects nothing, and Store turns that
    // back into 0, so an unset port survives a visit to the page.
    com->setCurrentIndex(d.Get(fk::ComNumber) - 1);
  }
  void Store(const IFiskora49& d) {
    d.Set(fk::BaudRate, baud->currentIndex());
    d.Set(fk::ComNumber, com->currentIndex() + 1);
    d.Set(fk::Timeout, FieldInteger(*timeout));
  }
};

// The base constructor installs the form on the page, so a derived constructor can add its rows
// straight away. The tag handed to TParamPage is the number of the connection type, not the page's
// place among the pages.
class ConnectionPage : public TParamPage {
 public:
  ConnectionPage(int tag, QString info)
      : TParamPage(u"", tag), info_(std::move(info)), form_(new QFormLayout(this)) {}
  QString GetInfo() const override { return info_; }

 protected:
  QFormLayout& Form() { return *form_; }

 private:
  QString info_;
  QFormLayout* form_;
};

class TfmSerialParams : public ConnectionPage {
 public:
  TfmSerialParams()
      : ConnectionPage(
            0,
            u"Тип подключения \"Локально\" используется\r\nдля локального подключения к ККТ через COM-порт"_s) {
    line_.AddTo(Form());
  }
  void UpdatePage() override { line_.Load(GetDriver()); }
  void UpdateObject() override { line_.Store(GetDriver()); }

 private:
  SerialLine line_;
};

class TfmTCPParams : public ConnectionPage {
 public:
  TfmTCPParams()
      : ConnectionPage(
            1,
            u"Тип подключения \"TCP (Сервер ФР)\" используется\r\nдля удаленного подключения через ТСP используя сервер ФР"_s) {
    line_.AddTo(Form());
    computer_->setObjectName(u"edtComputerName"_s);
    address_->setObjectName(u"edtIPAddress"_s);
    auto* browse = new QToolButton;
    browse->setText(u"..."_s);
    auto* computer_line = new QHBoxLayout;
    computer_line->addWidget(computer_);
    computer_line->addWidget(browse);
    // The radio buttons stand where the row labels would. The form gives both the same parent,
    // which makes them exclude each other.
    Form().addRow(by_name_, computer_line);
    Form().addRow(by_address_, address_);
    Form().addRow(u"Порт TCP:"_s, port_);
  }
  void UpdatePage() override {
    const IFiskora49& d = GetDriver();
    line_.Load(d);
    computer_->setText(d.Get(fk::ComputerName));
    (d.Get(fk::UseIPAddress) ? by_address_ : by_name_)->setChecked(true);
    port_->setText(QString::number(d.Get(fk::TCPPort)));
    address_->setText(d.Get(fk::IPAddress));
  }
  void UpdateObject() override {
    const IFiskora49& d = GetDriver();
    line_.Store(d);
    d.Set(fk::TCPPort, FieldInteger(*port_));
    // The address and the computer name are both stored whichever is chosen, so switching between
    // them later does not lose the other; UseIPAddress alone records the choice.
    d.Set(fk::IPAddress, address_->text());
    d.Set(fk::ComputerName, computer_->text());
    d.Set(fk::UseIPAddress, by_address_->isChecked());
  }

 private:
  SerialLine line_;
  QRadioButton* by_name_ = new QRadioButton(u"Компьютер:"_s);
  QRadioButton* by_address_ = new QRadioButton(u"IP адрес"_s);
  QLineEdit* computer_ = new QLineEdit;
  QLineEdit* address_ = new QLineEdit;
  QLineEdit* port_ = DigitsEdit(u"edtTCPPort", u"211");
};

class TfmDCOMParams : public ConnectionPage {
 public:
  TfmDCOMParams()
      : ConnectionPage(
            2,
            u"Тип подключения \"TCP (Сервер ККТ)\" используется\r\nдля удаленного подключения через DCOM используя сервер ККТ"_s) {
    line_.AddTo(Form());
    computer_->setObjectName(u"edtComputerName"_s);
    auto* browse = new QToolButton;
    browse->setText(u"..."_s);
    auto* computer_line = new QHBoxLayout;
    computer_line->addWidget(computer_);
    computer_line->addWidget(browse);
    Form().addRow(u"Компьютер:"_s, computer_line);
  }
  void UpdatePage() override {
    line_.Load(GetDriver());
    computer_->setText(GetDriver().Get(fk::ComputerName));
  }
  void UpdateObject() override {
    line_.Store(GetDriver());
    GetDriver().Set(fk::ComputerName, computer_->text());
  }

 private:
  SerialLine line_;
  QLineEdit* computer_ = new QLineEdit;
};

class TfmTCPSocketParams : public ConnectionPage {
 public:
  TfmTCPSocketParams()
      : ConnectionPage(
            6,
            u"Подключение TCP socket используется для\r\nподключения к ККТ, поддерживающим TCP интерфейс"_s) {
    address_->setObjectName(u"edtAddress"_s);
    address_->setToolTip(u"IP-адрес или имя компьютера"_s);
    port_->setToolTip(u"Значение TCP порта"_s);
    auto* choose = new QToolButton;
    choose->setObjectName(u"btnSelectPort"_s);
    choose->setText(u"..."_s);
    choose->setToolTip(u"Выбрать из списка..."_s);
    connect(choose, &QToolButton::clicked, this, [this] {
      // When the picker is cancelled it returns no value, and the port typed before stays.
      ui::ShowingErrors([this] {
        if (const std::optional<int> port = ShowSelectTCPPortDlg(Context()))
          port_->setText(QString::number(*port));
      });
    });
    auto* port_line = new QHBoxLayout;
    port_line->addWidget(port_);
    port_line->addWidget(choose);
    Form().addRow(u"Адрес:"_s, address_);
    Form().addRow(u"Порт TCP:"_s, port_line);
    Form().addRow(u"Таймаут:"_s, timeout_);
    Form().addRow(plain_);
  }
  void UpdatePage() override {
    const IFiskora49& d = GetDriver();
    address_->setText(d.Get(fk::IPAddress));
    port_->setText(QString::number(d.Get(fk::TCPPort)));
    timeout_->setText(QString::number(d.Get(fk::Timeout)));
    // Any value but 0 ticks the box, and UpdateObject writes back just 1 or 0.
    plain_->setChecked(d.Get(fk::PlainTransferMode) != 0);
  }
  void UpdateObject() override {
    const IFiskora49& d = GetDriver();
    // The single edit takes an address or a computer name, so its text goes into both properties,
    // replacing a name entered on another page. UpdatePage reads it back from IPAddress.
    d.Set(fk::ComputerName, address_->text());
    d.Set(fk::IPAddress, address_->text());
    d.Set(fk::UseIPAddress, true);
    d.Set(fk::TCPPort, FieldInteger(*port_));
    d.Set(fk::Timeout, FieldInteger(*timeout_));
    d.Set(fk::PlainTransferMode, plain_->isChecked() ? 1 : 0);
  }

 private:
  QLineEdit* address_ = new QLineEdit;
  QLineEdit* port_ = DigitsEdit(u"edtTCPPort", u"12345");
  QLineEdit* timeout_ = DigitsEdit(u"edtTimeout");
  QCheckBox* plain_ = new QCheckBox(u"Использовать простой режим обмена"_s);
};

// The COM ports that the PPP service relays, each with the local TCP port through which the driver
// reaches the register on it.
class TfmPPPParams : public ConnectionPage {
 public:
  TfmPPPParams() : ConnectionPage(7, u"Подключение PPP"_s) {
    com_->setObjectName(u"cbComNumber"_s);
    message_->setObjectName(u"lblMessage"_s);
    address_->setObjectName(u"lblAddress"_s);
    // This also fires while UpdatePage fills the list: clearing it empties the address, and the
    // first port added becomes current and is looked up at once.
    connect(com_, &QComboBox::currentIndexChanged, this, [this] { UpdateAddress(); });
    Form().addRow(u"COM порт:"_s, com_);
    Form().addRow(u"Таймаут:"_s, timeout_);
    Form().addRow(plain_);
    Form().addRow(message_);
    Form().addRow(address_);
    Form().addRow(new QLabel(u"Настройки на вкладке \"доп. параметры\" - \"PPP\""_s));
  }
  void UpdatePage() override {
    const IFiskora49& d = GetDriver();
    // The time-out and the transfer mode are loaded before the checks below, so they are right
    // even when the page stops early for lack of the service or its file.
    timeout_->setText(QString::number(d.Get(fk::Timeout)));
    plain_->setChecked(d.Get(fk::PlainTransferMode) != 0);
    // Emptied before the checks, so that neither early return leaves ports from an earlier visit
    // beside the message.
    com_->clear();
    if (GetServiceExecutablePath(QString::fromUtf16(kPPPServiceName)).isEmpty()) {
      message_->setText(GetRes(u"Не найдена служба dialvex"));
      return;
    }
    const QString file = TPPPServiceSettings::GetPPPServiceConfigFileName();
    if (!FileExists(file)) {
      message_->setText(GetRes(u"Файл конфигурации еще не создан"));
      return;
    }
    message_->clear();
    // The settings must be read before the ports are added: the first addItem makes its port
    // current and runs UpdateAddress, which looks that port up in settings_.
    settings_.ReadFromFile(file);
    for (const TPPPDevice& device : settings_.FDevices)
      com_->addItem(u"COM"_s + QString::number(device.ComNumber), device.ComNumber);
    // The driver's port may not be among those relayed; findData then gives -1 and the first one
    // is taken. With ports 3 and 5 and a ComNumber of 4, COM3 is shown, and UpdateObject would
    // store 3.
    if (com_->count() > 0) com_->setCurrentIndex(std::max(0, com_->findData(d.Get(fk::ComNumber))));
    UpdateAddress();
  }
  void UpdateObject() override {
    const IFiskora49& d = GetDriver();
    // With no port to choose from, as when the service is not found, 1 is stored.
    d.Set(fk::ComNumber, com_->currentIndex() >= 0 ? com_->currentData().toInt() : 1);
    d.Set(fk::PlainTransferMode, plain_->isChecked() ? 1 : 0);
    d.Set(fk::Timeout, FieldInteger(*timeout_));
  }

 private:
  // The local end of the COM port chosen; -1 for a port that the settings no longer hold.
  void UpdateAddress() {
    if (com_->currentIndex() < 0) {
      address_->clear();
    } else {
      const int32_t port = settings_.GetTCPPortByComNumber(com_->currentData().toInt());
      address_->setText(u"127.0.0.1:"_s + QString::number(port));
    }
  }

  TPPPServiceSettings settings_;  // refilled on every UpdatePage
  QComboBox* com_ = new QComboBox;
  QLineEdit* timeout_ = DigitsEdit(u"edtTimeout", u"10000");
  QCheckBox* plain_ = new QCheckBox(u"Простой протокол обмена"_s);
  QLabel* message_ = new QLabel;
  QLabel* address_ = new QLabel;
};

// Row i of the list stands for the device at LDIndex i, and the selected row is kept in step with
// the device last enumerated. Changes are made in the driver as they happen, so closing the dialog
// undoes none of them.
class TfmLogicDevice : public QDialog {
 public:
  explicit TfmLogicDevice(const DialogContext& context) : QDialog(ui::DialogParent()), d_(context.driver) {
    setObjectName(u"TfmLogicDevice"_s);
    setWindowTitle(u"Логические устройства"_s);
    ui::CentreOnScreen(*this);
    name_->setObjectName(u"edtDeviceName"_s);
    name_->setMaxLength(20);
    list_->setObjectName(u"lbDevices"_s);
    add_->setObjectName(u"btnAdd"_s);
    remove_->setObjectName(u"btnDelete"_s);
    auto* close = new QPushButton(u"Закрыть"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, [this] { Guarded([this] { Add(); }); });
    connect(remove_, &QPushButton::clicked, this, [this] { Guarded([this] { Delete(); }); });
    // A row chosen by the mouse or the keys is the device enumerated.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
      // Row -1 means that nothing is current, so there is no device to enumerate.
      if (row >= 0) Guarded([this] { Select(); });
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(name_, &QLineEdit::textEdited, this, [this] { Guarded([this] { Rename(); }); });
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* add_action = new QAction(u"Добавить"_s, list_);
    add_action->setShortcut(Qt::Key_Insert);
    // The shortcut works only while the list itself has the focus, so Insert and Delete keep their
    // editing meaning in the name edit.
    add_action->setShortcutContext(Qt::WidgetShortcut);
    // The action clicks the button instead of calling Add, and a disabled button ignores click().
    // The limits set in UpdatePage therefore hold for the keys and the menu as well.
    connect(add_action, &QAction::triggered, add_, &QPushButton::click);
    auto* delete_action = new QAction(u"Удалить"_s, list_);
    delete_action->setShortcut(Qt::Key_Delete);
    delete_action->setShortcutContext(Qt::WidgetShortcut);
    connect(delete_action, &QAction::triggered, remove_, &QPushButton::click);
    list_->addActions({add_action, delete_action});
    list_->installEventFilter(this);
    name_->installEventFilter(this);

    auto* name_label = new QLabel(u"Название устройства:"_s);
    name_label->setBuddy(name_);
    auto* list_label = new QLabel(u"Список устройств:"_s);
    list_label->setBuddy(list_);
    auto* left = new QVBoxLayout;
    left->addWidget(name_label);
    left->addWidget(name_);
    left->addWidget(list_label);
    left->addWidget(list_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(add_);
    right->addWidget(remove_);
    right->addStretch();
    right->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    TranslateTexts(*this, context.translate);
    Guarded([this] { UpdatePage(); });
    close->setFocus();
  }

 private:
  // Sees the events of the list and the name edit before they do. The focus cases return false so
  // that the widget still handles its own focus change; a key that is dealt with here returns true
  // and goes no further.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == name_ && event->type() == QEvent::FocusIn) {
      Guarded([this] { name_->setText(d_.Get(fk::LDName)); });
      return false;
    }
    if (watched == name_ && event->type() == QEvent::FocusOut) {
      // Leaving the edit stores the name, so clicking a button that takes the focus renames the
      // device first and acts afterwards.
      Guarded([this] { Rename(); });
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == list_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      reject();
      return true;
    }
    // Enter stores the name and is consumed; passed on, it would reach the dialog, which presses
    // its default button.
    if (watched == name_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      Guarded([this] { Rename(); });
      return true;
    }
    // Consuming Esc keeps it from closing the dialog, as QDialog would do with it.
    if (watched == name_ && key == Qt::Key_Escape) {
      Guarded([this] { name_->setText(d_.Get(fk::LDName)); });
      return true;
    }
    return false;
  }

  // Wraps the work done in slots and event handlers, because an exception must not travel through
  // Qt's event loop. The user sees the error and the dialog stays open.
  void Guarded(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& error) {
      ShowDriverError(ErrorText(error));
    }
  }

  void UpdatePage() {
    const int32_t count = d_.Get(fk::LDCount);
    // Filling the list moves LDIndex over every device, so the current one is remembered first and
    // enumerated again afterwards. Without that the last device would end up selected after each
    // refresh.
    const int32_t index = d_.Get(fk::LDIndex);
    // Held until the end of the method: a change of row would run Select, which sets LDIndex in
    // the middle of the walk. The setCurrentRow below is therefore silent too, and the name is
    // filled in by hand.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (int32_t i = 0; i < count; ++i) {
      d_.Set(fk::LDIndex, i);
      d_.Call(fk::EnumLD);
      auto* item = new QListWidgetItem(GetDeviceName(d_.Get(fk::LDName), d_.Get(fk::LDNumber)));
      // A device's number is not its position in the list, so it is kept with the row for Rename
      // to rebuild the label.
      item->setData(Qt::UserRole, d_.Get(fk::LDNumber));
      list_->addItem(item);
    }
    if (count < 1) {
      name_->clear();
    } else {
      d_.Set(fk::LDIndex, index);
      d_.Call(fk::EnumLD);
      // The row comes from LDIndex as the driver holds it after the call, not from the value
      // remembered above.
      list_->setCurrentRow(d_.Get(fk::LDIndex));
      name_->setText(d_.Get(fk::LDName));
    }
    // No device can be added once the list has 99, and deleting needs at least one. Both buttons
    // are set again after each addition and deletion, since those end in UpdatePage.
    add_->setEnabled(list_->count() < 99);
    remove_->setEnabled(list_->count() >= 1);
  }

  void Add() {
    // The LD properties serve as the arguments of AddLD, so they are all set before the call. They
    // overwrite the values of the device enumerated until now, which UpdatePage replaces by
    // enumerating again.
    d_.Set(fk::LDUseIPAddress, false);
    d_.Set(fk::LDTCPPort, 7778);
    d_.Set(fk::LDTimeout, 10000);
    d_.Set(fk::LDBaudrate, 1);
    d_.Set(fk::LDComNumber, 1);
    d_.Set(fk::LDConnectionType, 0);
    d_.Set(fk::LDComputerName, ComputerName());
    d_.Set(fk::LDEscapeIP, u"127.0.0.1"_s);
    d_.Set(fk::LDEscapePort, 1000);
    // The free number goes straight after the resource text: if the text comes back unchanged and
    // the number is 3, the name is "Устройство №3".
    d_.Set(fk::LDName, Format(u"%s%d", GetRes(u"Устройство №"), d_.Call(fk::GetFreeLDNumber)));
    DrvCheck(d_, d_.Call(fk::AddLD));
    UpdatePage();
  }

  void Delete() {
    // No index is passed: the device meant is the one last enumerated, which Select and UpdatePage
    // keep equal to the selected row.
    DrvCheck(d_, d_.Call(fk::DeleteLD));
    UpdatePage();
  }

  void Select() {
    // The row can serve as the index because UpdatePage adds the devices in index order and the
    // list is not sorted.
    d_.Set(fk::LDIndex, list_->currentRow());
    d_.Call(fk::EnumLD);
    name_->setText(d_.Get(fk::LDName));
  }

  // Runs on every edit of the text, on Enter and when the edit loses the focus. With no row
  // selected, as in an empty list, there is nothing to rename.
  void Rename() {
    QListWidgetItem* item = list_->currentItem();
    if (!item) return;
    d_.Set(fk::LDName, name_->text());
    d_.Call(fk::SetParamLD);  // a failure here is not reported
    // Only this row's label is rebuilt. A full UpdatePage would put the name back into the edit at
    // each keystroke and move the cursor to its end.
    item->setText(GetDeviceName(name_->text(), item->data(Qt::UserRole).toInt()));
  }

  IFiskora49 d_;
  QLineEdit* name_ = new QLineEdit;
  QListWidget* list_ = new QListWidget;
  QPushButton* add_ = new QPushButton(u"Добавить"_s);
  QPushButton* remove_ = new QPushButton(u"Удалить"_s);
};

}  // namespace

std::vector<TParamPage*> MakeConnectionPages() {
  // The tags of these pages are 0, 1, 2, 6 and 7, so a page's place here is not its tag: the
  // fourth has tag 6. Each call makes new pages.
  return {new TfmSerialParams, new TfmTCPParams, new TfmDCOMParams, new TfmTCPSocketParams, new TfmPPPParams};
}

void ShowDevicesDlg(const DialogContext& context) {
  TfmLogicDevice dialog(context);
  dialog.exec();
}

std::optional<int> ShowSelectTCPPortDlg(const DialogContext& context) {
  QDialog dialog(ui::DialogParent());
  dialog.setObjectName(u"TfmSelectTCPPortDlg"_s);
  dialog.setWindowTitle(u"TCP порт"_s);
  auto* list = new QListWidget;
  list->setObjectName(u"lbPorts"_s);
  for (int code = 0; code <= 255; ++code) {
    auto* item = new QListWidgetItem(QString::number(DecodeTCPPort(code)));
    // The port is stored beside the text, so the result is read as a number and does not depend on
    // how the row is worded.
    item->setData(Qt::UserRole, DecodeTCPPort(code));
    list->addItem(item);
  }
  // With the first row current from the start, pressing Enter at once returns port 48.
  list->setCurrentRow(0);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(u"ОК"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(u"Выберите один из возможных номеров портов TCP:"_s));
  layout->addWidget(list);
  layout->addWidget(buttons);
  TranslateTexts(dialog, context.translate);
  // The dialog and its list live until the function returns, so the choice can still be read after
  // exec. Cancelling, closing the window or having no current row gives no value.
  if (dialog.exec() != QDialog::Accepted || !list->currentItem()) return std::nullopt;
  return list->currentItem()->data(Qt::UserRole).toInt();
}

}  // namespace tillon::driver::dialogs
