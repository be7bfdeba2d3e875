/*
 * Turns configuration values into field texts for the label scales, splits goods names into lines,
 * waits for a loader's log and compares scale addresses. Formatting, pauses, questions and
 * messages all go through the configuration's global object, so a connection must be set before
 * they are called. Names and field texts pass through форматстроки_стр first and are cut or
 * cleaned afterwards. Log reading comes down to one waiting loop, which takes the reader as a
 * function so that a scale kind can supply its own.
 */
#include "cashier/compiled/devices/scales_upload/upload_helpers.h"

#include "platform/core/clock.h"
#include "platform/storage/files.h"

namespace tillon::cashier {
namespace {

constexpr QStringView kSafeFormat = u"ЧДЦ=0; ЧН=0; ЧГ=0";

// The text before the first "." (all of it without one), and the rest after that ".".
std::pair<QString, QString> FirstPart(const QString& text) {
  const int32_t dot = GenStrFind(text, u"."_s);
  if (dot == 0) return {text, text};
  return {GenLeft(text, dot - 1), GenMid(text, dot + 1)};
}

}  // namespace

QString рэв_дополнитьстрокусимволами_стр(const QString& text, int32_t length, const QString& fill,
                                         bool left) {
  const int32_t size = GenStrLen(text);
  // Cutting keeps the beginning whatever `left` says: "1234567" to 6 gives "123456".
  if (size > length) return GenLeft(text, length);
  QString result = text;
  // Each pass adds the whole of `fill` and counts it as one, so the result has exactly `length`
  // characters only when `fill` is a single character. "12" to 6 takes four passes.
  for (int32_t i = size; i < length; ++i) result = left ? fill + result : result + fill;
  return result;
}

int32_t рэв_обработкаошибкиустройства_инт(const Value& driver, bool disconnect, const QString&) {
  // The code is read before the disconnect, so the returned value does not depend on what
  // disconnecting leaves in the driver.
  const int32_t code = GenToInteger(driver.Get(u"resultcode"));
  if (code != 0 && disconnect) driver.Call(u"disconnect");
  return code;
}

Value рэв_сформироватьмассивнаименований_вар(const Value& name, int32_t length, bool upper) {
  const Value lines = NewObject(u"массив");
  for (const QString& line : scales::NameLines(name, length, upper)) lines.Call(u"добавить", line);
  return lines;
}

bool рэв_чтениелогфайлавесов_бул(const Value& document, const QString& path, const QString& scale_name,
                                 int32_t wait_seconds, bool wait_for_loading, QString& error) {
  // A refused read becomes false here, which the waiting loop takes as "not yet" and tries again.
  const auto read = [&] {
    try {
      document.Call(u"прочитать", path, scales::Ansi());
      return true;
    } catch (const Error&) {
      return false;
    }
  };
  return ReadScaleLogWaiting(read, path, scale_name, wait_seconds, wait_for_loading, error);
}

bool ReadScaleLogWaiting(const std::function<bool()>& read, const QString& path, const QString& scale_name,
                         int32_t wait_seconds, bool wait_for_loading, QString& error) {
  try {
    // The first try comes before any pause, so a log that is already there costs no waiting.
    if (read()) return true;
    for (;;) {
      задержка(wait_seconds);
      if (read()) return true;
      // Without waiting the loop body runs once, which makes two tries and one pause in all.
      if (!wait_for_loading) {
        error = u"Файл загрузки товаров \"" + path + u"\" Не прочитан.";
        return false;
      }
      if (!scales::AskYesNo(u"Файл загрузки товаров \"" + path + u"\" Не прочитан" + GenChar(10) +
                            u"Продолжить ожидание загрузки?")) {
        error = u"Файл загрузки товаров \"" + path + u"\" для весов " + scale_name + u" Не прочитан";
        return false;
      }
    }
  } catch (const UntrustedFileError& refusal) {
    error = u"Лог-файл весов не принят: " + refusal.Message();
    return false;
  }
}

bool рэв_проверитьipадрес_бул(const QString& from_log, const QString& of_scale) {
  QString log_address = from_log;
  // Blanks are removed throughout the scale's address, while the log's address is only trimmed
  // around each part.
  QString scale_address = GenStrReplace(of_scale, u" "_s, QString());
  for (int part = 0; part < 4; ++part) {
    const auto [log_head, log_rest] = FirstPart(log_address);
    const auto [scale_head, scale_rest] = FirstPart(scale_address);
    const QString a = GenTrimAll(log_head);
    const QString b = GenTrimAll(scale_head);
    // An empty part is refused before it reaches the number conversion, so two addresses lacking
    // the same part do not match.
    if (a.isEmpty() || b.isEmpty()) return false;
    try {
      if (GenToInteger(Value(a)) != GenToInteger(Value(b))) return false;
    } catch (const Error&) {
      return false;
    }
    log_address = log_rest;
    scale_address = scale_rest;
  }
  return true;
}

QString безопаснаястрока_стр(const Value& value) {
  // The replacement follows the formatting, so a ";" that the format itself produces is replaced
  // too.
  return GenTrimAll(GenStrReplace(форматстроки_стр(value, kSafeFormat.toString()), u";"_s, u","_s));
}

QString форматстроки_стр(const Value& value, const QString& format) {
  return GenString(AppDispatch().Call(u"глФормат", value, format));
}

bool пустаядата_бул(const Value& value) { return !GenValueIsFilled(value); }

DateTime получитьтекущуюдату2_дат() { return Now(); }

void задержка(int32_t seconds) { AppDispatch().Get(u"альтернативныефункции").Call(u"wait", seconds * 1000); }

namespace scales {

UploadData::UploadData(const Value& data) {
  data.Call(u"свойство", u"ТаблицаТоваров"_s, ByRef(goods));
  data.Call(u"свойство", u"ТаблицаСообщений"_s, ByRef(messages));
  data.Call(u"свойство", u"ТаблицаДопРесурсов"_s, ByRef(resources));
}

// The emptiness test must come first, because an Undefined table has no количество to call.
bool HasRows(const Value& table) { return !table.IsEmpty() && GenToInteger(table.Call(u"количество")) > 0; }

Value MessageRow(const Value& messages, const Value& code) {
  return messages.Call(u"найти", code, u"КодТовара"_s);
}

// Every line of the formatted name is cut separately, so a piece never joins text from two lines.
// `length` must be at least 1, since each pass of the cutting loop has to take something off
// `rest`.
QStringList NameLines(const Value& name, int32_t length, bool upper) {
  const QString text = GenStrReplace(форматстроки_стр(name, kSafeFormat.toString()), u";"_s, u","_s);
  QStringList lines;
  const auto add = [&](const QString& piece) { lines.append(upper ? piece.toUpper() : piece); };
  const int32_t count = GenStrLineCount(text);
  for (int32_t n = 1; n <= count; ++n) {
    QString rest = GenStrGetLine(text, n);
    bool cut = false;
    while (!rest.isEmpty() && GenStrLen(rest) > length) {
      const QString head = GenLeft(rest, length);
      // A blank right after the limit means the head ends on a whole word, so it is kept in full:
      // "АБВГД ЕЖЗ" at 5 gives "АБВГД" and leaves " ЕЖЗ".
      const bool blank_next = GenMid(rest, length + 1, 1) == u" ";
      const qsizetype last_blank = head.lastIndexOf(u' ');
      QString piece;
      if (!blank_next && last_blank >= 0) {
        piece = head.left(last_blank);
        // The blank at the cut belongs to neither piece.
        rest = rest.mid(last_blank + 1);
      } else {
        piece = head;
        rest = GenMid(rest, length + 1);
      }
      // Only pieces after the first cut of a line are trimmed; the first keeps the blanks it came
      // with.
      add(cut ? GenTrimAll(piece) : piece);
      cut = true;
    }
    if (rest.isEmpty()) continue;
    add(cut ? GenTrimAll(rest) : rest);
  }
  // Callers can count on at least one line, even for an empty name.
  if (lines.isEmpty()) lines.append(QString());
  return lines;
}

QString OneField(const QString& text, const QString& separator) {
  QString field = text;
  // Replacing an empty text would insert blanks throughout the field, hence the test.
  if (!separator.isEmpty()) field.replace(separator, u" "_s);
  field.replace(u'\r', u' ');
  field.replace(u'\n', u' ');
  return field;
}

QString Plain(const Value& value) { return GenTrimAll(форматстроки_стр(value, u"ЧГ="_s)); }

QString PlainOrZero(const Value& value) {
  // Zero is answered before the configuration's format sees it, so the field does not depend on
  // how that format writes zero.
  if (GenToFloat(value) == Currency()) return u"0"_s;
  return Plain(value);
}

Value Ansi() { return AppDispatch().Get(u"кодировкатекста").Get(u"ansi"); }
Value Oem() { return AppDispatch().Get(u"кодировкатекста").Get(u"oem"); }

TextDocument::TextDocument() : document_(NewObject(u"текстовыйдокумент")) {}
// The methods are const because the handle stays the same; the 1C document behind it does change.
void TextDocument::Add(const QString& line) const { document_.Call(u"добавитьстроку", line); }
int32_t TextDocument::LineCount() const { return GenToInteger(document_.Call(u"количествострок")); }
QString TextDocument::Line(int32_t n) const { return GenString(document_.Call(u"получитьстроку", n)); }
void TextDocument::Clear() const { document_.Call(u"очистить"); }
void TextDocument::SetText(const QString& text) const { document_.Call(u"установитьтекст", text); }

bool TextDocument::Read(const QString& path, const Value& encoding) const {
  try {
    document_.Call(u"прочитать", path, encoding);
    return true;
  } catch (const Error&) {
    return false;
  }
}

bool TextDocument::Write(const QString& path, const Value& encoding) const {
  try {
    document_.Call(u"записать", path, encoding);
    return true;
  } catch (const Error&) {
    return false;
  }
}

bool FileExists(const QString& path) { return GenToBoolean(NewObject(u"файл", path).Call(u"существует")); }

bool AskYesNo(const QString& question) {
  const Value global = AppDispatch();
  const Value no = global.Get(u"кодвозвратадиалога").Get(u"нет");
  const Value answer =
      global.Call(u"вопрос", question, global.Get(u"режимдиалогавопрос").Get(u"данет"), 60, no);
  return !SameValues(answer, no);
}

void Tell(const QString& text) { AppDispatch().Call(u"сообщить", text); }
void ShowStatus(const QString& text) { AppDispatch().Call(u"состояние", text); }
bool SameValues(const Value& a, const Value& b) {
  return GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", a, b));
}

QString FolderSeparator() {
  return GenString(AppDispatch().Get(u"альтернативныефункциинасервере").Call(u"символразделенияпапоквпути"));
}

QString AdaptedPath(const QString& path) {
  return GenString(
      AppDispatch().Get(u"альтернативныефункциинасервере").Call(u"адаптироватьописаниепутиподтекос", path));
}

QString NormalisedAddress(const QString& address) {
  QStringList parts;
  for (const QString& part : address.split(u'.'))
    parts.append(QString::number(GenToInteger(Value(GenTrimAll(part)))));
  return parts.join(u'.');
}

}  // namespace scales
}  // namespace tillon::cashier
