// Serial ports. "COMn" is the link ports/COMn in the state folder, else the machine's n-th serial
// device.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/io/descriptor.h"

namespace tillon {

enum class Parity { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits { kOne, kTwo };
enum class FlowControl { kNone, kHardware, kSoftware };

struct SerialSettings {
  int speed = 9600;   // in baud; need not be a standard one
  int data_bits = 8;  // 5 to 8
  Parity parity = Parity::kNone;
  StopBits stop_bits = StopBits::kOne;
  FlowControl flow_control = FlowControl::kNone;
};

// The input lines of a port's modem status.
struct ModemLines {
  bool cts = false, dsr = false, ring = false, rlsd = false;
};

// How often the line has gone wrong on a port since its device came up. Each count wraps around.
struct LineErrorCounts {
  uint32_t frame = 0;        // a character without its stop bit
  uint32_t overrun = 0;      // the device's own receiver overran
  uint32_t parity = 0;       // a character with a wrong parity bit
  uint32_t brk = 0;          // the line held in the break state
  uint32_t buf_overrun = 0;  // the system's input buffer overflowed
};

// The error bits of a port's status, as the drivers and their logs have always numbered them.
inline constexpr uint32_t kCommErrorRxOver = 0x1;    // the input buffer overflowed
inline constexpr uint32_t kCommErrorOverrun = 0x2;   // the receiver overran
inline constexpr uint32_t kCommErrorRxParity = 0x4;  // a parity error
inline constexpr uint32_t kCommErrorFrame = 0x8;     // a framing error
inline constexpr uint32_t kCommErrorBreak = 0x10;    // a break on the line

// The error bits that the counts grown from `before` to `now` stand for. A count that wrapped
// around has grown as well.
constexpr uint32_t LineErrorBits(const LineErrorCounts& before, const LineErrorCounts& now) {
  const auto grew = [](uint32_t was, uint32_t is, uint32_t bit) { return is != was ? bit : 0u; };
  return grew(before.brk, now.brk, kCommErrorBreak) | grew(before.frame, now.frame, kCommErrorFrame) |
         grew(before.overrun, now.overrun, kCommErrorOverrun) |
         grew(before.buf_overrun, now.buf_overrun, kCommErrorRxOver) |
         grew(before.parity, now.parity, kCommErrorRxParity);
}

// What the system counts on a port: its line errors and how often each modem input changed.
// Each count wraps around.
struct LineEventCounts {
  LineErrorCounts errors;
  uint32_t cts = 0, dsr = 0, ring = 0, rlsd = 0;
};

// Another SerialPort, of this process or another, holds the port.
class PortBusyError : public SystemError {
 public:
  using SystemError::SystemError;
  ~PortBusyError() override;
};

// There is no such port, or it cannot be opened.
class PortAbsentError : public SystemError {
 public:
  using SystemError::SystemError;
  ~PortAbsentError() override;
};

// A port held exclusively, from its construction to Close.
class SerialPort final : public DescriptorStream {
 public:
  // Opens COM`number` with no input waiting. Raises PortBusyError, PortAbsentError, or what
  // Configure raises.
  explicit SerialPort(int number, const SerialSettings& settings = {});
  // The same by name: "COM3" or "\\.\COM3" in either case, or the absolute path of a device.
  explicit SerialPort(const QString& name, const SerialSettings& settings = {});
  ~SerialPort() override;

  // Takes effect at once. Raises SystemError for settings that the port refuses.
  void Configure(const SerialSettings& settings);

  // Opening turns both lines on. These do nothing on a port that has no such lines.
  void SetDtr(bool on);
  void SetRts(bool on);

  // Drops the input not read and the output not sent.
  void Purge();
  void PurgeInput();
  void PurgeOutput();
  // Drops only what the system holds of the input, which a thread that reads the port at the same
  // time has not taken yet; the stream's own bytes are the reader's.
  void PurgeSystemInput();

  // All off on a port that has no such lines.
  ModemLines Lines();
  // The bytes that the system holds: received and not read, written and not sent.
  int InputQueued();
  int OutputQueued();
  // The system's counts of the port's line errors; nothing for a device that keeps none, as a pseudo
  // terminal.
  std::optional<LineErrorCounts> LineErrors();
  // The same look, with the modem inputs' changes.
  std::optional<LineEventCounts> LineEvents();
  // Holds the line in the break state while on; nothing on a port without a line.
  void SetBreak(bool on);
  // Resumes (true) or suspends (false) the output, as an XON or XOFF from the peer would.
  void SetXon(bool on);

  void Close() override;

 private:
  friend class DeviceRemovalWatch;

  SerialPort(std::pair<Descriptor, QString> opened, const SerialSettings& settings);

  QString path_;  // what was opened: the device's node, or the link that defines the port
};

// The numbers of the ports that exist, busy or not, in rising order.
std::vector<int> PresentSerialPorts();

// Where the link that defines COM`number` is, or would be.
QString SerialPortLinkPath(int number);

// A port's hardware id names the device behind it whatever number it has now: it is the name of
// a link in ports/by-id of the state folder, else in the machine's /dev/serial/by-id, that leads
// to the port's device. Empty for a port without one.
struct SerialPortIdentity {
  int number = 0;
  QString hardware_id;
};
// The present ports that have a hardware id, in rising order of number.
std::vector<SerialPortIdentity> SerialPortIdentities();

// Where the state folder's link of a hardware id is, or would be.
QString SerialHardwareIdLinkPath(const QString& hardware_id);

}  // namespace tillon
