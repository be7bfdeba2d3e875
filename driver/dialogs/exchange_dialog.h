// "Установка параметров обмена": the register's speed, time-out or TCP port on each of its
// interfaces, read from it and written into it, and the switch of its link protocol.
#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>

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
  // The TCP port that the register will hold for the one typed, whose one-byte code keeps only
  // bits 12 to 15 and 0 to 3 of it. For a port the code cannot carry the user is asked first;
  // nothing when the user declines. Other interfaces and other ports are returned as typed.
  std::optional<int> HeldTCPPort();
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
