// "Средства разработки", "Редактор форм" with its field dialog "Редактирование формы", and
// "Редактор меню". The editors keep what they edit in memory: files change only on the save
// buttons, the terminal only on the upload buttons. A file from outside that is not what the editor
// keeps is refused whole, with the line named, and the editor keeps what it held.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "devices/terminals/dialogs/windows.h"
#include "devices/terminals/form_file.h"
#include "platform/core/code_page.h"
#include "platform/io/prompts.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

namespace {

// In the order of kInputModes: a caption's index here is the index of its mode there, both when a
// field is shown and in Field(). A mode added to one needs its partner at the same index of the
// other.
constexpr char16_t kModes[][48] = {u"Сканер",
                                   u"Клавиатура",
                                   u"Клавиатура + Сканер",
                                   u"Файл-меню (только OPTICON)",
                                   u"Штамп \"Пользователь\"(только OPTICON)",
                                   u"Штамп \"Дата\"(только OPTICON)",
                                   u"Штамп \"Время\"(только OPTICON)"};

QPushButton* Button(const QString& caption) { return new QPushButton(caption); }

// Works on a copy of one field: the constructor fills the controls from `field` and keeps no
// reference to it, and Field() builds a new FormField from them. The caller takes that over after
// Accepted, so closing the window changes nothing. Ranges and lengths are enforced by the
// controls, which is why Ok has no check of its own.
class TForm2 : public QDialog {
 public:
  explicit TForm2(QWidget* parent, const FormField& field) : QDialog(parent) {
    setWindowTitle(u"Редактирование формы"_s);
    name_ = new QLineEdit(FromAnsi(field.name));
    // The limits of the three text fields are their widths in the field line as TFormEdit::Row
    // cuts it: 8 for the name, 16 for the prompt, 32 for the mask.
    name_->setMaxLength(8);
    mode_ = new QComboBox;
    for (const char16_t* mode : kModes) mode_->addItem(QString::fromUtf16(mode));
    // indexOf gives -1 for a mode that kInputModes does not have, and the box then shows no
    // choice; Field() turns that into the first mode.
    mode_->setCurrentIndex(static_cast<int>(QByteArrayView(kInputModes).indexOf(field.mode)));
    min_ = new QSpinBox;
    max_ = new QSpinBox;
    for (QSpinBox* box : {min_, max_}) box->setRange(0, 32);
    min_->setValue(field.min_length);
    max_->setValue(field.max_length);
    prompt_ = new QLineEdit(FromAnsi(field.prompt));
    prompt_->setMaxLength(16);
    mask_ = new QLineEdit(FromAnsi(field.mask));
    mask_->setMaxLength(32);
    storage_ = new QComboBox;
    storage_->addItems({u"Сохранять в памяти ТСД вспомогательные символы  "_s,
                        u"Не сохранять в памяти ТСД вспомогательные символы "_s,
                        u"Не использовать этот флаг "_s});
    // A value other than Y and N shows as the third item, which Field() stores as a blank.
    storage_->setCurrentIndex(field.storage == 'Y' ? 0 : field.storage == 'N' ? 1 : 2);
    indexed_ = new QCheckBox(u"Индексация (только для OPTICON)"_s);
    indexed_->setChecked(field.indexed);
    auto* link = new QGroupBox(u"Связать с полем другой формы"_s);
    link->setObjectName(u"Linked"_s);
    link->setCheckable(true);
    link->setChecked(field.linked);
    linked_form_ = new QSpinBox;
    // Form numbers run 0..9, as in the editor's own number box. A field without a link shows form
    // 0 and field 1, whatever its link values hold.
    linked_form_->setRange(0, 9);
    linked_form_->setValue(field.linked ? field.linked_form : 0);
    linked_field_ = new QSpinBox;
    linked_field_->setRange(1, 16);
    linked_field_->setValue(field.linked ? field.linked_field : 1);
    presence_ = new QButtonGroup(this);
    auto* link_grid = new QGridLayout(link);
    const std::pair<const char16_t*, QWidget*> link_rows[] = {{u"Связано с формой", linked_form_},
                                                              {u"Связано с полем", linked_field_}};
    int row = 0;
    for (const auto& [caption, widget] : link_rows) {
      auto* label = new QLabel(QString::fromUtf16(caption));
      label->setBuddy(widget);
      link_grid->addWidget(label, row, 0);
      link_grid->addWidget(widget, row++, 1);
    }
    int id = 0;
    for (const QString& item : {u"присутствует"_s, u"отсутствует"_s, u"присутствует или отсутствует"_s}) {
      auto* button = new QRadioButton(item);
      presence_->addButton(button, id++);
      link_grid->addWidget(button, row++, 0, 1, 2);
    }
    // presence must be 0..2: for another id button() finds nothing and returns null.
    presence_->button(field.presence)->setChecked(true);
    confirm_ = new QCheckBox(u"но ввести все-таки можно\r\n после подтверждения"_s);
    confirm_->setChecked(field.confirm);
    show_found_ = new QCheckBox(u"показывать найденную запись"_s);
    show_found_->setChecked(field.show_found);
    link_grid->addWidget(confirm_, row++, 0, 1, 2);
    link_grid->addWidget(show_found_, row++, 0, 1, 2);
    link_ = link;

    auto* grid = new QGridLayout(this);
    const std::pair<const char16_t*, QWidget*> rows[] = {
        {u"Наименование (или файла меню) : ", name_},
        {u"Способ ввода:", mode_},
        {u"Минимальная длина вводимых данных:", min_},
        {u"Максимальная длина вводимых данных:", max_},
        {u"Приглашение:", prompt_},
        {u"Маска ввода:", mask_},
        {u"Способ хранения данных:", storage_},
    };
    row = 0;
    for (const auto& [caption, widget] : rows) {
      auto* label = new QLabel(QString::fromUtf16(caption));
      label->setBuddy(widget);
      grid->addWidget(label, row, 0);
      grid->addWidget(widget, row++, 1);
    }
    grid->addWidget(indexed_, row++, 0, 1, 2);
    grid->addWidget(link, row++, 0, 1, 2);
    auto* ok = Button(u"Ok"_s);
    ok->setDefault(true);
    auto* close = Button(u"Закрыть"_s);
    auto* info = Button(u"Информация"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {ok, close, info}) buttons->addWidget(button);
    grid->addLayout(buttons, row, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(info, &QPushButton::clicked, this, [this] { ShowHelp(*this, 33); });
    name_->setFocus();
  }

  // Showing a dialog gives its focus widget the focus as a Tab would, which selects a line edit's
  // whole text: the caret goes after the name's first character once that is done.
  void setVisible(bool visible) override {
    QDialog::setVisible(visible);
    if (visible) name_->setCursorPosition(1);
  }

  // Can be called after exec() has returned, as the controls live as long as the dialog. The link
  // values are filled in even when the link box is unticked; `linked` tells the two cases apart.
  FormField Field() const {
    FormField field;
    field.name = ToAnsi(name_->text());
    field.mode = kInputModes[std::max(0, mode_->currentIndex())];
    field.min_length = min_->value();
    field.max_length = max_->value();
    field.prompt = ToAnsi(prompt_->text());
    field.mask = ToAnsi(mask_->text());
    // The text serves as a table: 0 gives Y, 1 gives N and 2 a blank, the reverse of the choice
    // made in the constructor.
    field.storage = "YN "[storage_->currentIndex()];
    field.indexed = indexed_->isChecked();
    field.linked = link_->isChecked();
    field.linked_form = linked_form_->value();
    field.linked_field = linked_field_->value();
    field.presence = presence_->checkedId();
    field.confirm = confirm_->isChecked();
    field.show_found = show_found_->isChecked();
    return field;
  }

 private:
  QLineEdit *name_, *prompt_, *mask_;
  QComboBox *mode_, *storage_;
  QSpinBox *min_, *max_, *linked_form_, *linked_field_;
  QCheckBox *indexed_, *confirm_, *show_found_;
  QGroupBox* link_;
  QButtonGroup* presence_;
};

// The clipboard line of cut, copy and paste lives as long as the module.
QByteArray& Clipboard() {
  // Holds one field line and is empty until the first cut or copy. Editors opened one after
  // another share it, so a field can be carried from one form into another.
  static QByteArray line;
  return line;
}

// lines_ is the form, one text line per field, and the list box just displays it. Row i of the
// list shows lines_[i]; this holds because the methods that change lines_ call Refill afterwards,
// and it is why a row number from Selected() can index lines_.
class TFormEdit : public QDialog {
 public:
  TFormEdit(QWidget* parent, TProtocolTerminals& link) : QDialog(parent), link_(link) {
    setWindowTitle(u"Редактор форм"_s);
    number_ = new QSpinBox;
    number_->setObjectName(u"SpinEdit1"_s);
    // The number is used directly as an index into link_.slots.
    number_->setRange(0, 9);
    name_ = new QLineEdit;
    name_->setObjectName(u"Edit1"_s);
    name_->setMaxLength(8);
    list_ = new QListWidget;
    list_->setObjectName(u"ListBox1"_s);
    list_->setFont(QFont(u"Monospace"_s));
    list_->setMinimumSize(760, 260);
    // The header's sections stand over the columns of the rows below (see Row), each as wide as its
    // column's characters in the list's font.
    const std::pair<const char16_t*, int> columns[] = {
        {u"Имя поля", 9},     {u"Реж", 4},          {u"Мин", 4},  {u"Макс", 4},
        {u"Приглашение", 17}, {u"Маска ввода", 34}, {u"Ред.", 5}, {u"Инд", 4},
        {u"Форма", 6},        {u"Поле", 5},         {u"Флаги", 5}};
    // A header on its own, without a table under it: the titles come from a small model that the
    // header owns, and the fixed mode keeps the user from dragging sections away from the columns.
    auto* header = new QHeaderView(Qt::Horizontal);
    header->setObjectName(u"HeaderControl1"_s);
    auto* titles = new QStandardItemModel(0, static_cast<int>(std::size(columns)), header);
    header->setModel(titles);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(true);
    header->setFixedHeight(header->fontMetrics().height() +
                           8);  // one line of titles; the list takes the rest
    // A title wider than its column in this font keeps its whole text, and the columns after it
    // stand that much later.
    const int advance = list_->fontMetrics().horizontalAdvance(u' ');
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int section = 0;
    for (const auto& [title, width] : columns) {
      const QString text = QString::fromUtf16(title);
      titles->setHeaderData(section, Qt::Horizontal, text);
      header->resizeSection(
          section++, std::max(width * advance, header->fontMetrics().horizontalAdvance(text) + 2 * margin));
    }
    auto* header_line = new QHBoxLayout;
    // The list draws a frame around its rows; moving the header in by the same width lets both
    // start at the same place.
    header_line->setContentsMargins(list_->frameWidth(), 0, 0, 0);
    header_line->addWidget(header);
    auto* top = new QHBoxLayout;
    auto* number_label = new QLabel(u"   Номер формы:  "_s);
    number_label->setBuddy(number_);
    auto* name_label = new QLabel(u"    Имя формы:  "_s);
    name_label->setBuddy(name_);
    top->addWidget(number_label);
    top->addWidget(number_);
    top->addWidget(name_label);
    top->addWidget(name_);
    top->addStretch();
    auto* buttons = new QGridLayout;
    const std::pair<const char16_t*, void (TFormEdit::*)()> actions[] = {
        {u"&Новая форма", &TFormEdit::NewForm},    {u"&Загрузить из файла", &TFormEdit::Open},
        {u"&Сохранить в файле", &TFormEdit::Save}, {u"&Вырезать", &TFormEdit::Cut},
        {u"&Копировать", &TFormEdit::Copy},        {u"Вст&авить", &TFormEdit::Paste},
        {u"&Удалить поле", &TFormEdit::Remove},    {u"&Добавить поле", &TFormEdit::Add},
        {u"Из ТСД", &TFormEdit::FromTerminal},     {u"Записать в &терминал", &TFormEdit::Upload},
        {u"Очистить", &TFormEdit::Clear},          {u"Редактор меню", &TFormEdit::Menus},
    };
    int at = 0;
    for (const auto& [caption, action] : actions) {
      auto* button = Button(QString::fromUtf16(caption));
      buttons->addWidget(button, at / 6, at % 6);
      ++at;
      // `action` is captured by value, since the table it comes from is gone when the constructor
      // returns.
      connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    }
    auto* help = Button(u"Help"_s);
    auto* close = Button(u"Закрыть"_s);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(*this); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(help);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(header_line);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    layout->addLayout(bottom);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { EditSelected(); });

