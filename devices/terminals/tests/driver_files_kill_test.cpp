// The driver's own files written again and again while the writer is killed at a random moment: the
// report that SaveToFile writes from the terminal stand, and the logical devices in the registry.
// Read afterwards, each is always whole: the last one acknowledged or the one after it.
#include "devices/terminals/driver_state.h"
#include "platform/storage/files.h"
#include "platform/testing/kills.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"
#include "stands/terminals/data_terminal.h"

namespace tillon::terminals {
namespace {

using namespace Qt::StringLiterals;

constexpr int kCom = 7;

QString ReportPath() { return TestPath(u"report.txt"_s); }

// Report n holds n % 5 + 1 records of two fields, the first naming n.
QList<QByteArrayList> Records(int n) {
  QList<QByteArrayList> records;
  for (int i = 0; i <= n % 5; ++i)
    records << QByteArrayList{"N" + QByteArray::number(n), QByteArray::number(i)};
  return records;
}

TILLON_TEST_CHILD(ReportWriter) {
  DataTerminal terminal(kCom, DataTerminal::Model::kZebex);
  TTerminals driver;
  driver.SetPortNumber(kCom);
  driver.SetTimeout(300);
  driver.SetDeviceEnabled(true);
  Acknowledge("ready");
  for (int n = qEnvironmentVariableIntValue("REPORT_NEXT");; ++n) {
    terminal.SetForm(0, {.name = "GOODS", .fields = 2, .records = Records(n)});
    if (driver.SaveToFile(ReportPath()) != 0) {
      Acknowledge("failed " + QByteArray::number(driver.result_code));
      return 1;
    }
    Acknowledge(QByteArray::number(n));
  }
}

// The report in the file: its header line and the records after it, or the reason it is not whole.
int ReportFound(const QByteArray& content, std::string& fault) {
  if (!content.endsWith("\r\n")) {
    fault = "the file does not end with its last line: " + content.right(40).toStdString();
    return -1;
  }
  QByteArrayList lines = content.chopped(2).split('\n');
  for (QByteArray& line : lines) line = line.trimmed();
  if (lines.size() < 2 || lines[0].isEmpty()) {
    fault = "no header and record: " + content.left(80).toStdString();
    return -1;
  }
  const int n = lines[1].split(' ')[0].mid(1).toInt();
  QList<QByteArrayList> records;
  for (const QByteArray& line : lines.mid(1)) records << line.split(' ');
  if (records != Records(n)) {
    fault = "the records of report " + std::to_string(n) + " are not whole";
    return -1;
  }
  return n;
}

TEST(DriverFilesKill, AKilledReportWriterLeavesTheOldReportOrTheNew) {
  KillSeries kills;
  ReplaceFile(ReportPath(), "00001 \r\nN0 0\r\n");
  int acknowledged = 0;
  // Each report waits 300 ms for the terminal to wake before its exchange, so few kills fall inside
  // the write itself: the full disk below is what shows a write that tears the last report.
  const int runs = Soaking() ? 60 : 10;
  for (int kill = 0; kill < runs; ++kill) {
    const QByteArrayList written =
        kills.Run("ReportWriter", std::chrono::milliseconds(700),
                  {.environment = {{u"REPORT_NEXT"_s, QString::number(acknowledged + 1)}}});
    ASSERT_FALSE(!written.isEmpty() && written.last().startsWith("failed")) << written.last().toStdString();
    if (!written.isEmpty()) acknowledged = written.last().toInt();
    std::string fault;
    const int found = ReportFound(ReadFile(ReportPath()), fault);
    ASSERT_GE(found, 0) << "kill " << kill << ": " << fault;
    ASSERT_GE(found, acknowledged) << "an acknowledged report is lost after kill " << kill;
    ASSERT_LE(found, acknowledged + 1) << "kill " << kill;
    acknowledged = found;
  }
  EXPECT_GT(acknowledged, 0) << "no report was acknowledged before a kill";
}

// A report larger than the room left on the disk: the write fails, and the last report stays.
TEST(DriverFilesKill, AReportThatCannotBeWrittenFailsAndKeepsTheLastOne) {
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  DataTerminal terminal(kCom, DataTerminal::Model::kZebex);
  TTerminals driver;
  driver.SetPortNumber(kCom);
  driver.SetTimeout(300);
  driver.SetDeviceEnabled(true);
  const QString path = disk.Path(u"report.txt"_s);
  terminal.SetForm(0, {.name = "GOODS", .fields = 2, .records = Records(3)});
  ASSERT_EQ(driver.SaveToFile(path), 0);
  const QByteArray last = ReadFile(path);

  QList<QByteArrayList> large;
  for (int i = 0; i < 80; ++i) large << QByteArrayList{"N" + QByteArray::number(i), QByteArray(200, 'x')};
  terminal.SetForm(0, {.name = "GOODS", .fields = 2, .records = large});
  disk.Fill();
  EXPECT_EQ(driver.SaveToFile(path), -29);
  EXPECT_TRUE(ReadFile(path) == last) << "the last report is torn or replaced";
  EXPECT_EQ(driver.SaveToFile(disk.Path(u"no such folder/report.txt"_s)), -29);

  RemoveFile(disk.Path(u"filler"_s));
  EXPECT_EQ(driver.SaveToFile(path), 0);
  EXPECT_EQ(ReadFile(path).count("x"), 80 * 200);
}

// Device list n: n % 4 + 1 devices, each named after n and its place.
QStringList DeviceNames(int n) {
  QStringList names;
  for (int i = 0; i <= n % 4; ++i) names << u"D%1-%2"_s.arg(n).arg(i);
  return names;
}

void SaveDevices(TTerminals& driver, int n) {
  const QStringList names = DeviceNames(n);
  while (driver.DeviceCount() < names.size()) driver.AddDevice();
  while (driver.DeviceCount() > names.size()) {
    driver.SetCurrentDeviceIndex(driver.DeviceCount() - 1);
    driver.DeleteDevice();
  }
  for (int i = 0; i < names.size(); ++i) {
    driver.SetCurrentDeviceIndex(i);
    driver.SetCurrentDeviceName(names[i]);
  }
  driver.SaveDevices();
}

TILLON_TEST_CHILD(DevicesWriter) {
  TTerminals driver;
  Acknowledge("ready");
  for (int n = FirstVersion();; ++n) {
    SaveDevices(driver, n);
    Acknowledge(QByteArray::number(n));
  }
}

// The number of the list of devices stored; raises when it is not whole.
int StoredList() {
  QStringList names;
  for (const QString& item : TTerminals().DeviceList()) names << item.section(u' ', 1);
  if (names.isEmpty()) throw std::runtime_error("no devices are stored");
  const int found = names[0].section(u'-', 0, 0).mid(1).toInt();
  if (names != DeviceNames(found))
    throw std::runtime_error("the list stored is another's: " + names.join(u", ").toStdString());
  return found;
}

TEST(DriverFilesKill, AKilledWriterOfTheLogicalDevicesLeavesTheOldListOrTheNew) {
  {
    TTerminals driver;
    SaveDevices(driver, 0);
  }
  KillVersionWriter("DevicesWriter", std::chrono::milliseconds(40), StoredList);
}

}  // namespace
}  // namespace tillon::terminals
