// The two bridges through their exports, as the manager calls them, against the client stand that
// lies beside them; and through the payment manager in tillhost.
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <latch>
#include <mutex>
#include <thread>

#include "host/testing/till_host.h"
#include "payments/interface/payment_module.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = nlohmann::ordered_json;

// The file is read anew on each call, so a test sees what the stand has written up to that moment;
// a value taken earlier does not follow later payments. Malformed JSON raises from `parse`.
Json World(QStringView client) {
  return Json::parse(ReadFile(StateFolder() + u"/stands/" + client + u".json").toStdString());
}
// Replaces the whole state, so the balances start over and the `calls` list of earlier operations
// is gone. Tests that read `calls` by index rely on that.
void SetWorld(QStringView client, const Json& world) {
  MakeFolders(StateFolder() + u"/stands");
  ReplaceFile(StateFolder() + u"/stands/" + client + u".json", QByteArray::fromStdString(world.dump()));
}
// Null is shown as "(null)", so that a failed comparison tells a null text from an empty one.
QString Text(const char* ansi) { return ansi ? FromAnsi(ansi) : u"(null)"_s; }

// One list for all bridges of the process, as the callback gets no argument that would tell which
// bridge is logging.
std::vector<QString> log_lines;
std::mutex log_lock;  // two bridges may log at once from threads of their own
// Puts the level before the text, so that a failure of Pay reads "5 Pay() Exception:..." in the
// expectations. The text is converted at once and the caller's pointer is not kept.
void TILLON_CDECL Collect(int32_t level, const char* text) {
  const std::scoped_lock guard(log_lock);
  log_lines.push_back(QString::number(level) + u" " + FromAnsi(text));
}

// The files of a bridge's folder: the bridge, and the assemblies named with the interface assembly
// that every client needs.
void CopyBridge(const QString& folder, const QString& name, const QStringList& clients) {
  MakeFolders(folder);
  ReplaceFile(folder + u"/" + name + u".so", ReadFile(BuildPath(u"lib/" + name + u".so")));
  // An empty `clients` copies no assembly at all, not even the interface assembly; the tests of a
  // missing client rest on that. With one client two assemblies are copied.
  for (const QString& assembly : clients.isEmpty() ? clients : clients + QStringList{u"ProcessingClient"_s})
    ReplaceFile(folder + u"/" + assembly + u".dll", ReadFile(BuildPath(u"lib/" + assembly + u".dll")));
}

// One bridge opened from its own copy in `folder`, beside the client assemblies named.
struct Bridge {
  // The files must lie in the folder before the library is opened from there. The log is set at
  // once, ahead of any Init or payment, so that their failures reach `log_lines`.
  Bridge(const QString& name, const QString& folder, const QStringList& clients) {
    CopyBridge(folder, name, clients);
    library.emplace(folder + u"/" + name + u".so");
    library->Require<TSetLogFn>("SetLog")(&Collect);
  }
  // Pocketor's export drops its first argument, so the text given for the path has no effect
  // there.
  int32_t Init(TErrorStruct& error) const { return library->Require<TInitFn>("Init")("ignored", &error); }
  // Serves every export that takes one record and answers an int32_t: Pay, CloseDay,
  // GetDiscountCardInfo and GetMaxPayAmountOnCheck. The caller must pass the record type that the
  // named export expects.
  int32_t Call(const char* name, void* record) const { return library->Require<TPayFn>(name)(record); }
  int32_t Done() const { return library->Require<TDoneFn>("Done")(); }

  // Optional because the library can be opened only in the constructor's body, after the files are
  // copied.
  std::optional<SharedLibrary> library;
};

// Starts each test with an empty log and the same two cards in the worlds of both clients, so that
// balances and receipt numbers can be written as constants.
class BridgeTest : public testing::Test {
 protected:
  BridgeTest() {
    log_lines.clear();
    // The name mixes a letter that code page 1251 lacks with Cyrillic ones that it has: "Jürgen
    // Ёлкин" must come back as "J?rgen Ёлкин". Card 5000 is there to be the wrong card for a
    // return.
    const Json cards = {{"cards",
                         {{"4000", {{"balance", 50000}, {"name", "Jürgen Ёлкин"}, {"discount", 3}}},
                          {"5000", {{"balance", 0}}}}}};
    SetWorld(u"BonusorManaged", cards);
    SetWorld(u"RoreZadezTrovinClient", cards);
  }
};

