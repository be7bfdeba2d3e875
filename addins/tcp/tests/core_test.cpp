// The add-in's settings, log, reports and texts.
#include <QFile>

#include "addins/tcp/errors.h"
#include "addins/tcp/log.h"
#include "addins/tcp/strings_1c.h"
#include "platform/core/code_page.h"
#include "platform/testing/testing.h"

namespace tillon::tcplet {
namespace {

// The line is compared as a whole: spaces, another case or a byte-order mark in front make it a
// different line. A section header or a CRLF ending does no harm.
TEST(TcpletSettings, OnlyTheExactLineSwitchesTheLogOn) {
  const struct {
    const char* file;
    bool on;
  } cases[] = {
      {"IsLogEnabled=true\r\n", true},
      {"[log]\nIsLogEnabled=true", true},
      {"\xEF\xBB\xBF"
       "IsLogEnabled=true\n",
       false},  // a byte-order mark spoils the first line
      {"\xEF\xBB\xBF\nIsLogEnabled=true\n", true},
      {"IsLogEnabled = true\n", false},
      {"IsLogEnabled=True\n", false},
      {" IsLogEnabled=true\n", false},
      {"", false},
  };
  const QString path = TestPath(u"Tcplet.ini"_s);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.file);
    QFile file(path);
    // Opened without text mode, so the line ends and the byte-order mark reach the file exactly as
    // the table has them.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(test.file);
    file.close();
    EXPECT_EQ(ReadLogSwitch(path.toStdString()), test.on);
  }
  EXPECT_FALSE(ReadLogSwitch(TestPath(u"missing.ini"_s).toStdString()));
}

TEST(TcpletReports, TellWhereAndWhat) {
  // Taken once and passed in, so that the expected line number and function are known exactly.
  const std::source_location here = std::source_location::current();
  // An empty condition and description leave out their lines altogether.
  const std::string bare = Report("ZeroValueEx", {}, {}, here);
  EXPECT_EQ(bare, "Throw at addins/tcp/tests/core_test.cpp:" + std::to_string(here.line()) + " inside " +
                      here.function_name() + "\nException: ZeroValueEx");
  EXPECT_THAT(RaisedText([] { Throw<InvalidStateEx>("recv() returned 0", "nReceived != 0"); }).toStdString(),
              testing::EndsWith(
                  "\nException: InvalidStateEx\nCondition: nReceived != 0\nDescription: recv() returned 0"));
}

// The card sign is a surrogate pair in UTF-16 and four bytes in UTF-8, so both directions go
// beyond the basic plane.
TEST(TcpletTexts, ConvertStrictly) {
  EXPECT_EQ(Utf16ToUtf8(u"Сдача 💳"), "Сдача 💳");
  EXPECT_EQ(Utf8ToUtf16("Сдача 💳"), u"Сдача 💳");
  // In turn: a sequence cut short, a wrong continuation byte, an overlong form, an encoded
  // surrogate and a five-byte form.
  for (const char* bad : {"\xc3", "\xc3\x28", "\xc0\xaf", "\xed\xa0\x80", "\xf8\x88\x80\x80\x80"}) {
    EXPECT_THROW(Utf8ToUtf16(bad), std::range_error) << bad;
  }
  EXPECT_THROW(Utf16ToUtf8(u"\xd800"), std::range_error);
  EXPECT_THROW(Utf16ToUtf8(u"\xdc00x"), std::range_error);
}

TEST(TcpletLog, WritesTheFileWhenSwitchedOn) {
  // Holds only while nothing in this process has switched the log on, so it has to come before the
  // init calls below.
  EXPECT_EQ(Log::get()->name(), "null");
  Log::init({.enabled = false, .path = "ignored"});
  EXPECT_EQ(Log::get()->name(), "null");
  EXPECT_THROW(Log::init({.enabled = true, .path = ""}), EmptyValueEx);

  const QString path = TestPath(u"Отдел/tcp.log"_s);  // the folder is made
  Log::init({.enabled = true, .path = ToAnsi(path).toStdString()});
  EXPECT_EQ(Log::get()->name(), "default");
  Log::get()->info("\n\n--- Log inited --- {}", kVersion);
  TCPLET_LOG(debug, "SEND: {}", "abc");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  // The first message begins with two line breaks, so it fills three lines: the bare prefix, an
  // empty one and its text. The debug message is the fourth. The log is still open, so both must
  // already have reached the file.
  ASSERT_GE(lines.size(), 4);
  EXPECT_THAT(lines[0].toStdString(), testing::MatchesRegex(R"(../../.. ..:..:..\.... \[I\] [0-9]+ )"));
  EXPECT_EQ(lines[1], u"");
  EXPECT_EQ(lines[2], u"--- Log inited --- 0.5.3.2");
  EXPECT_THAT(
      lines[3].toStdString(),
      testing::MatchesRegex(R"(.* \[D\] [0-9]+ SEND: abc   <---.*Log_WritesTheFileWhenSwitchedOn.*)"));
}

// The path that LogPath answers is the one the file is written at.
TEST(TcpletLog, TheLogPathNamesTheFileWritten) {
  const std::string path = LogFilePath();
  // The path is in the ANSI code page and holds Cyrillic letters, so it has to be converted back
  // before it can be compared or opened.
  EXPECT_EQ(FromAnsi(QByteArray::fromStdString(path)),
            TestPath(u"machine-data"_s) + u"/Отдел Немикс/Tcplet/tcp.logs/Tcplet.tcp.log");
  Log::init({.enabled = true, .path = path});
  TCPLET_LOG(info, "{}", "here");
  QFile file(FromAnsi(QByteArray::fromStdString(path)));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  EXPECT_TRUE(file.readAll().contains("here"));
}

}  // namespace
}  // namespace tillon::tcplet
