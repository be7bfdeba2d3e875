// "Редактор задач": one task form of an application 3.0 terminal, its header and up to 16 fields,
// shown transposed, a column a field. The lines change only through the editor's buttons; a file
// or the terminal only through "Сохранить" and "Загрузить в ТСД".
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "devices/terminals/dialogs/task_field_dialog.h"
#include "devices/terminals/dialogs/windows.h"
#include "devices/terminals/form_file.h"
#include "devices/terminals/task_form_file.h"
#include "platform/core/code_page.h"
#include "platform/io/prompts.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

namespace {

// One title a row, in the same order as the cells built in Refresh(). The length of this array
// sets the number of rows, so a title and its cell are added or moved together.
constexpr const char16_t* kTitles[] = {u"Номер поля",
                                       u"Наименование",
                                       u"Способ ввода",
                                       u"Минимальная длина поля",
                                       u"Максимальная длина поля",
                                       u"Длина для записи",
                                       u"Приглашение",
                                       u"Значение по умолчанию",
                                       u"Маска ввода",
                                       u"Способ хранения",
                                       u"Индексация",
                                       u"Связанная форма",
                                       u"Связанное поле",
                                       u"Поле-владелец",
                                       u"Специальная задача"};
// Names for the codes of kTaskModes, matched by position, so both must keep the same order and
// length.
constexpr const char16_t* kModeNames[] = {u"Сканер",    u"Клавиатура",   u"Сканер+Клавиатура",
                                          u"Файл-Меню", u"Пользователь", u"Дата",
                                          u"Время",     u"НЕ ВВОДИТЬ"};

// "Внимание !" with "Да" and "Нет", `width` wide.
bool Confirm(QWidget* parent, const QString& text, int width) {
  QDialog box(parent);
  box.setWindowTitle(u"Внимание !"_s);
  auto* yes = new QPushButton(u"Да"_s);
  auto* no = new QPushButton(u"Нет"_s);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(yes);
  buttons->addWidget(no);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(text));
  layout->addLayout(buttons);
  box.setFixedWidth(width);
  QObject::connect(yes, &QPushButton::clicked, &box, &QDialog::accept);
  QObject::connect(no, &QPushButton::clicked, &box, &QDialog::reject);
  // Esc or closing the window counts as "Нет".
  return box.exec() == QDialog::Accepted;
}