// The steps build on each other: a sale, a refused return, a return, a close of the day, then a
// second Init with a sale, a close and a late return. Moving or adding a call shifts the indexes
// into `calls`, the receipt numbers and the day totals checked below.
TEST_F(BridgeTest, PocketorPaysAndReturnsWithOnlyItsFourFieldsAndClosesTheDay) {
  const Bridge pocketor(u"Pocketor"_s, TestPath(u"pocketor"_s), {u"RoreZadezTrovinClient"_s});
  TInfo info{};
  ASSERT_EQ(pocketor.library->Require<TGetInfoFn>("GetInfo")(&info), 1);
  EXPECT_EQ(info.Version, 9);
  EXPECT_EQ(static_cast<const TAddInfo9*>(info.AddInfo)->ReadCardOnCash, 2);
  TErrorStruct error{};
  ASSERT_EQ(pocketor.Init(error), 1) << Text(error.ErrorMsg);

  // A version-9 record followed by what must stay untouched.
  struct {
    TPayStructure7 pay;
    int32_t guard[2];
  } record{};
  // A nonzero pattern, so that even zeros written behind the 20 fields would show. The export
  // casts the record to a longer type, which would go on in just this place.
  record.guard[0] = record.guard[1] = 0x5A5A5A5A;
  record.pay.Amount = 1500;
  record.pay.CardNumber = "4000";
  // The old RRN and the check number below are set only to show that they stay behind: the client
  // must see a null RRN and a check number of 0.
  record.pay.RRN = "OLD";
  record.pay.CheckNumber = 9;
  ASSERT_EQ(pocketor.Call("Pay", &record.pay), 1) << Text(record.pay.ErrorMsg);
  // Copied out now, since the record is cleared below and the bridge's texts last only until its
  // next call.
  const QString rrn = Text(record.pay.RRN);
  EXPECT_EQ(rrn, u"RRN100001");
  EXPECT_EQ(Text(record.pay.AuthCode), u"A1");
  EXPECT_EQ(record.pay.DisplayMessage, nullptr) << "an empty text is null";
  // The 9 set before the call is overwritten: the answer fills fields that were not handed over,
  // too.
  EXPECT_EQ(record.pay.CheckNumber, 0) << "not handed over, so the client's default";
  // Amounts are in hundredths, so 1500 is printed as 15.00.
  EXPECT_EQ(Text(record.pay.StringFoPrint), u"Оплата 15.00\nКлиент: J?rgen Ёлкин");
  EXPECT_EQ(record.guard[0], 0x5A5A5A5A);
  EXPECT_EQ(record.guard[1], 0x5A5A5A5A);

  // The sale goes back only to the card that paid it.
  const QByteArray held = ToAnsi(rrn);
  // Clears the answer of the last call, its error and text pointers included, and leaves the guard
  // behind the record as it is.
  record.pay = {};
  record.pay.Amount = -1500;
  record.pay.CardNumber = "5000";
  record.pay.RRN = held.constData();
  // A refusal by the client is an ordinary answer: 0, with the client's own code in the record.
  // Card 5000 keeps its balance of 0.
  EXPECT_EQ(pocketor.Call("Pay", &record.pay), 0);
  EXPECT_EQ(record.pay.Error, 6);
  EXPECT_EQ(World(u"RoreZadezTrovinClient")["cards"]["5000"]["balance"], 0);
  record.pay = {};
  record.pay.Amount = -1500;
  record.pay.CardNumber = "4000";
  record.pay.RRN = held.constData();
  // The sale took card 4000 from 50000 to 48500, and this return of 1500 brings it back to 50000.
  // The later balances start from there.
  ASSERT_EQ(pocketor.Call("Pay", &record.pay), 1) << Text(record.pay.ErrorMsg);

  record.pay = {};
  // Values that CloseDay must not pass on: the client is to see amount 0 and a null card, and the
  // record's amount comes back as 0.
  record.pay.Amount = 777;
  record.pay.CardNumber = "junk";
  ASSERT_EQ(pocketor.Call("CloseDay", &record.pay), 1);
  // The day holds the sale and its return: 1500 - 1500 = 0. The refused return does not count.
  EXPECT_EQ(Text(record.pay.StringFoPrint), u"Итог дня: 0.00");
  EXPECT_EQ(record.pay.Amount, 0);

  // The client saw only the four fields: no RRN on the sale, the return's own, and nothing of the
  // native record at the close of the day.
  const Json calls = World(u"RoreZadezTrovinClient")["calls"];
  // Fixes the indexes used below: entry 0 comes before the sale, 1 is the sale, 2 the refused
  // return, 3 the return and 4 the close of the day. It is an ASSERT because a const array must
  // not be indexed past its end.
  ASSERT_EQ(calls.size(), 5u);
  // An empty `Json()` stands for null: a text that was not handed over reaches the client as null,
  // not as an empty text.
  for (const auto& [call, amount, card, rrn] : {std::tuple{1, 1500, Json("4000"), Json()},
                                                {3, -1500, Json("4000"), Json("RRN100001")},
                                                {4, 0, Json(), Json()}}) {
    const Json& argument = calls[call]["argument"];
    EXPECT_EQ(argument["Amount"], amount) << call;
    EXPECT_EQ(argument["CardNumber"], card) << call;
    EXPECT_EQ(argument["RRN"], rrn) << call;
    EXPECT_EQ(argument["CheckNumber"], 0) << call;
  }
  EXPECT_EQ(calls[4]["member"], "CloseDay");
  EXPECT_EQ(pocketor.Done(), 1);
  EXPECT_EQ(pocketor.Done(), 1) << "without a client";

  // The run time stays; a second Init takes up the same client again.
  ASSERT_EQ(pocketor.Init(error), 1) << Text(error.ErrorMsg);
  record.pay = {};
  record.pay.Amount = 2500;
  record.pay.CardNumber = "4000";
  ASSERT_EQ(pocketor.Call("Pay", &record.pay), 1) << Text(record.pay.ErrorMsg);
  // The numbering goes on from the first sale's RRN100001, across Done and the second Init.
  EXPECT_EQ(Text(record.pay.RRN), u"RRN100002");
  // 50000 after the return above, less 2500.
  EXPECT_EQ(World(u"RoreZadezTrovinClient")["cards"]["4000"]["balance"], 47500);

  // A sale of a closed day may still be returned.
  record.pay = {};
  ASSERT_EQ(pocketor.Call("CloseDay", &record.pay), 1);
  // Only the sale since the last close counts, 2500, and not the first day's operations.
  EXPECT_EQ(Text(record.pay.StringFoPrint), u"Итог дня: 25.00");
  record.pay = {};
  record.pay.Amount = -2500;
  record.pay.CardNumber = "4000";
  // A literal will do here, as the number was checked above.
  record.pay.RRN = "RRN100002";
  ASSERT_EQ(pocketor.Call("Pay", &record.pay), 1) << Text(record.pay.ErrorMsg);
  EXPECT_EQ(World(u"RoreZadezTrovinClient")["cards"]["4000"]["balance"], 50000);
  EXPECT_EQ(pocketor.Done(), 1);
}

