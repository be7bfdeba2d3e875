// The page "Relavon": the register proxy service's settings file, and the service itself started,
// stopped and restarted to apply them. Everything happens at once through the page's own buttons;
// the dialog's "OK" and "Отмена" touch neither the file nor the service. Hidden on the page as
// built: this computer's address on the register's USB network adapter, and the writing of that
// address and the proxy's port into the register's table of its operator's server.
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <system_error>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/settings_pages.h"
#include "driver/link/network_adapters.h"
#include "driver/link/ppp_link.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/io/services.h"
#include "platform/storage/paths.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

const QString kService = QString::fromUtf16(kProxyServiceName);

class TfmRelavonParams : public TParamPage {
 public:
  explicit TfmRelavonParams(const DialogContext& context)
      : TParamPage(u"Relavon"),
        file_name_(JoinPath(context.folder, u"relavon/relavon.ini"_s)),
        translate_(context.translate) {
    state_->setObjectName(u"lblState"_s);
    port_->setObjectName(u"edtPort"_s);
    port_->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), port_));
    log_file_->setObjectName(u"edtLogFile"_s);
    start_->setObjectName(u"btnStartService"_s);
    stop_->setObjectName(u"btnStopService"_s);
    restart_->setObjectName(u"btnRestart"_s);
    auto* browse = new QPushButton(u"..."_s);
    browse->setObjectName(u"btnOpen"_s);
    connect(browse, &QPushButton::clicked, this, [this] {
      ui::ShowingErrors([this] {
        if (auto file = ui::ChooseFileToSave({.start = log_file_->text(),
                                              .filter = u"*.txt (*.txt);;*.* (*)"_s,
                                              .default_suffix = u"txt"_s})) {
          log_file_->setText(*file);
        }
      });
    });
    connect(start_, &QPushButton::clicked, this, [this] {
      ui::ShowingErrors([] {
        if (!ServiceStart(kService)) throw Error(u"Служба "_s + kService + u" не запущена"_s);
      });
      UpdateView();
    });
    connect(stop_, &QPushButton::clicked, this, [this] {
      ui::ShowingErrors([] {
        if (!ServiceStop(kService)) throw Error(u"Служба "_s + kService + u" не остановлена"_s);
      });
      UpdateView();
    });
    connect(restart_, &QPushButton::clicked, this, [this] {
      restart_->setEnabled(false);
      const ScopeGuard enable([this] { restart_->setEnabled(true); });
      ui::ShowingErrors([this] {
        SaveFile();
        RestartService();
        ui::ShowInformation(kDriverCaption, translate_(u"Изменения применены."));
      });
    });

    auto* log_file_line = new QHBoxLayout;
    log_file_line->addWidget(log_file_, 1);
    log_file_line->addWidget(browse);
    auto* server = new QGroupBox(u"Сервер"_s);
    auto* form = new QFormLayout(server);
    form->addRow(u"Порт:"_s, port_);
    form->addRow(log_);
    form->addRow(log_ex_);
    form->addRow(u"Файл лога:"_s, log_file_line);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(state_);
    layout->addWidget(server);
    layout->addLayout(buttons);
    layout->addWidget(restart_, 0, Qt::AlignLeft);
    layout->addLayout(HiddenControls());
    layout->addStretch();

    // What cannot be read leaves the defaults.
    try {
      params_.Read(file_name_);
    } catch (const std::exception&) {
    }
    port_->setText(QString::number(params_.Port));
    log_->setChecked(params_.Log);
    log_ex_->setChecked(params_.LogEx);
    log_file_->setText(params_.LogFileName);
    // A list of adapters that cannot be read is shown, and leaves the address empty.
    ui::ShowingErrors([this] { address_->setText(GetNDISIP()); });

    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { UpdateView(); });
    timer_->start();
    UpdateView();
  }

  // The service's state, as the timer shows it.
  void UpdateView() {
    if (ServiceInstalled(kService)) {
      const ServiceState state = ServiceGetStatus(kService);
      state_->setText(
          translate_(u"Служба установлена") + u'\n' +
          translate_(state == ServiceState::kRunning ? u"Служба запущена" : u"Служба остановлена"));
      UpdateServiceButtons(state);
    } else {
      state_->setText(translate_(u"Служба не установлена") + u'\n');
      start_->setEnabled(false);
      stop_->setEnabled(false);
    }
  }

 private:
  // The label "Адрес RNDIS-адаптера:" with its box, "Определить адрес" and "Записать в ККТ настройки
  // прокси", none of them visible: the row takes no room on the page.
  QLayout* HiddenControls() {
    auto* label = new QLabel(u"Адрес RNDIS-адаптера:"_s);
    label->setBuddy(address_);
    address_->setObjectName(u"edtAddress"_s);
    auto* find = new QPushButton(u"Определить адрес"_s);
    find->setObjectName(u"btn1"_s);
    connect(find, &QPushButton::clicked, this, [this] { ui::ShowingErrors([this] { btn1Click(); }); });
    auto* write = new QPushButton(u"Записать в ККТ настройки прокси"_s);
    write->setObjectName(u"btn2"_s);
    connect(write, &QPushButton::clicked, this, [this] { ui::ShowingErrors([this] { btn2Click(); }); });
    auto* row = new QHBoxLayout;
    for (QWidget* control : std::initializer_list<QWidget*>{label, address_, find, write}) {
      control->hide();
      row->addWidget(control);
    }
    return row;
  }

  void btn1Click() { address_->setText(GetNDISIP()); }

  // The register reaches the proxy at this computer's address on its USB network, on the proxy's
  // port, as the server of its fiscal data operator. The driver lets the register go afterwards,
  // whether the writes succeeded or not.
  void btn2Click() {
    const QString address = address_->text();
    if (address.isEmpty()) return ui::ShowInformation(kDriverCaption, u"Адрес адаптера пустой");
    if (ui::Ask({.caption = u"Внимание"_s,
                 .text = u"Записать в ККТ параметры proxy?\r\nIP: "_s + address + u"\r\n"_s + u"Port: "_s +
                         port_->text(),
                 .icon = ui::Icon::kQuestion,
                 .buttons = {ui::Button::kOk, ui::Button::kCancel}}) != ui::Button::kOk) {
      return;
    }
    // A port that is no number is refused before anything reaches the register.
    const int32_t port = FieldInteger(*port_);
    const IFiskora49& d = GetDriver();
    bool written = false;
    {
      const ScopeGuard disconnect([&d] { d.Call(fk::Disconnect); });
      written = WriteTableStr(d, 19, 1, 1, address) && WriteTableInt(d, 19, 1, 2, port);
    }
    if (written) ui::ShowInformation(kDriverCaption, translate_(u"Настройки успешно записаны в ККТ"));
  }

  void UpdateServiceButtons(ServiceState state) {
    switch (state) {
      case ServiceState::kStopped:
      case ServiceState::kStartPending:
      case ServiceState::kStopPending:
        stop_->setEnabled(false);
        start_->setEnabled(true);
        break;
      case ServiceState::kRunning:
        stop_->setEnabled(true);
        start_->setEnabled(false);
        break;
      default:  // paused and on its way there or back: as they are
        break;
    }
  }

  void SaveFile() {
    TServerParamsRec params;
    params.Port = FieldInteger(*port_);
    params.Log = log_->isChecked();
    params.LogEx = log_ex_->isChecked();
    params.LogFileName = log_file_->text();
    try {
      params.Save(file_name_);
    } catch (const SystemError& error) {
      // The service's folder lies in the installed tree, which an ordinary account may not write.
      const int code = error.Code();
      if (code != static_cast<int>(std::errc::permission_denied) &&
          code != static_cast<int>(std::errc::operation_not_permitted) &&
          code != static_cast<int>(std::errc::read_only_file_system))
        throw;
      throw Error(
          u"Настройки службы не сохранены: этой учётной записи не разрешена запись в каталог \"%1\" (%2). "
          u"Сохранить их может учётная запись, которой запись в него разрешена."_s.arg(FolderOf(file_name_),
                                                                                       error.SystemText()));
    }
    params_ = params;
  }

  // Stops the service, waits up to 10 s from the stop request for it to stop, and starts it all the
  // same.
  void RestartService() {
    // The wait goes on while less than 10001 ms have passed since the stop.
    const Deadline deadline = Deadline::After(Milliseconds(10001));
    ServiceStop(kService);
    while (ServiceGetStatus(kService) != ServiceState::kStopped && !deadline.Passed()) {
      QApplication::processEvents();
      Sleep(Milliseconds(100));
    }
    if (!ServiceStart(kService)) throw Error(u"Служба "_s + kService + u" не запущена"_s);
    UpdateView();
  }

  const QString file_name_;
  std::function<QString(QStringView)> translate_;
  TServerParamsRec params_;
  QLabel* state_ = new QLabel;
  QLineEdit* port_ = new QLineEdit;
  QCheckBox* log_ = new QCheckBox(u"Вести лог"_s);
  QCheckBox* log_ex_ = new QCheckBox(u"Расширенный лог"_s);
  QLineEdit* log_file_ = new QLineEdit;
  QPushButton* start_ = new QPushButton(u"Запустить службу"_s);
  QPushButton* stop_ = new QPushButton(u"Остановить службу"_s);
  QPushButton* restart_ = new QPushButton(u"Применить изменения"_s);
  QLineEdit* address_ = new QLineEdit;
  QTimer* timer_ = new QTimer(this);
};

}  // namespace

TParamPage* MakeProxyServicePage(const DialogContext& context) { return new TfmRelavonParams(context); }

}  // namespace tillon::driver::dialogs
