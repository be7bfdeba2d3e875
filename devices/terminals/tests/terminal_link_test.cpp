// The link to a data collection terminal: the bytes it writes for a scripted peer, and whole
// exchanges with the terminal stand on a virtual cable.
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <deque>

#include "devices/terminals/form_file.h"
#include "devices/terminals/task_form_file.h"
#include "devices/terminals/terminal_link.h"
#include "platform/io/serial_port.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/scanner/x_display.h"
#include "stands/terminals/data_terminal.h"

namespace tillon::terminals {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// A peer that answers from a script: every read takes the next byte, an empty script is silence.
class ScriptedPeer final : public Stream {
 public:
  // `writable`: how many bytes the cable takes before every further write fails.
  explicit ScriptedPeer(QByteArray answers, qsizetype writable = -1)
      : answers_(std::move(answers)), writable_(writable) {}
  void Write(QByteArrayView bytes, Deadline, std::stop_token) override {
    // A write that would pass the limit fails whole and adds nothing: with a limit of 2, "abc"
    // leaves `written` empty. The default of -1 switches the limit off.
    if (writable_ >= 0 && written.size() + bytes.size() > writable_) throw Error(u"the cable is cut"_s);
    written += bytes;
  }
  QByteArray ReadSome(qsizetype, Deadline, std::stop_token) override {
    // No bytes at once stands for a read that timed out, so tests of a silent peer do not wait.
    if (answers_.isEmpty()) return {};
    QByteArray byte = answers_.left(1);
    answers_.remove(0, 1);
    return byte;
  }
  void DiscardInput() override {}
  void Close() override {}

  QByteArray written;

