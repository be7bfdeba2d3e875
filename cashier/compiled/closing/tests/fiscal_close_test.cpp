// The fiscal close of a check on the stand's register: what the paper shows, what the register
// counted, and what the check keeps of it.
#include "cashier/compiled/closing/tests/fiscal_close_fixture.h"

namespace tillon::cashier {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST_F(FiscalClose, ACashSaleIsRegisteredAsOneSaleAndClosedWithItsChange) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Sell(2, u"Сторно молоко"_s, Currency(30), 2);
  Sell(3, u"Молоко"_s, Currency(89));
  Pay(1, Currency(200));
  int32_t mode = 0;
  ASSERT_TRUE(closecheck_closefiscalcheck_бул(kkm_, mode, false, Form()));
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(State().shift_sums[0], Currency(189)) << "the register's total is the check's";
  EXPECT_THAT(State().paper, Contains(u"ИТОГ 189"_s));
  EXPECT_THAT(State().paper, Contains(u"СДАЧА 11"_s));
  EXPECT_THAT(stand_->Messages(), Contains(u"ФайлЗакрытияЧека: 1"_s));
  EXPECT_EQ(GenString(kkm_.value().Get(u"qrкодчека")), u"") << "a register without a fiscal drive has no QR";
}

// The fiscal data read after the close: the QR text of the check, with the fiscal sign's leading
// zeros dropped, and the register's transaction 54 with the document's details and the buyer.
TEST_F(FiscalClose, TheFiscalDocumentAfterTheCloseGivesTheQrAndTheFiscalData) {
  Data().Set(u"каждаяпозициякакотдельнаярегистрация", true);
  Form().Set(u"получитьданныепокупателя", u"buyer@example.org"_s);
  Sell(1, u"Хлеб"_s, Money("1234.5"));
  Pay(1, Money("1234.5"));
  FiscalDataRows(Money("1234.5"));
  Data().Call(u"начатьизменениевременныхтранзакций");
  int32_t mode = 0;
  ASSERT_TRUE(closecheck_closefiscalcheck_бул(kkm_, mode, false, Form()))
      << stand_->Messages().join(u"\n"_s).toStdString();
  // What the register's fiscal drive keeps of the check's document, its sign without the zeros
  // in front.
  const int32_t document = State().documents;
  ASSERT_TRUE(State().fiscal_documents.contains(document));
  const onec::FiscalDocument& kept = State().fiscal_documents.at(document);
  QString sign = kept.sign;
  while (sign.size() > 1 && sign.startsWith(u'0')) sign.remove(0, 1);
  EXPECT_EQ(GenString(kkm_.value().Get(u"qrкодчека")),
            u"t=%1&s=1234.50&fn=9999078900001234&i=%2&fp=%3&n=1"_s.arg(kept.time).arg(document).arg(sign));
  EXPECT_EQ(GenString(Data().Call(u"получитьвремтранзакцию", 99900000 + 1).Get(u"кодтовара")),
            u"%1|%2|9999078900001234|%3|buyer@example.org"_s.arg(document).arg(sign, kept.time));
}

// A register of the fiscal-data rows closes the check for the sum of its positions. When it cannot
// give the fiscal document after the close, the check is still closed: its error is shown, and
// neither a QR text nor the fiscal data after the close are kept.
TEST_F(FiscalClose, AFiscalDocumentThatCannotBeReadLeavesTheCloseDoneWithoutItsData) {
  Data().Set(u"каждаяпозициякакотдельнаярегистрация", true);
  Sell(1, u"Хлеб"_s, Currency(100));
  Pay(1, Currency(100));
  FiscalDataRows(Currency(100));
  kkm_setparam(kkm_, u"ФДУтерян"_s, true);
  Data().Call(u"начатьизменениевременныхтранзакций");
  int32_t mode = 0;
  ASSERT_TRUE(closecheck_closefiscalcheck_бул(kkm_, mode, false, Form()))
      << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(State().shift_sums[0], Currency(100));
  EXPECT_EQ(GenString(kkm_.value().Get(u"qrкодчека")), u"");
  const QString fiscal = GenString(Data().Call(u"получитьвремтранзакцию", 99900000 + 1).Get(u"кодтовара"));
  EXPECT_THAT(fiscal.toStdString(), HasSubstr("||")) << "the data written before the close stay as they were";
}

// The receipt, the journal and the register's total agree: the payments less the change are the
// check's sum.
TEST_F(FiscalClose, TheRegistersTransactionsFollowItsReceipt) {
  Data().Set(u"алгоритмзакрытиячека", 1);
  Sell(1, u"Хлеб"_s, Currency(100));
  Sell(2, u"Молоко"_s, Currency(89));
  Pay(1, Currency(200));
  int32_t mode = 0;
  ASSERT_TRUE(closecheck_closefiscalcheck_бул(kkm_, mode, false, Form()));
  ClosingRun run{.form = Form(), .mode = mode};
  ASSERT_TRUE(run.WriteRegisterTransactions(kkm_));
  EXPECT_THAT(State().paper, Contains(u"ИТОГ 189"_s));
  EXPECT_THAT(State().paper, Contains(u"СДАЧА 11"_s));
  EXPECT_THAT(Journal(), ElementsAre(u"40 11 1 200"_s, u"55   189"_s))
      << "the cash payment keeps its change, the check its sum";
  EXPECT_EQ(stand_->GetShop().changing_transactions, 1) << "a change stays open for the next register";
}

