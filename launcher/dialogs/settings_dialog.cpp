#include "launcher/dialogs/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

#include "launcher/paths.h"
#include "launcher/utilities.h"
#include "launcher/workstation.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kWarningCaption[] = u"Posgate: Внимание";
constexpr char16_t kErrorCaption[] = u"Posgate: Ошибка";

// The dialog's kind list against the task kinds; a kind that the list lacks shows its first entry.
constexpr std::array<int, 9> kKindOfPosition = {0, 4, 5, 6, 7, 2, 8, 9, 10};

int PositionOfKind(int kind) {
  for (size_t i = 0; i + 1 < kKindOfPosition.size(); ++i) {
    if (kKindOfPosition[i] == kind) return static_cast<int>(i);
  }
  return 0;
}

int KindOfPosition(int position) {
  return position >= 0 && position < static_cast<int>(kKindOfPosition.size()) ? kKindOfPosition[position] : 0;
}

// The leading decimal digits of an edit; none is 0. Nothing when they pass the 32 bits of a setting.
std::optional<int32_t> FittingNumber(const QLineEdit* edit) {
  int64_t number = 0;
  for (QChar c : edit->text()) {
    if (c < u'0' || c > u'9') break;
    number = number * 10 + (c.unicode() - u'0');
    if (number > INT32_MAX) return std::nullopt;
  }
  return static_cast<int32_t>(number);
}

// An edit's number, which Save has found to fit.
int32_t LeadingNumber(const QLineEdit* edit) { return FittingNumber(edit).value_or(INT32_MAX); }

QLineEdit* Edit(const char* name, int max_length = 0) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  if (max_length > 0) edit->setMaxLength(max_length);
  return edit;
}

// An edit of a number setting takes digits alone: a letter typed there would be saved as 0 without a
// word, and a days count of 0 has the archive task remove every earlier backup.
QLineEdit* NumberEdit(const char* name, int max_length = 0) {
  QLineEdit* edit = Edit(name, max_length);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edit));
  return edit;
}

