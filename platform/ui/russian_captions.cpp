/*
 * Supplies Russian wording for Qt's built-in dialogs from a table compiled into the program, with
 * no translation file to load. The first call of the install function creates a single translator,
 * which registers itself with the application. Qt then consults it when it looks up a text, and it
 * searches the table by the English source alone. Texts that the table lacks are left to Qt's
 * usual fallback.
 */
#include "platform/ui/russian_captions.h"

#include <QCoreApplication>
#include <QTranslator>
#include <string_view>

namespace tillon::ui {
namespace {

// The keys must equal Qt's source strings character for character, with ampersands, colons and
// line breaks, which is why "Open" and "&Open" are separate entries. Placeholders such as %1 have
// to stay in the Russian text, because Qt fills them in after the lookup. The ampersand marks the
// shortcut letter and may move: "Cu&t" has it before the last letter, its translation before the
// first. Should a key occur twice, the earlier entry wins.
constexpr std::pair<std::string_view, QStringView> kCaptions[] = {
    {"Cancel", u"Отмена"},
    {"&Yes", u"&Да"},
    {"&No", u"&Нет"},
    {"Retry", u"Повторить"},
    {"Abort", u"Прервать"},
    {"Ignore", u"Пропустить"},
    {"Apply", u"Применить"},
    {"Close", u"Закрыть"},
    {"Help", u"Справка"},
    {"Restore Defaults", u"По умолчанию"},
    {"Open", u"Открыть"},
    {"&Open", u"&Открыть"},
    {"Save", u"Сохранить"},
    {"&Save", u"&Сохранить"},
    {"Save As", u"Сохранить как"},
    {"&Choose", u"&Выбрать"},
    {"Find Directory", u"Выбор папки"},
    {"Look in:", u"Папка:"},
    {"Directory:", u"Папка:"},
    {"Directories", u"Папки"},
    {"File &name:", u"&Имя файла:"},
    {"Files of type:", u"Тип файлов:"},
    {"All Files (*)", u"Все файлы (*)"},
    {"Computer", u"Компьютер"},
    {"Name", u"Имя"},
    {"Size", u"Размер"},
    {"Type", u"Тип"},
    {"Date Modified", u"Изменён"},
    {"Folder", u"Папка"},
    {"New Folder", u"Новая папка"},
    {"%1 already exists.\nDo you want to replace it?", u"%1 уже существует.\nЗаменить?"},
    {"%1\nFile not found.\nPlease verify the correct file name was given.", u"%1\nФайл не найден."},
    {"%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     u"%1\nПапка не найдена."},
    {"&Undo", u"&Отменить"},
    {"&Redo", u"&Повторить"},
    {"Cu&t", u"&Вырезать"},
    {"&Copy", u"&Копировать"},
    {"&Paste", u"В&ставить"},
    {"Delete", u"Удалить"},
    {"Select All", u"Выделить всё"},
    // The page setup of a printer.
    {"Paper", u"Бумага"},
    {"Page size:", u"Размер страницы:"},
    {"Width:", u"Ширина:"},
    {"Height:", u"Высота:"},
    {"Paper source:", u"Подача бумаги:"},
    {"Custom", u"Другой"},
    {"Orientation", u"Ориентация"},
    {"Portrait", u"Книжная"},
    {"Landscape", u"Альбомная"},
    {"Reverse landscape", u"Перевёрнутая альбомная"},
    {"Reverse portrait", u"Перевёрнутая книжная"},
    {"Margins", u"Поля"},
    {"top margin", u"верхнее поле"},
    {"left margin", u"левое поле"},
    {"right margin", u"правое поле"},
    {"bottom margin", u"нижнее поле"},
    {"Page Layout", u"Раскладка страниц"},
    {"Pages per sheet:", u"Страниц на листе:"},
    {"Page order:", u"Порядок страниц:"},
    {"Left to Right, Top to Bottom", u"Слева направо, сверху вниз"},
    {"Left to Right, Bottom to Top", u"Слева направо, снизу вверх"},
    {"Right to Left, Bottom to Top", u"Справа налево, снизу вверх"},
    {"Right to Left, Top to Bottom", u"Справа налево, сверху вниз"},
    {"Bottom to Top, Left to Right", u"Снизу вверх, слева направо"},
    {"Bottom to Top, Right to Left", u"Снизу вверх, справа налево"},
    {"Top to Bottom, Left to Right", u"Сверху вниз, слева направо"},
    {"Top to Bottom, Right to Left", u"Сверху вниз, справа налево"},
    {"Millimeters (mm)", u"Миллиметры (мм)"},
    {"Points (pt)", u"Пункты (пт)"},
    {"Inches (in)", u"Дюймы (дюйм)"},
    {"mm", u"мм"},
    // The font dialog; the styles of a font are the font's own names.
    {"Select Font", u"Выбор шрифта"},
    {"&Font", u"&Шрифт"},
    {"Font st&yle", u"&Начертание"},
    {"&Size", u"&Размер"},
    {"Effects", u"Видоизменение"},
    {"Stri&keout", u"&Зачёркнутый"},
    {"&Underline", u"&Подчёркнутый"},
    {"Sample", u"Образец"},
    {"Wr&iting System", u"На&бор символов"},
    {"Any", u"Любой"},
    {"Latin", u"Латиница"},
    {"Greek", u"Греческий"},
    {"Cyrillic", u"Кириллица"},
    {"Armenian", u"Армянский"},
    {"Hebrew", u"Иврит"},
    {"Arabic", u"Арабский"},
    {"Syriac", u"Сирийский"},
    {"Thaana", u"Тана"},
    {"Devanagari", u"Деванагари"},
    {"Bengali", u"Бенгальский"},
    {"Gurmukhi", u"Гурмукхи"},
    {"Gujarati", u"Гуджарати"},
    {"Oriya", u"Ория"},
    {"Tamil", u"Тамильский"},
    {"Telugu", u"Телугу"},
    {"Kannada", u"Каннада"},
    {"Malayalam", u"Малаялам"},
    {"Sinhala", u"Сингальский"},
    {"Thai", u"Тайский"},
    {"Lao", u"Лаосский"},
    {"Tibetan", u"Тибетский"},
    {"Myanmar", u"Бирманский"},
    {"Georgian", u"Грузинский"},
    {"Khmer", u"Кхмерский"},
    {"Simplified Chinese", u"Китайский упрощённый"},
    {"Traditional Chinese", u"Китайский традиционный"},
    {"Japanese", u"Японский"},
    {"Korean", u"Корейский"},
    {"Vietnamese", u"Вьетнамский"},
    {"Symbol", u"Символы"},
    {"Ogham", u"Огам"},
    {"Runic", u"Руны"},
    {"N'Ko", u"Нко"},
    // The colour dialog.
    {"Select Color", u"Выбор цвета"},
    {"&Basic colors", u"&Основные цвета"},
    {"&Custom colors", u"Дополнительные &цвета"},
    {"&Add to Custom Colors", u"&Добавить в набор"},
    {"&Pick Screen Color", u"&Взять цвет с экрана"},
    {"Cursor at %1, %2\nPress ESC to cancel", u"Указатель в %1, %2\nEsc - отмена"},
    {"Hu&e:", u"&Тон:"},
    {"&Sat:", u"&Насыщ.:"},
    {"&Val:", u"&Ярк.:"},
    {"&Red:", u"&Красный:"},
    {"&Green:", u"&Зелёный:"},
    {"Bl&ue:", u"С&иний:"},
    {"A&lpha channel:", u"&Альфа-канал:"},
};

class RussianCaptions : public QTranslator {
 public:
  // The application object must exist by now. Qt does not take ownership of the translator and
  // asks the one installed last first. In this body the object is already a RussianCaptions, so
  // Qt's call of isEmpty() during installation reaches the override below.
  RussianCaptions() { QCoreApplication::installTranslator(this); }

  // The base class would report itself empty, as no file was loaded into it, and Qt would then not
  // announce the change of language to the application.
  bool isEmpty() const override { return false; }

  // Context, disambiguation and plural number are ignored, so a source text gets the same Russian
  // wording in whichever class it occurs. That includes the program's own tr() texts, should one
  // equal a key.
  QString translate(const char*, const char* source, const char*, int) const override {
    for (const auto& [english, russian] : kCaptions) {
      // This compares characters, not pointers, and measures `source` up to its terminating zero.
      if (english == source) return russian.toString();
    }
    // A null string means "no translation", and Qt goes on to the next translator and finally to
    // the source text. "OK" has no entry, for example, and stays as it is unless another
    // translator knows it.
    return {};
  }
};

}  // namespace

// The static makes repeated calls harmless: only the first creates and installs a translator. It
// is never deleted, so the pointer that Qt holds stays valid. The first call has to follow the
// creation of the application, since later calls do not install again.
void InstallRussianCaptions() { [[maybe_unused]] static const auto* const captions = new RussianCaptions; }

}  // namespace tillon::ui
