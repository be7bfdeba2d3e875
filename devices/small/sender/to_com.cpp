/*
 * Sends texts and raw bytes to a serial port, a TCP address and a file, each switched on
 * separately and each swallowing its own write errors, so that one failing does not stop the
 * others. The settings are loaded from the registry in the constructor and saved in the destructor
 * and around the settings dialog. Property setters change them at once and reconfigure or reopen a
 * port that is open. Whether the port is on is told by port_ itself, and an address that refuses a
 * connection is left alone for the set pause.
 */
#include "devices/small/sender/to_com.h"

#include "devices/small/sender/byte_forms.h"
#include "devices/small/sender/settings_dialog.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/dialog_library.h"
#include "platform/io/prompts.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"

namespace tillon::sender {
namespace {

// Whether the file ends inside a line. Only its last byte is read, beneath its folder and never
// through a link that another account put there, so that a file of any size costs one byte.
bool EndsInsideALine(const QString& path) {
  // A missing file has no open line, so the first text starts it without a CR LF.
  if (!FileExists(path)) return false;
  QString name;
  const std::unique_ptr<HeldFolder> folder = HoldFolderOfFile(path, name);
  HeldFile file = folder->OpenFile(name);
  const int64_t size = file.Look().size;
  // An empty file has no last byte, and the seek below would go to -1.
  if (size == 0) return false;
  file.Seek(size - 1);
  const QByteArray last = file.Read(1);
  // A lone CR ends a line as well as LF does.
  return !last.isEmpty() && last != "\n" && last != "\r";
}

constexpr char16_t kKey[] = u"SOFTWARE\\SenderToCOMPort";
constexpr Milliseconds kConnectWait = 100ms;
constexpr Milliseconds kSocketWriteLimit = 1000ms;

// Indexed by the stored parity, 0 to 4; the order is also that of the dialog's list.
constexpr Parity kParities[] = {Parity::kNone, Parity::kOdd, Parity::kEven, Parity::kMark, Parity::kSpace};

}  // namespace

bool EditSenderSettings(SenderSettings& settings) {
  return LoadDialogs<SenderDialogs>(u"SenderDialogs", "GetSenderDialogs", &kKey).EditSettings(settings);
}

TToCOM::TToCOM() { Load(); }

TToCOM::~TToCOM() {
  // Save raises again after its message, and an exception leaving a destructor would end the
  // program. It runs before the port closes, because it stores whether the port is open.
  try {
    Save();
  } catch (...) {
    // Save has shown its message; a destructor goes on.
  }
  socket_.reset();
  ClosePort();
}

// The stored settings with port_on taken from the port itself. settings_.port_on is not kept up to
// date, so whoever needs it must ask here.
SenderSettings TToCOM::Settings() const {
  SenderSettings settings = settings_;
  settings.port_on = port_ != nullptr;
  return settings;
}

SerialSettings TToCOM::PortSettings() const {
  // The stored positions become real values: data bits 0 to 3 mean 5 to 8. Speed and parity index
  // tables without a check, so Load and the setters must keep them in range.
  return {.speed = kBaudRates[settings_.baud_position],
          .data_bits = settings_.data_bits + 5,
          .parity = kParities[settings_.parity],
          // The system knows no one and a half stop bits; its nearest is two.
          .stop_bits = settings_.stop_bits == 0 ? StopBits::kOne : StopBits::kTwo};
}

void TToCOM::OpenPort() {
  // The old port is let go first; the same device may be the one opened next.
  ClosePort();
  try {
    port_ = std::make_unique<SerialPort>(settings_.port, PortSettings());
  } catch (const Error&) {
    // A port that does not open stays closed, and `Enabled` reads 0.
  }
}

void TToCOM::ClosePort() {
  if (!port_) return;
  try {
    // Closed explicitly so that a failure can be shown; the object is dropped below in either
    // case, and port_ is null afterwards.
    port_->Close();
  } catch (const Error& error) {
    ui::ShowError(FileNameOf(ProgramPath()), error.Message());
  }
  port_.reset();
}

void TToCOM::ApplyPortSettings() {
  if (!port_) return;
  try {
    // The setter has already stored the new value. A port that does not take it is closed, and the
    // value remains for the next opening.
    port_->Configure(PortSettings());
  } catch (const Error&) {
    ClosePort();
  }
}

void TToCOM::SetEnabled(uint8_t value) {
  // Closing comes first for any value, so Enabled = 1 on an open port opens it afresh.
  ClosePort();
  if (value > 0) OpenPort();
}

void TToCOM::SetPort(uint8_t value) {
  // The number already set is passed over too, so that an open port is not closed and opened for
  // nothing.
  if (value < 1 || value > 16 || value == settings_.port) return;
  settings_.port = value;
  if (port_) OpenPort();
}

void TToCOM::SetBaudRate(uint8_t value) {
  if (value > 12) return;
  settings_.baud_position = value;
  ApplyPortSettings();
}

void TToCOM::SetParity(uint8_t value) {
  if (value > 4) return;
  settings_.parity = value;
  ApplyPortSettings();
}

void TToCOM::SetStopBit(uint8_t value) {
  if (value > 2) return;
  settings_.stop_bits = value;
  ApplyPortSettings();
}

void TToCOM::SetDataBits(uint8_t value) {
  if (value > 3) return;
  settings_.data_bits = value;
  ApplyPortSettings();
}

// Keeps 16 bits, so the timeout is never negative: 66036 becomes 500, and -1 becomes 65535.
void TToCOM::SetOutPutTimeout(int value) { settings_.write_timeout = value & 0xffff; }

void TToCOM::SetIPActive(int value) {
  if (!settings_.ip_on) return;
  if (value <= 0) {
    socket_.reset();
  } else if (!socket_) {
    Connect();
  }
}

// An existing connection is moved to the new address, but none is made where there was none; so
// Load can call this without touching the network.
void TToCOM::SetEndpoint(const QString& address, int port) {
  const bool active = socket_ != nullptr;
  socket_.reset();
  settings_.address = address;
  settings_.ip_port = port;
  if (active) Connect();
}

bool TToCOM::Connect() {
  socket_.reset();
  // The stored number is not limited to 16 bits, and the cast below would wrap it: 65537 would
  // connect to port 1.
  if (settings_.ip_port < 1 || settings_.ip_port > 65535) return false;
  try {
    // The wait is short because SendToCom connects on the caller's thread, which stands still
    // meanwhile.
    socket_ = std::make_unique<TcpSocket>(settings_.address, static_cast<uint16_t>(settings_.ip_port),
                                          Deadline::After(kConnectWait));
  } catch (const Error&) {
  }
  return socket_ != nullptr;
}

void TToCOM::WriteToPort(QByteArrayView bytes) {
  if (!port_) return;
  try {
    // What the port does not take within the timeout is given up without a message, and the port
    // stays open for the next text.
    port_->Write(bytes, Deadline::After(Milliseconds(settings_.write_timeout)));
  } catch (const Error&) {
  }
}

void TToCOM::WriteToAddress(QByteArrayView bytes) {
  if (!settings_.ip_on) return;
  // After a failed connection, texts are dropped until the pause is over, so that an absent peer
  // does not cost each text the connection wait. With 30000 ms, a text after 29 s returns here and
  // one after 30 s tries again; a pause of 0 tries every time.
  if (settings_.retry_ms != 0 && last_failure_ &&
      Ticks() - *last_failure_ < Milliseconds(settings_.retry_ms)) {
    return;
  }
  if (!socket_ && !Connect()) {
    // Only a failed connection starts the pause. A failed write below merely drops the socket, so
    // the next text may connect at once.
    last_failure_ = Ticks();
    return;
  }
  try {
    socket_->Write(bytes, Deadline::After(kSocketWriteLimit));
    last_failure_.reset();
  } catch (const Error&) {
    socket_.reset();  // the peer went away; the next text connects again
  }
}

// The text's lines go to the end of the file in Windows-1251, each followed by CR LF. What the
// file holds stays byte for byte (the raw bytes of SendHexToCom among it); only a last line left
// open is ended first, so that the text starts a line of its own. Lines that could not be written
// wait for the next text.
void TToCOM::AppendLines(const QString& text) {
  // The code page is settled as lines join the queue, so waiting lines keep theirs even if
  // DosCodeFile changes. DOS characters turned to Windows-1251 below give the DOS bytes back.
  pending_lines_ += SplitLines(settings_.dos_file ? DosCharacters(text) : text);
  try {
    QByteArray bytes = ToAnsi(JoinLines(pending_lines_));
    // This is asked anew at each attempt, and inside the try, since looking at the file can fail
    // as writing can.
    if (EndsInsideALine(settings_.file_name)) bytes.prepend("\r\n");
    AppendToFile(settings_.file_name, bytes);
    // Cleared only after the append succeeded, so a failure keeps every line. This relies on a
    // failed append leaving nothing in the file; otherwise the next attempt would write those
    // lines twice.
    pending_lines_.clear();
  } catch (const Error&) {
  }
}

void TToCOM::SendToCom(const QString& original) {
  // Tested before CR LF is added, so an empty text sends nothing at all.
  if (original.isEmpty()) return;
  const QString text = send_end_ ? original + u"\r\n" : original;
  // Each destination has its own DOS flag, so the bytes are built separately for each.
  WriteToAddress(ByteForm(text, settings_.convert, settings_.dos_ip));
  WriteToPort(ByteForm(text, settings_.convert, settings_.dos_port));
  // The file takes the text itself and not a byte form, so `convert` has no effect on it. The CR
  // LF added above makes no extra empty line there.
  if (settings_.file_on) AppendLines(text);
}

void TToCOM::SendHexToCom(const QString& text) {
  const QByteArray bytes = BytesOfHexDigits(text);
  if (bytes.isEmpty()) return;
  // Raw bytes go out as they are, without CR LF, and unlike lines they are not kept for later when
  // the append fails.
  if (settings_.file_on) {
    try {
      AppendToFile(settings_.file_name, bytes);
    } catch (const Error&) {
    }
  }
  WriteToPort(bytes);
  WriteToAddress(bytes);
}

void TToCOM::Load() {
  // Without a saved key an empty one stands in, and every setting keeps its default.
  const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kCurrentUser, kKey);
  const RegistryKey empty;
  const RegistryKey& values = key ? *key : empty;
  // A value that is absent or out of range leaves the field as it is; the ranges for speed and
  // parity are those of the tables that PortSettings indexes.
  const auto number = [&](QStringView name, int& field, int lowest, int highest) {
    if (const std::optional<int32_t> value = values.Integer(name);
        value && *value >= lowest && *value <= highest) {
      field = *value;
    }
  };
  const auto flag = [&](QStringView name, bool& field) { field = values.Bool(name).value_or(field); };
  number(u"Port", settings_.port, 1, 16);
  number(u"BaudRate", settings_.baud_position, 0, 12);
  number(u"Parity", settings_.parity, 0, 4);
  number(u"StopBit", settings_.stop_bits, 0, 2);
  number(u"DataBits", settings_.data_bits, 0, 3);
  // Goes through the setter, so that a stored number is cut to 16 bits as a client's would be.
  if (const std::optional<int32_t> timeout = values.Integer(u"TimeOut")) SetOutPutTimeout(*timeout);
  number(u"Time", settings_.retry_ms, 0, INT32_MAX);
  settings_.file_name = values.Text(u"FileName").value_or(settings_.file_name);
  flag(u"OemFile", settings_.dos_file);
  flag(u"OemTCP", settings_.dos_ip);
  flag(u"OemCOM", settings_.dos_port);
  flag(u"WriteFileOn", settings_.file_on);
  flag(u"IO_on", settings_.ip_on);
  SetEndpoint(values.Text(u"IPAddress").value_or(settings_.address),
              values.Integer(u"IOPort").value_or(settings_.ip_port));
  // Comes after the port's number, speed and the rest, which OpenPort uses.
  if (values.Bool(u"Enabled").value_or(false)) OpenPort();
  // A saved "Convert" is read, but every new object converts, as it appends CR LF.
  settings_.convert = true;
  send_end_ = true;
}

