#include "devices/small/display/customer_display.h"

#include <array>

#include "devices/small/display/android_link.h"
#include "devices/small/display/command_text.h"
#include "devices/small/display/conversions.h"
#include "devices/small/display/hid_devices.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"

namespace tillon::glintel {
namespace {

constexpr Milliseconds kReadLimit = 200ms;
constexpr Milliseconds kWriteLimit = 500ms;

// The bytes of each operation by model, in hexadecimal. "~N" is a pause of N ms between two packets
// and "-" means that the model has no such command.
using Cells = std::array<const char16_t*, kModelCount>;
const Cells& Packets(Operation operation) {
  //                                         Datecs      Firich\CD5220  DSP800            NCR 5972-1 WINCOR
  //                                         NCR 5974 Epson
  static const Cells kInitialDispl = {u"1B 40",
                                      u"1B 40",
                                      u"04 01 43 31 58 17",
                                      u"1B 02 | 1B 22",
                                      u"1B 5B 32 4A ~20 1B 5B 31 3B 31 48",
                                      u"1B 05 ~20 19 ~20 0E",
                                      u"1B 40"};
  static const Cells kCursorDownUp = {u"0A", u"-", u"-", u"-", u"-", u"-", u"-"};
  static const Cells kCursorLeft = {u"08", u"08", u"-", u"1B 0F", u"-", u"08", u"08"};
  static const Cells kCursorRight = {u"09", u"09", u"-", u"1B 10", u"-", u"-", u"09"};
  static const Cells kCursorInBeg = {u"-", u"0D", u"04 01 50 31 17", u"1B 13 00", u"0D", u"0D", u"0D"};
  static const Cells kCursorInEndStr = {u"1F 0D", u"1B 5B 52", u"-", u"-", u"-", u"-", u"1F 0D"};
  static const Cells kCursorInEndText = {u"1F 42",    u"1B 5B 4B", u"04 01 50 58 17", u"1B 13 27",
                                         u"1B 13 27", u"1B 48 00", u"1F 42"};
  static const Cells kCursorInStartText = {u"1B 48 00", u"0B", u"04 01 50 31 17", u"1B 13 00", u"0B",
                                           u"0B",       u"0B"};
  static const Cells kCursorUp = {u"-", u"1B 5B 41", u"-", u"1B 11", u"-", u"-", u"1F 0A"};
  static const Cells kCursorDown = {u"-", u"1B 5B 42", u"-", u"1B 12", u"-", u"-", u"0A"};
  static const Cells kOverwriteMode = {u"1F 01", u"1B 11", u"-", u"-", u"-", u"-", u"1F 01"};
  static const Cells kClearCursorLine = {u"", u"", u"-", u"-", u"-", u"-", u"18"};  // 0 and 1: below
  static const Cells kSelfTest = {u"1F 40", u"", u"04 01 40 17", u"1F 04", u"", u"1F 04", u"1F 40"};
  static const Cells kClearDispl = {
      u"0C", u"0C", u"04 01 43 31 58 17", u"1B 02", u"1B 5B 32 4A ~3 1B 5B 31 3B 31 48", u"0E", u"0C"};
  switch (operation) {
    case Operation::kInitialDispl: return kInitialDispl;
    case Operation::kCursorDownUp: return kCursorDownUp;
    case Operation::kCursorLeft: return kCursorLeft;
    case Operation::kCursorRight: return kCursorRight;
    case Operation::kCursorInBeg: return kCursorInBeg;
    case Operation::kCursorInEndStr: return kCursorInEndStr;
    case Operation::kCursorInEndText: return kCursorInEndText;
    case Operation::kCursorInStartText: return kCursorInStartText;
    case Operation::kCursorUp: return kCursorUp;
    case Operation::kCursorDown: return kCursorDown;
    case Operation::kOverwriteMode: return kOverwriteMode;
    case Operation::kClearCursorLine: return kClearCursorLine;
    case Operation::kSelfTest: return kSelfTest;
    case Operation::kClearDispl: return kClearDispl;
  }
  throw Error(u"Unknown display operation"_s);
}

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (const int value : values) bytes.append(static_cast<char>(value));
  return bytes;
}

QString Hex(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex(' ')); }

}  // namespace

