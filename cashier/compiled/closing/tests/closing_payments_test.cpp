// The payments of a closing as the temporary transactions, the bank and the registers see them.
#include <gmock/gmock.h>

#include <map>

#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/closing/tests/payment_till.h"
#include "cashier/runtime/module_variables.h"
#include "platform/automation/class_registry.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "stands/onec/overrides.h"
#include "stands/onec/registration.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

Currency Money(const char* text) { return Currency::Parse(QString::fromLatin1(text), u'.'); }

// The shop takes cards on a standalone terminal, so that the bank pays the card rows without a
// payment manager unless a test shares one.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "standalone_terminal": true,
  "settings": {"использоватьккм": 1, "работаснесколькимиккм": true,
               "печататьчекиоплатыуслугвоткрытомчеке": true, "секцияоплатыуслуг": 0, "номерсекции": 1,
               "проверятьсуммувдяпередвозвратом": true, "алгоритмзакрытиячека": 0,
               "выбиратькредитнуюкарту": 9, "способвыбораплатежнойкарты": 0, "показыватьреквизитыкарты": false,
               "запретитьоплатукредитабезплатежнойкарты": true, "вестиучеткредитапокартам": true,
               "контролькредита": true, "выбиратьпродавца": 1, "способвыборапродавца": 0,
               "дисконтнобонусныйпроцессинг": 0, "номерчека": 12, "номерпос": 3,
               "получитьпродавцов": [{"код": " 007 ", "наименование": "Иванов"}],
               "получитькредитныекарты": []},
  "session": {"режимотладки": false},
  "registers": [{"номер": 1, "секции": [1], "имяустройства": "ККМ 1"},
                {"номер": 2, "секции": [2], "имяустройства": "ККМ 2"}],
  "form": {"текущийрежимчека": 0, "видыоплаты": null, "оплатыуслуг": null, "сертификаты": null,
           "промежуточныйитог": 0, "частичнозакрыт": false, "безоплатыпобанку": false, "этовозвратпономеру": false, "платкарта": null,
           "картабанка": "", "ид_окна": 1, "стоимостьуслуги": null, "просмотрчека": false,
           "отказбанка": false, "авансы": null, "дисконтнобонусныйпроцессинг_кодкарты": null}
})";

struct PayRowData {
  int32_t kkm;  // the register's number
  int32_t kind;
  int32_t pay_number;
  Currency sum;
  int32_t bank = 0;  // номербанковскойоплаты
  bool as_discount = false;
  int32_t ips = 0;  // номербанковскойоплатыips
};

class ClosingPayments : public testing::Test {
 protected:
  ClosingPayments() : stand_(onec::Stand::FromJson(kShop)) {
    SetConnection(Value(stand_->Connection()));
    ClearModuleVariants();
    Data().Call(u"начатьизменениевременныхтранзакций");
    const Value check = NewObject(u"таблицазначений");
    for (const QStringView name : {u"ВидОплаты", u"Сумма", u"СпособОплаты", u"СтрокаКэш", u"Идентификатор"})
      check.Get(u"колонки").Call(u"добавить", name);
    Form().Set(u"видыоплаты", check);
    for (const Value kkm : Data().Get(u"списокккм")) {
      const Value rows = NewObject(u"таблицазначений");
      for (const QStringView name :
           {u"СтрокаВО", u"ВидОплаты", u"Сумма", u"ЕстьОплата", u"ЕстьОжиданиеОплаты", u"СпособОплаты",
            u"RRN", u"Authcode", u"Track2", u"Подтверждение", u"ПоТоварам", u"CardType", u"CardNumber"})
        rows.Get(u"колонки").Call(u"добавить", name);
      kkm.Set(u"видыоплаты", rows);
      for (const QStringView name : {u"сумма", u"суммаскидки", u"суммаклиента", u"суммабезскидки"})
        kkm.Set(name, 0);
      kkm.Set(u"чекзакрыт", false);
    }
  }
  ~ClosingPayments() override {
    ClearModuleVariants();
    SetConnection({});
  }
  Value Form() const { return Value(stand_->SharedObject(u"Регистрация.Форма"_s)); }
  Value Data() const { return DataModule::Get().value(); }
  Value Kkm(int32_t number) const { return GenGetItem(Data().Get(u"списокккм"), number - 1); }

  // A pay type of the check and its register's row; the check row is shared by equal kinds.
  Value Pay(const PayRowData& pay) {
    Value check_row = Form().Get(u"видыоплаты").Call(u"найти", pay.kind, u"ВидОплаты");
    if (check_row.IsEmpty()) {
      check_row = Form().Get(u"видыоплаты").Call(u"добавить");
      check_row.Set(u"видоплаты", pay.kind);
      check_row.Set(u"способоплаты", 0);
      check_row.Set(u"идентификатор", QString());
      check_row.Set(u"сумма", 0);
      check_row.Set(
          u"строкакэш",
          NewObject(u"структура",
                    u"видоплаты, номероплатывккм, учитыватькакскидку, номербанковскойоплаты, "
                    u"номербанковскойоплатыбпо, номербанковскойоплатыips, названиеплатежнойсистемывеб",
                    pay.kind, pay.pay_number, pay.as_discount, pay.bank, 0, pay.ips, QString()));
    }
    check_row.Set(u"сумма", GenToFloat(check_row.Get(u"сумма")) + pay.sum);
    const Value kkm = Kkm(pay.kkm);
    const Value row = kkm.Get(u"видыоплаты").Call(u"добавить");
    row.Set(u"строкаво", check_row);
    row.Set(u"видоплаты", pay.kind);
    row.Set(u"сумма", pay.sum);
    row.Set(u"естьоплата", false);
    row.Set(u"естьожиданиеоплаты", false);
    row.Set(u"подтверждение", 0);
    row.Set(u"способоплаты", 0);
    for (const QStringView name : {u"rrn", u"authcode", u"cardtype", u"cardnumber"}) row.Set(name, QString());
    kkm.Set(u"суммаклиента", GenToFloat(kkm.Get(u"суммаклиента")) + pay.sum);
    return row;
  }
  // The temporary transactions as "code type section goods price quantity sum register".
  QStringList Transactions() const {
    QStringList lines;
    for (const Value t : Data().Get(u"получитьвремтранзакциичека")) {
      QStringList fields;
      for (const QStringView name : {u"код", u"типтранзакции", u"секция", u"кодтовара", u"цена",
                                     u"количество", u"сумма", u"номерлуккм"})
        fields << GenString(t.Get(name));
      lines << fields.join(u' ');
    }
    return lines;
  }

