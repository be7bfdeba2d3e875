/*
 * Plays the device end of a serial protocol on a thread of its own, while the test's thread sets
 * the device up and looks at what it took. Run reads the line through Next, gathers a frame and
 * hands it to Command, which picks the exchange; the exchange then goes on with TakeBlock,
 * SendBlock, Reply and Refuse, down to Next and Put. State that both threads touch is guarded by
 * mutex_, held for short moments and not across a read or write of the port. The mutex is not
 * recursive, so code that holds it must not call Put, Reply, Refuse, FormAt or another method that
 * locks.
 */
#include "stands/terminals/data_terminal.h"

namespace tillon {
namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kEot = 0x04, kEnq = 0x05, kAck = 0x06, kBel = 0x07, kNak = 0x15,
               kEsc = 0x1b;

// The checksum of a block: the sum of its bytes modulo 256, so 80h and 81h (128 + 129 = 257) give
// 1. An empty text gives 0.
uint8_t Sum(QByteArrayView bytes) {
  unsigned sum = 0;
  for (char byte : bytes) sum += static_cast<uint8_t>(byte);
  return static_cast<uint8_t>(sum % 256);
}

// Exactly `width` bytes come out: a longer text is cut, a shorter one filled on the right.
QByteArray Padded(QByteArray text, int width, char fill) {
  return text.left(width).leftJustified(width, fill);
}
// Zeros fill on the left, so 42 in width 5 is "00042". A longer number is not cut: 100000 in width
// 5 takes six bytes and shifts what follows it in a record.
QByteArray Number(qsizetype value, int width) { return QByteArray::number(value).rightJustified(width, '0'); }

}  // namespace

