// Loyalix's settings sheet: the slip template and what the module is.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "payments/modules/loyalix/dialogs.h"
#include "platform/core/date_time.h"
#include "platform/core/export.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/ui/application.h"

namespace tillon::loyalix {
namespace {

// The version and build time of the module file beside this library.
QStringList AboutLines() {
  static const char kHere = 0;
  const QString module = QFileInfo(ModulePathOf(&kHere)).absolutePath() + u"/Loyalix.so";
  QStringList version = ModuleFileVersion(module).split(u'.');
  while (version.size() < 4) version << u"0"_s;
  const QDateTime built = QFileInfo(module).lastModified();
  return {u"Модуль оплат ООО СПК \"Мидора\""_s,
          u"Версия: %1.%2.%3.%4"_s.arg(version[0], version[1], version[2], version[3]),
          built.toString(u"'Дата сборки: 'dd.MM.yyyy  hh:mm:ss"_s)};
}

QWidget* SlipPage(QPlainTextEdit*& edit, const QString& text) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  edit = new QPlainTextEdit;
  edit->setObjectName(u"1001"_s);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  edit->setFont(font);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setPlainText(QString(text).replace(u"\r\n"_s, u"\n"_s));
  edit->setMinimumSize(QFontMetrics(font).horizontalAdvance(QString(48, u'M')), 420);
  layout->addWidget(edit);
  return page;
}

QWidget* AboutPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  for (const QString& line : AboutLines()) layout->addWidget(new QLabel(line));
  for (const QString& link : {u"<a href=\"https://www.midora.example/docs\">Документация</a>"_s,
                              u"<a href=\"https://www.midora.example\">www.midora.example</a>"_s,
                              u"<a href=\"mailto:support@midora.example\">support@midora.example</a>"_s}) {
    auto* label = new QLabel(link);
    label->setOpenExternalLinks(true);
    layout->addWidget(label);
  }
  layout->addWidget(new QLabel(u"Телефон поддержки: 8 800 000-00-00"_s));
  layout->addStretch();
  return page;
}

class WidgetDialogs : public LoyalixDialogs {
 public:
  std::optional<QString> EditSlipTemplate(const QString& slip_template) override {
    QDialog sheet(ui::DialogParent());
    sheet.setWindowTitle(u"Настройки модуля компании \"Мидора\""_s);
    auto* layout = new QVBoxLayout(&sheet);
    auto* pages = new QTabWidget;
    QPlainTextEdit* edit = nullptr;
    pages->addTab(SlipPage(edit, slip_template), u"Слип-чек"_s);
    pages->addTab(AboutPage(), u"О программе"_s);
    layout->addWidget(pages);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    layout->addWidget(buttons);
    if (sheet.exec() != QDialog::Accepted) return std::nullopt;
    return edit->toPlainText().replace(u"\n"_s, u"\r\n"_s);
  }
};

}  // namespace
}  // namespace tillon::loyalix

TILLON_EXPORT tillon::loyalix::LoyalixDialogs* GetLoyalixDialogs() {
  static tillon::loyalix::WidgetDialogs dialogs;
  return &dialogs;
}
