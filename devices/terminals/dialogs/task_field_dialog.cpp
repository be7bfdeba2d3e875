/*
 * Edits one field of a task form held as a fixed-width line of single-byte text, in which each
 * setting has its own position. The dialog's constructor decodes the line into controls on seven
 * pages, and Line encodes the controls back over a copy of the same line, so the two must agree on
 * each position and code. Most check boxes and one-character numbers come from the kFlags and
 * kNumbers tables, which both directions walk; the other controls are read and written by hand.
 * Rules links controls that depend on each other and runs once they all exist. RunTaskFieldDialog
 * shows the dialog and takes the new line only when it was accepted.
 */
#include "devices/terminals/dialogs/task_field_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

#include "devices/terminals/dialogs/windows.h"
#include "devices/terminals/task_form_file.h"
#include "platform/core/code_page.h"
#include "platform/io/prompts.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

namespace {

// The values index kPages, kHelpContexts and the constructor's array of page layouts, so a new
// page goes into all of them at the same place, and the constructor's literal 7 grows with them.
enum Page { kMain, kDefault, kLinked, kScreen, kConditions, kActions, kSpecial };
constexpr const char16_t* kPages[] = {
    u"Основные параметры", u"Значение по умолчанию",   u"Связанные значения", u"Вид экрана", u"Условия",
    u"Действия",           u"Дополнительные обработки"};
// The help topic of each page; that of the special processings is the weighted barcode's, and the
// radio transaction's (67) while that is on.
constexpr int kHelpContexts[] = {36, 37, 38, 40, 41, 42, 43};

// A flag of a flag character: position (from 1) and its value.
struct Flag {
  Page page;
  // Becomes the check box's object name and is the key FlagBox searches by, so a rename here must
  // be repeated in Rules.
  const char16_t* name;
  const char16_t* caption;
  int position;
  // A single bit; the flags that share a position are added together into one character.
  int value;
};

// Some bits of these positions belong to other controls: 1, 2 and 4 of position 101 to the two
// radio groups, and 8 of position 103 to the field type list. A new flag must not reuse them. Line
// builds positions 100 to 103 from nothing, so a bit that no control sets comes back clear.
constexpr Flag kFlags[] = {
    {kLinked, u"Indexed", u"Индексация", 100, 1},
    {kActions, u"AddKey", u"Добавлять ключ в связанную форму, если его нет", 100, 2},
    {kActions, u"Decrease", u"Уменьшать  значение в связанной форме", 100, 4},
    {kActions, u"Increase", u"Увеличивать значение в связанной форме", 100, 8},
    {kActions, u"Replace", u"Заменять значение в связанной форме", 100, 16},
    {kMain, u"NoEdit", u"Запретить редактирование поля в ТСД", 101, 16},
    {kConditions, u"RefuseEqual", u"Запрет ввода если равно", 102, 1},
    {kConditions, u"RefuseNotEqual", u"Запрет ввода если не равно", 102, 2},
    {kConditions, u"RefuseGreater", u"Запрет ввода если больше", 102, 4},
    {kConditions, u"RefuseSmaller", u"Запрет ввода если меньше", 102, 8},
    {kConditions, u"ShowFound", u"Показывать найденное значение", 102, 16},
    {kConditions, u"RefuseNotFound", u"Запрет ввода если не найдено", 102, 32},
    {kConditions, u"RefuseFound", u"Запрет ввода если найдено", 102, 64},
    {kConditions, u"ConfirmFailed", u"Разрешить ввод после подтверждения", 103, 1},
    {kConditions, u"ConfirmGreater", u"Подтверждать значения больше связанного", 103, 2},
    {kConditions, u"Silent", u"Не сообщать о невыполненном условии", 103, 4},
    {kConditions, u"NextOnFail", u"Переходить к следующему полю", 103, 16},
    {kConditions, u"ConfirmSmaller", u"Подтверждать значения меньше связанного", 103, 32},
    {kScreen, u"AsMessage", u"Показывать в\r\nвиде сообщения", 136, 1},
};

// Numbers kept as one character, 40 + the value.
struct Number {
  // A value of 13 is stored as 53, the character '5'.
  Page page;
  const char16_t* name;
  const char16_t* caption;
  int position;
  // The spin box's range, inclusive. The low end is also what a blank or out-of-range character is
  // shown as.
  int low, high;
};

// Rules finds DefaultField and ShownField by these names to enable and disable them.
constexpr Number kNumbers[] = {
    {kLinked, u"LinkedForm", u"Связанная форма", 104, 0, 9},
    {kLinked, u"LinkedField", u"Связанное поле", 105, 1, 16},
    {kLinked, u"OwnerField", u"Поле-владелец", 106, 1, 16},
    {kMain, u"MemoryLength", u"Длина поля \r\nв памяти ТСД:", 108, 0, 32},
    {kScreen, u"ShownField", u"Номер поля для показа  при вводе:", 133, 1, 16},
    {kDefault, u"DefaultField", u"Номер поля для получения \r\nзначения по умолчанию :", 134, 0, 16},
    {kScreen, u"FirstFoundField", u"Номер поля для начала \r\nпоказа найденной записи:", 135, 1, 16},
};

// Position counts from 1. Blank means no flags and needs its own case: 32 - 40 is -8, whose bits
// from 8 upwards are all set. The cast keeps codes above 127 positive where char is signed: all
// seven flags of position 102 add up to 127 and are stored as 167. As an example, '9' is 57, so
// 17, which is flags 1 and 16.
int FlagsAt(const QByteArray& line, int position) {
  const char code = line[position - 1];
  return code == ' ' ? 0 : static_cast<uint8_t>(code) - 40;
}

// Reads a text block, from counting from 1. The text ends at the first 0x17, the filler Line puts
// after the default value, and blanks at its end are dropped, so a block of blanks gives an empty
// text.
QByteArray Text(const QByteArray& line, int from, int length) {
  QByteArray text = line.mid(from - 1, length);
  const qsizetype stop = text.indexOf('\x17');
  if (stop >= 0) text.truncate(stop);
  while (text.endsWith(' ')) text.chop(1);
  return text;
}

// The controls hold the edited state: nothing is written to line_ while the user works, and a
// cancelled dialog has nothing to undo.
class TEnterOpt3 : public QDialog {
 public:
  // Padding the line first lets the code below index it directly even when a short or empty line
  // comes in, as long as kTaskLineWidth reaches the last position used here, 138. A longer line is
  // not cut. Direct indexes count from 0, so line_[14] is position 15, while Text, FlagsAt and the
  // tables count from 1.
  TEnterOpt3(QWidget* parent, const QByteArray& line, bool radio_model)
      : QDialog(parent), line_(line.leftJustified(kTaskLineWidth, ' ')) {
    setWindowTitle(u"Параметры поля формы"_s);
    auto* tabs = tabs_ = new QTabWidget;
    tabs->setObjectName(u"PageControl1"_s);
    tabs->setUsesScrollButtons(false);  // every page's tab in sight
    QFormLayout* pages[7];
    for (int page = 0; page < 7; ++page) {
      auto* widget = new QWidget;
      pages[page] = new QFormLayout(widget);
      tabs->addTab(widget, QString::fromUtf16(kPages[page]));
    }
    // Adds a captioned control to a page; the layout gives it a parent, which then owns it. Check
    // boxes carry their own caption and are added without this helper.
    const auto row = [&](Page page, const QString& caption, QWidget* widget) {
      auto* label = new QLabel(caption);
      label->setBuddy(widget);
      pages[page]->addRow(label, widget);
    };

    name_ = new QLineEdit(FromAnsi(Text(line_, 1, 14)));
    name_->setMaxLength(14);
    row(kMain, u"Наименование (или  имя файла меню) : "_s, name_);
    mode_ = new QComboBox;
    mode_->addItems({u"Сканер"_s, u"Клавиатура"_s, u"Клавиатура + Сканер"_s, u"Файл-меню "_s,
                     u"Штамп \"Пользователь\""_s, u"Штамп \"Дата\""_s, u"Штамп \"Время\""_s,
                     u"НЕ ВВОДИТЬ"_s});
    // The list's order must be that of the characters in kTaskModes, because the index is used in
    // both directions. An unknown character selects the first entry.
    const qsizetype mode = QByteArrayView(kTaskModes).indexOf(line_[14]);
    mode_->setCurrentIndex(mode < 0 ? 0 : static_cast<int>(mode));
    row(kMain, u"Способ ввода:"_s, mode_);
    // Two digits each, positions 16 and 17 for the minimum, 18 and 19 for the maximum.
    min_ = Spin(0, 32, line_.mid(15, 2));
    max_ = Spin(0, 32, line_.mid(17, 2));
    row(kMain, u"Минимальная\r\nдлина ввода:"_s, min_);
    row(kMain, u"Максимальная\r\nдлина ввода:"_s, max_);
    prompt_ = new QLineEdit(FromAnsi(Text(line_, 20, 16)));
    prompt_->setMaxLength(16);
    row(kMain, u"Приглашение:"_s, prompt_);
    mask_ = new QLineEdit(FromAnsi(Text(line_, 36, 32)));
    mask_->setMaxLength(32);
    row(kMain, u"Маска ввода:"_s, mask_);
    mask_use_ = new QComboBox;
    mask_use_->addItems(
        {u"Сохранять символы маски"_s, u"Не сохранять символы маски"_s, u"Не использовать"_s});
    // 'Y' keeps the mask's characters, 'N' drops them and anything else means the mask is unused.
    // Line picks from "YN " by the same index.
    mask_use_->setCurrentIndex(line_[106] == 'Y' ? 0 : line_[106] == 'N' ? 1 : 2);
    row(kMain, u"Способ использования маски:"_s, mask_use_);
    numeric_ = new QComboBox;
    numeric_->addItems({u"строка"_s, u"число"_s});
    numeric_->setCurrentIndex(FlagsAt(line_, 103) & 8 ? 1 : 0);
    row(kMain, u"Тип поля "_s, numeric_);
    precision_ = Spin(0, 8, {});
    // A blank leaves the precision at 0; other codes are forced into 0 to 8 after 40 is taken off.
    if (line_[137] != ' ') precision_->setValue(std::clamp(static_cast<uint8_t>(line_[137]) - 40, 0, 8));
    row(kMain, u"Точность:"_s, precision_);

    default_from_ = new QButtonGroup(this);
    auto* default_box = new QWidget;
    auto* default_layout = new QVBoxLayout(default_box);
    // Button ids follow the order of the captions, and Line turns them back into bits, so
    // reordering the captions changes what is stored.
    int id = 0;
    for (const QString& item :
         {u"получать из текущей формы"_s, u"получать из связанной формы"_s, u"установленное"_s}) {
      auto* button = new QRadioButton(item);
      default_from_->addButton(button, id++);
      default_layout->addWidget(button);
    }
    const int value_flags = FlagsAt(line_, 101);
    // Bit 1 wins over bit 2 if both are set; with neither, the value is the one typed in below.
    default_from_->button(value_flags & 1 ? 0 : value_flags & 2 ? 1 : 2)->setChecked(true);
    row(kDefault, u"Значение по умолчанию :"_s, default_box);
    default_value_ = new QLineEdit(FromAnsi(Text(line_, 68, 32)));
    default_value_->setMaxLength(32);
    row(kDefault, u"Установленное значение по умолчанию:"_s, default_value_);

    shown_ = new QButtonGroup(this);
    auto* shown_box = new QWidget;
    auto* shown_layout = new QVBoxLayout(shown_box);
    id = 0;
    for (const QString& item : {u"поле из текущей формы"_s, u"стандартную подсказку"_s}) {
      auto* button = new QRadioButton(item);
      shown_->addButton(button, id++);
      shown_layout->addWidget(button);
    }
    shown_->button(value_flags & 4 ? 1 : 0)->setChecked(true);
    row(kScreen, u"Показывать при вводе в нижней части экрана :"_s, shown_box);

    // Each box is kept with a pointer to its table entry, so Line can find the position and bit
    // again without a second list.
    for (const Flag& flag : kFlags) {
      auto* box = new QCheckBox(QString::fromUtf16(flag.caption));
      box->setObjectName(QString::fromUtf16(flag.name));
      box->setChecked(FlagsAt(line_, flag.position) & flag.value);
      pages[flag.page]->addRow(box);
      flags_.push_back({&flag, box});
    }
    for (const Number& number : kNumbers) {
      QSpinBox* box = Spin(number.low, number.high, {});
      box->setObjectName(QString::fromUtf16(number.name));
      // The cast comes before the subtraction so that a code above 127 counts as too large and not
      // as negative.
      const int value = static_cast<uint8_t>(line_[number.position - 1]) - 40;
      box->setValue(line_[number.position - 1] != ' ' && value >= number.low && value <= number.high
                        ? value
                        : number.low);
      row(number.page, QString::fromUtf16(number.caption), box);
      numbers_.push_back({&number, box});
    }
    replacement_ = new QComboBox;
    replacement_->addItems({u"нет"_s, u"связанным значением"_s, u"суммой текущего и связанного"_s,
                            u"связанное минус текущее"_s, u"текущее минус связанное"_s});
    // The index in " BSdD" is the index in the list, here and in Line. A character not found gives
    // -1, which is raised to 0, no replacement.
    replacement_->setCurrentIndex(
        std::max<int>(0, static_cast<int>(QByteArrayView(" BSdD").indexOf(line_[136]))));
    row(kActions, u"Замена текущего значения после ввода"_s, replacement_);

    pages[kSpecial]->addRow(
        new QLabel(u"Можно выбрать только одну обработку. Остальные обработки будут отключены. "_s));
    weighted_ = new QCheckBox(u"Весовой штрихкод"_s);
    weighted_->setObjectName(u"Weighted"_s);
    // Position 109 selects the special processing, 'V' or 'R', and positions 110 to 116 mean
    // different things under each. That is why each control below tests the letter before it reads
    // its own position.
    weighted_->setChecked(line_[108] == 'V');
    pages[kSpecial]->addRow(weighted_);
    weight_prefix_ = new QLineEdit(line_[108] == 'V' ? FromAnsi(line_.mid(109, 3)).trimmed() : QString());
    weight_prefix_->setMaxLength(3);
    row(kSpecial, u"Префикс весового штрихкода:"_s, weight_prefix_);
    code_length_ = Spin(1, 99, {});
    // The length goes up to 99, stored as 139, so the unsigned cast is needed here.
    if (line_[108] == 'V') code_length_->setValue(std::max(1, static_cast<uint8_t>(line_[112]) - 40));
    row(kSpecial, u"Длина кода товара:"_s, code_length_);
    check_digit_ = new QCheckBox(u"Использование контрольной цифры"_s);
    check_digit_->setChecked(line_[108] == 'V' && line_[113] == 'Y');
    pages[kSpecial]->addRow(check_digit_);
    mass_field_ = Spin(1, 16, {});
    if (line_[108] == 'V') mass_field_->setValue(std::clamp(static_cast<uint8_t>(line_[114]) - 40, 1, 16));
    row(kSpecial, u"Номер поля для записи массы:"_s, mass_field_);
    divide_ = new QCheckBox(u"Делить массу на 1000"_s);
    divide_->setChecked(line_[108] == 'V' && line_[115] == 'Y');
    pages[kSpecial]->addRow(divide_);
    radio_ = new QCheckBox(u"Транзакция по радиоканалу"_s);
    radio_->setObjectName(u"Radio"_s);
    radio_->setChecked(line_[108] == 'R');
    // A field that already has the radio transaction can have it switched off on a model without
    // radio. The state is set only here, so the box stays enabled afterwards.
    radio_->setEnabled(radio_model || radio_->isChecked());
    pages[kSpecial]->addRow(radio_);
    purpose_ = new QComboBox;
    purpose_->addItems({u"Проверка введенного значения"_s, u"Замена введенного значения"_s,
                        u"Получение сообщения для показа"_s});
    if (line_[108] == 'R') {
      const int purpose = static_cast<uint8_t>(line_[109]) - 40;
      // Only 1 and 2 need selecting; any other code leaves the list on its first entry, 0.
      if (purpose == 1 || purpose == 2) purpose_->setCurrentIndex(purpose);
    }
    row(kSpecial, u"Назначение:"_s, purpose_);
    const char16_t* answers[] = {u"Ответ содержит сообщение для показа", u"Предлагать повторить соединение",
                                 u"Без соединения сохранять значение и продолжать",
                                 u"Использовать сообщение как вопрос",
                                 u"Ответ требует заменить введённое значение"};
    for (int i = 0; i < 5; ++i) {
      auto* box = new QCheckBox(QString::fromUtf16(answers[i]));
      box->setObjectName(u"Answer"_s + QString::number(i + 1));
      // The five answers are positions 111 to 115, one 'Y' or 'N' each.
      box->setChecked(line_[108] == 'R' && line_[110 + i] == 'Y');
      pages[kSpecial]->addRow(box);
      answers_[i] = box;
    }
    // Comes after the controls are built and filled: Rules looks boxes up in flags_ and numbers_,
    // and the values loaded above do not set off its handlers.
    Rules();

    auto* ok = new QPushButton(u"ok"_s);
    ok->setDefault(true);
    auto* close = new QPushButton(u"Закрыть"_s);
    auto* help = new QPushButton(u"Справка"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { Help(); });
  }

