/*
 * Writes the selected device tables as CSV text and reads such text back into tables that already
 * exist. Saving builds the whole text in memory before it replaces the file. Loading decodes the
 * bytes, empties the tables, then takes the lines in order and matches each cell to its table by
 * number. Columns are fetched through GetCsvString, which walks the line from its start for each
 * one.
 */
#include "driver/model/table_file_format.h"

#include <QStringConverter>

#include "driver/common/resources.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

constexpr QChar kApostrophe = u'\'';

bool IsQuote(QChar c) { return c == u'\'' || c == u'"'; }

// Doubling lets ReadField tell an inner apostrophe from the closing one: it's is written as
// 'it''s'.
QString Quoted(const QString& text) {
  QString doubled = text;
  doubled.replace(u"'"_s, u"''"_s);
  return kApostrophe + doubled + kApostrophe;
}

struct CsvField {
  QString text;
  qsizetype next;  // the position after the comma that ends it, or past the end
};

// One field from `pos`. A field that opens with a quote runs to the same quote followed by a comma
// or the end; a doubled quote inside it stands for one. Files of older versions never doubled a
// quote, so a lone one inside is read as itself.
CsvField ReadField(QStringView line, qsizetype pos) {
  QString text;
  if (pos < line.size() && IsQuote(line[pos])) {
    const QChar quote = line[pos];
    qsizetype i = pos + 1;
    while (i < line.size()) {
      if (line[i] == quote) {
        // Tested before the closing quote, so that 'a'',b' reads as the one field a',b and is not
        // cut at its comma.
        if (i + 1 < line.size() && line[i + 1] == quote) {
          text.append(quote);
          i += 2;
          continue;
        }
        // Steps over the quote and the comma. At the end of the line this gives size + 1, which
        // tells GetCsvString that no field follows.
        if (i + 1 == line.size() || line[i + 1] == u',') return {text, i + 2};
      }
      text.append(line[i]);
      ++i;
    }
    // No closing quote: the field is read as it stands.
    return {line.sliced(pos).toString(), line.size() + 1};
  }
  const qsizetype comma = line.indexOf(u',', pos);
  if (comma < 0) return {line.sliced(pos).toString(), line.size() + 1};
  return {line.sliced(pos, comma - pos).toString(), comma + 1};
}

// A byte order mark chooses UTF-8 or UTF-16 and is cut off, or it would become part of the first
// line. Without a mark the bytes are read in the ANSI code page, the one that SaveToFile writes.
QString DecodeFile(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.sliced(3));
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    auto decode =
        QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return decode(bytes.sliced(2));
  }
  return FromAnsi(bytes);
}

// Cuts every character up to the space, control characters included. This also takes off the
// carriage return that stays when the text is split at line feeds.
QString TrimLine(QStringView line) {
  qsizetype begin = 0;
  qsizetype end = line.size();
  while (begin < end && line[begin].unicode() <= u' ') ++begin;
  while (end > begin && line[end - 1].unicode() <= u' ') --end;
  return line.sliced(begin, end - begin).toString();
}

// Parses in 64 bits and then checks the range, so a number too large for its column raises and is
// not cut short: 3000000000 is accepted for MinValue but refused for Row.
template <class Number>
Number ToNumber(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok || value < std::numeric_limits<Number>::min() || value > std::numeric_limits<Number>::max()) {
    throw ConvertError(u"'%1' is not a valid integer value"_s.arg(text));
  }
  return static_cast<Number>(value);
}

}  // namespace

TPrinterTableFormat& TPrinterTableFormats::Items(int index) const {
  if (!ValidIndex(index)) throw Error(GetRes(u"Неверный индекс формата файла"));
  return *list_[static_cast<size_t>(index)];
}

TPrinterTableFormat& TPrinterTableFormats::Add(std::unique_ptr<TPrinterTableFormat> format) {
  list_.push_back(std::move(format));
  // Refers to the format itself and not to its slot in the vector, so the reference outlives later
  // additions; Clear ends it.
  return *list_.back();
}

QString TCsvPrinterTableFormat::Extension() const { return u".csv"_s; }

QString TCsvPrinterTableFormat::FilterString() const { return GetRes(u"Файлы таблиц (*.csv)|*.csv|"); }