const char16_t* const kModelNames[kModelCount] = {u"Datecs", u"Firich\\CD5220", u"DSP800", u"NCR 5972-1",
                                                  u"WINCOR", u"NCR 5974",       u"Epson"};

TCustomerDisplay::TCustomerDisplay()
    : running_(std::make_unique<TRunStrPlay>(RunningOutput{
          .send_lock = [this]() -> std::recursive_mutex& { return send_lock_; },
          .width = [this] { return XSize; },
          .move =
              [this](int position) {
                const OperationResult::WorkerScope worker;
                CursorGoTo(position);
              },
          .send =
              [this](const QString& text) {
                const OperationResult::WorkerScope worker;
                Send(ConvertText(text, conversion_));
              },
      })) {}

thread_local bool TCustomerDisplay::OperationResult::on_worker = false;

TCustomerDisplay::~TCustomerDisplay() {
  running_.reset();
  ClosePort();
}

SerialSettings TCustomerDisplay::PortSettings() const {
  constexpr tillon::Parity kParities[] = {tillon::Parity::kNone, tillon::Parity::kOdd, tillon::Parity::kEven,
                                          tillon::Parity::kMark, tillon::Parity::kSpace};
  return {.speed = kSpeeds[speed_position_ - 1],
          .data_bits = data_position_ + 4,
          .parity = kParities[parity_position_ - 1],
          // One and a half stop bits are two to the system.
          .stop_bits = stop_position_ == 1 ? StopBits::kOne : StopBits::kTwo};
}

void TCustomerDisplay::ApplyPortSettings() {
  if (!port_) return;
  try {
    port_->Configure(PortSettings());
  } catch (const Error&) {
    ClosePort();
  }
}

namespace {
int SetPosition(int& field, int position, int highest) {
  if (position < 1 || position > highest) return kBadValue;
  field = position;
  return kOk;
}
}  // namespace

int TCustomerDisplay::SetPortNumber(int position) {
  const int previous = port_position_;
  result_ = SetPosition(port_position_, position, 16);
  if (port_ && previous != port_position_) OpenPort();
  return result_;
}

int TCustomerDisplay::SetBaudRate(int position) {
  result_ = SetPosition(speed_position_, position, 13);
  if (result_ == kOk) ApplyPortSettings();
  return result_;
}

int TCustomerDisplay::SetDataBits(int position) {
  result_ = SetPosition(data_position_, position, 4);
  if (result_ == kOk) ApplyPortSettings();
  return result_;
}

int TCustomerDisplay::SetParity(int position) {
  result_ = SetPosition(parity_position_, position, 5);
  if (result_ == kOk) ApplyPortSettings();
  return result_;
}

int TCustomerDisplay::SetStopBits(int position) {
  result_ = SetPosition(stop_position_, position, 3);
  if (result_ == kOk) ApplyPortSettings();
  return result_;
}

int TCustomerDisplay::SetDisplType(int model) {
  if (model < 0 || model >= kModelCount) return result_ = kBadValue;
  model_ = model;
  return result_ = kOk;
}

int TCustomerDisplay::SetConvertSymbols(int conversion) {
  if (conversion < 0 || conversion >= kConversionCount) return result_ = kBadValue;
  conversion_ = conversion;
  return result_ = kOk;
}

void TCustomerDisplay::InitConnectionType(int type) {
  connection_ = type >= 0 && type <= 2 ? static_cast<Connection>(type) : Connection::kSerial;
}

int TCustomerDisplay::SetDeviceConnectionType(int type) {
  if (type < 0 || type > 2) return result_ = kBadValue;
  result_ = kOk;
  if (static_cast<Connection>(type) == connection_) return result_;
  const bool was_on = enabled_;
  SetEnabled(0);
  connection_ = static_cast<Connection>(type);
  if (connection_ == Connection::kHid && !FindHidDevice(hid_name_)) return result_ = kHidNotFound;
  SetEnabled(was_on);
  return result_;
}