  std::shared_ptr<onec::Stand> stand_;
};

TEST_F(ClosingPayments, APaidRowWritesItsTransactionAndItsDetailsInTurn) {
  Kkm(2).Set(u"сумма", 950);
  Pay({2, 3, 0, Money("10"), 0, true});  // counts as a discount: no transaction, but a place
  Pay({2, 2, 2, Money("0")});
  const Value cash = Pay({2, 1, 1, Money("990")});
  const Value card = Pay({2, 4, 2, Money("0.50")});
  card.Set(u"rrn", u" 123 "_s);
  card.Set(u"authcode", u"A7"_s);
  card.Set(u"cardnumber", u"4111****1111"_s);
  card.Set(u"естьоплата", true);
  cash.Set(u"сумма", Money("990"));
  Kkm(2).Set(u"суммаклиента", 1000);
  dowritepaytypestrans(Form(), Money("50"));
  EXPECT_THAT(Transactions(), ElementsAre(u"90020300 40 0  50 1 990 2"_s, u"90020400 40 0 2 0 4 0,5 2"_s,
                                          u"90020401 140 0 123 0 4 0,5 2"_s, u"90020402 140 0 A7 1 4 0,5 2"_s,
                                          u"90020403 140 0 4111****1111 6 4 0,5 2"_s));
}

TEST_F(ClosingPayments, AReturnWritesNegativeSumsAndAnUnpaidServiceTakesTheChange) {
  Form().Set(u"типчека_продажа", false);
  Kkm(1).Set(u"сумма", 100);
  Pay({1, 1, 1, Money("120")});
  const Value services = NewObject(u"таблицазначений");
  for (const QStringView name : {u"Сумма", u"НомерСтрокиВСоставеЧека", u"ВидыОплат"})
    services.Get(u"колонки").Call(u"добавить", name);
  services.Call(u"добавить").Set(u"сумма", 0);
  Form().Set(u"оплатыуслуг", services);
  dowritepaytypestrans(Form(), Money("20"));
  EXPECT_THAT(Transactions(), ElementsAre(u"90010100 40 0  0 1 -120 1"_s));
}

// The services paid in the open check count on the register whose sums they were taken off, the
// register of the services' section, and on no other.
TEST_F(ClosingPayments, ServicesCountOnlyOnTheirOwnRegister) {
  Data().Set(u"печататьчекиоплатыуслугвоткрытомчеке", false);
  Pay({1, 1, 1, Money("50")});
  Pay({2, 1, 1, Money("50")});
  const Value services = NewObject(u"таблицазначений");
  for (const QStringView name : {u"Сумма", u"НомерСтрокиВСоставеЧека", u"ВидыОплат"})
    services.Get(u"колонки").Call(u"добавить", name);
  const Value service = services.Call(u"добавить");
  service.Set(u"сумма", Money("10"));
  service.Set(u"видыоплат", u"{\"table\": [{\"ВидОплаты\": 1, \"Сумма\": {\"currency\": \"10\"}}]}"_s);
  Form().Set(u"оплатыуслуг", services);
  dowritepaytypestrans(Form(), Currency());
  EXPECT_THAT(Transactions(), ElementsAre(u"90010100 40 0  0 1 60 1"_s, u"90020100 40 0  0 1 50 2"_s));
}

