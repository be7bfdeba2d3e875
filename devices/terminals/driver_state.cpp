/*
 * Keeps a list of logical terminal devices in the registry and carries out the driver's calls on
 * the selected one. The working settings live in current_, a copy of the record at current_index_,
 * and Apply turns them into an open port attached to protocol_. TakePortSettings copies them back,
 * and has to run before the list is saved or the selection moves to another device. Calls that
 * talk to the terminal go through protocol_, and the outcome is left as a number in result_code,
 * which ResultDescription turns into text.
 */
#include "devices/terminals/driver_state.h"

#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

namespace {

// Indexed by the speed code, 0 to 14. 4800 stands at 5 and 6 and 14400 at 8 and 9, so two codes
// can mean one rate.
constexpr std::array kRates{110,   300,   600,   1200,  2400,  4800,  4800,  9600,
                            14400, 14400, 19200, 38400, 56000, 57600, 115200};
constexpr char16_t kKeyPath[] = u".DEFAULT\\SOFTWARE\\KorvelT\\Drivers\\Terminals\\2.0";
constexpr char16_t kHelpPath[] = u".DEFAULT\\SOFTWARE\\KorvelT\\Drivers\\Terminals\\3.0";
constexpr size_t kMostDevices = 99;

// A code read back from the port: the first code whose rate matches.
int RateCode(int code) {
  if (code < 0 || code >= static_cast<int>(kRates.size())) return 0;
  // With the repeated rates, code 6 reads back as 5 and code 9 as 8. The range check above keeps
  // the index inside the table.
  return static_cast<int>(std::find(kRates.begin(), kRates.end(), kRates[code]) - kRates.begin());
}

// A device with values outside the tables takes the default for them.
TRecLog Sane(TRecLog record) {
  // Each field is judged by itself, so one bad value does not cost the device its other settings.
  // The ranges are those of the setters below, and SettingsOf relies on them when it indexes
  // kRates and casts the parity.
  const TRecLog defaults;
  if (record.parity < 0 || record.parity > 4) record.parity = defaults.parity;
  if (record.port < 1 || record.port > 16) record.port = defaults.port;
  if (record.stop_bits < 0 || record.stop_bits > 2) record.stop_bits = defaults.stop_bits;
  if (record.data_bits < 1 || record.data_bits > 4) record.data_bits = defaults.data_bits;
  if (record.speed < 0 || record.speed > 14) record.speed = defaults.speed;
  return record;
}

// Expects a record whose codes are in range. Data bits are coded 1 to 4 for 5 to 8 bits, so the
// code 4 gives 8.
SerialSettings SettingsOf(const TRecLog& record) {
  // The port has no 1.5 stop bits: they go out as two.
  return {.speed = kRates[record.speed],
          .data_bits = record.data_bits + 4,
          .parity = static_cast<Parity>(record.parity),
          .stop_bits = record.stop_bits == 0 ? StopBits::kOne : StopBits::kTwo};
}

QByteArray Ansi(const QString& text) { return ToAnsi(text); }

}  // namespace

bool PortExists(int number) {
  const std::vector<int> ports = PresentSerialPorts();
  return std::find(ports.begin(), ports.end(), number) != ports.end();
}

// The items follow the order of devices_, so a position in this list is the index that
// SetCurrentDeviceIndex takes. Device 2 named "Склад" shows as "№2 Склад".
QStringList TTerminals::DeviceList() const {
  QStringList items;
  for (const TRecLog& record : devices_)
    items << u"№"_s + QString::number(record.number) + u' ' + record.name;
  return items;
}

TTerminals& Terminals() {
  // Nothing here deletes the object, so its destructor, with the save in it, does not run at exit.
  // Changes to the shared instance reach the registry through an explicit save.
  static TTerminals* state = new TTerminals;  // lives as long as the module's process
  return *state;
}

