// A fault at every byte of an upload, in either direction: a table loaded into a Zebex terminal
// (values in checked blocks) and into an Opticon terminal from version 2 (bare values), a file put
// into an Opticon terminal and a task loaded into a Zebex terminal, while the cable drops, damages
// or repeats the n-th byte that the host or the terminal sends, or goes silent from there on. For
// every case: a result of 0 means the terminal holds exactly what was sent, save what no check of
// the link can see (a changed byte in a command text, a bare value or a file chunk), a failure
// carries its code, the exchange ends (the terminal below never keeps a read waiting), and the
// next upload over a sound cable goes through and leaves the terminal holding the new data.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "devices/terminals/terminal_link.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::terminals {
namespace {

using namespace Qt::StringLiterals;

enum class Kind { kDrop, kFlip, kRepeat, kCut };
constexpr const char* kKindNames[] = {"drop", "flip", "repeat", "cut"};
enum class Side { kHost, kTerminal };

struct ByteFault {
  Side side;
  Kind kind;
  int64_t at;  // among the bytes that `side` sends
};

// A terminal in memory that keeps forms' tables and files as a terminal does: a table once all its
// values came, a file once its EOT came, each before the answer that ends its transfer. It runs on
// a thread of its own, but only while the host waits for it, so that no case depends on timing:
// the host's read finds nothing exactly when the terminal waits for a byte that has not been sent,
// and then the terminal's wait ends as well (both saw the line silent for a time-out).
class MemoryTerminal final : public Stream {
 public:
  enum class Model { kZebex, kOpticon };

