// The payments of a fiscal close: the payment form while the subtotal moves, the spread of the
// payments over the pay types, their cancellation, the change, and the discount card.
#include "cashier/compiled/closing/tests/fiscal_close_fixture.h"

namespace tillon::cashier {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// The payment form is shown again while a pass through it changes the check's subtotal.
TEST_F(FiscalClose, ThePaymentFormOpensAgainWhileTheSubtotalMoves) {
  Sell(1, u"Хлеб"_s, Currency(100));
  QString text;
  Currency service_change, change;
  stand_->AnswerNext(Currency(5));
  stand_->AnswerNext(Currency(20));
  ASSERT_TRUE(dodialogsonclosecheck(text, service_change, change, Form()));
  EXPECT_EQ(stand_->Messages().count(u"Вопрос: Сдача"_s), 2);
  EXPECT_THAT(stand_->Messages(), Contains(u"Ошибка: 324"_s));
  EXPECT_EQ(change, Currency(20));
  EXPECT_EQ(GenToInteger(Form().Get(u"режим")), 0);
}

// The last checks before the payment form, each refusing the close with its message: a check of
// nothing, a sale with no pay sum entered, stock short, and no seller where one must be chosen.
// A chosen seller goes on the check by his code.
TEST_F(FiscalClose, TheLastChecksOnTheCheckRefuseTheClose) {
  Sell(1, u"Хлеб"_s, Currency(100));
  QString text;
  Currency service_change, change;
  const auto refused = [&](const QString& message) {
    const qsizetype before = stand_->Messages().size();
    EXPECT_FALSE(dodialogsonclosecheck(text, service_change, change, Form())) << message.toStdString();
    EXPECT_EQ(stand_->Messages().mid(before), message.isEmpty() ? QStringList() : QStringList{message});
  };
  Data().Set(u"запретитьзакрытиенулевогочека", true);
  refused(u"Ошибка: 146"_s);
  Form().Set(u"промежуточныйитог", Currency(100));
  Data().Set(u"запретитьоплатубезвводасуммы", true);
  refused(u"Ошибка: 147"_s);
  Pay(1, Currency(100));
  Form().Set(u"остатканехватает", true);
  refused(QString());
  Form().Set(u"остатканехватает", false);
  Data().Set(u"обязательныйвыборпродавца", true);
  Data().Set(u"выбиратьпродавца", 2);
  refused(u"Ошибка: 148"_s);
  Form().Set(u"выбранныйпродавец", NewObject(u"Структура", u"Код", u" 007 "_s));
  stand_->AnswerNext(Currency(0));
  EXPECT_TRUE(dodialogsonclosecheck(text, service_change, change, Form()));
  EXPECT_EQ(GenString(Form().Get(u"продавецчека")), u"007");
}

// Merging the check's lines before the payment form: a merge that changes the subtotal is told,
// as lines merged (310) or as a new subtotal (324); a prepayment check is not merged.
TEST_F(FiscalClose, AMergeThatChangesTheSubtotalIsTold) {
  struct Case {
    bool drops_a_line;
    int32_t mode;
    const char16_t* told;
  } const kCases[] = {{true, 0, u"Ошибка: 310"}, {false, 0, u"Ошибка: 324"}, {false, 2, nullptr}};
  for (const Case& c : kCases) {
    Form().Get(u"составчека").Call(u"Очистить");
    Sell(1, u"Хлеб"_s, Currency(100));
    Sell(2, u"Молоко"_s, Currency(50));
    Form().Set(u"промежуточныйитог", Currency(150));
    Form().Set(u"текущийрежимчека", c.mode);
    const auto form = std::make_shared<onec::Overrides>(Form());
    int merges = 0;
    form->Add(u"объединитьпозициичека"_s, [&](Args) {
      ++merges;
      const Value lines = Form().Get(u"составчека");
      if (c.drops_a_line) {
        lines.Call(u"Удалить", 1);
        Form().Set(u"промежуточныйитог", Currency(100));
      } else {
        GenGetItem(lines, 1).Set(u"суммаскидки", Currency(10));
        Form().Set(u"промежуточныйитог", Currency(140));
      }
      return Variant();
    });
    const qsizetype before = stand_->Messages().size();
    QString text;
    Currency service_change, change;
    stand_->AnswerNext(Currency(0));
    ASSERT_TRUE(dodialogsonclosecheck(text, service_change, change, Value(ObjectPtr(form)))) << c.mode;
    const QStringList shown = stand_->Messages().mid(before);
    EXPECT_EQ(merges, c.mode == 2 ? 0 : 1);
    EXPECT_EQ(shown.filter(u"Ошибка: 3"_s), c.told ? QStringList{QString::fromUtf16(c.told)} : QStringList());
    EXPECT_EQ(shown.count(u"Вопрос: Сдача"_s), 1) << "the payment form once, the subtotal staying";
  }
}

// A return by number spreads the return over its pay types anew: in the shares they had in the sale
// (way 1), less what the register's rows limited to goods keep; or, with one pay type, as the
// whole return (way 2, while way 3 leaves it).
TEST_F(FiscalClose, AReturnByNumberSpreadsItsPayTypes) {
  Form().Set(u"этовозвратпономеру", true);
  Form().Set(u"типчека_продажа", false);
  Sell(1, u"Хлеб"_s, Currency(60));
  Form().Set(u"промежуточныйитог", Currency(60));
  const Value check_pays = Form().Get(u"видыоплаты");
  check_pays.Get(u"Колонки").Call(u"Добавить", u"ОригСуммаВозврата");
  const auto sums = [&] {
    QStringList all;
    for (const Value row : check_pays) all << GenString(row.Get(u"сумма"));
    return all;
  };
  for (const auto& [kind, sum, sold] : {std::tuple{1, 0, 70}, {2, 0, 30}, {3, 10, 10}}) {
    Pay(kind, Currency(sum));
    GenGetItem(check_pays, kind - 1).Set(u"оригсуммавозврата", Currency(sold));
  }
  GenGetItem(kkm_.value().Get(u"видыоплаты"), 2).Set(u"потоварам", u"строки 1"_s);
  Data().Set(u"способвозвратавидовоплаты", 1);
  QString text;
  Currency service_change, change;
  stand_->AnswerNext(Currency(0));
  ASSERT_TRUE(dodialogsonclosecheck(text, service_change, change, Form()));
  EXPECT_THAT(sums(), ElementsAre(u"35"_s, u"15"_s, u"10"_s));

  check_pays.Call(u"Очистить");
  kkm_.value().Get(u"видыоплаты").Call(u"Очистить");
  Pay(1, Currency(100));
  for (const auto& [way, left] : {std::pair{2, u"60"}, {3, u"100"}}) {
    GenGetItem(check_pays, 0).Set(u"сумма", Currency(100));
    Data().Set(u"способвозвратавидовоплаты", way);
    stand_->AnswerNext(Currency(0));
    ASSERT_TRUE(dodialogsonclosecheck(text, service_change, change, Form()));
    EXPECT_THAT(sums(), ElementsAre(QString::fromUtf16(left))) << way;
  }
}

// The change goes to the main input field by reference: what the configuration leaves there is the
// change the closing goes on with.
TEST_F(FiscalClose, TheChangeIsWhatTheMainInputFieldLeaves) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  const auto form = std::make_shared<onec::Overrides>(Form());
  form->Add(u"установитьглавноеполеввода"_s, [](Args args) {
    args[0] = Currency(15);
    return Variant();
  });
  for (const bool zero_change_shown : {false, true}) {
    Data().Set(u"выводитьнулевуюсдачу", zero_change_shown);
    QString text;
    Currency service_change, change;
    stand_->AnswerNext(Currency(20));
    ASSERT_TRUE(dodialogsonclosecheck(text, service_change, change, Value(ObjectPtr(form))));
    EXPECT_EQ(change, Currency(15)) << zero_change_shown;
  }
}

