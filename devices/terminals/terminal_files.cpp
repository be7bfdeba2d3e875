// Files kept in an Opticon terminal: written in chunks of 252 bytes, read back chunk by chunk.
#include "devices/terminals/progress.h"
#include "devices/terminals/terminal_link.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::terminals {

int ReadNamedFile(const QString& path, QByteArray& content) {
  if (!FileExists(path)) return -26;
  try {
    std::optional<QByteArray> read = TryReadFile(path, kMostNamedFile);
    if (!read) return -26;
    content = std::move(*read);
    return 0;
  } catch (const std::exception&) {
    return -27;
  }
}

QByteArrayList LinesOf(const QByteArray& content) {
  QByteArrayList lines = content.split('\n');
  if (lines.last().isEmpty()) lines.removeLast();
  for (QByteArray& line : lines)
    while (line.endsWith('\r')) line.chop(1);
  return lines;
}

int TProtocolTerminals::PutFile(const QString& path, bool append) {
  last_result = 0;
  if (TerminalFamily() != Family::kOpticon) return last_result = -12;
  // The terminal keeps the name as the driver's other texts, in Windows-1251 whatever the locale.
  const QByteArray name = ToAnsi(FileNameOf(path));
  if (name.size() > 12) return last_result = -30;
  if (!FileExists(path)) return last_result = -26;
  if (SendCommand(append ? "GNA" : "GNI") != 0) return last_result;
  if (SendBlock(name) < 0) return last_result;
  QByteArray content;
  if (ReadNamedFile(path, content) != 0) return last_result = -27;
  const qint64 chunks = content.size() / 252;
  Progress progress(show_progress, u"Запись файла в терминал ...", static_cast<int>(chunks + 2));
  for (qint64 chunk = 0; chunk <= chunks; ++chunk) {
    const QByteArray bytes = content.mid(chunk * 252, 252);
    if (bytes.isEmpty()) break;
    // A chunk that did not go out or was not answered leaves the file in the terminal short.
    if (!WriteByte(kStx) || !WriteByte(static_cast<char>(bytes.size())) || SendBytes(bytes) < 0) {
      last_result = -1;
      break;
    }
    progress.Step();
    const auto reply = ReadByte();
    if (!reply || *reply != kAck) {
      last_result = -1;
      break;
    }
  }
  const bool ended = WriteByte(kEot);
  if (!ended || ReadByte() != kAck) last_result = -1;
  return last_result;
}

int TProtocolTerminals::FetchFile(const QByteArray& terminal_name, const QString& path) {
  last_result = 0;
  if (TerminalFamily() != Family::kOpticon) return last_result = -12;
  if (SendCommand("GO") != 0 || SendBlock(terminal_name) != 0) return last_result;
  QByteArray answer;
  if (ReceiveBlock(answer) != 0) return last_result;
  if (answer == "N") return last_result = -205;
  Progress progress(show_progress, u"Чтение файла из терминала ...", answer.trimmed().toInt() + 1);
  // The file is whole only once the terminal's EOT follows its last chunk; until then the old file
  // stays as it was, since a chunk lost or cut short would otherwise pass for the end of the file.
  QByteArray content;
  auto lead = ReadByte();
  while (lead == kStx) {
    const auto count = ReadByte();
    if (!count) return last_result = -1;
    for (int i = 0; i < *count; ++i) {
      const auto byte = ReadByte();
      if (!byte) return last_result = -1;
      content += static_cast<char>(*byte);
    }
    WriteByte(kAck);
    progress.Step();
    lead = ReadByte();
  }
  if (lead != kEot) return last_result = -1;
  WriteByte(kAck);
  try {
    ReplaceFile(path, content);
  } catch (const Error&) {
    return last_result = -29;
  }
  return last_result;
}

int TProtocolTerminals::RemoveFile(const QByteArray& terminal_name) {
  last_result = 0;
  if (TerminalFamily() != Family::kOpticon) return last_result = -12;
  if (SendCommand("GE") != 0) return last_result;
  if (SendBlock(terminal_name) != 0) return last_result = -1;
  return last_result;
}

int TProtocolTerminals::RemoveFormFile() {
  const bool old_forms = version.isEmpty() || version[0] <= '2';
  return RemoveFile(QByteArray::number(form_number) + (old_forms ? ".tsf" : ".otf"));
}

}  // namespace tillon::terminals