  explicit MemoryTerminal(Model model) : model_(model) {
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }
  ~MemoryTerminal() override {
    {
      const std::lock_guard lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
  }

  // The cable of the next exchanges; none: a sound one.
  void SetFault(std::optional<ByteFault> fault) {
    const std::lock_guard lock(mutex_);
    fault_ = fault;
    sent_ = {0, 0};
    host_bytes_.clear();
  }
  // Whether the faulted byte of the host came to the terminal inside a command's text.
  bool FaultInCommand() {
    const std::lock_guard lock(mutex_);
    return fault_in_command_;
  }
  // What the host sent since the fault was set, before any fault.
  QByteArray HostBytes() {
    const std::lock_guard lock(mutex_);
    return host_bytes_;
  }
  // What each side sent since the fault was set.
  std::array<int64_t, 2> Sent() {
    const std::lock_guard lock(mutex_);
    return sent_;
  }
  // Time passes before the next call: the terminal gives up what it waited for and is idle again.
  void Pause() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] { return waiting_ && input_.empty(); });
      if (idle_) break;
      silence_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !silence_; });
    }
    output_.clear();
  }

  QByteArrayList Table(int slot) {
    const std::lock_guard lock(mutex_);
    return tables_[slot];
  }
  void SetTable(int slot, QByteArrayList values) {
    const std::lock_guard lock(mutex_);
    tables_[slot] = std::move(values);
  }
  // The task last loaded, its decoder settings, prefix and suffix and its trailing table, as text.
  QByteArray Task() {
    const std::lock_guard lock(mutex_);
    QByteArray text = "BF " + decoder_settings_.toHex() + "\nBP " + prefix_suffix_.toHex() + '\n';
    for (const auto& [command, records] : task_) text += command + ": " + records.join('|').toHex() + '\n';
    text += task_complete_ ? "complete\n" : "incomplete\n";
    return text + "table " + tables_[1].join('|');
  }
  QByteArray File(const QByteArray& name) {
    const std::lock_guard lock(mutex_);
    return files_.value(name, "(no file)");
  }
  void SetFile(const QByteArray& name, const QByteArray& content) {
    const std::lock_guard lock(mutex_);
    files_[name] = content;
  }

  void Write(QByteArrayView bytes, Deadline, std::stop_token) override {
    {
      const std::lock_guard lock(mutex_);
      for (const char byte : bytes) Pass(Side::kHost, byte, input_);
    }
    changed_.notify_all();
  }
  QByteArray ReadSome(qsizetype, Deadline, std::stop_token) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !output_.empty() || (waiting_ && input_.empty()); });
    if (output_.empty()) {
      silence_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !silence_; });
      return {};
    }
    const char byte = output_.front();
    output_.pop_front();
    return QByteArray(1, byte);
  }
  void DiscardInput() override {
    const std::lock_guard lock(mutex_);
    output_.clear();
  }
  void Close() override {}

 private:
  void Pass(Side side, char byte, std::deque<char>& to) {
    const int64_t index = sent_[static_cast<int>(side)]++;
    if (side == Side::kHost) host_bytes_ += byte;
    if (!fault_ || fault_->side != side) {
      to.push_back(byte);
      return;
    }
    if (fault_->kind == Kind::kCut && index >= fault_->at) return;
    if (index == fault_->at && side == Side::kHost) faulted_position_ = received_ + to.size();
    if (index != fault_->at) {
      to.push_back(byte);
    } else if (fault_->kind == Kind::kFlip) {
      to.push_back(static_cast<char>(byte ^ (1 << (index % 8))));
    } else if (fault_->kind == Kind::kRepeat) {
      to.insert(to.end(), 2, byte);
    }
  }

  void Put(QByteArrayView bytes) {
    {
      const std::lock_guard lock(mutex_);
      for (const char byte : bytes) Pass(Side::kTerminal, byte, output_);
    }
    changed_.notify_all();
  }
  void Ack() { Put(QByteArray(1, kAck)); }

  // The next byte from the host, or none when the line stays silent (or the terminal ends).
  std::optional<uint8_t> Next(bool idle = false) {
    if (pending_) return std::exchange(pending_, std::nullopt);
    std::unique_lock lock(mutex_);
    if (input_.empty()) {
      waiting_ = true;
      idle_ = idle;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !input_.empty() || silence_ || ending_; });
      waiting_ = idle_ = false;
      if (silence_ || ending_) {
        silence_ = false;
        changed_.notify_all();
        return std::nullopt;
      }
    }
    const char byte = input_.front();
    input_.pop_front();
    ++received_;
    return static_cast<uint8_t>(byte);
  }
  std::optional<QByteArray> Bytes(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
      const auto byte = Next();
      if (!byte) return std::nullopt;
      bytes += static_cast<char>(*byte);
    }
    return bytes;
  }
  // A block of a length byte, the text and its checksum; a wrong checksum is refused with NAK.
  std::optional<QByteArray> Block() {
    const auto length = Next();
    if (!length) return std::nullopt;
    const auto text = Bytes(*length);
    if (!text) return std::nullopt;
    const auto sum = Next();
    if (!sum) return std::nullopt;
    if (*sum != Checksum(*text)) {
      Put(QByteArray(1, kNak));
      return std::nullopt;
    }
    return text;
  }

  void Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
      {
        const std::lock_guard lock(mutex_);
        if (ending_) return;
      }
      const auto byte = Next(true);
      if (byte == kEnq || byte == 'T') {
        Ack();
      } else if (byte == 'U') {
        Put("\x07");
      } else if (byte == kStx) {
        QByteArray command;
        std::optional<uint8_t> next;
        while ((next = Next()) && *next != kEtx && command.size() < 300) {
          command += static_cast<char>(*next);
          const std::lock_guard lock(mutex_);
          // The faulted byte (or, when it was dropped, the one in its place) is in the text.
          fault_in_command_ = fault_in_command_ || (faulted_position_ && *faulted_position_ + 1 == received_);
        }
        if (next != kEtx) {
          Put(QByteArray(1, kNak));
          continue;
        }
        Command(command);
      }
      // Any other byte is out of every exchange and ignored.
    }
  }

  void Command(const QByteArray& command) {
    const int slot = command.size() == 4 ? command[3] - '0' : -1;
    if ((command.startsWith("CGT") || command.startsWith("CGA")) && slot >= 0 && slot <= 9) {
      Put(QByteArray(2, kAck));
      TakeTable(slot, command.startsWith("CGA"));
    } else if ((command == "GNI" || command == "GNA") && model_ == Model::kOpticon) {
      Ack();
      TakeFile(command == "GNA");
    } else if (command == "RX") {
      Ack();
      Put(SystemInfo());
      Next();  // the host's ACK
    } else if (command == "BF" || command == "BP") {
      Ack();
      const auto block = Block();
      if (!block) return;
      if (block->size() != (command == "BF" ? 34 : 23)) {
        Put(QByteArray(1, kNak));
        return;
      }
      {
        const std::lock_guard lock(mutex_);
        (command == "BF" ? decoder_settings_ : prefix_suffix_) = *block;
      }
      Ack();
    } else if (command == "CGS" || command == "CGV" || command == "CGC" ||
               (command.startsWith("CF") && command.size() == 3) ||
               (command.startsWith("CGP") && command.size() == 4)) {
      Put(QByteArray(2, kAck));
      TakeSection(command);
    } else if (command == "CGF") {
      {
        const std::lock_guard lock(mutex_);
        if (!task_.isEmpty() && !task_complete_) task_complete_ = true;
      }
      Put(QByteArray(2, kAck));
    } else {
      Put(QByteArray(1, kNak));
    }
  }

  void TakeTable(int slot, bool append) {
    const auto header = Block();
    if (!header) return;
    bool records_ok = false, fields_ok = false;
    const int records = header->left(5).toInt(&records_ok);
    const int fields = header->mid(6, 2).toInt(&fields_ok);
    if (header->size() != 10 || !records_ok || !fields_ok) {
      Put(QByteArray(1, kNak));
      return;
    }
    Put(QByteArray(2, kAck));
    // Opticon terminals from version 2 take bare values and answer each once.
    const bool bare = model_ == Model::kOpticon;
    QByteArrayList values;
    for (int i = 0; i < records * fields; ++i) {
      std::optional<QByteArray> value;
      if (bare) {
        const auto length = Next();
        if (!length) return;
        value = Bytes(*length);
      } else {
        value = Block();
      }
      if (!value) return;
      values << *value;
      if (i + 1 == records * fields) {
        const std::lock_guard lock(mutex_);
        if (!append) tables_[slot].clear();
        tables_[slot] += values;
      }
      Put(QByteArray(bare ? 1 : 2, kAck));
    }
  }

  // The system record of a Zebex terminal holding no data: ten empty slots, counts, type, version.
  static QByteArray SystemInfo() {
    QByteArray info(1, kStx);
    for (int slot = 0; slot < 10; ++slot) info += QByteArray(8, '\xff') + "00000" + "0000";
    info += QByteArray(20, '\xff') + QByteArray(10, '\xff');
    info += QByteArray("PDx-10").leftJustified(8, '\xff') + QByteArray("3.10").leftJustified(8, ' ');
    info += QByteArray("0001").leftJustified(8, '\xff') + QByteArray(8, '\xff');
    return info + "0051200256" + "00" + "0000" + "21" + "00" + kEtx;
  }

  // The records of a task section, each answered twice, up to the ENQ of the next command.
  void TakeSection(const QByteArray& command) {
    {
      const std::lock_guard lock(mutex_);
      if (command == "CGS") task_.clear(), task_complete_ = false;
      if (task_.isEmpty() && command != "CGS") return;
      task_ << qMakePair(command, QByteArrayList());
    }
    while (true) {
      const auto lead = Next();
      if (!lead) return;
      if (*lead == kEnq || *lead == kEsc) {
        pending_ = lead;
        return;
      }
      const auto length = *lead;
      const auto text = Bytes(length);
      if (!text) return;
      const auto sum = Next();
      if (!sum) return;
      // A form's header is 13 characters and its lines at most 68.
      const bool form = command.startsWith("CF");
      if (*sum != Checksum(*text) ||
          (form && (task_.back().second.isEmpty() ? text->size() != 13 : text->size() > 68))) {
        Put(QByteArray(1, kNak));
        return;
      }
      {
        const std::lock_guard lock(mutex_);
        task_.back().second << *text;
      }
      Put(QByteArray(2, kAck));
    }
  }

  void TakeFile(bool append) {
    const auto name = Block();
    if (!name) return;
    Ack();
    QByteArray content;
    while (true) {
      const auto lead = Next();
      if (lead == kStx) {
        const auto count = Next();
        if (!count) return;
        const auto chunk = Bytes(*count);
        if (!chunk) return;
        content += *chunk;
        Ack();
      } else if (lead == kEot) {
        {
          const std::lock_guard lock(mutex_);
          if (append) content.prepend(files_.value(*name));
          files_[*name] = content;
        }
        Ack();
        return;
      } else {
        return;
      }
    }
  }

  const Model model_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<char> input_, output_;
  bool waiting_ = false, idle_ = false, silence_ = false, ending_ = false;
  std::optional<ByteFault> fault_;
  std::array<int64_t, 2> sent_{0, 0};
  QByteArray host_bytes_;
  std::array<QByteArrayList, 10> tables_;
  QHash<QByteArray, QByteArray> files_;
  QList<QPair<QByteArray, QByteArrayList>> task_;
  bool task_complete_ = false;
  QByteArray decoder_settings_, prefix_suffix_;
  std::optional<uint8_t> pending_;  // a byte read ahead by a section, for the main loop
  int64_t received_ = 0;            // bytes the terminal took from the line
  std::optional<int64_t> faulted_position_;
  bool fault_in_command_ = false;
  std::jthread thread_;  // last: it ends before the members it uses
};