DataTerminal::DataTerminal(int com, Model model, QByteArray version, int speed)
    : model_(model), version_(std::move(version)), speed_(speed) {
  if (model_ == Model::kZebex) {
    date_ = "12/31/24";
    // EAN-8 and EAN-13 whole, EAN and UPC, Code 39 in full ASCII, Codabar, ITF and Code 128 on;
    // codes of 2 to 32 characters.
    decoder_settings_ = "?300000181010000000000010020020000";
  } else {
    // Code 39, EAN, both 2 of 5, Code 128; Codabar without start and stop; EAN128 as possible.
    decoder_settings_ = "000000015500020988520000212992";
  }
  port_.LinkAsCom(com);
  // The thread starts last, since Run uses the port and the settings at once and the lines above
  // write them without the lock.
  reader_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

DataTerminal::~DataTerminal() {
  reader_.request_stop();
  // Joined here, before the members that Run uses are destroyed. The stop request ends the waits
  // in Next, which looks at it between reads of 20 ms.
  reader_.join();
}

void DataTerminal::SetForm(int slot, const Form& form) {
  const std::lock_guard lock(mutex_);
  // Replaces the whole slot, collected records and loaded table included. A slot outside 0..9
  // throws std::out_of_range.
  forms_.at(slot) = form;
}

void DataTerminal::SetTypeName(const QByteArray& name) {
  const std::lock_guard lock(mutex_);
  type_name_ = name;
}

DataTerminal::Form DataTerminal::FormAt(int slot) const {
  const std::lock_guard lock(mutex_);
  return forms_.at(slot);
}

QList<DataTerminal::Section> DataTerminal::Task() const {
  const std::lock_guard lock(mutex_);
  return task_;
}

bool DataTerminal::TaskComplete() const {
  const std::lock_guard lock(mutex_);
  return task_complete_;
}

QByteArrayList DataTerminal::Menu() const {
  const std::lock_guard lock(mutex_);
  return menu_;
}

QByteArray DataTerminal::Prefix() const {
  const std::lock_guard lock(mutex_);
  return prefix_;
}

QByteArray DataTerminal::Suffix() const {
  const std::lock_guard lock(mutex_);
  return suffix_;
}

QByteArray DataTerminal::DecoderSettings() const {
  const std::lock_guard lock(mutex_);
  return decoder_settings_;
}

bool DataTerminal::DecoderTextValid(const QByteArray& text) const {
  // Zebex: 17 bytes, each as two characters 30h..3Fh (a task file's 33 characters come with a
  // NUL in the 34th place); Opticon: three words of 10 decimal digits.
  const bool zebex = model_ == Model::kZebex;
  if (text.size() != (zebex ? 34 : 30)) return false;
  // Only a NUL in the last place is left out of the check; one elsewhere is below '0' and fails.
  for (char byte : zebex&& text.endsWith('\0') ? text.chopped(1) : text) {
    if (byte < '0' || byte > (zebex ? '?' : '9')) return false;
  }
  if (!zebex) {
    for (int word = 0; word < 3; ++word) {
      // Each word must fit 32 bits: "4294967295" passes and "4294967296" does not. The loop above
      // has made sure of digits, so the conversion cannot fail.
      if (text.mid(word * 10, 10).toULongLong() > 0xffffffffULL) return false;
    }
  }
  return true;
}

// The values are not checked here. The system record writes each in one digit, so they must stay
// within 0..9 for the record to keep its length.
void DataTerminal::SetSystem(int sound, int power_off) {
  const std::lock_guard lock(mutex_);
  sound_ = sound;
  power_off_ = power_off;
}

int DataTerminal::Sound() const {
  const std::lock_guard lock(mutex_);
  return sound_;
}

int DataTerminal::PowerOff() const {
  const std::lock_guard lock(mutex_);
  return power_off_;
}

QByteArray DataTerminal::Clock(bool date) const {
  const std::lock_guard lock(mutex_);
  return date ? date_ : time_;
}

int DataTerminal::Refused() const {
  const std::lock_guard lock(mutex_);
  return refused_;
}

void DataTerminal::CutLink(bool cut) {
  const std::lock_guard lock(mutex_);
  cut_ = cut;
}

void DataTerminal::DamageNextBlock(int skip) {
  const std::lock_guard lock(mutex_);
  // 0 spoils the very next block, 2 lets two good ones go first; SendBlock counts down to -1,
  // which means no damage is due.
  damage_ = skip;
}

// The next byte from the line, or nothing after `ms` of silence, on a port error, on a cut link or
// on a stop request. A byte that TakeSection or the menu exchange put back comes first; only the
// reader thread uses pending_, so it needs no lock.
std::optional<uint8_t> DataTerminal::Next(std::stop_token stop, int ms) {
  if (pending_) return std::exchange(pending_, std::nullopt);
  const Deadline deadline = Deadline::After(std::chrono::milliseconds(ms));
  while (!stop.stop_requested()) {
    QByteArray byte;
    try {
      // Short reads keep the loop quick to notice a cut link, however long the caller is ready to
      // wait.
      byte = port_.ReadSome(1, Deadline::After(std::chrono::milliseconds(20)), stop);
    } catch (const Error&) {
      return std::nullopt;
    }
    {
      // Nothing reaches a terminal whose cable is pulled, and the exchange it was in fails, as
      // its own time-out would end it: the driver's next exchange, once the cable is back, finds
      // the terminal waiting for a command.
      const std::lock_guard lock(mutex_);
      if (cut_) return std::nullopt;
    }
    if (!byte.isEmpty()) {
      if (speed_ != 0 && !HeardAtItsSpeed()) continue;
      return static_cast<uint8_t>(byte[0]);
    }
    if (deadline.Passed()) return std::nullopt;
  }
  return std::nullopt;
}

bool DataTerminal::FormLineFits(const QByteArray& record, bool header) const {
  // The versions are compared as bytes, not as numbers: "3.10" counts as 3 or later, "2.50" does
  // not. On such a terminal the header too must be exactly 142 bytes.
  const bool wide = model_ == Model::kOpticon && version_ >= "3";
  if (wide) return record.size() == 142;
  if (header && model_ == Model::kZebex) return record.size() == 13;
  return record.size() <= 68;
}

bool DataTerminal::HeardAtItsSpeed() const {
  try {
    return port_.PeerSpeed() == speed_;
  } catch (const Error&) {
    return false;
  }
}

void DataTerminal::Put(QByteArrayView bytes) {
  {
    // The lock is given up before the write, which may take up to a second, so that the test's
    // calls are not held up by the port.
    const std::lock_guard lock(mutex_);
    if (cut_) return;
  }
  try {
    port_.Write(bytes, Deadline::After(std::chrono::seconds(1)));
  } catch (const Error&) {
  }
}

void DataTerminal::Reply(int count) { Put(QByteArray(count, kAck)); }

void DataTerminal::Refuse() {
  {
    const std::lock_guard lock(mutex_);
    // Counted before NAK goes out, so whoever hears the NAK finds it in Refused().
    ++refused_;
  }
  Put(QByteArray(1, kNak));
}

// The main loop waits for the first byte of an exchange; silence just starts the wait again. ENQ,
// 'U' and 'T' are answered at once, ESC is passed over, and STX opens a command.
void DataTerminal::Run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    const auto byte = Next(stop, 100);
    if (!byte) continue;
    switch (*byte) {
      case kEnq: Reply(1); break;
      case 'U': Put(QByteArray(1, kBel)); break;
      case 'T': Reply(1); break;
      case kEsc: break;
      case kStx: {
        QByteArray command;
        std::optional<uint8_t> next;
        // A command ends at ETX. Silence within it, or a byte other than ETX after 300, refuses
        // the frame.
        while ((next = Next(stop)) && *next != kEtx && command.size() < 300)
          command += static_cast<char>(*next);
        if (!next || *next != kEtx) {
          Refuse();
          break;
        }
        Command(command, stop);
        break;
      }
      default: {
        const std::lock_guard lock(mutex_);
        // Counted without a NAK, unlike Refuse, which would also lock mutex_ a second time here.
        ++refused_;  // a byte out of any exchange
      }
    }
  }
}