TTerminals::TTerminals() {
  if (const auto help = ReadRegistry(RegistryRoot::kCurrentUser, kHelpPath)) {
    if (const auto folder = help->Text(u"HelpSystem")) protocol_.help_file = *folder + u"\\Terminals30.hlp"_s;
  }
  // Leaves at least one device and an index inside the list, which the next line depends on.
  LoadDevices();
  Apply(devices_[current_index_]);
}

TTerminals::~TTerminals() {
  // The save comes before the port is closed, because TakePortSettings stores the device as
  // enabled by whether port_ is set. The other order would store it as disabled.
  SaveDevicesOrLog();
  ClosePort();
}

void TTerminals::ClosePort() {
  // The protocol holds a plain pointer to the port, so it is detached before the port is
  // destroyed.
  protocol_.AttachPort(nullptr);
  port_.reset();
}

// Closes the old port first, then makes the record the working settings even when no port is
// opened. A disabled device, an absent port and a port that fails to open all end with port_
// empty, and a caller that needs to know has to look at port_, as SetDeviceEnabled does.
void TTerminals::Apply(const TRecLog& record) {
  ClosePort();
  current_ = record;
  protocol_.SetInputTimeout(std::chrono::milliseconds(record.input_timeout));
  if (!record.enabled || !PortExists(record.port)) return;
  try {
    port_ = std::make_unique<SerialPort>(record.port, SettingsOf(record));
    port_->SetDtr(true);
    port_->SetRts(true);
    protocol_.AttachPort(port_.get());
  } catch (const Error&) {
    port_.reset();  // a port that does not open is not reported here
  }
}

// Copies the working settings into the list. The name and number are kept from the list, since
// SetCurrentDeviceName edits the record there and the copy in current_ may be older. The enabled
// flag comes from the real state of the port, so this has to run before ClosePort.
void TTerminals::TakePortSettings() {
  if (devices_.empty()) return;
  TRecLog& record = devices_[current_index_];
  const QString name = record.name;
  const int number = record.number;
  record = current_;
  record.name = name;
  record.number = number;
  record.enabled = port_ != nullptr;
}

// The guard of the port setters: with the port open it leaves -10 and the caller changes nothing.
// The port therefore has to be disabled before its settings are changed.
bool TTerminals::RefusedWhileOpen() {
  Reset();
  if (port_) result_code = -10;
  return port_ != nullptr;
}

int TTerminals::BaudRate() {
  Reset();
  return RateCode(current_.speed);
}
// Stores the code alone. It reaches the port when SetDeviceEnabled(true) opens it with the working
// settings, and the other port setters work the same way.
void TTerminals::SetBaudRate(int code) {
  if (RefusedWhileOpen()) return;
  if (code < 0 || code > 14)
    result_code = -6;
  else
    current_.speed = code;
}
int TTerminals::DataBits() {
  Reset();
  return current_.data_bits;
}
void TTerminals::SetDataBits(int code) {
  if (RefusedWhileOpen()) return;
  if (code < 1 || code > 4)
    result_code = -6;
  else
    current_.data_bits = code;
}
void TTerminals::SetParity(int code) {
  if (RefusedWhileOpen()) return;
  if (code < 0 || code > 4)
    result_code = -6;
  else
    current_.parity = code;
}
void TTerminals::SetPortNumber(int number) {
  if (RefusedWhileOpen()) return;
  if (number < 1 || number > 16)
    result_code = -6;
  else
    current_.port = number;
}
void TTerminals::SetStopBits(int code) {
  if (RefusedWhileOpen()) return;
  if (code < 0 || code > 2)
    result_code = -6;
  else
    current_.stop_bits = code;
}
int TTerminals::Timeout() {
  Reset();
  return current_.input_timeout;
}
void TTerminals::SetTimeout(int milliseconds) {
  if (RefusedWhileOpen()) return;
  current_.input_timeout = milliseconds;
  // Waiting for input is the protocol's business and not a setting of the serial port, so the new
  // value takes effect at once.
  protocol_.SetInputTimeout(std::chrono::milliseconds(milliseconds));
}

