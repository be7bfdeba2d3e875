#include "driver/model/table_file_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TFieldRec Cell(int32_t table, int32_t row, int32_t number, int32_t type, const QString& name) {
  return {.Table = table,
          .Row = row,
          .Number = number,
          .Name = name,
          .Size = type == 0 ? 2 : 40,
          .FieldType = type,
          .MinValue = 0,
          .MaxValue = type == 0 ? 65535 : 0};
}

// Two device tables, the second not selected.
TPrinterTables DeviceTables() {
  TPrinterTables tables;
  TPrinterTable& first =
      tables.Add({.Name = u"Тип и режим кассы"_s, .Number = 1, .RowCount = 2, .FieldCount = 2});
  TPrinterTable& second = tables.Add({.Name = u"Налоги"_s, .Number = 6, .RowCount = 1, .FieldCount = 1});
  second.Selected = false;
  second.Fields().Add(Cell(6, 1, 1, 0, u"Ставка"_s)).SetValue(u"2000"_s);
  first.Fields().Add(Cell(1, 1, 1, 0, u" Номер в зале "_s)).SetValue(u"1"_s);
  first.Fields().Add(Cell(1, 1, 2, 1, u"Заголовок"_s)).SetValue(u"ООО \"Ромашка\", 'лучшее'"_s);
  first.Fields().Add(Cell(1, 2, 1, 0, u"Номер в зале"_s)).SetValue(u"2"_s);
  first.Fields().Add(Cell(1, 2, 2, 1, u"Заголовок"_s)).SetValue(u"a,b''c'"_s);
  tables.Header() << u"ККТ 0001"_s << u"сохранено 28.12.2026"_s;
  return tables;
}

// The rows of the file as Python's csv module reads them, the quote character being the apostrophe.
QJsonArray ReadByPython(const QString& path) {
  const std::string command =
      "python3 -c 'import csv, json, sys; "
      "lines = [l for l in open(sys.argv[1], encoding=\"cp1251\", newline=\"\") if not l.startswith(\"//\")]; "
      "print(json.dumps(list(csv.reader(lines, quotechar=\"\\x27\"))))' " +
      path.toStdString();
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) return {};
  QByteArray text;
  char buffer[4096];
  size_t size = 0;
  while ((size = fread(buffer, 1, sizeof buffer, output)) > 0)
    text.append(buffer, static_cast<qsizetype>(size));
  pclose(output);
  return QJsonDocument::fromJson(text).array();
}

TEST(CsvTableFormat, WritesTheSelectedTablesForAnyCsvReader) {
  const QString path = TestPath(u"new/folder/tables.csv"_s);
  TCsvPrinterTableFormat().SaveToFile(path, DeviceTables());
  const QString text = FromAnsi(ReadFile(path));
  EXPECT_TRUE(
      text.startsWith(u"/// ККТ 0001\r\n/// сохранено 28.12.2026\r\n// Таблица 1, Тип и режим кассы\r\n"
                      u"// Номер таблицы,Ряд,Поле,Размер поля,Тип поля,Мин. значение, Макс.значение, "
                      u"Название,Значение\r\n1,1,1,2,0,0,65535,'Номер в зале','1'\r\n"))
      << text;
  EXPECT_TRUE(text.endsWith(u"'\r\n"));
  EXPECT_FALSE(text.contains(u"Налоги"));

  const QJsonArray rows = ReadByPython(path);
  ASSERT_EQ(rows.size(), 4);
  const auto row = [&](int i) { return rows[i].toArray(); };
  EXPECT_EQ(row(0), QJsonArray({"1", "1", "1", "2", "0", "0", "65535", u"Номер в зале"_s, "1"}));
  EXPECT_EQ(row(1)[8].toString(), u"ООО \"Ромашка\", 'лучшее'");
  EXPECT_EQ(row(3)[8].toString(), u"a,b''c'");
  EXPECT_EQ(row(2)[1].toString(), u"2") << "rows in the table's order";
}

TEST(CsvTableFormat, ReadsBackIntoTheDeviceTables) {
  const QString path = TestPath(u"tables.csv"_s);
  const TCsvPrinterTableFormat format;
  format.SaveToFile(path, DeviceTables());

  TPrinterTables device;
  device.Add({.Name = u"Тип и режим кассы"_s, .Number = 1}).Fields().Add(Cell(1, 9, 9, 0, u"old"_s));
  device.Add({.Name = u"Налоги"_s, .Number = 6});
  format.LoadFromFile(path, device);
  EXPECT_EQ(device.Header(), QStringList({u"ККТ 0001"_s, u"сохранено 28.12.2026"_s}));
  const TPrinterTable& first = *device.ItemByNumber(1);
  EXPECT_TRUE(first.Selected);
  EXPECT_FALSE(device.ItemByNumber(6)->Selected) << "no rows of it in the file";
  EXPECT_EQ(device.ItemByNumber(6)->Fields().Count(), 0);
  ASSERT_EQ(first.Fields().Count(), 4);
  const TPrinterTables written = DeviceTables();
  for (int i = 0; i < 4; ++i) {
    const TField& read = first.Fields().Items(i);
    const TField& source = written.Items(0).Fields().Items(i);
    EXPECT_EQ(read.Value(), source.Value()) << i;
    EXPECT_EQ(read.Data().Name, source.Data().Name.trimmed());
    EXPECT_EQ(read.Data().MaxValue, source.Data().MaxValue);
    EXPECT_EQ(read.Data().FieldType, source.Data().FieldType);
  }
  format.SaveToFile(TestPath(u"again.csv"_s), device);
  EXPECT_EQ(ReadFile(TestPath(u"again.csv"_s)), ReadFile(path)) << "a second round changes nothing";
}