  // Starts from the line as it came, so positions without a control survive. Each block is written
  // at its exact width, which keeps the later positions in place.
  QByteArray Line() const {
    QByteArray line = line_;
    // Overwrites as many bytes as the text has, from a position counted from 1; a text of the
    // wrong length would run into the next block or leave old bytes behind.
    const auto put = [&](int from, const QByteArray& text) { line.replace(from - 1, text.size(), text); };
    // leftJustified only pads, so left(14) is what holds the block to its width.
    put(1, ToAnsi(name_->text()).left(14).leftJustified(14, ' '));
    put(15, QByteArray(1, kTaskModes[std::max(0, mode_->currentIndex())]));
    // Padded with a zero to two digits: 5 becomes "05".
    put(16, QByteArray::number(min_->value()).rightJustified(2, '0'));
    put(18, QByteArray::number(max_->value()).rightJustified(2, '0'));
    put(20, ToAnsi(prompt_->text()).left(16).leftJustified(16, ' '));
    put(36, ToAnsi(mask_->text()).left(32).leftJustified(32, ' '));
    // Filled with 0x17 and not with blanks; Text stops at the first one when the line is read
    // again. A value of 32 characters has no filler.
    put(68, ToAnsi(default_value_->text()).left(32).leftJustified(32, '\x17'));
    int flags[4] = {};  // positions 100 to 103
    for (const auto& [flag, box] : flags_) {
      // The test on the position keeps out the flag at 136, which would index far past the four
      // entries; it is written separately below.
      if (box->isChecked() && flag->position <= 103) flags[flag->position - 100] |= flag->value;
    }
    flags[1] |= default_from_->checkedId() == 0 ? 1 : default_from_->checkedId() == 1 ? 2 : 0;
    if (shown_->checkedId() == 1) flags[1] |= 4;
    if (numeric_->currentIndex() == 1) flags[3] |= 8;
    // No flags gives a blank and not '('. With NoEdit (16) and the value from the current form
    // (1), position 101 becomes 40 + 17 = 57, '9'.
    for (int i = 0; i < 4; ++i) line[99 + i] = flags[i] == 0 ? ' ' : static_cast<char>(40 + flags[i]);
    for (const auto& [number, box] : numbers_)
      line[number->position - 1] = static_cast<char>(40 + box->value());
    line[106] = "YN "[mask_use_->currentIndex()];
    // Both branches must give exactly eight characters, positions 109 to 116; with neither
    // processing on, the blanks clear them.
    QByteArray special(8, ' ');
    if (weighted_->isChecked()) {
      // One letter, three of prefix and four single characters. Prefix "22", code length 5, check
      // digit on, mass field 3 and no division give "V22 -Y+N".
      special = 'V' + ToAnsi(weight_prefix_->text()).left(3).leftJustified(3, ' ') +
                static_cast<char>(40 + code_length_->value()) + (check_digit_->isChecked() ? 'Y' : 'N') +
                static_cast<char>(40 + mass_field_->value()) + (divide_->isChecked() ? 'Y' : 'N');
    } else if (radio_->isChecked()) {
      // The letter is made a QByteArray first because adding two plain characters would add their
      // numbers. Purpose 1 with only the first answer ticked gives "R)YNNNN " with the closing
      // blank.
      special = QByteArray(1, 'R') + static_cast<char>(40 + purpose_->currentIndex());
      for (QCheckBox* answer : answers_) special += answer->isChecked() ? 'Y' : 'N';
      special += ' ';
    }
    put(109, special);
    bool as_message = false;
    for (const auto& [flag, box] : flags_) {
      if (flag->position == 136) as_message = box->isChecked();
    }
    // ')' is 41, that is 40 plus the flag's value 1, so FlagsAt reads it back like the other
    // flags.
    line[135] = as_message ? ')' : ' ';
    line[136] = QByteArrayView(" BSdD")[replacement_->currentIndex()];
    line[137] = static_cast<char>(40 + precision_->value());
    return line;
  }

