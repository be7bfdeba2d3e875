// The sender as a client meets it: through its ProgID, against a pty, a loopback listener and a file.
#include "platform/automation/class_registry.h"
#include "platform/core/code_page.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/io/system.h"
#include "platform/io/tcp.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"
#include "platform/testing/kills.h"
#include "platform/testing/planted_names.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon {
namespace {

constexpr int kCom = 5;

// The pseudo terminal plays the device at the far end of Com5: what the sender writes to the port
// is read back here.
class Sender : public testing::Test {
 protected:
  Sender() { display_.LinkAsCom(kCom); }

  // The port number is set first: SetPort only stores it while the port is closed, and Enabled
  // then opens Com5 once.
  Variant Make() {
    Variant sender = CreateObject(u"Sender.ToCOM");
    sender.Set(u"Port", kCom);
    sender.Set(u"Enabled", 1);
    return sender;
  }
  QByteArray Wire(qsizetype count) { return display_.ReadExactly(count, Deadline::After(2s)); }
  // Waits a tenth of a second for bytes that should not come; an empty result means that nothing
  // more was sent.
  QByteArray Nothing() { return display_.ReadSome(100, Deadline::After(100ms)); }

  PseudoTerminal display_;
};

TEST_F(Sender, EachByteFormReachesThePort) {
  const QString text = u"Итог 5"_s;
  struct Case {
    int convert, dos;
    QByteArray bytes;
  };
  // Six characters and CR LF make 8 UTF-16 units, hence 16 bytes.
  const QByteArray utf16 = QByteArray(reinterpret_cast<const char*>(u"Итог 5\r\n"), 16);
  QByteArray dos_as_utf16;
  // Each DOS byte is read as a Windows-1251 character and written low byte first: И is 88 in the
  // DOS page, which Windows-1251 reads as the euro sign U+20AC, so AC 20 goes out.
  for (const QChar character : FromAnsi(ToOem(text) + "\r\n")) {
    dos_as_utf16 += char(character.unicode() & 0xff);
    dos_as_utf16 += char(character.unicode() >> 8);
  }
  for (const Case& c : {Case{1, 0, ToAnsi(text) + "\r\n"}, Case{1, 1, Hex("88 e2 ae a3 20 35 0d 0a")},
                        Case{0, 0, utf16}, Case{0, 1, dos_as_utf16}}) {
    // A sender saves its settings when it is destroyed at the end of a round, so each round sets
    // both flags anew and does not rely on defaults.
    Variant sender = Make();
    sender.Set(u"FlagConvert", c.convert);
    sender.Set(u"DosCodePort", c.dos);
    sender.Call(u"SendToCom", text);
    EXPECT_EQ(Wire(c.bytes.size()), c.bytes) << c.convert << c.dos;
  }
  // Checked once after all the cases: a surplus byte of an earlier case would already have shifted
  // the comparison of the next.
  EXPECT_EQ(Nothing(), QByteArray());
}

TEST_F(Sender, HexKeepsOnlyItsDigitsAndReachesEveryDestination) {
  Variant sender = Make();
  sender.Set(u"FileName", TestPath(u"out.bin"_s));
  sender.Set(u"InFile", 1);
  // The digits left are 1B400df: three whole pairs, and the last f has no partner. The Cyrillic
  // word holds no digit, whatever its letters look like.
  sender.Call(u"SendHexToCom", u"1B zz 4 0 пробел 0d f");
  EXPECT_EQ(Wire(3), Hex("1b 40 0d"));
  EXPECT_EQ(ReadFile(TestPath(u"out.bin"_s)), Hex("1b 40 0d"));
  // Without a single hexadecimal digit nothing is sent, and no CR LF is added either, so port and
  // file stay as they were.
  sender.Call(u"SendHexToCom", u"пусто? xyz");
  EXPECT_EQ(Nothing(), QByteArray());
  EXPECT_EQ(ReadFile(TestPath(u"out.bin"_s)), Hex("1b 40 0d"));
}

TEST_F(Sender, TcpTakesItsOwnFormAndAFailedAddressWaitsItsTime) {
  // The clock is moved by hand, so the pause of 30 seconds passes without waiting.
  ManualClock clock;
  uint16_t port = 0;
  {
    // The probe obtains a free port number and gives it up at the end of the block, so that the
    // first connection finds nobody listening.
    TcpListener probe;
    port = probe.Port();
  }
  // The default address is the loopback one; only the port changes through the registry.
  UpdateRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\SenderToCOMPort", [&](RegistryKey& key) {
    key.SetInteger(u"IOPort", port);
    key.SetInteger(u"IO_on", 1);
    key.SetInteger(u"Time", 30000);
  });
  // The object reads the registry in its constructor, so it must be created after the values are
  // written.
  Variant sender = CreateObject(u"Sender.ToCOM");
  sender.Set(u"DosCodeTCP", 1);
  sender.Call(u"SendToCom", u"первый");  // refused, and the address rests for 30 s
  TcpListener listener(port);
  // Somebody listens now, but the pause is still running, so no connection is tried and the text
  // is dropped.
  sender.Call(u"SendToCom", u"второй");
  clock.Advance(29s);
  sender.Call(u"SendToCom", u"третий");
  // At exactly 30 s the elapsed time is no longer less than the pause, and the next text connects.
  clock.Advance(1s);
  sender.Call(u"SendToCom", u"Чек");
  const std::unique_ptr<TcpSocket> peer = listener.Accept(Deadline::After(2s));
  ASSERT_TRUE(peer);
  EXPECT_EQ(sender.Get(u"IPActive"), 1);
  // Three letters and CR LF in the DOS page make five bytes. They come first on the connection,
  // which shows that the texts refused earlier were not kept for later.
  EXPECT_EQ(peer->ReadExactly(5, Deadline::After(2s)), ToOem(u"Чек\r\n"));
  EXPECT_EQ(peer->ReadSome(100, Deadline::After(100ms)), QByteArray());
}

