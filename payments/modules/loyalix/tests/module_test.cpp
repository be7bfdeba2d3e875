// The built module through its exports, as the manager calls it, against the loyalty processing
// stand that it creates by ProgID.
#include <nlohmann/json.hpp>

#include "payments/interface/payment_module.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kCard[] = "7700000000000017";

// Reads the stand's state file anew at each call, so it shows what the module's last call left
// there. A copy kept from before that call would be stale.
Json World() { return Json::parse(ReadFile(StateFolder() + u"/stands/loyalty.json").toStdString()); }
// Replaces the whole state: cards and cheques that are not in the given world are gone. To add a
// fault and keep the cards, change what World returns and write that back.
void SetWorld(const Json& world) {
  MakeFolders(StateFolder() + u"/stands");
  ReplaceFile(StateFolder() + u"/stands/loyalty.json", QByteArray::fromStdString(world.dump()));
}
QString TemplateFile() { return MachineDataFolder() + u"/Midora/Loyalix.xml"; }
// A record's text pointer may be null when the module gave no text; it then reads as an empty
// string instead of being decoded.
QString Slip(const char* ansi) { return ansi ? FromAnsi(ansi) : QString(); }
QString SlipLine(const char* ansi, int line) { return Slip(ansi).split(u'\n').value(line); }

// Holds the module's exports and a stand with two cards, one of 100.00 and one of 3.00. The
// pointers are resolved from library_, which has to be declared above them. The destructor calls
// Done in each test, also where Init failed or Done has already run, so Done must bear both.
class LoyalixTest : public testing::Test {
 protected:
  LoyalixTest() {
    MakeFolders(TestPath(u"pos"_s));
    ReplaceFile(TestPath(u"pos/velqterm.ini"_s), "[Terminal]\r\nId=1\r\n");
    SetWorld({{"cards", {{kCard, 10000}, {"7700000000000025", 300}}}});
  }
  ~LoyalixTest() override { done_(); }

  // The path names a file in pos that need not be there: the library is already loaded, and the
  // ini file beside the path is what counts. Without an error record from the caller, Init gets a
  // local one.
  int32_t InitHere(TErrorStruct* error = nullptr) {
    TErrorStruct own{};
    return init_(TestPath(u"pos/Loyalix.so"_s).toUtf8().constData(), error ? error : &own);
  }
  // The record is cleared first, so an error or balance from an earlier query cannot pass for this
  // one's. It then holds the caller's card pointer, not a copy of the digits.
  int32_t Balance(const char* card, TDiscountCardStructure7& record) {
    record = {};
    record.CardNumber = card;
    return get_card_info_(&record);
  }

  SharedLibrary library_{u"Loyalix"_s};
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  TPayFn pay_ = library_.Require<TPayFn>("Pay");
  TPayFn correct_ = library_.Require<TPayFn>("CorrectDiscountCard");
  TPayFn commit_ = library_.Require<TPayFn>("Commit");
  TPayFn close_day_ = library_.Require<TPayFn>("CloseDay");
  TDiscountCardFn get_card_info_ = library_.Require<TDiscountCardFn>("GetDiscountCardInfo");
};

TEST_F(LoyalixTest, InfoAndTheAnswersThatNeedNoProcessing) {
  TInfo info{};
  ASSERT_EQ(library_.Require<TGetInfoFn>("GetInfo")(&info), 1);
  EXPECT_EQ(info.Version, 7);
  EXPECT_EQ(FromAnsi(info.Name), u"Мидора");
  // AddInfo is an untyped pointer; for the version 7 reported here it is read as a TAddInfo6.
  const auto* capabilities = static_cast<const TAddInfo6*>(info.AddInfo);
  EXPECT_EQ(capabilities->ReadCardOnCash, 1);
  EXPECT_EQ(capabilities->MultiCloseDay, 0);
  TPayStructure7 record{};
  // No Init has run yet in this test. CloseDay answers 1 all the same, Commit and CancelLastTrans
  // answer 0, and Pay fails with the status of a null pointer. The cast is needed because that
  // status has its top bit set and is negative as an int32_t.
  EXPECT_EQ(close_day_(&record), 1);
  EXPECT_EQ(commit_(&record), 0);
  EXPECT_EQ(library_.Require<TPayFn>("CancelLastTrans")(&record), 0);
  EXPECT_EQ(pay_(&record), 0) << "before Init";
  EXPECT_EQ(record.Error, int32_t(0x80004003));
}