// Unlike Pocketor's four fields, the whole version-11 record must cross, nested goods and cashier
// included. The card queries come first and make entries 1 and 2 of `calls`; the payment is looked
// up as the last entry.
TEST_F(BridgeTest, BonusorHandsOverTheWholeRecordWithItsGoodsAndTheBirthday) {
  const Bridge bonusor(u"Bonusor"_s, TestPath(u"bonusor"_s), {u"BonusorManaged"_s});
  TInfo info{};
  ASSERT_EQ(bonusor.library->Require<TGetInfoFn>("GetInfo")(&info), 1);
  EXPECT_EQ(info.Version, 11);
  EXPECT_EQ(static_cast<const TAddInfo9*>(info.AddInfo)->ReadCardOnCash, 1);
  TErrorStruct error{};
  ASSERT_EQ(bonusor.Init(error), 1);

  TDiscountCardStructure8 card{};
  card.CardNumber = "4000";
  // 15 June 1985 was a Saturday, day 6 when Sunday is 0. The weekday has to fit the date, as the
  // whole structure is compared after the call.
  card.ClientBirthday = {
      .wYear = 1985, .wMonth = 6, .wDayOfWeek = 6, .wDay = 15, .wHour = 10, .wMinute = 20, .wSecond = 30};
  // A copy, since the call writes its answer into `card` itself.
  const TSystemTime birthday = card.ClientBirthday;
  ASSERT_EQ(bonusor.Call("GetDiscountCardInfo", &card), 1);
  EXPECT_EQ(card.Balance, 50000);
  EXPECT_EQ(card.Discount, 3);
  EXPECT_EQ(Text(card.ClientName), u"J?rgen Ёлкин");
  // Compares every field at once: weekday, time of day and the milliseconds left at zero.
  EXPECT_EQ(std::memcmp(&card.ClientBirthday, &birthday, sizeof birthday), 0);
  card = {};
  card.CardNumber = "4000";
  // Year 1 lies before 1601, where the count of a Windows file time begins. Such a date reaches
  // the client as 0, and 0 comes back as a date in 1601.
  card.ClientBirthday = {.wYear = 1, .wMonth = 1, .wDay = 1};
  ASSERT_EQ(bonusor.Call("GetDiscountCardInfo", &card), 1);
  EXPECT_EQ(card.ClientBirthday.wYear, 1601);
  EXPECT_EQ(World(u"BonusorManaged")["calls"][2]["argument"]["ClientBirhday"], 0);

  // The structures below hold bare pointers, so these byte arrays must live until the last call
  // that uses the goods or the cashier.
  const QByteArray milk_name = ToAnsi(u"Молоко"), bread_name = ToAnsi(u"Хлеб"), cashier = ToAnsi(u"Иванова");
  TGoodsArray milk{.Articul = "1", .Name = milk_name.constData(), .MaxBonus = 3000};
  TGoodsArray bread{.Articul = "2", .Name = bread_name.constData(), .MaxBonus = 1000};
  // An array of pointers to the goods, not of the goods themselves; `GoodsCount` must match its
  // length.
  const TGoodsArray* goods[] = {&milk, &bread};
  // A fresh record for each call, as the manager makes: the answer's texts last until the next call.
  const auto record = [&](int32_t amount) {
    // Returned by value, but its pointers lead to the test's own locals, which outlive each call.
    TPayStructure11 pay{};
    pay.Amount = amount;
    pay.CardNumber = "4000";
    pay.GoodsCount = 2;
    pay.Goods = goods;
    pay.CashierCode = 5;
    pay.CashierName = cashier.constData();
    return pay;
  };
  TPayStructure11 pay = record(0);
  ASSERT_EQ(bonusor.Call("GetMaxPayAmountOnCheck", &pay), 1);
  // The sum of what the goods allow, 3000 + 1000, answered in the amount that went in as 0.
  EXPECT_EQ(pay.Amount, 4000);
  // The cashier fields lie behind the 20 fields of the shorter record and must survive the way
  // there and back.
  EXPECT_EQ(pay.CashierCode, 5);
  EXPECT_EQ(Text(pay.CashierName), u"Иванова");
  pay = record(4000);
  ASSERT_EQ(bonusor.Call("Pay", &pay), 1) << Text(pay.ErrorMsg);
  const Json sent = World(u"BonusorManaged")["calls"].back()["argument"];
  // Both sides are ordered JSON, so the order of the members counts in the comparison as well as
  // that of the goods.
  EXPECT_EQ(sent["Goods"],
            Json::parse(R"([{"Name": "Молоко", "MaxBonus": 3000}, {"Name": "Хлеб", "MaxBonus": 1000}])"));
  EXPECT_EQ(sent["CashierName"], "Иванова");
  // 50000 - 4000. The queries before the payment took nothing.
  EXPECT_EQ(World(u"BonusorManaged")["cards"]["4000"]["balance"], 46000);

  // More than the 46000 left on the card, so the client refuses with its own code and text.
  pay = record(99900);
  EXPECT_EQ(bonusor.Call("Pay", &pay), 0);
  EXPECT_EQ(pay.Error, 4);
  EXPECT_EQ(Text(pay.ErrorMsg), u"Недостаточно средств");
}

