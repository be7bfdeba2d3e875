// The byte pipe under a link protocol: a serial port, a TCP socket or an in-memory double. Hard
// failures raise EDriverError (-1, or -2 and -3 when a serial port will not open). One connection
// uses a pipe, under the engine's lock.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>

namespace tillon::driver {

class ISerialPort {
 public:
  virtual ~ISerialPort() = default;

  // Nothing when open already.
  virtual void Open() = 0;
  // Nothing when closed.
  virtual void Close() = 0;
  // Discards pending input and output.
  virtual void Purge() = 0;
  // Writes all bytes.
  virtual void Write(const QByteArray& data) = 0;
  // The time-out in ms for the reads that follow.
  virtual void SetCmdTimeout(uint32_t value) = 0;
  virtual bool GetOpened() = 0;
  bool Opened() { return GetOpened(); }
  // Exactly `count` bytes, or raises.
  virtual QByteArray Read(uint32_t count) = 0;
  // `count` bytes within `timeout` ms in all, or raises -1 "Нет связи".
  virtual QByteArray ReadEx(uint32_t count, int32_t timeout) = 0;
  // One byte; false when none came within the time-out.
  virtual bool ReadChar(uint8_t& c) = 0;
  // A second single-byte read that no link code uses: it reads nothing and answers true.
  virtual bool ReadChar2(uint8_t& c) = 0;
};

using SerialPortPtr = std::shared_ptr<ISerialPort>;

}  // namespace tillon::driver
