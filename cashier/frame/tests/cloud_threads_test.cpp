#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>

#include "cashier/frame/cloud_processor.h"
#include "platform/automation/class_registry.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/io/tcp.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/kills.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

const QString kStand = u"stands/cloud/cloud_server.py"_s;
constexpr int kVersion = 5000351;

CloudSettings At(uint16_t port, QString id = u"12345"_s) {
  CloudSettings settings;
  settings.workplace_id = std::move(id);
  settings.goods_host = settings.status_host = u"127.0.0.1"_s;
  settings.goods_port = settings.status_port = port;
  return settings;
}

std::unique_ptr<CloudProcessor> Processor(const QString& folder, CloudSettings settings) {
  return std::make_unique<CloudProcessor>(CreateObject(u"Tablora.SQLite3"), folder, QString(),
                                          u"Тиллон 5 - 8.3"_s, kVersion, std::move(settings));
}

QByteArray RandomBytes(qsizetype size, uint32_t seed) {
  QByteArray bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

bool SameFiles(const QString& a, const QString& b) { return RunProcess(u"cmp"_s, {a, b}).exit_code == 0; }

// The next "request <tag> <hex>" of the stand with that tag, its body parsed.
std::optional<TlvItem> NextRequest(PythonPeer& stand, int tag) {
  const QByteArray prefix = "request " + QByteArray::number(tag) + ' ';
  while (const std::optional<QByteArray> line = stand.Process().ReadLine(Deadline::After(60s))) {
    if (!line->startsWith(prefix)) continue;
    // The requests' own tags have no kind, so the container is read by hand: tag, 2-byte length.
    const QByteArray body = QByteArray::fromHex(line->mid(prefix.size()).trimmed());
    TlvItem request = TlvItem::Stlv(tag);
    request.SetValue(QByteArrayView(body).sliced(4));
    return request;
  }
  return std::nullopt;
}

// Queues tickets with no service listening, says so and waits to be killed.
TILLON_TEST_CHILD(CloudQueueing) {
  const QString folder = qEnvironmentVariable("CLOUD_TEST_FOLDER");
  const auto port = static_cast<uint16_t>(qEnvironmentVariableIntValue("CLOUD_TEST_PORT"));
  std::unique_ptr<CloudProcessor> processor = Processor(folder, At(port));
  for (int i = 1; i <= 5; ++i) {
    TlvItem ticket = TlvItem::Stlv(2805);
    ticket.AddChild(TlvItem::Ascii(2600, u"ticket "_s + QString::number(i)));
    if (!processor->QueueTicket(ticket)) return 1;
  }
  std::printf("queued\n");
  std::fflush(stdout);
  Sleep(600s);
  return 0;
}

TEST(CloudThreads, QueuedTicketsSurviveAKillAndArriveInOrder) {
  const QString folder = TestPath();
  const uint16_t port = PortForALaterListener();  // nothing listens there
  {
    ChildProcess child(
        ProgramPath(), ChildArguments("CloudQueueing"),
        {.environment = {{u"CLOUD_TEST_FOLDER"_s, folder}, {u"CLOUD_TEST_PORT"_s, QString::number(port)}}});
    while (true) {
      const std::optional<QByteArray> line = child.ReadLine(Deadline::After(60s));
      ASSERT_TRUE(line) << "the child did not queue";
      if (line->startsWith("queued")) break;
    }
    child.Kill();
  }
  // The queue names no service: the stand listens where it can, which another program cannot have
  // taken meanwhile.
  PythonPeer stand(kStand, {u"--cut"_s, u"3"_s});
  std::unique_ptr<CloudProcessor> processor = Processor(folder, At(static_cast<uint16_t>(stand.Port())));
  for (int i = 1; i <= 5; ++i) {
    const std::optional<TlvItem> ticket = NextRequest(stand, 2805);
    ASSERT_TRUE(ticket) << i;
    EXPECT_EQ(ticket->Find(2600)->Text(), u"ticket "_s + QString::number(i));
  }
  EXPECT_TRUE(Eventually([&] { return processor->Setting(u"ticket_qeue", {}).ToInt() == 0; }));
}

// Queues ticket after ticket with no service listening, saying each once it is queued.
TILLON_TEST_CHILD(CloudQueueingAtRandom) {
  const auto port = static_cast<uint16_t>(qEnvironmentVariableIntValue("CLOUD_TEST_PORT"));
  std::unique_ptr<CloudProcessor> processor = Processor(qEnvironmentVariable("CLOUD_TEST_FOLDER"), At(port));
  Acknowledge("ready");
  for (int i = qEnvironmentVariableIntValue("CLOUD_TEST_NEXT");; ++i) {
    TlvItem ticket = TlvItem::Stlv(2805);
    ticket.AddChild(TlvItem::Ascii(2600, u"ticket "_s + QString::number(i)));
    if (!processor->QueueTicket(ticket)) return 1;
    Acknowledge(QByteArray::number(i));
  }
}

TEST(CloudKill, NoQueuedTicketIsLostToAKillAtAnyMoment) {
  KillSeries kills;
  const QString folder = TestPath();
  const uint16_t port = PortForALaterListener();  // nothing listens there
  int acknowledged = 0;
  for (int kill = 0; kill < 30; ++kill) {
    const QByteArrayList queued =
        kills.Run("CloudQueueingAtRandom", std::chrono::milliseconds(60),
                  {.environment = {{u"CLOUD_TEST_FOLDER"_s, folder},
                                   {u"CLOUD_TEST_PORT"_s, QString::number(port)},
                                   {u"CLOUD_TEST_NEXT"_s, QString::number(acknowledged + 1)}}});
    if (!queued.isEmpty()) acknowledged = queued.last().toInt();
    const int found = Processor(folder, At(port))->Setting(u"ticket_qeue", {}).ToInt();
    ASSERT_GE(found, acknowledged) << "a queued ticket is lost after kill " << kill;
    ASSERT_LE(found, acknowledged + 1);
    acknowledged = found;
  }
  EXPECT_GT(acknowledged, 0) << "no write was acknowledged before a kill";
}

TEST(CloudKill, AFullDiskRefusesATicketAndKeepsTheQueue) {
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  const uint16_t port = PortForALaterListener();  // nothing listens there
  std::unique_ptr<CloudProcessor> processor = Processor(disk.Path(), At(port));
  TlvItem ticket = TlvItem::Stlv(2805);
  ticket.AddChild(TlvItem::Ascii(2600, QString(3000, u't')));
  ASSERT_TRUE(processor->QueueTicket(ticket));
  disk.Fill(8000);
  int queued = 1;
  while (queued < 200 && processor->QueueTicket(ticket)) ++queued;
  ASSERT_LT(queued, 200) << "a full disk took every ticket";
  EXPECT_EQ(processor->Setting(u"ticket_qeue", {}).ToInt(), queued);
  processor.reset();
  RemoveFile(disk.Path(u"filler"_s));
  EXPECT_EQ(Processor(disk.Path(), At(port))->Setting(u"ticket_qeue", {}).ToInt(), queued);
}

// Each part of either file takes the processor's pause between two requests: the files are of a
// megabyte, 17 parts, in the soak, and of 3 parts else; the stand cuts every fourth connection, so
// either way at least one of the six or more that the parts need.
TEST(CloudThreads, AFileGoesOutAndOneComesInAcrossCutConnections) {
  const QString folder = TestPath();
  const QString outgoing = TestPath(u"out.bin"_s), incoming = TestPath(u"in.bin"_s);
  const int parts_each = Soaking() ? 17 : 3;
  const qsizetype size = (Soaking() ? 1 << 20 : 2 * kFilePartSize + 8576);
  const QByteArray out_bytes = RandomBytes(size, 1), in_bytes = RandomBytes(size + 7, 2);
  WriteFile(outgoing, out_bytes);
  WriteFile(TestPath(u"offered.bin"_s), in_bytes);
  {
    std::unique_ptr<CloudProcessor> setup = Processor(folder, At(1, {}));
    setup->SetExchangeType(2);
    ASSERT_TRUE(setup->SendFile(outgoing));
    EXPECT_FALSE(QFile::exists(outgoing));
    EXPECT_EQ(setup->Setting(u"ticket_qeue", {}).ToInt(), parts_each);
  }

  PythonPeer stand(kStand, {u"--cut"_s, u"4"_s, u"--file"_s, TestPath(u"offered.bin"_s)});
  std::unique_ptr<CloudProcessor> processor = Processor(folder, At(static_cast<uint16_t>(stand.Port())));
  std::map<int64_t, QByteArray> parts;
  while (parts.size() < static_cast<size_t>(parts_each)) {
    const std::optional<TlvItem> ticket = NextRequest(stand, 2860);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->Find(2856)->Integer(), parts_each);
    parts.emplace(ticket->Find(2855)->Integer(), ticket->Find(2857)->Bytes());
  }
  QByteArray sent;
  for (const auto& [number, bytes] : parts) sent += bytes;
  WriteFile(TestPath(u"sent.bin"_s), sent);
  WriteFile(TestPath(u"expected.bin"_s), out_bytes);
  EXPECT_TRUE(SameFiles(TestPath(u"sent.bin"_s), TestPath(u"expected.bin"_s)));
  EXPECT_EQ(parts.begin()->first, 1);

  std::optional<std::pair<QString, QString>> info;
  ASSERT_TRUE(Eventually([&] { return (info = processor->FileInfo()).has_value(); }));
  EXPECT_EQ(info->second, u"offered.bin"_s);
  ASSERT_TRUE(processor->SaveFile(info->first, incoming));
  EXPECT_TRUE(SameFiles(incoming, TestPath(u"offered.bin"_s)));
  // Saved once: the parts are gone and a second save finds nothing.
  EXPECT_FALSE(processor->SaveFile(info->first, TestPath(u"again.bin"_s)));
}

