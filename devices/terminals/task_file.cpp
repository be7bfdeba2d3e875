// Task files of Zebex terminals: the task byte, decoder settings, prefix and suffix, then form,
// variable, constant and PCD sections and a trailing table, each sent in the terminal's raw form.
// Every section record and the finish must be answered ACK, or the load fails (-202): the task in
// the terminal is then not the one in the file.
#include <algorithm>
#include <exception>

#include "devices/terminals/progress.h"
#include "devices/terminals/terminal_link.h"
#include "platform/core/error.h"
#include "platform/storage/files.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;
namespace {

struct Loader {
  TProtocolTerminals& link;
  const QByteArrayList& lines;
  qsizetype at = 4;  // the current line, counted from 0

  bool Marker(qsizetype index) const { return index < lines.size() && lines[index].contains("###"); }

  // The record lines after a section's header line, up to the next marker. A file that ends inside
  // a section is broken, and the load fails rather than report a task half sent as loaded.
  QByteArrayList Records() {
    QByteArrayList records;
    while (at < lines.size() && !lines[at].contains("###")) records << lines[at++];
    if (at >= lines.size()) throw Error(u"the task file ends inside a section"_s);
    return records;
  }
  QByteArray HeaderLine() {
    if (at >= lines.size()) throw Error(u"the task file ends inside a section"_s);
    return lines[at++];
  }
};

qsizetype SectionCount(const QByteArrayList& lines, QByteArrayView marker) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const QByteArray& line) { return line.contains(marker); });
}

}  // namespace

