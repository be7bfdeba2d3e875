// The scanner driver's settings and logs written again and again while the writer is killed at a
// random moment. The settings read afterwards are whole, the last saved or the one after; a log
// holds whole lines, every acknowledged one once and in its order, and nothing else but at its
// end the line that the kill cut short, which the next writer cuts off.
#include <QDir>

#include "devices/scanners/core/device_log.h"
#include "devices/scanners/core/scaner.h"
#include "devices/scanners/core/thread_logger.h"
#include "platform/storage/files.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon::scanners {
namespace {

// Settings n: n % 3 + 1 devices, device i on port 100 + n % 50 + i with a valid time of 1000 + n,
// and auto recovery when n is odd.
void Save(TScaner& core, int n) {
  while (core.DeviceCount() < n % 3 + 1) core.AddDevice();
  while (core.DeviceCount() > n % 3 + 1) {
    core.SetCurrentDeviceIndex(core.DeviceCount() - 1);
    core.DeleteDevice();
  }
  for (int i = 0; i < core.DeviceCount(); ++i) {
    core.SetCurrentDeviceIndex(i);
    core.SetPortNumber(100 + n % 50 + i);
    core.SetValidTime(1000 + n);
  }
  core.ComAutoRecovery = n % 2 == 1;
  core.SaveAllToReg();
}

TILLON_TEST_CHILD(SettingsWriter) {
  TScaner core;
  Acknowledge("ready");
  for (int n = FirstVersion();; ++n) {
    Save(core, n);
    Acknowledge(QByteArray::number(n));
  }
}

// The settings stored, as the number they were saved under; raises when they are not whole.
int StoredSettings() {
  TScaner core;
  core.SetCurrentDeviceIndex(0);
  const int n = core.ValidTime() - 1000;
  if (n < 0 || core.DeviceCount() != n % 3 + 1 || core.ComAutoRecovery != (n % 2 == 1))
    throw std::runtime_error("settings " + std::to_string(n) + " with " + std::to_string(core.DeviceCount()) +
                             " devices");
  for (int i = 0; i < core.DeviceCount(); ++i) {
    core.SetCurrentDeviceIndex(i);
    if (core.PortNumber() != 100 + n % 50 + i || core.ValidTime() != 1000 + n)
      throw std::runtime_error("device " + std::to_string(i) + " of settings " + std::to_string(n) +
                               " is another's");
  }
  return n;
}

TEST(ScannerFilesKill, AKilledWriterOfTheSettingsLeavesTheOldOnesOrTheNew) {
  {
    TScaner core;
    Save(core, 0);
  }
  KillVersionWriter("SettingsWriter", std::chrono::milliseconds(40), StoredSettings);
}

// The logs, each written through its own writer. The key hook's log is not among them: each of its
// entries begins with its line end, so one that a kill left unfinished cannot be told.
enum class Log { kDevice, kThread };

QString LogFolder() { return TestPath(u"logs"_s); }

// Line n of a log: its number, and a text as long as n % 300 so that lines of every length come.
QString Text(int n) { return u"line %1 "_s.arg(n) + QString(n % 300, u'ж'); }

TILLON_TEST_CHILD(LogWriter) {
  const auto log = static_cast<Log>(qEnvironmentVariableIntValue("LOG_KIND"));
  MakeFolders(LogFolder());
  TLogFile device_log;
  device_log.SetEnabled(true);
  device_log.SetFileName(LogFolder() + u"/device.log");
  TThreadLogger thread_log(LogFolder());
  LogSwitches().driver_log = true;
  Acknowledge("ready");
  for (int n = qEnvironmentVariableIntValue("LOG_NEXT");; ++n) {
    if (log == Log::kDevice) {
      device_log.AddLine(Text(n));
    } else {
      thread_log.Add(Text(n), false);
      thread_log.Flush();
    }
    Acknowledge(QByteArray::number(n));
  }
}

// The numbers of the log's lines in their order; a line that is not whole raises, but for the
// last, which a writer killed in the middle of its append may leave unfinished for the next one
// to cut off.
std::vector<int> LogLines() {
  QByteArray bytes;
  for (const QString& name : QDir(LogFolder()).entryList(QDir::Files))
    bytes += ReadFile(LogFolder() + u'/' + name);
  const QString text = QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
  std::vector<int> numbers;
  QStringList lines = text.split(u"\r\n"_s);
  lines.removeLast();  // empty, or the line left unfinished
  for (const QString& line : lines) {
    const qsizetype at = line.indexOf(u"line "_s);
    const int n = at < 0 ? -1 : line.mid(at + 5).section(u' ', 0, 0).toInt();
    if (at < 0 || line.mid(at) != Text(n))
      throw std::runtime_error("a torn line: " + line.left(80).toStdString());
    numbers.push_back(n);
  }
  return numbers;
}

TEST(ScannerFilesKill, AKilledLogWriterLeavesWholeLines) {
  for (const Log log : {Log::kDevice, Log::kThread}) {
    SCOPED_TRACE(testing::Message() << "log " << static_cast<int>(log));
    KillSeries kills;  // each log's own, as each must see a line acknowledged
    QDir(LogFolder()).removeRecursively();
    int acknowledged = 0;
    for (int kill = 0; kill < 20; ++kill) {
      const QByteArrayList written =
          kills.Run("LogWriter", std::chrono::milliseconds(30),
                    {.environment = {{u"LOG_KIND"_s, QString::number(static_cast<int>(log))},
                                     {u"LOG_NEXT"_s, QString::number(acknowledged + 1)}}});
      if (!written.isEmpty()) acknowledged = written.last().toInt();
      std::vector<int> numbers;
      ASSERT_NO_THROW(numbers = LogLines()) << "kill " << kill;
      // Every line once, in its order, none lost: 1, 2, ... up to the last acknowledged or the next.
      ASSERT_FALSE(numbers.empty() && acknowledged > 0) << "kill " << kill;
      for (size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], static_cast<int>(i) + 1) << "kill " << kill;
      ASSERT_GE(static_cast<int>(numbers.size()), acknowledged) << "kill " << kill;
      ASSERT_LE(static_cast<int>(numbers.size()), acknowledged + 1) << "kill " << kill;
      acknowledged = static_cast<int>(numbers.size());
    }
    EXPECT_GT(acknowledged, 0) << "no line was acknowledged before a kill";
  }
}

}  // namespace
}  // namespace tillon::scanners