TEST(CloudThreads, AResumedUpdateIsSavedWhole) {
  const QString folder = TestPath();
  const QByteArray update = RandomBytes(250000, 3);
  WriteFile(TestPath(u"update.bin"_s), update);
  {
    std::unique_ptr<CloudProcessor> setup = Processor(folder, At(1, {}));
    setup->SetUpdateAllow(1);
  }
  const QStringList options{u"--update"_s, TestPath(u"update.bin"_s), u"--part-size"_s, u"60000"_s};
  {
    // The third connection is cut: the download stops after a part and waits for the next cycle.
    PythonPeer stand(kStand, options + QStringList{u"--cut"_s, u"3"_s});
    std::unique_ptr<CloudProcessor> processor = Processor(folder, At(static_cast<uint16_t>(stand.Port())));
    ASSERT_TRUE(NextRequest(stand, 8003));
    ASSERT_TRUE(Eventually([&] {
      const std::optional<CloudProcessor::UpdateInfo> stored = processor->StoredUpdate();
      return stored && stored->part == 1 && stored->part_count == 5;
    }));
    EXPECT_FALSE(processor->SaveUpdate(TestPath(u"early.bin"_s)));
  }
  PythonPeer stand(kStand, options);
  std::unique_ptr<CloudProcessor> processor = Processor(folder, At(static_cast<uint16_t>(stand.Port())));
  // The next run goes on with the second part.
  const std::optional<TlvItem> resumed = NextRequest(stand, 8003);
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->Find(8220)->Integer(), 2);
  EXPECT_EQ(resumed->Find(8219)->Integer(), 7);
  const QString saved = TestPath(u"saved.bin"_s);
  ASSERT_TRUE(Eventually([&] { return processor->SaveUpdate(saved); }));
  EXPECT_TRUE(SameFiles(saved, TestPath(u"update.bin"_s)));
}

