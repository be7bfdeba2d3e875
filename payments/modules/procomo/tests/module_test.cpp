// The built module through its exports, as the manager calls it, against the stand's processing
// objects, which it finds by their class ids.
#include <nlohmann/json.hpp>

#include "payments/interface/payment_module.h"
#include "platform/automation/class_registry.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = nlohmann::ordered_json;
using PayFunction = int32_t(TPayStructure0*);

struct Answer {
  int32_t result = -1;
  int32_t error = 0;
  QString error_message;
  QByteArray auth_code, rrn, slip;
};

class ProcomoTest : public testing::Test {
 protected:
  ~ProcomoTest() override { done_(); }

  QString Folder() const { return TestPath(u"pos"_s) + u"/"_s; }
  QString Journal() const { return ModuleDataPath(Folder(), u"InpasTrans.txt"); }
  QString List() const { return ModuleDataPath(Folder(), u"InpasCloseDay.txt"); }
  QString WorldPath() const { return StateFolder() + u"/stands/processing_objects.json"_s; }

  void Start(const QByteArray& settings = {}) {
    MakeFolders(Folder());
    if (!settings.isNull()) ReplaceFile(ModuleDataPath(Folder(), u"InpasProperty.ini"), settings);
    ASSERT_EQ(init_((Folder() + u"Procomo.so"_s).toUtf8().constData(), nullptr), 1);
  }
  Json World() const { return Json::parse(ReadFile(WorldPath()).toStdString()); }
  // Sets the stand's faults for what follows.
  void Faults(const Json& faults) {
    Json world = FileExists(WorldPath()) ? World() : Json::object();
    world["faults"] = faults;
    MakeFolders(StateFolder() + u"/stands"_s);
    ReplaceFile(WorldPath(), QByteArray::fromStdString(world.dump()));
  }
  Json LastRequest() const { return World()["requests"].back(); }

  Answer Call(PayFunction* function, int32_t amount, const char* auth_code = nullptr,
              const char* rrn = nullptr, const char* card = "4276000011112222=2812") {
    TPayStructure0 record{};
    record.Amount = amount;
    record.CardNumber = card;
    record.CheckNumber = 42;
    record.AuthCode = auth_code;
    record.RRN = rrn;
    Answer answer;
    answer.result = function(&record);
    answer.error = record.Error;
    if (record.ErrorMsg) answer.error_message = FromAnsi(record.ErrorMsg);
    answer.auth_code = record.AuthCode ? record.AuthCode : "<null>";
    answer.rrn = record.RRN ? record.RRN : "<null>";
    answer.slip = record.StringFoPrint ? record.StringFoPrint : "<null>";
    return answer;
  }
  Answer Pay(int32_t amount, const char* auth_code = nullptr, const char* rrn = nullptr) {
    return Call(pay_, amount, auth_code, rrn);
  }

  ManualClock clock_{DateTime::Make(2026, 12, 28, 9, 7, 3)};
  SharedLibrary library_{u"Procomo"_s};
  TGetInfoFn get_info_ = library_.Require<TGetInfoFn>("GetInfo");
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  PayFunction* pay_ = library_.Require<PayFunction>("Pay");
  PayFunction* cancel_ = library_.Require<PayFunction>("CancelLastTransaction");
  PayFunction* close_day_ = library_.Require<PayFunction>("CloseDay");
};

TEST_F(ProcomoTest, FirstInitWritesTheDefaultsAndGetInfoAnswersWithThem) {
  TInfo info{};
  EXPECT_EQ(get_info_(&info), 1);
  EXPECT_EQ(info.Version, 1);
  EXPECT_EQ(library_.Require<TShowPropertiesFn>("ShowProperties")(), 0);
  for (PayFunction* function : {pay_, cancel_, close_day_}) {
    TPayStructure0 record{};
    EXPECT_EQ(function(&record), 0);
    EXPECT_EQ(record.Error, 14);
  }
  Start(QByteArray());
  EXPECT_EQ(
      ReadFile(ModuleDataPath(Folder(), u"InpasProperty.ini")),
      "[PARAMETRS]\r\nCh_IPAddress=127.0.0.1\r\nCh_IPPort=3030\r\nCh_X25Script=\r\nCC_IPAddress=127.0.0.1\r\n"
      "CC_IPPort=3131\r\nCC_Timeout=15000\r\nnCom=1\r\nBaudRate=19200\r\nByteSize=8\r\nParity=0\r\n"
      "StopBits=0\r\nFlowCtrl=2\r\nCurrencyCode=810\r\nTerminalID=00000001\r\nCardEntryMode=2\r\n"
      "Width=36\r\nPrintCloseDay=2\r\nCaption=\r\n");
  get_info_(&info);
  EXPECT_STREQ(info.Name, "INPAS");
  EXPECT_STREQ(info.TerminalID, "00000001");
  EXPECT_EQ(static_cast<const TAddInfo0*>(info.AddInfo)->ReadCardOnCash, 1);
  done_();
  EXPECT_STREQ(info.Name, "INPAS");  // the manager may read it after Done
  TPayStructure0 record{};
  EXPECT_EQ(pay_(&record), 0);
  EXPECT_EQ(record.Error, 14);
}

