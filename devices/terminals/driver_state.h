// The driver state that every terminal object of the process shares: the link with its serial
// port, the logical devices (named port settings kept in the registry), the result code and two
// values that callers may store. Each operation sets the result code and never raises, except a
// task file that ends inside a section. One thread (the one that made the objects) calls it.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "devices/terminals/terminal_link.h"
#include "platform/io/serial_port.h"

namespace tillon::terminals {

struct TRecLog {
  int parity = 0;     // 0..4
  int port = 2;       // 1..16
  int stop_bits = 0;  // 0..2: 1, 1.5, 2
  int data_bits = 4;  // 1..4: 5 to 8 bits
  int speed = 7;      // 0..14 into the rate table
  bool enabled = false;
  QString name = QStringLiteral("Без названия");
  int number = 99;
  int input_timeout = 2000;
};

// The texts of the result codes.
QString ResultText(int code);

// Whether COM`number` is there, busy or not.
bool PortExists(int number);

class TTerminals {
 public:
  // Loads the logical devices and applies the current one, which may open its port.
  TTerminals();
  // Saves the logical devices with the port's current settings, logging a failure.
  ~TTerminals();

  TProtocolTerminals& Protocol() { return protocol_; }
  int result_code = 0;
  QString machine_name;
  int application_handle = 0;
  bool lock_devices = false;

  // Port settings; each put is refused while the port is open.
  int BaudRate();
  void SetBaudRate(int code);
  int DataBits();
  void SetDataBits(int code);
  int Parity() const { return current_.parity; }
  void SetParity(int code);
  int PortNumber() const { return current_.port; }
  void SetPortNumber(int number);
  int StopBits() const { return current_.stop_bits; }
  void SetStopBits(int code);
  int Timeout();
  void SetTimeout(int milliseconds);
  bool DeviceEnabled();
  void SetDeviceEnabled(bool enabled);
  QString ResultDescription();
  void SetFormNumber(int number);
  QString Field(int number);
  void SetKeySearch(const QString& key);
  void SetSearchFieldNumber(int number);
  void SetMinRecNumber(int number);
  void SetMaxRecNumber(int number);
  QString DeviceDescription();

  // Logical devices.
  int DeviceCount();
  QString CurrentDeviceName();
  void SetCurrentDeviceName(const QString& name);
  int CurrentDeviceNumber();
  void SetCurrentDeviceNumber(int number);
  int CurrentDeviceIndex();
  void SetCurrentDeviceIndex(int index);
  int AddDevice();
  int DeleteDevice();
  void LoadDevices();
  // Writes the logical devices with the port's current settings; a registry that cannot be written
  // raises with its reason, and the devices stay as they are in memory.
  void SaveDevices();
  // The saves that nobody asked for (at release, before a window opens): a failure goes to the
  // process's error output.
  void SaveDevicesOrLog() noexcept;
  // Applies the current device's settings to the port, which opens when the device is enabled.
  void ApplyCurrentDevice() { Apply(devices_[current_index_]); }
  // One item a logical device, in list order: "№", the number, a blank and the name.
  QStringList DeviceList() const;

  // Exchanges.
  int BeginReport(ReportKind kind);
  int GetRecord();
  int EndReport();
  int Clear();
  int GetFieldCount();
  int GetRecordCount();
  QString GetNameForm();
  int BeginDownLoadTable();
  int AddInTable(const QString& value);
  int ClearTableBuffer();
  int DownLoadTable(bool append);
  int LoadFromFile(const QString& path);
  int SaveToFile(const QString& path);
  int LoadTask(const QString& path);
  int LoadFormFromFile(const QString& path) { return result_code = protocol_.LoadFormFile(path); }
  int DeleteFormSetting();
  int UploadFile(const QString& path);
  int DownloadFile(const QString& terminal_name, const QString& path);
  int EraseFile(const QString& terminal_name);
  int SetClock(ClockPart part, const QString& text);
  QString GetClock(ClockPart part);

 private:
  int Reset() { return result_code = 0; }
  int FromProtocol() { return result_code = protocol_.last_result; }
  bool RefusedWhileOpen();
  void ClosePort();
  void Apply(const TRecLog& record);
  void TakePortSettings();
  // Runs `read` between a handshake and ESC when the handshake and the system information succeed.
  template <class Read>
  void WithTerminal(Read read);

  TProtocolTerminals protocol_;
  std::unique_ptr<SerialPort> port_;
  TRecLog current_;  // the settings the port has or will get
  std::vector<TRecLog> devices_;
  int current_index_ = 0;
};

// The process's one driver state, made on first use.
TTerminals& Terminals();

}  // namespace tillon::terminals
