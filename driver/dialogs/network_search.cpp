#include "driver/dialogs/network_search.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/tables/tcp_search.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

class TfmDeviceSearchTCP : public QDialog {
 public:
  explicit TfmDeviceSearchTCP(const DialogContext& context)
      : QDialog(ui::DialogParent()),
        d_(context.driver),
        list_(new QTreeWidget),
        ok_(new QPushButton(u"ОК"_s)) {
    setObjectName(u"TfmDeviceSearchTCP"_s);
    setWindowTitle(u"Поиск оборудования (TCP)"_s);
    ui::CentreOnScreen(*this);
    list_->setObjectName(u"lvDevices"_s);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({u"Зав.Номер"_s, u"IP адрес"_s, u"Порт"_s});
    list_->setColumnWidth(0, 150);
    list_->setColumnWidth(1, 120);
    list_->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    list_->installEventFilter(this);
    ok_->setEnabled(false);
    auto* cancel = new QPushButton(u"Отмена"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, [this] { Pick(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Pick(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { ok_->setEnabled(list_->topLevelItemCount() > 0 && !list_->selectedItems().isEmpty()); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    TranslateTexts(*this, context.translate);
    setMinimumSize(ClientOfWindow({455, 245}));
    resize(465, 227);

    search_.OnFound = [this](const TTCPSearchItem& item) {
      auto* row = new QTreeWidgetItem({item.FSerial, item.FIP, QString::number(item.FPort)});
      row->setTextAlignment(1, Qt::AlignCenter);
      list_->addTopLevelItem(row);
    };
    // Listening starts before the dialog shows; a port that cannot be bound stops it from showing.
    search_.Start();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { ui::ShowingErrors([this] { search_.Poll(); }); });
    timer->start(50);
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

  void Pick() {
    QTreeWidgetItem* row = list_->currentItem();
    if (!row || list_->selectedItems().isEmpty()) return;
    ui::ShowingErrors([this, row] {
      d_.Set(fk::IPAddress, row->text(1));
      d_.Set(fk::ComputerName, row->text(1));
      d_.Set(fk::TCPPort, row->text(2).toInt());
    });
    search_.Stop();
    accept();
  }

  IFiskora49 d_;
  TTCPDeviceSearch search_;
  QTreeWidget* list_;
  QPushButton* ok_;
};

}  // namespace

void ShowFindDlgTCP(const DialogContext& context) {
  TfmDeviceSearchTCP dialog(context);
  dialog.exec();
}

}  // namespace tillon::driver::dialogs