TEST_F(Sender, TheFileGainsLinesInItsCodePage) {
  const QString path = TestPath(u"журнал.txt"_s);
  Variant sender = CreateObject(u"Sender.ToCOM");
  sender.Set(u"FileName", path);
  sender.Set(u"InFile", 1);
  sender.Call(u"SendToCom", u"Молоко");
  // An empty text adds no line at all, not even an empty one.
  sender.Call(u"SendToCom", u"");
  sender.Set(u"DosCodeFile", 1);
  // Without SendEnd the text has no closing CR LF, yet the file still ends its last line, because
  // AppendLines ends every line itself.
  sender.Set(u"SendEnd", 0);
  sender.Call(u"SendToCom", u"Хлеб\r\nИтог");
  EXPECT_EQ(ReadFile(path), ToAnsi(u"Молоко\r\n") + ToOem(u"Хлеб\r\nИтог\r\n"));
}

TEST_F(Sender, TextAfterRawBytesLeavesThemWhole) {
  const struct {
    const char* hex;
    // The first bytes end in 0A, so the text follows at once; the second end inside a line, so CR
    // LF comes between.
    QByteArray file;
  } cases[] = {{"00 FF 0A", Hex("00 ff 0a") + ToAnsi(u"Молоко\r\n")},
               {"1B 40", Hex("1b 40 0d 0a") + ToAnsi(u"Молоко\r\n")}};
  for (const auto& c : cases) {
    const QString path = TestPath(u"raw.bin"_s);
    // Both cases use one path, so the file of the case before must go first.
    QFile::remove(path);
    Variant sender = CreateObject(u"Sender.ToCOM");
    sender.Set(u"FileName", path);
    sender.Set(u"InFile", 1);
    sender.Call(u"SendHexToCom", QString::fromLatin1(c.hex));
    sender.Call(u"SendToCom", u"Молоко");
    EXPECT_EQ(ReadFile(path), c.file) << c.hex;
  }
}

// Lines that meet a full disk wait, none of them torn, and go out with the next text once there is
// room again: each line stands in the file once, whole and in its order, wherever the disk filled.
TEST(SenderFullDisk, EachLineStandsOnceAndWhole) {
  SmallDisk disk(64 << 10);
  if (!OnTheSmallDisk(disk)) return;
  // A line is 305 characters such as "L001-xxx", 307 bytes with its CR LF. Forty lines take 12280
  // bytes, more than the largest room below, so the disk fills in every round; all fifty take
  // 15350 and fit once the filler is gone.
  const auto line = [](int n) { return u"L%1-"_s.arg(n, 3, 10, QChar(u'0')).leftJustified(305, u'x'); };
  for (const int64_t room : {8192, 4096, 1000, 0}) {
    SCOPED_TRACE(room);
    const QString path = disk.Path(u"out.txt"_s);
    // The files of the last round are removed before the disk is filled, so that the room left is
    // the one named.
    RemoveFile(path);
    RemoveFile(disk.Path(u"filler"_s));
    disk.Fill(room);
    Variant sender = CreateObject(u"Sender.ToCOM");
    sender.Set(u"FileName", path);
    sender.Set(u"InFile", 1);
    // The calls do not raise on the full disk. The waiting lines live in this object alone, so the
    // same sender must send the later texts.
    for (int n = 1; n <= 40; ++n) sender.Call(u"SendToCom", line(n));
    RemoveFile(disk.Path(u"filler"_s));
    for (int n = 41; n <= 50; ++n) sender.Call(u"SendToCom", line(n));
    QByteArray expected;
    for (int n = 1; n <= 50; ++n) expected += ToAnsi(line(n)) + "\r\n";
    const QByteArray written = ReadFile(path);
    // Finds the first byte that differs, only to make the failure message useful.
    qsizetype differ = 0;
    while (differ < std::min(written.size(), expected.size()) && written[differ] == expected[differ])
      ++differ;
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "from byte " << differ << ": "
                                     << written.mid(differ, 60).toStdString();
  }
}