 private:
  QByteArray answers_;
  qsizetype writable_;
};

TEST(TerminalText, FunctionsOfTheLink) {
  // The bytes are added and the low eight bits kept: 0x61 + 0x62 + 0x63 = 0x126, which gives 0x26.
  EXPECT_EQ(Checksum("abc"), 0x26);
  // The literal is split because a hex escape takes every hex digit that follows: "\xffA" would be
  // read as one number. With false only the 0xFF bytes go; with true the blanks go too.
  EXPECT_EQ(DropBytes("\xff"
                      "A\xff"
                      "B",
                      false),
            "AB");
  EXPECT_EQ(DropBytes(" 1 2 ", true), "12");
  EXPECT_EQ(FixTypeName("ODK-5"), "\xcf\xc4\xcb-5");
  // 73 characters are cut to the limit of 68. The next line shows that a shorter text is not
  // padded up to it, and that a tab turns into one blank.
  EXPECT_EQ(BlankControls(QByteArray("a\tb") + QByteArray(70, 'x'), 68).size(), 68);
  EXPECT_EQ(BlankControls("a\tb", 68), "a b");
  // C1 and EF lose their high bit and become 41 and 6F, while C0 stays as it is and FF turns into
  // a comma.
  EXPECT_EQ(ToTerminalCyrillic("\xff\xc0\xc1\xef"), ",\xc0\x41\x6f");
  // Blanks are filled from index 34 on, so the four at 34 to 37 become "pppp".
  const QByteArray line = QByteArray(34, 'a') + "    " + QByteArray(2, 'b');
  EXPECT_EQ(FillTemplateBlanks(line), QByteArray(34, 'a') + "ppppbb");
  // A control byte ends the filling: the blank before 0x01 becomes "p", the two after it stay.
  EXPECT_EQ(FillTemplateBlanks(QByteArray(34, 'a') + " \x01  b"), QByteArray(34, 'a') + "p\x01  b");
}

TEST(TerminalLink, BlocksGoOutWithLengthAndChecksum) {
  ScriptedPeer peer(QByteArray(1, kAck));
  TProtocolTerminals link;
  link.AttachPort(&peer);
  EXPECT_EQ(link.SendBlock("abc"), 0);
  // The length 3, the three letters, then their checksum 0x26. The result is 0 only because the
  // scripted peer answers ACK; the NAK below gives -1.
  EXPECT_EQ(peer.written, QByteArray::fromHex("0361626326"));

  ScriptedPeer refusing(QByteArray(1, kNak));
  link.AttachPort(&refusing);
  EXPECT_EQ(link.SendBlock("abc"), -1) << "a refused block did not arrive";
}

TEST(TerminalLink, AReceivedBlockIsCheckedAndAcknowledged) {
  TProtocolTerminals link;
  ScriptedPeer good(QByteArray::fromHex("0361626326"));
  link.AttachPort(&good);
  QByteArray text;
  EXPECT_EQ(link.ReceiveBlock(text), 0);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(good.written, QByteArray(1, kAck));

  // The last byte is 0x27 where the sum is 0x26. The block is still answered with ACK, so the
  // failure shows in the result alone and the peer is not told of it.
  ScriptedPeer damaged(QByteArray::fromHex("0361626327"));
  link.AttachPort(&damaged);
  EXPECT_EQ(link.ReceiveBlock(text), -1);
  EXPECT_EQ(damaged.written, QByteArray(1, kAck));

  // The length promises three bytes and two come. The read runs into silence before the checksum,
  // and no ACK goes out.
  ScriptedPeer short_block(QByteArray::fromHex("036162"));
  link.AttachPort(&short_block);
  EXPECT_EQ(link.ReceiveBlock(text), -1);
  EXPECT_EQ(short_block.written, "") << "nothing is acknowledged";
}

TEST(TerminalLink, CommandFramesAndTheHandshake) {
  TProtocolTerminals link;
  // The two answers belong to two steps: ACK for the ENQ, NAK for the command frame. A refused
  // command has its own code, -210, apart from the -1 of a silent link below.
  ScriptedPeer peer(QByteArray(1, kAck) + kNak);
  link.AttachPort(&peer);
  EXPECT_EQ(link.SendCommand("CU3"), -210);
  // ENQ first, then the command between STX and ETX. The literal is split before "CU3" since C is
  // a hex digit and would join the escape.
  EXPECT_EQ(peer.written,
            "\x05\x02"
            "CU3\x03");

  ScriptedPeer only_first(QByteArray(1, kAck));
  link.AttachPort(&only_first);
  EXPECT_EQ(link.WakeUp(), 0) << "the reply keeps ACK when U and T go unanswered";
  EXPECT_EQ(only_first.written, "\x05UT");

  // Silence after the very first ENQ is a failure, unlike silence after U and T.
  ScriptedPeer silent("");
  link.AttachPort(&silent);
  EXPECT_EQ(link.WakeUp(), -1);
  EXPECT_EQ(link.SendCommand("RX"), -1);
}

// Each of these failed half-way; none may pass for done.
TEST(TerminalLink, AnExchangeCutShortIsAFailure) {
  TProtocolTerminals link;
  // The cable takes two bytes and three are written, so the peer throws. SendBytes turns the
  // exception into -1 and keeps the same code in last_result.
  ScriptedPeer cut("", 2);
  link.AttachPort(&cut);
  EXPECT_EQ(link.SendBytes("abc"), -1);
  EXPECT_EQ(link.last_result, -1);

  // The date stops before its ETX.
  ScriptedPeer short_date(QByteArray(2, kAck) + kStx + "12/31");
  link.AttachPort(&short_date);
  // Set beforehand to show that a failed read empties the caller's text; neither the old value nor
  // the partial "12/31" is left there.
  QByteArray date = "old";
  EXPECT_EQ(link.ReadClock(ClockPart::kDate, date), -1);
  EXPECT_EQ(date, "");

  // A file whose chunk cannot be written, though the terminal acknowledges what comes after.
  QTemporaryDir folder;
  const QString path = folder.filePath(u"a.dat"_s);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(600, 'x'));
  // QFile buffers what is written, so the file has to be closed before PutFile opens the same
  // path, or it might find fewer bytes.
  file.close();
  link.terminal_type = "PHL2700";
  // Twenty bytes leave room for short frames but not for a chunk of 252. The eight ACKs keep the
  // answers coming, so only the failed write can make the result -1.
  ScriptedPeer dropped(QByteArray(8, kAck), 20);
  link.AttachPort(&dropped);
  EXPECT_EQ(link.PutFile(path, false), -1);
  ScriptedPeer whole(QByteArray(8, kAck));
  link.AttachPort(&whole);
  EXPECT_EQ(link.PutFile(path, false), 0);
  // 600 bytes go out as 252, 252 and 96. Each chunk opens with STX, as does the command frame, and
  // the content holds no such byte, so the count is 4.
  EXPECT_EQ(whole.written.count(kStx), 4) << "the command and three chunks";
}

// The name of a file put into the terminal travels as the terminal's text does, whatever the
// process locale: one byte a letter, in code page 866 for an Opticon terminal.
TEST(TerminalLink, AFilesNameIsTheTerminalsText) {
  QTemporaryDir folder;
  const QString path = folder.filePath(u"цены.txt"_s);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  file.close();
  TProtocolTerminals link;
  link.terminal_type = "PHL2700";
  ScriptedPeer peer(QByteArray(8, kAck));
  link.AttachPort(&peer);
  ASSERT_EQ(link.PutFile(path, false), 0);
  const QByteArray name = "\xe6\xa5\xad\xeb.txt";  // "цены.txt" in code page 866
  // The name is looked for behind its length byte, which is 8 here. In UTF-8 the four Cyrillic
  // letters would take two bytes each, and both the length and the text would differ.
  EXPECT_TRUE(peer.written.contains(char(name.size()) + name)) << peer.written.toHex().constData();
}

