// A link protocol: frames a command, exchanges it over its pipe and returns the answer data. Made
// over one pipe and one TConnectionParams, which it reads at each use.
#pragma once

#include <QByteArray>
#include <memory>

#include "driver/link/command_rec.h"
#include "driver/link/connection_params.h"
#include "driver/link/serial_port_interface.h"

namespace tillon::driver {

class IPrinterProtocol {
 public:
  virtual ~IPrinterProtocol() = default;

  // Frames `command.Command`, exchanges it and fills `Answer`, `TxData` and `RxData`. Raises
  // EDriverError -1 when the device does not answer, and passes on the pipe's errors. An answer
  // whose check fails is never returned.
  virtual void Send(TCommandRec& command) = 0;
  // The frame for `data`.
  virtual QByteArray Encode(const QByteArray& data) = 0;
  // Resynchronises with the device.
  virtual void Sync() = 0;
  // Forgets what was negotiated with the device.
  virtual void Reset() = 0;
};

using PrinterProtocolPtr = std::unique_ptr<IPrinterProtocol>;

// Makes a protocol over `port` and `params`, which must outlive it.
using ProtocolFactory = PrinterProtocolPtr (*)(SerialPortPtr port, TConnectionParams* params);

// Link protocol 2 for `protocol_type` 1, protocol 1 for any other value.
ProtocolFactory ProtocolFactoryClassByType(int protocol_type);

}  // namespace tillon::driver
