// The service channel of a marking-code scanner on a serial port, at 115200 bit/s: which scanner it
// is, its key-agreement data, and the status of a checked code for its indicator. A frame is STX,
// the length of its data, the data (command, sub-command, parameters) and the XOR of length and
// data; the answer's data holds a byte the driver ignores, the error code and the payload.
//
// Every command opens the port, exchanges one frame and closes it again. Every failure raises
// EVMCScannerError, which the engine reports as -50 with its message.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "driver/common/driver_error.h"
#include "driver/link/link_log.h"
#include "platform/core/text.h"

namespace tillon::driver {

inline constexpr int32_t kMCScannerError = -50;

class EVMCScannerError : public EDriverError {
 public:
  explicit EVMCScannerError(const QString& message) : EDriverError(kMCScannerError, message) {}
  ~EVMCScannerError() override;
};

// The model name of a scanner type code.
QString GetDeviceName(uint8_t ADeviceType);
// The text of an answer's error byte.
QString VMCErrorCodeToStr(uint8_t ACode);

struct TVMCDeviceInfoRec {
  uint16_t FirmwareVer = 0;
  uint16_t HardwareVer = 0;
  uint8_t DeviceType = 0;
  QString DeviceName() const { return GetDeviceName(DeviceType); }
};

class TVMCScanner {
 public:
  explicit TVMCScanner(int32_t AComNumber) : FComNumber(AComNumber) {}

  // One exchange; returns the answer's payload.
  QByteArray SendCommand(const QByteArray& Data);
  TVMCDeviceInfoRec GetDeviceInfo();
  // The key-agreement data, at least 16 bytes.
  QByteArray ReadKey();
  void SendMCStatus(const QByteArray& Status);

  static void CheckAnswerLength(const QByteArray& Answer, qsizetype Length);
  static uint8_t GetCRC(QByteArrayView Data);

 private:
  QByteArray Exchange(const QByteArray& Data);

  int32_t FComNumber;
  LinkLogger FLogger{u"TVMCScanner"_s};
};

// Probes the given serial ports (by default all the machine has) at once, one thread a port, and
// keeps the first in port order where a scanner answered.
class TSearchScanner {
 public:
  bool Search();
  bool Search(const std::vector<int>& Ports);
  int32_t ComNumber() const { return FComNumber; }
  const TVMCDeviceInfoRec& DeviceInfo() const { return FDeviceInfo; }

 private:
  int32_t FComNumber = 0;
  TVMCDeviceInfoRec FDeviceInfo;
};

}  // namespace tillon::driver