TEST_F(Sender, SettingsOutliveTheObjectAndBadValuesAreIgnored) {
  {
    Variant sender = Make();
    sender.Set(u"BaudRate", 8);
    // Position 13 is past the end of the speeds, so 8 stays; ports 0 and 17 and stop bits 3 are
    // ignored in the same way.
    sender.Set(u"BaudRate", 13);
    sender.Set(u"Port", 0);
    sender.Set(u"Port", 17);
    sender.Set(u"Parity", 2);
    sender.Set(u"StopBit", 3);
    // Only the low 16 bits are kept: 66036 becomes 500.
    sender.Set(u"OutPutTimeout", 0x10000 + 500);
    sender.Set(u"FlagConvert", 0);
    EXPECT_EQ(sender.Get(u"OutPutTimeout"), 500);
    EXPECT_EQ(display_.PeerSpeed(), 19200);
  }
  const RegistryKey key = *ReadRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\SenderToCOMPort");
  // The block above has destroyed the sender. Its destructor saves before it closes the port,
  // which is why Enabled is stored as 1.
  EXPECT_EQ(key.Integer(u"Enabled"), 1);
  EXPECT_EQ(key.Integer(u"Convert"), 0);
  Variant again = CreateObject(u"Sender.ToCOM");
  EXPECT_EQ(again.Get(u"Port"), kCom);
  EXPECT_EQ(again.Get(u"BaudRate"), 8);
  EXPECT_EQ(again.Get(u"Parity"), 2);
  EXPECT_EQ(again.Get(u"StopBit"), 0);
  EXPECT_EQ(again.Get(u"Enabled"), 1);
  EXPECT_EQ(again.Get(u"FlagConvert"), 1);  // every new object converts
  again.Call(u"SendToCom", u"1");
  EXPECT_EQ(Wire(3), QByteArray("1\r\n"));
}

TEST_F(Sender, TheDialogAppliesOnOkAndSavesAtOnce) {
  ui::DialogDriver user;
  // The steps are queued here and run when ShowProperties opens the dialog.
  user.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Настройка свойств.");
    EXPECT_EQ(form.Text(u"Скорость"), u"9600");
    form.Choose(u"Порт", u"Com5");
    form.Choose(u"Скорость", u"115200");
    form.Tick(u"Передача в COM-порт");
    // The DOS boxes of port, file and address have the same caption, so this one is reached by its
    // name.
    form.Tick(u"dos_port");
    form.Type(u"Проверка соединения, сек", u"20");
    form.Screenshot(u"sender_settings");
    form.Press(u"ok");
  });
  Variant sender = CreateObject(u"Sender.ToCOM");
  sender.Call(u"ShowProperties");
  EXPECT_EQ(sender.Get(u"Enabled"), 1);
  EXPECT_EQ(display_.PeerSpeed(), 115200);
  const RegistryKey key = *ReadRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\SenderToCOMPort");
  EXPECT_EQ(key.Integer(u"Port"), kCom);
  // The 20 seconds typed are stored in milliseconds.
  EXPECT_EQ(key.Integer(u"Time"), 20000);
  EXPECT_EQ(key.Integer(u"OemCOM"), 1);
  sender.Call(u"SendToCom", u"Ы");
  EXPECT_EQ(Wire(3), Hex("9b 0d 0a"));

  // Closing the dialog returns before Apply, so the open port is left alone.
  user.Expect([](ui::Window& form) { form.Press(u"Закрыть"); });
  sender.Call(u"ShowProperties");
  EXPECT_EQ(sender.Get(u"Enabled"), 1);
}

