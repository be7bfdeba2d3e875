// The built module through its exports, as the manager calls it, against the stand's authorisation
// library copied beside it.
#include <QDir>
#include <nlohmann/json.hpp>
#include <set>

#include "payments/interface/payment_module.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/io/library.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/testing/kills.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = nlohmann::ordered_json;
using PayFunction = int32_t(TPayStructure2*);

struct Answer {
  int32_t result = -1;
  int32_t error = 0;
  QString error_message;
  QByteArray auth_code, rrn, slip;
  int32_t amount = 0;
};

class AuthoraTest : public testing::Test {
 protected:
  ~AuthoraTest() override { done_(); }

  QString Folder() const { return TestPath(u"pos"_s) + u"/"_s; }
  QString Journal() const { return ModuleDataPath(Folder(), u"CityNetTrans.txt"); }
  QString List() const { return ModuleDataPath(Folder(), u"CityNetCloseDay.txt"); }

  // The module folder with the stand's library, its configuration and the module's settings.
  void Prepare(const QByteArray& settings = {}, const QByteArray& config = {}) {
    MakeFolders(Folder());
    ReplaceFile(Folder() + u"AuthLibIso.so"_s, ReadFile(BuildPath(u"lib/AuthLibIso.so"_s)));
    Configure(config);
    ReplaceFile(ModuleDataPath(Folder(), u"CityNetProperty.ini"), "PathConf=city.cfg\r\n" + settings);
  }
  void Configure(const QByteArray& config) { ReplaceFile(Folder() + u"city.cfg"_s, config); }
  int32_t Init(TErrorStruct* error = nullptr) {
    return init_((Folder() + u"Authora.so"_s).toUtf8().constData(), error);
  }
  void Start(const QByteArray& settings = {}, const QByteArray& config = {}) {
    Prepare(settings, config);
    ASSERT_EQ(Init(), 1);
  }
  Json Stand() const { return Json::parse(ReadFile(Folder() + u"city.cfg.state"_s).toStdString()); }
  Json LastRequest() const { return Stand()["requests"].back(); }

  Answer Call(PayFunction* function, int32_t amount, const char* auth_code = nullptr,
              const char* rrn = nullptr, const char* card = "4276000011112222=2812") {
    TPayStructure2 record{};
    record.Amount = amount;
    record.CardNumber = card;
    record.AuthCode = auth_code;
    record.RRN = rrn;
    Answer answer;
    answer.result = function(&record);
    answer.error = record.Error;
    if (record.ErrorMsg) answer.error_message = FromAnsi(record.ErrorMsg);
    answer.auth_code = record.AuthCode ? record.AuthCode : "<null>";
    answer.rrn = record.RRN ? record.RRN : "<null>";
    answer.slip = record.StringFoPrint ? record.StringFoPrint : "";
    answer.amount = record.Amount;
    return answer;
  }
  Answer Pay(int32_t amount, const char* auth_code = nullptr, const char* rrn = nullptr) {
    return Call(pay_, amount, auth_code, rrn);
  }

  ManualClock clock_{DateTime::Make(2026, 12, 28, 14, 5, 9)};
  SharedLibrary library_{u"Authora"_s};
  TGetInfoFn get_info_ = library_.Require<TGetInfoFn>("GetInfo");
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  PayFunction* pay_ = library_.Require<PayFunction>("Pay");
  PayFunction* close_day_ = library_.Require<PayFunction>("CloseDay");
};

TEST_F(AuthoraTest, BeforeInitOnlyTheVersionAnswersAndThereIsNoCancelExport) {
  TInfo info{};
  info.Name = "caller's";
  EXPECT_EQ(get_info_(&info), 1);
  EXPECT_EQ(info.Version, 2);
  EXPECT_STREQ(info.Name, "caller's");
  TPayStructure2 record{};
  EXPECT_EQ(pay_(&record), 0);
  EXPECT_EQ(record.Error, 14);
  EXPECT_EQ(library_.Require<TShowPropertiesFn>("ShowProperties")(), 0);
  EXPECT_EQ(done_(), 1);
  EXPECT_FALSE(library_.Find<void()>("CancelLastTransaction"));
}

