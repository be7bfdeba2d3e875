// The two ways a firmware file reaches a register: XModem-CRC over the local serial port, after a
// raw reboot into the loader, and the outside DFU tool for a register in its USB DFU mode. Both run
// on the firmware updater's worker thread and block it until the transfer ends.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "driver/common/logger.h"
#include "platform/core/error.h"

namespace tillon {
class SerialPort;
}

namespace tillon::driver {

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final XOR.
uint16_t XModemCrc16(QByteArrayView data);

// Sends one file to the register on COM`PortNumber`. Failures raise Error with the texts "Нет связи",
// "Не удается установить связь по XModem", "Operation aborted" or "Ошибка открытия порта %s. %s";
// the port is closed whenever SendFile returns.
class TXModem {
 public:
  int32_t PortNumber = 1;
  int32_t Baudrate = 115200;
  int32_t Timeout = 3000;  // ms for one read of an answer byte
  // Asked between steps and after each block; true stops the transfer.
  std::function<bool()> OnCancel;
  // Called after each block with Percent set.
  std::function<void(const TXModem& sender)> OnPercent;
  int Percent = 0;

  void SendFile(const QString& FileName);

 private:
  void CheckCancel() const;
  void Write(SerialPort& Port, const QByteArray& Bytes);
  uint8_t ReadByte(SerialPort& Port);
  void RebootToLoader(SerialPort& Port);
  void WaitForDevice(SerialPort& Port);
  void Transmit(SerialPort& Port, const QString& FileName);
  void SendPacket(SerialPort& Port, const QByteArray& Block);

  TLogger FLogger{u"TXModem"_s};
  uint8_t FFrameNumber = 1;
  bool FLogExchange = false;
};

// The DFU tool failed; the updater retries only this kind of failure.
class EDFUException : public Error {
 public:
  using Error::Error;
  ~EDFUException() override;
};

// "DFU/Util/dfu-util-static.exe" in the driver module's folder.
QString GetDFUUtilPath();

// Runs `Program` with its folder as working folder and the arguments as a list, no shell between;
// both its outputs are collected in one stream, read as OEM text. Returns the exit code. Raises Error
// when the program cannot be started.
int ExecuteProcess(const QString& Program, const QStringList& Arguments, QString& Output);

// Writes `FileName` with the tool at `ToolPath`. Success is "Done!" in the output or exit code 0;
// otherwise EDFUException "DFU util error: <code> <second-last line of the output>".
void DFUUtil(const QString& ToolPath, const QString& FileName);

}  // namespace tillon::driver
