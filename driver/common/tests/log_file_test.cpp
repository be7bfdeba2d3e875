#include "driver/common/log_file.h"

#include <QRegularExpression>
#include <set>

#include "driver/common/logger.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

class LogFileTest : public testing::Test {
 protected:
  LogFileTest() {
    GlobalLogger().SetFileName(path_);
    GlobalLogger().SetEnabled(true);
  }
  ~LogFileTest() override { FreeLogFile(); }

  // The file once the lines queued are written.
  static QByteArray Written(const QString& path) {
    GlobalLogger().Flush();
    return ReadFile(path);
  }
  static QString Text(const QString& path) { return QString::fromLatin1(Written(path)); }

  const QString path_ = TestPath(u"Logs/Fiskora.log"_s);
};

TEST_F(LogFileTest, ALineHasTheHeaderOfItsMomentThreadAndLevel) {
  ManualClock clock(DateTime::Make(2026, 12, 21, 18, 46, 11, 123));
  const TLogger logger(u"TFiscalPrinter"_s);
  logger.Debug(u"Lock");
  logger.Info(u"Ready");
  logger.Error(u"Send", Error(u"Нет связи"));
  GlobalLogger().Trace(u"raw");
  const QString thread = QString::number(CurrentThreadId()).rightJustified(8, u'0');
  EXPECT_EQ(FromAnsi(Written(path_)),
            u"[21.12.2026 18:46:11.123] [" + thread + u"] [DEBUG] TFiscalPrinter Lock\r\n" +
                u"[21.12.2026 18:46:11.123] [" + thread + u"] [ INFO] TFiscalPrinter Ready\r\n" +
                u"[21.12.2026 18:46:11.123] [" + thread + u"] [ERROR] TFiscalPrinter Send (Нет связи)\r\n" +
                u"[21.12.2026 18:46:11.123] [" + thread + u"] [TRACE] raw\r\n");
}

// The text of a second is made once for its lines: a line of another second, later or earlier,
// another day's at the same time of day included, has its own.
TEST_F(LogFileTest, EachLineHasTheTimeOfItsOwnMoment) {
  ManualClock clock(DateTime::Make(2026, 12, 21, 18, 46, 11, 998));
  const DateTime moments[] = {
      DateTime::Make(2026, 12, 21, 18, 46, 11, 999), DateTime::Make(2026, 12, 21, 18, 46, 12, 0),
      DateTime::Make(2026, 12, 21, 18, 46, 11, 500), DateTime::Make(2026, 12, 22, 18, 46, 11, 500),
      DateTime::Make(2027, 1, 1, 0, 0, 0, 1),
  };
  QString expected;
  for (const DateTime moment : moments) {
    clock.SetNow(moment);
    GlobalLogger().Info(u"line");
    expected += moment.Format(u"[dd.mm.yyyy hh:nn:ss.zzz]") + u' ';
  }
  QString seen;
  for (const QString& line : Text(path_).split(u"\r\n"_s, Qt::SkipEmptyParts)) seen += line.left(26);
  EXPECT_EQ(seen, expected);
}

// The parts of a line go into it as they are, and the separator is sixty dashes.
TEST_F(LogFileTest, ALineMayBeMadeOfParts) {
  const TLogger logger(u"TFiskora"_s);
  logger.WriteMethodValue(u"GetShortECRStatus", u"0");
  logger.WriteSeparator();
  logger.WriteMethodValue(u"Команда", u"Продажа");
  QStringList texts;
  for (const QString& line : FromAnsi(Written(path_)).split(u"\r\n"_s, Qt::SkipEmptyParts))
    texts += line.mid(45);
  EXPECT_THAT(texts,
              testing::ElementsAre(u"TFiskora GetShortECRStatus: 0"_s, u"TFiskora "_s + QString(60, u'-'),
                                   u"TFiskora Команда: Продажа"_s));
}

// A number made for a line reads as the general formatting writes it.
TEST(LogNumber, ReadsAsFormatWritesIt) {
  for (const int64_t value :
       {int64_t{0}, int64_t{7}, int64_t{-5}, int64_t{10000}, int64_t{INT32_MIN}, INT64_MIN, INT64_MAX})
    EXPECT_EQ(QStringView(LogNumber::Decimal(value)), QString::number(value)) << value;
  for (const uint64_t value : {0x0ull, 0x10ull, 0xABull, 0xFF01ull, 0x12345ull}) {
    EXPECT_EQ(QStringView(LogNumber::Hex(value, 4)), Format(u"%.4x", value)) << value;
    EXPECT_EQ(QStringView(LogNumber::Hex(value, 2)), Format(u"%.2x", value)) << value;
  }
}

TEST_F(LogFileTest, BytesGoTwentyToALine) {
  const TLogger logger(u"TPrinterProtocol"_s);
  logger.WriteTxData(QByteArray(45, '\x11'));
  logger.WriteRxData({});
  const QStringList lines = Text(path_).split(u"\r\n"_s, Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].endsWith(u"TPrinterProtocol -> " + QStringList(20, u"11"_s).join(u' ')));
  EXPECT_TRUE(lines[1].endsWith(u"TPrinterProtocol -> " + QStringList(20, u"11"_s).join(u' ')));
  EXPECT_TRUE(lines[2].endsWith(u"TPrinterProtocol -> 11 11 11 11 11"));
  EXPECT_TRUE(lines[3].endsWith(u"TPrinterProtocol <- "));
}