// The register closes the check and its transactions are written; run again, the closed register
// is passed over.
TEST_F(FiscalClose, ACheckIsClosedOnceAcrossRetries) {
  Data().Set(u"алгоритмзакрытиячека", 1);
  Sell(1, u"Хлеб"_s, Currency(100));
  Sell(2, u"Молоко"_s, Currency(89));
  Pay(1, Currency(200));
  ClosingRun run{.form = Form(), .kkm_table = OneRegisterTable()};
  ASSERT_TRUE(run.CloseOnRegisters());
  const QStringList paper = State().paper;
  EXPECT_EQ(paper.count(u"ИТОГ 189"_s), 1);
  EXPECT_EQ(Journal().size(), 2);

  ClosingRun retry{.form = Form(), .kkm_table = OneRegisterTable()};
  ASSERT_TRUE(retry.CloseOnRegisters());
  EXPECT_EQ(State().paper, paper) << "nothing is printed again";
  EXPECT_EQ(Journal().size(), 2) << "nothing is written again";
}

// The register closed the check and then lost its link: the close finishes the printing and
// writes the transactions, and the paper holds one receipt.
TEST_F(FiscalClose, ALinkLostAfterTheCloseLeavesOneReceipt) {
  Data().Set(u"алгоритмзакрытиячека", 1);
  Sell(1, u"Хлеб"_s, Currency(100));
  Pay(1, Currency(100));
  int32_t mode = 0;
  ASSERT_TRUE(closecheck_closefiscalcheck_бул(kkm_, mode, false, Form()));
  kkm_.value().Set(u"чекзакрыт", false);  // the answer never came back
  Form().Set(u"статуспослепотерисвязи", 1);
  ClosingRun run{.form = Form(), .kkm_table = OneRegisterTable()};
  ASSERT_TRUE(run.CloseOnRegisters()) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_EQ(State().paper.count(u"ИТОГ 100"_s), 1);
  EXPECT_EQ(State().shift_sums[0], Currency(100)) << "the register counted the check once";
  EXPECT_THAT(Journal(), ElementsAre(u"40 0 1 100"_s, u"55   100"_s));
}

TEST_F(FiscalClose, ANormalCompletionEmptiesTheCheckAndConfirmsItsPayments) {
  Data().Set(u"алгоритмзакрытиячека", 1);
  Sell(1, u"Хлеб"_s, Currency(100));
  Pay(1, Currency(100));
  ClosingRun run{.form = Form(), .kkm_table = OneRegisterTable()};
  ASSERT_TRUE(run.CloseOnRegisters());
  ЧекПродажиВозврата() = Value(1);
  run.Complete();
  EXPECT_TRUE(run.result);
  EXPECT_EQ(GenToInteger(Form().Get(u"составчека").Call(u"Количество")), 0);
  EXPECT_EQ(GenToInteger(Form().Get(u"видыоплаты").Call(u"Количество")), 0);
  EXPECT_TRUE(ЧекПродажиВозврата().IsEmpty());
  EXPECT_THAT(stand_->Messages(), Contains(u"ПодтверждениеОплаты"_s));
}

// A cancelled check: the register that did not close it keeps its number and a cancellation in
// the journal, and the check is emptied.
TEST_F(FiscalClose, ACancelledCompletionWritesTheCancellationOfEachOpenRegister) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Data().Call(u"начатьизменениевременныхтранзакций");
  kkm_.value().Set(u"номерчека", 12);
  ClosingRun run{.form = Form(), .mode = static_cast<int32_t>(CloseMode::kCancelled)};
  run.Complete();
  EXPECT_TRUE(run.result);
  EXPECT_THAT(Journal(), ElementsAre(u"56 0 0 -100"_s));
  EXPECT_EQ(GenToInteger(Form().Get(u"составчека").Call(u"Количество")), 0);
  EXPECT_THAT(stand_->Messages(), testing::Not(Contains(u"ПодтверждениеОплаты"_s)));
}

// The cashier cancels a check that the register has begun: the register cancels it, the journal
// keeps the cancellation, and the check is empty.
TEST_F(FiscalClose, CancellingACheckCancelsItOnTheRegister) {
  Sell(1, u"Хлеб"_s, Currency(100));
  kkm_.value().Set(u"номерчека", 12);
  ASSERT_TRUE(State().check_open);
  int32_t mode = static_cast<int32_t>(CloseMode::kCancelled);
  EXPECT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(State().shift_sums[0], Currency(0));
  EXPECT_THAT(Journal(), ElementsAre(u"56 0 0 -100"_s));
  EXPECT_EQ(GenToInteger(Form().Get(u"составчека").Call(u"Количество")), 0);
  EXPECT_EQ(GenToInteger(Form().Get(u"режим")), 3);
}