TEST_F(ProcomoTest, ADayOfPurchasesACancelARefundACancelOfTheLastAndAClose) {
  Start();
  const Answer first = Pay(12345);
  ASSERT_EQ(first.result, 1) << first.error << first.error_message.toStdString();
  Json sent = LastRequest();
  EXPECT_EQ(sent["operation"], 1);
  EXPECT_EQ(sent["amount"], "12345");
  EXPECT_EQ(sent["time"], "20261228090703");
  EXPECT_EQ(sent["card"], "4276000011112222=2812");
  EXPECT_EQ(sent["check"], "42");
  EXPECT_EQ(first.auth_code, "200001");
  EXPECT_EQ(first.rrn, "000000000001");
  ASSERT_EQ(Pay(5000).result, 1);
  ASSERT_EQ(Pay(700).result, 1);
  EXPECT_EQ(ReadFile(Journal()).size(), 3 * 45);

  // The last purchase, cancelled as the last operation.
  const Answer cancelled = Call(cancel_, 0, "200003", "000000000003");
  EXPECT_EQ(cancelled.result, 1) << cancelled.error_message.toStdString();
  EXPECT_EQ(LastRequest()["operation"], 53);
  EXPECT_EQ(LastRequest()["original"], "700");
  EXPECT_EQ(cancelled.slip, "<null>");  // no receipt for it
  // The first purchase back: the journal holds it, so it is cancelled for its own amount.
  EXPECT_EQ(Pay(-12345, "200001", "000000000001").result, 1);
  EXPECT_EQ(LastRequest()["operation"], 4);
  EXPECT_EQ(LastRequest()["original"], "12345");
  // One the journal does not hold: a refund, with no amount of a purchase.
  EXPECT_EQ(Pay(-300, "999999", "000000000099").result, 1);
  EXPECT_EQ(LastRequest()["operation"], 29);
  EXPECT_EQ(LastRequest()["original"], "");
  const size_t requests = World()["requests"].size();
  const Answer unknown = Call(cancel_, 0, "123456", "000000000077");
  EXPECT_EQ(unknown.error, 11);
  EXPECT_EQ(unknown.error_message, u"Данная транзакция не является последней");
  EXPECT_EQ(World()["requests"].size(), requests);  // nothing was exchanged

  const Answer close = Call(close_day_, 0);
  EXPECT_EQ(close.result, 1);
  EXPECT_THAT(
      close.slip.toStdString(),
      testing::EndsWith(ToAnsi(u"\nVISA\nОПЛАТА: 180.45\nОТМЕНА: 123.45\nВОЗВРАТ: 3.00\n").toStdString()));
  EXPECT_FALSE(FileExists(Journal()));
  EXPECT_FALSE(FileExists(List()));
  const Json day = World()["closed_days"].back();
  EXPECT_EQ(day["purchases"], 5000);  // the one purchase that was not cancelled
  EXPECT_EQ(day["cancels"], 12345 + 700);
  EXPECT_EQ(day["refunds"], 300);
  // Every operation initialised and finished the processing object, and never touched the pad.
  const Json calls = World()["calls"];
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "initialise"), 8);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "finish"), 8);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "open pad"), 0);
}

TEST_F(ProcomoTest, FailuresGiveTheirCodesAndWriteNothing) {
  struct Case {
    Json faults;
    const char* card;
    int32_t error;
    QString text;
  } cases[] = {
      {{{"error", {{"code", 5}, {"text", "Таймаут связи"}}}}, "4276000011112222", 5, u"Таймаут связи"_s},
      {{{"decline", "Отказ эмитента"}}, "4276000011112222", 10, u"Отказ эмитента"_s},
      {{{"fail_initialise", true}}, "4276000011112222", 2, u"Нет лицензии"_s},
      {Json::object(), nullptr, 101, u"Неверный номер карты"_s},
  };
  Start();
  for (const Case& c : cases) {
    Faults(c.faults);
    const Answer answer = Call(pay_, 1000, nullptr, nullptr, c.card);
    EXPECT_EQ(answer.result, 0) << c.faults.dump();
    EXPECT_EQ(answer.error, c.error) << c.faults.dump();
    EXPECT_EQ(answer.error_message, c.text);
  }
  EXPECT_FALSE(FileExists(Journal()));
  EXPECT_FALSE(FileExists(List()));
  EXPECT_EQ(World()["batch"].size(), 0U);
}

