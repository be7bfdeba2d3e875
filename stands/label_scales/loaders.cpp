/*
 * Reads goods files in several makers' formats, holds each line to a field count and a pattern per
 * field, and stores the result in a scale's memory. Most loaders gather the goods in a local map
 * and copy them to the scale after the last line has passed, so a bad line leaves its memory as it
 * was; the PC200 loader applies commands as it reads them. Faults travel as Error: the free
 * functions let it reach their caller, while the two Run methods turn it into a status in their
 * log and then remove the goods file.
 */
#include "stands/label_scales/loaders.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/storage/files.h"

namespace tillon::scales_stand {
namespace {

[[noreturn]] void Refuse(const QString& path, int line, const QString& fault) {
  throw Error(Format(u"%s: строка %d: %s", path, line, fault));
}

// Turns the empty result of ReadLines into an Error, so a missing file and bad line ends look the
// same to a caller. An empty file passes and gives no lines.
QStringList Lines(const QString& path, CodePage code_page = CodePage::kAnsi) {
  const std::optional<QStringList> lines = ReadLines(path, code_page);
  if (!lines) throw Error(path + u": нет файла, или строки не завершены CR LF");
  return *lines;
}

// The fields of a line split by `separator`, which must number `count`; with `closed` every field,
// the last too, is followed by the separator.
QStringList Fields(const QString& line, const QString& separator, int count, bool closed, const QString& path,
                   int n) {
  QStringList fields = line.split(separator);
  if (closed) {
    // A closed line "a;b;" splits into "a", "b" and "", and the empty tail proves the final
    // separator. Fewer than two parts means the line has no separator at all.
    if (fields.size() < 2 || !fields.back().isEmpty()) Refuse(path, n, u"строка не завершена разделителем"_s);
    fields.removeLast();
  }
  if (fields.size() != count) Refuse(path, n, Format(u"полей %d вместо %d", fields.size(), count));
  return fields;
}

// Each field against its pattern, whole.
void Match(const QStringList& fields, const std::vector<QString>& patterns, const QString& path, int n) {
  // A pattern list shorter than the fields leaves the remaining fields unchecked, which the
  // message file relies on. A pattern given as QString() matches nothing but an empty field.
  for (size_t i = 0; i < patterns.size() && i < size_t(fields.size()); ++i) {
    // The group keeps both anchors around an alternation: without it "4|10" would accept "45",
    // since \A would bind to the first branch alone.
    const QRegularExpression pattern(u"\\A(?:" + patterns[i] + u")\\z");
    if (!pattern.match(fields[int(i)]).hasMatch())
      Refuse(path, n, Format(u"поле %d \"%s\" не по форме", int(i + 1), fields[int(i)]));
  }
}

// Takes its text by value because it edits it. Spaces go and a point becomes a comma, so "  12.50"
// and "12,50" give the same amount; an empty field is zero.
Currency Money(QString text) {
  text.remove(u' ');
  if (text.isEmpty()) return Currency();
  return Currency::Parse(text.replace(u'.', u','), u',');
}

// Rewrites the whole file with one more line; a log that does not exist yet starts from empty
// bytes.
void AppendLine(const QString& path, const QString& line) {
  QByteArray bytes = TryReadFile(path).value_or(QByteArray());
  ReplaceFile(path, bytes + ToAnsi(line) + "\r\n");
}

}  // namespace

void LoadKorvelFiles(LabelScale& scale, const QString& goods_path, const QString& messages_path,
                     const QString& separator, bool model3) {
  const QStringList lines = Lines(goods_path);
  std::map<int, Record> loaded;
  for (int n = 1; n <= lines.size(); ++n) {
    const QString& line = lines[n - 1];
    // A closed line has as many separators as fields, so the split size less one is the field
    // count. With model3 a line of 17 fields is taken as the long form and any other is held to
    // 13, so both forms may stand in one file.
    const int count = !model3 ? 11 : line.split(separator).size() - 1 == 17 ? 17 : 13;
    const QStringList f = Fields(line, separator, count, true, goods_path, n);
    std::vector<QString> patterns = {u"\\d+"_s,    u".{0,28}"_s,
                                     u".{0,28}"_s, u"\\d+(,\\d{1,4})?"_s,
                                     u"\\d+"_s,    u"0|\\d+(, ?\\d{1,4})?"_s,
                                     u"0"_s,       u"\\d+"_s,
                                     u"\\d+"_s,    u"\\d+"_s,
                                     u".*"_s};
    // The patterns follow field order: 11 common ones, two more for model3, then four for the long
    // form, 17 in all.
    if (model3) {
      patterns.insert(patterns.end(), {u"\\d\\d\\.\\d\\d\\.\\d\\d"_s, u"[01]"_s});
      if (count == 17)
        patterns.insert(patterns.end(), {u"0"_s, u"0"_s, u"0"_s, u"\\d\\d\\.\\d\\d\\.\\d\\d"_s});
    }
    Match(f, patterns, goods_path, n);
    Record record{{u"plu"_s, f[0].toInt()},       {u"name1"_s, f[1]},           {u"name2"_s, f[2]},
                  {u"price"_s, Money(f[3])},      {u"shelf"_s, f[4].toInt()},   {u"tare"_s, f[5]},
                  {u"code"_s, f[7].toLongLong()}, {u"message"_s, f[8].toInt()}, {u"mark"_s, f[9].toInt()},
                  {u"rostest"_s, f[10]}};
    if (model3) {
      record[u"sellby"_s] = f[11];
      record[u"kind"_s] = f[12].toInt();
      if (count == 17) record[u"produced"_s] = f[16];
    }
    // A PLU repeated in the file keeps its last line.
    loaded[f[0].toInt()] = record;
  }
  std::map<int, QStringList> messages;
  // The message file is optional; without it the messages already in the scale stay.
  if (QFile::exists(messages_path)) {
    const QStringList message_lines = Lines(messages_path);
    for (int n = 1; n <= message_lines.size(); ++n) {
      QStringList f = Fields(message_lines[n - 1], separator, 31, true, messages_path, n);
      // Only the message number has a pattern. The 30 texts after it are limited by length in the
      // loop below.
      Match(f, {u"\\d+"_s}, messages_path, n);
      const int number = f.takeFirst().toInt();
      for (const QString& text : f)
        if (text.size() > 50) Refuse(messages_path, n, u"строка сообщения длиннее 50 символов"_s);
      while (!f.isEmpty() && f.back().isEmpty()) f.removeLast();
      // Only trailing empty texts have been dropped: "a", "", "b" and 27 empty ones are kept as
      // three lines, so the gap in the middle survives.
      messages[number] = f;
    }
  }
  // Nothing reaches the scale until both files have passed. The copy merges by number, so goods
  // and messages the files do not name remain.
  for (auto& [plu, record] : loaded) scale.plus[plu] = record;
  for (auto& [number, text] : messages) scale.messages[number] = text;
}

void AclasLoader::Run() {
  if (!QFile::exists(goods_path_)) return;
  // Status 0 is a load, 1 an unreachable scale and 6 a refused file. The file is parsed even when
  // the scale is unreachable, so 6 replaces 1 when both apply.
  int status = scale_->reachable ? 0 : 1;
  std::map<int, Record> loaded;
  try {
    const QStringList lines = Lines(goods_path_);
    for (int n = 1; n <= lines.size(); ++n) {
      const QStringList f = Fields(lines[n - 1], separator_, 18, false, goods_path_, n);
      Match(f,
            {u"\\d+"_s, u".+"_s, u"\\d+"_s, QString(), u"\\d+(,\\d{1,4})?"_s, u"4|10"_s, u"\\d+"_s,
             u"0|\\d+(,\\d{1,3})?"_s, QString(), u"\\d+"_s, QString(), QString(), QString(), QString(),
             QString(), QString(), QString(), u".*"_s},
            goods_path_, n);
      loaded[f[0].toInt()] =
          Record{{u"plu"_s, f[0].toInt()},  {u"name"_s, f[1]},          {u"code"_s, f[2].toLongLong()},
                 {u"price"_s, Money(f[4])}, {u"unit"_s, f[5].toInt()},  {u"department"_s, f[6].toInt()},
                 {u"tare"_s, f[7]},         {u"shelf"_s, f[9].toInt()}, {u"message"_s, f[17]}};
    }
  } catch (const Error&) {
    status = 6;
  }
  if (status == 0)
    for (auto& [plu, record] : loaded) scale_->plus[plu] = record;
  const DateTime now = Now();
  const DateTimeFields day = now.Fields();
  // The log is named by the day without leading zeros, such as 5-3-2024.log, and the folder may be
  // given with or without its final slash.
  const QString log = log_folder_ + (log_folder_.endsWith(u'/') ? u""_s : u"/"_s) +
                      Format(u"%d-%d-%d.log", day.day, day.month, day.year);
  const QString file = QFileInfo(goods_path_).fileName();
  AppendLine(log, now.Format(u"dd.mm.yy hh:nn:ss") + u" IP:" + scale_->address + u" Загрузка PLU Status=" +
                      QString::number(status) + u" File:" + file);
  // The goods file is removed whatever the status, and after the log line is written, so once it
  // is gone the outcome can already be read.
  QFile::remove(goods_path_);
}

void DigiLoader::Run() {
  for (const auto& scale : scales_) {
    const QString last = scale->address.section(u'.', -1).rightJustified(3, u'0');
    const QString file = QString(pattern_).replace(u".txt"_s, last + u".txt");
    if (!QFile::exists(file)) continue;
    int status = scale->reachable ? 0 : 2;
    std::map<int, Record> loaded;
    try {
      const QStringList lines = Lines(file);
      // An empty file counts as refused here, with status 6, where the other loaders accept it as
      // holding no goods.
      if (lines.isEmpty()) throw Error(u"пустой файл"_s);
      for (int n = 1; n <= lines.size(); ++n) {
        const QStringList f = Fields(lines[n - 1], u";"_s, 8, false, file, n);
        // Price and shelf life may be empty, and both are then stored as zero.
        Match(f,
              {u"A"_s, u"\\d+"_s, u"\\d+"_s, u"(\\d+(, ?\\d\\d)?)?"_s, u"[01]"_s, u"0"_s, u"\\d*"_s,
               u".{0,80}"_s},
              file, n);
        loaded[f[1].toInt()] =
            Record{{u"plu"_s, f[1].toInt()},  {u"barcode"_s, f[2]},       {u"price"_s, Money(f[3])},
                   {u"kind"_s, f[4].toInt()}, {u"shelf"_s, f[6].toInt()}, {u"name"_s, f[7]}};
      }
    } catch (const Error&) {
      status = 6;
    }
    if (status == 0)
      for (auto& [plu, record] : loaded) scale->plus[plu] = record;
    const DateTime now = Now();
    AppendLine(log_, now.Format(u"dd.mm.yy") + u"," + now.Format(u"hh:nn:ss") + u"," + scale->address + u"," +
                         QString::number(status) + u"," + file);
    QFile::remove(file);
  }
}

void LoadBizerbaFile(LabelScale& scale, const QString& path, const QString& separator, int scale_number) {
  const QStringList lines = Lines(path);
  std::map<int, Record> loaded;
  for (int n = 1; n <= lines.size(); ++n) {
    const QStringList f = Fields(lines[n - 1], separator, 9, false, path, n);
    Match(f,
          {u"\\d+"_s, u".+"_s, u"\\d+(\\.\\d{1,4})?"_s, u"\\d+"_s, u"\\d+"_s, u"\\d+"_s, u".*"_s, u"[01]"_s,
           u"\\d+"_s},
          path, n);
    // One line meant for another scale number refuses the whole file, as nothing has been copied
    // yet.
    if (f[8].toInt() != scale_number) Refuse(path, n, u"чужой номер весов " + f[8]);
    loaded[f[0].toInt()] = Record{{u"plu"_s, f[0].toInt()},       {u"name"_s, f[1]},
                                  {u"price"_s, Money(f[2])},      {u"shelf"_s, f[3].toInt()},
                                  {u"code"_s, f[4].toLongLong()}, {u"message_number"_s, f[5].toInt()},
                                  {u"message"_s, f[6]},           {u"kind"_s, f[7].toInt()}};
  }
  for (auto& [plu, record] : loaded) scale.plus[plu] = record;
}

void LoadToledoFile(LabelScale& scale, const QString& path, const QString& separator) {
  const QStringList lines = Lines(path);
  std::map<int, Record> loaded;
  for (int n = 1; n <= lines.size(); ++n) {
    const QStringList f = Fields(lines[n - 1], separator, 15, false, path, n);
    // Numbers are padded on the left with spaces that belong to the field: PLU 42 stands as four
    // spaces and "42", six characters. The patterns bound the padding, and the width check below
    // sets the least length.
    Match(f,
          {u" {0,5}\\d+"_s, u"\\d{13,}"_s, u" 0"_s, u" *\\d+\\.\\d\\d"_s, u" 0"_s, u"  0"_s, u"0"_s, u"  0"_s,
           u" {0,2}\\d+"_s, u"       0"_s, u"[01]"_s, u"0"_s, u"0"_s, u".{0,28}"_s, u".{0,28}"_s},
          path, n);
    // A field is filled to its width, and a wider number stands whole.
    if (f[0].size() < 6 || f[3].size() < 7 || f[8].size() < 3) Refuse(path, n, u"поле не своей ширины"_s);
    loaded[f[0].trimmed().toInt()] = Record{{u"plu"_s, f[0].trimmed().toInt()},
                                            {u"code"_s, f[1].toLongLong()},
                                            {u"price"_s, Money(f[3])},
                                            {u"shelf"_s, f[8].trimmed().toInt()},
                                            {u"kind"_s, f[10].toInt()},
                                            {u"name1"_s, f[13]},
                                            {u"name2"_s, f[14]}};
  }
  for (auto& [plu, record] : loaded) scale.plus[plu] = record;
}

// Runs a command file once. The second line is "#" while the file waits and becomes "@" after a
// full run, so a second call on the same file returns at once. A refused line throws before that
// mark is written, and the commands above it have already changed the scale.
void RunPc200Loader(LabelScale& scale, const QString& path) {
  QStringList lines = Lines(path);
  if (lines.size() < 2 || lines[0] != u"##@@&&" || lines[1] != u"#") return;
  for (int n = 3; n <= lines.size(); ++n) {
    const QString& line = lines[n - 1];
    if (line == u"##@@&&" || line == u"#") continue;
    // Clearing takes effect at its place in the file: goods and resources loaded by earlier lines
    // go too, while label messages stay.
    if (line == u"$$$CLR") {
      scale.plus.clear();
      scale.resources.clear();
      ++scale.clears;
    } else if (line.startsWith(u"<D ")) {
      const QStringList f = Fields(line.mid(3), u";"_s, 34, false, path, n);
      std::vector<QString> patterns = {u"\\d+"_s, QString(), u".+"_s, u"[012]"_s, u"\\d*(,\\d{1,4})?"_s};
      // The loop bounds count fields from 1, while f counts from 0, so field 23, the tare, is
      // f[22]. The patterns must add up to 34, because Match skips fields that have none.
      for (int i = 6; i <= 9; ++i) patterns.push_back(u"\\d*"_s);
      patterns.insert(patterns.end(), {QString(), QString(), u"\\d+"_s, QString(), u"0"_s, u"0"_s, u"0"_s});
      for (int i = 17; i <= 22; ++i) patterns.push_back(QString());
      patterns.push_back(u"\\d+(,\\d{1,3})?"_s);
      for (int i = 24; i <= 29; ++i) patterns.push_back(u"0"_s);
      for (int i = 30; i <= 34; ++i) patterns.push_back(u"\\d+"_s);
      Match(f, patterns, path, n);
      scale.plus[f[0].toInt()] =
          Record{{u"code"_s, f[0].toInt()},  {u"name"_s, f[2]},       {u"kind"_s, f[3].toInt()},
                 {u"price"_s, Money(f[4])},  {u"group1"_s, f[5]},     {u"shelf"_s, f[11].toInt()},
                 {u"tare"_s, f[22]},         {u"message"_s, f[29]},   {u"picture"_s, f[30]},
                 {u"message_file"_s, f[31]}, {u"resource4"_s, f[32]}, {u"resource5"_s, f[33]}};
    } else if (line.startsWith(u"<R ")) {
      QStringList f = Fields(line.mid(3), u";"_s, 22, true, path, n);
      std::vector<QString> patterns = {u"\\d+"_s, u"[1-5]"_s};
      for (int i = 3; i <= 21; ++i) patterns.push_back(QString());
      patterns.push_back(u".{0,255}"_s);
      Match(f, patterns, path, n);
      // The line gives the code first and the kind second, but the key is (kind, code): "<R 7;2;"
      // is stored under (2, 7). A later line with the same pair replaces the value.
      scale.resources[{f[1].toInt(), f[0].toInt()}] = f[21];
    } else {
      Refuse(path, n, u"неизвестная команда"_s);
    }
  }
  lines[1] = u"@"_s;
  QByteArray bytes;
  for (const QString& line : lines) bytes += ToAnsi(line) + "\r\n";
  ReplaceFile(path, bytes);
}

}  // namespace tillon::scales_stand