TEST(TerminalLink, PrefixAndSuffixAreCutAndPadded) {
  TProtocolTerminals link;
  // One ACK each for the ENQ, the command and the block.
  ScriptedPeer peer(QByteArray(3, kAck));
  link.AttachPort(&peer);
  EXPECT_EQ(link.WritePrefixSuffix("ABCDEFGHIJK", ""), 0);
  // Eleven letters are cut to ten and the empty suffix is padded to ten blanks, each part closed
  // by a zero byte. The zeros are appended as separate arrays because a literal turned into a
  // QByteArray ends at its first zero. The whole is 1 + 10 + 1 + 10 + 1 = 23 bytes, the length
  // that goes before it.
  const QByteArray block =
      "\x0b"
      "ABCDEFGHIJ" +
      QByteArray(1, '\0') + QByteArray(10, ' ') + QByteArray(1, '\0');
  // The five bytes before the block are skipped. The checksum covers the text of the block without
  // its length byte.
  EXPECT_EQ(peer.written.mid(5), QByteArray(1, 23) + block + static_cast<char>(Checksum(block)));
  // The link keeps the prefix as it was cut, not as the caller passed it.
  EXPECT_EQ(link.prefix, "ABCDEFGHIJ");
}

TEST(TerminalLink, TheTableIsRefusedOutOfOrder) {
  TProtocolTerminals link;
  EXPECT_EQ(link.AddTableValue("x"), -10);
  // The cursor is set by hand to reach each state without an exchange. While it is set, a second
  // OpenTable is refused with -10 and NextRecord, having no records, reports their end with -17.
  // With a cursor of 0, NextRecord answers -10.
  link.cursor = 1;
  EXPECT_EQ(link.OpenTable(), -10);
  EXPECT_EQ(link.NextRecord(), -17);
  link.cursor = 0;
  EXPECT_EQ(link.NextRecord(), -10);
}

constexpr int kCom = 7;
// The stand answers within this even on a loaded machine; only a link that stays silent is
// waited on for the short time-out.
constexpr auto kAnswerTimeout = 5s;
constexpr auto kSilenceTimeout = 300ms;

class TerminalExchange : public testing::Test {
 protected:
  // May be called again within a test: emplace destroys the earlier stand and port and builds new
  // ones, while link_ stays the same object. The stand and the port take the same number, which is
  // what joins them.
  void Connect(DataTerminal::Model model, QByteArray version = "3.10") {
    terminal_.emplace(kCom, model, version);
    port_.emplace(kCom);
    link_.AttachPort(&*port_);
    link_.SetInputTimeout(kAnswerTimeout);
  }
  void TearDown() override {
    // The link is given the address of the port held in port_, so it has to let go before the port
    // is destroyed. The stand goes last, after its peer has closed.
    link_.AttachPort(nullptr);
    port_.reset();
    terminal_.reset();
  }

  std::optional<DataTerminal> terminal_;
  std::optional<SerialPort> port_;
  TProtocolTerminals link_;
};

TEST_F(TerminalExchange, SystemInformationFillsTheSlots) {
  Connect(DataTerminal::Model::kZebex);
  // The fields to load and to unload are counted separately, so three fields with two to unload
  // tell the two counts apart below.
  terminal_->SetForm(2,
                     {.name = "GOODS", .fields = 3, .unload_fields = 2, .records = {{"a", "1"}, {"b", "2"}}});
  ASSERT_EQ(link_.ReadSystemInfo(), 0);
  EXPECT_EQ(link_.form_count, 1);
  EXPECT_EQ(link_.slots[2].name, "GOODS");
  EXPECT_EQ(link_.slots[2].record_count, 2);
  EXPECT_EQ(link_.slots[2].field_count, 3);
  EXPECT_EQ(link_.slots[2].unload_field_count, 2);
  EXPECT_EQ(link_.slots[2].load_field_count, 3);
  EXPECT_EQ(link_.terminal_type, "PDx-10");
  EXPECT_EQ(link_.version_major, 3);
  // The version "3.10" is split at the dot and each part read as a whole number, so the minor part
  // is 10 and not 1.
  EXPECT_EQ(link_.version_minor, 10);
  EXPECT_EQ(link_.ram_size, 512);
  EXPECT_EQ(link_.free_ram, 256);
  EXPECT_EQ(link_.sound_level, 2);
  EXPECT_EQ(link_.power_off, 1);
  EXPECT_EQ(link_.TerminalFamily(), Family::kZebex);
  // The stand counts what it refused; zero shows that it accepted the commands of the exchange,
  // beyond the results looking right.
  EXPECT_EQ(terminal_->Refused(), 0);
}