bool TTerminals::DeviceEnabled() {
  Reset();
  return port_ != nullptr;
}

// Enabling a device that is already enabled closes and reopens its port. The code -3 covers both a
// port that is absent and one that would not open.
void TTerminals::SetDeviceEnabled(bool enabled) {
  Reset();
  ClosePort();
  if (!enabled) return;
  TRecLog record = current_;
  record.enabled = true;
  Apply(record);
  if (!port_) result_code = -3;
}

QString TTerminals::ResultDescription() {
  // A code left by the driver itself wins. The protocol's last result is taken only when there is
  // none, and then stays in result_code.
  if (result_code == 0) result_code = protocol_.last_result;
  return ResultText(result_code);
}

void TTerminals::SetFormNumber(int number) {
  Reset();
  if (number < 0 || number > 9)
    result_code = -6;
  else
    protocol_.form_number = number;
}

QString TTerminals::Field(int number) {
  Reset();
  // Cleared so that a later ResultDescription does not report an old exchange for a call that only
  // reads memory. Fields are numbered from 1: Field(1) is fields[0].
  protocol_.last_result = 0;
  if (number < 1 || number > 16) {
    result_code = -6;
    return {};
  }
  return FromAnsi(protocol_.fields[number - 1]);
}

void TTerminals::SetKeySearch(const QString& key) {
  // Runs before the check, so that a refusal with -6 is the code that remains. The next three
  // setters keep the same order.
  FromProtocol();
  if (key.size() > 32)
    result_code = -6;
  else
    protocol_.search_key = Ansi(key);
}
void TTerminals::SetSearchFieldNumber(int number) {
  FromProtocol();
  if (number < 1 || number > 16)
    result_code = -6;
  else
    protocol_.search_field_number = number;
}
void TTerminals::SetMinRecNumber(int number) {
  FromProtocol();
  if (number < 0)
    result_code = -6;
  else
    protocol_.min_record = number;
}
void TTerminals::SetMaxRecNumber(int number) {
  FromProtocol();
  if (number < 0)
    result_code = -6;
  else
    protocol_.max_record = number;
}

QString TTerminals::DeviceDescription() {
  Reset();
  // The terminal is asked only while its type is unknown; after that the remembered text is
  // returned.
  if (protocol_.terminal_type.isEmpty()) protocol_.ReadSystemInfo();
  return FromAnsi(protocol_.terminal_type);
}

int TTerminals::DeviceCount() {
  Reset();
  return static_cast<int>(devices_.size());
}
QString TTerminals::CurrentDeviceName() {
  Reset();
  return devices_[current_index_].name;
}
void TTerminals::SetCurrentDeviceName(const QString& name) {
  Reset();
  // Edits the list and not current_, which is why TakePortSettings preserves the name. An empty
  // name is stored as one space.
  devices_[current_index_].name = name.isEmpty() ? u" "_s : name;
}
int TTerminals::CurrentDeviceNumber() {
  Reset();
  return devices_[current_index_].number;
}
int TTerminals::CurrentDeviceIndex() {
  Reset();
  return current_index_;
}

void TTerminals::SetCurrentDeviceNumber(int number) {
  Reset();
  // The settings are stored and the port closed before the number is looked up. An unknown number
  // therefore gives -9 with the old device still selected and its port closed, while
  // SetCurrentDeviceIndex checks first and leaves the port as it was.
  TakePortSettings();
  ClosePort();
  const auto found =
      std::find_if(devices_.begin(), devices_.end(), [&](const TRecLog& d) { return d.number == number; });
  if (found == devices_.end()) {
    result_code = -9;
    return;
  }
  current_index_ = static_cast<int>(found - devices_.begin());
  Apply(devices_[current_index_]);
}

void TTerminals::SetCurrentDeviceIndex(int index) {
  Reset();
  if (index < 0 || index >= static_cast<int>(devices_.size())) {
    result_code = -9;
    return;
  }
  // Must come before current_index_ changes, or the old device's settings would overwrite the
  // record of the new one.
  TakePortSettings();
  ClosePort();
  current_index_ = index;
  Apply(devices_[current_index_]);
}