TEST_F(AuthoraTest, FirstInitWritesTheDefaultsRunsTheStartUpExchangeAndStartsTheStan) {
  MakeFolders(Folder());
  ReplaceFile(Folder() + u"AuthLibIso.so"_s, ReadFile(BuildPath(u"lib/AuthLibIso.so"_s)));
  TErrorStruct error{};
  EXPECT_EQ(Init(&error), 0);  // no configuration file named yet
  EXPECT_EQ(error.Error, 1020);
  EXPECT_EQ(FromAnsi(error.ErrorMsg), u"Не указан путь к конфигурационному файлу");
  EXPECT_EQ(ReadFile(ModuleDataPath(Folder(), u"CityNetProperty.ini")),
            "[PARAMETRS]\r\nCurrencyCode=810\r\nTerminalID=0000000001\r\nCardEntryMode=2\r\nWidth=36\r\n"
            "PrintCloseDay=2\r\nPathConf=\r\nTimeoutOperation=1000\r\nTimeoutWait=12000\r\nCaption=\r\n");
  EXPECT_EQ(ReadFile(Journal()), "000000");
  done_();

  Prepare(ToAnsi(u"Caption=ООО Ромашка\x02Касса 1\r\n"));
  ASSERT_EQ(Init(&error), 1);
  EXPECT_EQ(ReadFile(Journal()), "000001");  // the journal's STAN, stepped
  EXPECT_EQ(LastRequest()["elements"],
            Json({{"0", "0800"}, {"2", "911000"}, {"10", "000001"}, {"40", "0000000001"}}));
  TInfo info{};
  get_info_(&info);
  EXPECT_STREQ(info.Name, "CityNet");
  EXPECT_STREQ(info.TerminalID, "0000000001");
  EXPECT_EQ(static_cast<const TAddInfo0*>(info.AddInfo)->ReadCardOnCash, 1);
  EXPECT_EQ(Pay(100).slip.left(12), ToAnsi(u"ООО Ромашка\n"));
  // A second Init steps the STAN it has instead of reading the journal.
  ReplaceFile(Journal(), "555555");
  ASSERT_EQ(Init(), 1);
  EXPECT_EQ(ReadFile(Journal()).left(6), "000003");
}

TEST_F(AuthoraTest, InitFailsWithTheLibrarysOwnErrors) {
  struct Case {
    QByteArray config;
    bool library = true;
    int32_t error;
    QString text;
  } cases[] = {
      {"", false, 1, u"Не найдена " + Folder() + u"AuthLibIso.dll"},
      {"startup=005\n", true, 5, u"Транзакция не будет выполнена"_s},
      {"init=raise\n", true, 1021, u"Инициализация не удалась"_s},
      {"init=3\n", true, 1022, u"Неуправляемое исключение при инициализации"_s},
      {"init=4\n", true, 1023, u"Сбой при инициализации коммуникации"_s},
      {"send=1\n", true, 1046, u"Ошибка отправки запроса"_s},
      {"receive=9\n", true, 1045, u"Ошибка получения ответа"_s},
      {"silent=1\n", true, 1044, u"Истёк таймоут ожидания ответа"_s},
  };
  for (const Case& c : cases) {
    Prepare({}, c.config);
    if (!c.library) RemoveFile(Folder() + u"AuthLibIso.so"_s);
    TErrorStruct error{};
    EXPECT_EQ(Init(&error), 0) << c.config.toStdString();
    EXPECT_EQ(error.Error, c.error) << c.config.toStdString();
    EXPECT_EQ(FromAnsi(error.ErrorMsg), c.text);
    // Without its library the module refuses every operation with the same error.
    TPayStructure2 record{};
    record.Amount = 100;
    record.CardNumber = "4276000011112222";
    EXPECT_EQ(pay_(&record), 0);
    EXPECT_EQ(record.Error, c.error);
    done_();
  }
  Prepare({}, "startup=499\n");
  EXPECT_EQ(Init(), 1);  // the host already knows the terminal
}