TEST_F(TerminalExchange, AReportReadsEveryRecordThenRunsOut) {
  Connect(DataTerminal::Model::kOpticon);
  // Opticon blocks travel in code page 866: "Сыр" there is 91 EB E0.
  terminal_->SetForm(
      0, {.name = "SCAN", .fields = 2, .records = {{"4600001", "\x91\xeb\xe0"}, {"4600002", "5"}}});
  // The form has two fields, so NextRecord fills fields[0] and fields[1] and leaves the rest
  // alone. A caller may find an earlier value in any later field.
  link_.fields[2] = "kept";
  ASSERT_EQ(link_.OpenReport(ReportKind::kAll), 0);
  EXPECT_EQ(link_.header, "SCAN");
  EXPECT_EQ(link_.report_record_count, 2);
  ASSERT_EQ(link_.NextRecord(), 0);
  EXPECT_EQ(link_.fields[0], "4600001");
  EXPECT_EQ(link_.fields[1], "\xd1\xfb\xf0") << "converted back to Windows-1251";
  EXPECT_EQ(link_.fields[2], "kept");
  ASSERT_EQ(link_.NextRecord(), 0);
  EXPECT_EQ(link_.fields[0], "4600002");
  // The end of the records is told by -17, and the report can still be closed after it.
  EXPECT_EQ(link_.NextRecord(), -17);
  EXPECT_EQ(link_.CloseReport(), 0);
}

// The progress window of a report read on a real screen with a window manager: in the middle of the
// screen, title bar and all. Failures go to the standard error output, and their count is the answer.
TILLON_TEST_CHILD(ProgressWindowOnScreen) {
  // A code of its own for a missing display, so that the parent test fails instead of passing with
  // nothing checked.
  if (!ui::HasDisplay()) return 100;
  DataTerminal terminal(kCom, DataTerminal::Model::kZebex);
  SerialPort port(kCom);
  TProtocolTerminals link;
  link.AttachPort(&port);
  link.SetInputTimeout(kAnswerTimeout);
  link.show_progress = true;
  terminal.SetForm(0, {.name = "SCAN", .fields = 2, .records = {{"4600001", "3"}, {"4600002", "5"}}});
  int failures = 0;
  bool shown = false;
  ui::DialogDriver user;
  // The handler is set before OpenReport because the window appears while that call is still
  // running.
  user.ExpectWaitWindow([&](ui::Window& wait) {
    shown = true;
    QWidget& window = wait.Widget();
    // An empty text means that the window is where it should be; otherwise the text says what is
    // wrong with its place.
    if (const QString faults = ScreenPlaceFaults(window.winId(), window.screen()->geometry(), true);
        !faults.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(faults));
      ++failures;
    }
    // A picture of the whole screen is saved only when the environment names a folder for it.
    if (const QString folder = qEnvironmentVariable("TILLON_SCREENSHOTS"); !folder.isEmpty())
      window.screen()->grabWindow(0).save(folder + u"/terminals_progress_screen.png");
  });
  if (link.OpenReport(ReportKind::kAll) != 0) ++failures;
  link.CloseReport();
  link.AttachPort(nullptr);
  // A window that never appeared adds one failure; without that, a report read with no progress
  // window would return 0.
  return failures + (shown ? 0 : 1);
}

TEST(TerminalProgress, TheWindowStandsInTheMiddleOfTheScreen) {
  XDisplay display({}, {}, {1024, 768});
  // Started before the child so that the window gets its title bar, which counts in the check of
  // the middle.
  display.StartWindowManager();
  const auto [exit_code, errors] = display.RunChild("ProgressWindowOnScreen");
  EXPECT_EQ(exit_code, 0) << errors.toStdString();
}

TEST_F(TerminalExchange, ADamagedBlockOrACutLinkFailsTheReport) {
  Connect(DataTerminal::Model::kZebex);
  terminal_->SetForm(1, {.name = "INV", .fields = 1, .records = {{"1"}, {"2"}}});
  link_.form_number = 1;
  // Damages one block only. The checksum no longer fits, so OpenReport fails with -1 and leaves no
  // cursor behind.
  terminal_->DamageNextBlock();
  EXPECT_EQ(link_.OpenReport(ReportKind::kAll), -1);
  EXPECT_EQ(link_.NextRecord(), -10) << "no cursor over a report that failed";

  terminal_->CutLink(true);
  // Silence has to be waited out here, so the short time-out applies while the link is cut. The
  // long one returns before the last report, which shows that the same link recovers from both
  // failures.
  link_.SetInputTimeout(kSilenceTimeout);
  EXPECT_EQ(link_.OpenReport(ReportKind::kAll), -1);
  terminal_->CutLink(false);
  link_.SetInputTimeout(kAnswerTimeout);
  EXPECT_EQ(link_.OpenReport(ReportKind::kAll), 0);
}

