// "Ввод имени  устройства", "О программе" and the box of help.
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "devices/terminals/dialogs/windows.h"
#include "platform/io/prompts.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

// The section number is optional and only lengthens the text: the task editor passes 35, so its
// box ends with "(раздел 35)". The box takes the title of the window that asked.
void ShowHelp(const QWidget& window, std::optional<int> context) {
  QString text = u"Справка недоступна в этой сборке"_s;
  if (context) text += u" (раздел "_s + QString::number(*context) + u')';
  ui::ShowInformation(window.windowTitle(), text);
}

// Returns nothing on "Отменить", Esc or a closed window. An accepted name comes back as typed, not
// trimmed or checked: an emptied line gives an empty string rather than nullopt, so a caller that
// needs a name has to test for both.
std::optional<QString> RunEnterNameDialog(QWidget* parent, const QString& name) {
  QDialog dialog(parent);
  dialog.setWindowTitle(u"Ввод имени  устройства"_s);
  auto* edit = new QLineEdit(name);
  edit->setObjectName(u"Edit1"_s);
  auto* label = new QLabel(u"Введите имя  устройства :"_s);
  label->setBuddy(edit);
  auto* ok = new QPushButton(u"Ok"_s);
  auto* cancel = new QPushButton(u"Отменить"_s);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  // Installing the layout on the dialog makes the dialog the parent of every control added, so the
  // controls made with new go when it leaves scope. The edit is therefore still alive when its
  // text is read after exec().
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addLayout(buttons);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  edit->setFocus();
  dialog.setMinimumWidth(320);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return edit->text();
}

namespace {

// The about box's picture: a data collection terminal reading a barcode, drawn here so that the
// driver carries no picture file.
QPixmap TerminalPicture() {
  QPixmap picture(72, 112);
  // A new pixmap has undefined contents, so it is cleared before anything is drawn.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));  // the scanner's beam
  painter.drawLine(18, 2, 54, 2);
  painter.drawLine(36, 4, 36, 12);
  painter.setPen(QPen(QColor(0x30, 0x30, 0x38), 1));
  painter.setBrush(QColor(0x48, 0x4c, 0x58));
  // The half-pixel offsets put the one-pixel outline on whole pixels, which keeps it sharp under
  // antialiasing.
  painter.drawRoundedRect(QRectF(8.5, 12.5, 55, 97), 9, 9);
  painter.setBrush(QColor(0xb8, 0xd8, 0xa8));  // the screen with a few lines of text
  painter.drawRect(QRectF(15.5, 20.5, 41, 32));
  painter.setPen(QPen(QColor(0x30, 0x48, 0x30), 2));
  // Lines at heights 28, 36 and 44; the last stops at 38 instead of 52, like the end of a
  // paragraph.
  for (int line = 0; line < 3; ++line)
    painter.drawLine(20, 28 + line * 8, line == 2 ? 38 : 52, 28 + line * 8);
  painter.setPen(Qt::NoPen);
  // Twelve keys without outline: columns start at 17, 31 and 45, rows at 60, 71, 82 and 93, so the
  // last row ends at 100, inside the body. The middle key of the top row is the orange one.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      painter.setBrush(row == 0 && column == 1 ? QColor(0xe0, 0x90, 0x20) : QColor(0xdc, 0xdc, 0xe0));
      painter.drawRoundedRect(QRectF(17 + column * 14, 60 + row * 11, 10, 7), 2, 2);
    }
  }
  return picture;
}

}  // namespace

void RunAboutBox(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(u"О программе"_s);
  auto* image = new QLabel;
  image->setObjectName(u"Image1"_s);
  image->setPixmap(TerminalPicture());
  image->setAlignment(Qt::AlignTop);
  auto* layout = new QVBoxLayout;
  auto* sides = new QHBoxLayout(&dialog);
  sides->addWidget(image);
  sides->addLayout(layout);
  // Only the caption is escaped. The address and the shown text go into the markup as they are, so
  // they must hold no characters that HTML treats specially.
  const auto link = [](const QString& caption, const QString& url, const QString& shown) {
    // The caption keeps its blanks, which rich text would run together.
    auto* label = new QLabel(u"<span style=\"white-space:pre\">"_s + caption.toHtmlEscaped() +
                             u"</span><a href=\""_s + url + u"\">"_s + shown + u"</a>"_s);
    label->setTextFormat(Qt::RichText);
    // With external links on, the label would open the address itself and not emit linkActivated,
    // and the handler below would not run.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString& target) { QDesktopServices::openUrl(QUrl(target)); });
    return label;
  };
  layout->addWidget(new QLabel(u"Драйвер терминалов сбора данных  (версия  A3.0)"_s));
  layout->addWidget(new QLabel(u"Разработчик драйвера: Tillon"_s));
  layout->addWidget(link(u"Служба  технической поддержки : "_s, u"mailto:support@tillon.example"_s,
                         u"support@tillon.example"_s));
  layout->addWidget(new QLabel(u"Телефон : +7 000 000-00-00"_s));
  layout->addWidget(new QLabel(u"Адрес: 000000, Россия, г. Москва"_s));
  layout->addWidget(link(u"Наш Web-сайт: "_s, u"https://tillon.example"_s, u"tillon.example"_s));
  layout->addWidget(link(u"Информация: "_s, u"mailto:info@tillon.example"_s, u"info@tillon.example"_s));
  layout->addWidget(new QLabel(u"Данные с терминала —\nв учёт без ошибок\nи без лишних хлопот."_s));
  auto* ok = new QPushButton(u"ok"_s);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
  dialog.exec();
}

}  // namespace tillon::terminals
