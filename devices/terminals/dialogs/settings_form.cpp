#include "devices/terminals/dialogs/settings_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "devices/terminals/dialogs/windows.h"
#include "devices/terminals/identify.h"
#include "platform/core/error.h"
#include "platform/io/prompts.h"
#include "platform/io/serial_port.h"
#include "platform/ui/name_list.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kCaption[] = u"Терминалы сбора данных";

// The list's rates; the driver's table holds 4800 and 14400 twice, which the list shows once.
constexpr int kListRates[] = {110,   300,   600,   1200,  2400,  4800,  9600,
                              14400, 19200, 38400, 56000, 57600, 115200};

// A save that the user asked for: a failure is said with its reason, and the window stays.
bool SaveDevices(TTerminals& state) {
  try {
    state.SaveDevices();
    return true;
  } catch (const std::exception& error) {
    ui::ShowError(QString::fromUtf16(kCaption), ErrorText(error));
    return false;
  }
}

int CodeOfIndex(int index) { return index + (index > 5 ? 1 : 0) + (index > 7 ? 1 : 0); }
int IndexOfCode(int code) { return code - (code > 5 ? 1 : 0) - (code > 8 ? 1 : 0); }

QComboBox* List(const QString& name, const QStringList& items, const QString& hint) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  box->addItems(items);
  box->setToolTip(hint);
  return box;
}

// A click or a key on a control stores at once, as its change does.
class EditWatch : public QObject {
 public:
  EditWatch(QObject* parent, std::function<void()> edited) : QObject(parent), edited_(std::move(edited)) {}

 private:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) edited_();
    return false;
  }
  std::function<void()> edited_;
};

}  // namespace