// The answer to a block that the terminal sent is lost on a pulled cable. Once the cable is back,
// the terminal takes the driver's next ENQ as the start of an exchange, not as that answer.
TEST_F(TerminalExchange, AnAnswerLostOnAPulledCableLeavesTheTerminalReady) {
  Connect(DataTerminal::Model::kZebex);
  terminal_->SetForm(1, {.name = "INV", .fields = 1, .records = {{"1"}}});
  ASSERT_EQ(link_.WakeUp(), 0);
  ASSERT_EQ(link_.SendCommand("CU1"), 0);
  // The exchange is driven by hand from here, since the link itself would acknowledge the header
  // at once and leave no moment to pull the cable.
  port_->Write(QByteArray(1, kEnq), Deadline::After(kAnswerTimeout));
  // The block as the terminal sends it: 03, "INV", then 0x49 + 0x4E + 0x56 = 0xED.
  const QByteArray header = QByteArray(1, 3) + "INV" + static_cast<char>(Checksum("INV"));
  ASSERT_EQ(port_->ReadExactly(header.size(), Deadline::After(kAnswerTimeout)), header);
  terminal_->CutLink(true);
  port_->Write(QByteArray(1, kAck), Deadline::After(kAnswerTimeout));
  // Gives the ACK time to be lost on the cut cable before the cable is joined again.
  Sleep(100ms);
  terminal_->CutLink(false);
  EXPECT_EQ(link_.Ping(), 0);
}

TEST_F(TerminalExchange, AReportNeedsTheSystemInformationAndFieldsToUnload) {
  Connect(DataTerminal::Model::kZebex, "x");  // a version that cannot be read
  terminal_->SetForm(0, {.name = "SCAN", .fields = 1, .records = {{"1"}}});
  // ReadSystemInfo is not called first; a version that cannot be read is enough to make OpenReport
  // fail with -99.
  EXPECT_EQ(link_.OpenReport(ReportKind::kAll), -99);
  EXPECT_EQ(link_.NextRecord(), -10);

  Connect(DataTerminal::Model::kZebex);
  terminal_->SetForm(0, {.name = "EMPTY", .fields = 0, .records = {{}}});
  EXPECT_EQ(link_.OpenReport(ReportKind::kAll), -99) << "no field to cut the records by";
  EXPECT_EQ(link_.NextRecord(), -10);
}

TEST_F(TerminalExchange, ATableIsLoadedIntoTheForm) {
  Connect(DataTerminal::Model::kZebex);
  terminal_->SetForm(3, {.name = "PRICE", .fields = 2});
  link_.form_number = 3;
  // Fills the slot from the terminal, its count of fields to load included, before the table is
  // sent.
  ASSERT_EQ(link_.ReadSystemInfo(), 0);
  ASSERT_EQ(link_.OpenTable(), 0);
  // Values go in one by one in record order: with two fields to a record, these four make two
  // records.
  for (const char* value : {"4600001", "12.50", "4600002", "7.00"}) link_.AddTableValue(value);
  EXPECT_EQ(link_.SendTable(), 0);
  EXPECT_EQ(terminal_->FormAt(3).table, (QByteArrayList{"4600001", "12.50", "4600002", "7.00"}));
  EXPECT_EQ(terminal_->Refused(), 0);
}

TEST_F(TerminalExchange, ClockAndPrefix) {
  Connect(DataTerminal::Model::kZebex);
  QByteArray date;
  EXPECT_EQ(link_.ReadClock(ClockPart::kDate, date), 0);
  EXPECT_EQ(date, "12/31/24");
  EXPECT_EQ(link_.SetClock(ClockPart::kTime, "08/15/00"), 0);
  // Read from the stand itself, so the test sees what arrived and not what the link believes it
  // sent.
  EXPECT_EQ(terminal_->Clock(false), "08/15/00");
  EXPECT_EQ(link_.WritePrefixSuffix("]", "\r"), 0);
  // The one character is padded to ten bytes, and reading it back does not trim the blanks.
  EXPECT_EQ(terminal_->Prefix(), "]         ");
  EXPECT_EQ(link_.ReadPrefixSuffix(), 0);
  EXPECT_EQ(link_.prefix, "]         ");
}

QString TaskPath(const QByteArray& content) {
  // Static, so that the file outlives the call that wrote it. There is one path for all calls:
  // each call overwrites the content of the one before, and a returned path should be used before
  // the next call.
  static QTemporaryDir folder;
  const QString path = folder.filePath(u"task.tsk"_s);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
  return path;
}

QByteArray Sections(const QByteArray& marker, int count) {
  QByteArray sections;
  // With "###FORMFILE" and 2 this gives the marker, "S1" and "line", then the marker, "S2" and
  // "line", a line each.
  for (int i = 1; i <= count; ++i) sections += marker + "\r\nS" + QByteArray::number(i) + "\r\nline\r\n";
  return sections;
}