void TToCOM::Save() {
  // Taken through Settings, so that Enabled records whether the port is really open and not what
  // was last asked for.
  const SenderSettings settings = Settings();
  try {
    UpdateRegistry(RegistryRoot::kCurrentUser, kKey, [&](RegistryKey& key) {
      key.SetInteger(u"Port", settings.port);
      key.SetInteger(u"BaudRate", settings.baud_position);
      key.SetInteger(u"Parity", settings.parity);
      key.SetInteger(u"StopBit", settings.stop_bits);
      key.SetInteger(u"DataBits", settings.data_bits);
      key.SetInteger(u"TimeOut", settings.write_timeout);
      key.SetInteger(u"Enabled", settings.port_on ? 1 : 0);
      key.SetInteger(u"IOPort", settings.ip_port);
      key.SetText(u"IPAddress", settings.address);
      key.SetInteger(u"Time", settings.retry_ms);
      key.SetText(u"FileName", settings.file_name);
      key.SetBool(u"OemFile", settings.dos_file);
      key.SetBool(u"OemTCP", settings.dos_ip);
      key.SetBool(u"OemCOM", settings.dos_port);
      key.SetBool(u"Convert", settings.convert);
      key.SetInteger(u"WriteFileOn", settings.file_on ? 1 : 0);
      key.SetInteger(u"IO_on", settings.ip_on ? 1 : 0);
    });
  } catch (const Error& error) {
    ui::ShowError(FileNameOf(ProgramPath()), u"Ошибка при сохранении параметров.(1)\r\n" + error.Message());
    // Raised again so that ShowProperties stops there; only the destructor swallows it.
    throw;
  }
}

