// What the label-scale kinds share: the upload data and the scale settings as the configuration
// hands them in, filling and splitting texts for the scales' fields, number formats through the
// configuration, the driver's result codes, and a loader's log read while the loader may still be
// writing it. Nothing here keeps state between calls, and every text document lives for one call.
#pragma once

#include <functional>

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// `text` cut or filled with `fill` to exactly `length` characters; filled in front when `left`.
QString рэв_дополнитьстрокусимволами_стр(const QString& text, int32_t length, const QString& fill, bool left);
// The driver's resultcode; a code other than 0 disconnects the driver when `disconnect` is set. The
// caller reads the driver's own text and builds the message; `description` is not used.
int32_t рэв_обработкаошибкиустройства_инт(const Value& driver, bool disconnect, const QString& description);
// A 1C array of the lines of `name` cut to at most `length` characters, at blanks where it can;
// one empty line for an empty name.
Value рэв_сформироватьмассивнаименований_вар(const Value& name, int32_t length, bool upper);
// Reads the loader's log at `path` (ANSI) into `document`, pausing `wait_seconds` before each new
// try. With `wait_for_loading` the cashier is asked whether to wait on after every failed try;
// without it the second failure gives up. `error` is written only on giving up.
bool рэв_чтениелогфайлавесов_бул(const Value& document, const QString& path, const QString& scale_name,
                                 int32_t wait_seconds, bool wait_for_loading, QString& error);
// The same waiting over a reader of its own: `read` answers whether the log was read, and raises
// when it will never be, which ends the waiting at once with "Лог-файл весов не принят: " and its
// message as the error.
bool ReadScaleLogWaiting(const std::function<bool()>& read, const QString& path, const QString& scale_name,
                         int32_t wait_seconds, bool wait_for_loading, QString& error);
// Whether an address of a loader's log names the scale's address: four parts compared as numbers,
// so 192.168.001.010 is 192.168.1.10. A part that is empty or no number answers false.
bool рэв_проверитьipадрес_бул(const QString& from_log, const QString& of_scale);
// A value as text for a ";"-separated file: ";" becomes ",", blanks trimmed.
QString безопаснаястрока_стр(const Value& value);
// The configuration's глФормат of the value.
QString форматстроки_стр(const Value& value, const QString& format);
bool пустаядата_бул(const Value& value);
DateTime получитьтекущуюдату2_дат();
// Pauses through the configuration's own wait function.
void задержка(int32_t seconds);

namespace scales {

// The upload data: its tables are Undefined when the structure lacks the key.
struct UploadData {
  explicit UploadData(const Value& data);
  Value goods;
  Value messages;
  Value resources;
};

// A member of the scale settings or of a goods row.
inline Value Member(const Value& object, QStringView name) { return object.Get(name); }
inline QString Text(const Value& object, QStringView name) { return GenString(object.Get(name)); }
inline bool Flag(const Value& object, QStringView name) { return GenToBoolean(object.Get(name)); }
inline int32_t Integer(const Value& object, QStringView name) { return GenToInteger(object.Get(name)); }

bool HasRows(const Value& table);
// The row of the message table whose КодТовара is `code`; Undefined when none.
Value MessageRow(const Value& messages, const Value& code);

// The lines of рэв_сформироватьмассивнаименований_вар.
QStringList NameLines(const Value& name, int32_t length, bool upper = false);
// `text` made safe to stand as one field of a goods, message or command file: every `separator`
// (none when empty), CR and LF becomes a blank, so that no name, message, certification code or
// resource value can end its field or its line early, nor put a line of its own (a loader's
// command) into the file. Applied after a kind's own replacements, to the field as it is written.
QString OneField(const QString& text, const QString& separator);

// The through-"ЧГ=" text of a value, trimmed: how most fields of the goods files are written.
QString Plain(const Value& value);
// "0" for a value that is 0, else Plain.
QString PlainOrZero(const Value& value);

// The configuration's text encodings.
Value Ansi();
Value Oem();

// A 1C text document; its file operations answer false where 1C refuses.
class TextDocument {
 public:
  TextDocument();
  void Add(const QString& line) const;
  int32_t LineCount() const;
  QString Line(int32_t n) const;
  void Clear() const;
  void SetText(const QString& text) const;
  bool Read(const QString& path, const Value& encoding) const;
  bool Write(const QString& path, const Value& encoding) const;
  const Value& value() const { return document_; }

 private:
  Value document_;
};

bool FileExists(const QString& path);
// The cashier's yes/no question with 60 seconds and "no" as the default: true for yes.
bool AskYesNo(const QString& question);
void Tell(const QString& text);
void ShowStatus(const QString& text);
bool SameValues(const Value& a, const Value& b);
// The configuration's folder separator and its adaptation of a path to the running system.
QString FolderSeparator();
QString AdaptedPath(const QString& path);
// An address cut at "." with every part turned into a number and back, so that 010 becomes 10. A
// part that is no number raises the run time's conversion error.
QString NormalisedAddress(const QString& address);

}  // namespace scales
}  // namespace tillon::cashier
