// Digi and Bizerba label scales: goods files for the makers' loaders.
#include "cashier/compiled/devices/scales_upload/label_scales.h"
#include "cashier/compiled/devices/scales_upload/upload_helpers.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"

namespace tillon::cashier {
namespace {

using namespace scales;

// Gives the text for statuses 1 to 7 of the loader's log. For any other number it is empty, and
// the caller's message then ends after its own opening words.
QString DigiStatusMessage(int32_t status) {
  switch (status) {
    case 1:
      return u"Порт занят другим приложением, Не установлена нужная версия winsock, Не установлен протокол tcp/ip"_s;
    case 2: return u"Не прошел ping устройства, устройство Не является весами (Не открыт нужный порт)"_s;
    case 3:
      return u"Весы возвратили ошибку Из-за того, что в них были отосланы данные неправильного формата. Сбои в работе сети"_s;
    case 4:
      return u"Не удалось создать форматированую запись PLU для отсылки в весы (в процессе создания возник exception). Вероятность возникновения ошибки очень мала, так как все данные проверяются уровнем выше"_s;
    case 5: return u"Сервис остановлен во время загрузки"_s;
    case 6: return u"Пустой файл или файл неправильной структуры"_s;
    case 7:
      return u"Только для сервиса QLoad-SMD. Весы с данным IP (Из имени файла) Не прописаны в списке устройств для загрузки. Прогрузите данные Из конфигуратора в сервис"_s;
    default: return {};
  }
}

// Builds one line of the goods file with eight fields joined by semicolons. The loader finds them
// by position, so a field without a meaningful value must still be written.
QString DigiLine(const Value& row, const Value& settings) {
  QStringList fields;
  fields << u"A"_s << Plain(Member(row, u"plu"));
  QString code = Plain(Value(Integer(row, u"код")));
  const int32_t digits = Integer(settings, u"весовыештрихкодычислознаковкода");
  // The code is padded with zeros on the left and then follows the prefix from the settings: code
  // 1 with four digits and prefix 22 gives 220001. A code that already has more digits is passed
  // whole, not cut.
  if (GenStrLen(code) < digits) code = рэв_дополнитьстрокусимволами_стр(code, digits, u"0"_s, true);
  fields << OneField(безопаснаястрока_стр(Value(GenTrimAll(Text(settings, u"весовыештрихкодыкод")) + code)),
                     u";"_s);
  fields << GenTrimAll(
      GenStrReplace(форматстроки_стр(Member(row, u"цена"), u"ЧДЦ=2; ЧН=; ЧГ=0"_s), u"."_s, u", "_s));
  // Goods sold by weight are 0 here and the others 1, unlike the CL5000J fields, where they are 1
  // and 2.
  fields << (Flag(row, u"весовойтовар") ? u"0"_s : u"1"_s) << u"0"_s << Plain(Member(row, u"срокхранения"));
  fields << OneField(GenLeft(безопаснаястрока_стр(Member(row, u"наименование")), 80), u";"_s);
  return fields.join(u';');
}

// The goods file of the scale: the settings' path up to ".txt", then the last part of the
// address in at least three digits.
QString DigiFileName(const Value& settings) {
  const QString path = GenTrimAll(Text(settings, u"путьфайлатоваров"));
  const int32_t txt = GenStrFind(path, u".txt"_s);
  const QString base = txt > 0 ? GenLeft(path, txt - 1) : path;
  const QString address = GenTrimAll(Text(settings, u"ipадрес"));
  // Without a dot lastIndexOf gives -1, so mid starts at 0 and the whole address is taken.
  const QString last = GenTrimAll(address.mid(address.lastIndexOf(u'.') + 1));
  // The width is the larger of three and the part's own length, so a longer part is never asked to
  // fit into three characters.
  return base + рэв_дополнитьстрокусимволами_стр(last, std::max(GenStrLen(last), 3), u"0"_s, true) + u".txt";
}

// Strips the folders from a path; a path without a separator comes back whole, only trimmed.
QString BareName(const QString& path) {
  const QString separator = FolderSeparator();
  const qsizetype at = path.lastIndexOf(separator);
  return GenTrimAll(at < 0 ? path : path.mid(at + separator.size()));
}

// The status of this upload in "sclogo.csv", walking back to the first record written before
// `start`; nothing when the log does not tell yet.
std::optional<Value> FindDigiOutcome(const TextDocument& log, DateTime start, const Value& settings,
                                     const QString& file) {
  const Value global = AppDispatch();
  const QString address = Text(settings, u"ipадрес");
  const QString name = BareName(file);
  // The newest records are at the end, so the walk starts there and the latest matching record
  // decides, even if the same file was loaded several times.
  for (int32_t n = log.LineCount(); n >= 1; --n) {
    // Commas become line feeds so that the fields can be picked by number with the line functions,
    // counting from 1. Records with fewer than five fields are passed over.
    const QString record = GenStrReplace(log.Line(n), u","_s, GenChar(10));
    if (GenStrLineCount(record) < 5) continue;
    const auto field = [&](int32_t i) { return GenStrGetLine(record, i); };
    const Value moment = global.Call(u"общдата", field(1) + u" " + field(2));
    // Stopping here relies on the log being in order of time. A record of the very same moment as
    // the start still counts, and one whose date cannot be read does not stop the walk.
    if (moment.IsDate() && moment.ToDate() < start) break;
    // The log's file name is compared by its ending, so folders written in front of sm034.txt do
    // not matter.
    const QString processed = GenTrimAll(field(5));
    // A status that reads as no number comes back as its text: ОбщЧисло's own default of 0 would
    // take a record with an empty or damaged status for a loaded scale.
    if (рэв_проверитьipадрес_бул(field(3), address) && !GenIsBlankString(processed) &&
        processed.endsWith(name))
      return global.Call(u"общчисло", field(4), field(4));
  }
  // No value means that the log is silent so far, which the caller may wait out; any value, even
  // an unreadable status, ends the waiting.
  return std::nullopt;
}

// The loader's log, taken only from a folder and a file that no account but the till's and root can
// write: another account could make "sclogo.csv" first, above all in the default folder that all
// share, and tell of an upload that never ran. False while there is no log to read; raises
// UntrustedFileError for one that is not taken.
bool ReadOwnLog(const TextDocument& log, const QString& path) {
  std::optional<QByteArray> bytes;
  try {
    bytes = TryReadOwnFile(path);
  } catch (const UntrustedFileError&) {
    // Handlers are tried in order, so this one must stand before the general one; otherwise a
    // refused file could pass for a log that is not there yet.
    throw;
  } catch (const Error&) {
    return false;
  }
  if (!bytes) return false;
  // The text is replaced on every reading, so a repeated check sees the log as it is now and not
  // added to the earlier copy.
  log.SetText(FromAnsi(*bytes));
  return true;
}

}  // namespace

// Writes the goods file for the loader, then polls the loader's log until it tells the outcome.
// Only a record with status 0 makes the upload successful; a written file alone does not.
bool рэв_загрузкавесовdigi_бул(const Value&, const Value& settings, const Value& data, QString& error) {
  const UploadData upload(data);
  const QString name = Text(settings, u"наименование");
  int32_t wait = Integer(settings, u"времяожидания");
  if (wait == 0) wait = 5;
  // Taken before the goods file is written, so that a record of this upload cannot be older than
  // the start, while records of earlier uploads are.
  const DateTime start = получитьтекущуюдату2_дат();
  if (upload.goods.IsEmpty()) return true;
  const TextDocument goods;
  for (const Value row : upload.goods) goods.Add(DigiLine(row, settings));
  const QString file = DigiFileName(settings);
  // A missing table was answered with true above; a table that exists but has no rows is refused
  // here, before a file is written.
  if (!HasRows(upload.goods)) {
    error = u"Нет товаров для добавления"_s;
    return false;
  }
  const bool keep_waiting = Flag(settings, u"ожиданиезагрузки");
  // The write is repeated for as long as the cashier agrees. Without the waiting setting the first
  // failure ends the upload, since nobody is to be asked.
  while (!goods.Write(file, Ansi())) {
    const QString cannot = u"Невозможно записать файл " + file + u" для весов " + name +
                           u", проверьте путь и доступ к файлу." + file;
    if (!keep_waiting) {
      error = cannot;
      return false;
    }
    if (!AskYesNo(cannot + u"Попробовать записать файл ещё раз?")) return false;
  }
  ShowStatus(u"Проверка правильности загрузки....."_s);
  QString folder = GenTrimAll(Text(settings, u"путьклогфайлу"));
  if (GenIsBlankString(folder)) {
    const bool linux = GenToBoolean(AppDispatch().Get(u"параметрысеанса").Get(u"linux"));
    folder = linux ? u"/tmp/SCALEUPLOAD"_s : u"C:\\SCALEUPLOAD"_s;
    // This is a notice, not a failure: the upload goes on with the default folder, and the text
    // can still be in the error when the answer is true.
    error = u"Не задан лог-файл для весов Digi, будет использован каталог по-умолчанию: " + folder;
  }
  const QString path =
      AdaptedPath(folder.endsWith(FolderSeparator()) ? folder + u"sclogo.csv" : folder + u"\\sclogo.csv");
  std::optional<Value> outcome;
  // Gives the loader time to pick up the file before the log is read for the first time.
  задержка(wait);
  const TextDocument log;
  const auto read_log = [&] { return ReadOwnLog(log, path); };
  // A false answer here leaves the outcome empty, so the loop is skipped and the upload ends as
  // failed.
  bool read = ReadScaleLogWaiting(read_log, path, name, wait, keep_waiting, error);
  while (read) {
    outcome = FindDigiOutcome(log, start, settings, file);
    if (outcome) break;
    const QString nothing = u"В лог-файле пока нет информации о загрузке весов " + name;
    if (!keep_waiting) {
      error = nothing;
      break;
    }
    // A refusal leaves the loop with no outcome, and the answer below is then false.
    if (!AskYesNo(nothing + u". Продолжить проверку загрузки?")) break;
    ShowStatus(u"Ожидаем обновление лог-файла"_s);
    задержка(wait);
    read = ReadScaleLogWaiting(read_log, path, name, wait, keep_waiting, error);
  }
  if (!outcome) return false;
  // An unreadable status arrives as text, so it is reported word for word here and never reaches
  // the conversion to an integer.
  if (!outcome->IsNumber()) {
    error =
        u"В лог-файле весов " + name + u" не прочитан результат загрузки: \"" + GenString(*outcome) + u"\"";
    return false;
  }
  const int32_t status = GenToInteger(*outcome);
  if (status == 0) return true;
  // A negative status fails without a message of its own; whatever the error text holds by then
  // stays.
  if (status < 0) return false;
  error = u"Ошибка при загрузке весов: " + DigiStatusMessage(status);
  return false;
}

// Writes one line per item into the goods file and does not wait for the loader: true means that
// the file was written, or that there was no goods table.
bool рэв_загрузкавесовbizerba_бул(const Value&, const Value& settings, const Value& data, QString& error) {
  const UploadData upload(data);
  const QString name = Text(settings, u"наименование");
  const QString separator = Text(settings, u"разделитель");
  // Checked before the goods, so a scale without a separator is refused even when there is nothing
  // to load.
  if (separator.isEmpty()) {
    error = u"У весов \"" + name + u"\" Не указан разделитель.";
    return false;
  }
  if (upload.goods.IsEmpty()) return true;
  const TextDocument goods;
  const QString scale_number = Plain(Member(settings, u"логическийномер"));
  for (const Value row : upload.goods) {
    const Value code = Member(row, u"код");
    const Value message = upload.messages.IsEmpty() ? Value() : MessageRow(upload.messages, code);
    QStringList fields;
    fields << Plain(Member(row, u"plu")) << OneField(GenTrimAll(Text(row, u"наименование")), separator);
    // Digit grouping is left out and a decimal comma becomes a point: 12,5 is written as 12.5.
    fields << GenTrimAll(GenStrReplace(форматстроки_стр(Member(row, u"цена"), u"ЧГ="_s), u","_s, u"."_s));
    fields << PlainOrZero(Member(row, u"срокхранения")) << Plain(code);
    // An item without a message still fills both message fields, with 0 and an empty text, so that
    // the fields after them keep their places.
    fields << (message.IsEmpty() ? u"0"_s : Plain(Member(message, u"номерсообщения")));
    fields << (message.IsEmpty() ? QString() : OneField(GenTrimAll(Text(message, u"сообщение")), separator));
    fields << (Flag(row, u"весовойтовар") ? u"0"_s : u"1"_s) << scale_number;
    goods.Add(fields.join(separator));
  }
  if (!goods.Write(Text(settings, u"путьфайлатоваров"), Ansi())) {
    error = u"Невозможно записать файл для весов \"" + name + u"\", проверьте путь и доступ к файлу.";
    return false;
  }
  return true;
}

}  // namespace tillon::cashier