// Two kinds of failure: one that the client reports itself fills the record or the error
// structure, while an exception leaves them alone and is seen only as 0 and a log line.
TEST_F(BridgeTest, FailuresOfTheClientEndAsZeroAndALogLine) {
  // No clients are named, so the folder holds the bridge alone. The call before Init must fail
  // without needing any assembly of the client.
  const Bridge pocketor(u"Pocketor"_s, TestPath(u"alone"_s), {});
  TPayStructure7 pay{};
  EXPECT_EQ(pocketor.Call("Pay", &pay), 0) << "before Init";
  ASSERT_FALSE(log_lines.empty());
  EXPECT_THAT(log_lines.back().toStdString(),
              testing::StartsWith("5 Pay() Exception:\nSystem.NullReferenceException"));
  EXPECT_THAT(log_lines.front().toStdString(), testing::StartsWith("5 Log inited. ExecutingAssemblyPath="));

  // A client that fails its Init stays the bridge's, and raises on what it is asked next.
  SetWorld(u"BonusorManaged", {{"init_error", {{"code", 7}, {"message", "Нет связи с сервером"}}}});
  const Bridge bonusor(u"Bonusor"_s, TestPath(u"bonusor"_s), {u"BonusorManaged"_s});
  TErrorStruct error{};
  // The code and the text are the client's own, taken from its world; a client that cannot be
  // loaded gives -3 instead, as the till test below shows.
  EXPECT_EQ(bonusor.Init(error), 0);
  EXPECT_EQ(error.Error, 7);
  EXPECT_EQ(Text(error.ErrorMsg), u"Нет связи с сервером");
  TPayStructure11 bonus{};
  bonus.Amount = 100;
  bonus.CardNumber = "4000";
  EXPECT_EQ(bonusor.Call("Pay", &bonus), 0);
  // The exception differs from the NullReferenceException before Init: here a client object exists
  // and raises by itself, which shows that the failed Init did not drop it.
  EXPECT_THAT(log_lines.back().toStdString(),
              testing::StartsWith("5 Pay() Exception:\nSystem.InvalidOperationException: the client is not "
                                  "initialised"));
  EXPECT_THAT(log_lines.back().toStdString(), testing::HasSubstr("at PaymentClientStand.StandClient.Pay"))
      << "the full text, with the stack trace";
  EXPECT_EQ(bonus.ErrorMsg, nullptr) << "nothing was copied back";
  EXPECT_EQ(bonusor.library->Require<TShowPropertiesFn>("ShowProperties")(), 0);
}

