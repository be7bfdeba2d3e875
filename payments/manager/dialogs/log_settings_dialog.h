// The log settings, bound to section "LOG" of the settings file.
#pragma once

#include <QDialog>

#include "payments/manager/settings_view.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tillon::tendora {

class LogSettingsDialog : public QDialog {
 public:
  LogSettingsDialog(SettingsModel& model, QWidget* parent);

 private:
  void Load();
  void ShowFileName(const QString& path);
  void Save();
  void SetEnabledElements(bool on);
  void SetEnabledCompressElements(bool on);

  SettingsModel& model_;
  QCheckBox* use_log_;
  QCheckBox* method_calls_;
  QLabel* level_label_;
  QSpinBox* level_;
  QLabel* file_label_;
  QLineEdit* file_name_;
  QPushButton* file_button_;
  QLabel* period_label_;
  QComboBox* period_;
  QCheckBox* compress_;
  QLabel* command_label_;
  QLineEdit* command_;
  QFrame* file_frame_;
  QFrame* command_frame_;
};

}  // namespace tillon::tendora
