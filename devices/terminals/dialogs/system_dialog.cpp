// "Системные установки терминала": the terminal's system record as the opener read it, its clock
// read afresh, and its sound level, power-off delay and clock written back on "Записать".
#include <QButtonGroup>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

#include "devices/terminals/dialogs/windows.h"
#include "platform/core/code_page.h"
#include "platform/io/prompts.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

namespace {

// Blanks after the first colon until the text is longer than 28 characters.
QString Widened(QString text) {
  // "RAM: 512" has 8 characters, so 21 blanks go in after the colon and the result has 29. A text
  // without a colon, such as the empty lines of an Opticon terminal, comes back unchanged, and so
  // does one already longer than 28.
  const qsizetype colon = text.indexOf(u':');
  if (colon < 0) return text;
  while (text.size() <= 28) text.insert(colon + 1, u' ');
  return text;
}

// Expects a link whose system record has just been requested: last_result must still be the result
// of that read when the constructor starts, as it decides whether sound and power-off may be
// changed. The constructor fills the controls from the link and reads the clock, Write() sends the
// changes, and the destructor ends the exchange that the opener began. The link must outlive the
// dialog.
class TFormSettingTerminal : public QDialog {
 public:
  TFormSettingTerminal(QWidget* parent, TProtocolTerminals& link) : QDialog(parent), link_(link) {
    setWindowTitle(u"Системные установки терминала"_s);
    // Without the record the sound level and power-off delay shown are not the terminal's: they are
    // neither offered nor written.
    record_read_ = link_.last_result == 0;
    const bool opticon = link_.TerminalFamily() == Family::kOpticon;
    // The type only chooses the captions, seconds or minutes. What is read from the record and
    // sent back is the index of the button, so both lists need the same order and length.
    const bool seconds = link_.terminal_type.contains("OPL");
    // Lives until the constructor returns, and so covers the clock reads below.
    ui::WaitWindow splash({.caption = windowTitle(), .text = u"Загрузка данных. Подождите, пожалуйста..."_s});

    auto* info = new QVBoxLayout;
    const QString type = FromAnsi(link_.terminal_type);
    // Lines that do not apply to an Opticon terminal are left empty rather than dropped, so the
    // label numbers stay the same for every family: Label7 is the password and Label9 the backup
    // battery.
    const QStringList lines = {
        u"Тип терминала:       "_s + type,
        u"Версия: "_s + FromAnsi(link_.version),
        u"Номер терминала: "_s + FromAnsi(link_.terminal_number),
        u"RAM: "_s + QString::number(link_.ram_size),
        u"Занято: "_s + QString::number(link_.ram_size - link_.free_ram),
        u"Свободно: "_s + QString::number(link_.free_ram),
        opticon ? QString() : u"Пароль: "_s + FromAnsi(link_.password),
        u"Основная батарея: "_s + (link_.main_battery_bad ? u"bad"_s : u"ok"_s),
        opticon ? QString() : u"Вспомогательная батарея:"_s + (link_.backup_battery_bad ? u"bad"_s : u"ok"_s),
    };
    int number = 0;
    for (const QString& line : lines) {
      auto* label = new QLabel(Widened(line));
      label->setObjectName(u"Label"_s + QString::number(++number));
      info->addWidget(label);
    }

    // The sound group has to be built before the power-off group, because Group() tells the two
    // boxes apart by the order of the calls.
    sound_ = Group(u"Звук"_s, {u"&Нет"_s, u"&Тихо"_s, u"&Средне"_s, u"&Громко"_s}, link_.sound_level);
    const QStringList off =
        seconds ? QStringList{u"&Нет"_s, u"&10  сек"_s, u"&30  сек"_s, u"&60  сек"_s, u"&180 сек"_s}
                : QStringList{u"&Нет"_s, u"&10 мин"_s, u"1&5 мин"_s, u"&20 мин"_s, u"&30 мин"_s};
    power_off_ = Group(u"Отключение"_s, off, link_.power_off);
    sound_group_->setObjectName(u"RadioGroupSound"_s);
    power_off_group_->setObjectName(u"RadioGroupPowerOff"_s);
    sound_group_->setEnabled(record_read_);
    power_off_group_->setEnabled(record_read_);

    // A date editor of two-digit years, read as this century's, so that only a day of the calendar
    // can be set on the terminal.
    date_ = new QDateEdit;
    date_->setObjectName(u"DateEdit"_s);
    date_->setDisplayFormat(u"dd.MM.yy"_s);
    date_->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    date_->setDate(QDate::currentDate());  // until the terminal's is read
    time_ = new QLineEdit;
    time_->setObjectName(u"TimeEdit"_s);
    // text() leaves out the places not filled in, so a complete time has 8 characters and
    // "12:3_:00" only 7. The length tests on the time rely on this.
    time_->setInputMask(u"90:00:00;_"_s);
    QByteArray date, time;
    // The date arrives with the month first. The two year digits are taken from offset 8 for
    // Opticon, where "05/17/2024" gives 24, and from offset 6 otherwise, where "05/17/24" gives 24
    // too. After a failed or short answer the editor keeps today's date.
    if (link_.ReadClock(ClockPart::kDate, date) == 0 && date.size() >= 8) {
      const QByteArray year = opticon ? date.mid(8, 2) : date.mid(6, 2);
      date_->setDate(QDate(2000 + year.toInt(), date.left(2).toInt(), date.mid(3, 2).toInt()));
    }
    // Takes the digits at offsets 0, 3 and 6 whatever separates them. Without a usable answer the
    // line stays blank, and Write() skips it until a whole time is entered.
    if (link_.ReadClock(ClockPart::kTime, time) == 0 && time.size() >= 8) {
      time_->setText(QString::fromLatin1(time.left(2) + ':' + time.mid(3, 2) + ':' + time.mid(6, 2)));
    }

    forms_ = new QTableWidget;
    forms_->setObjectName(u"StringGridListForms"_s);
    forms_->setColumnCount(4);
    forms_->setHorizontalHeaderLabels({u"№"_s, u"Имя"_s, u"Записей"_s, u"Полей"_s});
    forms_->setSelectionBehavior(QAbstractItemView::SelectRows);
    forms_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    forms_->verticalHeader()->hide();
    const int widths[] = {30, 70, 70, 40};
    for (int column = 0; column < 4; ++column) forms_->setColumnWidth(column, widths[column]);
    for (int slot = 0; slot < 10; ++slot) {
      const TFormSlot& form = link_.slots[slot];
      // Empty slots are left out, so a row is not a slot number: forms in slots 0 and 4 fill rows
      // 0 and 1. The first column carries the real slot.
      if (form.name.isEmpty() || form.name == QByteArray(8, ' ')) continue;
      const int row = forms_->rowCount();
      forms_->insertRow(row);
      const QString cells[] = {QString::number(slot), FromAnsi(form.name), QString::number(form.record_count),
                               QString::number(form.field_count)};
      for (int column = 0; column < 4; ++column)
        forms_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    forms_->setMinimumWidth(240);

    result_ = new QLineEdit(ResultText(link_.last_result));
    result_->setObjectName(u"EditResult"_s);
    result_->setReadOnly(true);
    write_ = new QPushButton(u"Записать"_s);
    write_->setObjectName(u"ButtonWrite"_s);
    write_->setEnabled(false);
    auto* now = new QPushButton(u"Заполнить текущими"_s);
    auto* close = new QPushButton(u"Закрыть"_s);

    auto* clock = new QGridLayout;
    auto* date_label = new QLabel(u"Дата:"_s);
    date_label->setBuddy(date_);
    auto* time_label = new QLabel(u"Время:"_s);
    time_label->setBuddy(time_);
    clock->addWidget(date_label, 0, 0);
    clock->addWidget(date_, 0, 1);
    clock->addWidget(time_label, 1, 0);
    clock->addWidget(time_, 1, 1);
    clock->addWidget(now, 2, 0, 1, 2);

    auto* grid = new QGridLayout(this);
    grid->addLayout(info, 0, 0);
    grid->addWidget(forms_, 0, 1, 2, 1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(sound_group_);
    groups->addWidget(power_off_group_);
    grid->addLayout(groups, 1, 0);
    grid->addLayout(clock, 2, 0);
    auto* result_row = new QHBoxLayout;
    result_row->addWidget(result_, 1);
    result_row->addWidget(write_);
    result_row->addWidget(close);
    grid->addLayout(result_row, 3, 0, 1, 2);

    // Filling the controls is not an edit: the tracking starts now.
    connect(sound_, &QButtonGroup::buttonClicked, this, [this] { write_->setEnabled(true); });
    connect(power_off_, &QButtonGroup::buttonClicked, this, [this] { write_->setEnabled(true); });
    connect(date_, &QDateEdit::dateChanged, this, [this] {
      date_changed_ = true;
      write_->setEnabled(true);
    });
    connect(time_, &QLineEdit::textEdited, this, [this] {
      time_changed_ = true;
      write_->setEnabled(true);
    });
    connect(now, &QPushButton::clicked, this, [this] {
      time_->setText(QTime::currentTime().toString(u"HH:mm:ss"_s));
      date_->setDate(QDate::currentDate());
      // Set by hand, because setText() does not emit textEdited and dateChanged stays silent when
      // the editor already shows today. Without this the button could leave the clock unsent.
      date_changed_ = time_changed_ = true;
      write_->setEnabled(true);
    });
    connect(write_, &QPushButton::clicked, this, [this] { Write(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
  }
  // Runs however the window was closed, so no way out leaves the exchange open.
  ~TFormSettingTerminal() override { link_.EndExchange(); }

 private:
  // Button ids are the indexes of the items, which are also the values sent to the terminal. A
  // value outside the list leaves no button checked. The box goes to sound_group_ on the first
  // call and to power_off_group_ on the next; the button group belongs to its box.
  QButtonGroup* Group(const QString& caption, const QStringList& items, int checked) {
    auto* box = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int index = 0; index < items.size(); ++index) {
      auto* button = new QRadioButton(items[index]);
      group->addButton(button, index);
      layout->addWidget(button);
      if (index == checked) button->setChecked(true);
    }
    (sound_group_ == nullptr ? sound_group_ : power_off_group_) = box;
    return group;
  }

  // Stops at the first command that fails, so that the result shown is that failure and not the
  // success of a later command.
  void Write() {
    // The display format fixes the offsets used below: day at 0, month at 3, year at 6.
    const QByteArray date = date_->text().toLatin1();
    const QByteArray time = time_->text().toLatin1();
    int result = 0;
    // Without a record these two commands are skipped, but a changed clock is still written.
    if (record_read_) {
      // The id is the level itself: "Громко" is button 3 and is sent as "CV3". checkedId() is -1
      // when no button is checked, and that is sent as 0.
      result = link_.SendTextCommand("CV" + QByteArray::number(std::max(0, sound_->checkedId())));
      if (result == 0)
        result = link_.SendTextCommand("CP" + QByteArray::number(std::max(0, power_off_->checkedId())));
    }
    // The terminal gets the month first: "17.05.24" is sent as "05/17/24".
    if (result == 0 && date.size() >= 8 && date_changed_)
      result = link_.SetClock(ClockPart::kDate, date.mid(3, 2) + '/' + date.left(2) + '/' + date.mid(6, 2));
    if (result == 0 && time.size() >= 8 && time_changed_)
      result = link_.SetClock(ClockPart::kTime, time.left(2) + '/' + time.mid(3, 2) + '/' + time.mid(6, 2));
    // The change marks and the button stay as they are, so another press sends the same commands
    // again, for instance after a failure.
    result_->setText(ResultText(result));
  }

  TProtocolTerminals& link_;
  QGroupBox* sound_group_ = nullptr;
  QGroupBox* power_off_group_ = nullptr;
  QButtonGroup *sound_, *power_off_;
  QDateEdit* date_;
  QLineEdit *time_, *result_;
  QTableWidget* forms_;
  QPushButton* write_;
  bool record_read_ = false;
  // A clock that was only shown must not be written back: it would set the terminal back by as
  // long as the window has been open.
  bool date_changed_ = false, time_changed_ = false;
};

}  // namespace

// The dialog is destroyed before this returns, so the exchange is over by then and the caller must
// wake the terminal again for further commands.
void RunSystemSettingsDialog(QWidget* parent, TProtocolTerminals& link) {
  TFormSettingTerminal dialog(parent, link);
  dialog.exec();
}

}  // namespace tillon::terminals