int TTerminals::AddDevice() {
  if (devices_.size() >= kMostDevices) return result_code = -7;
  TakePortSettings();
  ClosePort();
  TRecLog record;
  record.number = 100;
  // Takes the lowest free number: with 1, 2 and 4 in use the new device is 3. At most 98 devices
  // exist at this point, so one of the 99 numbers is free and the 100 set above does not survive
  // the loop.
  for (int number = 1; number <= 99; ++number) {
    if (std::none_of(devices_.begin(), devices_.end(),
                     [&](const TRecLog& d) { return d.number == number; })) {
      record.number = number;
      break;
    }
  }
  devices_.push_back(record);
  std::stable_sort(devices_.begin(), devices_.end(),
                   [](const TRecLog& a, const TRecLog& b) { return a.number < b.number; });
  // Sorting may have moved the new record, so it is found again by its number, which no other
  // device has.
  current_index_ =
      static_cast<int>(std::find_if(devices_.begin(), devices_.end(),
                                    [&](const TRecLog& d) { return d.number == record.number; }) -
                       devices_.begin());
  Apply(devices_[current_index_]);
  return result_code = 0;
}

int TTerminals::DeleteDevice() {
  // The last device cannot be deleted, since the other methods index devices_ without checking for
  // an empty list.
  if (devices_.size() < 2) return result_code = -8;
  devices_.erase(devices_.begin() + current_index_);
  ClosePort();
  // The device after the deleted one becomes current. Deleting index 2 of three leaves two
  // devices, so the index drops to 1.
  current_index_ = std::min(current_index_, static_cast<int>(devices_.size()) - 1);
  Apply(devices_[current_index_]);
  return result_code = 0;
}

void TTerminals::LoadDevices() {
  current_index_ = 0;
  devices_.clear();
  int found_current = -1;
  if (const auto key = ReadRegistry(RegistryRoot::kCurrentUser, kKeyPath)) {
    current_index_ = key->Integer(u"CurrentDeviceIndex").value_or(0);
    // Gaps in the numbering of the keys are skipped, and a missing value takes the default given
    // beside it.
    for (int i = 0; i <= 99; ++i) {
      const RegistryKey* device = key->Find(u"Device"_s + QString::number(i));
      if (!device) continue;
      TRecLog record;
      record.port = device->Integer(u"ComPort").value_or(2);
      record.speed = device->Integer(u"BaudRate").value_or(7);
      record.data_bits = device->Integer(u"DataBits").value_or(4);
      record.parity = device->Integer(u"Parity").value_or(0);
      record.stop_bits = device->Integer(u"StopBits").value_or(0);
      record.input_timeout = device->Integer(u"InputTimeout").value_or(2000);
      record.number = device->Integer(u"Number").value_or(99);
      record.enabled = device->Integer(u"Enable").value_or(0) >= 1;
      record.name = device->Text(u"Name").value_or(u"Без названия"_s);
      if (i == current_index_) found_current = i;
      devices_.push_back(Sane(record));
    }
  }
  std::stable_sort(devices_.begin(), devices_.end(),
                   [](const TRecLog& a, const TRecLog& b) { return a.number < b.number; });
  // SaveDevices writes the sorted list as Device0, Device1 and so on, so the stored index is also
  // a position after the sort. If its key is absent or the position is past the end, the first
  // device is selected.
  if (found_current < 0 || current_index_ >= static_cast<int>(devices_.size())) current_index_ = 0;
  if (found_current < 0 && devices_.empty()) {
    TRecLog first;
    first.number = 1;
    devices_.push_back(first);
  }
}