TEST_F(TerminalExchange, TaskFilesAreCheckedBeforeAnythingIsSent) {
  Connect(DataTerminal::Model::kZebex);
  // The first two files end before the four opening lines are complete and give -31. A wrong first
  // line gives -30, and so do ten form or ten PCDFILE sections; nine forms are accepted in a test
  // below.
  const struct {
    QByteArray content;
    int result;
  } cases[] = {
      {"###TASKFILE\r\n1\r\n", -31},
      {"###TASKFILE\r\n1\r\nPREFIX\r\n", -31},
      {"TASK\r\n1\r\nPREFIX\r\nSUFFIX\r\n", -30},
      {"###TASKFILE\r\n1\r\n\r\n\r\n" + Sections("###FORMFILE", 10) + "###END\r\n", -30},
      {"###TASKFILE\r\n1\r\n\r\n\r\n" + Sections("###PCDFILE", 10) + "###END\r\n", -30},
  };
  for (const auto& [content, result] : cases) {
    EXPECT_EQ(link_.LoadTaskFile(TaskPath(content), true), result) << content.constData();
  }
  EXPECT_EQ(link_.LoadTaskFile(u"/nonexistent/task.tsk"_s, true), -26);
  // A form that still holds a record, here in slot 9, makes the terminal unfit for a new task: the
  // result is -203 and no section reaches it.
  terminal_->SetForm(9, {.name = "DATA", .fields = 1, .records = {{"x"}}});
  EXPECT_EQ(link_.LoadTaskFile(TaskPath("###TASKFILE\r\n1\r\n\r\n\r\n"), true), -203);
  EXPECT_TRUE(terminal_->Task().isEmpty());
}

TEST_F(TerminalExchange, OpticonTerminalsTakeNoTask) {
  Connect(DataTerminal::Model::kOpticon);
  EXPECT_EQ(link_.LoadTaskFile(TaskPath("###TASKFILE\r\n1\r\n\r\n\r\n"), true), -12);
  EXPECT_TRUE(terminal_->Task().isEmpty());
}

TEST_F(TerminalExchange, TaskSectionsGoOutInTheTerminalsRawForm) {
  Connect(DataTerminal::Model::kZebex);
  // The first ten characters of the prefix and suffix lines are a label and are not sent. "PREFIX"
  // has nothing after it and gives ten blanks; "SUFFIX" with four blanks is exactly ten, so the
  // suffix is ";" padded to ten bytes.
  QByteArray task = "###TASKFILE\r\n9" + QByteArray(33, '1') + "X:bcdef\r\nPREFIX\r\nSUFFIX    ;\r\n";
  for (int form = 1; form <= 9; ++form)
    task += "###FORMFILE\r\nF" + QByteArray::number(form) + "\r\nfield\r\n";
  task += "###CONSTANT\r\nCON\r\nc\r\n###END\r\n";
  ASSERT_EQ(link_.LoadTaskFile(TaskPath(task), true), 0);
  const QList<DataTerminal::Section> sections = terminal_->Task();
  // The task header is at index 0, the nine forms at 1 to 9 and the constant at 10, with one more
  // section after it.
  ASSERT_EQ(sections.size(), 12);
  EXPECT_EQ(sections[1].command, "CF1");
  EXPECT_EQ(sections[9].command, "CF9");
  // Records have fixed widths: 13 bytes for a form's name and 68 for a field, both filled with
  // blanks, and 20 for a constant's value, filled with zero bytes.
  EXPECT_EQ(sections[1].records[0], "F1" + QByteArray(11, ' '));
  EXPECT_EQ(sections[1].records[1], "field" + QByteArray(63, ' '));
  EXPECT_EQ(sections[10].records[1], "c" + QByteArray(19, '\0'));
  // Characters 2 to 34 and, past the 35th, the rest, fitted to the record's 34 bytes.
  EXPECT_EQ(terminal_->DecoderSettings(), QByteArray(33, '1') + ':');
  EXPECT_EQ(terminal_->Prefix(), QByteArray(10, ' '));
  EXPECT_EQ(terminal_->Suffix(), ";" + QByteArray(9, ' '));
  EXPECT_TRUE(terminal_->TaskComplete());
}