int TCustomerDisplay::SetHIDName(const QString& name) {
  result_ = kOk;
  if (name == hid_name_) return result_;
  const bool was_on = enabled_;
  SetEnabled(0);
  hid_name_ = name;
  if (connection_ == Connection::kHid && !FindHidDevice(hid_name_)) return result_ = kHidNotFound;
  SetEnabled(was_on);
  return result_;
}

void TCustomerDisplay::OpenPort() {
  ClosePort();
  try {
    port_ = std::make_unique<SerialPort>(port_position_, PortSettings());
  } catch (const Error&) {
  }
}

void TCustomerDisplay::ClosePort() {
  const std::lock_guard lock(send_lock_);
  if (!port_) return;
  try {
    port_->Close();
  } catch (const Error&) {
  }
  port_.reset();
}

// Reopens the port before each write, so that a display unplugged and plugged in again works from
// the next command on.
int TCustomerDisplay::CheckPort() {
  if (connection_ != Connection::kSerial || !enabled_) return kOk;
  const std::vector<int> present = PresentSerialPorts();
  if (std::ranges::find(present, port_position_) != present.end()) {
    OpenPort();
    return port_ ? kOk : kPortNotReady;
  }
  if (port_) {
    ClosePort();
    return kPortNotReady;
  }
  return kOk;
}

int TCustomerDisplay::Send(QByteArrayView bytes) {
  const std::lock_guard lock(send_lock_);
  result_ = kNotSent;
  switch (connection_) {
    case Connection::kSerial:
      if (CheckPort() != kOk) return result_ = kPortNotReady;
      try {
        if (!port_) return result_ = kNoLink;
        port_->Write(bytes, Deadline::After(kWriteLimit));
        result_ = kOk;
      } catch (const Error&) {
        result_ = kNoLink;
      }
      break;
    case Connection::kHid: result_ = SendHid(bytes); break;
    case Connection::kAndroid: result_ = PushAndroid(bytes); break;
  }
  return result_;
}

int TCustomerDisplay::SendHid(QByteArrayView bytes) {
  const std::optional<HidDevice> device = FindHidDevice(hid_name_);
  if (!device) return kHidNotFound;
  const int length = device->output_report_length;
  const int start = HIDSendLen ? 2 : 1;
  const qsizetype room = length - start;
  if (room <= 0) return kHidWriteFailed;
  qsizetype at = 0;
  do {
    QByteArray report(length, '\0');
    const qsizetype count = std::min(room, bytes.size() - at);
    if (HIDSendLen) report[1] = static_cast<char>(count);
    std::copy_n(bytes.data() + at, count, report.data() + start);
    if (!WriteHidReport(*device, report)) return kHidWriteFailed;
    at += count;
  } while (at < bytes.size());
  return kOk;
}

int TCustomerDisplay::PushAndroid(QByteArrayView bytes) {
  return PushToAndroid(FromAnsi(bytes).leftJustified(50, u' '));
}

int TCustomerDisplay::ReadAnswer() {
  if (IsAnswer <= 0 || result_ != kOk || connection_ != Connection::kSerial) return result_;
  try {
    if (!port_ || port_->ReadSome(1, Deadline::After(kReadLimit)).isEmpty()) result_ = kNoLink;
  } catch (const Error&) {
    result_ = kNoLink;
  }
  return result_;
}

// Packets are separated by blanks between their bytes, "|" between packets sent one after the
// other, and "~N" for a pause of N ms.
int TCustomerDisplay::SendPackets(QStringView packets) {
  const std::lock_guard lock(send_lock_);
  QByteArray packet;
  const auto flush = [&] {
    if (packet.isEmpty()) return true;
    const bool sent = Send(packet) == kOk;
    packet.clear();
    return sent;
  };
  for (const QStringView word : packets.split(u' ', Qt::SkipEmptyParts)) {
    if (word == u"|" || word.startsWith(u'~')) {
      if (!flush()) return result_;
      if (word.startsWith(u'~')) Sleep(Milliseconds(word.mid(1).toInt()));
      continue;
    }
    packet.append(static_cast<char>(word.toUInt(nullptr, 16)));
  }
  if (!flush()) return result_;
  return ReadAnswer();
}