TEST_F(LogFileTest, ValuesShowAsTheirTexts) {
  GlobalLogger().Debug(u"Name", Variant(u"Касса\r\n№1"_s));
  GlobalLogger().Debug(u"Empty", Variant(u""_s));
  GlobalLogger().Debug(u"Count", Variant(12));
  GlobalLogger().Debug(u"Value", Variant(kNull));
  const Variant params[] = {Variant(1), Variant(u"a"_s), Variant(true)};
  GlobalLogger().Debug(u"Call", params, Variant(0));
  const QString text = FromAnsi(Written(path_));
  EXPECT_THAT(text, HasText(u"] Name='Касса'#$0d#$0a'№1'\r\n"_s));
  EXPECT_THAT(text, HasText(u"] Empty=''\r\n"_s));
  EXPECT_THAT(text, HasText(u"] Count=12\r\n"_s));
  EXPECT_THAT(text, HasText(u"] Value=NULL\r\n"_s));
  EXPECT_THAT(text, HasText(u"] Call(1, 'a', True)=0\r\n"_s));
}

TEST_F(LogFileTest, AnOffLogWritesNothingAndHoldsNoFile) {
  GlobalLogger().Debug(u"before");
  ASSERT_TRUE(GlobalLogger().Opened());
  GlobalLogger().SetEnabled(false);
  EXPECT_FALSE(GlobalLogger().Opened());
  RemoveFile(path_);
  TLogger(u"TComPort"_s).WriteTxData(Hex("02 05 11"));
  GlobalLogger().Info(u"after");
  EXPECT_FALSE(GlobalLogger().Opened());
  EXPECT_FALSE(FileExists(path_));
}

TEST_F(LogFileTest, ARollOverShiftsTheOlderFilesAndDropsTheOldest) {
  MakeFolders(TestPath(u"Logs"_s));
  for (int n = 1; n <= 3; ++n) ReplaceFile(path_ + u'.' + QString::number(n), QByteArray::number(n));
  GlobalLogger().SetMaxFileSize(1);
  GlobalLogger().SetMaxFileCount(3);
  {
    // One write takes both lines, and still rolls the file over between them.
    const TLogScope command;
    GlobalLogger().Debug(QString(1048576, u'y'));
    GlobalLogger().Debug(u"next");
  }
  EXPECT_EQ(ReadFile(path_ + u".3"), "2");
  EXPECT_EQ(ReadFile(path_ + u".2"), "1");
  EXPECT_TRUE(ReadFile(path_ + u".1").contains(QByteArray(1048576, 'y')));
  EXPECT_FALSE(FileExists(path_ + u".4"));
  EXPECT_TRUE(Text(path_).endsWith(u"] [DEBUG] next\r\n"));
  EXPECT_FALSE(Text(path_).contains(u'y'));
}

TEST_F(LogFileTest, WithNoFileCountTheFileGrowsPastItsLimit) {
  GlobalLogger().SetMaxFileSize(1);
  GlobalLogger().SetMaxFileCount(0);
  GlobalLogger().Debug(QString(1048576, u'x'));
  GlobalLogger().Debug(u"next");
  GlobalLogger().Flush();
  EXPECT_FALSE(FileExists(path_ + u".1"));
  EXPECT_GT(FileSize(path_), 1048576);
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedLosesTheLineQuietly) {
  ReplaceFile(TestPath(u"plain"_s), "a file, not a folder");
  GlobalLogger().SetFileName(TestPath(u"plain/Fiskora.log"_s));
  EXPECT_NO_THROW(TLogger(u"TFiscalPrinter"_s).Debug(u"Lock"));
  EXPECT_FALSE(GlobalLogger().Opened());
}

// The lines of a command are in the file when it ends, with no flush of its own; a line outside
// any command reaches the file too, written by the log's own thread.
TEST_F(LogFileTest, ACommandsLinesAreInTheFileWhenItEndsAndOthersFollowSoon) {
  {
    const TLogScope command;
    const TLogScope nested;  // a query inside a command: the command's end writes its lines
    TLogger(u"TPrinterProtocol"_s).WriteTxData(Hex("05"));
  }
  {
    const TLogScope command;
    TLogger(u"TPrinterProtocol"_s).WriteRxData(Hex("15"));
  }
  EXPECT_THAT(QString::fromLatin1(ReadFile(path_)), HasText(u"TPrinterProtocol -> 05\r\n"_s));
  EXPECT_THAT(QString::fromLatin1(ReadFile(path_)), HasText(u"TPrinterProtocol <- 15\r\n"_s));
  TLogger(u"TFiskora"_s).Debug(u"Get_ResultCode");
  EXPECT_TRUE(Eventually([&] { return ReadFile(path_).contains("TFiskora Get_ResultCode\r\n"); }));
}