// A check put aside: the register that began it cancels it, and it keeps the deferred check's
// number and its barcode with the check digit.
TEST_F(FiscalClose, DeferringACheckGivesTheRegisterItsNumberAndBarcode) {
  Sell(1, u"Хлеб"_s, Currency(100));
  int32_t mode = static_cast<int32_t>(CloseMode::kDeferred);
  EXPECT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(GenToInteger(kkm_.value().Get(u"номерчека")), 7);
  EXPECT_EQ(GenString(kkm_.value().Get(u"штрихкодотложенногочека")), u"0000000000079");
  EXPECT_EQ(GenToInteger(Form().Get(u"режим")), 2);
  EXPECT_THAT(Journal(), ElementsAre()) << "a deferred check is not written";
}

// With the whole check printed at its close, a check put aside prints its live lines numbered
// afresh, a line printing nothing taking no number, and its barcode is the prefix when it reads as a number,
// the check number padded to twelve digits and the check digit; without a number of its own it takes the one
// after the last.
TEST_F(FiscalClose, ADeferredCheckPrintedAtTheClosePrintsItsLinesAndTakesItsBarcode) {
  struct Case {
    const char16_t* prefix;
    int32_t number;
    const char16_t* barcode;
    int32_t kept;
  };
  for (const Case& c : {Case{u"22", 57, u"2200000000576", 57}, Case{u"AB", 57, u"0000000000574", 57},
                        Case{u" ", 0, u"0000000000420", 42}}) {
    SCOPED_TRACE(QString::fromUtf16(c.prefix).toStdString());
    Data().Set(u"печататькаждуюстроку", 2);
    Data().Set(u"префиксшкотложенногочека", QString::fromUtf16(c.prefix));
    Data().Set(u"номерчека", c.number);
    const auto end = stand_->GetShop().journal->AddRow();
    (*end)[u"ТипТранзакции"] = 55;
    (*end)[u"НомерЧека"] = 41;
    kkm_.value().Set(u"номерчека", 0);
    kkm_.value().Set(u"штрихкодотложенногочека", QString());
    Form().Get(u"составчека").Call(u"Очистить");
    Sell(1, u"Хлеб"_s, Currency(100));
    Sell(2, u"Молоко"_s, Currency(89), 2);
    Sell(3, u"Сыр"_s, Currency(300));
    GenGetItem(Form().Get(u"составчека"), 1).Set(u"порядковыйномер", 9);
    ASSERT_TRUE(State().check_open);

    EXPECT_TRUE(doclosechecknofiscal_бул(static_cast<int32_t>(CloseMode::kDeferred), Form()));
    EXPECT_EQ(GenString(kkm_.value().Get(u"штрихкодотложенногочека")), QString::fromUtf16(c.barcode));
    EXPECT_EQ(GenToInteger(kkm_.value().Get(u"номерчека")), c.kept);
    const Value lines = Form().Get(u"составчека");
    // Without a template a line's block is empty, and the running number stays.
    EXPECT_EQ(GenToInteger(GenGetItem(lines, 0).Get(u"порядковыйномер")), 1);
    EXPECT_EQ(GenToInteger(GenGetItem(lines, 1).Get(u"порядковыйномер")), 9)
        << "a cancelled line keeps its own";
    EXPECT_EQ(GenToInteger(GenGetItem(lines, 2).Get(u"порядковыйномер")), 1);
    EXPECT_FALSE(State().check_open);
    EXPECT_EQ(GenToInteger(Form().Get(u"режим")), 2);
  }
}

TEST(DeferredCheckPrinting, FollowsTheSettingAndTheCashier) {
  const auto stand = onec::Stand::FromJson(kShop);
  SetConnection(Value(stand->Connection()));
  struct Case {
    int32_t setting;
    bool not_printed;
    const char16_t* answer;
    bool printed;
  };
  for (const Case& c :
       {Case{0, false, nullptr, true}, Case{0, true, nullptr, false}, Case{1, false, nullptr, false},
        Case{2, true, nullptr, true}, Case{3, false, u"Да", true}, Case{3, false, u"Нет", false},
        Case{7, true, nullptr, true}}) {
    DataModule::Get().value().Set(u"отключениепечати_печатьотложенныхчеков", c.setting);
    DataModule::Get().value().Set(u"непечататьотложенныечеки", c.not_printed);
    if (c.answer) stand->AnswerNext(QString::fromUtf16(c.answer));
    EXPECT_EQ(разрешенапечатьотложенныхчеков_бул(Value()), c.printed) << c.setting;
  }
  SetConnection({});
}

