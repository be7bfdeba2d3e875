// The device list "Драйвер сканера" and the about box "О драйвере".
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/scanners/core/dialogs.h"
#include "devices/scanners/dialogs/find_dialog.h"
#include "devices/scanners/dialogs/settings_page.h"
#include "platform/core/export.h"
#include "platform/core/format.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::scanners {
namespace {

constexpr char16_t kCaption[] = u"Драйвер сканера";

class DeviceDialog : public QDialog {
 public:
  DeviceDialog(const Variant& driver, QWidget* parent) : QDialog(parent), driver_(driver) {
    setWindowTitle(QString::fromUtf16(kCaption));
    setFixedSize(303, 216);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(u"Название устройства:"_s), 0, 0);
    name_ = new QLineEdit;
    name_->setObjectName(u"edtDeviceName"_s);
    name_->setMaxLength(20);
    layout->addWidget(name_, 1, 0);
    layout->addWidget(new QLabel(u"Список устройств:"_s), 2, 0);
    list_ = new QListWidget;
    list_->setObjectName(u"lbDevices"_s);
    layout->addWidget(list_, 3, 0);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(u"Добавить"_s);
    auto* remove = new QPushButton(u"Удалить"_s);
    auto* close = new QPushButton(u"Закрыть"_s);
    for (QPushButton* button : {add, remove, close}) buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 1, 3, 1);

    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* insert_action = new QAction(u"Добавить"_s, list_);
    insert_action->setShortcut(Qt::Key_Insert);
    auto* delete_action = new QAction(u"Удалить"_s, list_);
    delete_action->setShortcut(Qt::Key_Delete);
    list_->addAction(insert_action);
    list_->addAction(delete_action);

    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(insert_action, &QAction::triggered, this, [this] { Add(); });
    connect(remove, &QPushButton::clicked, this, [this] { Delete(); });
    connect(delete_action, &QAction::triggered, this, [this] { Delete(); });
    connect(close, &QPushButton::clicked, this, [this] { done(2); });
    connect(list_, &QListWidget::itemClicked, this, [this] { Select(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { done(1); });
    connect(name_, &QLineEdit::textEdited, this, [this] { Rename(); });
    connect(name_, &QLineEdit::editingFinished, this, [this] { Rename(); });
    Fill();
    close->setFocus();
  }

  bool Modified() const { return modified_; }

 private:
  static QString ItemText(int number, const QString& name) { return Format(u"№ %2d %s", number, name); }

  void Fill() {
    const QSignalBlocker blocker(list_);
    const Variant current = driver_.Get(u"CurrentDeviceIndex");
    list_->clear();
    const int count = driver_.Get(u"DeviceCount").ToInt();
    for (int index = 0; index < count; ++index) {
      driver_.Set(u"CurrentDeviceIndex", index);
      const int number = driver_.Get(u"CurrentDeviceNumber").ToInt();
      auto* item = new QListWidgetItem(ItemText(number, driver_.Get(u"CurrentDeviceName").ToText()));
      item->setData(Qt::UserRole, number);
      list_->addItem(item);
    }
    list_->setCurrentRow(current.ToInt());
    driver_.Set(u"CurrentDeviceIndex", current);
    ShowName();
  }

  void ShowName() {
    const QSignalBlocker blocker(name_);
    name_->setText(driver_.Get(u"CurrentDeviceName").ToText());
  }

  // The driver's answer to the last call: its text in an error box when it refused.
  bool ShowResult() {
    if (driver_.Get(u"ResultCode").ToInt() == 0) return true;
    ui::ShowError(windowTitle(), driver_.Get(u"ResultDescription").ToText());
    return false;
  }

  void Add() {
    driver_.Call(u"AddDevice");
    if (ShowResult()) modified_ = true;
    Fill();
  }

  void Delete() {
    try {
      driver_.Call(u"DeleteDevice");
      if (ShowResult()) modified_ = true;
      Fill();
    } catch (const std::exception& error) {
      ui::ShowError(QString::fromUtf16(kCaption),
                    Format(u"Ошибка драйвера сканера(3):\r\n%s", ErrorText(error)));
    }
  }

  void Select() {
    modified_ = true;
    if (QListWidgetItem* item = list_->currentItem())
      driver_.Set(u"CurrentDeviceNumber", item->data(Qt::UserRole).toInt());
    ShowName();
  }

  void Rename() {
    modified_ = true;
    driver_.Set(u"CurrentDeviceName", name_->text());
    ShowResult();
    if (QListWidgetItem* item = list_->currentItem()) {
      item->setText(
          ItemText(driver_.Get(u"CurrentDeviceNumber").ToInt(), driver_.Get(u"CurrentDeviceName").ToText()));
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    // Enter neither closes the dialog from the name nor types into it; on the list it closes it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      if (list_->hasFocus()) done(2);
      if (name_->hasFocus()) Rename();
      return;
    }
    QDialog::keyPressEvent(event);
  }

  Variant driver_;
  QLineEdit* name_;
  QListWidget* list_;
  bool modified_ = false;
};

class WidgetDialogs : public ScannerDialogs {
 public:
  bool ShowDeviceDialog(const Variant& driver) override {
    DeviceDialog dialog(driver, ui::DialogParent());
    dialog.exec();
    return dialog.Modified();
  }

  std::optional<FindResult> ShowFindDialog(const Variant& driver, int model, PageLink* keyboards) override {
    return RunFindDialog(driver, model, keyboards);
  }

  void ShowAboutBox(const QString& title, const QStringList& lines, const QString& log_folder) override {
    QDialog box(ui::DialogParent());
    box.setWindowTitle(u"О драйвере"_s);
    box.setFixedSize(335, 232);
    auto* layout = new QVBoxLayout(&box);
    auto* name = new QLabel(title);
    QFont font = name->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    name->setFont(font);
    name->setStyleSheet(u"color: navy"_s);
    layout->addWidget(name);
    auto* versions = new QListWidget;
    versions->setFocusPolicy(Qt::NoFocus);
    versions->addItems(lines);
    versions->addItem(u"Логгирование:  " + log_folder);
    layout->addWidget(versions);
    auto* ok = new QPushButton(u"OK"_s);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, [&box] { box.done(1); });
    layout->addWidget(ok);
    box.exec();
  }

  bool ShowPropertyPage(const Variant& driver, PageLink& link, PageBuild build) override {
    return RunPropertyPage(driver, link, build);
  }
};

}  // namespace
}  // namespace tillon::scanners

TILLON_EXPORT tillon::scanners::ScannerDialogs* GetScannerDialogs() {
  static tillon::scanners::WidgetDialogs dialogs;
  return &dialogs;
}