// The length travels in one byte, so a text must not exceed 255 bytes. The checksum covers the
// text and not the length: "12" goes as 02h 31h 32h 63h. Silence counts as no ACK and gives false.
bool DataTerminal::SendBlock(const QByteArray& text, std::stop_token stop) {
  QByteArray bytes(1, static_cast<char>(text.size()));
  bytes += text;
  uint8_t sum = Sum(text);
  {
    const std::lock_guard lock(mutex_);
    // An exclusive or with a value other than zero changes the sum for certain, whatever the text.
    if (damage_ == 0) sum ^= 0x5a;
    if (damage_ >= 0) --damage_;
  }
  bytes += static_cast<char>(sum);
  Put(bytes);
  return Next(stop) == kAck;
}

// `length` is the length byte when the caller has already read it to tell a block from ENQ or ESC.
// Silence before or within the text gives nothing and sends no NAK.
std::optional<QByteArray> DataTerminal::TakeBlock(std::stop_token stop, std::optional<uint8_t> length) {
  if (!length) length = Next(stop);
  if (!length) return std::nullopt;
  QByteArray text;
  for (int i = 0; i < *length; ++i) {
    const auto byte = Next(stop);
    if (!byte) return std::nullopt;
    text += static_cast<char>(*byte);
  }
  const auto sum = Next(stop);
  // An empty optional differs from any sum, so a missing checksum byte is refused like a wrong
  // one.
  if (sum != Sum(text)) {
    Refuse();
    return std::nullopt;
  }
  return text;
}

QByteArray DataTerminal::SystemInfo() const {
  const std::lock_guard lock(mutex_);
  // The record travels between STX and ETX: 200 bytes of slots, then type, version and number.
  QByteArray info(1, kStx);
  // The slots take 10 × (8 + 5 + 4) = 170 bytes, the field counts below 10 × 2 = 20 and the filler
  // 10, which makes the 200. An empty slot has FFh for its name.
  for (const Form& form : forms_) {
    info += form.name.isEmpty() ? QByteArray(8, '\xff') : Padded(form.name, 8, '\xff');
    info += Number(form.records.size(), 5) + Number(form.fields, 4);
  }
  for (const Form& form : forms_) {
    // A count is sent as one character offset by 28h, so 3 fields go as 2Bh; 0 goes as FFh.
    info += form.unload_fields > 0 ? static_cast<char>(form.unload_fields + 0x28) : '\xff';
    info += form.load_fields > 0 ? static_cast<char>(form.load_fields + 0x28) : '\xff';
  }
  info += QByteArray(10, '\xff');
  const QByteArray type =
      !type_name_.isEmpty() ? type_name_ : QByteArray(model_ == Model::kOpticon ? "PHL2700" : "PDx-10");
  info += Padded(type, 8, '\xff');
  info += Padded(version_, 8, ' ');
  info += Padded("0001", 8, '\xff');
  info += Padded("", 8, '\xff');
  info += "00512" + QByteArray("00256");
  info += "00";
  info += QByteArray(4, '0');
  info += Number(sound_, 1) + Number(power_off_, 1);
  info += QByteArray(2, '0') + kEtx;
  return info;
}

