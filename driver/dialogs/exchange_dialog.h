// "Установка параметров обмена": the register's speed, time-out or TCP port on each of its
// interfaces, read from it and written into it, and the switch of its link protocol.
#pragma once

#include <QDialog>
#include <QPointer>

#include "driver/automation/fiskora_dialogs.h"

class QComboBox;
class QLineEdit;

namespace tillon::driver::dialogs {

class TfmExchangeParams : public QDialog {
 public:
  TfmExchangeParams(const DialogContext& context, QWidget* parent);

  void UpdatePage();
  // Raises, and writes nothing, for a time-out below 1000 or a field that is no integer.
  void UpdateObject();
  void UpdateResult();

 private:
  int ChosenPort() const;
  // Runs the operation with the buttons disabled, and closes the link and the port after it.
  void Operation(const std::function<void()>& work);
  void CheckConnection();
  void ReadParams();
  void WriteParams();
  void SwitchProtocol();

  DialogContext context_;
  IFiskora49 d_;
  QPointer<QWidget> focused_;
  QComboBox* interface_;
  QComboBox* speed_;
  QLineEdit* timeout_;
  QLineEdit* port_;
  QComboBox* protocol_;
  QLineEdit* result_;
};

}  // namespace tillon::driver::dialogs