QLineEdit* PasswordEdit(const char* name) {
  QLineEdit* edit = Edit(name);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QCheckBox* Check(const QString& caption, const char* name) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QComboBox* Combo(const char* name, const QStringList& items) {
  auto* box = new QComboBox;
  box->setObjectName(QString::fromLatin1(name));
  box->addItems(items);
  return box;
}

// An edit with a "..." button that chooses a folder.
QWidget* FolderField(QLineEdit* edit, const QString& title, const char* button_name) {
  auto* field = new QWidget;
  auto* row = new QHBoxLayout(field);
  row->setContentsMargins(0, 0, 0, 0);
  auto* browse = new QPushButton(u"..."_s);
  browse->setObjectName(QString::fromLatin1(button_name));
  browse->setFixedWidth(30);
  row->addWidget(edit);
  row->addWidget(browse);
  QObject::connect(browse, &QPushButton::clicked, edit, [edit, title] {
    if (const auto folder = ui::ChooseFolder({.caption = title, .start = edit->text()}))
      edit->setText(*folder);
  });
  return field;
}

// The position chosen; a box that shows no choice (the stored value had none) keeps the value.
int32_t Position(const QComboBox* box, int32_t current, int32_t offset = 0) {
  return box->currentIndex() < 0 ? current : box->currentIndex() + offset;
}

void SetChecked(QCheckBox* box, int32_t value) { box->setChecked(value != 0); }
int32_t Checked(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

const QStringList kWeekdays = {u"Воскресенье"_s, u"Понедельник"_s, u"Вторник"_s, u"Среда"_s,
                               u"Четверг"_s,     u"Пятница"_s,     u"Суббота"_s};

}  // namespace

QString FormatLastRun(const RegTask& task) {
  if (task.last_day == 0 || task.last_day > 39) return u"Выполнено: Никогда "_s;
  const QString weekday =
      task.last_weekday >= 0 && task.last_weekday < 7 ? kWeekdays[task.last_weekday] : QString();
  return u"Выполнено: %1.%2.%3  (%4) "_s.arg(task.last_day, 2, 10, QChar(u'0'))
      .arg(task.last_month, 2, 10, QChar(u'0'))
      .arg(task.last_year, 2, 10, QChar(u'0'))
      .arg(weekday);
}

PropertiesDlg::PropertiesDlg(const QString& program_folder, Workstation& workstation, QWidget* parent)
    : QDialog(parent), settings_(program_folder), workstation_(workstation) {
  setObjectName(u"PropertiesDlg"_s);
  setWindowTitle(u"Загрузчик Корвел-Т: Тиллон - Настройки. Версия: " + GetProductInfo().version);
  tabs_ = new QTabWidget;
  tabs_->setUsesScrollButtons(false);
  tabs_->addTab(MakeCashierPage(), u"Параметры Корвел-Т:Тиллон"_s);
  tabs_->addTab(MakeClientPage(), u"Конфигурация 1С"_s);
  tabs_->addTab(MakeTasksPage(), u"Регламентные процедуры"_s);
  tabs_->addTab(MakeAdvancedPage(), u"Дополнительно"_s);
  tabs_->addTab(MakeBackupListsPage(), u"Резервное копирование при обновлении"_s);

  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
  QPushButton* apply = buttons->addButton(u"Применить"_s, QDialogButtonBox::ApplyRole);
  QPushButton* cancel = buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &PropertiesDlg::accept);
  connect(apply, &QPushButton::clicked, this, &PropertiesDlg::Save);
  connect(cancel, &QPushButton::clicked, this, &PropertiesDlg::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
  Load();
}

QWidget* PropertiesDlg::MakeCashierPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  debug_ = Check(u"Debug"_s, "debug");
  iepictures_ = Check(u"IEPictures"_s, "iepictures");
  exit_ = Check(u"Exit"_s, "exit");
  oldtrovin_ = Check(u"OldTrovin"_s, "oldtrovin");
  nofullscreen_ = Check(u"NOFULLSCREEN"_s, "nofullscreen");
  self_checkout_ = Check(u"Nemix.self-checkout"_s, "Nemixselfcheckout");
  for (QCheckBox* box : {debug_, iepictures_, exit_, oldtrovin_, nofullscreen_, self_checkout_})
    form->addRow(box);
  form->addRow(u"Пользователь:"_s, cuser_ = Edit("cuser"));
  form->addRow(u"Пароль:"_s, cpass_ = PasswordEdit("cpass"));
  form->addRow(u"Pos №:"_s, pos_ = NumberEdit("pos"));
  form->addRow(u"Дополнительный  параметр:"_s, freeparam2_ = Edit("freeparam2"));
  return page;
}