    ui::WaitWindow splash({.caption = windowTitle(), .text = u"Загрузка данных. Подождите, пожалуйста..."_s});
    // Shows the name of form 0, the number box's first value. When the terminal does not answer,
    // the name stays empty and the editor opens all the same, so files can be edited without a
    // terminal. EndExchange runs in both cases.
    if (link_.WakeUp() == 0 && link_.ReadSystemInfo() == 0) name_->setText(SlotName());
    link_.EndExchange();
  }

 private:
  // Call it after ReadSystemInfo has succeeded. Eight blanks mark a slot without a form, and the
  // result is then empty, which FromTerminal reports as a missing form. A shorter name loses its
  // padding: "STOCK   " becomes "STOCK".
  QString SlotName() const {
    const QByteArray name = link_.slots[number_->value()].name;
    return name == QByteArray(8, ' ') ? QString() : FromAnsi(name).trimmed();
  }

  void keyPressEvent(QKeyEvent* event) override {
    // QDialog answers Enter by clicking its default button. With the focus in the list, Enter
    // opens the selected field instead, or adds the first field to an empty form.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && list_->hasFocus()) {
      if (lines_.isEmpty())
        Add();
      else
        EditSelected();
      return;
    }
    QDialog::keyPressEvent(event);
  }

  // Cuts a field line into the list's columns: name at 1..8, mode 10, lengths 12..13 and 15..16,
  // index mark 17, prompt 18..33, mask 35..66, storage 68. The line must have its full length: a
  // short one would shift the columns, and the direct accesses to line[...] could run past its
  // end.
  static QString Row(const QByteArray& line) {
    // Places count from 1, and span() includes its last one: span(12, 13) is the two characters at
    // indexes 11 and 12.
    const auto at = [&](int position) { return line.mid(position - 1, 1); };
    const auto span = [&](int from, int to) { return line.mid(from - 1, to - from + 1); };
    QByteArray row = span(1, 8) + ' ' + at(10) + "   " + span(12, 13) + "  " + span(15, 16) + "  " +
                     span(18, 33) + ' ' + span(35, 66) + ' ' + ' ' + at(68);
    row += at(17) == "I" ? "   I" : "    ";
    // The linked form and field take one character each, 40 above the number: '+' is 43 and means
    // 3. A blank means no value and leaves the column empty.
    for (int position : {11, 14}) {
      row += at(position) != " " ? "   " + QByteArray::number(static_cast<uint8_t>(line[position - 1]) - 40)
                                 : QByteArray("    ");
    }
    row += "    ";
    // Four flags packed into one character, again 40 above the value: '-' is 45, so 5, bits 0 and
    // 2, shown as "Y A ". The blank is tested first because 32 - 40 is -8, whose bit 3 would show
    // a V that is not there.
    const int flags = at(9) == " " ? 0 : static_cast<uint8_t>(line[8]) - 40;
    const char letters[] = {'Y', 'N', 'A', 'V'};
    for (int bit = 0; bit < 4; ++bit) row += (flags & (1 << bit)) ? letters[bit] : ' ';
    return FromAnsi(row);
  }

