// A link protocol over the in-memory register, and a log that the test can read.
#pragma once

#include <QFile>
#include <QStringList>
#include <memory>
#include <mutex>

#include "driver/common/driver_error.h"
#include "driver/common/log_file.h"
#include "driver/link/command_rec.h"
#include "driver/link/connection_params.h"
#include "driver/link/printer_protocol.h"
#include "driver/link/tests/memory_register_port.h"
#include "platform/core/code_page.h"
#include "platform/testing/folders.h"

namespace tillon::driver {

// Turns the driver's log on, into a file of the test, while it lives.
class CapturedLog {
 public:
  CapturedLog() {
    GlobalLogger().SetFileName(TestPath(u"link.log"_s));
    GlobalLogger().SetEnabled(true);
  }
  ~CapturedLog() { GlobalLogger().SetEnabled(false); }

  QStringList Lines() {
    GlobalLogger().CloseFile();
    QFile file(TestPath(u"link.log"_s));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return FromAnsi(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
  }
};

inline QByteArray Password(uint32_t value = 30) {
  QByteArray bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

inline TCommandRec Record(const QByteArray& data, int32_t timeout = 1000) {
  TCommandRec record;
  record.Code = CommandCode(data);
  record.Command = data;
  record.Timeout = timeout;
  return record;
}

// The result as the engine would keep it: 0, or the driver error's code.
template <class Action>
int ResultOf(Action&& action) {
  try {
    action();
    return 0;
  } catch (const EDriverError& error) {
    return error.ErrorCode();
  }
}

struct MemoryLink {
  explicit MemoryLink(stand::LinkProtocol protocol, stand::ModelFamily family = stand::ModelFamily::kClassic)
      : port(std::make_shared<MemoryRegisterPort>(clock, protocol, family)) {
    params.Timeout = 100;
    params.ProtocolType = protocol == stand::LinkProtocol::kV2 ? 1 : 0;
  }

  IPrinterProtocol& Protocol() {
    if (!protocol) protocol = ProtocolFactoryClassByType(params.ProtocolType)(port, &params);
    return *protocol;
  }

  // Sends `data` and returns the result code; the record is kept in `last`.
  int Send(const QByteArray& data, int32_t timeout = 1000) {
    last = Record(data, timeout);
    return ResultOf([&] { Protocol().Send(last); });
  }

  int Runs(uint16_t code) const { return port->device.RunCount(code); }

  ManualClock clock;
  TConnectionParams params;
  std::shared_ptr<MemoryRegisterPort> port;
  PrinterProtocolPtr protocol;
  TCommandRec last;
};

}  // namespace tillon::driver