// A pay row that spends an advance writes the advance with what is left of it, and a prepayment
// other than the register's own once more as a prepayment.
TEST_F(ClosingPayments, AnAdvanceSpentByARowIsWrittenWithItsRest) {
  struct Case {
    const char* what;
    int32_t source;
    const char16_t* prepayment;
    const char16_t* register_prepayment;
    QStringList advance;
  };
  const Case cases[] = {
      {"an advance", 1, u"A1", u"", {u"90010101 700 1 ADV1 0 -300 200 1"_s}},
      {"another prepayment",
       2,
       u"A1",
       u"P9",
       {u"90010101 700 2 ADV1 0 -300 200 1"_s, u"90010102 600 1 ADV1 0 -300 200 1"_s}},
      {"the register's own prepayment", 2, u"A1", u" ADV1 ", {u"90010101 700 2 ADV1 0 -300 200 1"_s}},
      {"an order", 1, u"order", u"", {u"90010101 700 1 ADV1 0 -300 0 1"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dodeletepaytypestrans();
    Form().Get(u"видыоплаты").Call(u"очистить");
    Kkm(1).Get(u"видыоплаты").Call(u"очистить");
    Kkm(1).Set(u"суммаклиента", 0);
    Kkm(1).Set(u"сумма", 300);
    Kkm(1).Set(u"идентификаторпредоплаты", QString::fromUtf16(c.register_prepayment));
    const Value row = Pay({1, 7, 1, Money("300")});
    row.Get(u"строкаво").Set(u"идентификатор", u" ADV1 "_s);
    const Value advances = NewObject(u"массив");
    advances.Call(
        u"добавить",
        NewObject(u"структура", u"Идентификатор, ИдентификаторПредоплаты, Остаток, Сумма, ИсточникАванса",
                  u" ADV1 "_s, QString::fromUtf16(c.prepayment), Money("500"), Money("300"), c.source));
    Form().Set(u"авансы", advances);
    dowritepaytypestrans(Form(), Currency());
    QStringList expected{u"90010100 40 0  0 7 300 1"_s};
    expected << c.advance;
    EXPECT_EQ(Transactions(), expected);
  }
}

// A register's bonuses by discount scheme: each scheme's accruals add up in one row, in the
// section of the discount (type 70) or of the goods (type 71); the bonuses paid add up apart.
TEST_F(ClosingPayments, BonusesAddUpByDiscountScheme) {
  struct Row {
    int32_t type, section;
    const char16_t* goods;
    const char* price;
    const char* quantity;
    int32_t kkm;
  };
  int32_t code = 1;
  for (const Row& row :
       {Row{1, 3, u"", "0", "1", 1}, Row{17, 5, u"", "0", "0", 1}, Row{70, 2, u"S1", "7", "0", 1},
        Row{70, 4, u"", "2", "10", 1}, Row{71, 2, u"S2", "8", "0", 1}, Row{71, 4, u"", "1", "4", 1},
        Row{70, 2, u"S1", "7", "0", 1}, Row{70, 4, u"", "0", "5", 1}, Row{70, 4, u"", "9", "9", 2}})
    Data().Call(u"писатьвремтранзакцию", code++, row.type, kOmitted, row.section,
                QString::fromUtf16(row.goods), Money(row.price), Money(row.quantity), 0, row.kkm, QString());
  const Value bonuses = getbonuspaystructurebydiscountschemes(Kkm(1));
  EXPECT_EQ(GenToFloat(bonuses.Get(u"paysum")), Money("3"));
  QStringList rows;
  for (const Value row : bonuses.Get(u"increment"))
    rows << u"%1 %2 %3 %4"_s.arg(GenString(row.Get(u"кодсхемы")), GenString(row.Get(u"кодскидки")),
                                 GenString(row.Get(u"секция")), GenString(row.Get(u"сумма")));
  EXPECT_THAT(rows, ElementsAre(u"S1 7 5 15"_s, u"S2 8 3 4"_s));
  EXPECT_EQ(
      GenToInteger(getbonuspaystructurebydiscountschemes(Value()).Get(u"increment").Call(u"количество")), 0);
}

TEST_F(ClosingPayments, DeletingTouchesOnlyThePayTypeTransactionsOfTheRegisters) {
  for (const int32_t code : {90009999, 90010000, 90010100, 90020300, 90029999, 90030000, 200})
    Data().Call(u"писатьвремтранзакцию", code, 40, kOmitted, 0, QString(), 0, 1, 1, 1, QString());
  dodeletepaytypestrans();
  QStringList codes;
  for (const QString& line : Transactions()) codes << line.section(u' ', 0, 0);
  EXPECT_THAT(codes, ElementsAre(u"90009999"_s, u"90029999"_s, u"90030000"_s, u"200"_s));
}

TEST_F(ClosingPayments, SharesOfTwoPaymentsOnOneLineAddUp) {
  const auto goods = [](std::initializer_list<std::pair<int32_t, const char*>> lines) {
    const Value table = NewObject(u"таблицазначений");
    for (const QStringView name : {u"СтрокиНомер", u"Сумма"}) table.Get(u"колонки").Call(u"добавить", name);
    for (const auto& [number, sum] : lines) {
      const Value row = table.Call(u"добавить");
      row.Set(u"строкиномер", number);
      row.Set(u"сумма", Money(sum));
    }
    return table;
  };
  Pay({1, 7, 0, Money("30")}).Set(u"потоварам", goods({{1, "10"}, {2, "20"}}));
  Pay({2, 8, 3, Money("5")}).Set(u"потоварам", goods({{2, "5"}}));
  rewritebonustranspayonbuy(Data().Get(u"списокккм"), Form().Get(u"составчека"), true);
  EXPECT_THAT(Transactions(), ElementsAre(u"197 49 1  0 7 -10 1"_s, u"297 49 0  0 8 -25 2"_s));
}

TEST_F(ClosingPayments, CreditPayRowsBecomeTheirRegistersCredit) {
  Pay({1, 9, 15, Money("300")});
  Pay({1, 10, 15, Money("200")});
  Pay({2, 1, 1, Money("50")});
  Kkm(2).Get(u"видыоплаты").Call(u"добавить").Set(u"сумма", 0);  // no pay type, nothing paid
  dowriteadditionaltrans(Form());
  const QStringList written = Transactions();
  ASSERT_EQ(written.size(), 1);
  EXPECT_EQ(written[0].section(u' ', 1, 1), u"500");
  EXPECT_EQ(written[0].section(u' ', 4), u"500 500 500 1");
  EXPECT_EQ(GenToFloat(Kkm(1).Get(u"остатоккредита")), Money("500"));
  EXPECT_EQ(GenString(Kkm(1).Get(u"идентификаторкредита")), written[0].section(u' ', 3, 3));
  Form().Set(u"типчека_продажа", false);
  dowriteadditionaltrans(Form());
  EXPECT_EQ(Transactions(), written);
}

TEST_F(ClosingPayments, EachRegistersPartOfABankPayTypeIsPaidOnce) {
  Kkm(1).Set(u"сумма", 100);
  Kkm(2).Set(u"сумма", 50);
  Pay({1, 2, 2, Money("100"), 1});
  Pay({2, 2, 2, Money("50"), 1});
  Pay({2, 1, 1, Money("0")});
  ASSERT_TRUE(closecheck_bankpay(Form()));
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"Оплата: банк 100"_s, u"Оплата: банк 50"_s));
  ASSERT_TRUE(closecheck_bankpay(Form()));
  EXPECT_EQ(stand_->Messages().size(), 2) << "a row paid is not paid again";
}