// When a pass through the payment form lowers the subtotal, the next pass first takes the fall off
// the bank and register-counted pay types, the last first; a cash row with a sum keeps them all.
TEST_F(FiscalClose, ASubtotalThatFallsIsTakenOffTheCardPaymentsUnlessThereIsCash) {
  struct Case {
    int32_t cash;
    const char16_t* left;
  } const kCases[] = {{0, u"5 0"}, {30, u"10 15"}};
  for (const Case& c : kCases) {
    Form().Get(u"составчека").Call(u"Очистить");
    Form().Get(u"видыоплаты").Call(u"Очистить");
    kkm_.value().Get(u"видыоплаты").Call(u"Очистить");
    Sell(1, u"Хлеб"_s, Currency(100));
    Form().Set(u"промежуточныйитог", Currency(120));  // as it stood before the discounts were counted
    const Value columns = Form().Get(u"видыоплаты").Get(u"Колонки");
    if (columns.Call(u"Найти", u"Сумма_0").IsEmpty()) columns.Call(u"Добавить", u"Сумма_0");
    if (c.cash != 0) Pay(1, Currency(c.cash));
    Pay(2, Currency(10));
    Pay(3, Currency(15));
    QString text;
    Currency service_change, change;
    stand_->AnswerNext(Currency(0));
    stand_->AnswerNext(Currency(0));
    ASSERT_TRUE(dodialogsonclosecheck(text, service_change, change, Form())) << c.cash;
    QStringList sums;
    for (const Value row : Form().Get(u"видыоплаты"))
      if (GenToInteger(row.Get(u"видоплаты")) != 1) sums << GenString(row.Get(u"сумма"));
    EXPECT_EQ(sums.join(u' '), QString::fromUtf16(c.left)) << c.cash;
  }
}