TEST_F(LogFileTest, AFullDiskLosesLinesAndKeepsTheCaller) {
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  GlobalLogger().SetFileName(disk.Path(u"Fiskora.log"_s));
  const TLogger logger(u"TFiscalPrinter"_s);
  logger.Debug(u"before");
  GlobalLogger().Flush();
  disk.Fill(200);
  for (int i = 0; i < 100; ++i) {
    const TLogScope command;
    logger.Debug(u"Lock " + QString(60, u'x'));
  }
  EXPECT_GT(GlobalLogger().LostLines(), 0);
  const QByteArray text = ReadFile(disk.Path(u"Fiskora.log"_s));
  EXPECT_TRUE(text.contains("TFiscalPrinter before\r\n"));
}

// Each number is acknowledged once the command that logged it has ended.
TILLON_TEST_CHILD(CommandLogger) {
  GlobalLogger().SetFileName(TestPath(u"Logs/Fiskora.log"_s));
  GlobalLogger().SetEnabled(true);
  const TLogger logger(u"TFiscalPrinter"_s);
  Acknowledge("ready");
  for (int n = 1;; ++n) {
    {
      const TLogScope command;
      logger.Debug(u"Lock");
      logger.WriteTxData(QByteArray(30, static_cast<char>(n)));
      logger.Debug(u"command " + QString::number(n));
    }
    Acknowledge(QByteArray::number(n));
  }
}

TEST(LogFileKill, NoLineOfAnEndedCommandIsLost) {
  KillSeries kills;
  const QString path = TestPath(u"Logs/Fiskora.log"_s);
  int acknowledged = 0;
  for (int kill = 0; kill < 20; ++kill) {
    RemoveFile(path);
    const QByteArrayList lines = kills.Run("CommandLogger", std::chrono::milliseconds(30));
    if (lines.isEmpty()) continue;
    const QByteArray text = ReadFile(path);
    std::set<QByteArray> logged;
    static const QByteArray kMark = "] [DEBUG] TFiscalPrinter command ";
    for (const QByteArray& line : text.split('\n')) {
      if (const qsizetype at = line.indexOf(kMark); at >= 0 && line.endsWith('\r'))
        logged.insert(line.sliced(at + kMark.size()).chopped(1));
    }
    for (const QByteArray& number : lines)
      ASSERT_TRUE(logged.contains(number))
          << "command " << number.constData() << " ended and is not in the file";
    acknowledged += static_cast<int>(lines.size());
  }
  EXPECT_GT(acknowledged, 0) << "no command ended before a kill";
}

using LogFileThreads = LogFileTest;

// Threads log through several roll-overs at once: every line arrives whole, none is lost, and no
// password of a logged frame shows.
TEST_F(LogFileThreads, EveryLineStaysWholeThroughRollOvers) {
  GlobalLogger().SetMaxFileSize(1);
  GlobalLogger().SetMaxFileCount(50);
  const int64_t lost_before = GlobalLogger().LostLines();
  constexpr int kThreads = 4;
  constexpr int kLines = 300;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        const TLogger logger(u"TThread" + QString::number(t));
        for (int i = 0; i < kLines; ++i) {
          logger.Debug(QString::number(i) + u' ' + QString(4000 + 97 * (i % 7), QChar(u'a' + t)));
          logger.WriteTxFrame(0x11, Hex("02 05 11 39 30 00 00 1d"), 2, 1);  // operator password 12345
        }
      });
    }
  }
  GlobalLogger().Flush();
  EXPECT_EQ(GlobalLogger().LostLines(), lost_before);
  static const QRegularExpression kLine(
      uR"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}\] \[\d{8}\] \[DEBUG\] TThread(\d) (?:(\d+) ([a-d]+)|(-> 02 05 11 2A 2A 2A 2A 2A))$)"_s);
  std::map<int, std::set<int>> seen;
  std::map<int, int> frames;
  int files = 0;
  for (int n = 0; n <= 50; ++n) {
    const QString name = n == 0 ? path_ : path_ + u'.' + QString::number(n);
    if (!FileExists(name)) continue;
    ++files;
    const QString text = Text(name);
    ASSERT_TRUE(text.isEmpty() || text.endsWith(u"\r\n")) << name;
    for (const QString& line : text.split(u"\r\n"_s, Qt::SkipEmptyParts)) {
      const QRegularExpressionMatch match = kLine.match(line);
      ASSERT_TRUE(match.hasMatch()) << line.left(80);
      const int thread = match.captured(1).toInt();
      if (match.hasCaptured(4)) {
        ++frames[thread];
        continue;
      }
      const int index = match.captured(2).toInt();
      EXPECT_EQ(match.captured(3), QString(4000 + 97 * (index % 7), QChar(u'a' + thread)));
      seen[thread].insert(index);
    }
  }
  EXPECT_GT(files, 3);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seen[t].size(), size_t{kLines}) << t;
    EXPECT_EQ(frames[t], kLines) << t;
  }
}

}  // namespace
}  // namespace tillon::driver