void DataTerminal::SendRecords(int slot, std::stop_token stop, qsizetype first, qsizetype last) {
  // A copy, so that the test may change the form during the transfer and the lock need not be held
  // while waiting for the line.
  const Form form = FormAt(slot);
  if (last < 0) last = form.records.size() - 1;
  // The range must lie wholly within the records and is not clipped: of 5 records, 0 to 4 goes and
  // 0 to 5 is refused. A form without records is refused too, since `last` then stays -1.
  if (first < 0 || first > last || last >= form.records.size()) return Refuse();
  Reply(1);
  if (Next(stop) != kEnq) return;
  if (!SendBlock(form.name, stop)) return;
  // Nothing marks where a record ends; the receiver has to count the values.
  for (const QByteArrayList& record : form.records.mid(first, last - first + 1)) {
    for (const QByteArray& value : record) {
      if (!SendBlock(value, stop)) return;
    }
  }
  Put(QByteArray(1, kEot));
}

void DataTerminal::SendByKey(int slot, int field, const QByteArray& key, std::stop_token stop) {
  const Form form = FormAt(slot);
  Reply(1);
  if (Next(stop) != kEnq) return;
  Reply(1);
  if (Next(stop) != kAck) return;
  if (!SendBlock(form.name, stop)) return;
  for (const QByteArrayList& record : form.records) {
    // value() gives an empty text for a field past the end of the record, so an empty key also
    // matches records that lack the field. When nothing matches, EOT follows the form's name.
    if (record.value(field) != key) continue;
    for (const QByteArray& value : record) {
      Put(QByteArray(1, kEnq));
      if (Next(stop) != kAck || !SendBlock(value, stop)) return;
    }
  }
  Put(QByteArray(1, kEot));
  if (Next(stop) != kAck) return;
  Put(QByteArray(1, kEot));
}

// Loads a table in two steps: a 10-byte header with the counts, then records × fields values. With
// "00003" in its first five bytes and "02" at offset 6 it announces 6 values. They are gathered
// apart, so a transfer that breaks off leaves the form's table as it was.
void DataTerminal::TakeTable(const QByteArray& command, int slot, std::stop_token stop) {
  Reply(2);
  const auto header = TakeBlock(stop);
  if (!header || header->size() != 10) {
    if (header) Refuse();
    return;
  }
  Reply(2);
  bool records_ok = false, fields_ok = false;
  const int records = header->left(5).toInt(&records_ok);
  const int fields = header->mid(6, 2).toInt(&fields_ok);
  if (!records_ok || !fields_ok) return Refuse();
  // Opticon terminals from version 2 take the values without a checksum and answer each once.
  const bool bare = model_ == Model::kOpticon && version_ >= "2";
  QByteArrayList values;
  for (int i = 0; i < records * fields; ++i) {
    std::optional<QByteArray> value;
    if (bare) {
      const auto length = Next(stop);
      if (!length) return;
      value.emplace();
      for (int j = 0; j < *length; ++j) {
        const auto byte = Next(stop);
        if (!byte) return;
        *value += static_cast<char>(*byte);
      }
    } else {
      value = TakeBlock(stop);
    }
    if (!value) return;
    values << *value;
    // A whole table is kept before its last value is answered, so that whoever hears the answer
    // finds it kept.
    if (i + 1 == records * fields) Keep(command, slot, values);
    Reply(bare ? 1 : 2);
  }
  // With no values the loop does not run, so the table is kept here: "CGT" then empties it and
  // "CGA" leaves it alone.
  if (records * fields == 0) Keep(command, slot, values);
}