TEST_F(TerminalExchange, DecoderSettingsTheTerminalRefusesFailTheTask) {
  Connect(DataTerminal::Model::kZebex);
  const QByteArray before = terminal_->DecoderSettings();
  const QByteArray task =
      "###TASKFILE\r\n1" + QByteArray(33, 'z') + "\r\nP\r\nS\r\n###FORMFILE\r\nF\r\nf\r\n###END\r\n";
  // The file passes the link's own checks and the refusal comes from the terminal, hence a code of
  // its own. The form that follows is not sent.
  EXPECT_EQ(link_.LoadTaskFile(TaskPath(task), true), -32);
  EXPECT_EQ(terminal_->DecoderSettings(), before);
  EXPECT_FALSE(terminal_->TaskComplete());
  EXPECT_EQ(terminal_->Task().size(), 1) << "nothing after the task header";
}

TEST_F(TerminalExchange, ATaskFileThatEndsInsideASectionFails) {
  Connect(DataTerminal::Model::kZebex);
  // The file has no "###END" after its form. That is reported by an exception, not by a result
  // code, so a caller has to be ready for both.
  EXPECT_THROW(link_.LoadTaskFile(TaskPath("###TASKFILE\r\n1" + QByteArray(33, '0') +
                                           "\r\n\r\n\r\n###FORMFILE\r\nF\r\nfield\r\n"),
                                  true),
               Error);
  EXPECT_FALSE(terminal_->TaskComplete());
}

TEST_F(TerminalExchange, ARangeIsNormalisedBeforeItIsAskedFor) {
  Connect(DataTerminal::Model::kZebex);
  DataTerminal::Form form{.name = "LOG", .fields = 1};
  for (int i = 1; i <= 7; ++i) form.records.append(QByteArrayList{QByteArray::number(i)});
  terminal_->SetForm(5, form);
  link_.form_number = 5;
  ASSERT_EQ(link_.ReadSystemInfo(), 0);
  // No range has been set, and the call widens it to all seven records and writes the limits back.
  // The eight entries are the form's name and seven records of one field.
  ASSERT_EQ(link_.ReadFormDataByRange(), 0);
  EXPECT_EQ(link_.min_record, 1);
  EXPECT_EQ(link_.max_record, 7);
  EXPECT_EQ(link_.records.size(), 8);

  link_.min_record = 3;
  link_.max_record = 4;
  ASSERT_EQ(link_.ReadFormDataByRange(), 0);
  // Both limits are included, and the name again comes first.
  EXPECT_EQ(link_.records, (QByteArrayList{"LOG", "3", "4"}));
  EXPECT_EQ(terminal_->Refused(), 0);
}

TEST_F(TerminalExchange, AKeySearchReadsTheMatchingRecords) {
  Connect(DataTerminal::Model::kZebex);
  terminal_->SetForm(6, {.name = "STOCK", .fields = 2, .records = {{"A", "1"}, {"B", "2"}, {"A", "3"}}});
  link_.form_number = 6;
  // Fields are counted from 1 here: the key "A" stands in the first field of the records it
  // matches.
  link_.search_field_number = 1;
  link_.search_key = "A";
  ASSERT_EQ(link_.OpenReport(ReportKind::kByKey), 0);
  // The name and two records of two fields make five entries, while the record count below is 2.
  EXPECT_EQ(link_.records, (QByteArrayList{"STOCK", "A", "1", "A", "3"}));
  EXPECT_EQ(link_.report_record_count, 2);
  EXPECT_EQ(terminal_->Refused(), 0);
}

TEST_F(TerminalExchange, OpticonTablesGoOutBareAndCanBeAppended) {
  Connect(DataTerminal::Model::kOpticon);
  terminal_->SetForm(2, {.name = "PRICE", .fields = 1});
  link_.form_number = 2;
  ASSERT_EQ(link_.ReadSystemInfo(), 0);
  link_.OpenTable();
  link_.AddTableValue("\xd1\xfb\xf0");  // "Сыр" in Windows-1251
  // With false the table is sent anew, with true it is added to what the terminal holds. The
  // second OpenTable starts empty, so "2" travels alone and the first value is not sent twice.
  EXPECT_EQ(link_.SendTableEx(false), 0);
  link_.OpenTable();
  link_.AddTableValue("2");
  EXPECT_EQ(link_.SendTableEx(true), 0);
  // The bare form is not acknowledged: the stand may take the last record after the call returns.
  Eventually([&] { return terminal_->FormAt(2).table.size() >= 2; });
  EXPECT_EQ(terminal_->FormAt(2).table, (QByteArrayList{"\x91\xeb\xe0", "2"})) << "code page 866 on the wire";
  // Cleared by hand: with no fields to load the values cannot be divided into records, and the
  // result is -209.
  link_.slots[2].load_field_count = 0;
  EXPECT_EQ(link_.SendTableEx(false), -209);
}