// A check paid by card in part whose card sum the cashier then lowered: the payment made is
// cancelled, with the cashier's consent, before the check is spread anew.
TEST_F(FiscalClose, APaymentThatTheNewSpreadLowersIsCancelledFirst) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Pay(2, Currency(100));
  const Value paid = GenGetItem(kkm_.value().Get(u"видыоплаты"), 0);
  paid.Set(u"ЕстьОплата", true);
  paid.Set(u"Способ", u"банк"_s);
  GenGetItem(Form().Get(u"видыоплаты"), 0).Set(u"Сумма", Currency(60));
  Form().Set(u"частичнооплачен", true);
  QString text;
  Currency service_change, change;
  stand_->AnswerNext(Currency(0));
  stand_->AnswerNext(u"Да"_s);
  Data().Call(u"начатьизменениевременныхтранзакций");
  ASSERT_TRUE(dodialogsonclosecheck(text, service_change, change, Form()));
  EXPECT_THAT(stand_->Messages(), Contains(u"ОтменаОплаты: банк 100"_s));
  const Value written = Data().Call(u"получитьвремтранзакцию", 90010100);
  EXPECT_EQ(GenToFloat(written.Get(u"сумма")), Currency(60)) << "the pay-type transactions are written anew";
  const Value pays = kkm_.value().Get(u"видыоплаты");
  ASSERT_EQ(GenToInteger(pays.Call(u"Количество")), 1);
  EXPECT_EQ(GenToFloat(GenGetItem(pays, 0).Get(u"Сумма")), Currency(60));
  EXPECT_FALSE(GenToBoolean(GenGetItem(pays, 0).Get(u"ЕстьОплата")));
}