// How the buyer gets the check, by the settings: whether the cashier is asked, whether the
// register prints, and what the buyer's data become.
TEST_F(FiscalClose, TheBuyersDataDecideWhetherTheRegisterPrints) {
  const struct {
    int enter, ask, paper;
    const char* buyer;
    const char* answer;  // to the paper question, when it is asked
    bool result, printing_off;
    const char* question;
  } kCases[] = {
      {0, 0, 3, "buyer@mail.ru", nullptr, true, true, nullptr},
      {0, 2, 3, "buyer@mail.ru", "Да", true, false, "Чек будет отправлен на почту: buyer@mail.ru"},
      {0, 2, 3, "buyer@mail.ru", "Нет", true, true, "Чек будет отправлен на почту: buyer@mail.ru"},
      {0, 0, 3, "+7 900 123-45-67", nullptr, true, false, nullptr},
      {0, 0, 2, "+7 900 123-45-67", nullptr, true, true, nullptr},
      {0, 3, 0, "", "Отмена", false, false, "Данные покупателя не указаны."},
      {0, 1, 1, "+79001234567", nullptr, true, true, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.buyer);
    Data().Set(u"вводданныхпокупателяпередзакрытиемчека", c.enter);
    Data().Set(u"отключениепечати_задаватьвопрос", c.ask);
    Data().Set(u"отключениепечатиначековойленте", c.paper);
    Form().Set(u"получитьданныепокупателя", QString::fromUtf8(c.buyer));
    // An earlier attempt switched printing off: each decision starts with it on again.
    Form().Set(u"печатьнаккмотключена", true);
    if (c.answer) stand_->AnswerNext(QString::fromUtf8(c.answer));
    const qsizetype shown = stand_->Messages().size();
    EXPECT_EQ(getcustomerdata_бул(Form()), c.result);
    EXPECT_EQ(GenToBoolean(Form().Get(u"печатьнаккмотключена")), c.printing_off);
    const QString asked = stand_->Messages().mid(shown).join(u'\n');
    if (c.question)
      EXPECT_THAT(asked.toStdString(), HasSubstr(c.question));
    else
      EXPECT_THAT(asked.toStdString(), Not(HasSubstr("Нужен бумажный чек?")));
  }
}

TEST_F(FiscalClose, WithoutDataAndPaperTheDefaultAddressGetsTheCheck) {
  Data().Set(u"отключениепечатиначековойленте", 4);
  Data().Set(u"отключениепечати_почтапоумолчанию", u"checks@shop.ru"_s);
  EXPECT_TRUE(getcustomerdata_бул(Form()));
  EXPECT_EQ(GenString(Form().Get(u"получитьданныепокупателя")), u"checks@shop.ru");
  EXPECT_TRUE(GenToBoolean(Form().Get(u"печатьнаккмотключена")));

  // All three settings off: nothing is asked and printing stays as it was.
  Data().Set(u"отключениепечатиначековойленте", 0);
  EXPECT_TRUE(getcustomerdata_бул(Form()));
  EXPECT_TRUE(GenToBoolean(Form().Get(u"печатьнаккмотключена")));
}

// The buyer's contact goes onto the check's discount card as the shop says, as the form cleans it
// up, and each change is a transaction of type 121; the default address never goes onto a card.
TEST_F(FiscalClose, TheBuyersContactIsKeptOnTheDiscountCard) {
  const auto card = [&](const char* phone, const char* email) {
    const auto fields = onec::Structure::Make();
    for (const auto& [name, value] :
         std::vector<std::pair<QString, Variant>>{{u"код"_s, u"2400000000013"_s},
                                                  {u"накопление"_s, 0},
                                                  {u"количествочеков"_s, 3},
                                                  {u"суммабонуса"_s, Money("12.50")},
                                                  {u"наименование"_s, u"Карта"_s},
                                                  {u"номертелефона"_s, QString::fromUtf8(phone)},
                                                  {u"адресэлектроннойпочты"_s, QString::fromUtf8(email)},
                                                  {u"текстдлячека"_s, QString()},
                                                  {u"картазапрещена"_s, false},
                                                  {u"невестинакопление"_s, false},
                                                  {u"схемасообщений"_s, Variant()},
                                                  {u"типкарты"_s, 0},
                                                  {u"использоватькакплатежную"_s, false},
                                                  {u"деньрождения"_s, Variant()},
                                                  {u"группы"_s, Variant()}})
      fields->Insert(name, value);
    const Value made(Variant(std::make_shared<onec::CatalogItem>(fields, false, u"Дисконтные карты"_s)));
    Form().Set(u"дисконтнаякарта", made);
    return made;
  };
  const auto changes = [&] {
    QStringList shown;
    for (const QString& message : stand_->Messages())
      if (message.startsWith(u"ИзменениеДисконтнойКарты")) shown << message;
    return shown;
  };
  Data().Set(u"отключениепечати_почтапоумолчанию", u"checks@shop.ru"_s);

  Data().Set(u"сохранятьданныепокупателявдк", 1);
  Form().Set(u"получитьданныепокупателя", u"+7 900 123-45-67"_s);
  Value kept = card("", "buyer@mail.ru");
  EXPECT_TRUE(getcustomerdata_бул(Form()));
  EXPECT_EQ(GenString(kept.Get(u"номертелефона")), u"+79001234567");
  EXPECT_THAT(changes(),
              ElementsAre(u"ИзменениеДисконтнойКарты: 2400000000013 +79001234567 buyer@mail.ru"_s));
  EXPECT_THAT(Journal(), ElementsAre(u"121 12,5 1 3"_s));
  Form().Set(u"получитьданныепокупателя", u"other@mail.ru"_s);
  EXPECT_TRUE(getcustomerdata_бул(Form()));
  EXPECT_EQ(GenString(kept.Get(u"адресэлектроннойпочты")), u"buyer@mail.ru") << "only empty fields";

  // Replacing: the same telephone however it is written is no change; another one is.
  Data().Set(u"сохранятьданныепокупателявдк", 2);
  kept = card("+79001234567", "");
  updatedc(Form(), kept, u"+7 900 123 45 67"_s);
  updatedc(Form(), kept, u"checks@shop.ru"_s);
  EXPECT_EQ(changes().size(), 1);
  updatedc(Form(), kept, u"+7 900 765-43-21"_s);
  EXPECT_EQ(GenString(kept.Get(u"номертелефона")), u"+79007654321");
  EXPECT_EQ(changes().size(), 2);
  EXPECT_EQ(Journal().size(), 2);
}