void TToCOM::Apply(const SenderSettings& settings) {
  // With the port closed, the fields change together and take effect in the single opening below.
  // An open port would otherwise go on with its old settings.
  ClosePort();
  settings_.write_timeout = settings.write_timeout & 0xffff;
  settings_.data_bits = settings.data_bits;
  settings_.stop_bits = settings.stop_bits;
  settings_.port = settings.port;
  settings_.parity = settings.parity;
  settings_.baud_position = settings.baud_position;
  if (settings.port_on) OpenPort();
  settings_.file_name = settings.file_name;
  settings_.file_on = settings.file_on;
  settings_.ip_on = settings.ip_on;
  // Closes the present connection even when the address is unchanged, and connects again if there
  // was one.
  SetEndpoint(settings.address, settings.ip_port);
  settings_.retry_ms = settings.retry_ms;
  settings_.dos_port = settings.dos_port;
  settings_.dos_file = settings.dos_file;
  settings_.dos_ip = settings.dos_ip;
  settings_.convert = settings.convert;
}

void TToCOM::ShowProperties() {
  const QString title = FileNameOf(ProgramPath());
  // Saved before the dialog opens; if that fails, the exception leaves here and no dialog appears.
  Save();
  // The dialog edits this copy, so closing it without "ok" leaves the object untouched.
  SenderSettings settings = Settings();
  try {
    if (!EditSenderSettings(settings)) return;
  } catch (const ui::NoDisplayError&) {
    // Passed on to the caller, since without a display a message box could not be shown either.
    throw;
  } catch (const Error& error) {
    ui::ShowError(title, u"Ошибка ShowProperties\r\n" + error.Message());
    return;
  }
  try {
    Apply(settings);
  } catch (const Error& error) {
    ui::ShowError(title, u"Ошибка получения значений:\r\n" + error.Message());
    return;
  }
  Save();
}