// A check paid by card in part whose card sum the cashier then raised: the payment made stays as it
// was, and only the rest is a new pay row, to be paid by itself.
TEST_F(FiscalClose, APaymentThatTheNewSpreadRaisesKeepsWhatWasPaid) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Pay(2, Currency(40));
  const Value columns = Form().Get(u"видыоплаты").Get(u"Колонки");
  for (const QStringView column : {u"Сумма_0", u"Сдача_0"}) columns.Call(u"Добавить", column);
  const Value paid = GenGetItem(kkm_.value().Get(u"видыоплаты"), 0);
  paid.Set(u"ЕстьОплата", true);
  paid.Set(u"Способ", u"банк"_s);
  paid.Set(u"RRN", u"R-40"_s);
  GenGetItem(Form().Get(u"видыоплаты"), 0).Set(u"Сумма", Currency(100));
  Form().Set(u"частичнооплачен", true);
  QString text;
  Currency service_change, change;
  stand_->AnswerNext(Currency(0));
  Data().Call(u"начатьизменениевременныхтранзакций");
  ASSERT_TRUE(dodialogsonclosecheck(text, service_change, change, Form()));
  EXPECT_FALSE(stand_->Messages().join(u"\n"_s).contains(u"ОтменаОплаты"_s)) << "nothing is cancelled";
  const Value pays = kkm_.value().Get(u"видыоплаты");
  ASSERT_EQ(GenToInteger(pays.Call(u"Количество")), 2);
  EXPECT_EQ(GenToFloat(GenGetItem(pays, 0).Get(u"Сумма")), Currency(40));
  EXPECT_TRUE(GenToBoolean(GenGetItem(pays, 0).Get(u"ЕстьОплата")));
  EXPECT_EQ(GenString(GenGetItem(pays, 0).Get(u"RRN")), u"R-40");
  EXPECT_EQ(GenToFloat(GenGetItem(pays, 1).Get(u"Сумма")), Currency(60));
  EXPECT_FALSE(GenToBoolean(GenGetItem(pays, 1).Get(u"ЕстьОплата")));
  const Value check_pays = Form().Get(u"видыоплаты");
  ASSERT_EQ(GenToInteger(check_pays.Call(u"Количество")), 2);
  EXPECT_EQ(GenToFloat(GenGetItem(check_pays, 0).Get(u"Сумма")), Currency(40));
  EXPECT_EQ(GenToFloat(GenGetItem(check_pays, 1).Get(u"Сумма")), Currency(60));
}

// The cashier refuses to cancel the bank payment whose sum the new spread lowers: nothing is
// cancelled, and the check and its register take back the pay tables that the configuration copied
// before the closing.
TEST_F(FiscalClose, ARefusedCancellationPutsBackTheCopiedPayTables) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Pay(2, Currency(100));
  const Value paid = GenGetItem(kkm_.value().Get(u"видыоплаты"), 0);
  paid.Set(u"ЕстьОплата", true);
  paid.Set(u"Способ", u"банк"_s);
  const Value check_copy = Form().Get(u"видыоплаты").Call(u"Скопировать");
  const Value registers_copy = Data().Get(u"списокккм").Call(u"Скопировать");
  const Value register_pays_copy = kkm_.value().Get(u"видыоплаты").Call(u"Скопировать");
  GenGetItem(registers_copy, 0).Set(u"видыоплаты", register_pays_copy);
  Form().Set(u"видыоплатыкопия", check_copy);
  Form().Set(u"списокккмкопия", registers_copy);
  GenGetItem(Form().Get(u"видыоплаты"), 0).Set(u"Сумма", Currency(60));
  Form().Set(u"частичнооплачен", true);
  QString text;
  Currency service_change, change;
  stand_->AnswerNext(Currency(0));
  stand_->AnswerNext(u"Нет"_s);
  EXPECT_FALSE(dodialogsonclosecheck(text, service_change, change, Form()));
  EXPECT_FALSE(stand_->Messages().join(u"\n"_s).contains(u"ОтменаОплаты"_s));
  EXPECT_EQ(GenToFloat(GenGetItem(Form().Get(u"видыоплаты"), 0).Get(u"Сумма")), Currency(100));
  Form().Get(u"видыоплаты").Call(u"Очистить");
  EXPECT_EQ(GenToInteger(check_copy.Call(u"Количество")), 0) << "the check holds the copy itself";
  kkm_.value().Get(u"видыоплаты").Call(u"Очистить");
  EXPECT_EQ(GenToInteger(register_pays_copy.Call(u"Количество")), 0) << "so does the register";
  EXPECT_TRUE(Form().Get(u"видыоплатыкопия").IsEmpty());
  EXPECT_TRUE(Form().Get(u"списокккмкопия").IsEmpty());
}