TEST_F(ClosingPayments, ADeclinePrintsTheSlipsAndPaysNothing) {
  Kkm(1).Set(u"сумма", 100);
  Pay({1, 2, 2, Money("100"), 1});
  Form().Set(u"отказбанка", true);
  EXPECT_FALSE(closecheck_bankpay(Form()));
  EXPECT_THAT(stand_->Messages(),
              ElementsAre(u"ОтказБанка: 100"_s, u"ПечатьСлипа: ККМ 1, 0"_s, u"ПечатьСлипа: ККМ 2, 0"_s));
  EXPECT_FALSE(GenToBoolean(GenGetItem(Kkm(1).Get(u"видыоплаты"), 0).Get(u"естьоплата")));
}

// A decline on the first payment way does not keep the others from being asked: each way gets the
// whole table before the slips are printed.
TEST_F(ClosingPayments, EveryPaymentWayIsAskedAfterADecline) {
  Kkm(1).Set(u"сумма", 100);
  Pay({1, 2, 2, Money("60"), 1});
  Pay({1, 5, 2, Money("40"), 0, false, 1});
  Form().Set(u"отказбанка", true);
  EXPECT_FALSE(closecheck_bankpay(Form()));
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"ОтказБанка: 60"_s, u"ОтказБанка: 40"_s,
                                              u"ПечатьСлипа: ККМ 1, 0"_s, u"ПечатьСлипа: ККМ 2, 0"_s));
}

// The configuration's hook sees the table of the payments due, a row a register's part of a bank
// pay type with the index of its check row, and may take the payments over; otherwise they are
// made as the table says.
TEST_F(ClosingPayments, TheBankPayHookSeesThePaymentsDueAndMayTakeThemOver) {
  Kkm(1).Set(u"сумма", 100);
  Kkm(2).Set(u"сумма", 70);
  Pay({2, 1, 1, Money("20")});
  Pay({1, 2, 2, Money("100"), 1});
  Pay({2, 2, 2, Money("50"), 1});
  const Value state = NewObject(u"структура", u"_отказ", true);
  const auto handler = std::make_shared<onec::Overrides>(state);
  QStringList due;
  handler->Add(u"protectedmodules_dobankpay_предобработка"_s, [&](Args args) {
    for (const Variant& row : args[0])
      due << u"%1 %2 %3 %4"_s.arg(GenString(row.Get(u"номерккм")), GenString(row.Get(u"сумма")),
                                  GenString(row.Get(u"индексво")),
                                  GenString(row.Get(u"номербанковскойоплаты")));
    return Variant(false);
  });
  stand_->SetHandler(u"ProtectedModules.DoBankPay.ПредОбработка"_s, Variant(ObjectPtr(handler)));
  EXPECT_FALSE(closecheck_bankpay(Form()));
  EXPECT_THAT(due, ElementsAre(u"1 100 1 1"_s, u"2 50 1 1"_s));
  EXPECT_THAT(stand_->Messages(), IsEmpty()) << "nothing paid, nothing cancelled";
  state.Call(u"вставить", u"_отказ", false);
  EXPECT_TRUE(closecheck_bankpay(Form()));
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"Оплата: банк 100"_s, u"Оплата: банк 50"_s));
}

TEST_F(ClosingPayments, ACashReturnNeedsEachRegistersDrawerToBeRead) {
  Form().Set(u"типчека_продажа", false);
  Kkm(1).Set(u"сумма", 100);
  Pay({1, 2, 2, Money("100")});
  EXPECT_TRUE(проверитьсуммуналичныхвккм_бул(Form())) << "no cash part";
  Kkm(2).Set(u"сумма", 30);
  Pay({2, 1, 1, Money("30")});
  EXPECT_FALSE(проверитьсуммуналичныхвккм_бул(Form()));
  EXPECT_THAT(
      stand_->Messages(),
      ElementsAre(u"Ошибка: Проверка перед возвратом продажи: Не удалось получить сумму в денежном ящике"_s));
  Form().Set(u"текущийрежимчека", 2);
  EXPECT_TRUE(проверитьсуммуналичныхвккм_бул(Form()));
  Form().Set(u"текущийрежимчека", 0);
  Form().Set(u"типчека_продажа", true);
  EXPECT_TRUE(проверитьсуммуналичныхвккм_бул(Form()));
}

// The card part of the check goes to the bank through the payment manager and its terminal
// module: the card is charged once, a decline pays nothing and leaves the check to be paid again,
// and a cancelled payment gives the money back.
TEST_F(ClosingPayments, TheCardIsChargedThroughThePaymentManager) {
  const Variant desk(CreateObject(u"TillonStand.ConnectorDesk"));
  desk.Call(u"SetTerminals", u"T1"_s);
  desk.Call(u"AddCard", u"5100200030004000"_s, 10000, false, kOmitted);
  desk.Call(u"AddCard", u"4000111122223333"_s, 500, false, kOmitted);
  const Variant manager = onec::NewPaymentManager(MakePaymentTill());
  stand_->ShareObject(u"МенеджерОплат"_s, manager);
  Kkm(1).Set(u"сумма", 100);
  const Value card = Pay({1, 2, 2, Money("30"), 1});
  Pay({1, 1, 1, Money("70")});

  Form().Set(u"картабанка", u"4000111122223333=2712"_s);
  EXPECT_FALSE(closecheck_bankpay(Form()));
  EXPECT_FALSE(GenToBoolean(card.Get(u"естьоплата")));
  EXPECT_EQ(desk.Call(u"Balance", u"4000111122223333"_s).ToInt(), 500);

  Form().Set(u"картабанка", u"5100200030004000=2712"_s);
  ASSERT_TRUE(closecheck_bankpay(Form()));
  EXPECT_TRUE(GenToBoolean(card.Get(u"естьоплата")));
  EXPECT_EQ(GenString(card.Get(u"cardnumber")), u"************4000");
  EXPECT_FALSE(GenString(card.Get(u"rrn")).isEmpty());
  ASSERT_TRUE(closecheck_bankpay(Form()));
  EXPECT_EQ(desk.Call(u"Balance", u"5100200030004000"_s).ToInt(), 7000) << "charged once";

  Value kkm = Kkm(1);
  EXPECT_TRUE(GenToBoolean(Form().Call(u"отменаоплаты", ByRef(kkm))));
  EXPECT_EQ(desk.Call(u"Balance", u"5100200030004000"_s).ToInt(), 10000);
  EXPECT_THAT(stand_->Messages(),
              ElementsAre(u"ОтказБанка: 30 ОТКАЗАНО: НЕДОСТАТОЧНО СРЕДСТВ"_s, u"ПечатьСлипа: ККМ 1, 0"_s,
                          u"ПечатьСлипа: ККМ 2, 0"_s, u"Оплата: банк 30"_s, u"ОтменаОплаты: банк 30"_s));
  EXPECT_EQ(onec::PaymentManagerBehind(manager).Call(u"Done").ToInt(), 1);
}