void DataTerminal::Keep(const QByteArray& command, int slot, const QByteArrayList& values) {
  const std::lock_guard lock(mutex_);
  Form& form = forms_[slot];
  // "CGA" adds to the values already there; the other command that gets here, "CGT", replaces
  // them.
  if (!command.startsWith("CGA")) form.table.clear();
  form.table += values;
}

void DataTerminal::TakeSection(const QByteArray& command, int replies, std::stop_token stop) {
  {
    const std::lock_guard lock(mutex_);
    if (command == "CGS") {
      task_.clear();
      task_complete_ = false;
    }
    // "CGS" starts the task afresh. Other sections join only a task that is begun and not yet
    // complete; outside one, they are still taken and answered, and a form description still
    // changes its slot.
    if (command == "CGS" || (!task_.isEmpty() && !task_complete_)) task_ << Section{command, {}};
  }
  const bool in_task = [&] {
    const std::lock_guard lock(mutex_);
    return !task_.isEmpty() && task_.back().command == command && !task_complete_;
  }();
  QByteArrayList records;
  while (true) {
    const auto lead = Next(stop);
    if (!lead) break;
    // The first byte of a record is its length, so 05h and 1Bh here mean ENQ and ESC, not records
    // of 5 or 27 bytes. The byte is put back for Run to handle.
    if (*lead == kEnq || *lead == kEsc) {
      pending_ = lead;
      break;
    }
    const auto record = TakeBlock(stop, lead);
    if (!record) break;
    // A form description holds lines of up to 68 characters, or of 142 on an Opticon terminal
    // from version 3; its header is 13 characters on a Zebex terminal.
    if (command.startsWith("CF") && command.size() == 3 && !FormLineFits(*record, records.isEmpty())) {
      Refuse();
      // The section stays open after the NAK, so the line can be sent again; a refused header
      // leaves `records` empty, and the next line is judged as the header.
      continue;
    }
    records << *record;
    {
      // Kept before the record is answered, so that what the driver saw acknowledged is here.
      const std::lock_guard lock(mutex_);
      if (in_task) task_.back().records = records;
      if (command.startsWith("CF") && command.size() == 3) {
        // Command lets only characters from '0' up through, so the remainder is within 0..9: "CF3"
        // fills slot 3, and "CFA" (17) slot 7.
        Form& form = forms_[(command[2] - '0') % 10];
        form.name = records[0].left(8).trimmed();
        // Worked out anew after each line: a header and three lines so far make 3 fields. The
        // collected records go, as they belong to the former description; the loaded table stays.
        form.fields = form.unload_fields = form.load_fields = static_cast<int>(records.size() - 1);
        form.records.clear();
      }
    }
    Reply(replies);
  }
}