  // The row selected stays selected, so that pasting repeatedly goes on before it.
  void Refill() {
    // Taken before clear(), which drops the selection. What is kept is the row number, not the
    // field: after row 1 is cut the field that followed it is selected, and after the last of five
    // rows, row 4, is cut min() selects row 3.
    const int selected = list_->currentRow();
    list_->clear();
    for (const QByteArray& line : lines_) list_->addItem(Row(line));
    if (selected >= 0 && !lines_.isEmpty())
      list_->setCurrentRow(std::min(selected, static_cast<int>(lines_.size()) - 1));
  }
  // Reports the limit to the user itself, so callers simply return. It is asked before a line is
  // added, never after.
  bool Full() {
    if (lines_.size() < kMostFields) return false;
    ui::ShowError(u"Ошибка", u"Максимальное количество полей не может превышать 16.");
    return true;
  }
  // -1 while no row is selected, so callers test it before they index lines_.
  int Selected() const { return list_->currentRow(); }

  // True when the dialog was confirmed and the line replaced.
  bool Edit(int index) {
    FormField field;
    try {
      // A line that the parser refuses is reported and left as it is; Add treats the false like a
      // cancelled dialog.
      field = ParseFieldLine(lines_[index]);
    } catch (const FormFileError& error) {
      ui::ShowError(u"Ошибка", error.Message());
      return false;
    }
    TForm2 dialog(this, field);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Replaced only after Ok. Refill restores whatever row was selected before, so the edited row
    // is then selected explicitly.
    lines_[index] = FieldLine(dialog.Field());
    Refill();
    list_->setCurrentRow(index);
    return true;
  }
  void EditSelected() {
    if (lines_.isEmpty()) return;
    // With fields in the form but no row selected, Enter opens the first field.
    Edit(std::max(0, Selected()));
  }

