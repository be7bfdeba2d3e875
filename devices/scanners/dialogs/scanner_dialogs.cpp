// The device list "Драйвер сканера" and the about box "О драйвере".
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/scanners/core/dialogs.h"
#include "devices/scanners/core/key_texts.h"
#include "devices/scanners/dialogs/find_dialog.h"
#include "devices/scanners/dialogs/settings_page.h"
#include "platform/core/export.h"
#include "platform/core/format.h"
#include "platform/io/prompts.h"
#include "platform/storage/registry.h"
#include "platform/ui/application.h"

namespace tillon::scanners {
namespace {

constexpr char16_t kCaption[] = u"Драйвер сканера";

class DeviceDialog : public QDialog {
 public:
  DeviceDialog(const Variant& driver, QWidget* parent) : QDialog(parent), driver_(driver) {
    setWindowTitle(QString::fromUtf16(kCaption));
    setFixedSize(303, 216);
    ui::CentreOnScreen(*this);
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
      ui::ShowError(QApplication::applicationName(),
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

// What the installation says of whoever supplies the driver; a value not given shows empty.
constexpr char16_t kAboutKey[] = u"Software\\KorvelT\\Drivers\\ScanerDrv\\About";

// The driver's picture: a barcode under the red line of a scan, drawn here so that the driver
// carries no picture file.
QPixmap LogoPicture() {
  QPixmap picture(66, 100);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x20, 0x20, 0x28));
  static constexpr int kBars[] = {2, 1, 1, 3, 1, 2, 2, 1, 3, 1, 1, 2, 1, 1, 3, 2, 1, 2};
  int x = 6;
  for (int i = 0; i < static_cast<int>(std::size(kBars)) && x < 60; ++i) {
    if (i % 2 == 0) painter.drawRect(x, 24, kBars[i] * 2 - 1, 52);
    x += kBars[i] * 2;
  }
  painter.setPen(QPen(QColor(0xe0, 0x20, 0x20), 2));
  painter.drawLine(2, 50, 64, 50);
  painter.setPen(QColor(0x20, 0x20, 0x28));
  QFont digits = painter.font();
  digits.setPixelSize(8);
  painter.setFont(digits);
  painter.drawText(QRect(0, 78, 66, 12), Qt::AlignCenter, u"4 600000"_s);
  return picture;
}

// "О драйвере": the picture on its white panel at the left; the title over a double line, the
// supplier, the versions and the links at the right; OK under a line across the box.
class AboutBox : public QDialog {
 public:
  AboutBox(const QString& title, const QStringList& lines, const QString& log_folder, QWidget* parent)
      : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(u"TfmAbout"_s);
    setWindowTitle(u"О драйвере"_s);
    ui::CentreOnScreen(*this);
    const std::optional<RegistryKey> about = ReadRegistry(RegistryRoot::kLocalMachine, kAboutKey);
    const auto value = [&](QStringView name) {
      return about ? about->Text(name).value_or(QString()).trimmed() : QString();
    };
    const int line = fontMetrics().height();
    const int left = 88, width = kClient.width() - left - 5;
    const auto place = [&](QWidget* widget, QStringView name, int x, int y, int w, int h) {
      widget->setObjectName(name.toString());
      widget->setGeometry(x, y, w, h);
      return widget;
    };

    auto* picture = new QLabel(this);
    picture->setPixmap(LogoPicture());
    place(picture, u"imgLogo", 10, 15, 66, 100);
    auto* name = new QLabel(title, this);
    QFont name_font = font();
    name_font.setBold(true);
    // Four points larger than the box's font, or as much as keeps the title whole at the right.
    name_font.setPointSize(name_font.pointSize() + 4);
    while (name_font.pointSize() > font().pointSize() &&
           QFontMetrics(name_font).horizontalAdvance(title) > width)
      name_font.setPointSize(name_font.pointSize() - 1);
    name->setFont(name_font);
    name->setStyleSheet(u"color: navy"_s);
    place(name, u"NameLabel", left, 2, width, 24);
    auto* firm = new QLabel(value(u"Maker"), this);
    QFont bold = font();
    bold.setBold(true);
    firm->setFont(bold);
    place(firm, u"lblFirmName", left, 32, width, line);
    auto* info = new QFrame(this);
    info->setFrameShape(QFrame::Panel);
    info->setFrameShadow(QFrame::Sunken);
    place(info, u"bvlInfo", left, 34 + line, width, 2 * line + 6);
    const QString address = QStringList{value(u"Address"), value(u"Phones")}.join(u'\n').trimmed();
    auto* address_label = new QLabel(address, this);
    address_label->setTextFormat(Qt::PlainText);
    place(address_label, u"lblAddress", left + 4, 37 + line, width - 8, 2 * line);
    auto* versions = new QListWidget(this);
    versions->setFocusPolicy(Qt::NoFocus);
    versions->setStyleSheet(u"QListWidget { background: white; }"_s);
    versions->addItems(lines);
    versions->addItem(u"Логгирование:  " + log_folder);
    const int list_top = 44 + 3 * line;
    const int links_top = 190 - 2 * line - 4;
    place(versions, u"lbVersion", left, list_top, width, links_top - 4 - list_top);
    const int caption_width = std::max(fontMetrics().horizontalAdvance(u"Наш Web-сайт:"_s),
                                       fontMetrics().horizontalAdvance(u"Тех. поддержка:"_s)) +
                              6;
    place(new QLabel(u"Наш Web-сайт:"_s, this), u"lblWebSite", left, links_top, caption_width, line);
    place(new QLabel(u"Тех. поддержка:"_s, this), u"lblSupport", left, links_top + line + 4, caption_width,
          line);
    const QString site = value(u"Site");
    const QString mail = value(u"Email");
    place(Link(site, site.contains(u"://") || site.isEmpty() ? site : u"http://"_s + site), u"lblURL",
          left + caption_width, links_top, width - caption_width, line);
    place(Link(mail, u"mailto:"_s + mail), u"lblSupportMail", left + caption_width, links_top + line + 4,
          width - caption_width, line);
    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setDefault(true);
    place(ok, u"btnOK", (kClient.width() - 75) / 2, 202, 75, 25);
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    setFixedSize(kClient);
  }

 private:
  static constexpr QSize kClient{335, 232};

  // OK is the cancel button as well: Esc closes the box as OK does.
  void reject() override { done(1); }

  QLabel* Link(const QString& text, const QString& target) {
    auto* label = new QLabel(this);
    if (!text.isEmpty())
      label->setText(u"<a href=\"%1\">%2</a>"_s.arg(target.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    label->setCursor(Qt::PointingHandCursor);
    return label;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(5, 7), QPoint(81, 190)), Qt::white);
    painter.setPen(Qt::gray);
    painter.drawLine(5, 7, 81, 7);
    painter.drawLine(5, 7, 5, 190);
    painter.setPen(Qt::black);
    painter.drawLine(88, 26, width(), 26);
    painter.drawLine(88, 28, width(), 28);
    painter.drawLine(0, 196, width(), 196);
  }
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

  void ShowAboutBox(const QString& title, const QStringList& lines) override {
    AboutBox box(title, lines, GetScanerTempDir(), ui::DialogParent());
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
