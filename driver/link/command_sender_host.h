// What the command sender needs of the engine it runs on. The engine implements it; the sender
// holds it without owning it and must not outlive it.
#pragma once

#include <cstdint>

#include "driver/link/command_rec.h"

namespace tillon::driver {

class ICommandSenderHost {
 public:
  virtual ~ICommandSenderHost() = default;

  // The engine's raw send: under its lock, opens the port when needed and hands the record to the
  // connection driver. Raises what the driver raises; on a TCP socket a failure closes it first.
  virtual void SendCmd2(TCommandRec& command) = 0;
  // The engine's time-out for the command `code`, in ms.
  virtual int32_t GetCmdTimeout(uint16_t code) = 0;
  // The engine's `CommandRetryCount` property.
  virtual int32_t GetCommandRetryCount() = 0;
  // The engine's connected flag.
  virtual void SetConnected(bool connected) = 0;
};

}  // namespace tillon::driver
