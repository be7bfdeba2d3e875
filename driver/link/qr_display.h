// The customer's QR display on a serial port: one line "[command]data" CR LF a command, and one
// line in answer, whose useful part follows the first "]". Each exchange opens the port and closes
// it again; every failure raises (the port's own errors, -1 "Нет связи" when no byte comes within a
// second, "Нет ответа от дисплея QR-кода" when the line does not end within two).
//
// The caller's thread only, one exchange at a time.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "driver/link/connection_params.h"
#include "driver/link/link_log.h"
#include "driver/link/serial_port_interface.h"
#include "platform/core/text.h"

namespace tillon::driver {

class IQrDisplay {
 public:
  virtual ~IQrDisplay() = default;
  virtual void ShowQr(const QString& AValue) = 0;
  virtual void SetText1(const QString& AValue) = 0;
  virtual void SetText2(const QString& AValue) = 0;
  virtual void ClearScreen() = 0;
  virtual void SwitchOff() = 0;
  virtual QString ReadSerialNumber() = 0;
  virtual QString ReadVersion() = 0;
};

class TIkodDisplay final : public IQrDisplay {
 public:
  // COM`APortNumber` at the speed of baud-rate code `ABaudrate`; the port opens with the first
  // exchange.
  TIkodDisplay(int32_t APortNumber, int32_t ABaudrate);
  // Over a port that a test hands in.
  explicit TIkodDisplay(SerialPortPtr Port);
  ~TIkodDisplay() override;

  void ShowQr(const QString& AValue) override { SendCommand("QL", AValue.toUtf8()); }
  void SetText1(const QString& AValue) override { SendCommand("T1", AValue.toUtf8()); }
  void SetText2(const QString& AValue) override { SendCommand("T2", AValue.toUtf8()); }
  void ClearScreen() override { SendCommand("CQ", {}); }
  void SwitchOff() override { SendCommand("OFF", {}); }
  QString ReadSerialNumber() override { return SendCommand("ID", {}); }
  QString ReadVersion() override { return SendCommand("V", {}); }

  // One exchange. Data holding CR or LF is refused before anything is sent: the display would take
  // what follows for a command of its own.
  QString SendCommand(const QByteArray& Name, const QByteArray& Data);

 private:
  QByteArray Read();

  std::unique_ptr<TConnectionParams> FParams;
  SerialPortPtr FPort;
  LinkLogger FLogger{u"TIkodDisplay"_s};
};

}  // namespace tillon::driver