// The manager may call from any thread, one call at a time: each thread that reaches the run time is
// attached to it for the call, also after the threads before it, the one that started the run time
// too, have ended.
class BridgeThreads : public BridgeTest {};

// Init, each of the payments and Done run on a thread of their own that ends before the next call
// begins.
TEST_F(BridgeThreads, CallsFromThreadsThatComeAndGoAreServed) {
  const Bridge pocketor(u"Pocketor"_s, TestPath(u"pocketor"_s), {u"RoreZadezTrovinClient"_s});
  // The join comes before `result` is read, so the calls stay one at a time. The -1 is left only
  // if the body never gave an answer.
  const auto in_thread = [](auto body) {
    int32_t result = -1;
    std::jthread([&] { result = body(); }).join();
    return result;
  };
  TErrorStruct error{};
  // The thread that calls Init has ended before the first payment.
  ASSERT_EQ(in_thread([&] { return pocketor.Init(error); }), 1) << Text(error.ErrorMsg);
  constexpr int kPayments = 40;
  for (int i = 0; i < kPayments; ++i) {
    TPayStructure7 pay{};
    pay.Amount = 100;
    pay.CardNumber = "4000";
    ASSERT_EQ(in_thread([&] { return pocketor.Call("Pay", &pay); }), 1) << i << Text(pay.ErrorMsg);
    // One number for each sale: the first gets RRN100001, the last, with i = 39, RRN100040.
    EXPECT_EQ(Text(pay.RRN), u"RRN%1"_s.arg(100001 + i));
  }
  TPayStructure7 close{};
  // Called from the test's own thread, after those of the payments. The total is 40 times 100,
  // that is 4000, printed as 40.00.
  ASSERT_EQ(pocketor.Call("CloseDay", &close), 1);
  EXPECT_EQ(Text(close.StringFoPrint), u"Итог дня: 40.00");
  EXPECT_EQ(in_thread([&] { return pocketor.Done(); }), 1);
  EXPECT_EQ(World(u"RoreZadezTrovinClient")["cards"]["4000"]["balance"], 50000 - kPayments * 100);
}

