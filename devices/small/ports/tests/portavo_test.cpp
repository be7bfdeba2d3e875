// The ports and commutator add-in as 1C meets it: attached with a connection that takes its
// events, against a pty, a loopback server, files and a folder.
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <latch>
#include <thread>

#include "platform/automation/attached_addin.h"
#include "platform/automation/member_table.h"
#include "platform/core/code_page.h"
#include "platform/core/crypto.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/io/serial_port.h"
#include "platform/io/system.h"
#include "platform/io/tcp.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"
#include "platform/testing/event_connection.h"
#include "platform/testing/planted_names.h"
#include "platform/testing/swaps.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Connection = EventConnection;

bool AwaitEvent(Connection& connection, const QString& event) {
  return Eventually([&] { return connection.Events().contains(event); });
}

// A form of 1C with a caption, a visibility and a button inside.
class Control : public Automated<Control> {
 public:
  static const MemberTable<Control>& Members() {
    using Row = Member<Control>;
    static const MemberTable<Control> table{
        Row::Property(1, u"Заголовок", {}, &Control::caption),
        Row::Property(2, u"Видимость", {}, &Control::visible),
        Row::ReadOnly(3, u"Кнопка", {}, [](Control& self) { return ObjectPtr(self.button); }),
    };
    return table;
  }
  QString caption;
  bool visible = true;
  std::shared_ptr<Control> button;
};

class Portavo : public testing::Test {
 protected:
  Variant Attach() { return AttachAddIn(u"AddIn.Portavo", connection_); }

  std::shared_ptr<Connection> connection_ = std::make_shared<Connection>();
};

