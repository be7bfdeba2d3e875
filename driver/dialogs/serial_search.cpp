#include "driver/dialogs/serial_search.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/connection_pages.h"
#include "driver/link/com_port.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

// One port of the search and what its probes found.
struct SearchPort {
  QString name;
  int number = 0;
  bool selected = true;
  bool done = true;
  int next_speed = 0;
  bool found = false;
  int baud_rate = 0;
  int32_t password = 0;
  QString speed_text;
  QString status_text;
};

// The probes run one at a time on the dialog's thread, from its timer, so that the window stays live
// between them and "Остановить" acts before the next one.
class TfmDeviceSearch : public QDialog {
 public:
  TfmDeviceSearch(const DialogContext& context, int connection_type)
      : QDialog(ui::DialogParent()), context_(context), d_(context.driver), type_(connection_type) {
    setObjectName(u"TfmDeviceSearch"_s);
    setWindowTitle(u"Поиск оборудования"_s);
    list_->setObjectName(u"lvPorts"_s);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({u"Порт"_s, u"Скорость"_s, u"Название"_s});
    list_->setColumnWidth(0, 80);
    list_->setColumnWidth(1, 80);
    list_->installEventFilter(this);
    auto* all = new QTreeWidgetItem({u"Все"_s, QString(), QString()});
    all->setCheckState(0, Qt::Checked);
    list_->addTopLevelItem(all);
    for (const auto& [name, number] : TDevicePorts::GetSystemPorts()) {
      ports_.push_back({.name = name, .number = number});
      auto* row = new QTreeWidgetItem({name, QString(), QString()});
      row->setCheckState(0, Qt::Checked);
      list_->addTopLevelItem(row);
    }
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
      if (updating_ || item != list_->topLevelItem(0)) return;
      updating_ = true;
      for (int i = 1; i < list_->topLevelItemCount(); ++i)
        list_->topLevelItem(i)->setCheckState(0, item->checkState(0));
      updating_ = false;
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Pick(); });
    stop_->setEnabled(false);
    ok_->setEnabled(false);
    connect(start_, &QPushButton::clicked, this, [this] { ui::ShowingErrors([this] { Start(); }); });
    connect(stop_, &QPushButton::clicked, this, [this] {
      stop_->setEnabled(false);
      StopSearch();
      Update();
    });
    connect(settings_, &QPushButton::clicked, this,
            [this] { ui::ShowingErrors([this] { ShowSearchSettingsDlg(context_); }); });
    // The row selected is taken, as a double click takes it.
    connect(ok_, &QPushButton::clicked, this, [this] { Pick(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { ui::ShowingErrors([this] { Probe(); }); });
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {start_, stop_, settings_, ok_, cancel_}) buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    setMinimumSize(455, 245);
    resize(545, 280);
    TranslateTexts(*this, context.translate);
    baud_rate_ = d_.Get(fk::BaudRate);
    port_number_ = d_.Get(fk::ComNumber);
    password_ = d_.Get(fk::SysAdminPassword);
    connection_type_ = d_.Get(fk::ConnectionType);
    if (d_.Get(fk::AutoStartSearch))
      QTimer::singleShot(0, this, [this] { ui::ShowingErrors([this] { Start(); }); });
  }

  ~TfmDeviceSearch() override {
    StopSearch();
    d_.Set(fk::BaudRate, baud_rate_);
    d_.Set(fk::ComNumber, port_number_);
    d_.Set(fk::SysAdminPassword, password_);
    d_.Set(fk::ConnectionType, connection_type_);  // the probes' own, given back
  }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Pick();
        return true;
      }
    }
    return false;
  }

  void Start() {
    const bool suspended = d_.Get(fk::OFDExchangeSuspended);
    d_.Set(fk::OFDExchangeSuspended, true);
    struct Restore {
      const IFiskora49& d;
      bool suspended;
      ~Restore() { d.Set(fk::OFDExchangeSuspended, suspended); }
    } restore{d_, suspended};
    StopSearch();
    for (size_t i = 0; i < ports_.size(); ++i) {
      SearchPort& port = ports_[i];
      port.selected = list_->topLevelItem(static_cast<int>(i) + 1)->checkState(0) == Qt::Checked;
      port.done = !port.selected;
      port.next_speed = 0;
      port.found = false;
    }
    device_found_ = false;
    start_->setEnabled(false);
    ok_->setEnabled(false);
    settings_->setEnabled(false);
    stop_->setEnabled(true);
    save_timeout_ = d_.Get(fk::Timeout);
    searching_ = true;
    stop_->setFocus();
    Update();
    timer_.start();
  }

  void StopSearch() {
    for (SearchPort& port : ports_) port.done = true;
  }

  bool Completed() const {
    return std::ranges::all_of(ports_, [](const SearchPort& port) { return port.done; });
  }

  // One speed of the first port that has one left to try.
  void Probe() {
    const auto port = std::ranges::find_if(ports_, [](const SearchPort& p) { return !p.done; });
    if (port != ports_.end()) {
      const QStringList speeds = BaudRates();
      const int speed = port->next_speed++;
      port->speed_text = speeds.value(speed);
      d_.Set(fk::ConnectionType, type_ == 7 ? 7 : 0);
      d_.Set(fk::ComNumber, port->number);
      d_.Set(fk::BaudRate, speed);
      d_.Set(fk::Timeout, d_.Get(fk::SearchTimeout));
      if (d_.Call(fk::Connect) == 0) {
        port->found = true;
        port->baud_rate = speed;
        port->password = d_.Get(fk::SysAdminPassword);
        port->status_text = TrimRight(d_.Get(fk::UDescription));
        port->done = true;
      } else if (port->next_speed >= speeds.size() || type_ == 7) {
        port->status_text = u"Устройство не найдено"_s;
        port->done = true;
      } else {
        port->status_text = u"Поиск..."_s;
      }
      d_.Call(fk::Disconnect);
    }
    Update();
  }

  void Update() {
    if (searching_ && Completed()) {
      searching_ = false;
      timer_.stop();
      stop_->setEnabled(false);
      start_->setEnabled(true);
      settings_->setEnabled(true);
      start_->setFocus();
      d_.Set(fk::Timeout, save_timeout_);
    }
    for (size_t i = 0; i < ports_.size(); ++i) {
      QTreeWidgetItem* row = list_->topLevelItem(static_cast<int>(i) + 1);
      const SearchPort& port = ports_[i];
      if (row->text(1).compare(port.speed_text, Qt::CaseInsensitive) != 0) row->setText(1, port.speed_text);
      if (row->text(2).compare(port.status_text, Qt::CaseInsensitive) != 0) row->setText(2, port.status_text);
      if (port.found && !device_found_) {
        device_found_ = true;
        list_->setCurrentItem(row);
        ok_->setEnabled(true);
        list_->setFocus();
      }
    }
  }

  void Pick() {
    QTreeWidgetItem* row = list_->currentItem();
    const int index = row ? list_->indexOfTopLevelItem(row) - 1 : -1;
    if (index < 0 || index >= static_cast<int>(ports_.size()) || !ports_[index].found) return;
    baud_rate_ = ports_[index].baud_rate;
    port_number_ = ports_[index].number;
    password_ = ports_[index].password;
    stop_->setEnabled(false);
    StopSearch();
    accept();
  }

  const DialogContext& context_;
  IFiskora49 d_;
  int type_;
  std::vector<SearchPort> ports_;
  int32_t baud_rate_ = 0, port_number_ = 0, password_ = 0, save_timeout_ = 0, connection_type_ = 0;
  bool device_found_ = false, updating_ = false, searching_ = false;
  QTimer timer_;
  QTreeWidget* list_ = new QTreeWidget;
  QPushButton* start_ = new QPushButton(u"Начать"_s);
  QPushButton* stop_ = new QPushButton(u"Остановить"_s);
  QPushButton* settings_ = new QPushButton(u"Настройка"_s);
  QPushButton* ok_ = new QPushButton(u"OK"_s);
  QPushButton* cancel_ = new QPushButton(u"Отмена"_s);
};

}  // namespace

