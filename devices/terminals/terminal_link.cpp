#include "devices/terminals/terminal_link.h"

#include "devices/terminals/progress.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;
namespace {

QByteArray Digits(int value, int width) { return QByteArray::number(value).rightJustified(width, '0'); }

// "0" in front, so that an empty field reads 0; a field that still fails raises.
int32_t Decimal(const QByteArray& digits) {
  bool ok = false;
  const int32_t value = (QByteArray("0") + digits).toInt(&ok);
  if (!ok) throw Error(u"not a number: "_s + QString::fromLatin1(digits));
  return value;
}

}  // namespace

uint8_t Checksum(QByteArrayView bytes) {
  uint8_t sum = 0;
  for (char byte : bytes) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(byte));
  return sum;
}

QByteArray DropBytes(QByteArrayView text, bool digits) {
  QByteArray kept;
  for (char byte : text) {
    if (digits ? (byte >= '0' && byte <= '9') : byte != '\xff') kept += byte;
  }
  return kept;
}

QByteArray FixTypeName(QByteArray text) {
  const qsizetype at = text.indexOf("ODK");
  if (at >= 0) text.replace(at, 3, "\xcf\xc4\xcb");
  return text;
}

QByteArray BlankControls(QByteArray text, int length) {
  for (char& byte : text) {
    if (static_cast<uint8_t>(byte) < 0x20) byte = ' ';
  }
  if (length > 0 && text.size() > length) text.truncate(68);
  return text;
}

QByteArray ToTerminalCyrillic(QByteArray text) {
  for (char& byte : text) {
    const auto code = static_cast<uint8_t>(byte);
    if (code == 0xff)
      byte = ',';
    else if (code > 0xc0)
      byte = static_cast<char>(code - 0x80);
  }
  return text;
}

QByteArray FillTemplateBlanks(QByteArray line) {
  // Positions 35 up to the second-to-last character, at most 67, counted from 1.
  for (qsizetype at = 34; at < line.size() - 1 && at < 67; ++at) {
    if (static_cast<uint8_t>(line[at]) < 0x1f) break;
    if (line[at] == ' ') line[at] = 'p';
  }
  return line;
}

TProtocolTerminals::TProtocolTerminals() = default;

bool TProtocolTerminals::Write(QByteArrayView bytes) {
  if (port_ == nullptr) return false;
  try {
    port_->Write(bytes, Deadline::After(input_timeout_ / 2 * 5));
    return true;
  } catch (const Error&) {
    return false;
  }
}

std::optional<uint8_t> TProtocolTerminals::ReadByte() {
  if (port_ == nullptr) return std::nullopt;
  try {
    const QByteArray byte = port_->ReadSome(1, Deadline::After(input_timeout_));
    if (byte.isEmpty()) return std::nullopt;
    return static_cast<uint8_t>(byte[0]);
  } catch (const Error&) {
    return std::nullopt;
  }
}

Family TProtocolTerminals::TerminalFamily() const {
  for (const char* series : {"PHL", "OPL", "DWT"}) {
    if (terminal_type.contains(series)) return Family::kOpticon;
  }
  return Family::kZebex;
}

QByteArray TProtocolTerminals::ToWire(const QByteArray& text) const {
  return TerminalFamily() == Family::kOpticon ? ToOem(FromAnsi(text)) : text;
}

QByteArray TProtocolTerminals::FromWire(const QByteArray& bytes) const {
  return TerminalFamily() == Family::kOpticon ? ToAnsi(FromOem(bytes)) : bytes;
}

int TProtocolTerminals::WakeUp() {
  last_result = 0;
  Sleep(std::chrono::milliseconds(300));  // on the replaceable clock, as every wait
  // What is left of an exchange that ended early must not pass for the answers of this one.
  if (port_ != nullptr) port_->DiscardInput();
  uint8_t reply = 0;  // keeps its value when a read times out
  const auto exchange = [&](char byte) {
    WriteByte(byte);
    if (const auto got = ReadByte()) reply = *got;
    return reply;
  };
  if (exchange(kEnq) != kAck) return last_result = -1;
  if (exchange('U') < kAck) return last_result = -1;
  if (exchange('T') != kAck) return last_result = -1;
  return last_result = 0;
}