int TCustomerDisplay::SendOrNotForModel(QStringView packets) {
  if (packets == u"-") return result_ = kNotForModel;
  return SendPackets(packets);
}

int TCustomerDisplay::Command(Operation operation) {
  const std::lock_guard lock(send_lock_);
  if (connection_ == Connection::kAndroid) {
    if (operation == Operation::kInitialDispl) return result_;
    if (operation == Operation::kClearDispl) return Send(ToAnsi(AndroidCleanCmd));
    return result_ = kNotForModel;
  }
  if (operation == Operation::kClearCursorLine && model_ <= 1) {
    return SendPackets(u"0D") == kOk ? (Send(QByteArray(std::max(XSize, 0), ' ')), ReadAnswer())
                                     : result_.load();
  }
  if (operation == Operation::kSelfTest && model_ == 1) return SendOrNotForModel(KT_Set ? u"1F 40" : u"-");
  if (operation == Operation::kSelfTest && model_ == 4) {
    return Send("\x1b[?2;nn;2;2;20c") == kOk ? ReadAnswer() : result_.load();
  }
  return SendOrNotForModel(Packets(operation)[static_cast<size_t>(model_)]);
}

int TCustomerDisplay::BlincInterval(int n) {
  if (n < 0 || n > 255) return result_ = kBadValue;
  if (connection_ == Connection::kAndroid) return result_ = kNotForModel;
  switch (model_) {
    case 0:
    case 6: return SendPackets(Hex(Bytes({0x1f, 0x45, n})));
    case 2: return SendPackets(Hex(Bytes({0x04, 0x01, 0x46, n, 0x17})));
    default: return result_ = kNotForModel;
  }
}

int TCustomerDisplay::Brightness(int n) {
  if (n < 1 || n > 4) return result_ = kBadValue;
  if (connection_ == Connection::kAndroid) return result_ = kNotForModel;
  switch (model_) {
    case 0:
    case 6: return SendPackets(Hex(Bytes({0x1f, 0x58, n})));
    case 1: return SendPackets(Hex(Bytes({0x1b, 0x2a, n})));
    case 2: return SendPackets(Hex(Bytes({0x04, 0x01, 0x41, 0x30 + n, 0x17})));
    default: return result_ = kNotForModel;
  }
}

int TCustomerDisplay::Cursor(int n) {
  if (n < 0 || n > 1) return result_ = kBadValue;
  if (connection_ == Connection::kAndroid) return result_ = kNotForModel;
  switch (model_) {
    case 1: return SendPackets(Hex(Bytes({0x1b, 0x5f, n})));
    case 3: return SendPackets(n == 1 ? u"1B 07" : u"1B 08");
    case 6: return SendPackets(Hex(Bytes({0x1f, 0x43, n})));
    default: return result_ = kNotForModel;
  }
}

int TCustomerDisplay::CursorGoTo(int p) {
  const std::lock_guard lock(send_lock_);
  if (connection_ == Connection::kAndroid) return result_;
  int row = 0, col = 0;
  if (model_ == 1 || model_ == 4 || model_ == 6) {
    if (XSize == 0) throw Error(u"The display's line length is 0"_s);
    row = p / XSize + 1;
    col = p % XSize + 1;
  }
  switch (model_) {
    case 0:
    case 5: return SendPackets(Hex(Bytes({0x1b, 0x48, p})));
    case 1: return SendPackets(Hex(Bytes({0x1b, 0x6c, col, row})));
    case 2: return SendPackets(Hex(Bytes({0x04, 0x01, 0x50, 0x31 + p, 0x17})));
    case 3: return SendPackets(Hex(Bytes({0x1b, 0x13, p})));
    case 4:
      return Send("\x1b[" + QByteArray::number(row) + ';' + QByteArray::number(col) + 'H') == kOk
                 ? ReadAnswer()
                 : result_.load();
    default: return SendPackets(Hex(Bytes({0x1f, 0x24, col, row})));
  }
}

