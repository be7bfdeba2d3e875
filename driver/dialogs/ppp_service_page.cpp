// The page "PPP": the PPP network service's device list in the service's own settings file, saved
// with a restart of the service, the service started and stopped, and the PPP mode of the register
// switched through its tables. Only the page's buttons act; "OK" and "Отмена" do nothing here.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/settings_pages.h"
#include "driver/link/ppp_link.h"
#include "platform/core/scope_guard.h"
#include "platform/io/prompts.h"
#include "platform/io/services.h"
#include "platform/storage/files.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

// Names the service in the calls that query, start and stop it, and is quoted as it stands in the
// error messages.
const QString kService = QString::fromUtf16(kPPPServiceName);

// "Добавить": the COM port of the device, and whether to write the SOCKS server's address into it.
struct AddedDevice {
  int com_number;
  bool socks;
};

// Asks in a modal dialog and returns the choice, or nullopt when the user cancels or closes it.
// `com_number` is only the port selected at first.
std::optional<AddedDevice> ShowAddPPPDeviceDlg(QWidget* parent, int com_number,
                                               const std::function<QString(QStringView)>& translate) {
  QDialog dialog(parent);
  dialog.setObjectName(u"TfmAddPPPDeviceDlg"_s);
  dialog.setWindowTitle(u"Добавить"_s);
  ui::CentreOnScreen(dialog);
  auto* ports = new QComboBox;
  ports->setObjectName(u"cbComPort"_s);
  for (int port = 1; port <= 255; ++port) ports->addItem(u"COM"_s + QString::number(port), port);
  // Entry 0 is COM1, so COM7 is index 6. A number outside 1 to 255 selects COM1.
  ports->setCurrentIndex(com_number >= 1 && com_number <= 255 ? com_number - 1 : 0);
  auto* socks = new QCheckBox(u"Настроить адрес SOCKS сервера"_s);
  socks->setChecked(true);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(u"ОК"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* form = new QFormLayout;
  form->addRow(u"COM порт:"_s, ports);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(u"Выберите COM-порт устройства"_s));
  layout->addLayout(form);
  layout->addWidget(socks);
  layout->addWidget(buttons);
  // Comes after the widgets are built, since it works on the texts already in the dialog.
  TranslateTexts(dialog, translate);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The number comes from the entry's data, not from its text "COM7".
  return AddedDevice{ports->currentData().toInt(), socks->isChecked()};
}

// The hourglass while the service changes its state.
class WaitCursor {
 public:
  // Override cursors form a stack, so this push needs exactly one pop. The destructor does it on
  // an exception too, and before ShowingErrors gets the error, so a message does not appear under
  // an hourglass.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would pop the stack a second time and take away a cursor set by someone else.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Edits a working copy of the service's settings. Showing the page fills settings_ from the file,
// adding and deleting change it in memory, UpdateList draws it, and ApplyChanges alone writes it
// back. A row of list_ and its device in FDevices have the same index, which deletion relies on.
// The service's state is kept apart from this and polled by the timer.
class TfmPPP : public TParamPage {
 public:
  // Keeps its own copy of the translator, because UpdateState already runs in this constructor,
  // when the page has no owner and Context() would raise.
  explicit TfmPPP(const DialogContext& context) : TParamPage(u"PPP"), translate_(context.translate) {
    state_->setObjectName(u"lblState"_s);
    list_->setObjectName(u"lvDevices"_s);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels(
        {u"COM порт"_s, u"Порт сервера"_s, u"Порт ККТ"_s, u"SOCKS порт"_s, u"IP хоста"_s, u"IP ККТ"_s});
    for (int column = 0; column < 6; ++column) list_->setColumnWidth(column, column == 0 ? 70 : 90);
    Button(start_, u"btnStartService", [] {
      const WaitCursor busy;
      if (!ServiceStart(kService)) throw Error(u"Служба "_s + kService + u" не запущена"_s);
    });
    Button(stop_, u"btnStopService", [] {
      const WaitCursor busy;
      if (!ServiceStop(kService)) throw Error(u"Служба "_s + kService + u" не остановлена"_s);
    });
    Button(add_, u"btnAddDevice", [this] { AddDevice(); });
    Button(delete_, u"btnDeleteDevice", [this] {
      // With no current item the index is -1 and nothing is erased. Otherwise the row is the
      // device's index, because UpdateList adds rows in the order of FDevices and the tree is not
      // sorted.
      const int row = list_->indexOfTopLevelItem(list_->currentItem());
      if (row >= 0 && row < static_cast<int>(settings_.FDevices.size())) {
        settings_.FDevices.erase(settings_.FDevices.begin() + row);
      }
      UpdateList();
    });
    Button(apply_, u"btnApplyChanges", [this] { ApplyChanges(); });
    auto* rs232 = new QPushButton(u"Перевести устройство в режим PPP (RS-232)"_s);
    auto* vcom = new QPushButton(u"Перевести устройство в режим PPP (USB VCOM)"_s);
    auto* reset = new QPushButton(u"Выключить режим PPP в устройстве"_s);
    // The three buttons write the values the note names, 1 for RS-232 and 3 for USB VCOM, and 0 to
    // switch the mode off.
    Button(rs232, u"btnSetPPPRs232", [this] { SetPPPMode(1); });
    Button(vcom, u"btnSetPPPVCOM", [this] { SetPPPMode(3); });
    Button(reset, u"btnResetPPP", [this] { SetPPPMode(0); });

    auto* service = new QHBoxLayout;
    service->addWidget(start_);
    service->addWidget(stop_);
    service->addWidget(state_, 1);
    auto* devices = new QHBoxLayout;
    devices->addWidget(add_);
    devices->addWidget(delete_);
    devices->addStretch();
    auto* note = new QLabel(
        u"Режим подключения по PPP протоколу включается в таблице 21.\nЗначение 1: работа через RS-232 (USB "
        u"для ТАРНИК-Ф) \nЗначение 3: работа по USB VCOM (Bluetooth для ТАРНИК-Ф)\nПосле записи параметра "
        u"требуется перезагрузка."_s);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Настройки службы dialvex"_s));
    layout->addLayout(service);
    layout->addWidget(log_);
    layout->addWidget(firewall_);
    layout->addWidget(new QLabel(u"Настройки PPP устройств"_s));
    layout->addLayout(devices);
    layout->addWidget(list_, 1);
    layout->addWidget(apply_, 0, Qt::AlignLeft);
    layout->addWidget(note);
    layout->addWidget(rs232, 0, Qt::AlignLeft);
    layout->addWidget(vcom, 0, Qt::AlignLeft);
    layout->addWidget(reset, 0, Qt::AlignLeft);
    // Polling twice a second lets the page follow a service started or stopped outside this
    // dialog.
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { UpdateState(); });
    timer_->start();
    // The first timeout comes half a second later, so the buttons and the state text are set here
    // for the start.
    UpdateState();
  }

