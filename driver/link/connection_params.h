// The link settings that a connection driver, its port and its protocol share. The engine owns one
// object and hands drivers, ports and protocols a pointer to it; they read it at each use and never
// own it. It is used only under the engine's lock.
#pragma once

#include <QString>
#include <cstdint>

namespace tillon::driver {

class TConnectionParams {
 public:
  // The link time-out in ms: the serial write and read-interval time-out, the wait for ENQ and ACK
  // replies and for the data part of an answer. The engine sets its working value.
  int32_t Timeout = 0;
  // Opening a serial port is tried 3 times instead of once.
  bool ReconnectPort = false;
  // Tries of a repeatable command in the engine, NAK repetitions of protocol 1 and connection
  // attempts of a TCP socket. A value below 1 still makes one try.
  int32_t CommandRetryCount = 4;
  // The serial read-interval time-out follows the command's time-out instead of `Timeout`.
  bool AdjustRITimeout = false;
  // Protocol 1 skips the ENQ exchange before a command once one exchange has succeeded.
  bool DoNotSendENQ = false;
  // Protocol 2: frame-number mismatches before "no link".
  int32_t MaxCmdCount = 5;
  // Protocol 1: reads of an ACK, and stale answers taken during the ENQ exchange; protocol 2:
  // failed answer reads.
  int32_t MaxAnsCount = 4;
  // Protocol 1: ENQ tries without a usable reply.
  int32_t MaxENQCount = 4;
  // State: an ENQ exchange has completed since the protocol was made or last failed.
  bool ENQSent = false;
  // NAK replies to sent frames (protocol 1); shown by the engine.
  int32_t NakCount = 0;
  // 1 selects link protocol 2, any other value protocol 1.
  int32_t ProtocolType = 0;
  // Index of the serial speed: 0 2400, 1 4800, 2 9600, 3 19200, 4 38400, 5 57600, 6 115200,
  // 7 230400, 8 460800, 9 921600; any other value 4800.
  int32_t BaudRate = 0;
  // The serial port number, COM1 = 1.
  int32_t ComNumber = 0;
  // The remote driver server's computer, or the TCP device's host.
  QString ComputerName;
  int32_t TCPPort = 0;
  // Stored and shown by the engine; the link does not use it.
  int32_t BufferingType = 0;
  // Address the TCP device by `IPAddress` instead of `ComputerName`.
  bool UseIPAddress = false;
  QString IPAddress;
  // Stored with the others; the TCP socket opens its connection within `Timeout`.
  int32_t TCPConnectionTimeout = 0;
  // Pause after a frame synchronisation of protocol 2, in ms.
  int32_t SyncTimeout = 0;
  // The connection runs over TCP (connection types 6 and 7).
  bool UseTCP = false;
  // Non-zero together with `UseTCP`: protocol 1 switches the device to plain transfer first.
  int32_t PlainTransferMode = 0;

  // Copies every field except `CommandRetryCount`.
  void Assign(const TConnectionParams& source) {
    const int32_t retries = CommandRetryCount;
    *this = source;
    CommandRetryCount = retries;
  }

  // The speed in baud that `BaudRate` stands for.
  int BaudRateSpeed() const {
    static constexpr int kSpeeds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    return BaudRate >= 0 && BaudRate < 10 ? kSpeeds[BaudRate] : 4800;
  }

  // At least one try, whatever `CommandRetryCount` says.
  int32_t RetryTries() const { return CommandRetryCount < 1 ? 1 : CommandRetryCount; }
};

}  // namespace tillon::driver