// A cancellation that keeps failing ends the closing after one pass that cancels nothing, and the
// check keeps its pay types when the configuration made no copy of them.
TEST_F(FiscalClose, ACancellationThatKeepsFailingEndsTheClosing) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Pay(2, Currency(100));
  const Value paid = GenGetItem(kkm_.value().Get(u"видыоплаты"), 0);
  paid.Set(u"ЕстьОплата", true);
  paid.Set(u"Способ", u"банк"_s);
  GenGetItem(Form().Get(u"видыоплаты"), 0).Set(u"Сумма", Currency(60));
  Form().Set(u"частичнооплачен", true);
  Form().Set(u"отказотмены", 3);
  QString text;
  Currency service_change, change;
  stand_->AnswerNext(Currency(0));
  stand_->AnswerNext(u"Да"_s);
  EXPECT_FALSE(dodialogsonclosecheck(text, service_change, change, Form()));
  EXPECT_EQ(stand_->Messages().count(u"ОтказОтмены: банк"_s), 1);
  EXPECT_EQ(GenToInteger(Form().Get(u"видыоплаты").Call(u"Количество")), 1);
  EXPECT_TRUE(GenToBoolean(paid.Get(u"ЕстьОплата")));
}

TEST_F(FiscalClose, ACancelledPaymentFormStopsTheClosing) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  QString text;
  Currency service_change, change;
  stand_->AnswerNext(Value());
  EXPECT_FALSE(dodialogsonclosecheck(text, service_change, change, Form()));
  EXPECT_EQ(stand_->Messages().count(u"Вопрос: Сдача"_s), 1);
  EXPECT_EQ(GenToInteger(Form().Get(u"составчека").Call(u"Количество")), 1);
}

// A discount card whose bonuses pay part of the check is verified in the common form, which is made
// on first use; a refusal stops the closing. Once verified, the first of the card's messages that
// this check reaches is shown, and its text goes on the check.
TEST_F(FiscalClose, ADiscountCardIsVerifiedAndTellsItsFirstMessage) {
  Data().Set(u"верифицироватьприснятиибонусов", true);
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  const auto table = [](std::initializer_list<QStringView> columns) {
    const Value made = NewObject(u"ТаблицаЗначений");
    for (const QStringView column : columns) made.Get(u"Колонки").Call(u"Добавить", column);
    return made;
  };
  const Value pays = table({u"Сумма", u"СтрокаКэш"});
  const Value bonus = pays.Call(u"Добавить");
  bonus.Set(u"сумма", Currency(30));
  bonus.Set(u"строкакэш", NewObject(u"Структура",
                                    u"НомерОплатыВККМ,УчитыватьКакСкидку,НомерБанковскойОплаты,"
                                    u"АвтоматическоеИспользование",
                                    0, false, 0, 1));
  Form().Set(u"видыоплаты", pays);
  const Value messages = table({u"Сумма", u"КоличествоЧеков", u"ТекстДляЭкрана", u"ТекстДляЧека"});
  for (const auto& [sum, checks, screen] :
       {std::tuple{1000, 0, u"тысяча"}, {500, 6, u"шестой чек"}, {500, 5, u"пятый чек"}, {0, 0, u"всегда"}}) {
    const Value row = messages.Call(u"Добавить");
    row.Set(u"сумма", sum);
    row.Set(u"количествочеков", checks);
    row.Set(u"текстдляэкрана", QString::fromUtf16(screen));
    row.Set(u"текстдлячека", u"на чек: "_s + QString::fromUtf16(screen));
  }
  const auto fields = onec::Structure::Make();
  fields->Insert(u"накопление"_s, Currency(450));
  fields->Insert(u"количествочеков"_s, 4);
  fields->Insert(u"сообщения"_s, messages);
  Form().Set(u"дисконтнаякарта", Value(std::make_shared<onec::CatalogItem>(fields, false, u"Карта 77"_s)));
  QString text;
  Currency service_change, change;

  stand_->AnswerNext(Currency(0));
  stand_->AnswerNext(false);
  EXPECT_FALSE(dodialogsonclosecheck(text, service_change, change, Form()));
  EXPECT_THAT(stand_->Messages(), Contains(u"Вопрос: Верификация: Карта 77"_s));

  stand_->AnswerNext(Currency(0));
  stand_->AnswerNext(true);
  ASSERT_TRUE(dodialogsonclosecheck(text, service_change, change, Form()));
  EXPECT_EQ(text, u"на чек: пятый чек");
  EXPECT_THAT(stand_->Messages(), Contains(u"Ошибка: Дисконтная карта: пятый чек"_s));
  EXPECT_THAT(stand_->Messages(), Not(Contains(u"Ошибка: Дисконтная карта: всегда"_s)));
}

