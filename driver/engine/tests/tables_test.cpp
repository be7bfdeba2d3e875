/*
 * Checks reading, writing, exporting and importing a register's tables, at two levels. The first
 * group scripts raw answer frames by command code (0x2D for a table's structure, 0x2E for a
 * field's, 0x1F to read a cell, 0x1E to write one) and then looks at the frames sent, the
 * printer's properties and the result code. The second group runs two engines against simulated
 * registers over TCP, where a file exported by one is imported by the other and the write commands
 * are counted. That group also reads file owners and modes, so it needs root for one test and
 * python3 for another.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QScopeGuard>

#include "driver/common/log_file.h"
#include "driver/engine/tests/engine_fixture.h"
#include "driver/model/table_file_format.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

// The field-structure answer of a one-byte number field 0..255, or of a string field of `size`.
QByteArray FieldAnswer(bool text, int size = 1) {
  // The answer is the command code, a zero result, the name in exactly 40 bytes, the type, the
  // size and, for a number only, its lowest and highest values, each as wide as the field. Here
  // one byte each gives 00 and ff.
  QByteArray answer = Hex("2e00") + QByteArray("FIELD").leftJustified(40, '\0');
  answer.append(text ? '\1' : '\0').append(static_cast<char>(size));
  if (!text) answer += Hex("00ff");
  return answer;
}

class Tables : public EngineTest {};

// Two rows of the same field are read, so the field's structure has to be remembered by table and
// field without the row: one 0x2E serves both 0x1F commands. The loop leaves the last value, 7,
// both as text and as an integer.
TEST_F(Tables, ReadsOfOneFieldAskItsStructureOnce) {
  device.Answer(0x2E, FieldAnswer(false));
  device.Answer(0x1F, Hex("1f00 07"));
  printer.TableNumber = 1, printer.FieldNumber = 2;
  for (int row : {1, 2}) {
    printer.RowNumber = row;
    ASSERT_EQ(printer.ReadTable(), 0) << printer.ResultCodeDescription;
  }
  EXPECT_EQ(device.Count(0x2E), 1);
  EXPECT_EQ(device.Count(0x1F), 2);
  EXPECT_EQ(printer.ValueOfFieldString, u"7");
  EXPECT_EQ(printer.GetValueOfFieldInteger(), 7);

  // A structure put back from a snapshot is not the one the cache names: the next read asks again.
  printer.SaveState();
  printer.RestoreState();
  ASSERT_EQ(printer.ReadTable(), 0);
  EXPECT_EQ(device.Count(0x2E), 2);
}

TEST_F(Tables, WriteTakesTheFieldsSizeAndSetsThePassword) {
  // Type 00 with size 04 is a four-byte number from 0 to ffffffff. The name fills all 40 bytes, so
  // no zero ends it.
  device.Answer(0x2E, QByteArray(Hex("2e00") + QByteArray(40, 'P') + Hex("00 04 00000000 ffffffff")));
  device.Answer(0x1E, Hex("1e00"));
  printer.TableNumber = 2, printer.RowNumber = 30, printer.FieldNumber = 1;
  printer.ValueOfFieldString = u"  $1F"_s;
  ASSERT_EQ(printer.WriteTable(), 0) << printer.ResultCodeDescription;
  // The text "  $1F" is hex 1F, or 31, after its blanks are skipped. It goes out low byte first
  // and widened to the field's four bytes: 1f 00 00 00.
  EXPECT_EQ(device.received.back().right(4), Hex("1f000000"));
  EXPECT_EQ(printer.FPassword, 31);
}

// The number is read from the front of the text and ends at the first character that does not fit,
// so " -12abc" gives -12. Both 0x and $ mark hex, text without a number gives 0, and 5000000000
// shows that the result is wider than 32 bits.
TEST_F(Tables, IntegerViewsOfTheText) {
  const std::pair<const char16_t*, int64_t> cases[] = {
      {u" -12abc", -12}, {u"0x10", 16}, {u"$ff", 255}, {u"x", 0}, {u"", 0}, {u"+5000000000", 5000000000}};
  for (const auto& [text, value] : cases) {
    printer.ValueOfFieldString = QString::fromUtf16(text);
    EXPECT_EQ(printer.GetValueOfFieldInteger64(), value) << QString::fromUtf16(text);
  }
  printer.SetValueOfFieldInteger(-3);
  EXPECT_EQ(printer.ValueOfFieldString, u"-3");
}

TEST_F(Tables, FiscalDriveTableNumberComesFromTheModel) {
  // The built-in model has no such parameter, so 18 stays 18.
  device.Answer(0x2E, FieldAnswer(false));
  device.Answer(0x1F, Hex("1f00 01"));
  EXPECT_EQ(printer.ReadTableInt(18, 1, 1), 1);
  // Byte 0 of the frame is the command and bytes 1 to 4 the password, so the table number is byte
  // 5.
  EXPECT_EQ(static_cast<uint8_t>(device.received.back()[5]), 18);
}

TEST_F(Tables, ExportStopsAtAnErrorOtherThanTableNotDefined) {
  printer.FileName = TestPath(u"out.csv"_s);
  // The first answer describes table T with one row (0100, low byte first) and one field. The
  // second fails with 0x33, not with the 0x5D that ends the list in the import tests, so the whole
  // export fails and leaves no file behind.
  device.AnswerInTurn(0x2D,
                      {Hex("2d00") + QByteArray("T").leftJustified(40, '\0') + Hex("0100 01"), Hex("2d33")});
  EXPECT_EQ(printer.ExportTables(), 0x33);
  EXPECT_FALSE(FileExists(printer.FileName));
}

TEST_F(Tables, ImportOfAMissingFileSaysSo) {
  device.Answer(0x2D, Hex("2d5d"));
  printer.FileName = TestPath(u"none.csv"_s);
  EXPECT_EQ(printer.ImportTables(), -40);
  EXPECT_EQ(printer.ResultCodeDescription, u"Файл не найден");
}

TEST_F(Tables, ImportAfterLossOfLinkGivesTheLinksCode) {
  // The device lists one table and then ends the list with 0x5D. The file saved below describes
  // the same table, so the import gets as far as reading the cell, which is where the device falls
  // silent.
  device.AnswerInTurn(0x2D,
                      {Hex("2d00") + QByteArray("T").leftJustified(40, '\0') + Hex("0100 01"), Hex("2d5d")});
  device.Answer(0x2E, FieldAnswer(false));
  device.Answer(0x1F, QByteArray());  // silent
  printer.FileName = TestPath(u"one.csv"_s);
  TPrinterTables tables;
  TPrinterTable& table = tables.Add({.Name = u"T"_s, .Number = 1, .RowCount = 1, .FieldCount = 1});
  table.Fields()
      .Add({.Table = 1, .Row = 1, .Number = 1, .Name = u"F"_s, .Size = 1, .MaxValue = 255})
      .SetValue(u"3"_s);
  TCsvPrinterTableFormat().SaveToFile(printer.FileName, tables);
  printer.ConnectionParams().CommandRetryCount = 1;
  EXPECT_EQ(printer.ImportTables(), -1);
}

// Two registers on TCP, each with its own engine.
class TablesOnStands : public ::testing::Test {
 protected:
  // Each engine gets the port its own stand returns from ServeTcp. Both arrays are already built
  // when this body runs, as members are constructed before it.
  TablesOnStands() {
    for (int i = 0; i < 2; ++i) {
      TFiscalPrinter& p = printers[i];
      p.SetModelsFolder(TestPath());
      p.ConnectionType = 6;
      p.ConnectionParams().Timeout = 2000;
      p.ConnectionParams().UseIPAddress = true;
      p.ConnectionParams().IPAddress = u"127.0.0.1"_s;
      p.ConnectionParams().TCPPort = stands[i].ServeTcp();
    }
  }
  // Counts the 0x1E commands the register has run since the stand was made. The count is
  // cumulative, so a later check compares it with the earlier total.
  int Writes(int i) {
    return stands[i].With([](stand::FiscalRegister& d, stand::RegisterWire&) { return d.RunCount(0x1E); });
  }

  // The stands are declared before the printers, so the printers are destroyed first, while the
  // registers they talk to still exist.
  stand::RegisterStand stands[2];
  TFiscalPrinter printers[2];
};

// Run as root with its files in another account's folder, the driver leaves that account its tables,
// which hold the passwords and so are closed to every other account, and its exchange log.
TEST_F(TablesOnStands, TablesAndTheLogInAnotherAccountsFolderAreThatAccountsAndTheTablesClosed) {
  ASSERT_TRUE(RunsAsRoot());
  const QString folder = TestPath(u"cashier"_s);
  MakeFolders(folder);
  ASSERT_EQ(chown(folder.toUtf8().constData(), 65534, 65534), 0);
  TFiscalPrinter& printer = printers[0];
  const QString log = printer.GetComLogFile();
  // The guard puts the log's path back even when an ASSERT leaves the test early.
  const auto put_back = qScopeGuard([&] { printer.SetComLogFile(log); });
  printer.SetComLogFile(folder + u"/com.log");
  printer.SetLogOn(true);
  printer.FileName = folder + u"/tables.csv";
  ASSERT_EQ(printer.ExportTables(), 0) << printer.ResultCodeDescription;
  printer.SetLogOn(false);
  // A mode of 0 in this list means that no exact mode is asked for: the log need only be closed to
  // writing by group and others, while the tables file must be exactly 0600.
  for (const auto& [name, mode] : {std::pair{u"tables.csv"_s, 0600u}, std::pair{u"com.log"_s, 0u}}) {
    SCOPED_TRACE(name.toStdString());
    struct stat status {};
    ASSERT_EQ(lstat((folder + u'/' + name).toUtf8().constData(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    if (mode != 0) {
      EXPECT_EQ(status.st_mode & 0777, mode);
    }
    EXPECT_EQ(status.st_mode & 0022, 0u);
  }

  // The account closed its log, which has grown past its bound: the log that takes its name when it
  // rolls over is as closed, and the account's.
  const QByteArray grown = (folder + u"/com.log").toUtf8();
  ASSERT_EQ(chmod(grown.constData(), 0600), 0);
  // The file is stretched to 2 << 20, or 2097152, bytes without writing them. That size later
  // tells that com.log.1 is this file and not a freshly started one.
  ASSERT_EQ(truncate(grown.constData(), off_t{2} << 20), 0);
  TLogFile& logger = GlobalLogger();
  const int32_t size = logger.MaxFileSize(), count = logger.MaxFileCount();
  // The bounds belong to the global logger, not to this printer, and would outlive the test.
  const auto bounds_back = qScopeGuard([&] {
    logger.SetMaxFileSize(size);
    logger.SetMaxFileCount(count);
  });
  logger.SetMaxFileSize(1);
  logger.SetMaxFileCount(2);
  printer.SetLogOn(true);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(printer.ExportTables(), 0) << printer.ResultCodeDescription;
  printer.SetLogOn(false);
  struct stat rolled {
  }, now{};
  ASSERT_EQ(lstat((folder + u"/com.log.1").toUtf8().constData(), &rolled), 0) << "the log did not roll over";
  EXPECT_EQ(rolled.st_size >= off_t{2} << 20, true);
  ASSERT_EQ(lstat(grown.constData(), &now), 0);
  EXPECT_EQ(now.st_uid, 65534u);
  EXPECT_EQ(now.st_mode & 0777, 0600u) << "the new log is more open than the one it rolled away";
}

TEST_F(TablesOnStands, ImportWritesOnlyTheCellsThatDiffer) {
  TFiscalPrinter& first = printers[0];
  // These three cells are what sets the first register apart from the second. The text holds a
  // comma, an apostrophe and double quotes, the characters that could break a CSV cell.
  first.WriteTableStr(2, 1, u"O'Neil, \"старший\""_s, 2);
  first.WriteTableInt(1, 1, 0, 1);
  first.WriteTableInt(2, 2, 4242, 1);  // a cashier's password
  ASSERT_EQ(Writes(0), 3);
  first.FileName = TestPath(u"Tables/first.csv"_s);
  ASSERT_EQ(first.ExportTables(), 0) << first.ResultCodeDescription;

  // Python's csv reads every cell back, the apostrophe and the quotes included.
  QProcess python;
  // With -c the file's name is sys.argv[1]. Lines starting with a slash are skipped, columns 0 and
  // 2 are the table and the field, and column 8 is the value; the first match in table 2, field 2
  // is row 1.
  python.start(u"python3"_s,
               {u"-c"_s,
                u"import csv,sys\n"
                "rows=[r for r in csv.reader(open(sys.argv[1],encoding='cp1251'),quotechar=\"'\")"
                " if r and not r[0].startswith('/')]\n"
                "print(len(rows)); print([r[8] for r in rows if r[0]=='2' and r[2]=='2'][0])"_s,
                first.FileName});
  ASSERT_TRUE(python.waitForFinished());
  const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
  // If the script fails its output is empty and splits into a single empty item, so this check
  // also protects lines[1] below.
  ASSERT_GE(lines.size(), 2) << python.readAllStandardError().toStdString();
  EXPECT_EQ(lines[0], u"74");  // fourteen cells of table 1, two in each of the thirty rows of table 2
  EXPECT_EQ(lines[1], u"O'Neil, \"старший\"");

  TFiscalPrinter& second = printers[1];
  second.FileName = first.FileName;
  second.SetLogOn(true);
  ASSERT_EQ(second.ImportTables(), 0) << second.ResultCodeDescription;
  // Of the 74 cells in the file, 71 already hold the same value in the second register and are not
  // written.
  EXPECT_EQ(Writes(1), 3);
  const QString log = QString::fromUtf8(ReadFile(second.GetComLogFile()));
  // The log names table, row and field, then the value. For the password cell the value is masked,
  // while the other cell shows its 0.
  EXPECT_THAT(log, HasText(u"WriteTable 2, 2, 1, ****, ****"));
  EXPECT_THAT(log, HasText(u"WriteTable 1, 1, 1, 0, 0"));
  EXPECT_FALSE(log.contains(u"4242"));
  EXPECT_EQ(second.ReadTableStr(2, 1, 2), u"O'Neil, \"старший\"");
  EXPECT_EQ(second.ReadTableInt(1, 1, 1), 0);

  // Now alike: a second import writes nothing.
  ASSERT_EQ(second.ImportTables(), 0);
  EXPECT_EQ(Writes(1), 3);
}

}  // namespace
}  // namespace tillon::driver
