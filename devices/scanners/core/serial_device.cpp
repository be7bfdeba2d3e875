#include "devices/scanners/core/serial_device.h"

#include <QStringDecoder>

#include "devices/scanners/core/hardware_devices.h"
#include "devices/scanners/core/kinds.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::scanners {
namespace {

// The characters that a flag text stands for, as the port's bytes read.
QString FlagBin(const QString& text) { return FromAnsi(FlagTextToBin(text).toLatin1()); }

bool NeedsQuotes(QStringView item) {
  return std::ranges::any_of(item, [](QChar c) { return c.unicode() <= u' ' || c == u'"' || c == u';'; });
}

int IntegerValue(const QString& key, const QString& value) {
  bool ok = false;
  const int number = value.trimmed().toInt(&ok);
  if (!ok) throw EDriverError(kErrorInvalidValue, Format(u"Недопустимое значение поля %s: %s", key, value));
  return number;
}

}  // namespace

QString DelimitedText(const QStringList& items) {
  QStringList quoted;
  for (const QString& item : items) {
    quoted << (NeedsQuotes(item) ? u'"' + QString(item).replace(u"\""_s, u"\"\""_s) + u'"' : item);
  }
  return quoted.join(u';');
}

QStringList SplitDelimited(QStringView text) {
  // Blanks part items as the delimiter does, unless quoted; blanks between items are skipped.
  QStringList items;
  qsizetype at = 0;
  const auto skip_blanks = [&] {
    while (at < text.size() && text[at].unicode() <= u' ' && text[at].unicode() > 0) ++at;
  };
  skip_blanks();
  while (at < text.size()) {
    QString item;
    if (text[at] == u'"') {
      ++at;
      while (at < text.size()) {
        if (text[at] == u'"') {
          if (at + 1 < text.size() && text[at + 1] == u'"') {
            item += u'"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        item += text[at++];
      }
      // What follows a closing quote up to the delimiter belongs to the item.
      while (at < text.size() && text[at].unicode() > u' ' && text[at] != u';') item += text[at++];
    } else {
      while (at < text.size() && text[at].unicode() > u' ' && text[at] != u';') item += text[at++];
    }
    items << item;
    skip_blanks();
    if (at < text.size() && text[at] == u';') {
      ++at;
      skip_blanks();
      if (at == text.size()) items << QString();
    }
  }
  return items;
}

TSerialDevice::TSerialDevice() : ValidTime(10000) {
  SetStopFlag(static_cast<int>(TStartStopFlag::flCR));
  SetStartFlag(static_cast<int>(TStartStopFlag::flNone));
  const QStringView sentinels[3][2] = {{u"#$25", u"#$3F"}, {u"#$3B", u"#$3F"}, {u"#$3B", u"#$3F"}};
  for (int track = 1; track <= 3; ++track) {
    SetTrackStartText(track, sentinels[track - 1][0].toString());
    SetTrackStopText(track, sentinels[track - 1][1].toString());
  }
}

TSerialDevice::~TSerialDevice() = default;

void TSerialDevice::SetParity(int code) {
  parity_ = code;
  ClearScanData();
}

void TSerialDevice::SetBaudRate(int code) {
  baud_rate_ = code;
  ClearScanData();
}

void TSerialDevice::SetDataBits(int code) {
  data_bits_ = code;
  ClearScanData();
}

void TSerialDevice::SetStopBits(int code) {
  stop_bits_ = code;
  ClearScanData();
}

void TSerialDevice::SetPortNumber(int number) {
  if (number < 1 || number > 256) return;
  port_number_ = number;
  ClearScanData();
}

void TSerialDevice::SetRTSEnabled(int value) {
  rts_enabled_ = value;
  ClearScanData();
}

void TSerialDevice::SetDTREnabled(int value) {
  dtr_enabled_ = value;
  ClearScanData();
}

void TSerialDevice::SetStartFlag(int code) {
  start_flag_ = FlagOfCode(code);
  if (start_flag_ != TStartStopFlag::flCustom) {
    const QString characters = FlagCharacters(start_flag_);
    const std::lock_guard guard(data_lock_);
    start_flag_bin_ = characters;
    start_flag_text_ = BinToFlagText(characters);
  }
  ClearScanData();
}

void TSerialDevice::SetStopFlag(int code) {
  stop_flag_ = FlagOfCode(code);
  if (stop_flag_ != TStartStopFlag::flCustom) {
    const QString characters = FlagCharacters(stop_flag_);
    const std::lock_guard guard(data_lock_);
    stop_flag_bin_ = characters;
    stop_flag_text_ = BinToFlagText(characters);
  }
  ClearScanData();
}

void TSerialDevice::SetStartFlagText(const QString& text) {
  const std::lock_guard guard(data_lock_);
  start_flag_text_ = text;
  start_flag_bin_ = FlagBin(text);
}

void TSerialDevice::SetStopFlagText(const QString& text) {
  const std::lock_guard guard(data_lock_);
  stop_flag_text_ = text;
  stop_flag_bin_ = FlagBin(text);
}

void TSerialDevice::SetTrackStartText(int track, const QString& text) {
  tracks_[track - 1].start_text = text;
  tracks_[track - 1].start_bin = FlagBin(text);
}

void TSerialDevice::SetTrackStopText(int track, const QString& text) {
  tracks_[track - 1].stop_text = text;
  tracks_[track - 1].stop_bin = FlagBin(text);
}

void TSerialDevice::SetDeviceEnabled(bool enabled) {
  if (enabled == device_enabled_) return;
  DoubleDevEnabled = enabled;
  if (enabled) {
    try {
      OpenDevice();
    } catch (...) {
      // Half an opening (a framing pass, a listener) is undone; the device stays meant to be
      // open, so that a re-binding opens it when its port comes back.
      try {
        CloseDevice();
      } catch (const std::exception&) {
      }
      throw;
    }
  } else {
    CloseDevice();
  }
  device_enabled_ = enabled;
}

bool TSerialDevice::SetDeviceEnabledQuietly(bool enabled) {
  try {
    SetDeviceEnabled(enabled);
  } catch (const std::exception&) {
  }
  return device_enabled_ == enabled;
}

QString TSerialDevice::ScanData() const {
  const std::lock_guard guard(data_lock_);
  return scan_data_;
}

void TSerialDevice::ClearScanData() {
  const std::lock_guard guard(data_lock_);
  scan_data_.clear();
  held_lead_byte_.clear();
}

void TSerialDevice::TestConnection() { RaiseDriverError(kErrorNotSupported); }

void TSerialDevice::WritePortData(const QString&) {}

void TSerialDevice::Reconnect(int) {}

void TSerialDevice::Assign(const TSerialDevice& source) {
  SetParity(source.Parity());
  SetStopBits(source.StopBits());
  SetDataBits(source.DataBits());
  SetBaudRate(source.BaudRate());
  SetStopFlag(source.StopFlag());
  SetPortNumber(source.PortNumber());
  TrackCount = source.TrackCount;
  SetStopFlagText(source.StopFlagText());
}

QString TSerialDevice::ParamsString() const {
  const auto flag = [](bool on) { return on ? 1 : 0; };
  QStringList items = {
      Format(u"DeviceModel=%d", ModelCode(Model())),
      Format(u"DeviceName=%s", CurrentDeviceName),
      Format(u"DeviceEnabled=%d", flag(device_enabled_)),
      Format(u"PortNumber=%d", port_number_),
      Format(u"IPAddress=%s", IPAddress),
      Format(u"BaudRate=%d", baud_rate_),
      Format(u"Parity=%d", parity_),
      Format(u"DataBits=%d", data_bits_),
      Format(u"StopBits=%d", stop_bits_),
      Format(u"StartFlagText=%s", start_flag_text_),
      Format(u"StopFlagText=%s", stop_flag_text_),
  };
  // The second driver's build keeps no times and reads no tracks.
  if (!Build->two_models) {
    items << Format(u"ValidTime=%d", static_cast<int64_t>(ValidTime))
          << Format(u"ReadTrack1=%d", flag(ReadTrack1)) << Format(u"ReadTrack2=%d", flag(ReadTrack2))
          << Format(u"ReadTrack3=%d", flag(ReadTrack3)) << Format(u"TimeDU=%d", static_cast<int64_t>(TimeDU))
          << Format(u"TimeDC=%d", static_cast<int64_t>(TimeDC));
  }
  items << Format(u"MinBarcodeLength=%d", MinBarcodeLength.load())
        << Format(u"TimeDelta=%d", static_cast<int64_t>(TimeDelta))
        << Format(u"SendSentinel=%d", flag(SendSentinel)) << Format(u"RTSEnabled=%d", rts_enabled_)
        << Format(u"DTREnabled=%d", dtr_enabled_);
  return DelimitedText(items);
}

void TSerialDevice::PrepareParamString(const QString& value) {
  pending_.clear();
  for (const QString& item : SplitDelimited(value)) {
    const qsizetype equals = item.indexOf(u'=');
    const QString key = (equals < 0 ? item : item.left(equals)).toUpper();
    const QString text = equals < 0 ? QString() : item.mid(equals + 1);
    if (key == u"DEVICEENABLED") {
      pending_enabled_ = text == u"1";
    } else if (key == u"DEVICEMODEL") {
      device_model_ = BuildModelOfCode(*Build, IntegerValue(key, text));
    } else {
      pending_.emplace_back(key, text);
    }
  }
}

void TSerialDevice::SetParamsString() {
  for (const auto& [key, value] : std::exchange(pending_, {})) SetParamValue(key, value);
  SetDeviceEnabledQuietly(pending_enabled_);
}

void TSerialDevice::SetParamValue(const QString& key, const QString& value) {
  // The port settings are stored as read, without the ranges of their properties; they reach
  // the port at its next opening.
  const QString name = key.toUpper();
  if (Build->two_models &&
      (name == u"VALIDTIME" || name == u"TIMEDU" || name == u"TIMEDC" || name.startsWith(u"READTRACK"))) {
    return;  // settings that the second build lacks
  }
  if (name == u"DEVICENAME") {
    CurrentDeviceName = value;
  } else if (name == u"PORTNUMBER") {
    port_number_ = IntegerValue(key, value);
  } else if (name == u"BAUDRATE") {
    baud_rate_ = IntegerValue(key, value);
  } else if (name == u"PARITY") {
    parity_ = IntegerValue(key, value);
  } else if (name == u"DATABITS") {
    data_bits_ = IntegerValue(key, value);
  } else if (name == u"STOPBITS") {
    stop_bits_ = IntegerValue(key, value);
  } else if (name == u"VALIDTIME") {
    ValidTime = static_cast<uint32_t>(IntegerValue(key, value));
  } else if (name == u"TIMEDU") {
    TimeDU = static_cast<uint32_t>(IntegerValue(key, value));
  } else if (name == u"TIMEDC") {
    TimeDC = static_cast<uint32_t>(IntegerValue(key, value));
  } else if (name == u"MINBARCODELENGTH") {
    MinBarcodeLength = IntegerValue(key, value);
  } else if (name == u"TIMEDELTA") {
    TimeDelta = static_cast<uint32_t>(IntegerValue(key, value));
  } else if (name == u"RTSENABLED") {
    rts_enabled_ = IntegerValue(key, value);
  } else if (name == u"DTRENABLED") {
    dtr_enabled_ = IntegerValue(key, value);
  } else if (name == u"IPADDRESS") {
    IPAddress = value;
  } else if (name == u"STARTFLAGTEXT") {
    SetStartFlagText(value);
  } else if (name == u"STOPFLAGTEXT") {
    SetStopFlagText(value);
  } else if (name == u"READTRACK1") {
    ReadTrack1 = value == u"1";
  } else if (name == u"READTRACK2") {
    ReadTrack2 = value == u"1";
  } else if (name == u"READTRACK3") {
    ReadTrack3 = value == u"1";
  } else if (name == u"SENDSENTINEL") {
    SendSentinel = value == u"1";
  }
}

void TSerialDevice::DataEvent(const TEventRec& event) {
  TEventRec record = event;
  record.Model = Model();
  QString start_flag, stop_flag;
  {
    const std::lock_guard guard(data_lock_);
    start_flag = start_flag_bin_;
    stop_flag = stop_flag_bin_;
  }
  QString data = record.ScanData;
  record.Track1.clear();
  record.Track2.clear();
  record.Track3.clear();
  if (IsReader(Model()) && ParseTracks) {
    QString* fields[3] = {&record.Track1, &record.Track2, &record.Track3};
    const bool read[3] = {ReadTrack1, ReadTrack2, ReadTrack3};
    for (int track = 0; track < 3; ++track) {
      if (!read[track]) continue;
      *fields[track] =
          ExtractDelimited(data, tracks_[track].start_bin, tracks_[track].stop_bin, SendSentinel);
    }
    QString joined =
        JoinTracks(record.Track1, record.Track2, record.Track3, ReadTrack1, ReadTrack2, ReadTrack3);
    if (!start_flag.isEmpty() && joined.startsWith(start_flag)) joined.remove(0, start_flag.size());
    if (!stop_flag.isEmpty() && joined.endsWith(stop_flag)) joined.chop(stop_flag.size());
    record.ScanData = joined;
  } else {
    // A flag is cut only where the data holds it: a frame that does not end with its stop flag
    // (a TCP/IP scanner's, which has none) keeps its last character.
    if (!start_flag.isEmpty() && data.startsWith(start_flag)) data.remove(0, start_flag.size());
    if (!stop_flag.isEmpty() && data.endsWith(stop_flag)) data.chop(stop_flag.size());
    record.ScanData = data;
  }
  if (OnData) OnData(record);
}

TCommDevice::TCommDevice() {
  comm_.MonitorEvents = {TCommEventType::evRxChar, TCommEventType::evError};
  comm_.OnRxChar = [this](const QByteArray& bytes) { AddPortData(bytes); };
}

TCommDevice::~TCommDevice() { StopThreads(); }

void TCommDevice::StopThreads() {
  StopTimer();
  comm_.Close();
}

void TCommDevice::SetPortNumber(int number) {
  if (number < 1 || number > 256) return;
  if (const QString id = THardwareDevices::Load().FindHardwareIdForPort(number); !id.isEmpty()) {
    SetDeviceUniqueId(id);
  }
  TSerialDevice::SetPortNumber(number);
  if (DeviceEnabled()) {
    try {
      CloseDevice();
      OpenDevice();
    } catch (const std::exception&) {
      // Swallowed as every failure to open is, but the device no longer reads as open: it is
      // still meant to be, so a re-binding opens it again.
      SetOpenState(false);
    }
  }
}

void TCommDevice::OpenDevice() {
  comm_.PortNumber = PortNumber();
  event_port_ = PortNumber();
  comm_.BaudRate = static_cast<TBaudrate>(BaudRateIndex(BaudRate()));
  comm_.Parity = Parity() >= 0 && Parity() <= 4 ? static_cast<TParity>(Parity()) : TParity::paNone;
  comm_.Databits = DataBits() >= 0 && DataBits() <= 4 ? static_cast<TDatabits>(DataBits()) : TDatabits::da4;
  comm_.Stopbits = StopBits() >= 0 && StopBits() <= 2 ? static_cast<TStopbits>(StopBits()) : TStopbits::sb10;
  comm_.RTSEnabled = RTSEnabled();
  comm_.DTREnabled = DTREnabled();
  // The framing pass runs also when opening fails, as it always has.
  StartTimer();
  comm_.Open();
}

void TCommDevice::CloseDevice() {
  comm_.Close();
  StopTimer();
}

bool TCommDevice::DeviceOpened() const { return comm_.Enabled(); }

void TCommDevice::WritePortData(const QString& data) {
  if (data.isEmpty()) return;
  if (!comm_.Enabled()) RaiseDriverError(kErrorNotEnabled);
  comm_.Write(ToAnsi(data));
}

void TCommDevice::Reconnect(int port_number) {
  ClearScanData();
  CloseDevice();
  if (port_number > 0) TSerialDevice::SetPortNumber(port_number);
  if (!DoubleDevEnabled) return;
  bool opened = false;
  try {
    OpenDevice();
    opened = true;
  } catch (const std::exception&) {
  }
  SetOpenState(opened);
}

void TCommDevice::AddPortData(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  const int64_t now = Ticks().count();
  const std::lock_guard guard(data_lock_);
  if (ValidTime != 0 && last_time_char_ >= 0 && now - last_time_char_ > static_cast<int64_t>(ValidTime)) {
    scan_data_.clear();
    held_lead_byte_.clear();
  }
  last_time_char_ = now;
  if (!ConvertFromUTF8) {
    scan_data_ += FromAnsi(bytes);
    return;
  }
  const auto is_lead = [](char byte) { return byte == '\xd0' || byte == '\xd1'; };
  if (bytes.size() == 1 && is_lead(bytes[0])) {
    held_lead_byte_ = bytes;
    return;
  }
  QByteArray utf8 = std::exchange(held_lead_byte_, {}) + bytes;
  if (is_lead(utf8.back())) {
    held_lead_byte_ = utf8.right(1);
    utf8.chop(1);
  }
  // Read back through the ANSI code page, as the device's texts are.
  scan_data_ += FromAnsi(ToAnsi(QString::fromUtf8(utf8)));
}

void TCommDevice::CheckFrames() {
  std::vector<QString> frames;
  {
    const std::lock_guard guard(data_lock_);
    const QString start_flag = StartFlagBin();
    const QString stop_flag = StopFlagBin();
    for (;;) {
      const qsizetype start = start_flag.isEmpty() ? 0 : scan_data_.indexOf(start_flag);
      if (start < 0 || stop_flag.isEmpty()) break;
      // Without a start flag a frame may be its stop flag alone (a CR that came twice), which is
      // dropped below as too short rather than led into the next code.
      const qsizetype stop = scan_data_.indexOf(stop_flag, start_flag.isEmpty() ? start : start + 1);
      if (stop < 0) break;
      const qsizetype end = stop + stop_flag.size();
      // A frame too short to be a code is dropped alone, so that it holds back none after it.
      if (stop - start + 1 >= MinBarcodeLength) frames.push_back(scan_data_.mid(start, end - start));
      scan_data_.remove(start, end - start);
    }
  }
  // Raised outside the data lock, so that a handler may touch the device.
  for (const QString& frame : frames) DoDataEvent(frame);
}

void TCommDevice::DoDataEvent(const QString& frame) {
  DataEvent({.Port = u"COM" + QString::number(event_port_), .ScanData = frame});
}

void TCommDevice::StartTimer() {
  if (timer_.joinable()) return;
  timer_ = std::jthread([this](std::stop_token stop) {
    while (Sleep(100ms, stop)) {
      try {
        CheckFrames();
      } catch (const std::exception&) {
        // The text stays for the next pass.
      }
    }
  });
}

void TCommDevice::StopTimer() {
  if (!timer_.joinable()) return;
  timer_.request_stop();
  timer_.join();
}

std::unique_ptr<TSerialDevice> MakeDeviceKind(TModel model) {
  switch (model) {
    case TModel::mMSR: return std::make_unique<TMSR>();
    case TModel::mKeyBoard: return std::make_unique<TKeyBoard>();
    case TModel::mKeyScaner: return MakeKeyboardDevice(false);
    case TModel::mKeyReader: return MakeKeyboardDevice(true);
    case TModel::mUSBReader: return MakeUsbReader();
    case TModel::mTCPIPKorvel600: return MakeTcpScanner();
    default: return std::make_unique<TBarCodeScaner>();
  }
}

}  // namespace tillon::scanners