QWidget* PropertiesDlg::MakeClientPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  bdfolder_ = Edit("bdfolder");
  form->addRow(u"Каталог БД:"_s,
               FolderField(bdfolder_, u"Каталог с базой данных \"1С Предприятие\""_s, "bdfolder_browse"));
  form->addRow(u"Пользователь:"_s, bduser_ = Edit("bduser"));
  form->addRow(u"Пароль:"_s, bdpass_ = PasswordEdit("bdpass"));
  form->addRow(u"Доп. параметр:"_s, freeparam1_ = Edit("freeparam1"));
  version_ =
      Combo("1cver", {u"8.0"_s, u"8.1"_s, u"8.2"_s, u"8.3"_s, u"Укажу исполняемый файл платформы 1C"_s});
  form->addRow(u"Версия 1С:"_s, version_);
  form->addRow(u"Исполняемый файл выбранной платформы 1С:"_s, exefile1c_ = Edit("exefile1c"));
  runasuser_ = Check(u"Запускать от имени пользователя"_s, "runasuser");
  form->addRow(runasuser_);
  form->addRow(u"Домен:"_s, rundomain_ = Edit("rundomain"));
  form->addRow(u"Логин:"_s, runlogin_ = Edit("runlogin"));
  form->addRow(u"Пароль:"_s, runpassword_ = PasswordEdit("runpassword"));
  progruntype_ = Combo("progruntype", {u"Shell"_s, u"Обычный"_s, u"Автозагрузка"_s});
  form->addRow(u"Запускать как:"_s, progruntype_);
  form->addRow(u"Время ожидания завершения 1С:"_s, waittime_ = NumberEdit("waittime"));
  indxafterfail_ =
      Check(u"Индексировать при следующем запуске после аварийного завершения"_s, "indxafterfail");
  form->addRow(indxafterfail_);
  findprocessoption_ =
      Combo("findprocessoption", {u"Игнорировать и продолжить запуск"_s, u"Предупредить и не запускать"_s,
                                  u"Принудительно завершить и продолжить запуск"_s});
  form->addRow(new QLabel(u"Действия, если при запуске будет обнаружен другой запущенный процесс 1С:"_s));
  form->addRow(findprocessoption_);
  connect(version_, &QComboBox::currentIndexChanged, this, &PropertiesDlg::FollowDependencies);
  connect(runasuser_, &QCheckBox::toggled, this, &PropertiesDlg::FollowDependencies);
  return page;
}

QWidget* PropertiesDlg::MakeTasksPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  QStringList month_days;
  for (int day = 1; day <= 31; ++day) month_days << QString::number(day);
  for (int i = 0; i < kTaskSlots; ++i) {
    const QByteArray n = QByteArray::number(i + 1);
    TaskSlot& slot = slots_[i];
    auto* group = new QGroupBox(u"Регламентная процедура " + QString::number(i + 1) + u":");
    auto* layout = new QGridLayout(group);
    slot.kind = Combo("opertype_" + n, {u"<Отсутствует>"_s, u"Индексация"_s, u"Паковка"_s,
                                        u"Паковка Журнала"_s, u"Архивация"_s, u"Команда OC"_s,
                                        u"Сценарий Стартера"_s, u"Тестирование и Исправление"_s});
    slot.phase = Combo("runtype_" + n, {u"Перед стартом"_s, u"После завершения"_s, u"Не выполнять"_s});
    slot.schedule =
        Combo("shedule_" + n, {u"При каждом старте"_s, u"Ежедневно"_s, u"Еженедельно"_s, u"Ежемесячно"_s});
    slot.schedule_label = new QLabel(u"Расписание:"_s);
    slot.month_day = Combo("monthday_" + n, month_days);
    slot.weekday = Combo("weekday_" + n, kWeekdays);
    slot.command = Edit("cmdstr_" + n);
    slot.command_label = new QLabel(u"Команда:"_s);
    slot.command_label->setObjectName(u"cmdlabel_" + QString::fromLatin1(n));
    slot.last_run = new QLabel;
    slot.last_run->setObjectName(u"lastrun_" + QString::fromLatin1(n));
    slot.reset = new QPushButton(u"Сброс времени последнего выполнения"_s);
    slot.reset->setObjectName(u"reset_" + QString::fromLatin1(n));
    layout->addWidget(slot.kind, 0, 0);
    layout->addWidget(slot.phase, 0, 1);
    layout->addWidget(slot.last_run, 0, 2);
    layout->addWidget(slot.reset, 0, 3);
    layout->addWidget(slot.schedule_label, 1, 0);
    layout->addWidget(slot.schedule, 1, 1);
    layout->addWidget(slot.month_day, 1, 2);
    layout->addWidget(slot.weekday, 1, 2);
    layout->addWidget(slot.command_label, 2, 0);
    layout->addWidget(slot.command, 2, 1, 1, 3);
    grid->addWidget(group, i, 0);
    connect(slot.kind, &QComboBox::currentIndexChanged, this, [this, i] { ShowTaskSlot(i); });
    connect(slot.schedule, &QComboBox::currentIndexChanged, this, [this, i] { ShowTaskSlot(i); });
    connect(slot.reset, &QPushButton::clicked, this, [this, i] {
      const QString number = QString::number(i + 1);
      const ui::Button answer =
          ui::Ask({.caption = QString::fromUtf16(kWarningCaption),
                   .text = u"Будет сброшено время последнего выполнения Регламентной процедуры №" + number +
                           u".\nПродолжить?",
                   .icon = ui::Icon::kWarning,
                   .buttons = {ui::Button::kYes, ui::Button::kNo}});
      if (answer != ui::Button::kYes) return;
      slots_[i].reset_pending = true;
      slots_[i].last_run->setText(u"Выполнено: -"_s);
    });
  }
  grid->setRowStretch(kTaskSlots, 1);
  return page;
}

