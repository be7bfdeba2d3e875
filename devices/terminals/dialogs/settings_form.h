// The settings form "Терминалы сбора данных" and the property page with the same controls. Both
// edit the logical devices and the line settings of the driver state, check the link on a port of
// their own, and open the search, the small dialogs and the terminal's own settings. They differ in
// when they save: the form on "Применить" and "ok", the page on the host's apply.
#pragma once

#include <QDialog>

#include "devices/terminals/driver_state.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tillon::ui {
class NameList;
}

namespace tillon::terminals {

class SettingsControls : public QWidget {
 public:
  // The page takes its time-outs up to 3000 ms, the form up to 4000.
  SettingsControls(TTerminals& state, bool page, QWidget* parent = nullptr);

  // Every control from the driver state, then the result.
  void Load();
  // The controls into the driver state (the port closed first, as the driver refuses line settings
  // on an open port), then the result; the page saves too unless an edit of its own is pending.
  // False when that save failed, which has been said.
  bool Store();

  // Edits that "Применить" would save.
  std::function<void()> on_edit;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowResult();
  void Edited(bool store);
  void SelectDevice(int index);
  void AddDevice();
  void DeleteDevice();
  void RenameDevice();
  void CheckLink();
  void Search();
  void SystemParameters();
  void BarcodeParameters();
  void TaskTools();
  // Wakes the terminal and reads its system record after a store; false when the page found the
  // store refused and ended the exchange.
  bool ReadTerminal();

  TTerminals& state_;
  const bool page_;
  bool edit_mark_ = false;
  QComboBox *port_, *baud_, *parity_, *data_bits_, *stop_bits_;
  ui::NameList* devices_;
  QSpinBox* timeout_;
  QCheckBox* enabled_;
  QLineEdit* result_;
  QPushButton *add_, *delete_, *rename_;
};

class TForm1 : public QDialog {
 public:
  explicit TForm1(TTerminals& state, QWidget* parent = nullptr);
  SettingsControls& Controls() { return *controls_; }

 private:
  // False when the devices could not be saved, which has been said.
  bool Apply();

  TTerminals& state_;
  SettingsControls* controls_;
  QPushButton* apply_;
};

// The page with the frame that a host would put around it.
class TAddInPropPage : public QDialog {
 public:
  explicit TAddInPropPage(TTerminals& state, QWidget* parent = nullptr);
  ~TAddInPropPage() override;

 private:
  TTerminals& state_;
  SettingsControls* controls_;
};

}  // namespace tillon::terminals