void TTerminals::SaveDevices() {
  TakePortSettings();
  try {
    UpdateRegistry(RegistryRoot::kCurrentUser, kKeyPath, [&](RegistryKey& key) {
      key.SetValue(u"CurrentDeviceIndex"_s, current_index_);
      for (int i = 0; i <= 99; ++i) {
        const QString name = u"Device"_s + QString::number(i);
        if (i >= static_cast<int>(devices_.size())) {
          // Keys past the end of the list are removed, or deleted devices would come back at the
          // next load. With two devices, Device2 to Device99 go.
          key.RemoveKey(name);
          continue;
        }
        const TRecLog& record = devices_[i];
        RegistryKey& device = key.Create(name);
        device.SetValue(u"ComPort"_s, record.port);
        device.SetValue(u"BaudRate"_s, record.speed);
        device.SetValue(u"DataBits"_s, record.data_bits);
        device.SetValue(u"Parity"_s, record.parity);
        device.SetValue(u"StopBits"_s, record.stop_bits);
        device.SetValue(u"InputTimeout"_s, record.input_timeout);
        device.SetValue(u"Number"_s, record.number);
        device.SetValue(u"Enable"_s, record.enabled ? 1 : 0);
        device.SetValue(u"Name"_s, record.name);
      }
    });
  } catch (const std::exception& error) {
    throw Error(u"Логические устройства не сохранены: "_s + ErrorText(error));
  }
}

// For the destructor, which must not let an exception out: a failed save becomes a line on stderr.
void TTerminals::SaveDevicesOrLog() noexcept {
  try {
    SaveDevices();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Terminals: %s\n", error.what());
  }
}

// Runs the given step only after the terminal has woken and its system record has been read, which
// the slots used below depend on. The exchange is ended in either case. When the step is skipped,
// the callers' results keep their starting values, 0 or an empty name.
template <class Read>
void TTerminals::WithTerminal(Read read) {
  if (protocol_.WakeUp() == 0 && protocol_.ReadSystemInfo() == 0) read();
  protocol_.EndExchange();
}

// A report stretches over several calls: this one opens it, each GetRecord moves to the next
// record, whose values Field then hands out, and EndReport closes it.
int TTerminals::BeginReport(ReportKind kind) {
  Reset();
  protocol_.OpenReport(kind);
  return FromProtocol();
}
int TTerminals::GetRecord() {
  Reset();
  protocol_.NextRecord();
  return FromProtocol();
}
int TTerminals::EndReport() {
  Reset();
  protocol_.CloseReport();
  return FromProtocol();
}
int TTerminals::Clear() {
  Reset();
  if (protocol_.WakeUp() == 0) protocol_.ClearFormData();
  protocol_.EndExchange();
  return FromProtocol();
}

int TTerminals::GetFieldCount() {
  int count = 0;
  WithTerminal([&] { count = protocol_.slots[protocol_.form_number].field_count; });
  FromProtocol();
  return count;
}
int TTerminals::GetRecordCount() {
  int count = 0;
  WithTerminal([&] { count = protocol_.slots[protocol_.form_number].record_count; });
  FromProtocol();
  return count;
}
QString TTerminals::GetNameForm() {
  QByteArray name;
  WithTerminal([&] { name = protocol_.slots[protocol_.form_number].name; });
  FromProtocol();
  return FromAnsi(name);
}

// Opens the table that AddInTable fills value by value and DownLoadTable sends.
int TTerminals::BeginDownLoadTable() { return result_code = protocol_.OpenTable(); }
int TTerminals::AddInTable(const QString& value) {
  return result_code = protocol_.AddTableValue(Ansi(value));
}
int TTerminals::ClearTableBuffer() { return result_code = protocol_.ClearTable(); }

int TTerminals::DownLoadTable(bool append) {
  if (protocol_.form_number > 9) return result_code = -6;
  if (protocol_.WakeUp() != 0 || protocol_.ReadSystemInfo() != 0) {
    protocol_.EndExchange();
    return FromProtocol();
  }
  const bool opticon = protocol_.TerminalFamily() == Family::kOpticon;
  const char first = protocol_.version.isEmpty() ? '\0' : protocol_.version[0];
  int result = 0;
  // Appending needs an Opticon terminal of version 3 or later. For version 2.10 an append gives
  // -12 and a full load goes through SendTableEx; for 3.10 both go through it. Other families, and
  // an empty version, take the plain SendTable.
  if (append && !(opticon && first >= '3'))
    result = -12;
  else if (opticon && first >= '2')
    result = protocol_.SendTableEx(append);
  else
    result = protocol_.SendTable();
  protocol_.EndExchange();
  return result_code = result;
}