// The row ids of the tickets in their order, read on a connection of the test's own.
std::vector<int64_t> TicketRows(const QString& folder) {
  const Variant db = CreateObject(u"Tablora.SQLite3");
  const int handle = db.Call(u"Open", folder + u"/cloud1c.sqlite").ToInt();
  std::vector<int64_t> rows;
  if (handle < 0) return rows;
  db.Call(u"PrepareStatement", handle, u"SELECT `rowid` FROM `tickets` ORDER BY `rowid`"_s);
  while (db.Call(u"Step", handle).ToInt() == 100)
    rows.push_back(db.Call(u"ColumnInt64", handle, 0).ToInt64());
  db.Call(u"Close", handle);
  return rows;
}

TEST(CloudThreads, TheDatabaseIsNotCompactedUnderTheWorkersTicket) {
  const QString folder = TestPath();
  const auto remove_row = [&](int64_t row) {
    const Variant db = CreateObject(u"Tablora.SQLite3");
    const int handle = db.Call(u"Open", folder + u"/cloud1c.sqlite").ToInt();
    EXPECT_EQ(db.Call(u"Exec", handle, u"DELETE FROM `tickets` WHERE `rowid` = %1"_s.arg(row)), 0);
    db.Call(u"Close", handle);
  };
  {
    std::unique_ptr<CloudProcessor> setup = Processor(folder, At(1, {}));
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(setup->QueueTicket(TlvItem::Ascii(2600, QString::number(i))));
  }
  // Before the worker starts the database is compacted: the ids close up.
  remove_row(1);
  PythonPeer stand(kStand, {u"--silent"_s});
  std::unique_ptr<CloudProcessor> processor = Processor(folder, At(static_cast<uint16_t>(stand.Port())));
  EXPECT_EQ(TicketRows(folder), (std::vector<int64_t>{1, 2, 3}));
  // Then the worker holds the id of the ticket it is sending while the service keeps it waiting,
  // and the configuration's calls prepare the database meanwhile. Were the ids closed up again
  // under it, the answer would delete another ticket than the one that went out.
  ASSERT_TRUE(stand.Process().ReadLine(Deadline::After(60s)));
  remove_row(2);
  ASSERT_TRUE(processor->InitDatabase());
  EXPECT_EQ(TicketRows(folder), (std::vector<int64_t>{1, 3}));
}