void TProtocolTerminals::EndExchange() { WriteByte(kEsc); }

int TProtocolTerminals::Ping() {
  if (!WriteByte(kEnq)) return last_result = -1;
  return last_result = ReadByte() == kAck ? 0 : -1;
}

int TProtocolTerminals::SendCommand(const QByteArray& text) {
  last_result = 0;
  if (Ping() == -1) return -1;
  WriteByte(kStx);
  Write(text);
  WriteByte(kEtx);
  const auto reply = ReadByte();
  return last_result = reply == kAck ? 0 : reply == kNak ? -210 : -1;
}

int TProtocolTerminals::SendBytes(const QByteArray& text) {
  last_result = 0;
  for (char byte : text) {
    if (!WriteByte(byte)) return last_result = -1;
  }
  return 0;
}

int TProtocolTerminals::SendBlock(QByteArray text) {
  if (!WriteByte(static_cast<char>(text.size() & 0xff))) return last_result = -1;
  text = ToWire(text);
  const uint8_t sum = Checksum(text);
  if (SendBytes(text) < 0) return last_result = -1;
  WriteByte(static_cast<char>(sum));
  // A block that the terminal refuses or leaves unanswered did not arrive.
  return last_result = ReadByte() == kAck ? 0 : -1;
}

int TProtocolTerminals::ReceiveBlock(QByteArray& text) {
  const auto length = ReadByte();
  if (!length) return last_result = -1;
  QByteArray bytes;
  for (int i = 0; i < *length; ++i) {
    const auto byte = ReadByte();
    if (!byte) return last_result = -1;
    bytes += static_cast<char>(*byte);
  }
  const uint8_t sum = Checksum(bytes);
  text = FromWire(bytes);
  const auto check = ReadByte();
  last_result = check == sum ? 0 : -1;
  WriteByte(kAck);
  return last_result;
}

int TProtocolTerminals::ReadSystemInfo() {
  form_count = 0;
  last_result = 0;
  if (const int sent = SendCommand("RX"); sent != 0) return sent;
  last_result = -1;
  try {
    struct Lost {};
    const auto take = [&](int count) {
      QByteArray bytes;
      for (int i = 0; i < count; ++i) {
        const auto byte = ReadByte();
        if (!byte) throw Lost{};
        bytes += static_cast<char>(*byte);
      }
      return bytes;
    };
    // A byte of the later fields that does not come reads as nothing.
    const auto take_lenient = [&](int count) {
      QByteArray bytes;
      for (int i = 0; i < count; ++i) {
        if (const auto byte = ReadByte()) bytes += static_cast<char>(*byte);
      }
      return bytes;
    };
    try {
      take(1);
      for (TFormSlot& slot : slots) {
        slot.name = DropBytes(take(8), false);
        if (!slot.name.isEmpty()) ++form_count;
        slot.record_count = Decimal(DropBytes(take(5), true));
        slot.field_count = Decimal(DropBytes(take(4), true));
      }
      for (TFormSlot& slot : slots) {
        for (int* count : {&slot.unload_field_count, &slot.load_field_count}) {
          const QByteArray got = take_lenient(1);
          const auto code = static_cast<uint8_t>(got.isEmpty() ? '\xff' : got[0]);
          *count = code > 0x27 && code != 0xff ? code - 0x28 : slot.field_count;
        }
      }
      take(10);
      terminal_type = FixTypeName(DropBytes(take_lenient(8), false));
      version = DropBytes(take(8), false).replace(' ', "");
    } catch (const Lost&) {
      return last_result = -1;
    }
    const qsizetype point = version.indexOf('.');
    bool major_ok = false, minor_ok = false;
    version_major = version.left(point).toInt(&major_ok);
    version_minor = version.mid(point + 1).toInt(&minor_ok);
    if (point < 0 || !major_ok || !minor_ok) throw Error(u"bad version"_s);
    terminal_number = DropBytes(take_lenient(8), false);
    password = DropBytes(take_lenient(8), false);
    if (TerminalFamily() == Family::kOpticon) terminal_number += password;
    ram_size = Decimal(DropBytes(take_lenient(5), false));
    free_ram = Decimal(DropBytes(take_lenient(5), true));
    main_battery_bad = take_lenient(1) != "0";
    backup_battery_bad = take_lenient(1) != "0";
    take_lenient(4);
    sound_level = Decimal(DropBytes(take_lenient(1), true));
    power_off = Decimal(DropBytes(take_lenient(1), true));
    take_lenient(3);
    WriteByte(kAck);
    last_result = 0;
    if (TerminalFamily() == Family::kOpticon) {
      for (TFormSlot& slot : slots) slot.name = FromWire(slot.name);
    }
  } catch (const Error&) {
    return last_result = -99;
  }
  return last_result;
}