// The library beside the module runs as the till, root included: it is loaded only when no other
// account may change it or a folder above it, and a refusal says which file and who may change it.
// A planted library writes a mark as soon as it is loaded.
TEST_F(AuthoraTest, AnotherAccountsLibraryBesideTheModuleIsNeverLoaded) {
  ASSERT_TRUE(RunsAsRoot());
  constexpr Ownership kNobody{.account = 65534, .group = 65534};
  const QString mark = TestPath(u"planted.mark"_s);
  qputenv("TILLON_PLANTED_MARK", QFile::encodeName(mark));
  struct Case {
    const char* name;
    const char* library;  // copied from lib/ as the companion
    bool their_file, their_folder, their_home;
    bool loads;
  } cases[] = {
      {"root's library, copied by another account", "AuthLibIso.so", true, true, false, false},
      {"a planted library in another account's folder", "PlantedLibrary.so", true, true, false, false},
      {"a planted library of another account's in root's folder", "PlantedLibrary.so", true, false, false,
       false},
      {"root's library in root's folder in another account's", "AuthLibIso.so", false, false, true, false},
      {"a planted library of root's own", "PlantedLibrary.so", false, false, false, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    RemoveFile(mark);
    const QString home = TestPath(u"home%1/"_s.arg(++index)), folder = home + u"till/"_s;
    MakeFolders(folder);
    const QString library = folder + u"AuthLibIso.so"_s;
    ReplaceFile(library, ReadFile(BuildPath(u"lib/"_s + QLatin1StringView(c.library))));
    ReplaceFile(folder + u"city.cfg"_s, "");
    ReplaceFile(ModuleDataPath(folder, u"CityNetProperty.ini"), "PathConf=city.cfg\r\n");
    if (c.their_file) GiveTo(library, kNobody);
    if (c.their_folder) GiveTo(folder, kNobody);
    if (c.their_home) GiveTo(home, kNobody);
    TErrorStruct error{};
    EXPECT_EQ(init_((folder + u"Authora.so"_s).toUtf8().constData(), &error), 0) << c.name;
    const QString text = error.ErrorMsg ? FromAnsi(error.ErrorMsg) : QString();
    if (c.loads) {
      EXPECT_TRUE(FileExists(mark)) << c.name << ": the mark does not show a load";
      EXPECT_EQ(error.Error, 2) << c.name;  // loaded, and lacks the entry points
    } else {
      EXPECT_FALSE(FileExists(mark)) << c.name << ": another account's library ran";
      EXPECT_EQ(error.Error, 1) << c.name;
      EXPECT_TRUE(text.contains(library) && text.contains(u"принадлежит другой учётной записи (uid 65534)") &&
                  text.contains(u"root"))
          << c.name << ": " << text.toStdString();
    }
    done_();
  }
  qunsetenv("TILLON_PLANTED_MARK");
}

TEST_F(AuthoraTest, ADayOfPurchasesReversalsARefundAndAClose) {
  Start();
  const Answer first = Pay(10000);
  ASSERT_EQ(first.result, 1) << first.error_message.toStdString();
  EXPECT_EQ(LastRequest()["elements"], Json({{"0", "0200"},
                                             {"2", "000000"},
                                             {"3", "000000010000"},
                                             {"10", "000002"},
                                             {"34", "4276000011112222=2812"},
                                             {"40", "0000000001"},
                                             {"48", "810"}}));
  EXPECT_EQ(first.rrn, "000000000001");
  EXPECT_EQ(first.auth_code, "100001");
  const Answer second = Pay(5000);
  ASSERT_EQ(second.result, 1);
  // The list: one record an operation, each ended by 0x01 and nothing after it.
  EXPECT_EQ(ReadFile(List()),
            ToAnsi(u"000000000001;261228140510;\"ОПЛАТА\";************2222;VISA;0000000001;100001;10000\x01"
                   u"000000000002;261228140511;\"ОПЛАТА\";************2222;VISA;0000000001;100002;5000\x01"));
  EXPECT_EQ(ReadFile(Journal()),
            "000003" + QByteArray("100001").leftJustified(20) + QByteArray("000000000001").leftJustified(20) +
                QByteArray("10000").leftJustified(15) + QByteArray("100002").leftJustified(20) +
                QByteArray("000000000002").leftJustified(20) + QByteArray("5000").leftJustified(15));

  // Part of the first purchase back: a partial reversal that names the purchase's amount.
  const Answer partial = Pay(-4000, "100001", "000000000001");
  EXPECT_EQ(partial.result, 1) << partial.error << partial.error_message.toStdString();
  EXPECT_EQ(partial.amount, 4000);
  EXPECT_EQ(LastRequest()["elements"]["0"], "0200");
  EXPECT_EQ(LastRequest()["elements"]["2"], "020000");
  EXPECT_EQ(LastRequest()["elements"]["29"], "000000010000");
  EXPECT_EQ(LastRequest()["elements"]["36"], "000000000001");
  // All of the second: a reversal, which needs no card.
  EXPECT_EQ(Pay(-5000, "100002", "000000000002").result, 1);
  EXPECT_EQ(LastRequest()["elements"]["0"], "0400");
  EXPECT_FALSE(LastRequest()["elements"].contains("34"));
  // A purchase the journal does not hold: a refund with the card.
  EXPECT_EQ(Pay(-700, "999999", "000000000777").result, 1);
  EXPECT_EQ(LastRequest()["elements"]["2"], "200000");
  EXPECT_EQ(ReadFile(Journal()).size(), 6 + 2 * 55);  // reversals and refunds are not journalled

  const Answer close = Call(close_day_, 0);
  EXPECT_EQ(close.result, 1);
  EXPECT_THAT(
      close.slip.toStdString(),
      testing::EndsWith(ToAnsi(u"\nVISA\nОПЛАТА: 150.00\nОТМЕНА: 90.00\nВОЗВРАТ: 7.00\n").toStdString()));
  EXPECT_FALSE(FileExists(Journal()));
  EXPECT_FALSE(FileExists(List()));
  const Json day = Stand()["closed_days"].back();
  EXPECT_EQ(day["purchases"], 6000);  // what the host still holds of the two purchases
  EXPECT_EQ(day["reversals"], 9000);
  EXPECT_EQ(day["refunds"], 700);
  // The close and the start-up exchange after it, each in the one library cycle of CloseDay.
  const Json requests = Stand()["requests"];
  EXPECT_EQ(requests[requests.size() - 2]["code"], "912000");
  EXPECT_EQ(requests.back()["code"], "911000");
  EXPECT_EQ(requests.back()["stan"], requests[requests.size() - 2]["stan"]);
  EXPECT_EQ(Stand()["inits"], Stand()["deinits"]);
}

TEST_F(AuthoraTest, DeclinesAndFailuresGiveTheirCodesAndWriteNothing) {
  struct Case {
    QByteArray config;
    int32_t error;
    QString text;
  } cases[] = {
      {"decline=051\n", 51, u"Недостаточно средств"_s},
      {"decline=099\n", 99, u""_s},
      {"terminal=0000000002\nstartup=000\n", 89, u"Неверный номер терминала"_s},
      {"omit=38\n", 1032, u"Ошибка получения ответа"_s},  // an answer without a response code
      {"receive=5\n", 1032, u"Ошибка получения ответа"_s},
      {"send=3\n", 1031, u"Ошибка отправки запроса"_s},
      {"silent=1\n", 1033, u"Истёк таймоут ожидания ответа"_s},
      {"init=4\n", 1023, u"Сбой при инициализации коммуникации"_s},
  };
  Start();
  for (const Case& c : cases) {
    Configure(c.config);
    const Milliseconds before = Ticks();
    const Answer answer = Pay(2500);
    EXPECT_EQ(answer.result, 0) << c.config.toStdString();
    EXPECT_EQ(answer.error, c.error) << c.config.toStdString();
    EXPECT_EQ(answer.error_message, c.text) << c.config.toStdString();
    if (c.error == 1033) {
      EXPECT_GT(Ticks() - before, 12000ms);
    }
  }
  EXPECT_EQ(ReadFile(Journal()).size(), 6);
  EXPECT_FALSE(FileExists(List()));

  Configure({});
  EXPECT_EQ(Call(pay_, 100, nullptr, nullptr, nullptr).error, 35);  // no card read on the till
  // A purchase journalled without an RRN is found by its authorisation code alone, and a reversal
  // cannot go out without one.
  AppendToFile(Journal(), QByteArray("100777").leftJustified(40) + QByteArray("300").leftJustified(15));
  const Json sent = Stand()["requests"];
  const Answer no_rrn = Pay(-300, "100777", "");
  EXPECT_EQ(no_rrn.error, 35);
  EXPECT_EQ(no_rrn.error_message, u"Неверный RRN");
  EXPECT_EQ(Stand()["requests"].size(), sent.size());
}

// A declined close keeps the day: the journal, so that a refund still finds its purchase, and the
// list, which the next close, accepted, reports and clears.
TEST_F(AuthoraTest, ADeclinedCloseIsAFailureAndKeepsTheDay) {
  Start();
  const Answer paid = Pay(1000);
  ASSERT_EQ(paid.result, 1);
  const QByteArray list = ReadFile(List());
  const QByteArray purchases = ReadFile(Journal()).mid(6);
  Configure("close=095\n");
  const Answer close = Call(close_day_, 0);
  EXPECT_EQ(close.result, 0);
  EXPECT_EQ(close.error, 95);
  EXPECT_EQ(close.error_message, u"Сверка итогов не прошла");
  EXPECT_FALSE(close.slip.contains(ToAnsi(u"ОПЛАТА: 10.00"))) << "no report of a day not closed";
  EXPECT_EQ(ReadFile(List()), list);
  EXPECT_EQ(ReadFile(Journal()).mid(6), purchases);

  Configure("");
  const Answer closed = Call(close_day_, 0);
  EXPECT_EQ(closed.result, 1);
  EXPECT_THAT(closed.slip.toStdString(), testing::HasSubstr(ToAnsi(u"ОПЛАТА: 10.00").toStdString()));
  EXPECT_FALSE(FileExists(List()));
}

// A STAN that cannot be stored sends nothing: after a restart the same STAN would go out again.
TEST_F(AuthoraTest, NoRequestGoesOutWithAStanThatWasNotStored) {
  Start();
  ASSERT_EQ(Pay(1000).result, 1);
  const QByteArray journal = ReadFile(Journal());
  const size_t sent = Stand()["requests"].size();
  RemoveFile(Journal());
  MakeFolders(Journal());  // a folder where the journal should be
  for (PayFunction* operation : {pay_, close_day_}) {
    const Answer refused = Call(operation, 500);
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.error, 1099);
    EXPECT_EQ(refused.error_message, u"Невозможно сохранить номер запроса: " + Journal());
  }
  // A second Init steps the STAN too, and says why it cannot.
  TErrorStruct error{};
  EXPECT_EQ(Init(&error), 0);
  EXPECT_EQ(error.Error, 1099);
  EXPECT_EQ(FromAnsi(error.ErrorMsg ? error.ErrorMsg : ""),
            u"Невозможно сохранить номер запроса: " + Journal());
  EXPECT_EQ(Stand()["requests"].size(), sent);
  QDir(Journal()).removeRecursively();
  ReplaceFile(Journal(), journal);
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(Pay(700).result, 1);
  EXPECT_EQ(Stand()["requests"].back()["stan"], ReadFile(Journal()).left(6).toStdString());
}