// The bank declines the card part: the check stays open on the register with its lines, nothing is
// charged, and the closing says so.
TEST_F(FiscalClose, ABankDeclineLeavesTheCheckOpen) {
  PayByCard(u"4000111122223333"_s, 500);
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Pay(2, Currency(100));
  int32_t mode = 0;
  stand_->AnswerNext(Currency(0));
  EXPECT_FALSE(closecheck(mode, Form()));
  EXPECT_THAT(stand_->Messages(), Contains(u"ОтказБанка: 100 ОТКАЗАНО: НЕДОСТАТОЧНО СРЕДСТВ"_s));
  EXPECT_TRUE(State().check_open);
  EXPECT_EQ(GenToInteger(Form().Get(u"составчека").Call(u"Количество")), 1);
  EXPECT_FALSE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  EXPECT_EQ(desk_.Call(u"Balance", u"4000111122223333"_s).ToInt(), 500);
  EXPECT_TRUE(Data().Call(u"получитьвремтранзакцию", 90010100).Call(u"Пустая").ToBool())
      << "no pay-type transaction is left behind";
  EXPECT_EQ(onec::PaymentManagerBehind(manager_).Call(u"Done").ToInt(), 1);
}

// A cash sale closed by the closing's normal road on one register: the register's receipt, its
// totals and the journal agree, and the payment less the change is the check's total.
TEST_F(FiscalClose, ACashSaleClosesWithItsChange) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Sell(2, u"Молоко"_s, Currency(89));
  Form().Set(u"промежуточныйитог", Currency(189));
  Form().Set(u"суммабезскидки", Currency(189));
  Pay(1, Currency(200));
  EmptyTaxes();
  int32_t mode = 0;
  stand_->AnswerNext(Currency(11));
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_EQ(mode, 0);
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(State().shift_sums[0], Currency(189));
  EXPECT_THAT(State().paper, Contains(u"СДАЧА 11"_s));
  EXPECT_THAT(Journal(), Contains(u"40 11 1 200"_s)) << Journal().join(u"\n"_s).toStdString();
  EXPECT_THAT(stand_->Messages(), Not(Contains(u"ТоварныйЧек"_s))) << "no goods check was asked for";
}

// A check with a discount card whose bonuses pay part of it closes once the card is verified: the
// card's message goes on the paper and the card counts the check once.
TEST_F(FiscalClose, AVerifiedDiscountCardsCheckCarriesItsMessage) {
  Data().Set(u"верифицироватьприснятиибонусов", true);
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Form().Set(u"суммабезскидки", Currency(100));
  Pay(1, Currency(100));
  GenGetItem(Form().Get(u"видыоплаты"), 0).Get(u"строкакэш").Set(u"автоматическоеиспользование", 1);
  EmptyTaxes();
  const Value messages = NewObject(u"ТаблицаЗначений");
  for (const QStringView column : {u"Сумма", u"КоличествоЧеков", u"ТекстДляЭкрана", u"ТекстДляЧека"})
    messages.Get(u"Колонки").Call(u"Добавить", column);
  const Value message = messages.Call(u"Добавить");
  for (const auto& [name, value] : {std::pair<QStringView, Value>{u"сумма", 500},
                                    {u"количествочеков", 0},
                                    {u"текстдляэкрана", u"500 набрано"_s},
                                    {u"текстдлячека", u"Вы набрали 500"_s}})
    message.Set(name, value);
  const auto fields = onec::Structure::Make();
  for (const auto& [name, value] : {std::pair<QString, Variant>{u"код"_s, u"77"_s},
                                    {u"накопление"_s, Currency(450)},
                                    {u"количествочеков"_s, 4},
                                    {u"невестинакопление"_s, false},
                                    {u"суммабонуса"_s, Currency(0)},
                                    {u"сообщения"_s, messages}})
    fields->Insert(name, value);
  Form().Set(u"дисконтнаякарта", Value(std::make_shared<onec::CatalogItem>(fields, false, u"Карта 77"_s)));
  int32_t mode = 0;
  stand_->AnswerNext(Currency(0));
  stand_->AnswerNext(true);
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_THAT(State().paper, Contains(u"Вы набрали 500"_s));
  EXPECT_EQ(stand_->Messages().count(u"ИзменитьДисконтнуюКарту: 77, 550, 5, 0"_s), 1)
      << stand_->Messages().join(u"\n"_s).toStdString();
}