void ShowFindDlg(const DialogContext& context, int connection_type) {
  TfmDeviceSearch dialog(context, connection_type);
  dialog.exec();
}

void ShowSearchSettingsDlg(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  QDialog dialog(ui::DialogParent());
  dialog.setObjectName(u"TfmSearchSettings"_s);
  dialog.setWindowTitle(u"Настройки поиска"_s);
  auto* timeout = new QLineEdit(QString::number(d.Get(fk::SearchTimeout)));
  timeout->setObjectName(u"edtTimeout"_s);
  auto* autostart = new QCheckBox(u"Запускать поиск сразу"_s);
  autostart->setChecked(d.Get(fk::AutoStartSearch));
  auto* defaults = new QPushButton(u"По умолчанию"_s);
  auto* ok = new QPushButton(u"ОК"_s);
  auto* cancel = new QPushButton(u"Отмена"_s);
  ok->setDefault(true);
  QObject::connect(defaults, &QPushButton::clicked, &dialog, [=] {
    timeout->setText(u"200"_s);
    autostart->setChecked(false);
  });
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    if (ui::ShowingErrors([&] {
          const int32_t value = StrToInt(timeout->text());
          d.Set(fk::SearchTimeout, value);
          d.Set(fk::AutoStartSearch, autostart->isChecked());
          d.Call(fk::SaveParams);
        })) {
      dialog.accept();
    }
  });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* form = new QFormLayout;
  form->addRow(u"Таймаут поиска, мс:"_s, timeout);
  form->addRow(autostart);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(defaults);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addLayout(buttons);
  dialog.setMinimumSize(309, 137);
  TranslateTexts(dialog, context.translate);
  dialog.exec();
}

}  // namespace tillon::driver::dialogs