QWidget* PropertiesDlg::MakeAdvancedPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* top = new QFormLayout;
  top->addRow(u"Восстановление свернутого окна Корвел-Т: Тиллон: (сек,  0 - не восстанавливать)"_s,
              restorewindowtime_ = NumberEdit("restorewindowtime", 4));
  auto* journal = new QHBoxLayout;
  journal->addWidget(new QLabel(u"Cохранять записи журнала  при паковке за "_s));
  journal->addWidget(jrnpackcountdays_ = NumberEdit("jrnpackcountdays", 4));
  journal->addWidget(new QLabel(u" дней"_s));
  journal->addStretch();
  top->addRow(journal);
  upgrade_settings_ = Edit("upgrade_settings");
  top->addRow(
      u"Каталог для обновлений настроек:"_s,
      FolderField(upgrade_settings_, u"Каталог для резервного копирования"_s, "upgrade_settings_browse"));
  layout->addLayout(top);

  auto* backup = new QGroupBox(u"Резервное копирование "_s);
  auto* backup_layout = new QFormLayout(backup);
  backupdir_ = Edit("backupdir");
  backup_layout->addRow(u"Каталог для резервных копий:"_s,
                        FolderField(backupdir_, u"Каталог для резервного копирования"_s, "backupdir_browse"));
  auto* regular = new QGroupBox(u"Регулярное (регламентная задача -Архивация)"_s);
  auto* regular_layout = new QFormLayout(regular);
  archonly1cd_ = Check(u"В регулярную резервную копию добавлять только 1Cv8.1CD "_s, "archonly1cd");
  regular_layout->addRow(archonly1cd_);
  regular_layout->addRow(u"Срок хранения резервных копий (дней) :"_s,
                         dayssavebackup_ = NumberEdit("dayssavebackup", 4));
  backup_layout->addRow(regular);
  auto* on_update = new QGroupBox(u"При обновлении"_s);
  auto* update_layout = new QFormLayout(on_update);
  backup_upgrade_type_ = Combo("backup_upgrade_type", {u"Полное (по умолчанию)"_s, u"По Списку"_s});
  update_layout->addRow(u" Тип резервного копирования:"_s, backup_upgrade_type_);
  archbckupupdate_ = Check(
      u"Использовать сжатие при создании резервной копии перед обновлением (только для полного копирования)"_s,
      "archbckupupdate");
  update_layout->addRow(archbckupupdate_);
  backup_layout->addRow(on_update);
  layout->addWidget(backup);
  layout->addStretch();
  connect(backup_upgrade_type_, &QComboBox::currentIndexChanged, this, &PropertiesDlg::FollowDependencies);
  return page;
}

