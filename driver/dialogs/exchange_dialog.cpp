#include "driver/dialogs/exchange_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/driver_utils.h"
#include "driver/common/resources.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/connection_pages.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {

namespace fk = fiskora;

TfmExchangeParams::TfmExchangeParams(const DialogContext& context, QWidget* parent)
    : QDialog(parent ? parent : ui::DialogParent()),
      context_(context),
      d_(context.driver),
      interface_(new QComboBox),
      speed_(new QComboBox),
      timeout_(new QLineEdit(u"0"_s)),
      port_(new QLineEdit),
      protocol_(new QComboBox),
      result_(new QLineEdit) {
  setObjectName(u"TfmExchangeParams"_s);
  setWindowTitle(u"Установка параметров обмена"_s);
  ui::CentreOnScreen(*this);
  interface_->setObjectName(u"cbInterface"_s);
  for (const auto& [name, number] :
       {std::pair{u"RS-232", 0}, {u"Bluetooth", 1}, {u"USB", 2}, {u"Wi-Fi", 3}, {u"TCP", 128}}) {
    interface_->addItem(QString::fromUtf16(name), number);
  }
  speed_->setObjectName(u"cbBaudRate"_s);
  speed_->addItems(BaudRates());
  timeout_->setObjectName(u"edtTimeout"_s);
  timeout_->setMaxLength(10);
  port_->setObjectName(u"edtTCPPort"_s);
  protocol_->setObjectName(u"cbProtocol"_s);
  protocol_->addItems({u"Стандартный"_s, u"Протокол ККТ 2.0"_s});
  result_->setObjectName(u"edtResult"_s);
  result_->setReadOnly(true);
  connect(interface_, &QComboBox::activated, this, [this] {
    const bool tcp = interface_->currentData().toInt() == 128;
    port_->setEnabled(tcp);
    speed_->setEnabled(!tcp);
    timeout_->setEnabled(!tcp);
  });

  auto* choose = new QToolButton;
  choose->setObjectName(u"btnSelectPort"_s);
  choose->setText(u"..."_s);
  choose->setToolTip(u"Выбрать из списка..."_s);
  connect(choose, &QToolButton::clicked, this, [this] {
    ui::ShowingErrors([this] {
      if (const std::optional<int> port = ShowSelectTCPPortDlg(context_))
        port_->setText(QString::number(*port));
    });
  });
  const auto button = [this](QStringView caption, void (TfmExchangeParams::*work)()) {
    auto* pressed = new QPushButton(caption.toString());
    connect(pressed, &QPushButton::clicked, this,
            [this, work] { Operation([this, work] { (this->*work)(); }); });
    return pressed;
  };
  auto* port_line = new QHBoxLayout;
  port_line->addWidget(port_);
  port_line->addWidget(choose);
  auto* fields = new QFormLayout;
  fields->addRow(u"Интерфейс:"_s, interface_);
  fields->addRow(u"Скорость:"_s, speed_);
  fields->addRow(u"Таймаут:"_s, timeout_);
  fields->addRow(u"Порт TCP (код):"_s, port_line);
  auto* actions = new QVBoxLayout;
  actions->addWidget(button(u"Проверка связи", &TfmExchangeParams::CheckConnection));
  actions->addWidget(button(u"Прочитать параметры обмена", &TfmExchangeParams::ReadParams));
  actions->addWidget(button(u"Установить параметры обмена", &TfmExchangeParams::WriteParams));
  actions->addStretch();
  auto* top = new QHBoxLayout;
  top->addLayout(fields, 1);
  top->addLayout(actions);
  auto* bevel = new QFrame;
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  QPushButton* change = button(u"Переключить протокол обмена", &TfmExchangeParams::SwitchProtocol);
  change->setToolTip(
      u"Переключение протокола нижнего уровня\n(для моделей ФР, поддерживающих обмен\nпо протоколу ККТ 2.0)"_s);
  // The protocol's caption takes two lines beside its list, so that the line keeps the designed
  // width with the button whole.
  auto* protocol_caption = new QLabel(u"Протокол обмена:"_s);
  protocol_caption->setWordWrap(true);
  protocol_caption->setBuddy(protocol_);
  auto* protocol_line = new QHBoxLayout;
  protocol_line->addWidget(protocol_caption);
  protocol_line->addWidget(protocol_, 1);
  protocol_line->addWidget(change);
  auto* close = new QPushButton(u"Закрыть"_s);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(result_, 1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  // Margins as narrow as the designed width asks.
  layout->setContentsMargins(8, 8, 8, 8);
  for (QLayout* line : std::initializer_list<QLayout*>{fields, protocol_line, top}) line->setSpacing(6);
  layout->addLayout(top);
  layout->addWidget(bevel);
  layout->addLayout(protocol_line);
  layout->addStretch();
  layout->addLayout(bottom);
  TranslateTexts(*this, context.translate);
  protocol_caption->setFixedWidth(protocol_caption->minimumSizeHint().width());
  setFixedSize(DesignedClient(*this, {449, 215}));
}

void TfmExchangeParams::UpdatePage() {
  speed_->setCurrentIndex(d_.Get(fk::BaudRate));
  interface_->setCurrentIndex(interface_->findData(d_.Get(fk::PortNumber)));
  timeout_->setText(QString::number(d_.Get(fk::Timeout)));
  port_->setText(QString::number(d_.Get(fk::TCPPort)));
  protocol_->setCurrentIndex(d_.Get(fk::ProtocolType));
}

int TfmExchangeParams::ChosenPort() const {
  if (interface_->currentIndex() < 0) throw Error(u"Не выбран интерфейс"_s);
  return interface_->currentData().toInt();
}

void TfmExchangeParams::UpdateObject() {
  const int timeout = FieldInteger(*timeout_);
  if (timeout < 1000) throw Error(GetRes(u"Некорректное значение таймаута (<1000)"));
  const int port = ChosenPort();
  const int tcp_port = FieldInteger(*port_);
  d_.Set(fk::BaudRate, speed_->currentIndex());
  d_.Set(fk::PortNumber, port);
  d_.Set(fk::Timeout, timeout);
  d_.Set(fk::TCPPort, tcp_port);
}

void TfmExchangeParams::UpdateResult() {
  const int32_t code = d_.Get(fk::ResultCode);
  result_->setText(
      code == 0 ? GetRes(u"Результат: Успешно")
                : Format(GetRes(u"Результат: Ошибка (%d, %s)"), code, d_.Get(fk::ResultCodeDescription)));
}

void TfmExchangeParams::Operation(const std::function<void()>& work) {
  ButtonsDisabled disabled(*this, focused_);
  try {
    work();
  } catch (const std::exception& error) {
    d_.Call(fk::Disconnect);
    d_.Call(fk::UnlockPort);
    ShowDriverError(ErrorText(error));
    return;
  }
  d_.Call(fk::Disconnect);
  d_.Call(fk::UnlockPort);
}

void TfmExchangeParams::CheckConnection() {
  UpdateObject();
  if (d_.Call(fk::LockPort) != 0) {
    UpdateResult();
  } else if (d_.Call(fk::Connect) != 0) {
    UpdateResult();
  } else {
    result_->setText(TrimRight(d_.Get(fk::UDescription)) + u" № "_s + d_.Get(fk::SerialNumber));
  }
}

void TfmExchangeParams::ReadParams() {
  d_.Set(fk::PortNumber, ChosenPort());
  if (d_.Call(fk::LockPort) == 0 && d_.Call(fk::Connect) == 0) {
    d_.Set(fk::PortNumber, ChosenPort());
    if (d_.Call(fk::GetExchangeParam) == 0) UpdatePage();
  }
  UpdateResult();
}

void TfmExchangeParams::WriteParams() {
  const int32_t timeout = d_.Get(fk::Timeout);
  const int32_t baud_rate = d_.Get(fk::BaudRate);
  const int32_t tcp_port = d_.Get(fk::TCPPort);
  UpdateObject();
  d_.Set(fk::BaudRate, baud_rate);
  d_.Set(fk::TCPPort, tcp_port);
  d_.Set(fk::Timeout, timeout);
  const std::optional<int> held = HeldTCPPort();
  if (!held) return;
  if (d_.Call(fk::LockPort) == 0 && d_.Call(fk::Connect) == 0) {
    d_.Set(fk::PortNumber, ChosenPort());
    UpdateObject();
    // A refused port is not kept either: the page would store it as the device's TCP port.
    if (d_.Call(fk::SetExchangeParam) != 0) {
      d_.Set(fk::BaudRate, baud_rate);
      d_.Set(fk::TCPPort, tcp_port);
      speed_->setCurrentIndex(baud_rate);
    } else if (ChosenPort() == 128) {
      // The driver and the page keep the port that the register now holds.
      d_.Set(fk::TCPPort, *held);
      port_->setText(QString::number(*held));
    }
  }
  UpdateResult();
}

std::optional<int> TfmExchangeParams::HeldTCPPort() {
  const int port = FieldInteger(*port_);
  // A port beyond 16 bits is refused by the driver before anything is sent.
  if (ChosenPort() != 128 || port < 0 || port > 65535) return port;
  const int held = DecodeTCPPort(EncodeTCPPort(static_cast<uint32_t>(port)));
  if (held == port) return port;
  const ui::Button answer = ui::Ask(
      {.caption = kDriverCaption.toString(),
       .text = Format(u"ККТ хранит порт TCP кодом из одного байта и не может хранить порт %d: после записи "
                      u"ККТ будет хранить порт %d.\r\nУстановить параметры обмена?",
                      port, held),
       .icon = ui::Icon::kQuestion,
       .buttons = {ui::Button::kYes, ui::Button::kNo},
       .default_button = ui::Button::kNo});
  if (answer != ui::Button::kYes) return std::nullopt;
  return held;
}

void TfmExchangeParams::SwitchProtocol() {
  if (d_.Call(fk::LockPort) == 0 && d_.Call(fk::Connect) == 0) {
    d_.Set(fk::ProtocolType, protocol_->currentIndex());
    d_.Call(fk::ChangeProtocol);
  }
  UpdateResult();
}

}  // namespace tillon::driver::dialogs