int TProtocolTerminals::LoadTaskFile(const QString& path, bool refuse_when_data) {
  last_result = 0;
  const auto finish = [&] {
    EndExchange();
    return last_result;
  };
  // What the raw form writes and how many replies it reads; the last reply is returned.
  const auto raw_command = [&](const QByteArray& command, int replies) {
    WriteByte(kEnq);
    ReadByte();
    WriteByte(kStx);
    Write(command);
    WriteByte(kEtx);
    std::optional<uint8_t> reply;
    for (int i = 0; i < replies; ++i) reply = ReadByte();
    return reply;
  };
  // The record is fitted to its length byte, and its checksum covers the bytes that go out, so the
  // terminal never reads a checksum as data.
  const auto raw_record = [&](uint8_t length, QByteArray record, int replies, char pad = '\0') {
    record = record.left(length).leftJustified(length, pad);
    QByteArray bytes(1, static_cast<char>(length));
    bytes += record;
    bytes += static_cast<char>(Checksum(record));
    Write(bytes);
    std::optional<uint8_t> reply;
    for (int i = 0; i < replies; ++i) reply = ReadByte();
    return reply;
  };
  // A section record that the terminal refuses or leaves unanswered fails the load: the task in
  // the terminal is then not the one in the file.
  struct Refused {};
  const auto section_record = [&](uint8_t length, const QByteArray& record, int replies, char pad = '\0') {
    if (raw_record(length, record, replies, pad) != kAck) throw Refused{};
  };
  if (WakeUp() != 0) return finish();
  ReadSystemInfo();
  const Family family = TerminalFamily();
  EndExchange();
  last_result = 0;
  if (!FileExists(path)) {
    last_result = -26;
    return finish();
  }
  if (family == Family::kOpticon) {
    last_result = -12;
    return finish();
  }
  if (const int empty = CheckFormsEmpty(); empty < 0 && refuse_when_data) return finish();
  last_result = 0;

  QByteArray content;
  if (ReadNamedFile(path, content) != 0) {
    last_result = -27;
    return finish();
  }
  const QByteArrayList lines = LinesOf(content);
  // Four lines are the task byte, the settings, the prefix and the suffix: a shorter file would
  // send an empty suffix the file never held.
  if (lines.size() < 4) {
    last_result = -31;
    return finish();
  }
  Progress progress(show_progress, u"Загружается задача ...", static_cast<int>(lines.size() + 2));
  if (!lines[0].contains("###TASKFILE")) {
    last_result = -30;
    return finish();
  }
  // A section's number is one digit in its command: a tenth form or PCD section would overwrite
  // the first one in the terminal, so such a file is refused whole.
  if (SectionCount(lines, "###FORMFILE") >= 10 || SectionCount(lines, "###PCDFILE") >= 10) {
    last_result = -30;
    return finish();
  }

  const QByteArray task_byte = lines[1].left(1);
  QByteArray settings = lines[1].mid(1, 33);
  if (lines[1].size() > 34) settings += lines[1].mid(35);
  const QByteArray header = "TASKFILE" + task_byte + QByteArray(1, '\0');
  raw_command("CGS", 2);
  if (raw_record(0x0a, header, 2) != kAck) {
    last_result = -32;
    return finish();
  }
  raw_command("BF", 1);
  if (raw_record(0x22, settings, 1) != kAck) {
    last_result = -32;
    return finish();
  }

  prefix = lines.value(2).mid(10);
  suffix = lines.value(3).mid(10);
  if (WritePrefixSuffix(prefix, suffix) != 0) return finish();

  // A file that ends inside a section fails the call, but the exchange still ends.
  struct Ender {
    TProtocolTerminals& link;
    ~Ender() {
      if (std::uncaught_exceptions() > 0) link.EndExchange();
    }
  } ender{*this};
  Loader loader{*this, lines};
  progress.Set(4);
  try {
    int form = 0;
    while (loader.at < lines.size() && lines[loader.at].contains("###FORMFILE")) {
      ++loader.at;
      raw_command(("CF" + QByteArray::number(++form)).left(3), 2);
      const QByteArray title = loader.HeaderLine().left(13);
      section_record(0x0d, title, 2, ' ');
      for (const QByteArray& line : loader.Records()) {
        section_record(0x44, FillTemplateBlanks(BlankControls(line, 68)), 2, ' ');
      }
    }
    if (loader.at < lines.size() && lines[loader.at].contains("###VARIABLE")) {
      ++loader.at;
      raw_command("CGV", 2);
      const QByteArray title = loader.HeaderLine() + QByteArray(10, '\0');
      section_record(0x0d, title, 2);
      for (const QByteArray& line : loader.Records()) section_record(0x2a, line.left(41), 2);
    }
    if (loader.at < lines.size() && lines[loader.at].contains("###CONSTANT")) {
      ++loader.at;
      raw_command("CGC", 2);
      const QByteArray title = loader.HeaderLine() + QByteArray(10, '\0');
      section_record(0x0d, title, 2);
      for (const QByteArray& line : loader.Records()) {
        const QByteArray record = line.leftJustified(20, '\0').left(255);
        section_record(static_cast<uint8_t>(record.size()), record, 2);
      }
    }
    int pcd = 0;
    while (loader.at < lines.size() && lines[loader.at].contains("###PCDFILE")) {
      ++loader.at;
      raw_command(("CGP" + QByteArray::number(++pcd)).left(4), 2);
      const QByteArray title = loader.HeaderLine() + QByteArray(2, '\0');
      section_record(0x25, title, 2);
      for (const QByteArray& line : loader.Records()) section_record(0x1e, line.left(25), 2);
    }
    progress.Set(static_cast<int>(loader.at));
    // Until the terminal takes the finish, the task it holds is unfinished, however whole its
    // sections came.
    if (raw_command("CGF", 2) != kAck) throw Refused{};
  } catch (const Refused&) {
    last_result = -202;
    return finish();
  }

  // The trailing table.
  try {
    if (loader.at < lines.size() && !loader.Marker(loader.at + 1) && loader.at + 1 < lines.size()) {
      qsizetype line = loader.at + 1;
      WriteByte(kEnq);
      ReadByte();
      WriteByte(kStx);
      Write("CGT" + lines[line].left(1));
      ++line;
      if (line < lines.size() && !lines[line].contains("###")) {
        QByteArray table = lines[line++];
        if (table.size() >= 6) table[5] = ' ';
        table += QByteArray(2, '\0');
        WriteByte(kEtx);
        ReadByte();
        ReadByte();
        section_record(0x0a, table, 2);
        for (; line < lines.size() && !lines[line].contains("###"); ++line) {
          section_record(static_cast<uint8_t>(std::min<qsizetype>(lines[line].size(), 255)), lines[line], 2);
        }
      }
    }
  } catch (const Refused&) {
    last_result = -202;
  }
  progress.Set(static_cast<int>(lines.size() + 2));
  return finish();
}

}  // namespace tillon::terminals
