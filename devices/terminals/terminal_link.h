// The link to a data collection terminal: the wake-up handshake, command frames acknowledged with
// ACK or NAK, data blocks with a length byte and a checksum byte, and the commands built on them.
// Every operation runs on the caller's thread, stores its result code as the last result and
// returns it. Texts are Windows-1251 bytes; blocks of an Opticon terminal travel in code page 866.
// The object never opens or closes its port: its owner does (logical devices, DeviceEnabled).
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/io/stream.h"

namespace tillon::terminals {

inline constexpr char kStx = 0x02, kEtx = 0x03, kEot = 0x04, kEnq = 0x05, kAck = 0x06, kNak = 0x15,
                      kEsc = 0x1b;

enum class Family { kZebex = 0, kOpticon = 1 };
enum class ReportKind { kAll, kByKey, kByRange };
enum class ClockPart { kDate, kTime };

struct TFormSlot {
  QByteArray name;  // at most 8 characters; empty when the slot holds no form
  int32_t record_count = 0;
  int field_count = 0;
  int unload_field_count = 0;  // DownFieldCol
  int load_field_count = 0;    // UpFieldCol
};

// Reads a file that a caller names for the terminal, as the platform reads such a file: only a
// regular file, reached through no link that another account could have put on the way, and never
// waited on as a pipe. 0 with `content` filled, -26 when there is no such file, -27 when it cannot
// be read or holds more than kMostNamedFile bytes.
int ReadNamedFile(const QString& path, QByteArray& content);
// The most that a task, a table or a file put into a terminal may hold: more than a terminal's memory.
inline constexpr qsizetype kMostNamedFile = 16 * 1024 * 1024;
// The file's lines, each without its line end, as a line-by-line read gives them.
QByteArrayList LinesOf(const QByteArray& content);

class TProtocolTerminals {
 public:
  TProtocolTerminals();

  // The port that the exchanges use; null while it is closed. The object does not own it.
  void AttachPort(Stream* port) { port_ = port; }
  Stream* Port() const { return port_; }
  // Bounds every single-byte read.
  void SetInputTimeout(std::chrono::milliseconds timeout) { input_timeout_ = timeout; }
  std::chrono::milliseconds InputTimeout() const { return input_timeout_; }

  // Link layer.
  int WakeUp();
  void EndExchange();
  int Ping();
  int SendCommand(const QByteArray& text);
  int SendBytes(const QByteArray& text);
  int SendBlock(QByteArray text);
  int ReceiveBlock(QByteArray& text);
  int SendTextCommand(const QByteArray& text) { return SendCommand(text); }

  // Terminal information and settings.
  int ReadSystemInfo();
  int ReadClock(ClockPart part, QByteArray& text);
  int SetClock(ClockPart part, const QByteArray& text);
  int ReadDecoderSettings();
  int WriteDecoderSettings();
  int ReadPrefixSuffix();
  int WritePrefixSuffix(const QByteArray& prefix, const QByteArray& suffix);

  // Forms and data, on the current form slot.
  int ReadFormData();
  int ReadFormDataByKey();
  int ReadFormDataByRange();
  int OpenReport(ReportKind kind);
  int NextRecord();
  int CloseReport();
  int OpenTable();
  int AddTableValue(const QByteArray& value);
  int ClearTable();
  int SendTable();
  int SendTableEx(bool append);
  int ClearFormData();
  int CheckFormsEmpty();

  // Form descriptions, one 68-character field line each (or the 142-character layout of Opticon
  // terminals from version 3), and menus (Opticon only). A slot that holds data is cleared only
  // when the user agrees; where nobody can be asked, the form is left as it is (-5).
  int WriteForm(const QByteArrayList& lines, int slot);
  int WriteFormEx(QByteArrayList lines, int slot);
  static QByteArrayList ConvertFormLines(const QByteArrayList& lines, const QByteArray& name);
  // Loads a form description (tsf) or a task form (otf) into the current slot. A file that is
  // neither is refused (-31) before the terminal is woken; a task form is refused (-12) by a
  // terminal that does not read its 142-character lines.
  int LoadFormFile(const QString& path);
  int WriteMenu(const QByteArray& name, const QByteArrayList& items);

  // Terminal files (Opticon only).
  int PutFile(const QString& path, bool append);
  int FetchFile(const QByteArray& terminal_name, const QString& path);
  int RemoveFile(const QByteArray& terminal_name);
  int RemoveFormFile();

  // The task file loader for Zebex terminals. Raises Error for a file that ends inside a section.
  int LoadTaskFile(const QString& path, bool refuse_when_data);

  Family TerminalFamily() const;

  int last_result = 0;
  std::array<TFormSlot, 10> slots;
  int form_count = 0;
  QByteArray version, terminal_type, terminal_number, password;
  int32_t ram_size = 0, free_ram = 0;
  int sound_level = 0, power_off = 0;
  bool main_battery_bad = false, backup_battery_bad = false;
  QByteArrayList records;
  bool show_progress = false;
  QByteArray decoder_settings, prefix, suffix;
  int form_number = 0;
  QByteArray header;
  bool table_open = false;
  std::array<QByteArray, 16> fields;
  int32_t report_record_count = 0;
  int32_t search_field_number = 1;
  QByteArray search_key;
  int32_t min_record = 0, max_record = 0;
  int32_t version_major = 0, version_minor = 0;
  QString help_file;
  int32_t cursor = 0;

 private:
  // A write of a dead or missing port is false; nothing is raised.
  bool Write(QByteArrayView bytes);
  bool WriteByte(char byte) { return Write(QByteArrayView(&byte, 1)); }
  // One byte within the input time-out, or nothing.
  std::optional<uint8_t> ReadByte();
  QByteArray ToWire(const QByteArray& text) const;
  QByteArray FromWire(const QByteArray& bytes) const;
  const TFormSlot& Slot() const { return slots[form_number]; }
  int StartFormRead();
  // Asks to clear a slot that holds data; false when the form must be left alone.
  bool ClearedForWriting(int slot);

  Stream* port_ = nullptr;
  std::chrono::milliseconds input_timeout_{2000};
};

// The text functions of the link.
uint8_t Checksum(QByteArrayView bytes);
QByteArray DropBytes(QByteArrayView text, bool digits);
QByteArray FixTypeName(QByteArray text);
QByteArray BlankControls(QByteArray text, int length);
QByteArray ToTerminalCyrillic(QByteArray text);
QByteArray FillTemplateBlanks(QByteArray line);

}  // namespace tillon::terminals