TEST_F(LoyalixTest, InitFindsTheSettingsFileBesideTheModuleOrInTheSharedFolder) {
  TErrorStruct error{};
  EXPECT_EQ(init_("", &error), 0);
  EXPECT_EQ(error.Error, 2);
  EXPECT_EQ(FromAnsi(error.ErrorMsg), u"Путь к модулю не должен быть пустым.");

  // Cleared so that the 2 left by the empty path cannot satisfy the next check.
  error = {};
  EXPECT_EQ(init_(TestPath(u"elsewhere/Loyalix.so"_s).toUtf8().constData(), &error), 0);
  EXPECT_EQ(error.Error, 2);
  EXPECT_EQ(FromAnsi(error.ErrorMsg), u"Ошибка инициализации: Ini файл 'velqterm.ini' не найден");

  // The file now lies in the shared folder while elsewhere still has none, so the same path that
  // failed above succeeds. The InitHere that follows has a file in both places and must take the
  // one beside the module.
  ReplaceFile(MachineDataFolder() + u"/Midora/velqterm.ini", "[Terminal]\r\n");
  EXPECT_EQ(init_(TestPath(u"elsewhere/Loyalix.so"_s).toUtf8().constData(), &error), 1);
  EXPECT_EQ(World()["terminal"], (MachineDataFolder() + u"/Midora/velqterm.ini").toStdString());
  EXPECT_EQ(InitHere(), 1);
  EXPECT_EQ(World()["terminal"], TestPath(u"pos/velqterm.ini"_s).toStdString()) << "the module's own first";

  // The new world has a fault and no cards. The status comes back as the error number and, in
  // hexadecimal, inside the text.
  SetWorld({{"faults", {{"hresult", int32_t(0x800706BA)}}}});
  EXPECT_EQ(InitHere(&error), 0);
  EXPECT_EQ(error.Error, int32_t(0x800706BA));
  EXPECT_EQ(FromAnsi(error.ErrorMsg),
            u"COM-ошибка инициализации модуля. Код:800706BA, текст: 'Сервер недоступен'");
}

TEST_F(LoyalixTest, ABalanceASaleAReturnAndABonusPayment) {
  ASSERT_EQ(InitHere(), 1);
  TDiscountCardStructure7 card{};
  ASSERT_EQ(Balance(kCard, card), 1) << card.ErrorMsg;
  EXPECT_EQ(card.Balance, 10000);

  // 5% of 1999 is 99.95 kopecks, and the fraction is dropped: 99. MustCommit goes in as 1 and has
  // to come back 0, which spares the till a Commit that this module answers with 0.
  TPayStructure7 sale{};
  sale.Amount = 1999;
  sale.CardNumber = kCard;
  sale.CheckNumber = 12;
  sale.MustCommit = 1;
  ASSERT_EQ(correct_(&sale), 1) << Slip(sale.ErrorMsg);
  EXPECT_EQ(sale.MustCommit, 0);
  EXPECT_EQ(sale.BonusAmount, 99);
  EXPECT_EQ(FromAnsi(sale.DisplayMessage), u"Чек проведён");
  EXPECT_EQ(SlipLine(sale.StringFoPrint, 7), u"* К оплате:           19.99 руб.       *");
  EXPECT_EQ(SlipLine(sale.StringFoPrint, 13), u"*                                0.99  *");
  // This is the balance read by the query above, before the sale's 0.99 was added to it.
  EXPECT_EQ(SlipLine(sale.StringFoPrint, 17), u"*                              100.00  *");

  // A negative Amount makes the cheque a return: 5% of 1000 is taken back, so the bonus is -50.
  // CheckNumber stays 0 and reaches the processing as an empty text.
  TPayStructure7 back{};
  back.Amount = -1000;
  back.CardNumber = kCard;
  ASSERT_EQ(correct_(&back), 1) << Slip(back.ErrorMsg);
  EXPECT_EQ(back.BonusAmount, -50);
  EXPECT_EQ(SlipLine(back.StringFoPrint, 7), u"* К оплате:          -10.00 руб.       *");

  // Amount is the part paid with points, while the cheque's total is the sum of its lines: 500 +
  // 1500 = 2000. The slip shows 20.00 as the total and 15.00 as what is left to pay.
  const TPaysArray bonus{.Articul = 1, .PayName = "Оплата баллами", .Amount = 500};
  const TPaysArray cash{.Articul = 2, .PayName = "Оплата наличными", .Amount = 1500};
  const TPaysArray* lines[] = {&bonus, &cash};
  TPayStructure7 pay{};
  pay.Amount = 500;
  pay.CardNumber = kCard;
  pay.PaysCount = 2;
  pay.Pays = lines;
  ASSERT_EQ(pay_(&pay), 1) << Slip(pay.ErrorMsg);
  EXPECT_EQ(pay.BonusAmount, 500);
  EXPECT_EQ(SlipLine(pay.StringFoPrint, 7), u"* К оплате:           20.00 руб.       *");
  EXPECT_EQ(SlipLine(pay.StringFoPrint, 9), u"*                     15.00 руб.       *");

  const Json cheques = World()["cheques"];
  ASSERT_EQ(cheques.size(), 3u);
  // An ordered_json compares its keys in order too, so this also fixes the order in which the
  // stand writes the fields.
  EXPECT_EQ(cheques[0],
            Json({{"card", kCard}, {"number", "12"}, {"sum", 1999}, {"kind", "sale"}, {"accrued", 99}}));
  EXPECT_EQ(cheques[1]["number"], "") << "no cheque number";
  EXPECT_EQ(cheques[1]["kind"], "return");
  EXPECT_EQ(cheques[2]["sum"], 2000);
  EXPECT_EQ(cheques[2]["paid"], 500);
  // The bonus payment takes 500 and accrues 5% of the 1500 paid in cash, which is 75. The card
  // ends at 9624.
  EXPECT_EQ(World()["cards"][kCard], 10000 + 99 - 50 - 500 + 75);
}