  // The dialog's "OK" stores nothing of this page: its buttons act at once.

 protected:
  void showEvent(QShowEvent* event) override {
    TParamPage::showEvent(event);
    // A window brought back from the task bar shows its pages again: that must not drop the
    // devices added but not yet applied.
    if (event->spontaneous()) return;
    // Runs when the program shows the page, so turning to another page and back reads the file
    // again. An exception must not leave a Qt event handler, hence ShowingErrors.
    ui::ShowingErrors([this] {
      ReadConfig();
      UpdateList();
    });
  }

 private:
  // Gives a button its name and wraps its action: errors are shown, then the state is refreshed at
  // once, without waiting for the timer and also after an action that failed.
  void Button(QPushButton* button, QStringView name, std::function<void()> action) {
    button->setObjectName(name.toString());
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
      ui::ShowingErrors(action);
      UpdateState();
    });
  }

  // Reading replaces the list: additions and deletions not yet applied are dropped.
  void ReadConfig() {
    // Emptied first, so that without a file the page shows default settings and not those read
    // before.
    settings_ = {};
    const QString file = TPPPServiceSettings::GetPPPServiceConfigFileName();
    if (!file.isEmpty() && FileExists(file)) settings_.ReadFromFile(file);
  }

  // Redraws everything from settings_, so a change to the devices must be made there first.
  // Clearing the list also drops the current item, so after a deletion the user has to select
  // again.
  void UpdateList() {
    log_->setChecked(settings_.FLog);
    firewall_->setChecked(settings_.FAddFirewallRule);
    list_->clear();
    for (const TPPPDevice& device : settings_.FDevices) {
      // The values follow the order of the header labels: COM port, server port, register port,
      // SOCKS port, host address, register address. The tree takes ownership of the item.
      list_->addTopLevelItem(new QTreeWidgetItem(
          {u"COM"_s + QString::number(device.ComNumber), QString::number(device.TCPPort),
           QString::number(device.TCPPortKKT), QString::number(device.SocksPort), device.IP, device.IPKKT}));
    }
  }

  // Three cases: not installed disables these five buttons; installed but stopped offers start;
  // running offers stop. The three PPP mode buttons are left alone, since they write through the
  // driver and not through the service.
  void UpdateState() {
    const bool installed = ServiceInstalled(kService);
    // The service is asked whether it runs only when it is installed.
    const bool running = installed && ServiceRunning(kService);
    start_->setEnabled(installed && !running);
    stop_->setEnabled(installed && running);
    apply_->setEnabled(installed);
    add_->setEnabled(installed);
    delete_->setEnabled(installed);
    state_->setText(translate_(!installed ? u"Служба не установлена"
                               : running  ? u"Служба запущена"
                                          : u"Служба остановлена"));
  }

  void AddDevice() {
    const IFiskora49& d = GetDriver();
    // The dialog opens on the COM port that the driver uses at present.
    const std::optional<AddedDevice> added = ShowAddPPPDeviceDlg(this, d.Get(fk::ComNumber), translate_);
    if (!added) return;
    settings_.AddAuto(added->com_number, 7700, 7778);
    // The register's address is taken from the last device in the list. A failed table write does
    // not undo the addition, which stays in settings_ until it is applied or dropped.
    if (added->socks && !settings_.FDevices.empty()) WriteSocks(settings_.FDevices.back().IPKKT);
    UpdateList();
  }

  // Checks the whole address before the first write, so a malformed one changes no field. It must
  // have four parts, each a number from 0 to 255: an empty part, or 256, is refused.
  void WriteSocks(const QString& address) {
    const QStringList octets = address.split(u'.');
    std::array<int, 4> bytes{};
    bool valid = octets.size() == 4;
    // `valid` is part of the condition, so the loop stops at the first bad part. With a wrong
    // number of parts it does not start, and octets[i] is never read out of range.
    for (int i = 0; valid && i < 4; ++i) {
      bytes[i] = octets[i].toInt(&valid);
      valid = valid && bytes[i] >= 0 && bytes[i] <= 255;
    }
    if (!valid) return ui::ShowError(kDriverCaption, u"Ошибка записи адреса SOCKS сервера в таблицу");
    // Fields 20 to 23 take the four parts from left to right.
    const std::array<std::pair<int, int>, 6> fields = {
        {{19, 1}, {20, bytes[0]}, {21, bytes[1]}, {22, bytes[2]}, {23, bytes[3]}, {24, 1080}}};
    for (const auto& [field, value] : fields) {
      // Ends at the first field that fails, which shows one error instead of up to six. The fields
      // written before it keep their new values.
      if (!WriteTableInt(16, field, value)) return;
    }
  }

  // Row 1 of the table. Shows the driver's error; true when the value was written.
  bool WriteTableInt(int table, int field, int value) {
    return dialogs::WriteTableInt(GetDriver(), table, 1, field, value);
  }

  void ApplyChanges() {
    settings_.FLog = log_->isChecked();
    settings_.FAddFirewallRule = firewall_->isChecked();
    const QString file = TPPPServiceSettings::GetPPPServiceConfigFileName();
    // Checked before the service is touched, so it is not stopped when there is no file to write.
    if (file.isEmpty()) throw Error(u"Служба "_s + kService + u" не установлена"_s);
    {
      // The inner block ends the hourglass before the message below waits for the user.
      const WaitCursor busy;
      // Lets pending repaints through, as the calls that follow hold up the event loop.
      QApplication::processEvents();
      // The service reads its list when it starts, so the file changes only while it is stopped: a
      // running service never relays by another list than the one the driver reads, and a port
      // given to another COM port never leads the driver to that port's register.
      if (!ServiceStop(kService)) throw Error(u"Служба "_s + kService + u" не остановлена"_s);
      settings_.SaveToFile(file);
      if (!ServiceStart(kService)) throw Error(u"Служба "_s + kService + u" не запущена"_s);
    }
    ui::ShowInformation(kDriverCaption, translate_(u"Изменения сохранены"));
  }

  void SetPPPMode(int mode) {
    // The confirmation follows only a successful write; a failure has already been shown. The new
    // mode takes effect after the register restarts, as the message tells the user.
    if (!WriteTableInt(21, 1, mode)) return;
    ui::ShowInformation(kDriverCaption,
                        translate_(u"Параметры успешно записаны\r\nПерезагрузите ККТ для вступления в силу"));
  }

  std::function<QString(QStringView)> translate_;
  // The working copy; it can differ from the file until "Применить" succeeds.
  TPPPServiceSettings settings_;
  // These widgets start without a parent; adding them to the layouts in the constructor makes them
  // the page's children.
  QLabel* state_ = new QLabel;
  QCheckBox* log_ = new QCheckBox(u"Вести лог"_s);
  QCheckBox* firewall_ = new QCheckBox(u"Добавлять правила для брандмауэра для TCP портов"_s);
  QTreeWidget* list_ = new QTreeWidget;
  QPushButton* start_ = new QPushButton(u"Запустить службу"_s);
  QPushButton* stop_ = new QPushButton(u"Остановить службу"_s);
  QPushButton* add_ = new QPushButton(u"Добавить устройство автоматически"_s);
  QPushButton* delete_ = new QPushButton(u"Удалить устройство"_s);
  QPushButton* apply_ = new QPushButton(u"Применить изменения и перезапустить службу"_s);
  QTimer* timer_ = new QTimer(this);
};

}  // namespace

// The page comes without an owner. The caller must put it into a list before a button that uses
// the driver is pressed.
TParamPage* MakePPPServicePage(const DialogContext& context) { return new TfmPPP(context); }

}  // namespace tillon::driver::dialogs
