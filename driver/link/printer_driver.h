// A connection driver: what the engine talks to. A local driver joins a pipe with a link protocol;
// a remote one hands the whole command to a server. Used by one engine, under its lock.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "driver/link/command_rec.h"

namespace tillon::driver {

class IPrinterDriver {
 public:
  virtual ~IPrinterDriver() = default;

  // Makes and drops the connection (remote drivers; local ones do nothing).
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  // Runs one command: fills `Answer`, `TxData` and `RxData`; raises EDriverError -1 when the device
  // does not answer.
  virtual void Send(TCommandRec& command) = 0;
  // The remote server's file version; empty for a local driver.
  virtual QString ServerVersion() = 0;
  virtual void OpenCheck(int com_number, int password) = 0;
  virtual void CloseCheck(int com_number) = 0;
  // Takes and releases the server-side lock of the port `ComNumber` (local drivers: nothing).
  virtual void LockPort() = 0;
  // Opens and closes the pipe.
  virtual void OpenPort() = 0;
  virtual void ClosePort() = 0;
  virtual void UnlockPort() = 0;
  // Releases all server-side port locks (local drivers: nothing).
  virtual void AdminUnlockPorts() = 0;
  // Resynchronises the link protocol.
  virtual void Sync() = 0;
  // The port's name as the server knows it; empty for a local driver.
  virtual QString GetPortName() = 0;
  // The available ports, one per line.
  virtual QString GetPortNames() = 0;
  virtual bool GetPortOpened() = 0;
  // Whether this driver holds the server-side port lock.
  virtual bool GetPortLocked() = 0;
  // True would tell the engine not to decode the answer of the last Send; every driver here says
  // false.
  virtual bool IsCommandBuffered() = 0;
  virtual void AdminUnlockPort(int com_number) = 0;

  bool PortOpened() { return GetPortOpened(); }
  bool PortLocked() { return GetPortLocked(); }
};

using PrinterDriverPtr = std::unique_ptr<IPrinterDriver>;

}  // namespace tillon::driver