const MemberTable<TToCOM>& TToCOM::Members() {
  using Row = Member<TToCOM>;
  using Self = TToCOM;
  // Built once and shared by all objects, which is why each accessor takes its object as an
  // argument. Flags read as 0 or 1; 1 or more sets one, and zero or a negative number clears it.
  static const MemberTable<TToCOM> table{
      Row::Property(1, u"Enabled", {}, &Self::Enabled, &Self::SetEnabled),
      Row::Property(
          2, u"Port", {}, [](Self& self) { return uint8_t(self.settings_.port); }, &Self::SetPort),
      Row::Property(
          3, u"BaudRate", {}, [](Self& self) { return uint8_t(self.settings_.baud_position); },
          &Self::SetBaudRate),
      Row::Property(
          4, u"Parity", {}, [](Self& self) { return uint8_t(self.settings_.parity); }, &Self::SetParity),
      Row::Property(
          5, u"StopBit", {}, [](Self& self) { return uint8_t(self.settings_.stop_bits); }, &Self::SetStopBit),
      Row::Property(
          6, u"DataBits", {}, [](Self& self) { return uint8_t(self.settings_.data_bits); },
          &Self::SetDataBits),
      Row::Property(
          7, u"OutPutTimeout", {}, [](Self& self) { return self.settings_.write_timeout; },
          &Self::SetOutPutTimeout),
      Row::Method(8, u"SendToCom", {}, &Self::SendToCom),
      Row::Method(9, u"ShowProperties", {}, &Self::ShowProperties),
      Row::Property(
          10, u"InFile", {}, [](Self& self) { return int(self.settings_.file_on); },
          [](Self& self, int value) { self.settings_.file_on = value >= 1; }),
      Row::Property(
          11, u"InCOM", {}, [](Self& self) { return int(self.Enabled()); }, &Self::SetInCOM),
      Row::Property(
          12, u"InIPAddress", {}, [](Self& self) { return int(self.settings_.ip_on); },
          [](Self& self, int value) { self.settings_.ip_on = value >= 1; }),
      Row::Property(13, u"IPActive", {}, &Self::IPActive, &Self::SetIPActive),
      Row::Property(
          14, u"FileName", {}, [](Self& self) { return self.settings_.file_name; },
          [](Self& self, const QString& name) { self.settings_.file_name = name; }),
      Row::Property(
          15, u"SendEnd", {}, [](Self& self) { return int(self.send_end_); },
          [](Self& self, int value) { self.send_end_ = value >= 1; }),
      Row::Property(
          16, u"DosCodeFile", {}, [](Self& self) { return int(self.settings_.dos_file); },
          [](Self& self, int value) { self.settings_.dos_file = value > 0; }),
      Row::Property(
          17, u"DosCodeTCP", {}, [](Self& self) { return int(self.settings_.dos_ip); },
          [](Self& self, int value) { self.settings_.dos_ip = value > 0; }),
      Row::Property(
          18, u"DosCodePort", {}, [](Self& self) { return int(self.settings_.dos_port); },
          [](Self& self, int value) { self.settings_.dos_port = value > 0; }),
      Row::Property(
          201, u"FlagConvert", {}, [](Self& self) { return int(self.settings_.convert); },
          [](Self& self, int value) { self.settings_.convert = value > 0; }),
      Row::Method(202, u"SendHexToCom", {}, &Self::SendHexToCom),
  };
  return table;
}

}  // namespace tillon::sender
