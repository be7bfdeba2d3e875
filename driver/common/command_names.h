// The names of the device's commands and how long each may take to answer.
//
// A command code is 16 bits: a one-byte command's code is its byte, and a fiscal-drive command,
// whose frame starts with 0xFF and a sub-code, has the code 0xFF00 plus the sub-code.
#pragma once

#include <QString>
#include <cstdint>

namespace tillon::driver {

// The command's name in the interface language, or empty for a code the device does not name.
QString GetCommandName(uint16_t code);

// The built-in answer time-out of the command, in milliseconds.
uint32_t GetCommandTimeout(uint16_t code);

}  // namespace tillon::driver
