// "Ввод имени  устройства" and "О программе".
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "devices/terminals/dialogs/windows.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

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

void RunAboutBox(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(u"О программе"_s);
  auto* layout = new QVBoxLayout(&dialog);
  const auto link = [](const QString& caption, const QString& url, const QString& shown) {
    auto* label = new QLabel(caption + u"<a href=\""_s + url + u"\">"_s + shown + u"</a>"_s);
    label->setTextFormat(Qt::RichText);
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