// A check paid in part on credit: the cashier chooses the pay card; one short of credit is refused
// before anything is paid, and with the other the check closes and the card's credit falls by the
// credit part once.
TEST_F(FiscalClose, TheCreditPartGoesOnTheChosenPayCardOnce) {
  Data().Set(u"выбиратькредитнуюкарту", 9);
  const Value credit = Form().Get(u"общийкэшвидовоплаты").Call(u"Добавить");
  credit.Set(u"ВидОплаты", 9);
  credit.Set(u"номероплатывккм", 4);  // the register takes credit as a postpayment
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Form().Set(u"суммабезскидки", Currency(100));
  Pay(1, Currency(60));
  Pay(9, Currency(40));
  EmptyTaxes();
  int32_t mode = 0;
  stand_->AnswerNext(Currency(0));
  stand_->AnswerNext(1);
  EXPECT_FALSE(closecheck(mode, Form()));
  EXPECT_THAT(stand_->Messages(), testing::IsSupersetOf({u"Вопрос: Выбор чека: Иванов И.; 13"_s,
                                                         u"Ошибка: 152"_s, u"Ошибка: 149"_s}));
  EXPECT_TRUE(Form().Get(u"платкарта").IsEmpty()) << "the refused card is dropped";
  stand_->AnswerNext(Currency(0));
  stand_->AnswerNext(0);
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(stand_->Messages().filter(u"ИзменитьКредитнуюКарту"_s),
            QStringList{u"ИзменитьКредитнуюКарту: 12, 460"_s});
}

// With the lines printed as they are scanned, a goods check that the check asks for comes once,
// after the register has closed.
TEST_F(FiscalClose, TheGoodsCheckFollowsTheRegistersWhenTheLinesWerePrintedBefore) {
  Form().Set(u"печататьтоварныйчек", true);
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Form().Set(u"суммабезскидки", Currency(100));
  Pay(1, Currency(100));
  EmptyTaxes();
  int32_t mode = 0;
  stand_->AnswerNext(Currency(0));
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(stand_->Messages().count(u"ТоварныйЧек"_s), 1) << stand_->Messages().join(u"\n"_s).toStdString();
}

// Card and cash: the card part goes to the bank through the payment manager once, the receipt
// closes with both, and the cash less the change with the card is the check's total.
TEST_F(FiscalClose, ACardAndCashSaleChargesTheCardOnce) {
  PayByCard(u"5100200030004000"_s, 10000);
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Form().Set(u"суммабезскидки", Currency(100));
  Pay(2, Currency(60));
  Pay(1, Currency(50));
  const Value taxes = NewObject(u"таблицазначений");
  for (const QStringView column :
       {u"КодНалоговойГруппы", u"КодНалога", u"Секция", u"НаименованиеНалога", u"Ставка", u"НалогВККМ",
        u"ТекстДляЧека", u"Сумма", u"СуммаНалога", u"СуммаСкидкиНаЧек", u"СуммаНалогаСкидкиНаЧек"})
    taxes.Get(u"Колонки").Call(u"Добавить", column);
  Form().Set(u"налогивчеке", taxes);
  int32_t mode = 0;
  stand_->AnswerNext(Currency(10));
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_EQ(desk_.Call(u"Balance", u"5100200030004000"_s).ToInt(), 4000) << "charged 60 once";
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(State().shift_sums[0], Currency(100));
  EXPECT_THAT(State().paper, Contains(u"СДАЧА 10"_s));
  EXPECT_THAT(Journal(), Contains(u"40 0 2 60"_s)) << Journal().join(u"\n"_s).toStdString();
  EXPECT_THAT(Journal(), Contains(u"40 10 1 50"_s));
  EXPECT_EQ(onec::PaymentManagerBehind(manager_).Call(u"Done").ToInt(), 1);
}

