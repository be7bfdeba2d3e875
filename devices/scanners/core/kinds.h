// The kind objects of the USB card reader, the TCP/IP scanner and the keyboard-wedge devices, made
// by MakeDeviceKind. A keyboard device joins the hook driver of its core for its life.
#pragma once

#include <memory>

#include "devices/scanners/core/serial_device.h"

namespace tillon::scanners {

std::unique_ptr<TSerialDevice> MakeUsbReader();
std::unique_ptr<TSerialDevice> MakeTcpScanner();
std::unique_ptr<TSerialDevice> MakeKeyboardDevice(bool card_reader);

}  // namespace tillon::scanners