void DataTerminal::Command(const QByteArray& command, std::stop_token stop) {
  // The slot digit at place `at`, or -1 when the command is too short. Other characters give
  // numbers outside 0..9, so the range must be checked before FormAt, which throws on them.
  const auto slot_of = [&](qsizetype at) { return command.size() > at ? command[at] - '0' : -1; };
  if (command == "RX") {
    Reply(1);
    Put(SystemInfo());
    if (Next(stop) != kAck) Refuse();
  } else if (command == "RD" || command == "RT") {
    Reply(1);
    Put(QByteArray(1, kStx) + Clock(command == "RD") + kEtx + kEtx);
    if (Next(stop) != kAck) Refuse();
  } else if ((command.startsWith("CD") || command.startsWith("CT")) && command.size() == 10) {
    {
      const std::lock_guard lock(mutex_);
      (command[1] == 'D' ? date_ : time_) = command.mid(2);
    }
    Reply(1);
  } else if ((command.startsWith("CV") || command.startsWith("CP")) && command.size() == 3 &&
             command[2] >= '0' && command[2] <= (command[1] == 'V' ? '3' : '4')) {
    {
      const std::lock_guard lock(mutex_);
      (command[1] == 'V' ? sound_ : power_off_) = command[2] - '0';
    }
    // What was set is stored before the ACK, so a driver that has heard it can read the new value
    // back.
    Reply(1);
  } else if (command.startsWith("CU") && command.size() == 3 && slot_of(2) >= 0 && slot_of(2) <= 9 &&
             !FormAt(slot_of(2)).name.isEmpty()) {
    SendRecords(slot_of(2), stop);
  } else if (command.startsWith("GK") && command.size() >= 6 && slot_of(2) >= 0 && slot_of(2) <= 9 &&
             !FormAt(slot_of(2)).name.isEmpty() && command.size() == 6 + static_cast<uint8_t>(command[5])) {
    bool field_ok = false;
    const int field = command.mid(3, 2).toInt(&field_ok);
    if (!field_ok || field < 1) return Refuse();
    SendByKey(slot_of(2), field - 1, command.mid(6), stop);
  } else if (command.startsWith("GL") && command.size() == 15 && slot_of(2) >= 0 && slot_of(2) <= 9 &&
             !FormAt(slot_of(2)).name.isEmpty()) {
    bool first_ok = false, last_ok = false;
    const int first = command.mid(3, 6).toInt(&first_ok);
    const int last = command.mid(9, 6).toInt(&last_ok);
    if (!first_ok || !last_ok) return Refuse();
    SendRecords(slot_of(2), stop, first, last);
  } else if (command.startsWith("CE") && command.size() == 3 && slot_of(2) >= 0 && slot_of(2) <= 9) {
    {
      const std::lock_guard lock(mutex_);
      forms_[slot_of(2)].records.clear();
    }
    Reply(1);
  } else if (command == "BP" || command == "BF") {
    Reply(1);
    const auto block = TakeBlock(stop);
    if (!block) return;
    if (command == "BP" && block->size() != 23) return Refuse();
    if (command == "BF" && !DecoderTextValid(*block)) return Refuse();
    {
      const std::lock_guard lock(mutex_);
      if (command == "BF") {
        decoder_settings_ = *block;
      } else {
        // The 23 bytes are a length, ten of prefix, a length, ten of suffix and a last byte. The
        // lengths are not read: the ten bytes are kept with their padding, and "RP" works the
        // lengths out again from the trimmed texts.
        prefix_ = block->mid(1, 10);
        suffix_ = block->mid(12, 10);
      }
    }
    Reply(1);
  } else if (command == "RC" || command == "RP") {
    Reply(1);
    QByteArray block;
    {
      const std::lock_guard lock(mutex_);
      block = command == "RC"
                  ? decoder_settings_
                  : static_cast<char>(prefix_.trimmed().size()) + Padded(prefix_, 10, ' ') +
                        static_cast<char>(suffix_.trimmed().size()) + Padded(suffix_, 10, ' ') + '\0';
    }
    SendBlock(block, stop);
  } else if ((command.startsWith("CGT") || command.startsWith("CGA")) && command.size() == 4 &&
             slot_of(3) >= 0 && slot_of(3) <= 9 && !FormAt(slot_of(3)).name.isEmpty()) {
    TakeTable(command, slot_of(3), stop);
  } else if (command == "CGS" || command == "CGV" || command == "CGC" ||
             (command.startsWith("CF") && command.size() == 3 && slot_of(2) >= 0) ||
             (command.startsWith("CGP") && command.size() == 4 && slot_of(3) >= 0)) {
    Reply(2);
    TakeSection(command, 2, stop);
  } else if (command == "GW0" && model_ == Model::kOpticon) {
    Reply(2);
    QByteArrayList blocks;
    while (true) {
      const auto lead = Next(stop);
      if (!lead) break;
      if (*lead == kEnq || *lead == kEsc) {
        pending_ = lead;
        break;
      }
      const auto block = TakeBlock(stop, lead);
      if (!block) break;
      blocks << *block;
      {
        const std::lock_guard lock(mutex_);
        // Updated with each block before its answer, so Menu() can show a menu still being
        // written; the former one stays until the first block arrives.
        menu_ = blocks;
      }
      Reply(2);
    }
  } else if (command == "CGF") {
    {
      const std::lock_guard lock(mutex_);
      // Only a task that began with "CGS" is completed, but the command is answered either way.
      if (!task_.isEmpty() && task_.front().command == "CGS") {
        task_complete_ = true;
        task_ << Section{command, {}};
      }
    }
    Reply(2);
  } else {
    Refuse();
  }
}

}  // namespace tillon