// Both bridges of a fresh process, each from its own folder, start at the same moment from two
// threads: the run time starts once, each bridge finds its own assemblies, and both pay.
TILLON_TEST_CHILD(BothBridgesStartAtOnce) {
  // The parent test names the folder through the environment.
  const QString folder = qEnvironmentVariable("TILLON_BRIDGES_FOLDER");
  // Both libraries are opened here, one after the other, before the threads exist, so that what
  // runs at the same time is Init and the calls after it.
  const Bridge bridges[] = {{u"Bonusor"_s, folder + u"/bonusor", {u"BonusorManaged"_s}},
                            {u"Pocketor"_s, folder + u"/pocketor", {u"RoreZadezTrovinClient"_s}}};
  // Holds both threads until the second arrives. Without it one could be through its Init before
  // the other had started, and nothing would be tested.
  std::latch start(2);
  // One bit for each step and bridge: Init gives 1 or 2, Pay 4 or 8, Done 16 or 32. A failed
  // payment of Pocketor alone is 4 << 1 = 8. Atomic, because both threads set bits.
  std::atomic<int> failed = 0;
  const auto run = [&](int which) {
    const Bridge& bridge = bridges[which];
    TErrorStruct error{};
    start.arrive_and_wait();
    // A failed Init ends the thread's run, so that its bit is not mixed with those of Pay and
    // Done.
    if (bridge.Init(error) != 1) {
      std::fprintf(stderr, "Init %d: %s\n", which, Text(error.ErrorMsg).toUtf8().constData());
      failed |= 1 << which;
      return;
    }
    // The longer record serves both bridges, as Pocketor uses only its first 20 fields.
    TPayStructure11 pay{};
    // Bonusor pays 100 and Pocketor 200, so the balances show whether each payment reached its own
    // client.
    pay.Amount = 100 * (which + 1);
    pay.CardNumber = "4000";
    if (bridge.Call("Pay", &pay) != 1 || Text(pay.RRN) != u"RRN100001") failed |= 4 << which;
    if (bridge.Done() != 1) failed |= 16 << which;
  };
  { std::jthread bonusor(run, 0), pocketor(run, 1); }
  // Both threads were joined at the closing brace above, so the log now holds all that they wrote.
  const std::scoped_lock guard(log_lock);
  for (const QString& line : log_lines) {
    if (line.contains(u"Exception"_s)) std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  }
  // Becomes the exit code that the parent compares with 0; all six bits together make 63, which
  // fits into one.
  return failed;
}

TEST_F(BridgeThreads, BothBridgesStartingAtOnceFromTwoThreadsStartTheRunTimeOnce) {
  const QString folder = TestPath(u"at_once"_s);
  ProcessOptions options;
  options.environment[u"TILLON_BRIDGES_FOLDER"_s] = folder;
  // Only the error stream is read below; an output pipe that nobody empties could fill up and
  // block the child.
  options.output = ChildStream::kDiscarded;
  options.error_output = ChildStream::kPiped;
  // Each attempt is a process of its own, as the run time starts only once in one.
  constexpr int kAttempts = 4;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const Json cards = {{"cards", {{"4000", {{"balance", 50000}}}}}};
    // Renewed for each attempt, because the child expects RRN100001 and the balances below are
    // reckoned from 50000.
    SetWorld(u"BonusorManaged", cards);
    SetWorld(u"RoreZadezTrovinClient", cards);
    ChildProcess child(ProgramPath(), ChildArguments("BothBridgesStartAtOnce"), options);
    // Read to the end before the wait: a child blocked on a full pipe would never exit.
    const QByteArray errors = child.ReadAllErrors();
    ASSERT_EQ(child.Wait(), 0) << attempt << ": " << errors.toStdString();
    EXPECT_EQ(World(u"BonusorManaged")["cards"]["4000"]["balance"], 49900);
    EXPECT_EQ(World(u"RoreZadezTrovinClient")["cards"]["4000"]["balance"], 49800);
  }
}