// The task lives in lines_: element 0 is the header and element n is field n, which is also its
// column in the grid. Refresh() draws the controls and the grid from lines_, while HeaderStep()
// puts the header controls back into element 0. An action that keeps the header calls HeaderStep()
// before Refresh(), or what was typed there would be overwritten. The terminal is woken for single
// actions and the exchange ended after each.
class TOpt3FormEditor : public QDialog {
 public:
  TOpt3FormEditor(QWidget* parent, TProtocolTerminals& link) : QDialog(parent), link_(link) {
    setWindowTitle(u"Редактор задач"_s);
    number_ = new QSpinBox;
    number_->setObjectName(u"SpinEdit1"_s);
    // The form number is used directly as an index into the link's slots, so the range also guards
    // that access.
    number_->setRange(0, 9);
    viewing_ = new QSpinBox;
    viewing_->setObjectName(u"SpinEdit2"_s);
    viewing_->setRange(0, 9);
    name_ = new QLineEdit;
    name_->setObjectName(u"Edit1"_s);
    name_->setMaxLength(8);
    user_ = new QLineEdit;
    user_->setObjectName(u"Edit2"_s);
    user_->setMaxLength(13);
    from_menu_ = new QCheckBox(u"доступ из меню заданий"_s);
    from_menu_->setChecked(true);
    only_user_ = new QCheckBox(u"только для указанного пользователя"_s);
    grid_ = new QTableWidget(static_cast<int>(std::size(kTitles)), 2);
    grid_->setObjectName(u"StringGrid1"_s);
    // Dragging a column's head moves its field; the titles' column stays first.
    QHeaderView* heads = grid_->horizontalHeader();
    heads->setSectionsMovable(true);
    connect(heads, &QHeaderView::sectionMoved, this, [this, heads](int, int from, int to) {
      {
        // The head is put back at once, with signals blocked so that this does not call the
        // handler again. The field moves in lines_ instead and the grid is redrawn, which keeps
        // column n showing field n. A drag to or from the titles' column is simply undone.
        const QSignalBlocker block(heads);
        heads->moveSection(to, from);
      }
      if (from > 0 && to > 0) MoveField(from - 1, to - 1);
    });
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setMinimumSize(900, 500);
    grid_->setColumnWidth(0, 190);

    auto* top = new QGridLayout;
    const std::pair<const char16_t*, QWidget*> fields[] = {{u"Номер формы:", number_},
                                                           {u"Имя формы:", name_},
                                                           {u"Пользователь:", user_},
                                                           {u"Форма для просмотра", viewing_}};
    int at = 0;
    for (const auto& [caption, widget] : fields) {
      auto* label = new QLabel(QString::fromUtf16(caption));
      label->setBuddy(widget);
      top->addWidget(label, at / 2, (at % 2) * 2);
      top->addWidget(widget, at / 2, (at % 2) * 2 + 1);
      ++at;
    }
    top->addWidget(from_menu_, 0, 4);
    top->addWidget(only_user_, 1, 4);
    auto* buttons = new QGridLayout;
    // The order here is the order on screen, six buttons a row. The eleven entries end at row 1,
    // column 4, which leaves the last place for "Закрыть"; a twelfth would land on top of it.
    const std::pair<const char16_t*, void (TOpt3FormEditor::*)()> actions[] = {
        {u"Открыть", &TOpt3FormEditor::Open},
        {u"Сохранить", &TOpt3FormEditor::Save},
        {u"Вставить", &TOpt3FormEditor::Insert},
        {u"Удалить", &TOpt3FormEditor::Remove},
        {u"Добавить поле", &TOpt3FormEditor::Append},
        {u"Установка параметров", &TOpt3FormEditor::EditCurrent},
        {u"Загрузить в ТСД", &TOpt3FormEditor::Upload},
        {u"Очистить", &TOpt3FormEditor::Clear},
        {u"из ТСД", &TOpt3FormEditor::FromTerminal},
        {u"Редактор меню", &TOpt3FormEditor::Menus},
        {u"Справка", &TOpt3FormEditor::Help},
    };
    at = 0;
    for (const auto& [caption, action] : actions) {
      auto* button = new QPushButton(QString::fromUtf16(caption));
      buttons->addWidget(button, at / 6, at % 6);
      ++at;
      connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    }
    auto* close = new QPushButton(u"Закрыть"_s);
    buttons->addWidget(close, 1, 5);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_);
    layout->addLayout(buttons);

    // What the controls show is the header until a file or "Очистить" replaces it.
    connect(number_, &QSpinBox::valueChanged, viewing_, &QSpinBox::setValue);
    // Only the two text lines are taken over as soon as editing ends. The check boxes and number
    // boxes have no such handler and reach the header at the next action that calls HeaderStep().
    connect(name_, &QLineEdit::editingFinished, this, [this] { HeaderStep(); });
    connect(user_, &QLineEdit::editingFinished, this, [this] { HeaderStep(); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { EditCurrent(); });

    // The header must exist before the first HeaderStep() or Refresh(), as both use element 0
    // without a test.
    lines_ = {NewTaskHeader()};
    ui::WaitWindow splash({.caption = windowTitle(), .text = u"Загрузка данных. Подождите, пожалуйста..."_s});
    // The terminal names the form of its slot; the header takes that name, which the grid then
    // shows rather than the new task's.
    if (link_.WakeUp() == 0 && link_.ReadSystemInfo() == 0) {
      name_->setText(SlotName());
      HeaderStep();
    }
    // Also reached when waking or reading failed; the editor then opens with the new task's
    // header.
    link_.EndExchange();
    Refresh();
  }

  // Moves field `from` (0-based) before field `to` and renumbers the columns, as dragging does.
  void MoveField(int from, int to) {
    HeaderStep();
    // Both ends must be existing fields, as the empty column of a task without fields can be
    // dragged too. The moved field ends up at place `to`: with fields A, B, C, moving 0 to 2 gives
    // B, C, A.
    if (from < 0 || to < 0 || from + 1 >= lines_.size() || to + 1 >= lines_.size()) return;
    lines_.move(from + 1, to + 1);
    Refresh();
  }

