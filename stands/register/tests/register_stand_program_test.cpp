/*
 * Runs the built register-stand program as a child process and talks to it as a host would, over
 * TCP or a terminal link, and through its standard input. Tests that need a serving stand first
 * wait for its "listening on" or "serving" line, because the port or the link can be relied on
 * from then on. Commands travel in frames: the host sends one, reads 06 and the answer frame, and
 * returns a 06 of its own. The other tests look at exit codes, messages and what is left on disk.
 */
#include <QElapsedTimer>
#include <QFile>

#include "platform/io/process.h"
#include "platform/io/serial_port.h"
#include "platform/io/tcp.h"
#include "platform/testing/testing.h"

namespace tillon::stand {
namespace {

// The check byte is the XOR of the length and the data, without the leading 02. For 17 00 1e it is
// 03 ^ 17 ^ 00 ^ 1e = 0a, so the frame is 02 03 17 00 1e 0a. The length is one byte, so data must
// stay within 255 bytes.
QByteArray FrameV1(const QByteArray& data) {
  char check = static_cast<char>(data.size());
  for (char c : data) check ^= c;
  return QByteArray(1, 0x02) + static_cast<char>(data.size()) + data + check;
}

TEST(RegisterStandProgram, ServesOnTcpAndPrintsOnItsTape) {
  const QString tape = TestPath(u"tape.txt"_s);
  // Port 0 lets the system pick a free port, so runs side by side do not collide; the stand's
  // first line tells which one it got.
  ChildProcess stand(BuildPath(u"bin/register-stand"_s), {u"--tcp"_s, u"0"_s, u"--tape"_s, tape});
  const auto line = stand.ReadLine(Deadline::After(10s));
  ASSERT_TRUE(line && line->startsWith("listening on ")) << (line ? line->toStdString() : "");
  // The prefix "listening on " is 13 characters long, and the port number follows it.
  const auto port = static_cast<uint16_t>(line->mid(13).toInt());

  TcpSocket socket(u"127.0.0.1"_s, port, Deadline::After(5s));
  // 05 is an enquiry sent without a frame, and an idle register answers it with the single byte
  // 15.
  socket.Write(Hex("05"));
  EXPECT_EQ(socket.ReadExactly(1, Deadline::After(5s)), Hex("15"));  // idle
  socket.Write(FrameV1(Hex("171E000000") + Hex("02") + "Hello, tape"));
  EXPECT_EQ(socket.ReadExactly(1, Deadline::After(5s)), Hex("06"));
  EXPECT_EQ(socket.ReadExactly(6, Deadline::After(5s)), FrameV1(Hex("17001E")));
  socket.Write(Hex("06"));
  socket.Close();

  // The tape is written by another process, so the file is read again until the whole line is
  // there.
  EXPECT_TRUE(Eventually([&] {
    QFile file(tape);
    return file.open(QIODevice::ReadOnly) && file.readAll() == "Hello, tape\n";
  }));
  stand.Kill();
}

// On a real line each byte either way takes its time at the line's speed, and each command the
// register's time: the host waits at least that long, and the stand says what it all took.
TEST(RegisterStandProgram, KeepsTheTimeOfARealLine) {
  // A byte takes ten bits on the line, eight of data with a start and a stop bit, so at 9600 it
  // lasts about 1.04 ms.
  constexpr double kByteMs = 10 * 1000.0 / 9600;
  ChildProcess stand(BuildPath(u"bin/register-stand"_s),
                     {u"--tcp"_s, u"0"_s, u"--wire-speed"_s, u"9600"_s, u"--command-time"_s, u"50"_s});
  const auto line = stand.ReadLine(Deadline::After(10s));
  ASSERT_TRUE(line && line->startsWith("listening on ")) << (line ? line->toStdString() : "");
  TcpSocket socket(u"127.0.0.1"_s, static_cast<uint16_t>(line->mid(13).toInt()), Deadline::After(5s));

  const QByteArray command = FrameV1(Hex("101E000000"));
  QElapsedTimer clock;
  clock.start();
  socket.Write(command);
  EXPECT_EQ(socket.ReadExactly(1, Deadline::After(5s)), Hex("06"));
  const double acknowledged = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const QByteArray answer = socket.ReadExactly(3, Deadline::After(5s));
  ASSERT_EQ(answer[0], '\x02');
  ASSERT_EQ(answer[2], '\x10') << answer.toHex().toStdString();
  // Of the answer's data the code byte is already read, and one check byte follows the data, so
  // exactly as many bytes remain as the length says.
  const QByteArray rest = socket.ReadExactly(static_cast<uint8_t>(answer[1]), Deadline::After(5s));
  const double answered = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  socket.Write(Hex("06"));

  const double command_ms = static_cast<double>(command.size()) * kByteMs;
  // The frame has 8 bytes, so with the 06 at least 9 * 1.04 = 9.4 ms must pass. The measured times
  // have lower bounds and no upper ones, as a busy machine can add any delay.
  EXPECT_GE(acknowledged, command_ms + kByteMs);
  EXPECT_GE(answered, command_ms + kByteMs + 50 + static_cast<double>(3 + rest.size()) * kByteMs);
  // Counts both directions: the command, the register's 06, the three bytes and the rest of the
  // answer, and the host's closing 06.
  const double carried = static_cast<double>(command.size() + 1 + 3 + rest.size() + 1) * kByteMs;
  // The host's last 06 may still be on its way when the stand is first asked, so the question is
  // repeated until the sum fits. A missing reply reads as 0 and does not match.
  EXPECT_TRUE(Eventually([&] {
    stand.Write("line-time\n");
    return std::abs(stand.ReadLine(Deadline::After(5s)).value_or("").toDouble() - (carried + 50)) < 0.01;
  })) << "the line carried "
      << carried << " ms and the register took 50 ms";
  // The answer gives the command code and how often it came: 10 once.
  ASSERT_TRUE(stand.Write("commands\n"));
  EXPECT_EQ(stand.ReadLine(Deadline::After(5s)), QByteArray("10=1"));
  stand.Kill();
}

// What it says of a mistake is in the platform's language, as what the platform says for it is.
// A link into a folder that does not exist is refused, and no folder is made for it.
TEST(RegisterStandProgram, ExplainsItselfAndRefusesWhatItDoesNotKnow) {
  const QString missing = TestPath(u"нет"_s);
  // Giving neither way to serve and giving both end in the same message. An unknown parameter is
  // named as such even when no value follows it, so its name is judged before its value. The port
  // 70000 is above the highest possible, 65535.
  struct Case {
    QStringList args;
    int exit_code;
    QString says;
  } cases[] = {
      {{u"--help"_s}, 0, u"--pty LINK"_s},
      {{}, 2, u"register-stand: укажите одно из --tcp PORT и --pty LINK (см. --help)\n"_s},
      {{u"--tcp"_s, u"1"_s, u"--pty"_s, u"x"_s},
       2,
       u"register-stand: укажите одно из --tcp PORT и --pty LINK (см. --help)\n"_s},
      {{u"--tcp"_s}, 2, u"register-stand: параметру --tcp нужно значение\n"_s},
      {{u"--tcp"_s, u"70000"_s}, 2, u"register-stand: неверный порт: 70000\n"_s},
      {{u"--tcp"_s, u"0"_s, u"--protocol"_s, u"3"_s}, 2, u"register-stand: неверный протокол: 3\n"_s},
      {{u"--tcp"_s, u"0"_s, u"--family"_s, u"new"_s},
       2,
       u"register-stand: неверное семейство моделей: new\n"_s},
      {{u"--speed"_s, u"1"_s}, 2, u"register-stand: неизвестный параметр: --speed\n"_s},
      {{u"--speed"_s}, 2, u"register-stand: неизвестный параметр: --speed\n"_s},
      {{u"--tcp"_s, u"0"_s, u"--wire-speed"_s, u"fast"_s},
       2,
       u"register-stand: неверное значение --wire-speed: fast\n"_s},
      {{u"--tcp"_s, u"0"_s, u"--command-time"_s, u"-1"_s},
       2,
       u"register-stand: неверное значение --command-time: -1\n"_s},
      {{u"--pty"_s, missing + u"/COM1"},
       2,
       u"register-stand: Ошибка создания ссылки \"" + missing + u"/COM1\": Нет такого файла или каталога\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    // The error stream must be piped, as the messages of the refused cases are read from there.
    ChildProcess stand(BuildPath(u"bin/register-stand"_s), c.args, {.error_output = ChildStream::kPiped});
    const QByteArray output = stand.ReadAll(Deadline::After(10s));
    const QByteArray errors = stand.ReadAllErrors(Deadline::After(10s));
    EXPECT_EQ(stand.Wait(Deadline::After(10s)), c.exit_code);
    // Help goes to the output and is searched for one phrase; a refusal goes to the error stream
    // and must match to the last character, so nothing else may be printed there.
    if (c.exit_code == 0) {
      EXPECT_TRUE(output.contains(c.says.toUtf8())) << output.toStdString();
    } else {
      EXPECT_EQ(QString::fromUtf8(errors), c.says);
    }
  }
  EXPECT_FALSE(QFileInfo::exists(missing));
}

// Ended as a user or a script ends it, the stand leaves neither its link nor the lock beside it.
TEST(RegisterStandProgram, LeavesNothingBesideItsLinkOnceEnded) {
  // The stand does not make the folder of a link given as a path, so the test has to.
  QDir().mkpath(TestPath(u"links"_s));
  for (const QString& link : {u"COM7"_s, TestPath(u"links/ttyS9"_s)}) {
    SCOPED_TRACE(link.toStdString());
    ChildProcess stand(BuildPath(u"bin/register-stand"_s), {u"--pty"_s, link});
    ASSERT_EQ(stand.ReadLine(Deadline::After(10s)), (u"serving "_s + link).toUtf8());
    // A bare COM name is placed in the ports folder, while a path is used as it stands.
    const QString folder = link.startsWith(u"COM") ? TestPath(u"ports"_s) : TestPath(u"links"_s);
    // The two entries are the link and its lock. The System filter is needed because a link to a
    // terminal counts as a device, and Hidden takes in names that begin with a dot.
    EXPECT_EQ(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
        2);
    // TERM can be handled by the program, which gives it the chance to clean up. The exit code 0
    // below shows that it ended by itself and was not cut down by the signal.
    ASSERT_EQ(RunProcess(u"kill"_s, {u"-TERM"_s, QString::number(stand.Id())}).exit_code, 0);
    EXPECT_EQ(stand.Wait(Deadline::After(10s)), 0);
    EXPECT_THAT(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                testing::IsEmpty());
  }
}

// A second stand on a link that the first one serves would leave the first unreachable, and delete
// the link when it ended: it is refused, and the first stand goes on answering there.
TEST(RegisterStandProgram, ASecondStandDoesNotTakeOverALiveLink) {
  ChildProcess first(BuildPath(u"bin/register-stand"_s), {u"--pty"_s, u"COM5"_s});
  // The second stand may start only after this line, when the link is already served.
  ASSERT_EQ(first.ReadLine(Deadline::After(10s)), QByteArray("serving COM5"));
  const QString link = TestPath(u"ports/COM5"_s);
  const QString served = QFileInfo(link).symLinkTarget();

  // The name in lower case must lead to the same link as COM5, or the two stands would not meet.
  ChildProcess second(BuildPath(u"bin/register-stand"_s), {u"--pty"_s, u"com5"_s},
                      {.error_output = ChildStream::kPiped});
  const QByteArray said = second.ReadAll(Deadline::After(10s)) + second.ReadAllErrors(Deadline::After(10s));
  EXPECT_EQ(second.Wait(Deadline::After(10s)), 2);
  EXPECT_TRUE(said.contains((u"уже ведёт к " + served + u", терминалу, который ещё обслуживается").toUtf8()))
      << said.toStdString();
  EXPECT_FALSE(said.contains("serving")) << said.toStdString();

  EXPECT_EQ(QFileInfo(link).symLinkTarget(), served);
  // An unchanged link target does not prove that anyone still answers behind it, so the link is
  // opened and asked.
  SerialPort port(link);
  port.Write(Hex("05"));
  EXPECT_EQ(port.ReadSome(1, Deadline::After(5s)), Hex("15"));  // the first stand, idle
  first.Kill();
}

}  // namespace
}  // namespace tillon::stand

namespace tillon::stand {
namespace {

TEST(RegisterStandProgram, TakesControlLinesOnItsInput) {
  ChildProcess stand(BuildPath(u"bin/register-stand"_s), {u"--pty"_s, u"COM4"_s});
  ASSERT_EQ(stand.ReadLine(Deadline::After(10s)), QByteArray("serving COM4"));
  // One stand takes the lines in turn, so each case runs in the state left by those before it. The
  // lines after an error are still answered, which shows that a bad line does not end the stand.
  struct Case {
    const char* line;
    const char* answer;
  } cases[] = {
      {"runs 11", "0"},
      {"fail 11 4F skip=1", "ok"},
      {"fail-after FF45 2F", "ok"},
      {"format 2", "ok"},
      {"format 3", "error: unknown line: format 3"},
      {"fault answer damage byte=4 mask=01", "ok"},
      {"fault line drop", "error: bad fault"},
      {"paper out", "ok"},
      {"mode 300", "error: bad mode"},
      {"sd-card 2 x.bin", "error: unknown line: sd-card 2 x.bin"},
      {"unplug", "ok"},
      {"replug", "ok"},
      {"launch", "error: unknown line: launch"},
  };
  for (const Case& c : cases) {
    // Each line brings one line of answer, read before the next is sent, so answers cannot be
    // matched to the wrong case.
    ASSERT_TRUE(stand.Write(QByteArray(c.line) + '\n'));
    EXPECT_EQ(stand.ReadLine(Deadline::After(10s)), QByteArray(c.answer)) << c.line;
  }
  // The link is in place again after the unplug and replug above.
  EXPECT_TRUE(QFileInfo(TestPath(u"ports/COM4"_s)).isSymLink());
  stand.CloseInput();
  // Wait without a value means that the process was still running when the 200 ms were over.
  EXPECT_FALSE(stand.Wait(Deadline::After(200ms)).has_value());  // the end of its input is not the end
}

}  // namespace
}  // namespace tillon::stand