int TCustomerDisplay::EnterStr(int position, const QString& text) {
  const std::lock_guard lock(send_lock_);
  if (connection_ == Connection::kAndroid) SetAndroidTarget(position < 20 ? u"posdata1" : u"posdata2");
  if (position >= 0 && position <= XSize * YSize && position < 256) CursorGoTo(position);
  return Send(ConvertText(text, conversion_)) == kOk ? ReadAnswer() : result_.load();
}

int TCustomerDisplay::SendLine(const QString& text) {
  const std::lock_guard lock(send_lock_);
  if (connection_ == Connection::kAndroid) SetAndroidTarget(u"posdata");
  return Send(ToAnsi(text)) == kOk ? ReadAnswer() : result_.load();
}

int TCustomerDisplay::VFDRunStr(const QString& text) {
  if (model_ != 1 || connection_ == Connection::kAndroid) return result_ = kNotForModel;
  if (text.size() > XSize) return result_ = kBadValue;
  return Send("\x1b\x51\x44" + ConvertText(text, conversion_) + '\r') == kOk ? ReadAnswer() : result_.load();
}

int TCustomerDisplay::SetGetAnnun(int a, int b) {
  if (a < 0 || a > 1 || b < 0 || b > 20) return result_ = kBadValue;
  if (model_ < 1 || KT_Set || connection_ == Connection::kAndroid) return result_ = kNotForModel;
  return SendPackets(Hex(Bytes({0x1f, 0x23, a, b})));
}

int TCustomerDisplay::ClearAllAnnun() {
  if (model_ < 1 || KT_Set || connection_ == Connection::kAndroid) return result_ = kBadValue;
  return SendPackets(u"1B 7A");
}

int TCustomerDisplay::KTChangeProtocol(int n) {
  if (!KT_Set) return result_ = kNotForModel;
  if (n < 0 || n > 1) return result_ = kBadValue;
  return SendPackets(Hex(Bytes({0x1b, 0xf7, n})));
}

int TCustomerDisplay::KTSetScreenSizeMode(int n) {
  if (!KT_Set) return result_ = kNotForModel;
  if (n < 0 || n > 1) return result_ = kBadValue;
  if (SendPackets(Hex(Bytes({0x1b, 0xf3, n}))) != kOk) return result_ = kNoLink;
  XSize = n == 0 ? 20 : 22;
  return result_;
}

int TCustomerDisplay::KTSetCodeSymbolInDispl(int n) {
  if (!KT_Set) return result_ = kNotForModel;
  if (n < 0 || n > 1) return result_ = kBadValue;
  if (SendPackets(Hex(Bytes({0x1b, 0xf5, n}))) != kOk) return result_ = kNoLink;
  if (n == 1) {
    conversion_ = 0;
  } else if (model_ == 0) {
    conversion_ = 3;
  } else if (model_ == 1) {
    conversion_ = 1;
  }
  return result_;
}

int TCustomerDisplay::KTSetDisplaySpeed(int position) {
  if (!KT_Set) return result_ = kNotForModel;
  if (position < 1 || position > 8) return result_ = kBadValue;
  const int code = position <= 5 ? position : position + 1;
  if (SendPackets(Hex(Bytes({0x1b, 0xfa, code}))) != kOk) return result_ = kNoLink;
  const int baud = kDisplaySpeeds[position - 1];
  speed_position_ = static_cast<int>(std::ranges::find(kSpeeds, baud) - std::begin(kSpeeds)) + 1;
  ApplyPortSettings();
  return result_;
}

int TCustomerDisplay::SetCodeTable() {
  if (model_ == 1 && connection_ != Connection::kAndroid) return SendPackets(u"1B 48 00");
  return Command(Operation::kCursorInStartText);
}