TEST_F(Portavo, NamesAreExactInEitherLanguage) {
  const auto extender = Query<ILanguageExtender>(CreateObject(u"AddIn.Portavo"));
  int index = -1;
  EXPECT_EQ(extender->FindMethod(u"SendToCOM", index), hr::kOk);
  const int english = index;
  EXPECT_EQ(extender->FindMethod(u"ПослатьВПорт", index), hr::kOk);
  EXPECT_EQ(index, english);
  EXPECT_NE(extender->FindMethod(u"sendtocom", index), hr::kOk);
  QString name;
  EXPECT_EQ(extender->FindMethod(u"УстановитьОсновнойПринтер", index), hr::kOk);
  EXPECT_EQ(extender->GetMethodName(index, 0, name), hr::kOk);
  EXPECT_EQ(name, u"SetDefaultPrinter");
  EXPECT_EQ(extender->GetMethodName(english, 0, name), hr::kOk);
  EXPECT_EQ(name, u"ПослатьВПорт");
  QString extension;
  extender->RegisterExtensionAs(extension);
  EXPECT_EQ(extension, u"Portavo");

  const Variant addin = Attach();
  EXPECT_EQ(connection_->depth_, 3000);
  EXPECT_THAT(addin.Get(u"Version").ToText().toStdString(),
              testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
  EXPECT_EQ(addin.Get(u"Версия"), addin.Get(u"Version"));
  ASSERT_EQ(Query<IInitDone>(extender)->Init(connection_), hr::kOk);
  int version = -1, out = -1;
  extender->FindProp(u"Version", version);
  extender->FindProp(u"OutT", out);
  EXPECT_EQ(extender->SetPropVal(version, Variant(u"9"_s)), hr::kFail);
  EXPECT_EQ(extender->LastErrorDescription(), u"Property is not writable");
  Variant value;
  EXPECT_EQ(extender->GetPropVal(out, value), hr::kFail);
  EXPECT_EQ(extender->LastErrorDescription(), u"Property is not readable");
  EXPECT_EQ(extender->GetPropVal(version, value), hr::kOk);
  Query<IInitDone>(extender)->Done();
  addin.Set(u"ZeroChar", u"x");
  EXPECT_EQ(addin.Get(u"НулевойСимвол"), u"");
}

TEST_F(Portavo, TheSerialPortOpensAndClosesAsTheModeSays) {
  PseudoTerminal wire;
  wire.LinkAsCom(3);
  const Variant addin = Attach();
  addin.Call(u"SetComParam", 3, 7, 0, 4, 0);
  addin.Call(u"SetComParam", 3, 6, 9, 9, 9);  // codes outside the tables change nothing
  EXPECT_EQ(addin.Call(u"SendToCOM", u"Чек"), 1);
  EXPECT_EQ(wire.ReadExactly(3, Deadline::After(2s)), ToAnsi(u"Чек"));
  EXPECT_EQ(wire.PeerSpeed(), 9600);
  EXPECT_EQ(addin.Call(u"SendToCOM", u"a", 0), 0);  // mode 3 closed it
  EXPECT_EQ(addin.Call(u"SendToCOM", u"b", 1), 1);
  EXPECT_EQ(addin.Call(u"ПослатьВПорт", u"c", 0), 1);
  EXPECT_EQ(addin.Call(u"SendToCOM", u"d", 2), 1);
  EXPECT_EQ(addin.Call(u"SendToCOM", u"e", 0), 0);
  EXPECT_EQ(wire.ReadExactly(3, Deadline::After(2s)), QByteArray("bcd"));
  EXPECT_EQ(addin.Call(u"SendByteToCOM", 0x1b), 1);
  EXPECT_EQ(wire.ReadExactly(1, Deadline::After(2s)), Hex("1b"));

  std::jthread answer([&] {
    std::this_thread::sleep_for(50ms);
    wire.Write(Hex("05 ff 00"));
  });
  EXPECT_EQ(addin.Call(u"GetBytesFromCOM", 3), u"5\n255\n0\n");
  answer.join();
  EXPECT_EQ(addin.Call(u"ReadByteFromCOM"), -1);
  EXPECT_EQ(addin.Call(u"GetBytesFromCOM", 0), u"");
  addin.Call(u"SetComParam", 9, 7, 0, 4, 0);
  EXPECT_EQ(addin.Call(u"SendByteToCOM", 1), 0);  // no COM9
  EXPECT_EQ(addin.Call(u"AnsiToOem", u"Ёж"), FromAnsi(ToOem(u"Ёж")));
}

// The printer port through the link ports/LPTn of the state folder, to a node that stands in for the
// device: the text goes out in the single-byte code page, a byte by itself; a port with no node sends
// nothing and makes none.
TEST_F(Portavo, ThePrinterPortTakesTextAndBytesThroughItsLink) {
  const Variant addin = Attach();
  const QString node = TestPath(u"lp"_s);
  ReplaceFile(node, {});
  const QString link = FolderOf(SerialPortLinkPath(1)) + u"/LPT3";
  MakeFolders(FolderOf(link));
  ASSERT_TRUE(QFile::link(node, link));
  addin.Call(u"SetLPTParam", 3);
  EXPECT_EQ(addin.Call(u"ПослатьВПортПринтера", u"Чек"), 1);
  EXPECT_EQ(addin.Call(u"SendByteToLPT", 12), 1);
  EXPECT_EQ(ReadFile(node), ToAnsi(u"Чек") + '\x0c');

  addin.Call(u"SetLPTParam", 9);
  EXPECT_EQ(addin.Call(u"SendToLPT", u"x"), 0);
  EXPECT_FALSE(FileExists(FolderOf(link) + u"/LPT9"));
}

TEST_F(Portavo, TcpTakesTheWholeAnswerOrSaysWhyNot) {
  const Variant addin = Attach();
  uint16_t closed = 0;
  {
    TcpListener probe;
    closed = probe.Port();
  }
  EXPECT_EQ(addin.Call(u"SendToTCP", u"127.0.0.1", closed, u"x"), -1);

  TcpListener server;
  const QByteArray answer = QByteArray(1500, 'z');
  std::jthread peer([&] {
    const std::unique_ptr<TcpSocket> client = server.Accept(Deadline::After(5s));
    if (!client) return;
    try {
      client->ReadExactly(5, Deadline::After(5s));
      client->Write(answer);
      client->ReadSome(10, Deadline::After(5s));
    } catch (const StreamClosedError&) {
    }
  });
  EXPECT_EQ(addin.Call(u"ПослатьВСеть", u"127.0.0.1", server.Port(), u"hello", 2000),
            QString::fromLatin1(answer));
  peer.join();

  std::jthread silent([&] {
    const std::unique_ptr<TcpSocket> client = server.Accept(Deadline::After(5s));
    try {
      if (client) client->ReadSome(10, Deadline::After(3s));
    } catch (const StreamClosedError&) {
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(addin.Call(u"SendToTCP", u"127.0.0.1", server.Port(), u"", 50), 0);
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_GE(spent, 95ms);
  EXPECT_LT(spent, 2s);
}

// Run as root with the file in another account's folder: whatever that account puts at its name, or
// makes of the folder, neither the bytes nor the digest of root's file come back, no call waits on a
// pipe or reads a device, and a huge file costs no more than a file to read or digest may hold.
TEST_F(Portavo, AFileInAnotherAccountsFolderIsReadOnlyAsAFileOfItsOwn) {
  ASSERT_TRUE(RunsAsRoot());
  const Variant addin = Attach();
  const QString roots_digest =
      QString::fromLatin1(Digest(DigestKind::kMd5, SwapAtEveryStep::Secret()).toHex());
  const auto read = [&](const QString& path) {
    Variant bytes, digest;
    try {
      bytes = addin.Call(u"ReadBinaryFile", path);
    } catch (const Error&) {
    }
    try {
      digest = addin.Call(u"MD5", path);
    } catch (const Error&) {
    }
    EXPECT_EQ(bytes.ToText(), u"") << "nothing of it, nor of root's";
    EXPECT_NE(digest.ToText(), roots_digest);
  };
  for (const Planted what : kPlanted) {
    SCOPED_TRACE(Name(what));
    OthersFolder folder(TestPath(u"files"_s));
    Plant(folder, u"data.bin", what);
    EXPECT_TRUE(FinishesWithin(
        20, [&] { read(folder.PathOf(u"data.bin")); }, [&] { folder.Unjam(); }));
    HeldFolder::Open(folder.Path()).Remove(u"data.bin");  // what Damage would read without end
    EXPECT_EQ(folder.Damage(), "");
  }
  {
    SCOPED_TRACE("the folder linked");
    OthersFolder folder(TestPath(u"files"_s));
    folder.ReplaceByLink();
    read(folder.PathOf(u"secret"));
    EXPECT_EQ(folder.Damage(), "");
  }
  const int64_t peak = PeakMemoryOf(CurrentProcessId());
  RecordProperty("peak memory, MB", std::to_string(peak >> 20));
  EXPECT_LT(peak, MemoryBound(int64_t(600) << 20));
}

TEST_F(Portavo, FilesDigestsAndConversions) {
  const Variant addin = Attach();
  const QString file = TestPath(u"байты.bin"_s);
  ReplaceFile(file, Hex("01 02 03 04 05 06"));
  EXPECT_EQ(addin.Call(u"ReadBinaryFile", file, 2, 3), u"3\r\n4\r\n5\r\n");
  EXPECT_EQ(addin.Call(u"ПрочитатьБинарныйФайл", file), u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
  EXPECT_EQ(addin.Call(u"ReadBinaryFile", TestPath(u"none"_s)), u"");

  ReplaceFile(file, "abc");
  EXPECT_EQ(addin.Call(u"MD5", file), u"900150983cd24fb0d6963f7d28e17f72");
  EXPECT_NE(RaisedText([&] { addin.Call(u"MD5", TestPath(u"none"_s)); }), u"(nothing raised)");

  EXPECT_EQ(addin.Call(u"HexConversion", 1, u"255", 4), u"00FF");
  EXPECT_EQ(addin.Call(u"HexConversion", 2, u"FF", 0), u"255");
  EXPECT_EQ(addin.Call(u"HexConversion", 1, u"abc", 4), u"");
  EXPECT_EQ(addin.Call(u"HexConversion", 5, u"1", 4), u"");
  const QString now = addin.Call(u"HexConversion", 3, u"", 16).ToText();
  EXPECT_EQ(addin.Call(u"HexConversion", 4, now, 0), Now().Format(u"yyyymmdd"));
  EXPECT_EQ(addin.Call(u"HexConversion", 4, u"zz", 0), u"18991230");
}

TEST_F(Portavo, RegistryStringsByTheRootsName) {
  const Variant addin = Attach();
  EXPECT_EQ(addin.Call(u"SetRegValue", u"HKEY_CURRENT_USER\\Software\\Till", u"Касса", u"Первая"), true);
  EXPECT_EQ(addin.Call(u"GetRegValue", u"hkey_current_user\\Software\\Till", u"Касса"), u"Первая");
  EXPECT_EQ(ReadRegistry(RegistryRoot::kCurrentUser, u"Software\\Till")->Text(u"Касса"), u"Первая");
  EXPECT_EQ(addin.Call(u"GetRegValue", u"HKEY_CURRENT_USER", u"Касса"), u"");
  EXPECT_EQ(addin.Call(u"SetRegValue", u"HKEY_USERS\\Till", u"a", u"b"), false);
  EXPECT_EQ(addin.Call(u"SetRegValue", u"HKEY_USERS\\.DEFAULT\\Software\\Till", u"Касса", u"Общая"), true);
  EXPECT_EQ(addin.Call(u"GetRegValue", u"hkey_users\\.default\\Software\\Till", u"Касса"), u"Общая");
  EXPECT_EQ(addin.Call(u"GetRegValue", u"HKEY_USERS\\" + UserName() + u"\\Software\\Till", u"Касса"),
            u"Первая");
  EXPECT_EQ(addin.Call(u"SetRegValue", u"HKEY_CURRENT_CONFIG\\Display", u"Dpi", u"96"), true);
  EXPECT_EQ(ReadRegistry(RegistryRoot::kLocalMachine,
                         u"System\\CurrentControlSet\\Hardware Profiles\\Current\\Display")
                .value_or(RegistryKey())
                .Text(u"Dpi"),
            u"96");
  EXPECT_EQ(addin.Call(u"GetRegValue", u"HKEY_PERFORMANCE_DATA\\Global", u"Counter"), u"");
  EXPECT_EQ(addin.Call(u"SetRegValue", u"HKEY_NOWHERE\\Till", u"a", u"b"), false);
}

TEST_F(Portavo, AFormTakesItsTextsFromXml) {
  const QString file = TestPath(u"перевод.xml"_s);
  ReplaceFile(file,
              ToAnsi(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                     u"<Формы><Касса>Заголовок=\"Итог: всего \"\"дня\"\"\"; Видимость=\" Ложь \" Нет=1"
                     u"<Кнопка>Заголовок=Оплата</Кнопка><Пропало>Заголовок=x</Пропало></Касса></Формы>"));
  const auto form = std::make_shared<Control>();
  form->button = std::make_shared<Control>();
  const Variant addin = Attach();
  addin.Call(u"Localize", file, u"Формы\r\nКасса", Variant(ObjectPtr(form)));
  EXPECT_EQ(form->caption, u"Итог: всего \"дня\"");
  EXPECT_FALSE(form->visible);
  EXPECT_EQ(form->button->caption, u"Оплата");
  addin.Call(u"Перевод", file, u"Формы\r\nНет", Variant(ObjectPtr(form)));
  EXPECT_EQ(form->caption, u"Итог: всего \"дня\"");
}

// A monitor runs a thread of its own, so this runs under ThreadSanitizer too. (The commutator's
// test does not: under that load a query's answer can come later than the link's read time-out,
// which then counts as no answer, as it would on the wire.)
class PortavoThreads : public Portavo {};

TEST_F(PortavoThreads, TheMonitorTellsOfFilesAndOfTheFolderComingAndGoing) {
  const QString folder = TestPath(u"Обмен/"_s);
  MakeFolders(folder);
  const Variant addin = Attach();
  addin.Call(u"StartCatalogMonitoring", folder);
  addin.Call(u"ЗапуститьМониторингКаталога", folder.toUpper());
  ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelFileMonitor|Запущен|" + folder));
  AppendToFile(folder + u"чек.txt", "1");
  ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelFileMonitor|Добавление|" + folder + u"чек.txt"));
  AppendToFile(folder + u"чек.txt", "23");
  ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelFileMonitor|Изменение|" + folder + u"чек.txt"));
  RemoveFile(folder + u"чек.txt");
  ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelFileMonitor|Удаление|" + folder + u"чек.txt"));
  QDir(folder).removeRecursively();
  ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelFileMonitor|Недоступен|" + folder));
  MakeFolders(folder);
  ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelFileMonitor|Доступен|" + folder));
  addin.Call(u"StopCatalogMonitoring", folder.toLower());
  EXPECT_EQ(connection_->Events().count(u"KorvelFileMonitor|Остановлен|" + folder), 2);
  EXPECT_EQ(connection_->Events().count(u"KorvelFileMonitor|Запущен|" + folder), 1);
}

// Run as root over another account's folder: a watch started on its link to root's folder, or kept
// while the folder is replaced by that link, never tells of the files root makes in its own folder.
TEST_F(PortavoThreads, AWatchNeverTellsOfRootsFolderThroughAnotherAccountsLink) {
  ASSERT_TRUE(RunsAsRoot());
  for (const bool replaced_while_watched : {false, true}) {
    SCOPED_TRACE(replaced_while_watched);
    OthersFolder folder(TestPath(replaced_while_watched ? u"swapped"_s : u"linked"_s));
    const QString watched = folder.Path() + u"/";
    if (!replaced_while_watched) folder.ReplaceByLink();
    const Variant addin = Attach();
    addin.Call(u"StartCatalogMonitoring", watched);
    ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelFileMonitor|Запущен|" + watched));
    if (replaced_while_watched) {
      AppendToFile(folder.PathOf(u"own.txt"), "1");
      ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelFileMonitor|Добавление|" + watched + u"own.txt"));
      folder.ReplaceByLink();
      ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelFileMonitor|Недоступен|" + watched));
    }
    const QString roots = folder.RootsFolder() + u"/roots.txt";
    AppendToFile(roots, "root's");
    Sleep(1500ms);  // several rounds of the monitor's look for its folder
    for (const QString& event : connection_->Events())
      EXPECT_FALSE(event.contains(u"roots.txt")) << event.toStdString();
    addin.Call(u"StopCatalogMonitoring", watched);
    RemoveFile(roots);
  }
}

// Files made, changed, renamed, moved and removed at once, with no pause for a look between: each
// change is told in the order it was made, and a rename inside the folder not at all.
TEST_F(PortavoThreads, EveryChangeIsToldInItsOrderHoweverQuickly) {
  const QString folder = TestPath(u"Мигом/"_s);
  MakeFolders(folder);
  const QString outside = TestPath(u"снаружи.txt"_s);
  const Variant addin = Attach();
  addin.Call(u"StartCatalogMonitoring", folder);
  ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelFileMonitor|Запущен|" + folder));

  AppendToFile(folder + u"чек.txt", "1");
  RemoveFile(folder + u"чек.txt");
  AppendToFile(folder + u"старое.txt", "2");
  ASSERT_TRUE(QFile::rename(folder + u"старое.txt", folder + u"новое.txt"));
  ASSERT_TRUE(QFile::rename(folder + u"новое.txt", outside));
  ASSERT_TRUE(QFile::rename(outside, folder + u"внутрь.txt"));
  MakeFolders(folder + u"папка");
  const QStringList events = connection_->Await(9);
  const auto told = [&](QStringView message, QStringView name) {
    return u"KorvelFileMonitor|"_s + message + u'|' + folder + name;
  };
  EXPECT_THAT(events,
              testing::ElementsAre(told(u"Запущен", u""), told(u"Добавление", u"чек.txt"),
                                   told(u"Изменение", u"чек.txt"), told(u"Удаление", u"чек.txt"),
                                   told(u"Добавление", u"старое.txt"), told(u"Изменение", u"старое.txt"),
                                   told(u"Удаление", u"новое.txt"), told(u"Добавление", u"внутрь.txt"),
                                   told(u"Добавление", u"папка")));
  addin.Call(u"StopCatalogMonitoring", folder);
}

// A 1C that takes no event of one message until it is let, so that what comes after it waits.
class HeldConnection : public Connection {
 public:
  explicit HeldConnection(QString held) : held_(std::move(held)) {}
  HResult ExternalEvent(QStringView source, QStringView message, QStringView data) override {
    if (message == held_) {
      holding = true;
      let_.wait();
    }
    return Connection::ExternalEvent(source, message, data);
  }
  // Any number of times.
  void Let() {
    if (!let_once_.exchange(true)) let_.count_down();
  }
  std::atomic<bool> holding = false;

 private:
  const QString held_;
  std::latch let_{1};
  std::atomic<bool> let_once_ = false;
};

// A file made while 1C is still taking the news of the start is told of: the watch was in place
// before it.
TEST_F(PortavoThreads, AFileMadeAsTheStartIsToldIsToldOf) {
  const QString folder = TestPath(u"Сразу/"_s);
  MakeFolders(folder);
  const auto connection = std::make_shared<HeldConnection>(u"Запущен"_s);
  const Variant addin = AttachAddIn(u"AddIn.Portavo", connection);
  // Before the object's Done, which waits for the raise that is held.
  const auto let = qScopeGuard([&] { connection->Let(); });
  addin.Call(u"StartCatalogMonitoring", folder);
  ASSERT_TRUE(Eventually([&] { return connection->holding.load(); }));
  AppendToFile(folder + u"чек.txt", "1");
  connection->Let();
  EXPECT_THAT(connection->Await(3),
              testing::ElementsAre(u"KorvelFileMonitor|Запущен|" + folder,
                                   u"KorvelFileMonitor|Добавление|" + folder + u"чек.txt",
                                   u"KorvelFileMonitor|Изменение|" + folder + u"чек.txt"));
  addin.Call(u"StopCatalogMonitoring", folder);
}

// While 1C holds an event, more changes come than the system keeps, and the folder goes among the
// lost ones: the monitor still finds it gone, and back.
TEST_F(PortavoThreads, AFolderGoneAmongLostChangesIsStillFoundGone) {
  QFile limit(u"/proc/sys/fs/inotify/max_queued_events"_s);
  const int kept = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toInt() : 16384;
  const QString folder = TestPath(u"Поток/"_s);
  MakeFolders(folder);
  // 1C takes the first file's event only when let, so that the system's queue of changes fills
  // behind it.
  const auto connection = std::make_shared<HeldConnection>(u"Добавление"_s);
  const Variant addin = AttachAddIn(u"AddIn.Portavo", connection);
  // Before the object's Done, which waits for the raise that is held.
  const auto let = qScopeGuard([&] { connection->Let(); });
  addin.Call(u"StartCatalogMonitoring", folder);
  ASSERT_TRUE(AwaitEvent(*connection, u"KorvelFileMonitor|Запущен|" + folder));
  ASSERT_TRUE(QFile(folder + u"0").open(QIODevice::WriteOnly));
  // However late the monitor reads, it takes no more than 64 KiB of changes before it waits in 1C.
  for (int file = 1; file <= kept + 64 * 1024 / 32; ++file) {
    ASSERT_TRUE(QFile(folder + QString::number(file)).open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(folder).removeRecursively());
  connection->Let();
  ASSERT_TRUE(AwaitEvent(*connection, u"KorvelFileMonitor|Недоступен|" + folder));
  MakeFolders(folder);
  ASSERT_TRUE(AwaitEvent(*connection, u"KorvelFileMonitor|Доступен|" + folder));
  addin.Call(u"StopCatalogMonitoring", folder);
}

// A slow 1C, whose each event takes a moment, so that an object's Done comes while one is raised.
// It counts the events that arrive, or are still being taken, once that Done has returned.
class SlowConnection : public Connection {
 public:
  HResult ExternalEvent(QStringView source, QStringView message, QStringView data) override {
    if (done) ++late;
    std::this_thread::sleep_for(2ms);
    if (done) ++late;
    return Connection::ExternalEvent(source, message, data);
  }
  std::atomic<bool> done = false;
  std::atomic<int> late = 0;
};

// Two objects watch a folder each while files come and go in both. The first is done while its
// monitor raises; its monitor lives on in the process's list, and the second stops it at the end
// of the round. Nothing reaches the first's interface once its Done has returned, its monitor's
// stop included, and the second's events still come.
TEST_F(PortavoThreads, NoMonitorRaisesToAnObjectOnceItsDoneHasReturned) {
  const int rounds = Soaking() ? 100 : 5;
  const Variant second = Attach();
  const QString second_folder = TestPath(u"Второй/"_s);
  MakeFolders(second_folder);
  second.Call(u"StartCatalogMonitoring", second_folder);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const QString folder = TestPath(u"Первый" + QString::number(round) + u"/");
    MakeFolders(folder);
    std::jthread files([&](std::stop_token stop) {
      for (int file = 0; !stop.stop_requested(); ++file) {
        ReplaceFile(folder + QString::number(file % 8), "1");
        ReplaceFile(second_folder + QString::number(file % 8), QByteArray::number(file));
        std::this_thread::sleep_for(5ms);
      }
    });
    const ObjectPtr object = CreateObject(u"AddIn.Portavo");
    auto connection = std::make_shared<SlowConnection>();
    auto first = std::make_shared<AttachedAddIn>(object, connection);
    Variant(first).Call(u"StartCatalogMonitoring", folder);
    ASSERT_TRUE(Eventually([&] { return connection->Events().size() > 2; }));
    first.reset();  // Done; the object itself lives on a while
    connection->done = true;
    const qsizetype heard = connection_->Events().size();
    ASSERT_TRUE(Eventually([&] { return connection_->Events().size() > heard + 8; }));
    files.request_stop();
    files.join();
    second.Call(u"StopCatalogMonitoring", folder);
    EXPECT_EQ(connection->late, 0);
  }
  EXPECT_FALSE(connection_->Events().join(u'\n').contains(u"Первый"));
}

// A KE1 on the other end of a pty: it answers each frame whose check byte is right, and keeps its
// channels' lamps.
class Ke1Stand {
 public:
  explicit Ke1Stand(int com) {
    port_.LinkAsCom(com);
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }
  QByteArray Frames() {
    const std::lock_guard lock(mutex_);
    return frames_;
  }
  void SetLamp(int channel, bool on) {
    const std::lock_guard lock(mutex_);
    lamps_[channel - 1] = on;
  }
  bool Lamp(int channel) {
    const std::lock_guard lock(mutex_);
    return lamps_[channel - 1];
  }

 private:
  static uint8_t Check(QByteArrayView bytes) {
    uint8_t crc = 0;
    for (const char byte : bytes) {
      for (int bit = 0, value = static_cast<uint8_t>(byte); bit < 8; ++bit, value >>= 1) {
        const bool mix = (crc ^ value) & 1;
        crc >>= 1;
        if (mix) crc ^= 0x8c;
      }
    }
    return crc;
  }
  void Run(std::stop_token stop) {
    QByteArray pending;
    while (!stop.stop_requested()) {
      try {
        pending += port_.ReadSome(64, Deadline::After(50ms), stop);
      } catch (const Error&) {
        return;
      }
      const std::lock_guard lock(mutex_);
      while (pending.size() >= 4) {
        const int size = pending[1] == '\x0d' ? 5 : 4;
        if (pending.size() < size) break;
        const QByteArray frame = pending.left(size);
        pending.remove(0, size);
        frames_ += frame;
        if (frame[0] != '\xa4' || static_cast<uint8_t>(frame.back()) != Check(frame.mid(1, size - 2))) {
          port_.Write(Hex("a4 0f 01"));
        } else if (frame[1] == '\x0d') {
          lamps_[static_cast<uint8_t>(frame[2])] = frame[3] != 0;
          port_.Write(Hex("a4 00"));
        } else {
          port_.Write(lamps_[static_cast<uint8_t>(frame[2])] ? Hex("a4 01") : Hex("a4 00"));
        }
      }
    }
  }

  PseudoTerminal port_;
  std::mutex mutex_;
  QByteArray frames_;
  std::array<bool, 256> lamps_{};
  std::jthread thread_;
};

TEST_F(Portavo, TheCommutatorSwitchesLampsAndReportsTheirChanges) {
  Ke1Stand stand(6);
  stand.SetLamp(2, true);
  const Variant addin = Attach();
  EXPECT_EQ(addin.Call(u"InitKE1", 6, 3, 0), true);
  EXPECT_EQ(addin.Call(u"SetKE1ShannelState", 1, 1), false);
  ASSERT_TRUE(Eventually([&] { return stand.Lamp(1); }));
  EXPECT_EQ(stand.Frames(), Hex("a4 0d 00 01 4e"));
  EXPECT_EQ(addin.Call(u"УстановитьСостояниеКаналаКЕ1", 2, 255), false);
  ASSERT_TRUE(Eventually([&] { return !stand.Lamp(2); })) << stand.Frames().toHex(' ').toStdString();
  EXPECT_TRUE(connection_->Events().isEmpty());  // interval 0 polls nothing

  EXPECT_EQ(addin.Call(u"InitKE1", 6, 3, 20), true);
  ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelKE1|Light off|3"_s));
  EXPECT_TRUE(connection_->Events().contains(u"KorvelKE1|Light on|1"));
  EXPECT_TRUE(connection_->Events().contains(u"KorvelKE1|Light off|2"));
  stand.SetLamp(3, true);
  ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelKE1|Light on|3"_s));
  EXPECT_EQ(connection_->Events().size(), 4);
  EXPECT_EQ(addin.Call(u"InitKE1", 17, 3, 0), false);
}

// The commutator is the process's: once the object that started it is done it still switches for
// the others and polls on, but tells that object of nothing. A new InitKE1 makes it the caller's.
TEST_F(Portavo, TheCommutatorTellsAnObjectNothingOnceItsDoneHasReturned) {
  Ke1Stand stand(6);
  const Variant second = Attach();
  const ObjectPtr object = CreateObject(u"AddIn.Portavo");
  auto connection = std::make_shared<Connection>();
  auto first = std::make_shared<AttachedAddIn>(object, connection);
  EXPECT_EQ(Variant(first).Call(u"InitKE1", 6, 2, 20), true);
  ASSERT_TRUE(AwaitEvent(*connection, u"KorvelKE1|Light off|2"_s));
  first.reset();
  const QStringList before = connection->Events();
  EXPECT_EQ(second.Call(u"SetKE1ShannelState", 2, 1), false);
  ASSERT_TRUE(Eventually([&] { return stand.Lamp(2); }));
  stand.SetLamp(1, true);  // switched at the device: the poll finds it
  const qsizetype polled = stand.Frames().size();
  ASSERT_TRUE(Eventually([&] { return stand.Frames().size() > polled + 4 * 4; }));  // a few passes
  EXPECT_EQ(connection->Events(), before);
  EXPECT_EQ(second.Call(u"InitKE1", 6, 2, 20), true);
  ASSERT_TRUE(AwaitEvent(*connection_, u"KorvelKE1|Light on|2"_s));
  EXPECT_TRUE(connection_->Events().contains(u"KorvelKE1|Light on|1"));
  EXPECT_EQ(connection->Events(), before);
}

}  // namespace
}  // namespace tillon