// Runs `statement` on a connection of the test's own.
void ExecuteOn(const QString& folder, const QString& statement) {
  const Variant db = CreateObject(u"Tablora.SQLite3");
  const int handle = db.Call(u"Open", folder + u"/cloud1c.sqlite").ToInt();
  ASSERT_GE(handle, 0);
  EXPECT_EQ(db.Call(u"Exec", handle, statement).ToInt(), 0) << statement.toStdString();
  db.Call(u"Close", handle);
}

// The values of the first column of `query`, on a connection of the test's own.
QStringList Column(const QString& folder, const QString& query) {
  const Variant db = CreateObject(u"Tablora.SQLite3");
  const int handle = db.Call(u"Open", folder + u"/cloud1c.sqlite").ToInt();
  QStringList values;
  if (handle < 0) return values;
  db.Call(u"PrepareStatement", handle, query);
  while (db.Call(u"Step", handle).ToInt() == 100) values << db.Call(u"ColumnText", handle, 0).ToText();
  db.Call(u"Close", handle);
  return values;
}

// The service took the ticket, but the base refused to delete it: the delete is tried again and
// the ticket is not sent a second time.
TEST(CloudThreads, ATicketWhoseDeleteFailedIsDeletedAgainNotResent) {
  const QString folder = TestPath();
  {
    std::unique_ptr<CloudProcessor> setup = Processor(folder, At(1, {}));
    TlvItem ticket = TlvItem::Stlv(2805);
    ticket.AddChild(TlvItem::Ascii(2600, u"ticket 1"_s));
    ASSERT_TRUE(setup->QueueTicket(ticket));
  }
  ExecuteOn(folder,
            u"CREATE TRIGGER `kept` BEFORE DELETE ON `tickets` BEGIN SELECT RAISE(ABORT, 'locked'); END"_s);
  PythonPeer stand(kStand, {});
  std::unique_ptr<CloudProcessor> processor = Processor(folder, At(static_cast<uint16_t>(stand.Port())));
  ASSERT_TRUE(NextRequest(stand, 2805));
  // Several rounds of the queue pass while the delete keeps failing.
  const std::optional<QByteArray> early = stand.Process().ReadLine(Deadline::After(2s));
  EXPECT_FALSE(early && early->startsWith("request 2805")) << "the ticket went out again";
  ExecuteOn(folder, u"DROP TRIGGER `kept`"_s);
  EXPECT_TRUE(Eventually([&] { return processor->Setting(u"ticket_qeue", {}).ToInt() == 0; }));
  const std::optional<QByteArray> late = stand.Process().ReadLine(Deadline::After(1s));
  EXPECT_FALSE(late && late->startsWith("request 2805")) << "the ticket went out again";
}