// Run as root with its data folder in another account's hands, which replaces it by a link to root's
// folder or puts a link to root's file, a pipe, a device or a huge sparse file at the journal's name:
// no request goes out with a STAN that was not stored, no call hangs, memory stays bounded and root's
// files stay as they were.
TEST_F(AuthoraTest, TheJournalIsNeverReachedThroughWhatAnotherAccountPlants) {
  ASSERT_TRUE(RunsAsRoot());
  // The calls run beside the test, so that one that hangs is seen; their pauses move the time.
  ManualClock clock(DateTime::Make(2026, 12, 28, 14, 5, 9), ManualClock::Sleepers::kAllMoveTime);
  const QString journal = Journal();
  struct Case {
    const char* name;
    std::function<void(OthersFolder&)> plant;
  };
  for (const Case& c : std::vector<Case>{
           {"the folder replaced by a link to root's folder", [](OthersFolder& f) { f.ReplaceByLink(); }},
           {"a link at the journal's name",
            [](OthersFolder& f) { f.PutLink(u"CityNetTrans.txt", f.RootsFolder() + u"/secret"); }},
           {"a pipe at the journal's name", [](OthersFolder& f) { f.PutPipe(u"CityNetTrans.txt"); }},
           {"a device at the journal's name", [](OthersFolder& f) { f.PutDevice(u"CityNetTrans.txt"); }},
           {"a huge sparse file at the journal's name",
            [](OthersFolder& f) { f.PutHugeFile(u"CityNetTrans.txt"); }},
       }) {
    SCOPED_TRACE(c.name);
    OthersFolder data(FolderOf(journal));
    RemoveFile(Folder() + u"city.cfg.state"_s);  // the stand's memory of the STANs of the last case
    Start();
    const Answer first = Pay(1000);
    ASSERT_EQ(first.result, 1) << first.error_message.toStdString();
    const size_t sent = Stand()["requests"].size();
    RemoveFile(journal);
    c.plant(data);
    const int64_t memory = PeakMemory();
    Answer paid, refunded;
    EXPECT_TRUE(FinishesWithin(
        20,
        [&] {
          paid = Pay(500);
          refunded = Call(pay_, -1000, "123456", "654321");
        },
        [&] { data.Unjam(); }));
    EXPECT_EQ(paid.result, 0);
    EXPECT_EQ(paid.error, 1099);
    EXPECT_EQ(refunded.result, 0);
    EXPECT_EQ(Stand()["requests"].size(), sent) << "a request went out with a STAN that was not stored";
    EXPECT_LT(PeakMemory() - memory, MemoryBound(int64_t{256} << 20));
    EXPECT_EQ(data.Damage(), "");
    done_();
  }
}

