// The kind objects of the USB card reader and the TCP/IP scanner, made by MakeDeviceKind.
#pragma once

#include <memory>

#include "devices/scanners/core/serial_device.h"

namespace tillon::scanners {

std::unique_ptr<TSerialDevice> MakeUsbReader();
std::unique_ptr<TSerialDevice> MakeTcpScanner();

}  // namespace tillon::scanners
