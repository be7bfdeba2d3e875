#include "payments/manager/dialogs/log_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <tuple>

#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::tendora {
namespace {

QFrame* Group(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(QFrame::StyledPanel);
  return frame;
}

}  // namespace

LogSettingsDialog::LogSettingsDialog(SettingsModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle(u"Параметры журналирования"_s);
  setObjectName(u"TLogParam"_s);
  auto* layout = new QVBoxLayout(this);

  use_log_ = new QCheckBox(u"Вести журнал"_s, this);
  use_log_->setObjectName(u"chUseLog"_s);
  method_calls_ = new QCheckBox(u"Вызов функций Тровина"_s, this);
  method_calls_->setObjectName(u"chLogTrovinFunctions"_s);
  auto* level_row = new QHBoxLayout;
  level_label_ = new QLabel(u"Уровень журналирования модулей"_s, this);
  level_ = new QSpinBox(this);
  level_->setObjectName(u"medtLogLavelModules"_s);
  level_->setRange(0, 9);
  level_label_->setBuddy(level_);
  level_row->addWidget(level_label_);
  level_row->addWidget(level_);
  layout->addWidget(use_log_);
  layout->addWidget(method_calls_);
  layout->addLayout(level_row);

  file_frame_ = Group(this);
  auto* file_layout = new QGridLayout(file_frame_);
  file_label_ = new QLabel(u"  Имя файла:  "_s, file_frame_);
  file_name_ = new QLineEdit(file_frame_);
  file_name_->setObjectName(u"edtFileName"_s);
  file_label_->setBuddy(file_name_);
  file_button_ = new QPushButton(u"..."_s, file_frame_);
  file_button_->setObjectName(u"btnFileName"_s);
  period_label_ = new QLabel(u"Период архивации журнала"_s, file_frame_);
  period_ = new QComboBox(file_frame_);
  period_->setObjectName(u"cbArchPeriod"_s);
  period_->addItems({u"нет"_s, u"день"_s, u"неделя"_s, u"месяц"_s, u"год"_s});
  period_label_->setBuddy(period_);
  compress_ = new QCheckBox(u"Сжимать архивы журнала"_s, file_frame_);
  compress_->setObjectName(u"chkCompressArch"_s);
  // Each row its own, so that the name's edit takes what its label leaves.
  auto* name_row = new QHBoxLayout;
  name_row->addWidget(file_label_);
  name_row->addWidget(file_name_, 1);
  name_row->addWidget(file_button_);
  auto* period_row = new QHBoxLayout;
  period_row->addWidget(period_label_);
  period_row->addWidget(period_, 1);
  file_layout->addLayout(name_row, 0, 0);
  file_layout->addLayout(period_row, 1, 0);
  file_layout->addWidget(compress_, 2, 0);
  file_button_->setFixedWidth(32);
  layout->addWidget(file_frame_);

  command_frame_ = Group(this);
  auto* command_layout = new QVBoxLayout(command_frame_);
  command_label_ = new QLabel(u"  Команда архиватора:  "_s, command_frame_);
  command_ = new QLineEdit(command_frame_);
  command_->setObjectName(u"edtArchCommand"_s);
  command_->setToolTip(
      u"Укажите команду архиватора для создания архива.\r\nУказывайте полное имя файла архиватора с путем к нему.\r\n"
      u"Используйте %filename% вместо имени архивируемого файла в команде.\r\nИспользуйте %archname% вместо имени "
      u"архива без расширения."_s);
  command_label_->setBuddy(command_);
  command_layout->addWidget(command_label_);
  command_layout->addWidget(command_);
  layout->addWidget(command_frame_);

  // In the window's own order, whatever the desktop's custom.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = nullptr;
  QPushButton* apply = nullptr;
  QPushButton* cancel = nullptr;
  for (auto [button, caption, name] : {std::tuple{&ok, u"OK", u"btnOK"},
                                       {&apply, u"Применить", u"btnApply"},
                                       {&cancel, u"Отмена", u"btnCancel"}}) {
    *button = new QPushButton(QString::fromUtf16(caption), this);
    (*button)->setObjectName(QString::fromUtf16(name));
    buttons->addWidget(*button);
  }
  ok->setDefault(true);
  layout->addLayout(buttons);
  // The designed size, or what the content needs in the fonts shown.
  setFixedSize(QSize(313, 323).expandedTo(minimumSizeHint()));

  connect(use_log_, &QCheckBox::toggled, this, [this](bool on) { SetEnabledElements(on); });
  connect(compress_, &QCheckBox::toggled, this, [this](bool on) { SetEnabledCompressElements(on); });
  connect(file_name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.contains(u'\r') || text.contains(u'\n'))
      file_name_->setText(QString(text).remove(u'\r').remove(u'\n'));
  });
  connect(file_button_, &QPushButton::clicked, this, [this] {
    ui::ShowingErrors([&] {
      const std::optional<QString> path =
          ui::ChooseFileToSave({.caption = u"Укажите файл журнала операций"_s,
                                .start = file_name_->text(),
                                .filter = u"Log files (*.log);;All Files (*)"_s,
                                .default_suffix = u"log"_s});
      if (path) ShowFileName(*path);
    });
  });
  connect(ok, &QPushButton::clicked, this, [this] {
    if (ui::ShowingErrors([&] { Save(); })) accept();
  });
  connect(apply, &QPushButton::clicked, this, [this] { ui::ShowingErrors([&] { Save(); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Load();
}

void LogSettingsDialog::Load() {
  const LogSettings settings = model_.ReadLog();
  use_log_->setChecked(settings.enabled);
  method_calls_->setChecked(settings.method_call);
  level_->setValue(settings.level);
  ShowFileName(settings.file_name);
  period_->setCurrentIndex(settings.arch_period >= 0 && settings.arch_period <= 4 ? settings.arch_period
                                                                                  : -1);
  compress_->setChecked(settings.compress);
  command_->setText(settings.arch_command);
  SetEnabledElements(use_log_->isChecked());
}

// From its start: the folder tells more than the end of the name.
void LogSettingsDialog::ShowFileName(const QString& path) {
  file_name_->setText(path);
  file_name_->setCursorPosition(0);
}

void LogSettingsDialog::Save() {
  model_.WriteLog({.enabled = use_log_->isChecked(),
                   .level = level_->value(),
                   .method_call = method_calls_->isChecked(),
                   .file_name = QString(file_name_->text()).remove(u'\r').remove(u'\n'),
                   .arch_period = period_->currentIndex(),
                   .compress = compress_->isChecked(),
                   .arch_command = command_->text()});
}

void LogSettingsDialog::SetEnabledElements(bool on) {
  for (QWidget* widget :
       std::initializer_list<QWidget*>{method_calls_, level_label_, level_, file_label_, file_name_,
                                       file_button_, period_label_, period_, compress_}) {
    widget->setEnabled(on);
  }
  file_frame_->setEnabled(on);
  SetEnabledCompressElements(on && compress_->isChecked());
}

void LogSettingsDialog::SetEnabledCompressElements(bool on) {
  command_label_->setEnabled(on);
  command_->setEnabled(on);
  command_frame_->setEnabled(on);
}

}  // namespace tillon::tendora