 private:
  // Digits that do not parse, the empty ones included, leave the box at its low end, and a number
  // outside the range is clamped by the box itself.
  static QSpinBox* Spin(int low, int high, const QByteArray& digits) {
    auto* box = new QSpinBox;
    box->setRange(low, high);
    bool ok = false;
    const int value = digits.trimmed().toInt(&ok);
    if (ok) box->setValue(value);
    return box;
  }
  // Callers use the result without a check, so each name passed in must stand in kFlags.
  QCheckBox* FlagBox(QStringView name) const {
    for (const auto& [flag, box] : flags_) {
      if (QStringView(flag->name) == name) return box;
    }
    return nullptr;
  }

  // The options that exclude each other, the ones enabled only by another, and the two special
  // processings of which only one may be on.
  void Rules() {
    // Ticking one box clears the others, but unlike radio buttons all may be off. The list is
    // copied into a vector because the handlers outlive the initializer list. They listen to
    // clicked, which setChecked does not emit, so clearing the others starts no further handlers.
    const auto exclusive = [this](std::initializer_list<QCheckBox*> list) {
      const std::vector<QCheckBox*> boxes(list);
      for (QCheckBox* box : boxes) {
        connect(box, &QCheckBox::clicked, this, [box, boxes](bool on) {
          if (!on) return;
          for (QCheckBox* other : boxes) {
            if (other != box) other->setChecked(false);
          }
        });
      }
    };
    exclusive({FlagBox(u"RefuseFound"), FlagBox(u"RefuseNotFound")});
    exclusive({FlagBox(u"Increase"), FlagBox(u"Decrease"), FlagBox(u"Replace")});
    // Comparisons by size and arithmetic are offered for a number only. Disabling a box leaves its
    // tick as it is.
    const auto numeric = [this] {
      const bool on = numeric_->currentIndex() == 1;
      for (const char16_t* name : {u"RefuseGreater", u"RefuseSmaller", u"ConfirmGreater", u"ConfirmSmaller",
                                   u"Increase", u"Decrease"})
        FlagBox(name)->setEnabled(on);
    };
    connect(numeric_, &QComboBox::currentIndexChanged, this, numeric);
    // Called once directly, since the signal comes only on a change and the loaded type must take
    // effect at once.
    numeric();
    // Serves both radio groups. The typed default is open only for the third choice and
    // DefaultField only for the other two; ShownField is open only while a field of the current
    // form is shown.
    const auto defaults = [this] {
      default_value_->setEnabled(default_from_->checkedId() == 2);
      for (const auto& [number, box] : numbers_) {
        if (QStringView(number->name) == u"DefaultField") box->setEnabled(default_from_->checkedId() != 2);
        if (QStringView(number->name) == u"ShownField") box->setEnabled(shown_->checkedId() == 0);
      }
    };
    connect(default_from_, &QButtonGroup::idClicked, this, defaults);
    connect(shown_, &QButtonGroup::idClicked, this, defaults);
    defaults();
    // Offering to retry and going on silently without a connection exclude each other.
    for (auto [one, other] : {std::pair{answers_[1], answers_[2]}, std::pair{answers_[2], answers_[1]}}) {
      // Uses toggled so that the pair also follows changes made by code. Clearing the other box
      // fires its own handler, which just enables this one again, and after that the other is
      // disabled.
      connect(one, &QCheckBox::toggled, this, [other](bool on) {
        if (on) other->setChecked(false);
        other->setEnabled(!on);
      });
    }
    // The question comes only when the other processing is on. Yes switches that one off, No takes
    // back the tick just made, so one of the two remains either way. Both changes go through
    // setChecked, which emits no clicked, so the opposite question is not asked in turn.
    connect(weighted_, &QCheckBox::clicked, this, [this](bool on) {
      if (!on || !radio_->isChecked()) return;
      if (Confirm(
              u"  В настоящее время установлена обработка \"Транзакция по радиоканалу\".   \r  Для установки задачи "
              u"\"Весовой штрихкод\" необходимо ее отключить.      \r  Отключить \"Транзакцию по радиоканалу\"?"))
        radio_->setChecked(false);
      else
        weighted_->setChecked(false);
    });
    connect(radio_, &QCheckBox::clicked, this, [this](bool on) {
      if (!on || !weighted_->isChecked()) return;
      if (Confirm(
              u"  В настоящее время установлена обработка \"Весовой штрихкод\". Для \r  установки задачи "
              u"\"Транзакция по радиоканалу\" необходимо ее отключить.\r  Отключить \"Весовой штрихкод\"?"))
        weighted_->setChecked(false);
      else
        radio_->setChecked(false);
    });
  }