int TTerminals::LoadFromFile(const QString& path) {
  Reset();
  if (protocol_.OpenTable() != 0) return FromProtocol();
  if (protocol_.TerminalFamily() == Family::kOpticon) return result_code = -12;
  QByteArray content;
  if (const int code = ReadNamedFile(path, content); code != 0) return result_code = code;
  const QByteArrayList lines = LinesOf(content);
  protocol_.records.clear();
  // Starts at the second line, because the first is the header that SaveToFile writes. Values are
  // separated by single spaces, as they are there.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    for (const QByteArray& piece : lines[i].split(' ')) protocol_.AddTableValue(piece);
  }
  return result_code = protocol_.SendTable();
}

int TTerminals::SaveToFile(const QString& path) {
  Reset();
  if (protocol_.OpenReport(ReportKind::kAll) < 0) return FromProtocol();
  QByteArrayList lines{protocol_.header};
  const int fields = protocol_.slots[protocol_.form_number].field_count;
  while (protocol_.NextRecord() == 0) {
    QByteArrayList values;
    // A record has at most 16 values, the same limit that Field applies.
    for (int i = 0; i < fields && i < 16; ++i) values << protocol_.fields[i];
    lines << values.join(' ');
  }
  // Replaced whole, so that a failure or a crash leaves the last report as it was.
  try {
    ReplaceFile(path, lines.join("\r\n") + "\r\n");
  } catch (const Error&) {
    result_code = -29;
  }
  protocol_.CloseReport();
  return result_code;
}

int TTerminals::LoadTask(const QString& path) { return result_code = protocol_.LoadTaskFile(path, true); }

int TTerminals::DeleteFormSetting() {
  Reset();
  WithTerminal([&] {
    // The form's data is cleared before its file is removed, both within one exchange.
    protocol_.ClearFormData();
    protocol_.RemoveFormFile();
  });
  return FromProtocol();
}

int TTerminals::UploadFile(const QString& path) {
  Reset();
  WithTerminal([&] { protocol_.PutFile(path, false); });
  return FromProtocol();
}
int TTerminals::DownloadFile(const QString& terminal_name, const QString& path) {
  Reset();
  WithTerminal([&] { protocol_.FetchFile(Ansi(terminal_name), path); });
  return FromProtocol();
}
int TTerminals::EraseFile(const QString& terminal_name) {
  Reset();
  WithTerminal([&] { protocol_.RemoveFile(Ansi(terminal_name)); });
  return FromProtocol();
}

int TTerminals::SetClock(ClockPart part, const QString& text) {
  Reset();
  // The length is checked before the terminal is woken, so a refused text costs no exchange.
  if (text.size() != 8) return result_code = -28;
  if (protocol_.WakeUp() == 0) protocol_.SetClock(part, Ansi(text));
  protocol_.EndExchange();
  return FromProtocol();
}

// Gives an empty string on failure, with the reason in result_code. A ten-character date loses the
// two characters at offset 6, so "03/15/2024" becomes "03/15/24", which has the 8 characters that
// SetClock requires.
QString TTerminals::GetClock(ClockPart part) {
  Reset();
  QByteArray text;
  if (protocol_.WakeUp() == 0) protocol_.ReadClock(part, text);
  protocol_.EndExchange();
  FromProtocol();
  // Callers take MM/DD/YY, the form SetDate takes; a four-digit year is cut to two.
  if (result_code == 0 && part == ClockPart::kDate && text.size() == 10) text.remove(6, 2);
  return result_code == 0 ? FromAnsi(text) : QString();
}

}  // namespace tillon::terminals