int TProtocolTerminals::ReadClock(ClockPart part, QByteArray& text) {
  if (const int sent = SendCommand(part == ClockPart::kDate ? "RD" : "RT"); sent != 0) return sent;
  // An answer that stops before its ETX is a clock nobody read: the caller must not set or show it.
  bool ended = false;
  const bool led = ReadByte().has_value();
  text.clear();
  for (int i = 0; i < 106 && led; ++i) {
    const auto byte = ReadByte();
    if (!byte) break;
    if (*byte == kEtx) {
      ended = true;
      break;
    }
    text += static_cast<char>(*byte);
  }
  ReadByte();
  WriteByte(kAck);
  if (!ended) text.clear();
  return last_result = ended ? 0 : -1;
}

int TProtocolTerminals::SetClock(ClockPart part, const QByteArray& text) {
  return SendCommand((part == ClockPart::kDate ? "CD" : "CT") + text);
}

int TProtocolTerminals::ReadDecoderSettings() {
  if (const int sent = SendCommand("RC"); sent != 0) return sent;
  QByteArray block;
  if (ReceiveBlock(block) == 0) decoder_settings = block;
  return last_result;
}

int TProtocolTerminals::WriteDecoderSettings() {
  if (const int sent = SendCommand("BF"); sent != 0) return sent;
  return SendBlock(decoder_settings);
}

int TProtocolTerminals::ReadPrefixSuffix() {
  if (const int sent = SendCommand("RP"); sent != 0) return sent;
  QByteArray block;
  if (ReceiveBlock(block) == 0) {
    prefix = block.mid(1, 10);
    suffix = block.mid(12, 10);
  }
  return last_result;
}

int TProtocolTerminals::WritePrefixSuffix(const QByteArray& new_prefix, const QByteArray& new_suffix) {
  const QByteArray cut_prefix = new_prefix.left(10).leftJustified(10, ' ');
  const QByteArray cut_suffix = new_suffix.left(10).leftJustified(10, ' ');
  QByteArray block;
  block += static_cast<char>(new_prefix.size() & 0xff);
  block += cut_prefix;
  block += static_cast<char>(new_suffix.size() & 0xff);
  block += cut_suffix;
  block += '\0';
  if (const int sent = SendCommand("BP"); sent != 0) return sent;
  if (SendBlock(block) >= 0) {
    prefix = cut_prefix;
    suffix = cut_suffix;
  }
  return last_result;
}

int TProtocolTerminals::StartFormRead() {
  last_result = 0;
  if (form_number > 9) return last_result = -6;
  if (Slot().name.isEmpty()) return last_result = -204;
  records.clear();
  if (Slot().record_count == 0) return last_result = -17;
  return 0;
}