SettingsControls::SettingsControls(TTerminals& state, bool page, QWidget* parent)
    : QWidget(parent), state_(state), page_(page) {
  QStringList ports;
  for (int number = 1; number <= 16; ++number) ports << u"COM"_s + QString::number(number);
  QStringList rates;
  for (int rate : kListRates) rates << QString::number(rate);
  port_ = List(u"ComboBoxPortNumber"_s, ports, u"Номер COM- порта  компьютера"_s);
  baud_ = List(u"ComboBoxBaudRate"_s, rates, u"Скорость обмена"_s);
  parity_ =
      List(u"ComboBoxParity"_s, {u"нет"_s, u"нечётность"_s, u"чётность"_s, u"установлен"_s, u"сброшен"_s},
           u"Контроль чётности"_s);
  data_bits_ =
      List(u"ComboBoxDataByte"_s, {u"5бит"_s, u"6бит"_s, u"7 бит"_s, u"8 бит"_s}, u"Число бит данных"_s);
  stop_bits_ = List(u"ComboBoxStopByte"_s, {u"1 бит"_s, u"1,5 бит"_s, u"2 бит"_s}, u"Число стоп бит"_s);
  timeout_ = new QSpinBox;
  timeout_->setObjectName(u"SpinEdit1"_s);
  timeout_->setRange(20, page ? 3000 : 4000);
  timeout_->setValue(2000);
  timeout_->setToolTip(u"Время ожидания драйвером ответа из порта компьютера"_s);
  enabled_ = new QCheckBox(u"Устройство включено"_s);
  enabled_->setObjectName(u"dvcEnable"_s);
  enabled_->setToolTip(u"Установка соединения с COM-портом компьютера"_s);

  auto* link = new QGroupBox(u"Параметры связи"_s);
  auto* link_grid = new QGridLayout(link);
  const std::pair<const char16_t*, QWidget*> rows[] = {
      {u"Номер порта", port_},      {u"Скорость", baud_},      {u"Чётность", parity_},
      {u"Биты данных", data_bits_}, {u"Стоп бит", stop_bits_}, {u"Тайм-аут", timeout_},
  };
  int row = 0;
  for (const auto& [caption, widget] : rows) {
    auto* label = new QLabel(QString::fromUtf16(caption));
    label->setBuddy(widget);
    link_grid->addWidget(label, row, 0);
    link_grid->addWidget(widget, row++, 1);
  }
  link_grid->addWidget(enabled_, row++, 0, 1, 2);
  auto* check = new QPushButton(u"Проверка связи"_s);
  check->setObjectName(u"ButtonControlConnect"_s);
  auto* search = new QPushButton(u"Поиск оборудования"_s);
  search->setObjectName(u"ButtonSearchDevice"_s);
  link_grid->addWidget(check, row, 0);
  link_grid->addWidget(search, row, 1);

  auto* terminal = new QGroupBox(u"Параметры терминала"_s);
  auto* terminal_box = new QVBoxLayout(terminal);
  auto* system = new QPushButton(u"Системные параметры"_s);
  system->setObjectName(u"Button4"_s);
  auto* barcode = new QPushButton(u"Параметры штрихкода "_s);
  barcode->setObjectName(u"Button5"_s);
  auto* tools = new QPushButton(u"Средства настройки терминальных задач"_s);
  tools->setObjectName(u"Button6"_s);
  for (QPushButton* button : {system, barcode, tools}) {
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
    terminal_box->addWidget(button);
  }
  terminal_box->addStretch();

  devices_ = new ui::NameList;
  devices_->setObjectName(u"ComboBox2"_s);
  auto* devices_label = new QLabel(u"Текущее логическое устройство"_s);
  devices_label->setBuddy(devices_);
  add_ = new QPushButton(u"Добавить"_s);
  add_->setObjectName(u"Button9"_s);
  delete_ = new QPushButton(u"Удалить"_s);
  delete_->setObjectName(u"Button10"_s);
  rename_ = new QPushButton(u"Изменить имя"_s);
  rename_->setObjectName(u"Button1"_s);
  auto* about = new QPushButton(u"О программе"_s);
  about->setObjectName(u"ButtonAbout"_s);
  result_ = new QLineEdit(u"Ошибок нет"_s);
  result_->setObjectName(u"EditResult"_s);
  result_->setReadOnly(true);
  auto* result_label = new QLabel(u"Результат :"_s);
  result_label->setBuddy(result_);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(devices_label, 0, 0, 1, 2);
  grid->addWidget(devices_, 1, 0, 1, 2);
  auto* device_buttons = new QHBoxLayout;
  for (QPushButton* button : {add_, delete_, rename_}) device_buttons->addWidget(button);
  grid->addLayout(device_buttons, 2, 0, 1, 2);
  grid->addWidget(link, 3, 0);
  grid->addWidget(terminal, 3, 1);
  auto* result_row = new QHBoxLayout;
  result_row->addWidget(result_label);
  result_row->addWidget(result_, 1);
  result_row->addWidget(about);
  grid->addLayout(result_row, 4, 0, 1, 2);

  for (QComboBox* box : {port_, baud_, parity_, data_bits_, stop_bits_}) {
    connect(box, &QComboBox::activated, this, [this] { Edited(true); });
    box->installEventFilter(new EditWatch(box, [this] { Edited(true); }));
  }
  connect(timeout_, &QSpinBox::valueChanged, this, [this] { Edited(false); });
  connect(timeout_, &QSpinBox::editingFinished, this, [this] { Edited(true); });
  timeout_->installEventFilter(new EditWatch(timeout_, [this] { Edited(true); }));
  connect(enabled_, &QCheckBox::clicked, this, [this] { Edited(true); });
  connect(devices_, &QComboBox::activated, this, [this](int index) { SelectDevice(index); });
  connect(add_, &QPushButton::clicked, this, [this] { AddDevice(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteDevice(); });
  connect(rename_, &QPushButton::clicked, this, [this] { RenameDevice(); });
  connect(check, &QPushButton::clicked, this, [this] { CheckLink(); });
  connect(search, &QPushButton::clicked, this, [this] { Search(); });
  connect(about, &QPushButton::clicked, this, [this] { RunAboutBox(this); });
  connect(system, &QPushButton::clicked, this, [this] { SystemParameters(); });
  connect(barcode, &QPushButton::clicked, this, [this] { BarcodeParameters(); });
  connect(tools, &QPushButton::clicked, this, [this] { TaskTools(); });
}

void SettingsControls::showEvent(QShowEvent* event) {
  for (QWidget* widget : std::initializer_list<QWidget*>{devices_, add_, delete_, rename_})
    widget->setEnabled(!state_.lock_devices);
  QWidget::showEvent(event);
}

void SettingsControls::ShowResult() { result_->setText(state_.ResultDescription()); }

void SettingsControls::Load() {
  const QSignalBlocker block_timeout(timeout_);
  port_->setCurrentIndex(state_.PortNumber() - 1);
  baud_->setCurrentIndex(IndexOfCode(state_.BaudRate()));
  parity_->setCurrentIndex(state_.Parity());
  data_bits_->setCurrentIndex(state_.DataBits() - 1);
  stop_bits_->setCurrentIndex(state_.StopBits());
  timeout_->setValue(state_.Timeout());
  enabled_->setChecked(state_.DeviceEnabled());
  devices_->SetNames(state_.DeviceList(), state_.CurrentDeviceIndex());
  ShowResult();
}

bool SettingsControls::Store() {
  state_.SetDeviceEnabled(false);
  state_.SetPortNumber(port_->currentIndex() + 1);
  state_.SetBaudRate(CodeOfIndex(baud_->currentIndex()));
  state_.SetParity(parity_->currentIndex());
  state_.SetDataBits(data_bits_->currentIndex() + 1);
  state_.SetStopBits(stop_bits_->currentIndex());
  state_.SetTimeout(timeout_->value());
  // A refused setting keeps its result in sight: only switching the device on may replace it.
  const int refused = state_.result_code;
  if (enabled_->isChecked()) state_.SetDeviceEnabled(true);
  if (state_.result_code == 0) state_.result_code = refused;
  ShowResult();
  const bool save = page_ && !edit_mark_;
  edit_mark_ = false;
  return !save || SaveDevices(state_);
}

void SettingsControls::Edited(bool store) {
  if (on_edit) on_edit();
  if (!store) return;
  edit_mark_ = page_;
  Store();
}

void SettingsControls::SelectDevice(int index) {
  edit_mark_ = page_;
  Store();
  state_.SetCurrentDeviceIndex(index);
  if (on_edit) on_edit();
  Load();
}

void SettingsControls::AddDevice() {
  if (state_.lock_devices) return;
  Store();
  QInputDialog input(this);
  input.setWindowTitle(u"Введите имя устройства"_s);
  input.setLabelText(u"Введите имя устройства"_s);
  input.setTextValue(u"Без названия"_s);
  if (input.exec() != QDialog::Accepted) return;
  state_.AddDevice();
  state_.SetCurrentDeviceName(input.textValue());
  Load();
}

void SettingsControls::DeleteDevice() {
  if (state_.lock_devices) return;
  Store();
  if (!ui::AskYesNo(u"Предупреждение", page_ ? u"Удалить текущее логическое устройство?"
                                             : u"Удалить текущее логическое устройство? "))
    return;
  state_.DeleteDevice();
  Load();
}

void SettingsControls::RenameDevice() {
  if (state_.lock_devices) return;
  Store();
  if (const auto name = RunEnterNameDialog(this, state_.CurrentDeviceName())) {
    state_.SetCurrentDeviceName(*name);
    devices_->SetNames(state_.DeviceList(), state_.CurrentDeviceIndex());
  }
}

void SettingsControls::CheckLink() {
  const bool was_enabled = state_.DeviceEnabled();
  if (was_enabled) state_.SetDeviceEnabled(false);
  QString text;
  const int number = port_->currentIndex() + 1;
  if (!PortExists(number)) {
    text = u"Порт недоступен !"_s;
  } else {
    try {
      SerialPort port(number,
                      {.speed = kListRates[baud_->currentIndex()],
                       .data_bits = data_bits_->currentIndex() + 5,
                       .parity = static_cast<Parity>(parity_->currentIndex()),
                       .stop_bits = stop_bits_->currentIndex() == 0 ? StopBits::kOne : StopBits::kTwo});
      port.SetDtr(true);
      port.SetRts(true);
      const int input = timeout_->value();
      const ProbeResult found = Identify(port, {.input_timeout = std::chrono::milliseconds(input),
                                                .output_timeout = std::chrono::milliseconds(input / 2 * 5),
                                                .lenient_skip = page_});
      text = found.found ? u"Терминал "_s + found.text : u"Нет связи"_s;
    } catch (const Error&) {
      text = u"Порт недоступен"_s;
    }
  }
  if (was_enabled) state_.SetDeviceEnabled(true);
  ui::ShowMessage(QString::fromUtf16(kCaption), text);
}

void SettingsControls::Search() {
  const bool was_enabled = state_.DeviceEnabled();
  if (was_enabled) state_.SetDeviceEnabled(false);
  struct Restore {
    TTerminals& state;
    bool enable;
    ~Restore() {
      if (enable) state.SetDeviceEnabled(true);
    }
  } restore{state_, was_enabled};
  RunSearchDialog(this);
}

bool SettingsControls::ReadTerminal() {
  Store();
  const int stored = state_.result_code;
  TProtocolTerminals& link = state_.Protocol();
  if (link.WakeUp() == 0) link.ReadSystemInfo();
  if (page_ && stored != 0) {
    link.EndExchange();
    return false;
  }
  return true;
}

void SettingsControls::SystemParameters() {
  if (ReadTerminal()) RunSystemSettingsDialog(this, state_.Protocol());
  ShowResult();
}

void SettingsControls::BarcodeParameters() {
  Store();
  const int stored = state_.result_code;
  TProtocolTerminals& link = state_.Protocol();
  if (link.WakeUp() == 0) link.ReadSystemInfo();
  if (stored != 0) {
    if (page_) link.EndExchange();
    ShowResult();
    return;
  }
  if (link.TerminalFamily() == Family::kOpticon) {
    RunOpticonDecoderDialog(this, link);
  } else if (RunZebexDecoderDialog(this, link) && link.last_result == 0) {
    ui::ShowMessage(
        u"ВНИМАНИЕ!!!",
        u"Для принятия изменений параметров выключите и вновь включите питание терминала\r\n(клавиша "
        u"<PW>) до того, как выйдете из этого диалога.");
  }
  ShowResult();
}

void SettingsControls::TaskTools() {
  Store();
  TProtocolTerminals& link = state_.Protocol();
  const int chosen = RunToolChooser(this, link.TerminalFamily());
  if (chosen == 0) RunFormEditor(this, link);
  if (chosen == 1) RunTaskEditor(this, link);
}

TForm1::TForm1(TTerminals& state, QWidget* parent) : QDialog(parent), state_(state) {
  setWindowTitle(QString::fromUtf16(kCaption));
  controls_ = new SettingsControls(state, false);
  auto* ok = new QPushButton(u"ok"_s);
  ok->setObjectName(u"Button2"_s);
  apply_ = new QPushButton(u"Применить"_s);
  apply_->setObjectName(u"Button3"_s);
  auto* close = new QPushButton(u"Закрыть"_s);
  close->setObjectName(u"Button7"_s);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {ok, apply_, close}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(controls_);
  layout->addLayout(buttons);
  apply_->setEnabled(false);
  controls_->on_edit = [this] { apply_->setEnabled(true); };
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Apply()) accept();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  controls_->Load();
}

bool TForm1::Apply() {
  controls_->Store();
  if (!SaveDevices(state_)) return false;
  apply_->setEnabled(false);
  return true;
}

TAddInPropPage::TAddInPropPage(TTerminals& state, QWidget* parent) : QDialog(parent), state_(state) {
  setWindowTitle(QString::fromUtf16(kCaption));
  state_.SaveDevicesOrLog();
  controls_ = new SettingsControls(state, true);
  auto* frame =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
  frame->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
  frame->button(QDialogButtonBox::Cancel)->setText(u"Отмена"_s);
  frame->button(QDialogButtonBox::Apply)->setText(u"Применить"_s);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(controls_);
  layout->addWidget(frame);
  connect(frame->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
          [this] { controls_->Store(); });
  connect(frame, &QDialogButtonBox::accepted, this, [this] {
    if (controls_->Store()) accept();
  });
  connect(frame, &QDialogButtonBox::rejected, this, &QDialog::reject);
  controls_->Load();
}

TAddInPropPage::~TAddInPropPage() {
  state_.LoadDevices();
  state_.ApplyCurrentDevice();
}

}  // namespace tillon::terminals