 private:
  QString SlotName() const {
    // An unused slot, whose name is empty or eight blanks, gives an empty string.
    const QByteArray name = link_.slots[number_->value()].name;
    return name == QByteArray(8, ' ') ? QString() : FromAnsi(name).trimmed();
  }

  // Enter on the grid edits the field; passed on to QDialog it would press the default button
  // instead.
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && grid_->hasFocus())
      return EditCurrent();
    QDialog::keyPressEvent(event);
  }

  void HeaderStep() {
    // Builds the whole header line anew from the controls; nothing of the old line is kept.
    lines_[0] = TaskHeaderLine({.name = ToAnsi(name_->text()),
                                .from_menu = from_menu_->isChecked(),
                                .only_user = only_user_->isChecked(),
                                .user = ToAnsi(user_->text()),
                                .form_number = number_->value(),
                                .viewing_form = viewing_->value()});
  }

  int Fields() const { return static_cast<int>(lines_.size() - 1); }
  // The field of the current column, from 0; -1 when none.
  int Current() const {
    const int column = grid_->currentColumn();
    // A task without fields still shows one empty column, and standing on it gives -1, because the
    // column is compared with the number of fields and not with that of the grid.
    return column >= 1 && column <= Fields() ? column - 1 : -1;
  }

  void Refresh() {
    const TaskHeader header = ParseTaskHeader(lines_[0]);
    name_->setText(FromAnsi(header.name));
    user_->setText(FromAnsi(header.user));
    from_menu_->setChecked(header.from_menu);
    only_user_->setChecked(header.only_user);
    {
      // Blocked so that setting the form number does not carry over into the viewing form, which
      // has its own value in the header.
      const QSignalBlocker block(number_);
      number_->setValue(header.form_number);
    }
    viewing_->setValue(header.viewing_form);
    // Taken before the column count changes, since shrinking the grid can move the current cell.
    const int selected = grid_->currentColumn();
    // Never fewer than two columns, so the titles always have an empty field beside them. Every
    // cell gets a fresh item below, which is why later code can use item() without testing for
    // null.
    grid_->setColumnCount(std::max(2, Fields() + 1));
    for (int row = 0; row < static_cast<int>(std::size(kTitles)); ++row) {
      grid_->setItem(row, 0, new QTableWidgetItem(QString::fromUtf16(kTitles[row])));
      for (int column = 1; column < grid_->columnCount(); ++column)
        grid_->setItem(row, column, new QTableWidgetItem);
    }
    QStringList heads{QString()};
    for (int column = 1; column < grid_->columnCount(); ++column) heads << QString::number(column);
    grid_->setHorizontalHeaderLabels(heads);
    if (Fields() == 0) grid_->item(0, 1)->setText(u"1"_s);
    for (int field = 0; field < Fields(); ++field) {
      const QByteArray& line = lines_[field + 1];
      // Positions here count from 1: text(16, 2) reads bytes 15 and 16 of the line. Trailing
      // blanks are padding and are cut off.
      const auto text = [&](int from, int length) {
        QByteArray part = line.mid(from - 1, length);
        while (part.endsWith(' ')) part.chop(1);
        return FromAnsi(part);
      };
      // A number is stored as one character, its value plus 40: '(' is 0 and '2', code 50, is 10.
      // A blank means that no value is set and gives an empty cell. The position counts from 1
      // here as well.
      const auto number = [&](int position) {
        const char code = line[position - 1];
        return code == ' ' ? QString() : QString::number(static_cast<uint8_t>(code) - 40);
      };
      QByteArray fixed = line.mid(67, 32);
      // The default value ends at the 0x17 byte if there is one; the rest of its 32 bytes is not
      // shown.
      if (const qsizetype stop = fixed.indexOf('\x17'); stop >= 0) fixed.truncate(stop);
      const qsizetype mode = QByteArrayView(kTaskModes).indexOf(line[14]);
      const char mask_use = line[106];
      // The same plus-40 coding, but used as bits, with a blank read as 0. The lowest bit is the
      // indexing: ')' is 41, gives 1 and shows "да".
      const int action = line[99] == ' ' ? 0 : static_cast<uint8_t>(line[99]) - 40;
      // A blank here means that no separate storage length is set, and the row then shows the
      // maximum length.
      bool memory_ok = line[107] != ' ';
      // One entry for each title, in the order of kTitles.
      const QString cells[] = {
          QString::number(field + 1),
          text(1, 14),
          mode < 0 ? QString() : QString::fromUtf16(kModeNames[mode]),
          text(16, 2),
          text(18, 2),
          memory_ok ? number(108) : text(18, 2),
          text(20, 16),
          FromAnsi(fixed),
          text(36, 32),
          mask_use == 'Y'   ? u"Сохранять символы маски"_s
          : mask_use == 'N' ? u"Не сохранять символы маски"_s
                            : u"Не использовать"_s,
          action & 1 ? u"да"_s : u"нет"_s,
          number(104),
          number(105),
          number(106),
          line[108] == 'V'   ? u"Весовой штрихкод"_s
          : line[108] == 'R' ? u"Транзакция по радиоканалу"_s
                             : QString(),
      };
      for (int row = 0; row < static_cast<int>(std::size(cells)); ++row)
        grid_->item(row, field + 1)->setText(cells[row]);
    }
    grid_->resizeColumnsToContents();
    grid_->resizeRowsToContents();
    for (int column = 1; column < grid_->columnCount(); ++column)
      grid_->setColumnWidth(column, std::max(grid_->columnWidth(column), 90));
    // The selection returns to the same column but to the top row. It is not restored when that
    // column no longer exists.
    if (selected >= 1 && selected < grid_->columnCount()) grid_->setCurrentCell(0, selected);
  }

  // Tells the user itself, so callers only have to return. It must be asked before a line is
  // added.
  bool Full() {
    if (Fields() < kMostFields) return false;
    ui::ShowError(u"Ошибка", u"Максимальное количество полей не может превышать 16.");
    return true;
  }
  void Select(int field) { grid_->setCurrentCell(0, field + 1); }

  // The field dialog works on a copy and returns the new line only when accepted. On cancel an
  // existing field stays as it was, while one added just for this edit is taken out again.
  void EditField(int field, bool added) {
    const bool radio_model = link_.terminal_type.contains("PHL2700R");
    if (const auto line = RunTaskFieldDialog(this, lines_[field + 1], radio_model)) {
      lines_[field + 1] = *line;
    } else if (added) {
      lines_.removeAt(field + 1);
    }
    Refresh();
  }
  void EditCurrent() {
    HeaderStep();
    // On an empty task this creates the first field and opens it, marked as added, so that
    // cancelling leaves the task empty again.
    if (Fields() == 0) {
      lines_ << NewTaskField();
      Refresh();
      Select(0);
      return EditField(0, true);
    }
    // Without a current field the first one is edited.
    EditField(std::max(0, Current()), false);
  }
  void Append() {
    HeaderStep();
    if (Full()) return;
    lines_ << NewTaskField();
    Refresh();
    Select(Fields() - 1);
  }
  void Insert() {
    HeaderStep();
    if (Full()) return;
    // The new field goes before the current one, or first when none is selected. With the second
    // field selected, `at` is 1, the line goes in at index 2 and the old second field becomes the
    // third.
    const int at = std::max(0, Current());
    lines_.insert(at + 1, NewTaskField());
    Refresh();
    Select(at);
  }
  void Remove() {
    HeaderStep();
    if (!ui::AskYesNo(u"Редактор задач", u"Удалить поле?")) return;
    // With no field selected nothing is removed, even after "Да".
    if (Current() >= 0) lines_.removeAt(Current() + 1);
    Refresh();
  }
  void Clear() {
    if (!Confirm(this, u"  \r  Очистить таблицу?"_s, 202)) return;
    // The header goes as well, so the controls are not read first; Refresh() then shows the new
    // task's name, user and numbers.
    lines_ = {NewTaskHeader()};
    Refresh();
  }
  void Open() {
    const auto path =
        ui::ChooseFileToOpen({.caption = windowTitle(), .start = path_, .filter = u"OTF (*.otf)"_s});
    if (!path) return;
    try {
      // If reading throws, the assignment does not happen and the task on screen stays whole. The
      // path is likewise remembered only after success.
      lines_ = ReadTaskFile(*path);
    } catch (const Error& error) {
      return ui::ShowError(u"Ошибка", error.Message());
    }
    path_ = *path;
    Refresh();
  }
  void Save() {
    const auto path = ui::ChooseFileToSave(
        {.caption = windowTitle(), .start = path_, .filter = u"OTF (*.otf)"_s, .default_suffix = u"otf"_s});
    if (!path) return;
    // Takes in header edits that no handler has stored yet, such as the check boxes, before the
    // lines are written.
    HeaderStep();
    try {
      WriteTaskFile(*path, lines_);
      path_ = *path;
    } catch (const Error& error) {
      ui::ShowError(u"Ошибка", error.Message());
    }
  }
  void FromTerminal() {
    if (link_.WakeUp() == 0 && link_.ReadSystemInfo() == 0) {
      // Only the name is taken from the terminal; the fields and the rest of the header stay as
      // the editor has them.
      if (const QString name = SlotName(); !name.isEmpty()) {
        name_->setText(name);
        HeaderStep();
      } else {
        ui::ShowError(u"Ошибка", u"Форма с указанным номером отсутствует в ТСД");
      }
    }
    link_.EndExchange();
  }
  void Upload() {
    // Both tests come before the terminal is woken, so an incomplete task causes no traffic. Fewer
    // than two lines means a header without fields.
    if (lines_.size() < 2) return ui::ShowError(u"Ошибка", u"Нет данных для записи");
    if (name_->text().isEmpty()) return ui::ShowError(u"Ошибка", u"Не установлено имя формы.");
    HeaderStep();
    if (link_.WakeUp() != 0) {
      link_.EndExchange();
      return ui::ShowError(u"Ошибка", ResultText(link_.last_result));
    }
    // The record has to be read first, because the family and version tested next come from the
    // terminal.
    int result = link_.ReadSystemInfo();
    // An older terminal takes 68-character lines: a task of 142 is not offered to it at all, so
    // that no form command reaches it half made.
    if (result == 0 && (link_.TerminalFamily() != Family::kOpticon || link_.version_major < 3)) {
      link_.EndExchange();
      ui::ShowError(u"Ошибка", u"Терминал "_s + FromAnsi(link_.terminal_type) + u" версии "_s +
                                   FromAnsi(link_.version) +
                                   u" не работает с задачами приложений версии 3.0."_s);
      return ui::ShowMessage(u"Результат", u"Форма не загружена.");
    }
    if (result == 0) {
      // The slot takes the new name before the form is sent. The cut counts bytes after conversion
      // to ANSI, 8 being the width of a slot name.
      link_.slots[number_->value()].name = ToAnsi(name_->text()).left(8);
      result = link_.WriteFormEx(lines_, number_->value());
    }
    // Ended before a box is shown, so the terminal is not held while the user reads it.
    link_.EndExchange();
    if (result != 0) {
      ui::ShowError(u"Ошибка", ResultText(result));
      ui::ShowMessage(u"Результат", u"Форма не загружена.");
    } else {
      ui::ShowMessage(u"Результат", u"Форма успешно загружена.");
    }
  }
  void Menus() { RunMenuEditor(this, link_); }
  void Help() { ShowHelp(*this, 35); }

  TProtocolTerminals& link_;
  // Header first, then at most kMostFields fields; never empty once the constructor has set it.
  QByteArrayList lines_;
  QString path_;
  QSpinBox *number_, *viewing_;
  QLineEdit *name_, *user_;
  QCheckBox *from_menu_, *only_user_;
  QTableWidget* grid_;
};

}  // namespace

// Returns nothing to the caller: the task ends with the dialog, and only what was saved to a file
// or loaded into the terminal remains.
void RunTaskEditor(QWidget* parent, TProtocolTerminals& link) {
  TOpt3FormEditor editor(parent, link);
  editor.exec();
}

}  // namespace tillon::terminals