using Model = MemoryTerminal::Model;

// One kind of upload: what it sends, how it is started and what the terminal then holds.
struct Upload {
  const char* name;
  Model model;
  // Starts the upload of data set `set` (0: the faulted one, 1: the next) and gives its result.
  std::function<int(TProtocolTerminals&, int set)> run;
  std::function<QByteArray(MemoryTerminal&)> held;
  // What the terminal must hold after a successful upload of set `set`; none: what it holds after
  // one over a sound cable.
  std::function<QByteArray(int set)> expected;
  // Whether a fault of the host's byte could leave the terminal holding `held` unseen by either
  // side: none can where every value carries a checksum.
  std::function<bool(const QByteArray& held, const QByteArray& expected, Kind kind)> unseen;
};

bool Checked(const QByteArray&, const QByteArray&, Kind) { return false; }

// Bare values: a byte changed inside one, and in the last one also a byte repeated or a length
// changed, since the terminal then ends the table early and the stray bytes follow no value.
bool OneBareValueChanged(const QByteArray& held, const QByteArray& expected, Kind kind) {
  const QByteArrayList got = held.split('|'), due = expected.split('|');
  if (got.size() != due.size()) return false;
  int changed = 0, last = -1;
  for (qsizetype i = 0; i < got.size(); ++i) {
    if (got[i] != due[i]) ++changed, last = static_cast<int>(i);
  }
  if (changed != 1) return false;
  if (kind == Kind::kFlip) return got[last].size() == due[last].size() || last == got.size() - 1;
  return kind == Kind::kRepeat && last == got.size() - 1;
}