TEST_F(ProcomoTest, AProcessingObjectThatCannotBeMadeStopsTheOperation) {
  Start();
  {
    const LocalClass missing(u"{CD51C5D4-BB0B-4098-9868-30323823254F}", []() -> ObjectPtr {
      throw AutomationError(hr::kClassNotRegistered, u"not registered"_s);
    });
    const Answer answer = Pay(1000);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.error, 113);
    EXPECT_EQ(answer.error_message, u"Не найдена рабочая компонента");
  }
  EXPECT_FALSE(FileExists(WorldPath()));  // nothing reached the bank
  EXPECT_EQ(Pay(1000).result, 1);
}

TEST_F(ProcomoTest, ACardReadOnThePadSetsUpThePadForEachOperation) {
  Start("CardEntryMode=3\r\nCC_IPPort=4141\r\nnCom=3\r\nBaudRate=115200\r\nFlowCtrl=1\r\n");
  TInfo info{};
  get_info_(&info);
  EXPECT_EQ(static_cast<const TAddInfo0*>(info.AddInfo)->ReadCardOnCash, 0);
  ASSERT_EQ(Call(pay_, 1000, nullptr, nullptr, nullptr).result, 1);
  EXPECT_EQ(World()["calls"], Json({"initialise", "connect 127.0.0.1:3030", "control 127.0.0.1:4141",
                                    "serial COM3 115200 flow 1", "open pad", "close pad", "finish"}));
  EXPECT_EQ(LastRequest()["card"], "");
}

TEST_F(ProcomoTest, TheReceiptMergesTheBanksText) {
  Start(ToAnsi(u"Caption=ООО\x02\r\n"));
  Faults({{"pin", 1}, {"holder", "PETROV/P"}, {"card_name", "MIR"}});
  const Answer with_pin = Pay(5);
  const QByteArray copy = ToAnsi(
      u"2026.12.28                     09:07\n"
      u"              \"ОПЛАТА\"              \n"
      u"          ************2222          \n"
      u"Держатель:                  PETROV/P\n"
      u"Карта:                           MIR\n"
      u"AC:                 0000000000000001\n"
      u"Терминал:                   00000001\n"
      u"RRN:                    000000000001\n"
      u"Код авторизации:              200001\n"
      u"СУММА: 0.05\n"
      u"\n"
      u"           Введен PIN-код           \n"
      u"____________________________________\n");
  EXPECT_EQ(with_pin.slip, ToAnsi(u"ООО\n") + copy + ToAnsi(u"         (Подпись кассира)         \n\n"));
  EXPECT_THAT(ReadFile(List()).toStdString(),
              testing::StartsWith(
                  ToAnsi(u"000000000001;202612280907;\"ОПЛАТА\";************2222;0xDD^^PETROV/P~0xDE^^MIR~")
                      .toStdString()));
  EXPECT_TRUE(ReadFile(List()).endsWith(";00000001;200001;5\x01\n"));

  Faults({{"no_rrn", true}});
  const Answer signed_slip = Pay(50);
  EXPECT_EQ(signed_slip.slip.count('\x01'), 1);  // two copies
  EXPECT_FALSE(signed_slip.slip.contains("RRN:"));
  EXPECT_THAT(signed_slip.slip.toStdString(), testing::HasSubstr(ToAnsi(u"(Подпись клиента)").toStdString()));
}

TEST_F(ProcomoTest, AListRecordTornByAKillIsNotCountedNorGluedToTheNext) {
  Start("Width=8\r\nPrintCloseDay=1\r\n");
  const QByteArray whole = ToAnsi(u"1;2026;\"ОПЛАТА\";**11;0xDE^^VISA~bank;00000001;1;1000\x01\n"_s);
  const QByteArray torn = ToAnsi(u"5;2026;\"ВОЗВРАТ\";**55;0xDE^^MIR~bank;00000001;5;12"_s);  // of 1234
  ReplaceFile(List(), whole);
  ASSERT_EQ(Pay(100).result, 1);
  const Answer untorn = Call(close_day_, 0);
  ASSERT_EQ(untorn.result, 1);
  ReplaceFile(List(), whole + torn);
  ASSERT_EQ(Pay(100).result, 1);
  const Answer close = Call(close_day_, 0);
  EXPECT_EQ(close.result, 1);
  EXPECT_EQ(close.slip, untorn.slip);
}