TEST_F(AuthoraTest, TheReceiptLaysOutTheAnswer) {
  Start("Width=36\r\n", "label=MIR\n");
  const Answer signed_slip = Pay(105);
  const QByteArray copy = ToAnsi(
      u"2026.12.28                     14:05\n"
      u"              \"ОПЛАТА\"              \n"
      u"          ************2222          \n"
      u"                MIR                \n"
      u"Терминал:                 0000000001\n"
      u"Код авторизации:              100001\n"
      u"СУММА:                          1.05\n"
      u"\n"
      u"____________________________________\n");
  EXPECT_EQ(signed_slip.slip, copy + ToAnsi(u"         (Подпись клиента)         \n\n") + "\x01\n" + copy +
                                  ToAnsi(u"         (Подпись кассира)         \n\n"));
  EXPECT_EQ(ReadFile(List()),
            ToAnsi(u"000000000001;261228140510;\"ОПЛАТА\";************2222;MIR;0000000001;100001;105\x01"));
  Configure("pin=1\n");
  const Answer with_pin = Pay(5);
  EXPECT_THAT(with_pin.slip.toStdString(),
              testing::HasSubstr(ToAnsi(u"СУММА:                          0.05\n\x01\n").toStdString()));
  EXPECT_EQ(with_pin.slip.count('_'), 0);
}