TEST(CsvTableFormat, FilesOfEarlierVersionsReadAsBefore) {
  const QString path = TestPath(u"old.csv"_s);
  ReplaceFile(path, ToAnsi(u"///xheader\r\n// Таблица 1, A\r\n"
                           u"  1,1,1,2,0,0,255,'Имя','7'\r\n"
                           u"1,1,2,40,1,0,0,'Текст','It's a,b'\r\n"
                           u"99,1,1,1,0,0,1,'x','1'\r\n"
                           u"1,2,1,2,0,0,255,Bare,8\r\n"));
  TPrinterTables device;
  TPrinterTable& table = device.Add({.Name = u"A"_s, .Number = 1});
  TCsvPrinterTableFormat().LoadFromFile(path, device);
  EXPECT_EQ(device.Header(), QStringList({u"header"_s}))
      << "\"///\" directly followed by text loses a character";
  ASSERT_EQ(table.Fields().Count(), 3);
  EXPECT_EQ(table.Fields().Items(0).Value(), u"7");
  EXPECT_EQ(table.Fields().Items(1).Value(), u"It's a,b") << "a lone apostrophe inside reads as itself";
  EXPECT_EQ(table.Fields().Items(2).Data().Name, u"Bare");
  EXPECT_EQ(table.Fields().Items(2).Value(), u"8");

  // A simple file is written byte for byte as before.
  TPrinterTables simple;
  simple.Add({.Name = u"A"_s, .Number = 1}).Fields().Add(Cell(1, 1, 1, 0, u"Имя"_s)).SetValue(u"7"_s);
  TCsvPrinterTableFormat().SaveToFile(path, simple);
  EXPECT_EQ(ReadFile(path),
            ToAnsi(u"// Таблица 1, A\r\n// Номер таблицы,Ряд,Поле,Размер поля,Тип поля,Мин. значение, "
                   u"Макс.значение, Название,Значение\r\n1,1,1,2,0,0,65535,'Имя','7'\r\n"));
}

TEST(CsvTableFormat, MissingFilesAndBadRows) {
  TPrinterTables device;
  TPrinterTable& table = device.Add({.Name = u"A"_s, .Number = 1});
  table.Fields().Add(Cell(1, 1, 1, 0, u"Имя"_s));
  device.Header() << u"kept"_s;
  TCsvPrinterTableFormat().LoadFromFile(TestPath(u"none.csv"_s), device);
  EXPECT_EQ(table.Fields().Count(), 1) << "a missing file changes nothing";
  EXPECT_EQ(device.Header().size(), 1);

  const QString path = TestPath(u"bad.csv"_s);
  ReplaceFile(path, "1,1,1,2,0,0,255,'a','1'\r\n1,x,1,2,0,0,255,'b','2'\r\n1,3,1,2,0,0,255,'c','3'\r\n");
  EXPECT_EQ(RaisedText([&] { TCsvPrinterTableFormat().LoadFromFile(path, device); }),
            u"'x' is not a valid integer value");
  ASSERT_EQ(table.Fields().Count(), 1) << "the rows before stay";
  EXPECT_EQ(table.Fields().Items(0).Value(), u"1");

  ReplaceFile(path, "1,1,1,2,0,0,255,'a','1'\r\n\r\n1,3,1,2,0,0,255,'c','3'\r\n");
  EXPECT_NE(RaisedText([&] { TCsvPrinterTableFormat().LoadFromFile(path, device); }), u"(nothing raised)")
      << "an empty line is no row";
}

TEST(CsvTableFormat, FieldsOfALine) {
  EXPECT_EQ(GetCsvString(u"1,'a,b',\"c\"", 2), u"a,b");
  EXPECT_EQ(GetCsvString(u"1,'a,b',\"c\"", 3), u"c");
  EXPECT_EQ(GetCsvString(u"1,'it''s'", 2), u"it's");
  EXPECT_EQ(GetCsvString(u"1,2", 5), u"1,2") << "too few fields give the whole line";
  EXPECT_EQ(GetCsvString(u"1,", 2), u"");

  TPrinterTableFormats formats;
  formats.Add(std::make_unique<TCsvPrinterTableFormat>());
  EXPECT_EQ(formats.Items(0).Extension(), u".csv");
  EXPECT_EQ(formats.Items(0).FilterString(), u"Файлы таблиц (*.csv)|*.csv|");
  EXPECT_EQ(RaisedText([&] { formats.Items(1); }), u"Неверный индекс формата файла");
}

}  // namespace
}  // namespace tillon::driver