// The card part was charged, then the register could not tell how its last check ended. The form's own
// bookkeeping says nothing is paid yet, but the register's pay row carries the payment: the retry
// keeps it and closes with it, so the card is charged once and the register has one receipt.
TEST_F(FiscalClose, CardChargedBeforeAFailedCloseIsChargedOnceByTheRetry) {
  PayByCard(u"5100200030004000"_s, 10000);
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Form().Set(u"суммабезскидки", Currency(100));
  Pay(2, Currency(60));
  Pay(1, Currency(50));
  EmptyTaxes();
  Form().Set(u"статуспослепотерисвязи", -1);
  int32_t mode = 0;
  stand_->AnswerNext(Currency(10));
  ASSERT_FALSE(closecheck(mode, Form()));
  EXPECT_EQ(desk_.Call(u"Balance", u"5100200030004000"_s).ToInt(), 4000) << "card 60.00 charged";
  EXPECT_TRUE(State().check_open);
  EXPECT_FALSE(GenToBoolean(Form().Call(u"чекчастичнооплачен", false))) << "the form does not know of it";

  Form().Set(u"статуспослепотерисвязи", 0);
  mode = 0;
  stand_->AnswerNext(Currency(10));
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_EQ(desk_.Call(u"Balance", u"5100200030004000"_s).ToInt(), 4000) << "card 60.00 charged once";
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(State().shift_sums[0], Currency(100)) << "one receipt of 100.00";
  EXPECT_EQ(Journal().count(u"40 0 2 60"_s), 1) << Journal().join(u"\n"_s).toStdString();
  EXPECT_EQ(Journal().count(u"40 10 1 50"_s), 1);
}

// Pay type 3 is not in the check's cache of pay types, so its number in the register is unknown:
// the close is refused before anything fiscal is sent, rather than registering 100.00 as cash.
TEST_F(FiscalClose, APayTypeMissingFromTheCacheRefusesTheCloseBeforeTheRegisterCloses) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Form().Set(u"суммабезскидки", Currency(100));
  Pay(3, Currency(100));
  EmptyTaxes();
  int32_t mode = 0;
  stand_->AnswerNext(Currency(0));
  EXPECT_FALSE(closecheck(mode, Form()));
  EXPECT_THAT(stand_->Messages().join(u"\n"_s).toStdString(),
              HasSubstr("Ошибка: Вид оплаты 3 не найден в кэше видов оплаты"));
  EXPECT_TRUE(State().check_open) << "the check stays open on the register";
  EXPECT_EQ(State().shift_sums[0], Currency(0)) << "no receipt";
  EXPECT_FALSE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  EXPECT_THAT(Journal(), Not(Contains(u"55   100"_s)));
}

