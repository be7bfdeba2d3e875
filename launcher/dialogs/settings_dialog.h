// The launcher's settings dialog: five pages over "Posgate.ini", which "OK" and "Применить" write
// back together with the start mode and the two backup list files.
#pragma once

#include <QDialog>
#include <array>

#include "launcher/settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace tillon::posgate {

class Workstation;

class PropertiesDlg : public QDialog {
 public:
  PropertiesDlg(const QString& program_folder, Workstation& workstation, QWidget* parent = nullptr);

  // Writes what the dialog shows. False, with the failure shown and nothing applied, when the
  // settings file cannot be written.
  bool Save();
  // Why the settings could not be opened: a file that is there but cannot be read, which a save
  // would replace with the defaults. Empty when they were read.
  const QString& ReadFailure() const { return read_failure_; }
  void accept() override;

 private:
  struct TaskSlot {
    QComboBox* kind;
    QComboBox* phase;
    QComboBox* schedule;
    QLabel* schedule_label;
    QComboBox* month_day;
    QComboBox* weekday;
    QLineEdit* command;
    QLabel* command_label;
    QLabel* last_run;
    QPushButton* reset;
    bool reset_pending = false;
  };

  QWidget* MakeCashierPage();
  QWidget* MakeClientPage();
  QWidget* MakeTasksPage();
  QWidget* MakeAdvancedPage();
  QWidget* MakeBackupListsPage();
  void Load();
  void ShowTaskSlot(int index);
  void FollowDependencies();

  CLauncherSettings settings_;
  QString read_failure_;
  Workstation& workstation_;
  QTabWidget* tabs_;
  // Page 1
  QCheckBox *debug_, *iepictures_, *exit_, *oldtrovin_, *nofullscreen_, *self_checkout_;
  QLineEdit *cuser_, *cpass_, *pos_, *freeparam2_;
  // Page 2
  QLineEdit *bdfolder_, *bduser_, *bdpass_, *freeparam1_, *exefile1c_, *rundomain_, *runlogin_, *runpassword_,
      *waittime_;
  QComboBox *version_, *progruntype_, *findprocessoption_;
  QCheckBox *runasuser_, *indxafterfail_;
  // Page 3
  std::array<TaskSlot, kTaskSlots> slots_;
  // Page 4
  QLineEdit *restorewindowtime_, *jrnpackcountdays_, *upgrade_settings_, *backupdir_, *dayssavebackup_;
  QCheckBox *archonly1cd_, *archbckupupdate_;
  QComboBox* backup_upgrade_type_;
  // Page 5
  QListWidget *include_list_, *exclude_list_;
  QLineEdit* add_text_;
};

// "Выполнено: …" of a slot's last run.
QString FormatLastRun(const RegTask& task);

}  // namespace tillon::posgate