// A register's discounts: its discount transactions of the kind asked (types ending in 5 or 7 add,
// 6 or 8 take off), and its pay rows that it does not record as payments, up to its check's sum.
TEST_F(ClosingPayments, ARegistersDiscountSums) {
  int32_t code = 100;
  for (const auto& [type, sum, kkm] : {std::tuple{15, "10", 1},
                                       {16, "-3", 1},
                                       {17, "5", 2},
                                       {18, "2", 1},
                                       {35, "7", 1},
                                       {36, "1", 1},
                                       {40, "100", 1}})
    Data().Call(u"писатьвремтранзакцию", code++, type, kOmitted, 0, QString(), 0, 1, Money(sum), kkm,
                QString());
  EXPECT_EQ(получитьсуммускидкиккм(Kkm(1), -1, Form()), Money("5"));
  EXPECT_EQ(получитьсуммускидкиккм(Kkm(1), 0, Form()), Money("6"));
  EXPECT_EQ(получитьсуммускидкиккм(Kkm(2), -1, Form()), Money("5"));
  Form().Set(u"ид_окна", Value());  // a check viewed outside the window: the form's own table
  EXPECT_EQ(получитьсуммускидкиккм(Kkm(1), -1, Form()), Money("5"));

  EXPECT_EQ(получитьсуммуоплатыскидкойккм(Kkm(1)), Money("0"));
  Kkm(1).Set(u"сумма", 40);
  Pay({1, 3, 0, Money("30")});
  Pay({1, 4, 0, Money("20")});
  Pay({1, 5, 0, Money("9"), 0, true});  // counts as a discount: not a payment here
  Pay({1, 1, 1, Money("5")});
  const Value unset = Kkm(1).Get(u"видыоплаты").Call(u"добавить");  // no pay type, nothing paid
  unset.Set(u"сумма", 0);
  EXPECT_EQ(получитьсуммуоплатыскидкойккм(Kkm(1)), Money("40"));
  Kkm(1).Set(u"сумма", 0);
  EXPECT_EQ(получитьсуммуоплатыскидкойккм(Kkm(1)), Money("50"));
}

// The service paid from the change keeps its check line; the services' total comes off the pay
// types in their order and off the register of the services' section, and each service is told
// which pay types paid it.
TEST_F(ClosingPayments, ServicesAreTakenOffThePayTypesAndTheirRegister) {
  Data().Set(u"печататьчекиоплатыуслугвоткрытомчеке", false);
  Kkm(1).Set(u"сумма", 120);
  Kkm(1).Set(u"суммабезскидки", 120);
  Form().Set(u"промежуточныйитог", 120);
  Pay({1, 2, 2, Money("15")});
  Pay({1, 1, 1, Money("105")});
  const Value services = NewObject(u"таблицазначений");
  for (const QStringView name : {u"Сумма", u"НомерСтрокиВСоставеЧека", u"ВидыОплат"})
    services.Get(u"колонки").Call(u"добавить", name);
  for (const auto& [sum, line] : {std::pair{"0", 2}, {"20", 3}}) {
    const Value row = services.Call(u"добавить");
    row.Set(u"сумма", Money(sum));
    row.Set(u"номерстрокивсоставечека", line);
  }
  Form().Set(u"оплатыуслуг", services);
  Currency change, service_change = Money("8");
  ASSERT_TRUE(doservicepayonchange(change, service_change, Form()));
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"ОплатаУслуги: 8"_s));
  EXPECT_EQ(GenToFloat(Kkm(1).Get(u"сумма")), Money("92"));
  EXPECT_EQ(GenToFloat(Form().Get(u"промежуточныйитог")), Money("92"));
  QStringList sums;
  for (const Value row : Form().Get(u"видыоплаты")) sums << GenString(row.Get(u"сумма"));
  EXPECT_THAT(sums, ElementsAre(u"0"_s, u"92"_s)) << "28 taken: the card's 15 first, then 13 of the cash";
  EXPECT_EQ(GenToFloat(Kkm(1).Get(u"суммаклиента")), Money("92"));
  const auto paid_by = [&](int32_t service) {
    QStringList parts;
    for (const Value row :
         AppDispatch().Call(u"значениестрокивнутр", GenGetItem(services, service).Get(u"видыоплат")))
      parts << GenString(row.Get(u"видоплаты")) + u' ' + GenString(row.Get(u"сумма"));
    return parts;
  };
  EXPECT_THAT(paid_by(0), ElementsAre(u"2 8"_s));
  EXPECT_THAT(paid_by(1), ElementsAre(u"2 7"_s, u"1 13"_s));
}