int TProtocolTerminals::ReadFormData() {
  if (StartFormRead() != 0) return last_result;
  try {
    if (SendCommand("CU" + QByteArray::number(form_number)) != 0) return last_result;
    WriteByte(kEnq);
    if (ReceiveBlock(header) != 0) return last_result;
    records << header;
    Progress progress(show_progress, u"Чтение данных из терминала ...",
                      Slot().record_count * Slot().field_count + 3);
    for (int record = 0; record < Slot().record_count; ++record) {
      for (int field = 0; field < Slot().unload_field_count; ++field) {
        QByteArray block;
        if (ReceiveBlock(block) != 0) break;
        records << block;
        progress.Step();
      }
      if (last_result < 0) break;
    }
    ReadByte();
  } catch (const Error&) {
    return last_result = -99;
  }
  return last_result;
}

int TProtocolTerminals::ReadFormDataByKey() {
  if (StartFormRead() != 0) return last_result;
  try {
    QByteArray command = "GK" + QByteArray::number(form_number) + Digits(search_field_number, 2);
    const QByteArray key = ToOem(FromAnsi(search_key));
    command += static_cast<char>(key.size());
    command += key;
    if (SendCommand(command) != 0) return last_result;
    WriteByte(kEnq);
    const auto answer = ReadByte();
    if (answer != kAck) return last_result = answer == kNak ? -208 : -1;
    WriteByte(kAck);
    if (ReceiveBlock(header) != 0) return last_result;
    records << header;
    Progress progress(show_progress, u"Чтение данных из терминала ...",
                      Slot().record_count * Slot().field_count + 3);
    bool done = false;
    for (int record = 0; record <= Slot().record_count && !done; ++record) {
      for (int field = 0; field < Slot().field_count; ++field) {
        const auto lead = ReadByte();
        WriteByte(kAck);
        if (lead == kEot) {
          done = true;
          break;
        }
        if (lead != kEnq) {
          last_result = -1;
          done = true;
          break;
        }
        QByteArray block;
        if (ReceiveBlock(block) != 0 || block.startsWith(kEot)) {
          done = true;
          break;
        }
        records << block;
        progress.Step();
      }
    }
    ReadByte();
  } catch (const Error&) {
    return last_result = -99;
  }
  return last_result;
}

int TProtocolTerminals::ReadFormDataByRange() {
  if (StartFormRead() != 0) return last_result;
  const int32_t count = Slot().record_count;
  if (min_record <= 0) min_record = 1;
  if (max_record <= 0) max_record = count;
  if (min_record > count) min_record = 1;
  if (max_record > count) max_record = count;
  try {
    if (SendCommand("GL" + QByteArray::number(form_number) + Digits(min_record - 1, 6) +
                    Digits(max_record - 1, 6)) != 0) {
      return last_result;
    }
    WriteByte(kEnq);
    if (ReceiveBlock(header) != 0) return last_result;
    records << header;
    Progress progress(show_progress, u"Чтение данных из терминала ...", max_record - min_record + 3);
    for (int32_t record = min_record; record <= max_record; ++record) {
      for (int field = 0; field < Slot().field_count; ++field) {
        QByteArray block;
        if (ReceiveBlock(block) != 0) break;
        records << block;
        progress.Step();
      }
      if (last_result < 0) break;
    }
    ReadByte();
  } catch (const Error&) {
    return last_result = -99;
  }
  return last_result;
}

int TProtocolTerminals::OpenReport(ReportKind kind) {
  last_result = 0;
  cursor = 0;
  bool read = false;
  // Without the system information the slot's counts are those of another exchange.
  if (WakeUp() == 0 && ReadSystemInfo() == 0) {
    const int done = kind == ReportKind::kAll     ? ReadFormData()
                     : kind == ReportKind::kByKey ? ReadFormDataByKey()
                                                  : ReadFormDataByRange();
    read = done == 0;
  }
  EndExchange();
  if (last_result != 0 || !read) return last_result;
  const int per_record = Slot().unload_field_count;
  // A form that unloads no field cannot be cut into records: an empty report would pass for a
  // form without data.
  if (per_record <= 0) return last_result = -99;
  report_record_count = static_cast<int32_t>((records.size() - 1) / per_record);
  if (Slot().record_count > 0) cursor = 1;
  return last_result;
}