// File chunks: a byte changed inside one; a byte added or lost breaks the framing.
bool OneChunkByteChanged(const QByteArray& held, const QByteArray& expected, Kind kind) {
  return kind == Kind::kFlip && held.size() == expected.size();
}

QByteArrayList TableValues(int set) {
  QByteArrayList values;
  for (int i = 0; i < 6; ++i) values << (set == 0 ? "46000" : "48200") + QByteArray::number(i * 7 + set);
  return values;
}

QByteArray FileContent(int set) {
  QByteArray content;
  for (int i = 0; i < 600; ++i) content += static_cast<char>((set == 0 ? 'a' : 'A') + i % 23);
  return content;
}

std::unique_ptr<TProtocolTerminals> Link(Model model) {
  auto link = std::make_unique<TProtocolTerminals>();
  link->terminal_type = model == Model::kZebex ? "PDx-10" : "PHL2700";
  link->slots[1] = {.name = "GOODS", .field_count = 2, .unload_field_count = 2, .load_field_count = 2};
  link->form_number = 1;
  return link;
}

int LoadTable(TProtocolTerminals& link, int set, bool bare) {
  link.ClearTable();
  link.OpenTable();
  for (const QByteArray& value : TableValues(set)) link.AddTableValue(value);
  return bare ? link.SendTableEx(false) : link.SendTable();
}

struct Tally {
  int cases = 0, failed = 0, unseen = 0;
};

// What each side sends in an upload over a sound cable, and what the terminal then holds.
struct Measure {
  std::array<int64_t, 2> counts{};
  std::array<QByteArray, 2> due;
};