TEST_F(ClosingPayments, AServiceCostingMoreThanTheChangeStopsTheClosing) {
  const Value services = NewObject(u"таблицазначений");
  for (const QStringView name : {u"Сумма", u"НомерСтрокиВСоставеЧека", u"ВидыОплат"})
    services.Get(u"колонки").Call(u"добавить", name);
  services.Call(u"добавить").Set(u"сумма", 0);
  Form().Set(u"оплатыуслуг", services);
  Form().Set(u"стоимостьуслуги", Money("9"));
  Currency change, service_change = Money("8");
  EXPECT_FALSE(doservicepayonchange(change, service_change, Form()));
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"ОплатаУслуги: 9"_s,
                                              u"Ошибка: Сумма оплаты услуги оказалась больше суммы сдачи"_s));
  EXPECT_EQ(GenToInteger(services.Call(u"количество")), 1);
}

// A prepayment pays the register's prepayment sum, spread over its lines by their sums.
TEST_F(ClosingPayments, APrepaymentSpreadsTheRegistersSumOverItsLines) {
  Kkm(1).Set(u"суммапредоплаты", 50);
  const Value lines = Form().Get(u"составчека");
  for (const QStringView name : {u"суммасоскидкой"})
    if (lines.Get(u"колонки").Call(u"найти", name).IsEmpty()) lines.Get(u"колонки").Call(u"добавить", name);
  for (const auto& [number, sum] : {std::pair{1, "60"}, {2, "40"}}) {
    const Value line = lines.Call(u"добавить");
    line.Set(u"номерстроки", number);
    line.Set(u"номерлуккм", 1);
    line.Set(u"суммасоскидкой", Money(sum));
    Data().Call(u"писатьвремтранзакцию", number * 100, 1, kOmitted, 1, QString(), Money(sum), 1, Money(sum),
                1, QString());
  }
  пересчитатьсуммыпорежимучека(Form());
  EXPECT_EQ(GenToFloat(GenGetItem(lines, 0).Get(u"суммапорежимучека")), Money("0")) << "an ordinary check";
  Form().Set(u"текущийрежимчека", 2);
  пересчитатьсуммыпорежимучека(Form());
  EXPECT_EQ(GenToFloat(GenGetItem(lines, 0).Get(u"суммапорежимучека")), Money("30"));
  EXPECT_EQ(GenToFloat(GenGetItem(lines, 1).Get(u"суммапорежимучека")), Money("20"));
  EXPECT_THAT(Transactions(), ElementsAre(u"100 1 1  60 1 30 1"_s, u"200 1 1  40 1 20 1"_s));
}

// A pay card chosen before the closing is neither chosen again nor shown, and is refused when
// blocked or short of credit.
TEST_F(ClosingPayments, APayCardChosenBeforeIsOnlyChecked) {
  EXPECT_EQ(selectpaycard(Form()), 0) << "no credit pay type";
  Pay({1, 9, 0, Money("300")});
  const auto card = [&](bool blocked, const char* credit) {
    const auto fields = onec::Structure::Make();
    fields->Insert(u"предварительныйвыбор"_s, true);
    fields->Insert(u"картазапрещена"_s, blocked);
    fields->Insert(u"кредит"_s, Money(credit));
    Form().Set(u"платкарта", Value(std::make_shared<onec::CatalogItem>(fields, false, u"Карта"_s)));
  };
  card(false, "500");
  EXPECT_EQ(selectpaycard(Form()), 1);
  card(true, "500");
  EXPECT_EQ(selectpaycard(Form()), -1);
  card(false, "299.99");
  EXPECT_EQ(selectpaycard(Form()), -1);
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"Ошибка: 152"_s));
  Form().Set(u"этовозвратпономеру", true);
  EXPECT_EQ(selectpaycard(Form()), 1) << "a return by number takes the card it has";
}

// Without a card the cashier chooses one among the credit cards, each shown by its name as it is, or
// by its code when it has none; no card chosen, or none to choose, refuses the check unless a
// credit payment may go without a card.
TEST_F(ClosingPayments, ThePayCardIsChosenAmongTheCreditCards) {
  Pay({1, 9, 0, Money("300")});
  EXPECT_EQ(selectpaycard(Form()), -1);
  const Value cards = NewObject(u"массив");
  for (const auto& [code, name] : {std::pair{u" 12 ", u""}, {u"7", u" Золотая "}})
    cards.Call(u"добавить", NewObject(u"структура", u"код, наименование", QString::fromUtf16(code),
                                      QString::fromUtf16(name)));
  Data().Set(u"получитькредитныекарты", cards);
  stand_->AnswerNext(-1);
  EXPECT_EQ(selectpaycard(Form()), -1);
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"Ошибка: 150"_s, u"Вопрос: Выбор чека: 12;  Золотая "_s));
  EXPECT_EQ(GenToInteger(stand_->SharedObject(u"Регистрация.ФормаВыбораНомер1"_s).Get(u"типформы")), 11);
  Form().Set(u"текущийрежимчека", 3);
  Data().Set(u"запретитьоплатукредитабезплатежнойкарты", false);
  stand_->AnswerNext(-1);
  EXPECT_EQ(selectpaycard(Form()), 0) << "a credit payment may go without a card";
}