QWidget* PropertiesDlg::MakeBackupListsPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  const auto list_column = [&](int column, const QString& title, const char* name, QListWidget*& list) {
    grid->addWidget(new QLabel(title), 0, column, 1, 2);
    list = new QListWidget;
    list->setObjectName(QString::fromLatin1(name));
    grid->addWidget(list, 1, column, 1, 2);
    auto* clear = new QPushButton(u"Очистить"_s);
    clear->setObjectName(QString::fromLatin1(name) + u"_clear");
    auto* remove = new QPushButton(u"Удалить"_s);
    remove->setObjectName(QString::fromLatin1(name) + u"_remove");
    grid->addWidget(clear, 2, column);
    grid->addWidget(remove, 2, column + 1);
    QListWidget* target = list;
    connect(clear, &QPushButton::clicked, target, &QListWidget::clear);
    connect(remove, &QPushButton::clicked, target, [target] {
      if (QListWidgetItem* item = target->currentItem(); item && item->isSelected()) delete item;
    });
  };
  list_column(0, u"Список  копирования"_s, "include_list", include_list_);
  list_column(2, u"Список исключений"_s, "exclude_list", exclude_list_);
  auto* add = new QGroupBox(u"Добавить"_s);
  auto* add_layout = new QHBoxLayout(add);
  add_layout->addWidget(add_text_ = Edit("add_text"));
  auto* to_include = new QPushButton(u"в список копирования"_s);
  auto* to_exclude = new QPushButton(u"в список исключений"_s);
  add_layout->addWidget(to_include);
  add_layout->addWidget(to_exclude);
  grid->addWidget(add, 3, 0, 1, 4);
  connect(to_include, &QPushButton::clicked, this, [this] { include_list_->addItem(add_text_->text()); });
  connect(to_exclude, &QPushButton::clicked, this, [this] { exclude_list_->addItem(add_text_->text()); });
  return page;
}

void PropertiesDlg::Load() {
  settings_.Load();
  if (!settings_.ReadFailure().isEmpty()) {
    read_failure_ = u"Не удалось прочитать настройки:\n" + settings_.ReadFailure();
    return;
  }
  const CLauncherSettings& s = settings_;
  SetChecked(debug_, s.debug);
  SetChecked(iepictures_, s.iepictures);
  SetChecked(exit_, s.exit);
  SetChecked(oldtrovin_, s.oldtrovin);
  SetChecked(nofullscreen_, s.nofullscreen);
  SetChecked(self_checkout_, s.nemixselfcheckout);
  cuser_->setText(s.cuser);
  cpass_->setText(s.cpass);
  pos_->setText(QString::number(static_cast<uint32_t>(s.pos)));
  freeparam2_->setText(s.freeparam2);

  bdfolder_->setText(s.bdfolder);
  bduser_->setText(s.bduser);
  bdpass_->setText(s.bdpass);
  freeparam1_->setText(s.freeparam1);
  version_->setCurrentIndex(s.onecver >= 0 && s.onecver < version_->count() ? s.onecver : -1);
  exefile1c_->setText(s.exefile1c);
  SetChecked(runasuser_, s.runasuser);
  rundomain_->setText(s.rundomain);
  runlogin_->setText(s.runlogin);
  runpassword_->setText(s.GetRunPassword());
  progruntype_->setCurrentIndex(s.progruntype >= 0 && s.progruntype < 3 ? s.progruntype : -1);
  waittime_->setText(QString::number(static_cast<uint32_t>(s.waittime)));
  SetChecked(indxafterfail_, s.indxafterfail);
  findprocessoption_->setCurrentIndex(
      s.findprocessoption >= 0 && s.findprocessoption < 3 ? s.findprocessoption : -1);

  for (int i = 0; i < kTaskSlots; ++i) {
    const RegTask& task = s.tasks[i];
    TaskSlot& slot = slots_[i];
    slot.kind->setCurrentIndex(PositionOfKind(task.opertype));
    slot.phase->setCurrentIndex(task.runtype >= 0 && task.runtype < 3 ? task.runtype : -1);
    slot.schedule->setCurrentIndex(task.shedule >= 0 && task.shedule < 4 ? task.shedule : -1);
    slot.month_day->setCurrentIndex(task.monthday >= 1 && task.monthday <= 31 ? task.monthday - 1 : -1);
    slot.weekday->setCurrentIndex(task.weekday >= 0 && task.weekday < 7 ? task.weekday : -1);
    slot.command->setText(task.cmdstr);
    slot.last_run->setText(FormatLastRun(task));
    slot.reset_pending = false;
  }

  restorewindowtime_->setText(QString::number(static_cast<uint32_t>(s.restorewindowtime)));
  jrnpackcountdays_->setText(QString::number(static_cast<uint32_t>(s.jrnpackcountdays)));
  upgrade_settings_->setText(s.upgrade_settings);
  backupdir_->setText(s.backupdir);
  SetChecked(archonly1cd_, s.archonly1cd);
  dayssavebackup_->setText(QString::number(static_cast<uint32_t>(s.dayssavebackup)));
  backup_upgrade_type_->setCurrentIndex(
      s.backup_upgrade_type >= 0 && s.backup_upgrade_type < 2 ? s.backup_upgrade_type : -1);
  SetChecked(archbckupupdate_, s.archbckupupdate);

  // A list that is there but cannot be read is not shown empty, which OK would write over it.
  try {
    include_list_->clear();
    include_list_->addItems(LoadListFromFile(s.GetIncludeListPath()));
    exclude_list_->clear();
    exclude_list_->addItems(LoadListFromFile(s.GetExcludeListPath()));
  } catch (const std::exception& error) {
    read_failure_ = u"Не удалось прочитать список резервного копирования:\n" + ErrorText(error);
    return;
  }
  FollowDependencies();
  for (int i = 0; i < kTaskSlots; ++i) ShowTaskSlot(i);
}