TEST_F(AuthoraTest, ShortAnswersTinyWidthsAndHostileListsPrintWithoutACrash) {
  Start("Width=4\r\nPrintCloseDay=2\r\n", "omit=1,11,21,62\n");
  const Answer answer = Pay(100);
  ASSERT_EQ(answer.result, 1);
  EXPECT_TRUE(answer.slip.startsWith("20..:\n"));  // a date line of nothing
  ReplaceFile(List(), ToAnsi(u"1;26;\"ОПЛАТА\";**11;VI;SA;0000000001;1;1000\x01"
                             u"heading missing\x01"
                             u"2;;;**22;VISA;0000000001;2;99\x01"
                             u"3;2612281405;\"ОТМЕНА\";**33;VI;SA;0000000001;3;400\x01"
                             // torn by a kill in its amount, of 1234: no record until its end byte
                             u"4;2612281405;\"ВОЗВРАТ\";**44;VI;SA;0000000001;4;12"));
  const Answer close = Call(close_day_, 0);
  EXPECT_EQ(close.result, 1);
  EXPECT_THAT(
      close.slip.toStdString(),
      testing::EndsWith(ToAnsi(u"\nVI;SA\nОПЛАТА: 10.00\nОТМЕНА: 4.00\nВОЗВРАТ: 0.00\n").toStdString()));
  EXPECT_THAT(close.slip.toStdString(), testing::StartsWith("2026..:\n"));
}