// With the card's details to be shown, the chosen card is shown in its form, as blocked or not, and
// is taken only when the cashier accepts it and it is not blocked.
TEST_F(ClosingPayments, TheChosenPayCardIsShownBeforeItIsTaken) {
  Data().Set(u"показыватьреквизитыкарты", true);
  Pay({1, 9, 0, Money("300")});
  const Value cards = NewObject(u"массив");
  for (const auto& [code, blocked] : {std::pair{u"12", false}, {u"13", true}})
    cards.Call(u"добавить",
               NewObject(u"структура", u"код, наименование, кредит, картазапрещена", QString::fromUtf16(code),
                         u"Карта "_s + QString::fromUtf16(code), Money("500"), blocked));
  Data().Set(u"получитькредитныекарты", cards);
  const Value fields = NewObject(u"структура", u"режимотображения, карта", -1, Value());
  const auto details = std::make_shared<onec::Overrides>(fields);
  QString accepted;
  details->Add(u"открытьмодально"_s, [&](Args) { return Variant(accepted); });
  stand_->ShareObject(u"ОбщаяФорма.ПросмотрКредитнойКарты"_s, Variant(ObjectPtr(details)));
  struct Case {
    int32_t chosen;
    const char16_t* answer;
    int32_t result;
    int32_t shown_as;
  } const kCases[] = {{0, u"Нет", -1, 0}, {1, u"Да", -1, 1}, {0, u"Да", 1, 0}};
  for (const Case& c : kCases) {
    Form().Set(u"платкарта", Value());
    accepted = QString::fromUtf16(c.answer);
    stand_->AnswerNext(c.chosen);
    EXPECT_EQ(selectpaycard(Form()), c.result) << c.chosen << " " << accepted.toStdString();
    EXPECT_EQ(GenToInteger(fields.Get(u"режимотображения")), c.shown_as) << c.chosen;
    EXPECT_EQ(GenString(fields.Get(u"карта").Get(u"код")), c.chosen == 0 ? u"12" : u"13");
  }
}

// A seller per line: the line and its seller's transaction take the one seller there is; choosing
// the same seller again writes nothing.
TEST_F(ClosingPayments, TheOnlySellerIsTakenForTheCurrentLine) {
  setassistant(Form());
  EXPECT_THAT(Transactions(), IsEmpty()) << "no current line";
  const Value line = Form().Get(u"составчека").Call(u"добавить");
  line.Set(u"номерстроки", 3);
  line.Set(u"секция", 2);
  line.Set(u"номерлуккм", 1);
  Form().Get(u"элтсоставчека").Set(u"текущаястрока", line);
  setassistant(Form());
  EXPECT_EQ(GenString(line.Get(u"продавец")), u"007");
  EXPECT_EQ(GenString(Form().Get(u"продавец")), u"007");
  EXPECT_THAT(Transactions(), ElementsAre(u"302 90 2 007 0 0 0 1"_s));
  Form().Set(u"продавец", QString());
  setassistant(Form());
  EXPECT_EQ(GenString(Form().Get(u"продавец")), u"");
  EXPECT_EQ(Transactions().size(), 1);
}

// The payment manager with a bonus module that answers the most it allows on the check: `allowed`
// (in hundredths, as the module answers it), or the failure of the query.
class BonusManager final : public Dispatch {
 public:
  Variant allowed;
  int query = 1;

  std::optional<DispId> FindMember(QStringView name) override {
    for (size_t i = 0; i < std::size(kNames); ++i)
      if (name.compare(kNames[i], Qt::CaseInsensitive) == 0) return static_cast<DispId>(i + 1);
    return std::nullopt;
  }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    const QString name = kNames[id - 1].toString();
    if (name == u"getpaytypeindex") return Variant(3);
    if (name == u"getmaxpayamountoncheckallow") return Variant(args[0].ToInt() == 3 ? 1 : 0);
    if (name == u"clearpays" || name == u"cleargoods" || name == u"addgood") return Variant();
    if (name == u"lasterrormsg") return Variant(u"Модуль не ответил"_s);
    if (name == u"getmaxpayamountoncheck") {
      if (query != 0) properties_[u"amount"_s] = allowed;
      return Variant(query);
    }
    if (kind == InvokeKind::kPut) properties_[name] = args.back();
    return properties_[name];
  }

 private:
  static constexpr QStringView kNames[] = {u"getpaytypeindex",
                                           u"getmaxpayamountoncheckallow",
                                           u"clearpays",
                                           u"getmaxpayamountoncheck",
                                           u"paytype",
                                           u"cardnumber",
                                           u"cardinputtype",
                                           u"amount",
                                           u"cashnumber",
                                           u"checknumber",
                                           u"rrn",
                                           u"authcode",
                                           u"discountamount",
                                           u"cleargoods",
                                           u"addgood",
                                           u"lasterrormsg"};
  std::map<QString, Variant> properties_;
};

