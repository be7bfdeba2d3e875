/*
 * Picks the link protocol by returning a captureless lambda, which converts to the plain function
 * pointer; nothing is built until the caller invokes it with a pipe and parameters.
 */
#include "driver/link/link_protocol_v1.h"
#include "driver/link/link_protocol_v2.h"

namespace tillon::driver {

ProtocolFactory ProtocolFactoryClassByType(int protocol_type) {
  if (protocol_type == 1) {
    return [](SerialPortPtr port, TConnectionParams* params) -> PrinterProtocolPtr {
      return std::make_unique<TPrinterProtocol2>(std::move(port), params);
    };
  }
  return [](SerialPortPtr port, TConnectionParams* params) -> PrinterProtocolPtr {
    return std::make_unique<TPrinterProtocol>(std::move(port), params);
  };
}

}  // namespace tillon::driver