// A width that no tape has, which the dialog takes as typed, is held at the widest tape: the approved
// purchase and the day's close print their slips in kilobytes rather than failing for want of the
// gigabytes that the rule and the padding would take.
TEST_F(AuthoraTest, AWidthPastTheWidestTapeIsHeldThere) {
  Start("Width=2147483647\r\nPrintCloseDay=2\r\n", "label=MIR\n");
  const Answer paid = Pay(105);
  ASSERT_EQ(paid.result, 1);
  EXPECT_THAT(paid.slip.toStdString(), testing::HasSubstr(std::string(1000, '_') + "\n"));
  EXPECT_LT(paid.slip.size(), 20000);
  const Answer close = Call(close_day_, 0);
  EXPECT_EQ(close.result, 1);
  EXPECT_LT(close.slip.size(), 20000);
}

TEST_F(AuthoraTest, TheStanWrapsAfter999999) {
  Prepare();
  ReplaceFile(Journal(), "999999");
  ASSERT_EQ(Init(), 1);
  EXPECT_EQ(ReadFile(Journal()), "000001");
  ReplaceFile(Journal(), "999998");
  done_();
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(Pay(100).result, 1);
  EXPECT_EQ(LastRequest()["stan"], "000001");
}

// Approves purchases n = FirstVersion(), n + 1, ... of 100 + n kopecks each, in the module folder
// that the test prepared, and acknowledges each once Pay has answered.
TILLON_TEST_CHILD(AuthoraPurchaser) {
  ManualClock clock(DateTime::Make(2026, 12, 28, 14, 5, 9), ManualClock::Sleepers::kAllMoveTime);
  SharedLibrary library(u"Authora"_s);
  const QByteArray module = (TestPath(u"pos"_s) + u"/Authora.so"_s).toUtf8();
  if (library.Require<TInitFn>("Init")(module.constData(), nullptr) != 1) return 1;
  PayFunction* pay = library.Require<PayFunction>("Pay");
  Acknowledge("ready");
  for (int n = FirstVersion();; ++n) {
    TPayStructure2 record{};
    record.Amount = 100 + n;
    record.CardNumber = "4276000011112222=2812";
    if (pay(&record) != 1) return 2;
    Acknowledge(QByteArray::number(n));
  }
}

// A till killed at any moment of its purchases: the list holds every purchase begun and approved
// whole and once, the journal the same but for a purchase under way at a kill, which it may lack.
TEST_F(AuthoraTest, AKillLeavesTheJournalAndTheListWhole) {
  Prepare();
  std::set<int> unjournalled;  // purchases that a kill left in the list alone
  KillVersionWriter("AuthoraPurchaser", std::chrono::milliseconds(40), [&] {
    const QByteArray list = TryReadFile(List()).value_or(QByteArray());
    // Only a record under way may lack its end byte, and the next append cuts it off.
    const QList<QByteArray> records = list.left(list.lastIndexOf('\x01') + 1).split('\x01');
    int last = 0;
    for (const QByteArray& record : records.mid(0, records.size() - 1)) {
      const QList<QByteArray> fields = record.split(';');
      if (fields.size() != 8 || fields[0].size() != 12 || fields[2] != ToAnsi(u"\"ОПЛАТА\""))
        throw Error(u"a broken list record: "_s + FromAnsi(record));
      if (fields[7].toInt() != 100 + ++last)
        throw Error(u"list record %1 holds %2"_s.arg(last).arg(FromAnsi(fields[7])));
    }
    const QByteArray journal = TryReadFile(Journal()).value_or(QByteArray());
    if (journal.size() < 6 || (journal.size() - 6) % 55 != 0 ||
        !std::ranges::all_of(journal.left(6), [](char c) { return c >= '0' && c <= '9'; }))
      throw Error(u"a journal of %1 bytes"_s.arg(journal.size()));
    std::set<int> journalled;
    for (qsizetype at = 6; at < journal.size(); at += 55) {
      const int n = journal.mid(at + 40, 15).trimmed().toInt() - 100;
      if (n < 1 || n > last || !journalled.insert(n).second) throw Error(u"journal record %1"_s.arg(n));
    }
    for (int n = 1; n <= last; ++n) {
      if (journalled.contains(n)) continue;
      if (n != last && !unjournalled.contains(n)) throw Error(u"purchase %1 left the journal"_s.arg(n));
      unjournalled.insert(n);
    }
    return last;
  });
}

}  // namespace
}  // namespace tillon
