// Aclas label scales.
#include "cashier/compiled/devices/scales_upload/label_scales.h"
#include "cashier/compiled/devices/scales_upload/upload_helpers.h"

namespace tillon::cashier {
namespace {

using namespace scales;

constexpr QStringView kLoadFailed = u"Ошибка при загрузке весов: ";

// A line of the loader's log: "dd.mm.yy hh:mm:ss IP:address text Status=n label file".
struct LogLine {
  DateTime moment;
  QString address;
  QString status;       // the number as the line writes it
  QString from_status;  // the line from the status number on
  QString file;
};

std::optional<int32_t> Number(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  for (const QChar c : text)
    if (!c.isDigit()) return std::nullopt;
  return text.toInt();
}

std::optional<LogLine> ParseLogLine(const QString& line) {
  const QStringList words = line.split(u' ');
  if (words.size() < 4) return std::nullopt;
  const QStringList date = words[0].split(u'.');
  const QStringList time = words[1].split(u':');
  if (date.size() != 3 || time.size() != 3) return std::nullopt;
  std::optional<int32_t> parts[6];
  for (int i = 0; i < 3; ++i) parts[i] = Number(date[i]);
  for (int i = 0; i < 3; ++i) parts[3 + i] = time[i].size() == 2 ? Number(time[i]) : std::nullopt;
  for (const auto& part : parts)
    if (!part) return std::nullopt;
  int32_t year = *parts[2];
  if (date[2].size() == 2) year += 2000;
  const auto moment = DateTime::TryMake({.year = year,
                                         .month = *parts[1],
                                         .day = *parts[0],
                                         .hour = *parts[3],
                                         .minute = *parts[4],
                                         .second = *parts[5]});
  if (!moment) return std::nullopt;
  LogLine parsed{*moment, words[2].mid(3), {}, {}, {}};
  const qsizetype head = words[0].size() + words[1].size() + words[2].size() + 3;
  const qsizetype status = line.indexOf(u"Status=", head);
  if (status < 0) return std::nullopt;
  parsed.from_status = line.mid(status + 7);
  const qsizetype blank = parsed.from_status.indexOf(u' ');
  parsed.status = blank < 0 ? parsed.from_status : parsed.from_status.left(blank);
  parsed.file = blank < 0 ? QString() : parsed.from_status.mid(blank + 1 + 5);
  return parsed;
}

// The goods file's name without its folders.
QString BareName(const QString& path) {
  const QString separator = FolderSeparator();
  QString rest = path;
  for (qsizetype at = rest.indexOf(separator); at >= 0; at = rest.indexOf(separator))
    rest = rest.mid(at + separator.size());
  return GenTrimAll(rest);
}

QString StatusMessage(int32_t status) {
  switch (status) {
    case 1: return u"Ошибка соединения с весами"_s;
    case 2: return u"Ошибка передачи данных на весы"_s;
    case 3: return u"Ошибка открытия/чтения файла с данными"_s;
    case 4: return u"Неправильная (устаревшая) версия файла с данными настроек"_s;
    case 5: return u"Ошибка вызова функций драйвера"_s;
    case 6: return u"Ошибка данных в файле (ошибка обработки параметров товаров)"_s;
    default: return {};
  }
}

QString GoodsLine(const Value& row, const Value& messages, const QString& separator) {
  QStringList fields;
  const Value code = Member(row, u"код");
  fields << Plain(Member(row, u"plu")) << OneField(GenTrimAll(Text(row, u"наименование")), separator)
         << Plain(code) << QString();
  fields << Plain(Member(row, u"цена")) << (Flag(row, u"весовойтовар") ? u"4"_s : u"10"_s);
  const Value section = Member(row, u"секция");
  fields << (GenToFloat(section) > Currency() ? GenTrimAll(GenString(section)) : u"1"_s);
  fields << PlainOrZero(Member(row, u"тара")) << QString() << PlainOrZero(Member(row, u"срокхранения"));
  for (int i = 0; i < 7; ++i) fields << QString();
  const Value message = messages.IsEmpty() ? Value() : MessageRow(messages, code);
  fields << (message.IsEmpty() ? QString() : OneField(Text(message, u"сообщение"), separator));
  return fields.join(separator);
}

// The status of this upload in the log read into `log`, walking back from its end to the first
// line written before `start`; nothing when the log does not tell yet.
std::optional<LogLine> FindOutcome(const TextDocument& log, DateTime start, const Value& settings) {
  const QString address = Text(settings, u"ipадрес");
  const QString file = BareName(Text(settings, u"путьфайлатоваров"));
  for (int32_t n = log.LineCount(); n >= 1; --n) {
    const std::optional<LogLine> line = ParseLogLine(log.Line(n));
    if (!line) continue;
    if (line->moment < start) break;
    if (рэв_проверитьipадрес_бул(line->address, address) && file == GenTrimAll(line->file)) return line;
  }
  return std::nullopt;
}

bool UploadFiles(const Value& settings, const UploadData& data, QString& error) {
  const QString name = Text(settings, u"наименование");
  const QString separator = Text(settings, u"разделитель");
  if (separator.isEmpty()) {
    error = u"У весов \"" + name + u"\" Не указан разделитель.";
    return false;
  }
  int32_t wait = Integer(settings, u"времяожидания");
  if (wait == 0) wait = 5;
  if (data.goods.IsEmpty()) return true;
  const TextDocument goods;
  for (const Value row : data.goods) goods.Add(GoodsLine(row, data.messages, separator));
  const DateTime start = получитьтекущуюдату2_дат();
  if (!goods.Write(Text(settings, u"путьфайлатоваров"), Ansi())) {
    error = u"Невозможно записать файл для весов \"" + name + u"\", проверьте путь и доступ к файлу.";
    return false;
  }
  ShowStatus(u"Проверка правильности загрузки....."_s);
  QString folder = Text(settings, u"путьклогфайлу");
  if (GenIsBlankString(folder)) {
    error = u"Не задан путь к лог-файлу для весов Aclas"_s;
    return true;
  }
  const QString folder_separator = FolderSeparator();
  if (!folder.endsWith(folder_separator)) folder += folder_separator;
  const QString path = AdaptedPath(folder + получитьимялогфайладлявесовaclas_стр(start) + u".log");
  const bool keep_waiting = Flag(settings, u"ожиданиезагрузки");
  std::optional<LogLine> outcome;
  задержка(wait);
  const TextDocument log;
  bool read = рэв_чтениелогфайлавесов_бул(log.value(), path, name, wait, keep_waiting, error);
  while (read) {
    outcome = FindOutcome(log, start, settings);
    if (outcome) break;
    const QString nothing = u"В лог-файле пока нет информации о загрузке весов " + name;
    if (!keep_waiting) {
      error = nothing;
      break;
    }
    if (!AskYesNo(nothing + u". Продолжить проверку загрузки?")) break;
    ShowStatus(u"Ожидаем обновление лог-файла"_s);
    задержка(wait);
    read = рэв_чтениелогфайлавесов_бул(log.value(), path, name, wait, keep_waiting, error);
  }
  if (!outcome) return false;
  const int32_t status = GenToInteger(Value(outcome->status));
  if (status == 0) return true;
  if (status < 0) return false;
  error = kLoadFailed + (status > 6 ? outcome->from_status : StatusMessage(status));
  return false;
}

bool UploadThroughDriver(const Value& driver, const Value& settings, const UploadData& data, QString& error) {
  const QString name = Text(settings, u"наименование");
  const auto failed = [&] {
    if (GenToInteger(driver.Get(u"lasterror")) == 0) return false;
    error = u"Ошибка весов:" + name + u" - " + GenString(driver.Get(u"lasterrormessage"));
    return true;
  };
  if (HasRows(data.messages)) {
    driver.Set(u"ipaddress", Member(settings, u"ipадрес"));
    driver.Call(u"initbufferlabeltexts");
    for (const Value row : data.messages) {
      driver.Set(u"labeltext_currentno", Member(row, u"номерсообщения"));
      driver.Set(u"labeltext_message1", Member(row, u"сообщение"));
    }
    driver.Call(u"setalllabeltexts");
    if (failed()) return false;
  }
  if (data.goods.IsEmpty()) return true;
  driver.Set(u"ipaddress", Member(settings, u"ipадрес"));
  driver.Call(u"initbufferplu");
  for (const Value row : data.goods) {
    driver.Call(u"addplutobuffer");
    const Value code = Member(row, u"код");
    driver.Set(u"plu_number", Member(row, u"plu"));
    driver.Set(u"plu_name", Member(row, u"наименование"));
    driver.Set(u"plu_addcode", code);
    driver.Set(u"plu_price", Member(row, u"цена"));
    driver.Set(u"plu_weightunit", Flag(row, u"весовойтовар") ? 4 : 10);
    const Value message = data.messages.IsEmpty() ? Value() : MessageRow(data.messages, code);
    driver.Set(u"plu_message", message.IsEmpty() ? 0 : Integer(message, u"номерсообщения"));
    const Value section = Member(row, u"секция");
    driver.Set(u"plu_dep", GenToFloat(section) > Currency() ? section : Value(1));
    driver.Set(u"plu_tare", Member(row, u"тара"));
    driver.Set(u"plu_shleftime", Member(row, u"срокхранения"));
  }
  driver.Call(u"setallplu");
  return !failed();
}

}  // namespace

QString получитьимялогфайладлявесовaclas_стр(DateTime day) {
  const DateTimeFields fields = day.Fields();
  return QString::number(fields.day) + u"-" + QString::number(fields.month) + u"-" +
         форматстроки_стр(Value(fields.year), u"ЧГ=0"_s);
}

bool рэв_загрузкавесовaclas_бул(const Value& driver, const Value& settings, const Value& data,
                                QString& error) {
  const UploadData upload(data);
  if (Flag(settings, u"работатьавтономно")) return UploadFiles(settings, upload, error);
  return UploadThroughDriver(driver, settings, upload, error);
}

bool рэв_очисткавесовaclas(const Value& driver, const Value& settings, QString& error) {
  const QString name = Text(settings, u"наименование");
  driver.Set(u"ipaddress", Member(settings, u"ipадрес"));
  driver.Call(u"clearallpluandlabeltexts");
  if (GenToInteger(driver.Get(u"lasterror")) != 0) {
    error =
        u"Весы Aclas:" + name + u" Не были очищены. Ошибка - " + GenString(driver.Get(u"lasterrormessage"));
    return false;
  }
  Tell(u"Весы Aclas:" + name + u" были очищены успешно.");
  return true;
}

}  // namespace tillon::cashier