void PropertiesDlg::FollowDependencies() {
  exefile1c_->setEnabled(version_->currentIndex() == 4);
  for (QLineEdit* edit : {rundomain_, runlogin_, runpassword_}) edit->setEnabled(runasuser_->isChecked());
  archbckupupdate_->setEnabled(backup_upgrade_type_->currentIndex() == 0);
}

void PropertiesDlg::ShowTaskSlot(int index) {
  TaskSlot& slot = slots_[index];
  const int kind = KindOfPosition(slot.kind->currentIndex());
  const bool any = kind != 0;
  slot.phase->setVisible(any);
  slot.schedule->setVisible(any);
  slot.schedule_label->setVisible(any);
  slot.last_run->setVisible(!any);
  slot.reset->setVisible(!any);
  slot.month_day->setVisible(any && slot.schedule->currentIndex() == 3);
  slot.weekday->setVisible(any && slot.schedule->currentIndex() == 2);
  const bool command = kind == 2 || kind == 8;
  slot.command->setVisible(command);
  slot.command_label->setVisible(command);
  slot.command_label->setText(kind == 8 ? u"Скрипт:"_s : u"Команда:"_s);
}

bool PropertiesDlg::Save() {
  // A number that its setting cannot hold is refused, shown on its page and kept as typed, rather
  // than stored as another one. The edits of four digits always fit.
  for (const auto& [edit, message] :
       {std::pair{pos_, u"Pos № должен быть не больше 2147483647"},
        std::pair{waittime_, u"Время ожидания завершения 1С должно быть не больше 2147483647"}}) {
    if (FittingNumber(edit)) continue;
    for (int page = 0; page < tabs_->count(); ++page) {
      if (tabs_->widget(page)->isAncestorOf(edit)) tabs_->setCurrentIndex(page);
    }
    edit->setFocus();
    ui::ShowError(kErrorCaption, QString::fromUtf16(message));
    return false;
  }
  CLauncherSettings& s = settings_;
  s.debug = Checked(debug_);
  s.iepictures = Checked(iepictures_);
  s.exit = Checked(exit_);
  s.oldtrovin = Checked(oldtrovin_);
  s.nofullscreen = Checked(nofullscreen_);
  s.nemixselfcheckout = Checked(self_checkout_);
  s.cuser = cuser_->text();
  s.cpass = cpass_->text();
  s.pos = LeadingNumber(pos_);
  s.freeparam2 = freeparam2_->text();

  s.bdfolder = bdfolder_->text();
  s.bduser = bduser_->text();
  s.bdpass = bdpass_->text();
  s.freeparam1 = freeparam1_->text();
  s.onecver = Position(version_, s.onecver);
  s.exefile1c = exefile1c_->text();
  s.runasuser = Checked(runasuser_);
  s.rundomain = rundomain_->text();
  s.runlogin = runlogin_->text();
  s.progruntype = Position(progruntype_, s.progruntype);
  s.waittime = LeadingNumber(waittime_);
  s.indxafterfail = Checked(indxafterfail_);
  s.findprocessoption = Position(findprocessoption_, s.findprocessoption);

  for (int i = 0; i < kTaskSlots; ++i) {
    RegTask& task = s.tasks[i];
    const TaskSlot& slot = slots_[i];
    task.opertype = KindOfPosition(slot.kind->currentIndex());
    task.runtype = Position(slot.phase, task.runtype);
    task.shedule = Position(slot.schedule, task.shedule);
    task.weekday = Position(slot.weekday, task.weekday);
    task.monthday = Position(slot.month_day, task.monthday, 1);
    task.cmdstr = slot.command->text();
    if (slot.reset_pending) task.last_day = 0;
  }

  s.restorewindowtime = LeadingNumber(restorewindowtime_);
  s.jrnpackcountdays = LeadingNumber(jrnpackcountdays_);
  s.upgrade_settings = upgrade_settings_->text();
  s.backupdir = backupdir_->text();
  s.archonly1cd = Checked(archonly1cd_);
  s.dayssavebackup = LeadingNumber(dayssavebackup_);
  s.backup_upgrade_type = Position(backup_upgrade_type_, s.backup_upgrade_type);
  s.archbckupupdate = Checked(archbckupupdate_);

  s.SetRunPassword(runpassword_->text());

  // The start mode is applied only once the settings that name it are stored, so that a save that
  // fails changes nothing; the dialog stays open with what the user entered.
  if (!s.Save()) {
    ui::ShowError(kErrorCaption, u"Не удалось сохранить настройки:\n" + s.SaveFailure());
    return false;
  }
  // The settings are saved all the same; the cashier must know what did not change.
  QStringList failures;
  if (const QString failure = SetWinlogonShell(workstation_, s, s.progruntype != 0); !failure.isEmpty()) {
    failures << u"Не удалось изменить программу сеанса:\n" + failure;
  }
  QString shortcut;
  if (s.progruntype == 1) shortcut = CreateLauncherShortcut(workstation_, s, false);
  const QString startup = s.progruntype == 2 ? CreateLauncherShortcut(workstation_, s, true)
                                             : RemoveLauncherShortcut(workstation_, s, true);
  for (const QString& failure : {shortcut, startup}) {
    if (!failure.isEmpty()) failures << u"Не удалось изменить ярлык программы:\n" + failure;
  }

  QStringList include, exclude;
  for (int i = 0; i < include_list_->count(); ++i) include << include_list_->item(i)->text();
  for (int i = 0; i < exclude_list_->count(); ++i) exclude << exclude_list_->item(i)->text();
  for (const QString& failure :
       {SaveListToFile(include, s.GetIncludeListPath()), SaveListToFile(exclude, s.GetExcludeListPath())}) {
    if (!failure.isEmpty()) failures << u"Не удалось сохранить список резервного копирования:\n" + failure;
  }
  for (const QString& failure : failures) ui::ShowError(kErrorCaption, failure);
  return true;
}

void PropertiesDlg::accept() {
  if (Save()) QDialog::accept();
}

}  // namespace tillon::posgate