// The acknowledgement of the first goods message is lost, so the service offers it again: it is
// acknowledged again and stored once, and the step ends once nothing new comes.
TEST(CloudThreads, AGoodsMessageOfferedAgainIsStoredOnceAndAcknowledgedAgain) {
  const QString folder = TestPath();
  Processor(folder, At(1, {}))->SetExchangeType(1);
  PythonPeer stand(kStand, {u"--goods"_s, u"2"_s, u"--lose-acks"_s, u"1"_s});
  std::unique_ptr<CloudProcessor> processor = Processor(folder, At(static_cast<uint16_t>(stand.Port())));
  QStringList acknowledged;
  while (acknowledged.size() < 3) {
    const std::optional<TlvItem> ack = NextRequest(stand, 2805);
    ASSERT_TRUE(ack) << acknowledged.join(u", "_s).toStdString();
    acknowledged << ack->Find(2600)->Text();
  }
  EXPECT_EQ(acknowledged, (QStringList{u"goods1"_s, u"goods2"_s, u"goods1"_s}));
  ASSERT_TRUE(NextRequest(stand, 8007)) << "the goods step ends and the status follows";
  EXPECT_EQ(Column(folder, u"SELECT `msg` FROM `goods` ORDER BY `rowid`"_s),
            (QStringList{u"goods1"_s, u"goods2"_s}));
}

// The service answers the update request with another part than the one asked for: nothing is
// stored and the part is not asked for again in this cycle.
TEST(CloudThreads, AnUpdatePartOtherThanTheOneAskedForIsRefused) {
  const QString folder = TestPath();
  WriteFile(TestPath(u"update.bin"_s), RandomBytes(250000, 4));
  Processor(folder, At(1, {}))->SetUpdateAllow(1);
  PythonPeer stand(
      kStand, {u"--update"_s, TestPath(u"update.bin"_s), u"--part-size"_s, u"60000"_s, u"--wrong-part"_s});
  std::unique_ptr<CloudProcessor> processor = Processor(folder, At(static_cast<uint16_t>(stand.Port())));
  const std::optional<TlvItem> asked = NextRequest(stand, 8003);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->Find(8220)->Integer(), 1);
  const std::optional<QByteArray> again = stand.Process().ReadLine(Deadline::After(2s));
  EXPECT_FALSE(again && again->startsWith("request 8003")) << again->toStdString();
  EXPECT_FALSE(processor->StoredUpdate().has_value());
}

TEST(CloudThreads, DestroyingInterruptsAWaitOnASilentService) {
  const QString folder = TestPath();
  PythonPeer stand(kStand, {u"--silent"_s});
  std::unique_ptr<CloudProcessor> processor = Processor(folder, At(static_cast<uint16_t>(stand.Port())));
  ASSERT_TRUE(processor->QueueTicket(TlvItem::Stlv(2805)));
  ASSERT_TRUE(stand.Process().ReadLine(Deadline::After(60s)));
  const Milliseconds started = Ticks();
  processor.reset();
  EXPECT_LT(Ticks() - started, 30s);
  // The ticket stays for the next run.
  EXPECT_EQ(Processor(folder, At(1, {}))->Setting(u"ticket_qeue", {}).ToInt(), 1);
}

}  // namespace
}  // namespace tillon::tallix
