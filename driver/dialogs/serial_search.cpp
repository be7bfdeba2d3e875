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
#include "driver/common/resources.h"
#include "driver/device_search/device_search.h"
#include "driver/dialogs/base_form.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

// The ports are probed by the driver's parallel search, one thread a port, each through a driver
// object of its own; the dialog only starts and stops it, and reads its ports from a timer.
class TfmDeviceSearch : public QDialog {
 public:
  TfmDeviceSearch(const DialogContext& context, int connection_type)
      : QDialog(ui::DialogParent()), context_(context), d_(context.driver), search_(false, false) {
    setObjectName(u"TfmDeviceSearch"_s);
    setWindowTitle(u"Поиск оборудования"_s);
    ui::CentreOnScreen(*this);
    list_->setObjectName(u"lvPorts"_s);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({u"Порт"_s, u"Скорость"_s, u"Название"_s});
    list_->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    list_->setColumnWidth(0, 80);
    list_->setColumnWidth(1, 80);
    list_->installEventFilter(this);
    auto* all = new QTreeWidgetItem({GetRes(u"Все"), QString(), QString()});
    all->setCheckState(0, Qt::Checked);
    list_->addTopLevelItem(all);
    {
      const std::lock_guard lock(search_.Ports().Lock());
      for (int i = 0; i < search_.Ports().GetCount(); ++i) {
        TSearchPort& port = search_.Ports().GetItem(i);
        port.FConnectionType = connection_type;
        port.FNoBaudrate = connection_type == 7;  // the line's speed does not matter there
        auto* row = new QTreeWidgetItem({port.GetData().PortName, QString(), QString()});
        row->setData(0, Qt::UserRole, port.FID);
        row->setTextAlignment(1, Qt::AlignCenter);
        row->setCheckState(0, Qt::Checked);
        list_->addTopLevelItem(row);
      }
    }
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
      if (updating_ || item != list_->topLevelItem(0)) return;
      updating_ = true;
      for (int i = 1; i < list_->topLevelItemCount(); ++i)
        list_->topLevelItem(i)->setCheckState(0, item->checkState(0));
      updating_ = false;
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
      if (!updating_) ui::ShowingErrors([this] { Pick(); });
    });
    stop_->setEnabled(false);
    ok_->setEnabled(false);
    connect(start_, &QPushButton::clicked, this, [this] { ui::ShowingErrors([this] { Start(); }); });
    connect(stop_, &QPushButton::clicked, this, [this] {
      stop_->setEnabled(false);
      search_.Stop();
      StatusUpdate();
    });
    connect(settings_, &QPushButton::clicked, this,
            [this] { ui::ShowingErrors([this] { ShowSearchSettingsDlg(context_); }); });
    // "OK" takes the row selected, as a double click does.
    connect(ok_, &QPushButton::clicked, this, [this] { ui::ShowingErrors([this] { Pick(); }); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] { StatusUpdate(); });
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {start_, stop_, settings_, ok_, cancel_}) buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    setMinimumSize(455, 245);
    resize(545, 280);
    TranslateTexts(*this, context.translate);
    found_ = {d_.Get(fk::BaudRate), d_.Get(fk::ComNumber), d_.Get(fk::SysAdminPassword)};
  }

  // The connection to write back: the port picked, or the driver's own when none was.
  struct Found {
    int32_t baud_rate = 0, port_number = 0, sys_admin_password = 0;
  };
  const Found& Result() const { return found_; }

  // Every way of closing the dialog asks the search to stop, and none waits for it: the searches are
  // waited for, each at most until its try of a speed ends, when the dialog goes.
  void done(int result) override {
    search_.Stop();
    timer_.stop();
    QDialog::done(result);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    QTimer::singleShot(0, this, [this] {
      ui::ShowingErrors([this] {
        if (d_.Get(fk::AutoStartSearch)) Start();
      });
    });
  }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        ui::ShowingErrors([this] { Pick(); });
        return true;
      }
    }
    return false;
  }

  // The exchange with the operator waits only while the searches are being started.
  void Start() {
    const bool suspended = d_.Get(fk::OFDExchangeSuspended);
    d_.Set(fk::OFDExchangeSuspended, true);
    try {
      StartSearch();
    } catch (...) {
      d_.Set(fk::OFDExchangeSuspended, suspended);
      throw;
    }
    d_.Set(fk::OFDExchangeSuspended, suspended);
  }

  void StartSearch() {
    search_.Stop();
    {
      const std::lock_guard lock(search_.Ports().Lock());
      for (int i = 1; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list_->topLevelItem(i);
        if (TSearchPort* port = search_.Ports().ItemByID(row->data(0, Qt::UserRole).toInt()))
          port->FSelected = row->checkState(0) == Qt::Checked;
      }
    }
    device_found_ = false;
    start_->setEnabled(false);
    ok_->setEnabled(false);
    settings_->setEnabled(false);
    stop_->setEnabled(true);
    save_timeout_ = d_.Get(fk::Timeout);
    search_.Start();
    stop_->setFocus();
    Refresh();
    timer_.start();
  }

  void StatusUpdate() {
    try {
      if (search_.GetCompleted()) {
        stop_->setEnabled(false);
        start_->setEnabled(true);
        settings_->setEnabled(true);
        start_->setFocus();
        timer_.stop();
        d_.Set(fk::Timeout, save_timeout_);
      }
      Refresh();
    } catch (const std::exception& error) {
      timer_.stop();
      ShowDriverError(ErrorText(error));
    }
  }

  void Refresh() {
    const std::lock_guard lock(search_.Ports().Lock());
    for (int i = 1; i < list_->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = list_->topLevelItem(i);
      TSearchPort* port = search_.Ports().ItemByID(row->data(0, Qt::UserRole).toInt());
      if (!port) continue;
      const QString speed = port->GetBaudRateText(), status = port->GetRes();
      if (row->text(1).compare(speed, Qt::CaseInsensitive) != 0) row->setText(1, speed);
      if (row->text(2).compare(status, Qt::CaseInsensitive) != 0) row->setText(2, status);
      if (port->FDeviceFound && !device_found_) {
        device_found_ = true;
        list_->setCurrentItem(row);
        ok_->setEnabled(true);
        list_->setFocus();
      }
    }
  }

  // A port is taken only when it found a register; another row leaves the dialog open.
  void Pick() {
    QTreeWidgetItem* row = list_->currentItem();
    if (!row || row == list_->topLevelItem(0)) return;
    {
      const std::lock_guard lock(search_.Ports().Lock());
      TSearchPort* port = search_.Ports().ItemByID(row->data(0, Qt::UserRole).toInt());
      if (!port || !port->FDeviceFound) return;
      found_ = {port->FBaudRate, static_cast<int32_t>(port->GetData().PortNumber), port->FDefSysPassword};
    }
    stop_->setEnabled(false);
    accept();
  }

  const DialogContext& context_;
  IFiskora49 d_;
  TDeviceSearch search_;
  Found found_;
  int32_t save_timeout_ = 0;
  bool device_found_ = false, updating_ = false, shown_ = false;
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
  const IFiskora49& d = context.driver;
  TfmDeviceSearch dialog(context, connection_type);
  dialog.exec();
  d.Set(fk::BaudRate, dialog.Result().baud_rate);
  d.Set(fk::ComNumber, dialog.Result().port_number);
  d.Set(fk::SysAdminPassword, dialog.Result().sys_admin_password);
}

void ShowSearchSettingsDlg(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  QDialog dialog(ui::DialogParent());
  dialog.setObjectName(u"TfmSearchSettings"_s);
  dialog.setWindowTitle(u"Настройки поиска"_s);
  ui::CentreOnScreen(dialog);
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
          const int32_t value = FieldInteger(*timeout);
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