TEST_F(LoyalixTest, RefusalsBecomeTheRecordsError) {
  ASSERT_EQ(InitHere(), 1);
  TPayStructure7 pay{};
  pay.Amount = -500;
  pay.CardNumber = kCard;
  EXPECT_EQ(pay_(&pay), 0);
  EXPECT_EQ(pay.Error, 5);
  EXPECT_EQ(FromAnsi(pay.ErrorMsg), u"Ошибка списания баллов: Возврат списанных баллов не поддерживается!");
  // On a world that has no cheques entry yet, the subscript gives a null, and a null counts as
  // empty. The check therefore holds whether the list is absent or has no entries.
  EXPECT_TRUE(World()["cheques"].empty());

  TDiscountCardStructure7 card{};
  EXPECT_EQ(Balance("1", card), 0);
  EXPECT_EQ(card.Error, 3);
  EXPECT_EQ(FromAnsi(card.ErrorMsg), u"Ошибка получения информации о карте: Карта не найдена");

  // A bonus payment with no cheque lines is refused before the processing sees it: sent alone, the
  // paid amount would stand for the whole cheque.
  pay.Amount = 1000;
  EXPECT_EQ(pay_(&pay), 0);
  EXPECT_EQ(pay.Error, 5);
  EXPECT_EQ(FromAnsi(pay.ErrorMsg), u"Ошибка списания баллов: cheque lines missing");
  EXPECT_TRUE(World()["cheques"].empty());

  // One line of 5000 makes a cheque of 50.00, of which at most 2500 may be paid with points;
  // asking for all 5000 is refused by the processing.
  const TPaysArray whole{.Articul = 1, .PayName = "Оплата баллами", .Amount = 5000};
  const TPaysArray* lines[] = {&whole};
  pay.Pays = lines;
  pay.PaysCount = 1;
  pay.Amount = 5000;  // more than half of a cheque of 50.00
  EXPECT_EQ(pay_(&pay), 0);
  EXPECT_EQ(FromAnsi(pay.ErrorMsg), u"Ошибка списания баллов: Бонусами можно оплатить не более 50% покупки");
  pay.Pays = nullptr;
  pay.PaysCount = 0;
  // After Done the module has no processing object, so a sale fails like a call made before Init,
  // with its status written into the text in hexadecimal.
  EXPECT_EQ(done_(), 1);
  TPayStructure7 sale{};
  sale.CardNumber = kCard;
  EXPECT_EQ(correct_(&sale), 0);
  EXPECT_EQ(FromAnsi(sale.ErrorMsg),
            u"Ошибка проведения бонусного чека. Код:80004003, текст: 'Значение не является объектом'");
}

// A failure after the processing's message was taken leaves both texts of the record readable: they
// share the one buffer, which now holds the error.
TEST_F(LoyalixTest, AFailureAfterTheMessageLeavesBothTextsReadable) {
  ASSERT_EQ(InitHere(), 1);
  for (const bool bonus_payment : {false, true}) {
    // The fault is added to the present world, so the cards stay; it must be set before the call.
    // The line of 2000 keeps the bonus payment of 500 under the half that may be paid with points,
    // so that rule cannot refuse it first.
    Json world = World();
    world["faults"]["bonus_hresult"] = int32_t(0x800706BA);
    SetWorld(world);
    TPaysArray line{};
    line.Amount = 2000;
    TPaysArray* lines[] = {&line};
    TPayStructure7 record{};
    record.Amount = bonus_payment ? 500 : 1000;
    record.CardNumber = kCard;
    record.PaysCount = 1;
    record.Pays = lines;
    EXPECT_EQ(bonus_payment ? pay_(&record) : correct_(&record), 0);
    EXPECT_EQ(record.Error, int32_t(0x800706BA));
    ASSERT_NE(record.DisplayMessage, nullptr);
    // Equal texts show that DisplayMessage follows the buffer to its new content and does not
    // point to memory that was given up.
    EXPECT_EQ(FromAnsi(record.DisplayMessage), FromAnsi(record.ErrorMsg));
    EXPECT_TRUE(FromAnsi(record.ErrorMsg).contains(u"Код:800706BA")) << FromAnsi(record.ErrorMsg);
  }
}