  // F1 wherever the focus is: the controls leave it to the dialog.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_F1) return Help();
    // The base class handles the rest, among them Esc, which rejects the dialog, and Enter, which
    // presses the default button.
    QDialog::keyPressEvent(event);
  }

  int HelpContext() const {
    const int page = tabs_->currentIndex();
    if (page == kSpecial && radio_->isChecked()) return 67;
    // The clamp covers the index -1 that a tab widget without a current page reports.
    return kHelpContexts[std::clamp(page, 0, static_cast<int>(kSpecial))];
  }
  void Help() { ShowHelp(*this, HelpContext()); }

  // "Внимание !" with "Да" and "Нет".
  bool Confirm(QStringView text) {
    // Lives on the stack and owns its controls. Closing it by Esc or the window button counts as
    // No, because only the yes button accepts.
    QDialog box(this);
    box.setWindowTitle(u"Внимание !"_s);
    auto* label = new QLabel(text.toString());
    auto* yes = new QPushButton(u"Да"_s);
    auto* no = new QPushButton(u"Нет"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(label);
    layout->addLayout(buttons);
    box.setFixedWidth(399);
    connect(yes, &QPushButton::clicked, &box, &QDialog::accept);
    connect(no, &QPushButton::clicked, &box, &QDialog::reject);
    return box.exec() == QDialog::Accepted;
  }

  // The incoming line padded to full width; it stays unchanged after construction and is the base
  // Line copies.
  QByteArray line_;
  QTabWidget* tabs_;
  // The controls here and below belong to their Qt parents and go with the dialog, so the class
  // has no destructor to free them.
  QLineEdit *name_, *prompt_, *mask_, *default_value_, *weight_prefix_;
  QComboBox *mode_, *mask_use_, *numeric_, *replacement_, *purpose_;
  QSpinBox *min_, *max_, *precision_, *code_length_, *mass_field_;
  QButtonGroup *default_from_, *shown_;
  QCheckBox *weighted_, *check_digit_, *divide_, *radio_;
  QCheckBox* answers_[5];
  // The pointers lead into the constant tables, which outlive the dialog.
  std::vector<std::pair<const Flag*, QCheckBox*>> flags_;
  std::vector<std::pair<const Number*, QSpinBox*>> numbers_;
};

}  // namespace

std::optional<QByteArray> RunTaskFieldDialog(QWidget* parent, const QByteArray& line, bool radio_model) {
  TEnterOpt3 dialog(parent, line, radio_model);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Encoded while the dialog still exists, since Line reads its controls; the result is returned
  // by value and outlasts it.
  return dialog.Line();
}

}  // namespace tillon::terminals
