// The second driver's process log: its switches, its line stamps, one write a second into the
// day's file, the purge of old files, and where it goes when no folder is set.
#include "devices/scanners/core/thread_logger.h"

#include <QDir>
#include <QFile>

#include "platform/core/clock.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"

namespace tillon::scanners {
namespace {

QString FileText(const QString& path) {
  const QByteArray bytes = ReadFile(path);
  return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

class ThreadLoggerTest : public testing::Test {
 protected:
  ThreadLoggerTest() {
    LogSwitches().driver_log = true;
    LogSwitches().detailed = false;
  }
  ~ThreadLoggerTest() override { LogSwitches().driver_log = false; }

  ManualClock clock_{DateTime::Make(2026, 12, 21, 23, 59, 58)};
  QString folder_ = QDir(qEnvironmentVariable("TILLON_HOME")).filePath(u"logs"_s);
};

TEST_F(ThreadLoggerTest, StampsLinesDropsWhatTheSwitchesSayAndWritesEachDaysFile) {
  TThreadLogger logger(folder_);
  EXPECT_TRUE(logger.Add(u"first"_s, false));
  EXPECT_FALSE(logger.Add(u"detailed"_s, true));
  EXPECT_TRUE(logger.Add(QChar(5) + u"abc"_s, false));
  EXPECT_TRUE(logger.Add(QString(QChar(5)), false));  // alone, it keeps the stamp
  const QStringList lines = logger.Buffered();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], u"[23:59:58] [0] first");
  EXPECT_EQ(lines[1], u"abc");
  EXPECT_EQ(lines[2], u"[23:59:58] [0] " + QString(QChar(5)));
  logger.Flush();
  EXPECT_TRUE(logger.Buffered().isEmpty());
  const QString day = folder_ + u"/21.12.2026_StrobelX.log";
  EXPECT_EQ(FileText(day), lines.join(u"\r\n") + u"\r\n");

  clock_.Advance(std::chrono::seconds(3));  // past midnight
  LogSwitches().detailed = true;
  EXPECT_TRUE(logger.Add(u"detailed"_s, true));
  logger.Flush();
  EXPECT_EQ(FileText(folder_ + u"/22.12.2026_StrobelX.log"), u"[0:00:01] [bb8] detailed\r\n");
  EXPECT_EQ(FileText(day), lines.join(u"\r\n") + u"\r\n");  // not touched again

  LogSwitches().driver_log = false;
  EXPECT_FALSE(logger.Add(u"off"_s, false));
}

TEST_F(ThreadLoggerTest, AnEmptyFolderMeansTheApplicationDataFolder) {
  TThreadLogger logger(QString{});
  EXPECT_EQ(logger.FileName(), UserDataFolder() + u"/21.12.2026_StrobelX.log");
  logger.Add(u"line"_s, false);
  logger.Flush();
  EXPECT_TRUE(FileExists(logger.FileName()));
}

TEST_F(ThreadLoggerTest, AFolderWrittenWithBackslashesIsTheSameFolder) {
  const QString folder = folder_ + u"/field";
  TThreadLogger logger(QString(folder).replace(u'/', u'\\') + u"\\");
  EXPECT_EQ(logger.FileName(), folder + u"/21.12.2026_StrobelX.log");
  logger.Add(u"line"_s, false);
  logger.Flush();
  EXPECT_TRUE(FileExists(folder + u"/21.12.2026_StrobelX.log"));
}

TEST_F(ThreadLoggerTest, ADayCountPurgesOnlyOldLogFiles) {
  MakeFolders(folder_);
  const auto make = [&](const QString& name, int days_old) {
    const QString path = folder_ + u"/" + name;
    ReplaceFile(path, QByteArray("x"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime when = QDateTime::fromSecsSinceEpoch((NowUtc() - DateTime::FromUnix(0)).count() / 1000 -
                                                         days_old * 86400 - 60);
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
  };
  make(u"10.12.2026_StrobelX.log"_s, 4);
  make(u"18.12.2026_StrobelX.log"_s, 3);
  make(u"other.txt"_s, 10);
  TThreadLogger logger(folder_);
  logger.SetDayCount(3);
  EXPECT_FALSE(FileExists(folder_ + u"/10.12.2026_StrobelX.log"));
  EXPECT_TRUE(FileExists(folder_ + u"/18.12.2026_StrobelX.log"));
  EXPECT_TRUE(FileExists(folder_ + u"/other.txt"));
}

TEST_F(ThreadLoggerTest, TheWriterFlushesEverySecondAndOnceMoreWhenStopped) {
  TThreadLogger logger(folder_);
  logger.StartWriter();
  logger.Add(u"one"_s, false);
  logger.Add(u"two"_s, false);
  // Moved on before the writer sleeps, the clock would leave it a whole second still to wait.
  ASSERT_TRUE(Eventually([&] { return clock_.Waiting() == 1; }));
  clock_.Advance(std::chrono::milliseconds(1000));
  const QString day = folder_ + u"/21.12.2026_StrobelX.log";
  ASSERT_TRUE(Eventually([&] { return FileExists(day) && FileText(day).contains(u"two"); }));
  logger.Add(u"three"_s, false);
  logger.StopWriter();
  EXPECT_EQ(FileText(day).count(u"\r\n"), 3);
  EXPECT_TRUE(FileText(day).endsWith(u"three\r\n"));
}

TEST_F(ThreadLoggerTest, AnObjectMadeAfterTheLogStoppedStartsItAgain) {
  StartThreadLog(u"Strobel"_s);
  const QString file = ThreadLogFileName();
  ThreadLog(u"first"_s);
  StopThreadLog();
  ThreadLog(u"dropped"_s);
  EXPECT_FALSE(ThreadLogRunning());
  StartThreadLog(u"Strobel"_s);
  EXPECT_EQ(ThreadLogFileName(), file);
  ThreadLog(u"second"_s);
  StopThreadLog();
  const QString text = FileText(file);
  EXPECT_EQ(text.count(u"STROBEL START"), 2);
  EXPECT_EQ(text.count(u"STROBEL DONE."), 2);
  EXPECT_TRUE(text.contains(u"] first\r\n") && text.contains(u"] second\r\n"));
  EXPECT_FALSE(text.contains(u"dropped"));
}

}  // namespace
}  // namespace tillon::scanners