// A return by the sold check's number with a bonus pay type: the bonus takes what the manager
// allows, and the other pay types take up the difference from the last of them to the first.
TEST_F(ClosingPayments, AReturnsBonusPayTypeTakesWhatTheManagerAllows) {
  const auto manager = std::make_shared<BonusManager>();
  const Variant shared{ObjectPtr(manager)};
  stand_->ShareObject(u"МенеджерОплат"_s, shared);
  Data().Set(u"дисконтнобонусныйпроцессинг", 5);
  Form().Set(u"этовозвратпономеру", true);
  Form().Set(u"типчека_продажа", false);
  Form().Set(u"дисконтнобонусныйпроцессинг_кодкарты", Value());
  Form().Get(u"видыоплаты").Get(u"колонки").Call(u"добавить", u"ОригСуммаВозврата");
  const Value line = Form().Get(u"составчека").Call(u"добавить");
  line.Set(u"номерлуккм", 1);
  Kkm(1).Set(u"суммабезскидки", 300);
  Kkm(1).Set(u"суммаскидкипокупок", 0);
  Kkm(1).Set(u"суммаскидки", 0);
  Kkm(1).Set(u"дисконтнобонуснаякарта", NewObject(u"структура", u"RRN, AuthCode", u"77"_s, u"A1"_s));
  for (const auto& [kind, bank, sum] : {std::tuple{7, 5, "100"}, {2, 1, "50"}, {1, 0, "150"}})
    Pay({1, kind, kind, Money(sum), bank}).Get(u"строкаво").Set(u"оригсуммавозврата", Money(sum));
  const auto sums = [&] {
    QStringList shown;
    for (const Value row : Form().Get(u"видыоплаты")) shown << GenString(row.Get(u"сумма"));
    return shown;
  };
  ASSERT_TRUE(требуетсяперерастпределитьсуммыво(Form()));

  // No bonus at all: the bonus pay type keeps the sum it had.
  manager->allowed = 0;
  shared.Set(u"discountamount", -1);
  ASSERT_TRUE(перераспределитьсуммыво(Form()));
  EXPECT_THAT(sums(), ElementsAre(u"100"_s, u"50"_s, u"150"_s));

  shared.Set(u"discountamount", 0);
  manager->allowed = Money("-28000");
  ASSERT_TRUE(перераспределитьсуммыво(Form()));
  EXPECT_THAT(sums(), ElementsAre(u"280"_s, u"20"_s, u"0"_s)) << "the cash first, then the card";
  EXPECT_EQ(shared.Get(u"checknumber"), Data().Get(u"номерчека"));
  EXPECT_EQ(shared.Get(u"rrn").ToText(), u"77");

  manager->allowed = Money("-13000");
  ASSERT_TRUE(перераспределитьсуммыво(Form()));
  EXPECT_THAT(sums(), ElementsAre(u"130"_s, u"50"_s, u"120"_s)) << "each starts again from the sold sums";

  // A failed query stops with the manager's error.
  manager->query = 0;
  EXPECT_FALSE(перераспределитьсуммыво(Form()));
  EXPECT_THAT(stand_->Messages(), testing::Contains(u"Ошибка: Модуль не ответил"_s));

  Form().Set(u"этовозвратпономеру", false);
  EXPECT_FALSE(требуетсяперерастпределитьсуммыво(Form()));
}

// A certificate the closed check sold is made or filled in the store, one it returned is given back
// as spent in part or not; a kind that is not looked up on sale leaves the store alone.
TEST_F(ClosingPayments, ACertificateSoldOrReturnedIsActivatedInTheStore) {
  const struct {
    bool sale;
    int32_t way;
    const char* stored;  // "code nominal rest", or none
    const char* barcode;
    const char* asked;  // what the store is asked, or nothing
  } kCases[] = {
      {true, 1, nullptr, "", "СоздатьСертификат: 1 2400000000013 1000 1000 0"},
      {true, 1, nullptr, "2400000000020", "СоздатьСертификат: 1 2400000000020 1000 1000 0"},
      {true, 1, "C1 0 0", "", "ИзменитьСертификат: 1 C1 Неопределено 0 1000/1000"},
      {true, 1, "C1 1000 1000", "", "ИзменитьСертификат: 1 C1 Неопределено 0 Неопределено"},
      {false, 1, "C1 1000 400", "", "ИзменитьСертификат: 1 C1 0 1"},
      {false, 1, "C1 1000 1000", "", "ИзменитьСертификат: 1 C1 Неопределено -1"},
      {false, 1, nullptr, "", "ИзменитьСертификат: 1 2400000000013 Неопределено -1"},
      {true, 0, nullptr, "", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.asked ? c.asked : "nothing");
    Form().Set(u"типчека_продажа", c.sale);
    Value line = NewObject(u"структура", u"Штрихкод", u"2400000000013"_s);
    Value stored;
    if (c.stored) {
      const QStringList parts = QString::fromUtf8(c.stored).split(u' ');
      stored = NewObject(u"структура", u"Код, Номинал, Остаток", parts[0], Money(parts[1].toLatin1()),
                         Money(parts[2].toLatin1()));
    }
    Value certificate =
        NewObject(u"структура", u"ВидСертификата, Сертификат, Штрихкод, Номинал",
                  NewObject(u"структура", u"Код, СпособПоискаСертификатаПриПродаже", 1, c.way), stored,
                  QString::fromUtf8(c.barcode), Money("1000"));
    Value form = Form();
    const qsizetype before = stand_->Messages().size();
    активироватьсертификат(line, certificate, form);
    const QStringList asked = stand_->Messages().mid(before);
    if (c.asked)
      EXPECT_THAT(asked, ElementsAre(QString::fromUtf8(c.asked)));
    else
      EXPECT_THAT(asked, IsEmpty());
  }
}

// Certificates tied to a pay type fall by as much as the pay type fell below its sold sum.
TEST_F(ClosingPayments, CertificatesFallWithTheirPayType) {
  const Value columns = Form().Get(u"видыоплаты").Get(u"колонки");
  columns.Call(u"добавить", u"ОригСуммаВозврата");
  Pay({1, 4, 0, Money("70")}).Get(u"строкаво").Set(u"оригсуммавозврата", Money("100"));
  Pay({1, 5, 0, Money("50")}).Get(u"строкаво").Set(u"оригсуммавозврата", Money("50"));
  const Value certificates = NewObject(u"таблицазначений");
  for (const QStringView name : {u"Сумма", u"СтрокаВидаОплаты"})
    certificates.Get(u"колонки").Call(u"добавить", name);
  for (const auto& [kind, sum] : {std::pair{0, "20"}, {0, "20"}, {1, "50"}}) {
    const Value row = certificates.Call(u"добавить");
    row.Set(u"сумма", Money(sum));
    row.Set(u"строкавидаоплаты", GenGetItem(Form().Get(u"видыоплаты"), kind));
  }
  Form().Set(u"сертификаты", certificates);
  EXPECT_TRUE(корректироватьсуммыоплатысертификатами(Form()));
  QStringList sums;
  for (const Value row : certificates) sums << GenString(row.Get(u"сумма"));
  EXPECT_THAT(sums, ElementsAre(u"0"_s, u"10"_s, u"50"_s));
}

}  // namespace
}  // namespace tillon::cashier