int TProtocolTerminals::NextRecord() {
  last_result = 0;
  if (cursor == 0) return last_result = -10;
  if (cursor > Slot().record_count || cursor > report_record_count) return last_result = -17;
  const int per_record = Slot().unload_field_count;
  for (int i = 1; i <= per_record && i <= 16; ++i) {
    fields[i - 1] = records.value((cursor - 1) * per_record + i);
  }
  ++cursor;
  return last_result;
}

int TProtocolTerminals::CloseReport() {
  records.clear();
  cursor = 0;
  return last_result = 0;
}

int TProtocolTerminals::OpenTable() {
  last_result = 0;
  if (cursor != 0) return last_result = -10;
  records.clear();
  table_open = true;
  return last_result;
}

int TProtocolTerminals::AddTableValue(const QByteArray& value) {
  last_result = 0;
  if (!table_open) return last_result = -10;
  records << value;
  return last_result;
}

int TProtocolTerminals::ClearTable() {
  records.clear();
  table_open = false;
  cursor = 0;
  return last_result = 0;
}

namespace {

QByteArray TableHeader(const QByteArrayList& records, const TFormSlot& slot) {
  QByteArray header = Digits(static_cast<int>(records.size() / slot.load_field_count), 5) + ' ';
  header +=
      slot.field_count <= 9 ? Digits(slot.load_field_count, 2) : QByteArray::number(slot.load_field_count);
  return header + QByteArray(2, '\0');
}

}  // namespace

int TProtocolTerminals::SendTable() {
  last_result = 0;
  if (form_number > 9) return last_result = -6;
  if (Slot().name.isEmpty()) return last_result = -204;
  if (Slot().load_field_count == 0) return last_result = -99;
  try {
    if (SendCommand("CGT" + QByteArray::number(form_number)) != 0) return last_result;
    ReadByte();
    if (SendBlock(TableHeader(records, Slot())) < 0) return last_result;
    ReadByte();
    Progress progress(show_progress, u"Запись данных в терминал ...", static_cast<int>(records.size()));
    for (const QByteArray& value : records) {
      if (SendBlock(value.left(32)) < 0) break;
      ReadByte();
      progress.Step();
    }
  } catch (const Error&) {
    return last_result = -99;
  }
  return last_result;
}

int TProtocolTerminals::SendTableEx(bool append) {
  last_result = 0;
  if (form_number > 9) return last_result = -6;
  if (Slot().load_field_count == 0) return last_result = -209;
  if (Slot().name.isEmpty()) return last_result = -204;
  try {
    if (SendCommand((append ? "CGA" : "CGT") + QByteArray::number(form_number)) != 0) return last_result;
    ReadByte();
    if (SendBlock(TableHeader(records, Slot())) < 0) return last_result;
    ReadByte();
    Progress progress(show_progress, u"Запись данных в терминал ...", static_cast<int>(records.size()));
    for (const QByteArray& value : records) {
      progress.Step();
      const QByteArray wire = ToOem(FromAnsi(value)).left(32);
      if (!WriteByte(static_cast<char>(wire.size())) || SendBytes(wire) < 0) {
        last_result = -1;
        break;
      }
      if (ReadByte() != kAck) last_result = -1;
      if (last_result < 0) break;
    }
  } catch (const Error&) {
    return last_result = -99;
  }
  return last_result;
}

int TProtocolTerminals::ClearFormData() {
  last_result = 0;
  return SendCommand("CE" + QByteArray::number(form_number));
}

int TProtocolTerminals::CheckFormsEmpty() {
  last_result = 0;
  if (WakeUp() < 0 || ReadSystemInfo() < 0) return last_result = -1;
  for (const TFormSlot& slot : slots) {
    if (slot.record_count > 0) return last_result = -203;
  }
  return last_result = 0;
}

}  // namespace tillon::terminals