TEST_F(TerminalExchange, AFormDescriptionDefinesTheSlot) {
  Connect(DataTerminal::Model::kZebex);
  terminal_->SetForm(2, {.name = "GOODS", .fields = 1});
  link_.form_number = 2;
  // A field line has 68 characters: the text is padded to 66 and two more follow.
  const QByteArray field = QByteArray("BARCODE  S 13 13").leftJustified(66, ' ') + "6 ";
  ASSERT_EQ(link_.LoadFormFile(TaskPath(field + "\r\n" + field + "\r\n")), 0);
  const DataTerminal::Form form = terminal_->FormAt(2);
  // The file carries no name, so the slot's own name stays while its field count goes from 1 to
  // the file's two lines.
  EXPECT_EQ(form.name, "GOODS");
  EXPECT_EQ(form.fields, 2);
  EXPECT_EQ(terminal_->Refused(), 0);
}

// A file that is no form description, or a task form for a terminal that reads only 68 characters
// a line, is refused before a form command goes out: the slot keeps the form it had.
TEST_F(TerminalExchange, AFormFileTheTerminalCannotTakeLeavesTheSlot) {
  const QByteArray field = NewFieldLine();
  QByteArray task = NewTaskHeader() + "\r\n" + NewTaskField() + "\r\n";
  // Content that is no form gives -31: a line cut to 40 characters, a wrong tenth character, 17
  // lines, the byte 0x98, which has no character in Windows-1251, or a task line of 141
  // characters, one short. A well-formed task that the model or its version cannot take gives -12.
  const struct {
    DataTerminal::Model model;
    QByteArray version;
    QByteArray content;
    int result;
  } cases[] = {
      {DataTerminal::Model::kZebex, "3.10", field.left(40) + "\r\n", -31},
      {DataTerminal::Model::kZebex, "3.10", QByteArray(field).replace(9, 1, "X") + "\r\n", -31},
      {DataTerminal::Model::kZebex, "3.10", (field + "\r\n").repeated(17), -31},
      {DataTerminal::Model::kZebex, "3.10", QByteArray(field).replace(20, 1, "\x98") + "\r\n", -31},
      {DataTerminal::Model::kOpticon, "3.10", task + QByteArray(141, ' ') + "\r\n", -31},
      {DataTerminal::Model::kZebex, "3.10", task, -12},
      {DataTerminal::Model::kOpticon, "2.10", task, -12},
  };
  for (const auto& c : cases) {
    Connect(c.model, c.version);
    terminal_->SetForm(2, {.name = "GOODS", .fields = 1});
    link_.form_number = 2;
    EXPECT_EQ(link_.LoadFormFile(TaskPath(c.content)), c.result) << c.content.left(20).constData();
    EXPECT_EQ(terminal_->FormAt(2).name, "GOODS");
    EXPECT_EQ(terminal_->FormAt(2).fields, 1);
    EXPECT_EQ(terminal_->Refused(), 0);
    // The same order as in TearDown, so that each case starts with a new stand and the link holds
    // no pointer to a destroyed port.
    link_.AttachPort(nullptr);
    port_.reset();
    terminal_.reset();
  }
  // The task refused above is taken by an Opticon terminal of version 3.10, so those refusals came
  // from the model and the version, not from the content.
  Connect(DataTerminal::Model::kOpticon);
  link_.form_number = 2;
  ASSERT_EQ(link_.LoadFormFile(TaskPath(task)), 0);
  EXPECT_EQ(terminal_->FormAt(2).fields, 1) << "the task's one field";
  EXPECT_EQ(terminal_->Refused(), 0);
}

TEST(TerminalForms, LinesAreConvertedToTheWideLayout) {
  // The byte after the name holds flags on top of 0x28: adding 0x05 sets bits 0 and 2. In the wide
  // layout they land in separate columns, as 0x20 + 0x28 = 0x48 and 0x01 + 0x28 = 0x29.
  const QByteArray line = QByteArray("BARCODE ") + char(0x28 + 0x05) + "NAB3CD4IEFGHIJKLMNOPQRSTUVW" +
                          QByteArray(34, 'x') + QByteArray(1, 'Z');
  const QByteArrayList wide = TProtocolTerminals::ConvertFormLines({line.leftJustified(68, ' ')}, "GOODS");
  // One line goes in and two come out, since the form's name becomes a header line of the full 142
  // characters.
  ASSERT_EQ(wide.size(), 2);
  EXPECT_EQ(wide[0], QByteArray("GOODS").leftJustified(142, ' '));
  EXPECT_EQ(wide[1].size(), 142);
  // The name's column grows from 8 to 14 characters, which moves the columns behind it.
  EXPECT_EQ(wide[1].left(14), "BARCODE       ");
  EXPECT_EQ(wide[1][101], char(0x20 + 0x28)) << "bit 0 of the flags";
  EXPECT_EQ(wide[1][102], char(0x01 + 0x28)) << "bit 2 of the flags";
  EXPECT_EQ(wide[1][134], ')');
}

}  // namespace
}  // namespace tillon::terminals