  void NewForm() {
    // Asks only when there is a form to lose. The new form starts with a single field line, not
    // empty.
    if (!lines_.isEmpty() && !ui::AskYesNo(u"Загрузка формы в ТСД ", u"Начать формирование новой формы?"))
      return;
    lines_ = {NewFieldLine()};
    Refill();
  }
  void Open() {
    const auto path =
        ui::ChooseFileToOpen({.caption = windowTitle(), .start = path_, .filter = u"TSF (*.tsf)"_s});
    if (!path) return;
    try {
      // A refused file throws before the assignment, so lines_ keeps the old form and path_ the
      // old place.
      lines_ = ReadFormFile(*path);
    } catch (const Error& error) {
      ui::ShowError(u"Ошибка", error.Message());
      return;
    }
    path_ = *path;
    Refill();
  }
  void Save() {
    const auto path = ui::ChooseFileToSave(
        {.caption = windowTitle(), .start = path_, .filter = u"TSF (*.tsf)"_s, .default_suffix = u"tsf"_s});
    if (!path) return;
    try {
      WriteFormFile(*path, lines_);
      // Remembered only once the file has been written; the open and save dialogs both start from
      // it next time.
      path_ = *path;
    } catch (const Error& error) {
      ui::ShowError(u"Ошибка", error.Message());
    }
  }
  void Cut() {
    if (Selected() < 0) return;
    // The cut line replaces what the clipboard held. The lines after it move up by one, so the
    // list has to be refilled at once.
    Clipboard() = lines_.takeAt(Selected());
    Refill();
  }
  void Copy() {
    if (Selected() >= 0) Clipboard() = lines_[Selected()];
  }
  void Paste() {
    // Full() comes last because it shows a message: with no selection or nothing to paste, the
    // button does nothing and says nothing. The line goes in before the selected row, so a form
    // without fields takes no paste.
    if (Selected() < 0 || Clipboard().isEmpty() || Full()) return;
    lines_.insert(Selected(), Clipboard());
    Refill();
  }
  void Remove() {
    if (Selected() < 0) return;
    lines_.removeAt(Selected());
    Refill();
  }
  void Add() {
    if (Full()) return;
    // The new field starts as a copy of the selected one, or as a blank field line without a
    // selection, and goes to the end in either case. It has to be in lines_ before the dialog
    // opens, because Edit works on an index.
    lines_ << (Selected() >= 0 ? lines_[Selected()] : NewFieldLine());
    Refill();
    const int last = static_cast<int>(lines_.size() - 1);
    list_->setCurrentRow(last);
    // Cancelling takes the line out again. With three fields and row 0 selected, the copy becomes
    // row 3 and is selected; after a cancel three lines are left and Refill selects row 2, not the
    // row 0 of before.
    if (!Edit(last)) {
      lines_.removeLast();
      Refill();
    }
  }
  void FromTerminal() {
    // Takes over the name alone; the fields in lines_ stay as they are and are not read from the
    // terminal. An empty slot keeps the name typed before.
    if (link_.WakeUp() == 0 && link_.ReadSystemInfo() == 0) {
      if (const QString name = SlotName(); !name.isEmpty())
        name_->setText(name);
      else
        ui::ShowError(u"Ошибка", u"Форма с указанным номером отсутствует в ТСД");
    }
    link_.EndExchange();
  }
  void Upload() {
    // The checks that need no terminal come first, so it is not woken for an upload that cannot go
    // ahead.
    if (lines_.isEmpty()) return ui::ShowError(u"Ошибка", u"Нет данных для записи");
    if (name_->text().isEmpty()) return ui::ShowError(u"Ошибка", u"Не установлено имя формы.");
    if (link_.WakeUp() != 0) {
      link_.EndExchange();
      return ui::ShowError(u"Ошибка", u"Нет связи");
    }
    int result = link_.ReadSystemInfo();
    if (result == 0) {
      const int slot = number_->value();
      // Set after ReadSystemInfo, so that reading the slots cannot overwrite the new name.
      link_.slots[slot].name = ToAnsi(name_->text()).left(8);
      // The empty test protects version[0]. The comparison is between characters: an Opticon
      // terminal with version "3.0" gets WriteFormEx, one with "2.5" WriteForm, and a terminal of
      // another family WriteForm whatever its version.
      const bool wide =
          link_.TerminalFamily() == Family::kOpticon && !link_.version.isEmpty() && link_.version[0] > '2';
      result = wide ? link_.WriteFormEx(lines_, slot) : link_.WriteForm(lines_, slot);
    }
    // Before the message, which waits for the user, so that the exchange is not held open
    // meanwhile. `result` is nonzero when either the system info or the form itself failed.
    link_.EndExchange();
    if (result != 0)
      ui::ShowMessage(u"Результат", u"Форма не загружена.");
    else
      ui::ShowMessage(u"Терминал", u"Форма успешно загружена.");
  }
  void Clear() {
    // Asks nothing, unlike NewForm, and leaves no field line behind. The clipboard keeps its line.
    lines_.clear();
    Refill();
  }
  void Menus() { RunMenuEditor(this, link_); }

