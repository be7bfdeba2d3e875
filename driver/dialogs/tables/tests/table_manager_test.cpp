// The table manager against the register stand, through the driver object's own members: the
// tables found, read, saved in both file formats, loaded and written back, and the fields that the
// register refused reported.
#include <QRegularExpression>

#include "driver/dialogs/tables/table_manager.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

class TableManager : public testing::Test {
 protected:
  TableManager() {
    stand_.ServePty(7);
    driver_.Set(fk::ComNumber, 7);
    driver_.Set(fk::Password, 30);
    manager_.TestMode = true;
  }

  QString Cell(int table, int row, int field) {
    driver_.Set(fk::TableNumber, table);
    driver_.Set(fk::RowNumber, row);
    driver_.Set(fk::FieldNumber, field);
    EXPECT_EQ(driver_.Call(fk::ReadTable), 0);
    return driver_.Get(fk::ValueOfFieldString);
  }
  void SetCell(int table, int row, int field, const QString& value) {
    driver_.Set(fk::TableNumber, table);
    driver_.Set(fk::RowNumber, row);
    driver_.Set(fk::FieldNumber, field);
    driver_.Set(fk::ValueOfFieldString, value);
    ASSERT_EQ(driver_.Call(fk::WriteTable), 0) << driver_.Get(fk::ResultCodeDescription).toStdString();
  }
  void SelectOnly(int number) {
    for (int i = 0; i < manager_.Tables().Count(); ++i) {
      manager_.Tables().Items(i).Selected = manager_.Tables().Items(i).Data().Number == number;
    }
  }
  int Writes() {
    return stand_.With(
        [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(0x1E); });
  }

  stand::RegisterStand stand_;
  IFiskora49 driver_ = Fiskora_create();
  DriverTableWriter writer_{driver_};
  TTableManager manager_{writer_, u"1.2.3.4"_s};
};

TEST_F(TableManager, FindsTheTablesAndReadsFieldByField) {
  ASSERT_TRUE(manager_.ReadTableDefs());
  ASSERT_GE(manager_.Tables().Count(), 2);
  const TPrinterTable& first = manager_.Tables().Items(0);
  EXPECT_EQ(first.Data().Number, 1);
  EXPECT_FALSE(first.Data().Name.isEmpty());
  EXPECT_EQ(first.Data().Name, NormalizeName(first.Data().Name));
  TPrinterTable& operators = *manager_.Tables().ItemByNumber(2);
  ASSERT_TRUE(manager_.ReadTable(operators));
  const TPrinterTableRec& shape = operators.Data();
  ASSERT_EQ(operators.Fields().Count(), shape.RowCount * shape.FieldCount);
  // All the rows of field 1, then those of field 2.
  EXPECT_EQ(operators.Fields().Items(1).Data().Row, 2);
  EXPECT_EQ(operators.Fields().Items(1).Data().Number, 1);
  EXPECT_EQ(operators.Fields().Items(shape.RowCount).Data().Number, 2);
}

TEST_F(TableManager, ExportsImportsAndWritesBackOnlyWhatDiffers) {
  ASSERT_TRUE(manager_.ReadTableDefs());
  SelectOnly(2);
  ASSERT_TRUE(manager_.ReadSelected());
  const QString original = Cell(2, 1, 2);
  const QStringList header = manager_.Tables().Header();
  ASSERT_EQ(header.size(), 4);
  EXPECT_EQ(header[0], u"Драйвер ККТ: 1.2.3.4");
  EXPECT_TRUE(header[1].startsWith(u"Модель: ")) << header[1].toStdString();
  EXPECT_TRUE(header[2].startsWith(u"Версия ПО: ")) << header[2].toStdString();
  EXPECT_TRUE(QRegularExpression(u"^Текущая дата: \\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d$"_s)
                  .match(header[3])
                  .hasMatch())
      << header[3].toStdString();
  const QString csv = TestPath(u"tables.csv"_s), ini = TestPath(u"tables.txt"_s);
  manager_.SaveToFile(csv, 0);
  manager_.SaveToFile(ini, 1);
  EXPECT_THAT(FromAnsi(ReadFile(ini)).toStdString(), testing::HasSubstr("[2]\r\n0001.0001="));

  // Unchanged values are only read.
  const int writes = Writes();
  ASSERT_TRUE(manager_.WriteSelected());
  EXPECT_EQ(Writes(), writes);

  for (const auto& [file, format] : {std::pair{csv, 0}, {ini, 1}}) {
    SetCell(2, 1, 2, u"Другое имя"_s);
    manager_.ClearFields();
    manager_.LoadFromFile(file, format);
    EXPECT_TRUE(manager_.Tables().ItemByNumber(2)->Selected);
    EXPECT_FALSE(manager_.Tables().ItemByNumber(1)->Selected);
    ASSERT_TRUE(manager_.WriteSelected());
    EXPECT_EQ(manager_.TableReport().GetCount(), 0);
    EXPECT_EQ(Cell(2, 1, 2), original) << format;
    EXPECT_EQ(Writes(), writes + 2 * (format + 1));  // the change made here, and its repair
  }
}

TEST_F(TableManager, ARefusedFieldReachesTheReportAndTheRestIsWritten) {
  ASSERT_TRUE(manager_.ReadTableDefs());
  const QString ini = TestPath(u"tables.txt"_s);
  // The tax switch of table 1 takes 0 or 1; a 5 is refused, and the operator's name is taken.
  ReplaceFile(ini, ToAnsi(u"[1]\r\n0001.0014=5\r\n[2]\r\n0001.0002=\"Кассир\"\r\n[x]\r\n0001.0001=1\r\n"_s));
  manager_.LoadFromFile(ini, 1);
  ASSERT_TRUE(manager_.WriteSelected());
  ASSERT_EQ(manager_.TableReport().GetCount(), 1);
  const TTableReportItem& item = manager_.TableReport().GetItem(0);
  EXPECT_EQ(item.TableNumber, 1);
  EXPECT_EQ(item.FieldNumber, 14);
  EXPECT_EQ(item.CurrentValue, u"0");
  EXPECT_EQ(item.NewValue, u"5");
  EXPECT_TRUE(item.ErrorText.endsWith(u" (-9)")) << item.ErrorText.toStdString();
  EXPECT_EQ(Cell(2, 1, 2), u"Кассир");
  const QString report = TestPath(u"report.txt"_s);
  manager_.TableReport().SaveToFile(report);
  const QStringList lines = FromAnsi(ReadFile(report)).split(u"\r\n"_s);
  EXPECT_TRUE(lines[1].startsWith(u"|Таблица |Ряд |Поле |Текущее значение |Новое значение |"));
  EXPECT_TRUE(lines[3].startsWith(u"|1       |1   |14   |0                |5              |"));
}

TEST(TableNames, AreTrimmedCutAtNulAndCapitalisedOnce) {
  EXPECT_EQ(NormalizeName(u"  ТИП И РЕЖИМ КАССЫ\r\n"_s), u"Тип и режим кассы");
  EXPECT_EQ(NormalizeName(u"PASSWORD"_s + QChar(0) + u"junk"_s), u"Password");
  EXPECT_EQ(NormalizeName(u""_s), u"");
}

}  // namespace
}  // namespace tillon::driver::dialogs