int TCustomerDisplay::Test() {
  Command(Operation::kClearDispl);
  const auto line = [&](int position, const QString& text) {
    CursorGoTo(position);
    return Send(ToAnsi(text));
  };
  switch (connection_) {
    case Connection::kSerial:
      line(0, u"  COMPORT "_s + QString::number(port_position_));
      Sleep(100ms);
      return line(XSize, u" BAUDRATE  "_s + QString::number(speed_position_));
    case Connection::kHid:
      line(0, u"  HID  "_s);
      Sleep(100ms);
      return line(XSize, u"  DEVICE  "_s);
    case Connection::kAndroid:
      Send(ToAnsi(u"ANDROID"));
      Sleep(100ms);
      return EnterStr(20, u"DEVICE"_s);
  }
  return result_;
}

void TCustomerDisplay::Initialise() {
  const std::lock_guard lock(send_lock_);
  if ((result_ = CheckPort()) != kOk) {
    running_->StopAll();
    return;
  }
  const auto send = [this](QStringView packets) { return Send(QByteArray::fromHex(packets.toLatin1())); };
  if (KT_Set && KT_SetProtocol && model_ <= 1) send(Hex(Bytes({0x1b, 0xf7, model_})));
  if (model_ == 0 || model_ == 6) send(u"1F 01");
  if (model_ == 1) send(u"1B 11");
  if (KT_Set && SendDefSymTable > 0) {
    if (conversion_ == 0) {
      send(u"1B F5 01");
    } else if (model_ <= 1) {
      send(u"1B F5 00");
    }
  }
  const bool symbols = SendDefSymTable > 0;
  switch (model_) {
    case 0:
      if (symbols && !KT_Set) send(u"1B 74 01");
      break;
    case 1:
      if (symbols && !KT_Set) send(u"1B 63 52");
      break;
    case 3:
      send(u"1B 05");
      Sleep(100ms);
      if (symbols) send(u"1B 22");
      break;
    case 4:
      if (symbols) send(u"1B 52 35");
      break;
    case 5:
      send(u"1B 05");
      Sleep(100ms);
      if (symbols) send(u"19");
      break;
    default: break;
  }
  ReadAnswer();
  if (KT_Set && KT_SetScreenSize) send(XSize <= 20 ? u"1B F3 00" : u"1B F3 01");
  const std::optional<QByteArray> start = DecodeCommandText(StartCommandStrBin);
  if (!start) throw Error(u"Некорректное значение в поле \"Строку\": " + StartCommandStrBin);
  if (!start->isEmpty() && result_ == kOk && Send(*start) == kOk) ReadAnswer();
}

void TCustomerDisplay::StartAdb(const QStringList& args) { result_ = RunAdb(args) ? kOk : kNoLink; }

void TCustomerDisplay::SetEnabled(int value) {
  const bool on = value > 0;
  switch (connection_) {
    case Connection::kSerial:
      enabled_ = on;
      if (!on) {
        ClosePort();
      } else {
        OpenPort();
        Initialise();
      }
      break;
    case Connection::kHid:
      enabled_ = on;
      if (on) Initialise();
      break;
    case Connection::kAndroid:
      StartAdb(AndroidTypeConnectIp ? QStringList{u"connect"_s, AndroidIP} : QStringList{u"shell"_s});
      enabled_ = on;
      break;
  }
}

int TCustomerDisplay::StartRunString(const QString& text, int slot, int speed, int circles, int stop,
                                     int spaces) {
  if (connection_ == Connection::kAndroid) return result_ = kNotForModel;
  // The blanks are put into the line itself, so a count past any gap a display shows would take
  // the client's process to gigabytes of blanks.
  if (slot < 1 || slot > kSlotCount || text.isEmpty() || spaces > kMostRunningSpaces)
    return result_ = kBadValue;
  running_->Start(slot, text, XSize, speed, circles, stop, spaces);
  return result_ = kOk;
}

int TCustomerDisplay::StopRunString(int slot) {
  if (slot < 1 || slot > kSlotCount) return result_ = kBadValue;
  running_->Stop(slot);
  return result_ = kOk;
}

int TCustomerDisplay::RunStringState(int slot) {
  if (slot < 1 || slot > kSlotCount) {
    result_ = kBadValue;
    return 0;
  }
  result_ = kOk;
  return running_->IsActive(slot) ? 1 : 0;
}

}  // namespace tillon::glintel