// Change above the cash is taken back from the pay types that count as a discount, the last in
// the table first; change the cash covers leaves them as they are.
TEST_F(FiscalClose, ChangeAboveTheCashComesOffTheDiscountPayTypesLastFirst) {
  struct Case {
    const char* change;
    const char* cash;
    const char* first;
    const char* second;
    const char* left_change;
    const char* left_first;
    const char* left_second;
  } const kCases[] = {
      {"30", "50", "40", "20", "30", "40", "20"},  // the cash covers the change
      {"60", "50", "40", "10", "50", "40", "0"},   // the last discount row gives its 10
      {"75", "50", "40", "20", "50", "35", "0"},   // both give, the last one first
  };
  for (const Case& c : kCases) {
    Form().Get(u"составчека").Call(u"Очистить");
    Sell(1, u"Хлеб"_s, Currency(100));
    Form().Set(u"промежуточныйитог", Currency(100));
    const Value pays = NewObject(u"ТаблицаЗначений");
    for (const QStringView column : {u"Сумма", u"СтрокаКэш"}) pays.Get(u"Колонки").Call(u"Добавить", column);
    const auto add = [&](int32_t number, bool discount, const char* sum) {
      const Value row = pays.Call(u"Добавить");
      row.Set(u"сумма", Money(sum));
      row.Set(u"строкакэш", NewObject(u"Структура",
                                      u"НомерОплатыВККМ,УчитыватьКакСкидку,НомерБанковскойОплаты,"
                                      u"АвтоматическоеИспользование",
                                      number, discount, 0, 0));
      return row;
    };
    add(1, false, c.cash);
    const Value first = add(0, true, c.first);
    add(0, false, "5");
    const Value second = add(0, true, c.second);
    Form().Set(u"видыоплаты", pays);
    stand_->AnswerNext(Money(c.change));
    QString text;
    Currency service_change, change;
    ASSERT_TRUE(dodialogsonclosecheck(text, service_change, change, Form())) << c.change;
    EXPECT_EQ(change, Money(c.left_change)) << c.change;
    EXPECT_EQ(GenToFloat(first.Get(u"сумма")), Money(c.left_first)) << c.change;
    EXPECT_EQ(GenToFloat(second.Get(u"сумма")), Money(c.left_second)) << c.change;
  }
}

// By section, a cancelled service payment is neither added nor taken off.
TEST_F(FiscalClose, BySectionACancelledServiceLineCountsNothing) {
  Data().Set(u"разделятьрегистрациюпосекциям", true);
  Sell(1, u"Хлеб"_s, Currency(100));
  Sell(2, u"Оплата связи"_s, Currency(30), 4);
  Pay(1, Currency(100));
  int32_t mode = 0;
  ASSERT_TRUE(closecheck_closefiscalcheck_бул(kkm_, mode, false, Form()));
  EXPECT_EQ(State().shift_sums[0], Currency(100));
  EXPECT_THAT(State().paper, Contains(u"100 x 1 = 100"_s));
}

TEST_F(FiscalClose, ARefusedCloseThatTheCashierCancelsEndsAsACancelledCheck) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Pay(2, Currency(50));  // the card does not cover the check: the register refuses the close
  int32_t mode = 0;
  EXPECT_FALSE(closecheck_closefiscalcheck_бул(kkm_, mode, false, Form()));
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(GenToBoolean(kkm_.value().Get(u"ошибкапечати")));
  EXPECT_TRUE(State().check_open) << "the check stays open for another try";
}

TEST_F(FiscalClose, AfterALostLinkOnlyThePrintingIsFinished) {
  Sell(1, u"Хлеб"_s, Currency(100));
  const QStringList paper = State().paper;
  int32_t mode = 0;
  kkm_setparam(kkm_, u"ЧекНачалПечататься"_s, true);
  ASSERT_TRUE(closecheck_closefiscalcheck_бул(kkm_, mode, true, Form()));
  EXPECT_TRUE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  EXPECT_EQ(State().shift_sums[0], Currency(0)) << "nothing fiscal is sent again";
}

}  // namespace
}  // namespace tillon::cashier
