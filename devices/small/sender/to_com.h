// "Sender.ToCOM": passes a text to a serial port, a TCP address and a file at once, each in its own
// byte form. Settings persist in the user's registry: loaded when an object is made, saved when it
// goes and around the settings dialog. Objects share nothing. Sending never fails the call: each
// destination's errors are dropped and the others still get the text.
#pragma once

#include <memory>
#include <optional>

#include "platform/automation/member_table.h"
#include "platform/core/clock.h"
#include "platform/io/serial_port.h"
#include "platform/io/tcp.h"

namespace tillon::sender {

// The values of the settings dialog and of the registry key.
struct SenderSettings {
  int port = 1;           // 1..16
  int baud_position = 6;  // 0..12 of kBaudRates
  int parity = 0;         // 0..4: none, odd, even, mark, space
  int stop_bits = 0;      // 0..2: one, one and a half, two
  int data_bits = 3;      // 0..3 for 5..8 bits
  int write_timeout = 100;
  bool port_on = false;
  bool dos_port = false;
  bool file_on = false;
  QString file_name;
  bool dos_file = false;
  bool ip_on = false;
  QString address = u"127.0.0.1"_s;
  int ip_port = 2555;
  int retry_ms = 0;  // `Timer`
  bool dos_ip = false;
  bool convert = true;
};

inline constexpr int kBaudRates[] = {110,   300,   600,   1200,  2400,  4800,  9600,
                                     14400, 19200, 38400, 56000, 57600, 115200};

class TToCOM : public Automated<TToCOM> {
 public:
  TToCOM();
  ~TToCOM() override;

  static const MemberTable<TToCOM>& Members();

  SenderSettings Settings() const;

 private:
  uint8_t Enabled() const { return port_ ? 1 : 0; }
  void SetEnabled(uint8_t value);
  void SetPort(uint8_t value);
  void SetBaudRate(uint8_t value);
  void SetParity(uint8_t value);
  void SetStopBit(uint8_t value);
  void SetDataBits(uint8_t value);
  void SetOutPutTimeout(int value);
  void SetInCOM(int value) { SetEnabled(value > 0 ? 1 : 0); }
  int IPActive() const { return socket_ ? 1 : 0; }
  void SetIPActive(int value);
  void SetEndpoint(const QString& address, int port);

  void SendToCom(const QString& text);
  void SendHexToCom(const QString& text);
  void ShowProperties();

  void OpenPort();
  void ClosePort();
  void ApplyPortSettings();
  SerialSettings PortSettings() const;
  void WriteToPort(QByteArrayView bytes);
  // Sends over TCP unless a failed connection is too recent; connects first when needed.
  void WriteToAddress(QByteArrayView bytes);
  bool Connect();
  void AppendLines(const QString& text);

  void Load();
  void Save();
  void Apply(const SenderSettings& settings);

  SenderSettings settings_;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<TcpSocket> socket_;
  std::optional<Milliseconds> last_failure_;
  bool send_end_ = true;
  QStringList pending_lines_;  // lines of the file not yet written
};

}  // namespace tillon::sender