Measure Measured(const Upload& upload) {
  Measure measure;
  for (const int set : {1, 0}) {
    MemoryTerminal terminal(upload.model);
    terminal.SetFault(std::nullopt);
    const auto link = Link(upload.model);
    link->AttachPort(&terminal);
    EXPECT_EQ(upload.run(*link, set), 0) << upload.name;
    measure.due[set] = upload.held(terminal);
    if (upload.expected) {
      EXPECT_EQ(measure.due[set], upload.expected(set)) << upload.name;
    }
    measure.counts = terminal.Sent();
  }
  return measure;
}

void CheckCase(const Upload& upload, const Measure& measure, const ByteFault& fault, Tally& tally) {
  const std::string name = std::string(upload.name) + ": " + kKindNames[static_cast<int>(fault.kind)] +
                           (fault.side == Side::kHost ? " host" : " terminal") + " byte " +
                           std::to_string(fault.at);
  ++tally.cases;
  MemoryTerminal terminal(upload.model);
  terminal.SetTable(1, {"old", "table"});
  terminal.SetFile("DATA.TXT", "the old file");
  terminal.SetFault(fault);
  const auto link = Link(upload.model);
  link->AttachPort(&terminal);
  const int result = upload.run(*link, 0);
  EXPECT_EQ(link->last_result, result) << name;
  terminal.SetFault(std::nullopt);
  terminal.Pause();
  const QByteArray held = upload.held(terminal);
  if (result != 0) {
    ++tally.failed;
    EXPECT_TRUE(result == -1 || result == -210 || result == -202 || result == -203 || result == -32)
        << name << ": failed with " << result;
  } else if (held != measure.due[0]) {
    // Only what no check of the link covers may pass unseen: command texts travel without one.
    const bool unseen = fault.side == Side::kHost &&
                        (terminal.FaultInCommand() || upload.unseen(held, measure.due[0], fault.kind));
    tally.unseen += unseen ? 1 : 0;
    EXPECT_TRUE(unseen) << name << ": reported loaded, but the terminal holds \"" << held.toStdString()
                        << "\"";
  }
  EXPECT_EQ(upload.run(*link, 1), 0) << name << ": the next upload failed";
  EXPECT_EQ(upload.held(terminal), measure.due[1]) << name << ": the next upload";
}

void RunSweep(const Upload& upload) {
  const Measure measure = Measured(upload);
  const SweepSample sample(std::string("terminal uploads: ") + upload.name);
  Tally tally;
  for (const Side side : {Side::kHost, Side::kTerminal}) {
    for (const Kind kind : {Kind::kDrop, Kind::kFlip, Kind::kRepeat, Kind::kCut}) {
      const int series = static_cast<int>(side) * 4 + static_cast<int>(kind);
      for (int64_t at = 0; at < measure.counts[static_cast<int>(side)]; ++at) {
        if (sample.Takes(at, series)) CheckCase(upload, measure, {side, kind, at}, tally);
      }
    }
  }
  std::cout << "[ terminal uploads ] " << upload.name << ": " << tally.cases << " cases ("
            << sample.Describe() << ") over " << measure.counts[0] << " host and " << measure.counts[1]
            << " terminal bytes: " << tally.failed << " failed, " << tally.unseen
            << " changed a byte that no check covers\n";
}

QByteArray Joined(const QByteArrayList& values) { return values.join('|'); }

TEST(TerminalUploadFaults, ATableLoadedInCheckedBlocksIsReportedOnlyWhenTheTerminalHoldsIt) {
  RunSweep({.name = "table in blocks",
            .model = Model::kZebex,
            .run = [](TProtocolTerminals& link, int set) { return LoadTable(link, set, false); },
            .held = [](MemoryTerminal& terminal) { return Joined(terminal.Table(1)); },
            .expected = [](int set) { return Joined(TableValues(set)); },
            .unseen = Checked});
}

TEST(TerminalUploadFaults, ATableLoadedInBareValuesIsReportedOnlyWhenTheTerminalHoldsIt) {
  RunSweep({.name = "table in bare values",
            .model = Model::kOpticon,
            .run = [](TProtocolTerminals& link, int set) { return LoadTable(link, set, true); },
            .held = [](MemoryTerminal& terminal) { return Joined(terminal.Table(1)); },
            .expected = [](int set) { return Joined(TableValues(set)); },
            .unseen = OneBareValueChanged});
}