// The whole way through the manager: it finds the bridges by its settings, and the pay type
// chooses which one gets a call.
TEST(BridgesThroughTillhost, BothPayThroughTheirClients) {
  const QString till = TestPath(u"till"_s);
  MakeFolders(till);
  // Here both bridges share one folder and therefore one copy of the interface assembly.
  CopyBridge(till, u"Bonusor"_s, {u"BonusorManaged"_s});
  CopyBridge(till, u"Pocketor"_s, {u"RoreZadezTrovinClient"_s});
  // The section numbers are the pay types used below: 1 is Bonusor, 2 is Pocketor. The file is
  // written in the ANSI code page because of the Cyrillic names.
  ReplaceFile(
      till + u"/Tendora.ini"_s,
      ToAnsi(
          u"[1]\r\nname=Бонусы\r\nDll=%1/Bonusor.so\r\n[2]\r\nname=Кошелёк\r\nDll=%1/Pocketor.so\r\n"_s.arg(
              till)));
  ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n[2]\r\nactive=1\r\n");
  const Json cards = {{"cards", {{"4000", {{"balance", 50000}}}}}};
  SetWorld(u"BonusorManaged", cards);
  SetWorld(u"RoreZadezTrovinClient", cards);

  TillHost host;
  host.New("Tendora.Trovin", "pos");
  ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1) << host.Get("pos", "LastErrorMsg");
  for (const int pay_type : {1, 2}) {
    host.Set("pos", "PayType", pay_type);
    host.Set("pos", "CardNumber", "4000");
    // 1000 for Bonusor and 2000 for Pocketor.
    host.Set("pos", "Amount", 1000 * pay_type);
    ASSERT_EQ(host.Call("pos", "Pay"), 1) << pay_type << host.Get("pos", "LastErrorMsg");
    // The same number from both, as each client counts its own sales.
    EXPECT_EQ(host.Get("pos", "RRN"), "RRN100001");
  }
  // Closes the day of Pocketor: its total is 20.00, without the 10.00 that went through Bonusor.
  host.Set("pos", "PayType", 2);
  EXPECT_EQ(host.Call("pos", "CloseDay"), 1);
  EXPECT_EQ(host.Get("pos", "StringForPrint"), "Итог дня: 20.00");
  EXPECT_EQ(host.Call("pos", "Done"), 1);
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_EQ(World(u"BonusorManaged")["cards"]["4000"]["balance"], 49000);
  EXPECT_EQ(World(u"RoreZadezTrovinClient")["closed"], 1);
}