  TProtocolTerminals& link_;
  QByteArrayList lines_;
  QString path_;
  QSpinBox* number_;
  QLineEdit* name_;
  QListWidget* list_;
};

// The table itself is the menu: there is no second copy to keep in step, and Items() collects the
// rows when they are saved or sent. One row is one menu item, blank rows included.
class TFormMenuEditor : public QDialog {
 public:
  TFormMenuEditor(QWidget* parent, TProtocolTerminals& link) : QDialog(parent), link_(link) {
    setWindowTitle(u"Редактор меню"_s);
    grid_ = new QTableWidget(1, 1);
    grid_->setObjectName(u"StringGrid1"_s);
    grid_->setHorizontalHeaderLabels({u" Пункты меню"_s});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();  // the items are not numbered
    grid_->setMinimumSize(240, 260);
    file_ = new QLineEdit;
    file_->setObjectName(u"Edit1"_s);
    auto* file_label = new QLabel(u"Имя файла-меню  :"_s);
    file_label->setBuddy(file_);
    auto* side = new QVBoxLayout;
    side->addWidget(file_label);
    side->addWidget(file_);
    side->addWidget(new QLabel(u"Длина пункта меню не более 14 символов"_s));
    const std::pair<const char16_t*, void (TFormMenuEditor::*)()> actions[] = {
        {u"Очистить таблицу", &TFormMenuEditor::Reset},
        {u"Добавить строку", &TFormMenuEditor::AddRow},
        {u"Вставить строку", &TFormMenuEditor::InsertRow},
        {u"Удалить строку", &TFormMenuEditor::DeleteRow},
        {u"Загрузить из файла", &TFormMenuEditor::Open},
        {u"Сохранить в файле", &TFormMenuEditor::Save},
        {u"Загрузить в терминал сбора данных", &TFormMenuEditor::Upload},
    };
    for (const auto& [caption, action] : actions) {
      auto* button = Button(QString::fromUtf16(caption));
      side->addWidget(button);
      connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    }
    side->addStretch();
    auto* close = Button(u"Закрыть"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    side->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(side);
  }

 private:
  QByteArrayList Items() const {
    QByteArrayList items;
    for (int row = 0; row < grid_->rowCount(); ++row) {
      // A cell that was never filled has no item object. It counts as an empty text, so the result
      // has one entry per row.
      const QTableWidgetItem* item = grid_->item(row, 0);
      items << ToAnsi(item ? item->text() : QString());
    }
    return items;
  }
  void Reset() {
    // Going through zero rows discards the old items; setting one row directly would keep the text
    // of the first.
    grid_->setRowCount(0);
    grid_->setRowCount(1);
  }
  void AddRow() { grid_->setRowCount(grid_->rowCount() + 1); }
  void InsertRow() {
    // Without a current row the new one goes to the end. It becomes the current row, so pressing
    // the button again inserts before it.
    const int row = grid_->currentRow() < 0 ? grid_->rowCount() : grid_->currentRow();
    grid_->insertRow(row);
    grid_->setCurrentCell(row, 0);
  }
  void DeleteRow() {
    if (!ui::AskYesNo(u"Редактор таблицы", u"Удалить строку?")) return;
    // A single remaining row is kept even after a yes, so deleting never leaves the table without
    // a row to type in.
    if (grid_->rowCount() >= 2 && grid_->currentRow() >= 0) grid_->removeRow(grid_->currentRow());
  }
  void Open() {
    const auto path = ui::ChooseFileToOpen(
        {.caption = windowTitle(), .start = path_, .filter = u"Меню (*.omn);;Все (*)"_s});
    if (!path) return;
    QByteArrayList items;
    try {
      // Read in full before the table is touched, so a refused file leaves the items as they were.
      // 14 is the item length that the label states.
      items = ReadTextLines(*path, 0, 14, 99999);
    } catch (const Error& error) {
      return ui::ShowError(u"Ошибка", error.Message());
    }
    grid_->setRowCount(0);
    grid_->setRowCount(static_cast<int>(items.size()));
    for (int row = 0; row < items.size(); ++row)
      grid_->setItem(row, 0, new QTableWidgetItem(FromAnsi(items[row])));
    // The file's own name is proposed as the name in the terminal; Upload still checks its length.
    file_->setText(FileNameOf(*path));
    path_ = *path;
  }
  void Save() {
    const auto path = ui::ChooseFileToSave(
        {.caption = windowTitle(), .start = path_, .filter = u"Меню (*.omn);;Все (*)"_s});
    if (!path) return;
    QByteArray content;
    // Each item ends in CR LF, the last one too, and a blank row becomes a blank line, so the
    // number of rows survives in the file.
    for (const QByteArray& item : Items()) content += item + "\r\n";
    try {
      ReplaceFile(*path, content);
      path_ = *path;
    } catch (const Error& error) {
      ui::ShowError(u"Ошибка", error.Message());
    }
  }
  void Upload() {
    const QByteArray name = ToAnsi(file_->text());
    if (name.isEmpty()) return ui::ShowError(u"Ошибка", u"Отсутствует имя файла");
    if (name.size() > 12)
      return ui::ShowError(u"Ошибка", u"Длина имени файла не должна превышать 12 символов");
    const QByteArrayList items = Items();
    // Counts rows, blank ones too, so the single empty row left by Reset is refused here.
    if (items.size() < 2) return ui::ShowError(u"Ошибка", u"Меню не может содержать менее 2-х пунктов");
    if (link_.WriteMenu(name, items) == 0)
      ui::ShowMessage(u"Загрузка меню", u"Операция выполнена");
    else
      ui::ShowError(u"Ошибка", ResultText(link_.last_result));
  }

  TProtocolTerminals& link_;
  QTableWidget* grid_;
  QLineEdit* file_;
  QString path_;
};

}  // namespace