// A number the dialog cannot take is said in Russian, as a failed reading of the values, and the
// dialog stays open; "Закрыть" then applies and stores nothing.
TEST_F(Sender, TheDialogSaysWhichValueItCouldNotGet) {
  struct Refusal {
    const char16_t* field;
    const char16_t* typed;
    const char16_t* said;
    const char16_t* kept;  // typed back after the refusal
  };
  // 100002 and 9 lie just outside their ranges, and the blanks show that an empty-looking field is
  // no number either. Each kept value is typed back so that the next "ok" meets one bad field
  // only.
  const Refusal refusals[] = {
      {u"Номер порта:", u"abc5", u"'abc5' не является целым числом", u"2555"},
      {u"Номер порта:", u"   ", u"'   ' не является целым числом", u"2555"},
      {u"Номер порта:", u"100002", u"Значение должно быть в диапазоне от 1 до 100001", u"2555"},
      {u"Таймаут", u"9", u"Значение должно быть в диапазоне от 10 до 999", u"100"},
      {u"Проверка соединения, сек", u"Ж", u"'Ж' не является целым числом", u"0"},
  };
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    for (const Refusal& refusal : refusals) {
      form.Type(refusal.field, refusal.typed);
      form.Press(u"ok");
      form.Type(refusal.field, refusal.kept);
    }
    // The wrong text is left in the field on purpose: "Закрыть" must not check it, and no message
    // box is expected for it.
    form.Type(u"Номер порта:", u"abc5");
    form.Press(u"Закрыть");
  });
  // Each press of "ok" above opens one box, so the boxes are expected in the order of the
  // refusals.
  for (const Refusal& refusal : refusals) {
    user.Expect([&refusal](ui::Window& box) {
      EXPECT_EQ(box.Message(), u"Ошибка получения значений:\r\n"_s + QStringView(refusal.said));
      if (refusal.typed == std::u16string_view(u"abc5")) box.Screenshot(u"sender_settings_not_a_number");
      box.Press(u"OK");
    });
  }
  Variant sender = CreateObject(u"Sender.ToCOM");
  sender.Call(u"ShowProperties");
  // The key exists although the dialog was refused, because ShowProperties saves the current
  // settings before it opens.
  const RegistryKey key = *ReadRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\SenderToCOMPort");
  EXPECT_EQ(key.Integer(u"IOPort"), 2555);
  EXPECT_EQ(key.Integer(u"TimeOut"), 100);
}

// A root sender whose FileName lies in a folder of another account's, which that account replaces by
// a link to root's folder, swaps for one while texts are sent, or fills with a pipe at the file's
// name: root's folder stays as it was, and no text waits on the pipe.
TEST(SenderFileFolder, AnotherAccountsFolderLinkedSwappedOrPipedNeverReachesRoot) {
  ASSERT_TRUE(RunsAsRoot());
  // Sends lines and then raw bytes, since the two reach the file by different paths: only lines
  // look at the last byte of the file first.
  const auto sending = [](const QString& path, int texts) {
    Variant sender = CreateObject(u"Sender.ToCOM");
    sender.Set(u"FileName", path);
    sender.Set(u"InFile", 1);
    for (int text = 0; text < texts; ++text) sender.Call(u"SendToCom", u"Молоко");
    sender.Call(u"SendHexToCom", u"41 42");
  };
  {
    SCOPED_TRACE("linked");
    OthersFolder folder(TestPath(u"out"_s));
    folder.ReplaceByLink();
    sending(folder.PathOf(u"out.txt"), 2);
    EXPECT_EQ(folder.Damage(), "");
  }
  {
    SCOPED_TRACE("swapped");
    OthersFolder folder(TestPath(u"out"_s));
    folder.StartSwapping();
    std::string damage;
    int rounds = 0;
    // The swap must fall between two steps of a write to do harm, so the sending is repeated, up
    // to 300 rounds or until the first damage.
    for (; rounds < 300 && damage.empty(); ++rounds) {
      sending(folder.PathOf(u"out.txt"), 2);
      damage = folder.Damage();
    }
    const int swaps = folder.StopSwapping();
    RecordProperty("rounds, swaps", std::to_string(rounds) + ", " + std::to_string(swaps));
    // Without enough swaps the rounds would have met no race, and the lack of damage would prove
    // nothing.
    EXPECT_GT(swaps, 100);
    EXPECT_EQ(damage, "") << "after " << rounds << " rounds";
    EXPECT_EQ(folder.Damage(), "");
  }
  // Whatever the other account puts at the file's name, no line waits on it, none reaches root's
  // file, and a file of any size costs the sender one byte read.
  for (const Planted what : kPlanted) {
    SCOPED_TRACE(Name(what));
    OthersFolder folder(TestPath(u"out"_s));
    Plant(folder, u"out.txt", what);
    // A sender that waited on a pipe would never return; the limit turns that into a failure, and
    // Unjam is there to release it.
    EXPECT_TRUE(FinishesWithin(
        10, [&] { sending(folder.PathOf(u"out.txt"), 2); }, [&] { folder.Unjam(); }));
    HeldFolder::Open(folder.Path()).Remove(u"out.txt");  // what Damage would read without end
    EXPECT_EQ(folder.Damage(), "");
  }
  // The peak covers the whole process up to here, so reading a huge planted file whole would show
  // in it.
  const int64_t peak = PeakMemoryOf(CurrentProcessId());
  RecordProperty("peak memory, MB", std::to_string(peak >> 20));
  EXPECT_LT(peak, MemoryBound(int64_t(300) << 20));
}

}  // namespace
}  // namespace tillon