TEST(BridgesThroughTillhost, AMissingClientFailsInitWithItsCode) {
  const QString till = TestPath(u"till"_s);
  MakeFolders(till);
  CopyBridge(till, u"Pocketor"_s, {});
  ReplaceFile(till + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Кошелёк\r\nDll=%1/Pocketor.so\r\n"_s.arg(till)));
  ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  // Level 5 is the one at which the bridges log their failures, so the log checked below must let
  // it through.
  ReplaceFile(till + u"/Tendora_Settings.ini"_s,
              ToAnsi(u"[LOG]\r\nenabled=1\r\nlevel=5\r\nfilename=%1/tendora.log\r\n"_s.arg(till)));
  TillHost host;
  host.New("Tendora.Trovin", "pos");
  host.Call("pos", "Init", {till.toStdString()});
  // The bridge's code for an exception in Init, in place of a code from the client.
  EXPECT_EQ(host.Get("pos", "LastError"), -3);
  EXPECT_THAT(
      host.Get("pos", "LastErrorMsg").get<std::string>(),
      testing::StartsWith("Managed exception!\nSystem.IO.FileNotFoundException: Could not load file or "
                          "assembly 'ProcessingClient'"));
  host.Call("pos", "Done");
  EXPECT_EQ(host.Finish(), 0);
  // The bridge looked for the interface assembly beside itself, and logged the failure whole.
  const QString log = FromAnsi(ReadFile(till + u"/tendora.log"_s));
  EXPECT_TRUE(log.contains(u"Assembly::LoadFrom()="_s + till + u"/ProcessingClient.dll"))
      << log.toStdString();
  // The till's log writes a line break inside a text as %0A, so the search has to use that form.
  EXPECT_TRUE(log.contains(u"Init() Exception:%0ASystem.IO.FileNotFoundException"_s)) << log.toStdString();
}

// An assembly beside the bridge runs as the till, root included: it is loaded from the file looked
// at, and only when no other account may change it; a refusal fails Init saying which file and who
// may change it, in the answer and in the log. A planted client writes a mark from its static
// constructor, the first of its code to run.
TEST(BridgesThroughTillhost, AnAssemblyAnotherAccountMayChangeIsNeverLoaded) {
  // Giving a file to another account takes root's rights; without them the cases could not be set
  // up.
  ASSERT_TRUE(RunsAsRoot());
  // In the first case only the owner is wrong, in the third only the content, so that the refusal
  // is shown to depend on the owner and not on what the assembly holds.
  struct Case {
    const char* name;
    const char* client;  // beneath lib/
    bool theirs;
  } cases[] = {
      {"root's client, copied by another account", "BonusorManaged.dll", true},
      {"a planted client of another account's", "planted/BonusorManaged.dll", true},
      {"a planted client of root's own", "planted/BonusorManaged.dll", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    // A folder and a mark for each case, so that a mark left by one cannot be taken for another's.
    const QString till = TestPath(u"till%1"_s.arg(++index)), mark = TestPath(u"planted%1.mark"_s.arg(index));
    CopyBridge(till, u"Bonusor"_s, {u"BonusorManaged"_s});
    const QString client = till + u"/BonusorManaged.dll"_s;
    // Overwrites the client that CopyBridge has just put there; the interface assembly beside it
    // stays as copied.
    ReplaceFile(client, ReadFile(BuildPath(u"lib/"_s + QLatin1StringView(c.client))));
    // After the file is written, since the owner that counts is that of the file finally lying
    // there.
    if (c.theirs) GiveTo(client, {.account = 65534, .group = 65534});
    ReplaceFile(till + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Бонусы\r\nDll=%1/Bonusor.so\r\n"_s.arg(till)));
    ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
    ReplaceFile(till + u"/Tendora_Settings.ini"_s,
                ToAnsi(u"[LOG]\r\nenabled=1\r\nlevel=5\r\nfilename=%1/tendora.log\r\n"_s.arg(till)));
    TillHost host({}, ProcessOptions{.environment = {{u"TILLON_PLANTED_MARK"_s, mark}}});
    host.New("Tendora.Trovin", "pos");
    host.Call("pos", "Init", {till.toStdString()});
    // Taken before Done, which is a further call on the same object.
    const QString answer = QString::fromStdString(host.Get("pos", "LastErrorMsg").get<std::string>());
    host.Call("pos", "Done");
    EXPECT_EQ(host.Finish(), 0) << c.name;
    // The counter-check: a planted client owned by root is loaded and leaves its mark. Without
    // this case a missing mark in the others would prove nothing.
    if (!c.theirs) {
      EXPECT_TRUE(FileExists(mark)) << c.name << ": the mark does not show a load";
      continue;
    }
    EXPECT_FALSE(FileExists(mark)) << c.name << ": another account's assembly ran";
    // The answer and the log must each name the assembly, the file and the uid of its owner. For
    // the first case, whose client is not a planted one, these texts are the real proof of the
    // refusal.
    for (const QString& text : {answer, FromAnsi(ReadFile(till + u"/tendora.log"_s))}) {
      EXPECT_TRUE(text.contains(u"Could not load file or assembly 'BonusorManaged'") &&
                  text.contains(client) && text.contains(u"принадлежит другой учётной записи (uid 65534)"))
          << c.name << ": " << text.toStdString();
    }
  }
}

}  // namespace
}  // namespace tillon