// Returns 0 for the form editor, 1 for the task editor and -1 when the window is closed without a
// choice. The family has no influence on what is offered.
int RunToolChooser(QWidget* parent, Family) {
  QDialog dialog(parent);
  dialog.setWindowTitle(u"Средства разработки"_s);
  auto* forms = Button(u"Редактор форм"_s);
  auto* tasks = Button(u"Редактор задач"_s);
  for (QPushButton* button : {forms, tasks})
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
  auto* close = Button(u"Закрыть"_s);
  auto* layout = new QGridLayout(&dialog);
  layout->addWidget(new QLabel(u"Редактор форм для  тeрминалов сбора данных OPTICON и  ZEBEX.\r\n "_s), 0, 0);
  layout->addWidget(forms, 0, 1);
  layout->addWidget(
      new QLabel(
          u"Редактор задач для  терминалов сбора данных  OPTICON, \r\nработающих под управлением приложений версии 3.0"_s),
      1, 0);
  layout->addWidget(tasks, 1, 1);
  layout->addWidget(close, 2, 1);
  // 10 and 11 keep clear of QDialog's own results, 0 for Rejected and 1 for Accepted, so the close
  // button and Escape both end in -1 below.
  QObject::connect(forms, &QPushButton::clicked, &dialog, [&] { dialog.done(10); });
  QObject::connect(tasks, &QPushButton::clicked, &dialog, [&] { dialog.done(11); });
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  forms->setFocus();
  const int chosen = dialog.exec();
  return chosen == 10 ? 0 : chosen == 11 ? 1 : -1;
}

// The editor's constructor asks the terminal for its form names before the window appears, so the
// user sees the wait window first.
void RunFormEditor(QWidget* parent, TProtocolTerminals& link) {
  TFormEdit editor(parent, link);
  editor.exec();
}

// Also called from the form editor's own button, which passes its window as the parent and shares
// its link.
void RunMenuEditor(QWidget* parent, TProtocolTerminals& link) {
  TFormMenuEditor editor(parent, link);
  editor.exec();
}

}  // namespace tillon::terminals