TEST(TerminalUploadFaults, AFilePutIsReportedOnlyWhenTheTerminalHoldsItWhole) {
  QTemporaryDir folder;
  const auto path = [&](int set) { return folder.filePath(set == 0 ? u"DATA.TXT"_s : u"set1/DATA.TXT"_s); };
  QDir(folder.path()).mkdir(u"set1"_s);
  for (const int set : {0, 1}) {
    QFile file(path(set));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(FileContent(set));
  }
  RunSweep({.name = "file",
            .model = Model::kOpticon,
            .run = [&](TProtocolTerminals& link, int set) { return link.PutFile(path(set), false); },
            .held = [](MemoryTerminal& terminal) { return terminal.File("DATA.TXT"); },
            .expected = FileContent,
            .unseen = OneChunkByteChanged});
}

// A task of every section: header, decoder settings, prefix and suffix, a form, variables,
// constants, a PCD section and a trailing table.
QByteArray TaskText(int set) {
  const QByteArray mark = set == 0 ? "a" : "b";
  QByteArrayList lines{"###TASKFILE",
                       "1" + QByteArray("?30000018101000000000001002002000"),
                       "          PRE" + mark,
                       "          SUF" + mark,
                       "###FORMFILE",
                       "GOODS" + mark,
                       "CODE    " + QByteArray(60, '9'),
                       "###VARIABLE",
                       "VAR" + mark,
                       "v" + mark,
                       "###CONSTANT",
                       "CON" + mark,
                       "c" + mark,
                       "###PCDFILE",
                       "PCD" + mark,
                       "p" + mark,
                       "###TABLE",
                       "1",
                       "00002 01",
                       "460000" + mark,
                       "470000" + mark};
  return lines.join("\r\n") + "\r\n";
}

TEST(TerminalUploadFaults, ATaskIsReportedLoadedOnlyWhenTheTerminalHoldsAllOfIt) {
  const ManualClock clock;
  QTemporaryDir folder;
  const auto path = [&](int set) { return folder.filePath(u"task%1.tsk"_s.arg(set)); };
  for (const int set : {0, 1}) {
    QFile file(path(set));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TaskText(set));
  }
  RunSweep({.name = "task",
            .model = Model::kZebex,
            .run = [&](TProtocolTerminals& link, int set) { return link.LoadTaskFile(path(set), true); },
            .held = [](MemoryTerminal& terminal) { return terminal.Task(); },
            .expected = {},
            .unseen = Checked});
}

// The finish of a task ("CGF") damaged on its way: the terminal refuses it and keeps an unfinished
// task, which was reported loaded while the finish's answers went unread.
TEST(TerminalUploadFaults, ATaskWhoseFinishTheTerminalDidNotTakeIsNotReportedLoaded) {
  const ManualClock clock;
  QTemporaryDir folder;
  const QString path = folder.filePath(u"task.tsk"_s);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TaskText(0));
  }
  MemoryTerminal terminal(Model::kZebex);
  terminal.SetFault(std::nullopt);
  const auto link = Link(Model::kZebex);
  link->AttachPort(&terminal);
  ASSERT_EQ(link->LoadTaskFile(path, true), 0);
  ASSERT_TRUE(terminal.Task().contains("\ncomplete"));
  const qsizetype finish = terminal.HostBytes().indexOf(
      "\x02"
      "CGF\x03");
  ASSERT_GT(finish, 0);
  for (const Kind kind : {Kind::kDrop, Kind::kFlip, Kind::kRepeat}) {
    for (qsizetype at = finish + 1; at < finish + 4; ++at) {
      const std::string name =
          std::string(kKindNames[static_cast<int>(kind)]) + " byte " + std::to_string(at);
      MemoryTerminal faulty(Model::kZebex);
      faulty.SetFault(ByteFault{Side::kHost, kind, at});
      link->AttachPort(&faulty);
      EXPECT_EQ(link->LoadTaskFile(path, true), -202) << name;
      faulty.SetFault(std::nullopt);
      faulty.Pause();
      EXPECT_TRUE(faulty.Task().contains("\nincomplete")) << name;
      EXPECT_EQ(link->LoadTaskFile(path, true), 0) << name;
      EXPECT_TRUE(faulty.Task().contains("\ncomplete")) << name;
    }
  }
}

}  // namespace
}  // namespace tillon::terminals