void TCsvPrinterTableFormat::SaveToFile(const QString& file_name, const TPrinterTables& tables) const {
  QString text;
  for (const QString& line : tables.Header()) text += u"/// "_s + line + u"\r\n"_s;
  for (int i = 0; i < tables.Count(); ++i) {
    const TPrinterTable& table = tables.Items(i);
    if (!table.Selected) continue;
    text += u"// %1 %2, %3\r\n"_s.arg(GetRes(u"Таблица")).arg(table.Data().Number).arg(table.Data().Name);
    text +=
        u"// "_s +
        GetRes(
            u"Номер таблицы,Ряд,Поле,Размер поля,Тип поля,Мин. значение, Макс.значение, Название,Значение") +
        u"\r\n"_s;
    for (int j = 0; j < table.Fields().Count(); ++j) {
      const TField& field = table.Fields().Items(j);
      const TFieldRec& rec = field.Data();
      // The name and the value are joined on after the arg calls, so a percent sign in them cannot
      // be taken for a placeholder.
      text += u"%1,%2,%3,%4,%5,%6,%7,"_s.arg(rec.Table)
                  .arg(rec.Row)
                  .arg(rec.Number)
                  .arg(rec.Size)
                  .arg(rec.FieldType)
                  .arg(rec.MinValue)
                  .arg(rec.MaxValue) +
              Quoted(rec.Name.trimmed()) + u',' + Quoted(field.Value()) + u"\r\n"_s;
    }
  }
  const QString folder = FolderOf(file_name);
  if (!folder.isEmpty()) MakeFolders(folder);
  // Table 2 holds the cashiers' and the administrators' passwords: the file is its owner's alone.
  ReplaceFile(file_name, ToAnsi(text), FileAccess::kOwnerOnly);
}

void TCsvPrinterTableFormat::LoadFromFile(const QString& file_name, TPrinterTables& tables) const {
  const std::optional<QByteArray> bytes = TryReadFile(file_name, kMostTableFile);
  if (!bytes) return;
  for (int i = 0; i < tables.Count(); ++i) {
    tables.Items(i).Fields().Clear();
    tables.Items(i).Selected = false;
  }
  tables.Header().clear();
  QStringList lines = DecodeFile(*bytes).split(u'\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();  // after the last line's end
  for (const QString& raw : lines) {
    const QString line = TrimLine(raw);
    if (line.startsWith(u"///")) {
      // Drops the three slashes and the space after them. An empty header line has lost that space
      // to TrimLine, and mid(4) of the bare slashes gives empty text again.
      tables.Header().append(line.mid(4));
      continue;
    }
    // Has to follow the test for three slashes, since header lines begin with two as well.
    if (line.startsWith(u"//")) continue;
    TFieldRec rec;
    // A line with too few columns gives its whole text for a missing one: in "1,2" column 3 reads
    // as "1,2", which ToNumber refuses.
    rec.Table = ToNumber<int32_t>(GetCsvString(line, 1));
    rec.Row = ToNumber<int32_t>(GetCsvString(line, 2));
    rec.Number = ToNumber<int32_t>(GetCsvString(line, 3));
    rec.Size = ToNumber<int32_t>(GetCsvString(line, 4));
    rec.FieldType = ToNumber<int32_t>(GetCsvString(line, 5));
    rec.MinValue = ToNumber<int64_t>(GetCsvString(line, 6));
    rec.MaxValue = ToNumber<int64_t>(GetCsvString(line, 7));
    rec.Name = GetCsvString(line, 8);
    const QString value = GetCsvString(line, 9);
    TPrinterTable* table = tables.ItemByNumber(rec.Table);
    // Comes after the conversions, so a bad number raises even in a row whose table is unknown.
    if (table == nullptr) continue;
    table->Selected = true;
    table->Fields().Add(rec).SetValue(value);
  }
}

QString GetCsvString(QStringView line, int n) {
  qsizetype pos = 0;
  // A position equal to the size still holds a field, the empty one after a last comma, so "a,"
  // has two fields. Only size + 1 ends the walk.
  for (int index = 1; pos <= line.size(); ++index) {
    const CsvField field = ReadField(line, pos);
    if (index == n) return field.text;
    pos = field.next;
  }
  return line.toString();
}

}  // namespace tillon::driver