// The check's tax totals spread over its positions by their bases: each share is rounded, and what
// the rounded shares miss of a total goes to the position with the largest tax share, the first of
// equals. Cancelled positions, positions without a tax group and a total whose bases add up to 0
// get nothing; positions of another register keep what they had. With several registers only the
// taxes of the register's sections count.
TEST_F(FiscalClose, TaxTotalsAreSharedOverThePositions) {
  struct Position {
    int32_t kind;
    int32_t kkm;
    int32_t purchase;
    std::vector<std::pair<int32_t, int32_t>> group;  // НалогВККМ and КодНалога; none: no group
  };
  const Position kPositions[] = {
      {0, 1, 80, {{1, 11}}},  {0, 1, 70, {{1, 11}}},  {0, 1, 160, {{1, 11}}},
      {0, 1, 100, {{2, 22}}}, {0, 1, 100, {{2, 22}}}, {0, 1, 100, {{2, 22}, {3, 33}}},
      {2, 1, 50, {{1, 11}}},  {0, 1, 40, {}},         {0, 2, 30, {{1, 11}}},
      {0, 1, 0, {{4, 44}}},
  };
  kkm_setparam(kkm_, u"ПолучитьНалогиИзФР"_s, 0);
  const Value registers = Data().Get(u"списокккм").Get(u"Колонки");
  for (const QStringView column : {u"составчекаофд", u"секции"})
    if (registers.Call(u"Найти", column).IsEmpty()) registers.Call(u"Добавить", column);
  kkm_.value().Set(u"составчекаофд", Value());
  const Value sections = NewObject(u"Массив");
  sections.Call(u"Добавить", 1);
  kkm_.value().Set(u"секции", sections);
  const Value lines = Form().Get(u"составчека");
  if (lines.Get(u"Колонки").Call(u"Найти", u"налоги").IsEmpty())
    lines.Get(u"Колонки").Call(u"Добавить", u"налоги");
  for (const Position& p : kPositions) {
    const Value line = lines.Call(u"Добавить");
    line.Set(u"тип", p.kind);
    line.Set(u"номерлуккм", p.kkm);
    line.Set(u"суммапокупки", p.purchase);
    line.Set(u"суммаскидки", p.purchase == 80 ? 10 : 0);
    line.Set(u"налоги", u"прежние"_s);
    if (p.group.empty()) continue;
    const Value group = NewObject(u"ТаблицаЗначений");
    for (const QStringView column : {u"НалогВККМ", u"КодНалога"})
      group.Get(u"Колонки").Call(u"Добавить", column);
    for (const auto& [tax, code] : p.group) {
      const Value row = group.Call(u"Добавить");
      row.Set(u"налогвккм", tax);
      row.Set(u"кодналога", code);
    }
    line.Set(u"налоговаягруппа", group);
  }
  EmptyTaxes();
  for (const auto& [tax, section, sum, tax_sum] :
       {std::tuple{1, 1, 200, 6}, {1, 2, 100, 4}, {2, 1, 300, 10}, {4, 1, 50, 5}}) {
    const Value row = Form().Get(u"налогивчеке").Call(u"Добавить");
    row.Set(u"налогвккм", tax);
    row.Set(u"секция", section);
    row.Set(u"сумма", sum);
    row.Set(u"сумманалога", tax_sum);
  }
  const auto shares = [&] {
    QStringList all;
    for (const Value line : lines) {
      const Value taxes = line.Get(u"налоги");
      if (taxes.IsEmpty() || taxes.IsText()) {
        all << (taxes.IsEmpty() ? u"-"_s : GenString(taxes));
        continue;
      }
      QStringList rows;
      for (const Value row : taxes)
        rows << u"%1 %2 %3 %4"_s.arg(GenString(row.Get(u"налогвккм")), GenString(row.Get(u"сумма")),
                                     GenString(row.Get(u"сумманалога")), GenString(row.Get(u"кодналога")));
      all << rows.join(u"; ");
    }
    return all;
  };

  ASSERT_TRUE(SplitTaxesOverPositions(kkm_, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_THAT(shares(),
              ElementsAre(u"1 70 2,33 11"_s, u"1 70 2,33 11"_s, u"1 160 5,34 11"_s, u"2 100 3,34 22"_s,
                          u"2 100 3,33 22"_s, u"2 100 3,33 22"_s, u"-"_s, u"-"_s, u"прежние"_s, u"-"_s));

  Data().Set(u"работаснесколькимиккм", true);
  ASSERT_TRUE(SplitTaxesOverPositions(kkm_, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_THAT(shares(),
              ElementsAre(u"1 46,67 1,4 11"_s, u"1 46,67 1,4 11"_s, u"1 106,66 3,2 11"_s, u"2 100 3,34 22"_s,
                          u"2 100 3,33 22"_s, u"2 100 3,33 22"_s, u"-"_s, u"-"_s, u"прежние"_s, u"-"_s));
}

// The register reports the check's taxes (ПолучитьНалогиИзФР 1): its table of 300.00 taxed with
// 50.00 under its tax 1 is shared over the two lines of 100.00 and 200.00 before the payments
// close the check.
TEST_F(FiscalClose, TheRegistersTaxTotalsAreSharedOverThePositionsAtTheClose) {
  Data().Set(u"каждаяпозициякакотдельнаярегистрация", true);
  Data().Set(u"писатьтранзакцииналоговпопозициям", true);
  kkm_setparam(kkm_, u"ПолучитьНалогиИзФР"_s, 1);
  const Value registers = Data().Get(u"списокккм").Get(u"Колонки");
  for (const QStringView column : {u"суммаскидкиначекофд", u"составчекаофд"})
    if (registers.Call(u"Найти", column).IsEmpty()) registers.Call(u"Добавить", column);
  kkm_.value().Set(u"суммаскидкиначекофд", 0);
  kkm_.value().Set(u"составчекаофд", Value());
  const Value lines = Form().Get(u"составчека");
  if (lines.Get(u"Колонки").Call(u"Найти", u"налоги").IsEmpty())
    lines.Get(u"Колонки").Call(u"Добавить", u"налоги");
  const auto vat20 = [] {
    const Value group = NewObject(u"ТаблицаЗначений");
    for (const QStringView column : {u"НалогВККМ", u"КодНалога", u"КодНалоговойГруппы", u"Ставка"})
      group.Get(u"Колонки").Call(u"Добавить", column);
    const Value row = group.Call(u"Добавить");
    row.Set(u"налогвккм", 1);
    row.Set(u"кодналога", 11);
    row.Set(u"кодналоговойгруппы", 1);
    row.Set(u"ставка", 20);
    return group;
  };
  Sell(1, u"Хлеб"_s, Currency(100), 0, vat20());
  Sell(2, u"Сыр"_s, Currency(200), 0, vat20());
  Pay(1, Currency(300));
  EmptyTaxes();
  ASSERT_EQ(State().check_taxed[1], Currency(300));
  ASSERT_EQ(State().check_taxes[1], Money("50"));
  int32_t mode = 0;
  ASSERT_TRUE(closecheck_closefiscalcheck_бул(kkm_, mode, false, Form()))
      << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(State().shift_sums[0], Currency(300));
  QStringList shares;
  for (const Value line : lines)
    for (const Value row : line.Get(u"налоги"))
      shares << u"%1 %2 %3 %4"_s.arg(GenString(row.Get(u"налогвккм")), GenString(row.Get(u"сумма")),
                                     GenString(row.Get(u"сумманалога")), GenString(row.Get(u"кодналога")));
  EXPECT_THAT(shares, ElementsAre(u"1 100 16,67 11"_s, u"1 200 33,33 11"_s));
}

TEST(LeadingZeros, AreDroppedFromTheFiscalSign) {
  for (const auto& [text, expected] : {std::pair{u"000123"_s, u"123"_s},
                                       {u"0000"_s, u"0"_s},
                                       {u"1230"_s, u"1230"_s},
                                       {QString(), QString()}})
    EXPECT_EQ(убратьлидирующиенули(text), expected) << text.toStdString();
}

}  // namespace
}  // namespace tillon::cashier