TEST_F(LoyalixTest, TheSlipShowsTheBalanceOnlyOfTheCardAskedFor) {
  ASSERT_EQ(InitHere(), 1);
  TDiscountCardStructure7 card{};
  // The query is for the card of 3.00 and the sale for the other one. A balance remembered without
  // its card would print 3.00 on the wrong slip, so the field has to stay blank.
  ASSERT_EQ(Balance("7700000000000025", card), 1);
  TPayStructure7 sale{};
  sale.Amount = 1000;
  sale.CardNumber = kCard;
  ASSERT_EQ(correct_(&sale), 1);
  EXPECT_EQ(SlipLine(sale.StringFoPrint, 17), u"*                                      *");
}

TEST_F(LoyalixTest, ABrokenTemplateGivesTheDefaultSlipAfterTheChequeIsRegistered) {
  ASSERT_EQ(InitHere(), 1);
  // The first file has no cheque_template element; the second has one, but its %s does not suit a
  // sum, so RenderSlip refuses it.
  for (const char* file :
       {"<config><other/></config>", "<config><cheque_template>&SU%s&</cheque_template></config>"}) {
    MakeFolders(MachineDataFolder() + u"/Midora");
    ReplaceFile(TemplateFile(), file);
    TPayStructure7 sale{};
    sale.Amount = 1000;
    sale.CardNumber = kCard;
    ASSERT_EQ(correct_(&sale), 1) << file << Slip(sale.ErrorMsg);
    EXPECT_EQ(SlipLine(sale.StringFoPrint, 7), u"* К оплате:           10.00 руб.       *") << file;
  }
  // One cheque for each of the two files: falling back to the default slip must not register the
  // sale again.
  EXPECT_EQ(World()["cheques"].size(), 2u);
}

TEST_F(LoyalixTest, TheLogHasOneDatedFileOfEntries) {
  EXPECT_EQ(InitHere(), 1);
  const QString folder = MachineDataFolder() + u"/Midora/Logs";
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_THAT(files[0].toStdString(), testing::MatchesRegex("[0-9]{8}_k1c\\.log"));
  const QString log = FromAnsi(ReadFile(folder + u"/" + files[0]));
  // An entry begins with its line break instead of ending with one, so the file opens with CR LF.
  EXPECT_TRUE(log.startsWith(u"\r\n")) << log;
  EXPECT_THAT(log.toStdString(), testing::HasSubstr(":  *   KorvelT1CModule::Init(sPath: '"));
  EXPECT_THAT(log.toStdString(), testing::HasSubstr("Loyalix.so')  EXIT, retval: 1"));
}

TEST_F(LoyalixTest, TheFirstLogLineAfterMidnightOpensTheNextDaysFile) {
  // The clock is set before Init, so that the first entry already falls on 15 March. Two seconds
  // after 23:59:58.250 it is 00:00:00.250 on the 16th, and Done writes to the new file.
  ManualClock clock(DateTime::Make(2024, 3, 15, 23, 59, 58, 250));
  EXPECT_EQ(InitHere(), 1);
  clock.Advance(2s);
  EXPECT_EQ(done_(), 1);
  const QString folder = MachineDataFolder() + u"/Midora/Logs/";
  const QString before = FromAnsi(ReadFile(folder + u"20240315_k1c.log"));
  const QString after = FromAnsi(ReadFile(folder + u"20240316_k1c.log"));
  EXPECT_THAT(before.toStdString(), testing::StartsWith("\r\n23:59:58.250:  ____"));
  EXPECT_THAT(before.toStdString(), testing::HasSubstr("EXIT, retval: 1"));
  // The whole file is compared: Done's two entries and a closing rule of 88 underscores, with
  // nothing carried over from the day before.
  EXPECT_EQ(
      after,
      u"\r\n00:00:00.250:  KorvelT1CModule::Done() ENTRY\r\n00:00:00.250:  KorvelT1CModule::Done() EXIT, "
      u"retval: 1\r\n00:00:00.250:  "_s +
          QString(88, u'_'));
}

}  // namespace
}  // namespace tillon