// A purchase, in a process of its own, once the module is up.
TILLON_TEST_CHILD(ProcomoPayOnce) {
  SharedLibrary library(u"Procomo"_s);
  const QString folder = TestPath(u"pos"_s) + u"/"_s;
  if (library.Require<TInitFn>("Init")((folder + u"Procomo.so"_s).toUtf8().constData(), nullptr) != 1)
    return 1;
  TPayStructure0 record{};
  record.Amount = 100;
  record.CardNumber = "4276000011112222=2812";
  record.CheckNumber = 42;
  Acknowledge("paying");
  const int32_t result = library.Require<PayFunction>("Pay")(&record);
  Acknowledge(result == 1 ? "paid" : "refused");
  library.Require<TDoneFn>("Done")();
  return 0;
}

// The day-close list's record of an approved purchase is on the disk before the purchase is
// answered, as its transaction journal's is: a loss of power then leaves it out of no day-close report.
TEST_F(ProcomoTest, TheListRecordOfAPurchaseIsOnTheDiskBeforeItsAnswer) {
  ASSERT_EQ(RunProcess(u"strace"_s, {u"-V"_s}).exit_code, 0)
      << "strace, which packages.txt names, is missing";
  Start();
  done_();
  const QString trace = TestPath(u"calls.txt"_s);
  const ProcessResult run = RunProcess(
      u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-s"_s, u"4096"_s, u"-o"_s, trace, u"-e"_s,
                               u"trace=write,pwrite64,fsync,fdatasync,close"_s} +
                       StraceChildOptions() + QStringList{ProgramPath()} + ChildArguments("ProcomoPayOnce"));
  ASSERT_EQ(run.output, "paying\npaid\n") << run.error_output.toStdString();
  // The list's descriptor, from the write of its record, and a sync of it before it is closed.
  const QByteArrayList lines = ReadFile(trace).split('\n');
  QByteArray descriptor;
  bool synced = false;
  for (const QByteArray& line : lines) {
    if (line.contains("\"paid\\n\"")) break;
    const QByteArray simple = line.simplified();
    const QByteArray call = simple.mid(simple.indexOf(' ') + 1);
    if (descriptor.isEmpty() && call.startsWith("write(") && call.contains("\\1\\n\""))
      descriptor = call.mid(6, call.indexOf(',') - 6);
    if (descriptor.isEmpty()) continue;
    if (call.startsWith("close(" + descriptor + ")")) break;  // the number may name another file next
    if (call.startsWith("fsync(" + descriptor + ")") || call.startsWith("fdatasync(" + descriptor + ")"))
      synced = true;
  }
  ASSERT_FALSE(descriptor.isEmpty()) << "no list record was written";
  EXPECT_TRUE(synced) << "the list record was answered before it was on the disk";
  EXPECT_TRUE(ReadFile(List()).endsWith("\x01\n"));
}

TEST_F(ProcomoTest, HostileListRecordsAreReadWithoutACrash) {
  Start("Width=8\r\nPrintCloseDay=1\r\n");
  ReplaceFile(List(), ToAnsi(u"1;2026;\"ОПЛАТА\";**11;0xDE^^VISA~bank;text;00000001;1;1000\x01\n"
                             u"no heading at all\x01\n"
                             u"2;;;**22;0xDE^^VISA~;00000001;2;99\x01\n"
                             u"3;20;\"ВОЗВРАТ\";**33;0xDE^^VISA~;00000001;3;250\x01\n"
                             u"4;2026122809;\"ОПЛАТА\";**44;ОТМЕНА;00000001;4;5\x01\n"));
  const Answer close = Call(close_day_, 0);
  EXPECT_EQ(close.result, 1);
  EXPECT_EQ(close.slip, ToAnsi(u"\nVISA\nОПЛАТА: 10.00\nОТМЕНА: 0.00\nВОЗВРАТ: 2.50\n"
                               u"\n\nОПЛАТА: 0.05\nОТМЕНА: 0.00\nВОЗВРАТ: 0.00\n"));
  // With no report the text stays as the caller left it, and the day is still cleared.
  ReplaceFile(ModuleDataPath(Folder(), u"InpasProperty.ini"), "PrintCloseDay=0\r\n");
  done_();
  Start();
  ASSERT_EQ(Pay(100).result, 1);
  EXPECT_EQ(Call(close_day_, 0).slip, "<null>");
  EXPECT_FALSE(FileExists(List()));
}

}  // namespace
}  // namespace tillon
