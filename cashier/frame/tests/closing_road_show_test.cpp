// A sale's whole road through the real tillhost, by method name: the lines put on the register
// stand, paid in part by card through the payment manager and its card terminal module against the
// terminal connector's stand, and closed by "закрытьчек". What is asserted is what the people
// around the till see: the paper, the register's totals, the journal and the card's balance. The
// road also goes on with the register's answer to the close lost, and with every log at its fullest.
#include "cashier/frame/tests/sale_road.h"

namespace tillon {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Card and cash through tillhost: the bank charges the card part once, the receipt closes with both
// pay types, and the cash less the change with the card is the check's total.
TEST_F(SaleRoad, ACardAndCashSaleChargesTheCardOnce) {
  CardPayType(100000);
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  const Json closed = Close(Currency(100), Currency(100), Currency(11));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 100000 - 10000) << "the card is charged its 100.00 once";
  EXPECT_EQ(host_.Get("kkm1", "чекзакрыт"), true);
  const std::string paper = Paper();
  EXPECT_EQ(paper.find("ИТОГ 189"), paper.rfind("ИТОГ 189")) << paper;
  EXPECT_THAT(paper, HasSubstr("ИТОГ 189"));
  EXPECT_THAT(paper, HasSubstr("СДАЧА 11"));
  // The cash row keeps its change: 100 + 100 - 11 is the check's 189.
  EXPECT_THAT(Journal(), ElementsAre("40 11.00 1 100.00", "40 0.00 2 100.00", "55 null null 189.00"));
  EXPECT_EQ(host_.Finish(), 0);
}

// The bank declines the card part: nothing is charged, the register's check stays open, and the
// same check then paid all in cash closes with one receipt.
TEST_F(SaleRoad, ABankDeclineLeavesTheCheckToBePaidAnotherWay) {
  CardPayType(5000);
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  EXPECT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), false);
  EXPECT_THAT(Messages(), HasSubstr("ОТКАЗАНО: НЕДОСТАТОЧНО СРЕДСТВ"));
  EXPECT_EQ(Balance(), 5000);
  EXPECT_EQ(host_.Get("kkm1", "чекзакрыт"), false);
  EXPECT_EQ(host_.Call("lines", "Количество"), 2);
  EXPECT_THAT(Journal(), ElementsAre());

  host_.Set("card", "Сумма", 0);
  const Json closed = Close(Currency(200), Currency(), Currency(11));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 5000);
  const std::string paper = Paper();
  EXPECT_EQ(paper.find("ИТОГ 189"), paper.rfind("ИТОГ 189")) << paper;
  EXPECT_THAT(Journal(), ElementsAre("40 11.00 1 200.00", "55 null null 189.00"));
}

// A check cancelled or deferred by "закрытьчек": the register's check ends without a sale and the
// check is emptied.
TEST_F(SaleRoad, ACancelledAndADeferredCheckSellNothing) {
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Sell("Хлеб", Currency(100));
    const Json closed = Till("закрытьчек", {mode, kNull});
    ASSERT_EQ(closed.value("value", Json()), true) << Messages();
    EXPECT_EQ(host_.Call("lines", "Количество"), 0);
    EXPECT_THAT(Paper(), testing::Not(HasSubstr("ИТОГ"))) << Paper();
  }
  EXPECT_THAT(Journal(), ElementsAre("56 0 0 -100.00")) << "only the cancelled check is written";
}

// Two registers, and the card part of the second declined: its terminal is not set up for that
// register. No register closes; the first register's card part stays paid, charged once, for the
// closing that follows to keep.
TEST_F(SaleRoad, TheSecondRegistersCardPartDeclinedLeavesTheFirstPaidOnce) {
  AddRegister(2);
  CardPayType(100000, "1-T1;");
  Sell("Хлеб", Currency(100), 1);
  Sell("Молоко", Currency(89), 2);
  EXPECT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), false);
  EXPECT_THAT(Messages(), HasSubstr("ОтказБанка"));
  host_.Send({{"on", "kkm1"}, {"get", "видыоплаты"}, {"as", "paid"}});
  Currency card_paid;
  const int rows = host_.Call("paid", "Количество");
  for (int i = 0; i < rows; ++i) {
    host_.Send({{"on", "paid"}, {"call", "Получить"}, {"args", {i}}, {"as", "row"}});
    if (host_.Get("row", "ЕстьОплата") == true)
      card_paid += Currency::Parse(
          QString::fromStdString(host_.Get("row", "Сумма").at("currency").get<std::string>()), u'.');
  }
  EXPECT_GT(card_paid, Currency());
  EXPECT_EQ(Balance(), 100000 - card_paid.ToKopecks(Rounding::kHalfEven)) << "charged once, as the row says";
  for (const char* kkm : {"kkm1", "kkm2"}) EXPECT_EQ(host_.Get(kkm, "чекзакрыт"), false) << kkm;
  EXPECT_THAT(Paper(1), testing::Not(HasSubstr("ИТОГ")));
  EXPECT_THAT(Paper(2), testing::Not(HasSubstr("ИТОГ")));
  EXPECT_EQ(host_.Call("lines", "Количество"), 2);
  EXPECT_THAT(Journal(), ElementsAre());
}

// Two registers, the lines printed at the close, and the second register's shift closed with the
// closing not to open it: the first register closes, the second stops the closing. Once its shift
// is open the closing runs again: the first register prints nothing more and the bank's net charge
// is the card sum.
TEST_F(SaleRoad, TheSecondRegisterFailsAndTheCloseIsRetried) {
  AddRegister(2, false);
  host_.Set("data", "способоткрытиясмены", 4);
  host_.Set("data", "печататькаждуюстроку", 2);
  print_at_close_ = true;
  CardPayType(100000);
  Sell("Хлеб", Currency(100), 1);
  Sell("Молоко", Currency(89), 2);
  EXPECT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), false) << Messages();
  EXPECT_EQ(host_.Get("kkm1", "чекзакрыт"), true) << Messages();
  EXPECT_EQ(host_.Get("kkm2", "чекзакрыт"), false);
  const std::string first_paper = Paper(1);
  const int charged = Balance();
  EXPECT_EQ(charged, 100000 - 10000) << "the bank payments come before any register";

  EXPECT_EQ(Till("fnkkm_opensession", {Object("kkm2"), nullptr})["value"], true);
  const Json closed = Close(Currency(100), Currency(100), Currency(11));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Paper(1), first_paper) << "the first register prints nothing more";
  EXPECT_THAT(Paper(1), HasSubstr("ИТОГ 100"));
  EXPECT_THAT(Paper(2), HasSubstr("ИТОГ 89"));
  EXPECT_EQ(Balance(), 100000 - 10000) << "the bank's net charge is the card sum";
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
  // Each register's payments less its change are its total, and the pay types add up to what was
  // entered: card 53 + 47, cash 58 + 42 less the change of 11.
  EXPECT_THAT(Journal(),
              testing::UnorderedElementsAre("40 11.00 1 58.00", "40 0.00 2 53.00", "55 null null 100.00",
                                            "40 0.00 1 42.00", "40 0.00 2 47.00", "55 null null 89.00"));
}

// The card-and-cash sale through the register's equipment add-in: one receipt in the fiscal drive
// of the check's total, the card charged once, the register's drawer taking the cash less the
// change, and the tape showing both parts.
TEST_F(DrivenRoad, ACardAndCashSaleReachesTheRegisterOnce) {
  CardPayType(100000);
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  const int64_t drawer = On([](stand::FiscalRegister& device) { return device.Cash(); });
  const Json closed = Close(Currency(100), Currency(100), Currency(11));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 100000 - 10000);
  const auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 1u) << Tape();
  EXPECT_EQ(receipts[0].sum, 18900);
  EXPECT_EQ(On([](stand::FiscalRegister& device) { return device.Cash(); }) - drawer, 8900);
  // The check goes by section: one line of the section's 189.00, paid in cash and by card.
  const std::string tape = Tape();
  EXPECT_THAT(tape, testing::ContainsRegex("ИТОГ +=189.00"));
  EXPECT_THAT(tape, testing::ContainsRegex("НАЛИЧНЫМИ +=100.00"));
  EXPECT_THAT(tape, testing::ContainsRegex("ТИП ОПЛАТЫ 2 +=100.00"));
  EXPECT_THAT(tape, testing::ContainsRegex("СДАЧА +=11.00"));
  EXPECT_THAT(Journal(), ElementsAre("40 11.00 1 100.00", "40 0.00 2 100.00", "55 null null 189.00"));
  EXPECT_THAT(Messages(), testing::Not(HasSubstr("Ошибка")));
  EXPECT_EQ(host_.Finish(), 0);
}

// The goods scanned, part paid by card: the stock of each goods goes down once, the bank charges
// the card once, one receipt reaches the register.
TEST_F(DrivenRoad, ScannedGoodsPaidByCardAndCash) {
  CardPayType(100000);
  host_.Set("kkm1", "секции", Json::array({1}));  // the register serves the goods' section
  for (const char* barcode : {"4600000000017", "4600000000024"}) {
    ASSERT_EQ(Till("добавитьпозициюпоштрихкоду", {barcode, -1, kNull, true, true, 0})["value"], true)
        << Messages();
  }
  EXPECT_EQ(host_.Get("form", "промежуточныйитог"), Json({{"currency", "143.90"}}));
  // The pay form gives each register its part, as the configuration does.
  host_.Set("kkm1", "сумма", Json({{"currency", "143.90"}}));
  const Json closed = Close(Currency(50), Currency(100), Currency::FromKopecks(610));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 100000 - 10000);
  ASSERT_EQ(Receipts().size(), 1u) << Tape();
  EXPECT_EQ(Receipts()[0].sum, 14390);
  EXPECT_EQ(host_.Call("stand", "Stock", {"00001"}), Json({{"currency", "11.00"}}));
  EXPECT_EQ(host_.Call("stand", "Stock", {"00002"}), Json({{"currency", "29.00"}}));
  EXPECT_THAT(Journal(), ElementsAre("11 54.90 1.00 54.90", "11 89.00 1.00 89.00", "40 6.10 1 50.00",
                                     "40 0.00 2 100.00", "55 null null 143.90"));
  EXPECT_THAT(Tape(), testing::ContainsRegex("Секция 1\n +1.000 X 143.90 +=143.90"));
}

// In training mode the check reaches the register as a text document: its lines are on the tape,
// and the fiscal drive holds no receipt.
TEST_F(DrivenRoad, ATrainingCheckIsPrintedButNotFiscal) {
  host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
  host_.Set("data", "режимобучения", true);
  Sell("Хлеб", Currency(100));
  ASSERT_EQ(Close(Currency(100), Currency(), Currency(0)).value("value", Json()), true) << Messages();
  EXPECT_THAT(Receipts(), testing::IsEmpty());
  EXPECT_THAT(Tape(), HasSubstr("Нефискальный документ"));
  EXPECT_THAT(Tape(), HasSubstr("Секция 1 1 x 100 = 100")) << Paper();
}

// A bank decline leaves no receipt, and the check then paid in cash gives one; a check cancelled
// before its close never reaches the register.
TEST_F(DrivenRoad, ADeclineAndACancelledCheckLeaveNoReceipt) {
  CardPayType(5000);
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  EXPECT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), false);
  EXPECT_THAT(Messages(), HasSubstr("ОТКАЗАНО"));
  EXPECT_THAT(Receipts(), testing::IsEmpty()) << Tape();
  host_.Set("card", "Сумма", 0);
  ASSERT_EQ(Close(Currency(200), Currency(), Currency(11)).value("value", Json()), true) << Messages();
  ASSERT_EQ(Receipts().size(), 1u);
  EXPECT_EQ(Receipts()[0].sum, 18900);

  Sell("Кефир", Currency(60));
  ASSERT_EQ(Till("закрытьчек", {1, kNull}).value("value", Json()), true) << Messages();
  EXPECT_EQ(Receipts().size(), 1u) << Tape();
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
}

// A payment manager that does not load charges nothing: the check's card part fails with the
// manager's error and no receipt reaches the register. Once its file is back and the manager made
// ready, the same check closes with the card charged once, and the receipt shows the card part.
TEST_F(DrivenRoad, ACardPartFailsWhileThePaymentManagerDoesNotLoad) {
  CardDesk(100000);
  const QString till = MakeTill("1-T1;2-T1;");
  const QByteArray pay_types = ReadFile(till + u"/Tendora.ini"_s);
  RemoveFile(till + u"/Tendora.ini"_s);
  const Json refused =
      host_.Send({{"on", "stand"}, {"call", "PaymentManager"}, {"args", {till.toStdString()}}});
  EXPECT_NE(refused["ok"], true) << refused.dump();
  EXPECT_THAT(refused.dump(), HasSubstr("Не найден файл Tendora.ini"));
  CardPayKind();
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  EXPECT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), false);
  EXPECT_THAT(Messages(),
              HasSubstr("ОтказБанка: 100 Менеджер оплат не инициализирован: Не найден файл Tendora.ini"));
  EXPECT_THAT(Messages(), testing::Not(HasSubstr("Оплата: банк")));
  EXPECT_THAT(Receipts(), testing::IsEmpty()) << Tape();
  EXPECT_THAT(Tape(), testing::Not(HasSubstr("ТИП ОПЛАТЫ 2")));
  EXPECT_EQ(Balance(), 100000);

  ReplaceFile(till + u"/Tendora.ini"_s, pay_types);
  host_.Expect("stand", "PaymentManager", {till.toStdString()});
  ASSERT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), true) << Messages();
  ASSERT_EQ(Receipts().size(), 1u) << Tape();
  EXPECT_EQ(Receipts()[0].sum, 18900);
  EXPECT_THAT(Tape(), testing::ContainsRegex("ТИП ОПЛАТЫ 2 +=100.00"));
  EXPECT_EQ(Balance(), 100000 - 10000);
}

// Under closing algorithm 1 the register refuses the first fiscal close of a card sale: the card's
// payment is reversed at once and its cancel slip printed as a document of its own. The close run
// again charges the card once more, and its receipt holds the sale and its payments, no slip.
TEST_F(DrivenRoad, TheCancelSlipOfARefusedCloseNeverLandsInTheReceipt) {
  host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
  host_.Set("data", "алгоритмзакрытиячека", 1);
  CardPayType(100000);
  Sell("Хлеб", Currency(100));
  On([](stand::FiscalRegister& device) { device.FailNext(0xFF45, 0x45); });
  EXPECT_EQ(Close(Currency(), Currency(100), Currency(0)).value("value", Json()), false) << Messages();
  EXPECT_THAT(Receipts(), testing::IsEmpty()) << Tape();
  EXPECT_EQ(Balance(), 100000) << "the card's payment is reversed";
  const std::string refused = Tape();
  const size_t slip = refused.find("ОТМЕНА ОПЛАТЫ");
  ASSERT_NE(slip, std::string::npos) << "the slip is printed at the cancel\n" << refused;
  EXPECT_LT(refused.find("ЧЕК АННУЛИРОВАН"), refused.find("Нефискальный документ")) << refused;
  EXPECT_LT(refused.find("Нефискальный документ"), slip) << refused;

  const Json closed = Close(Currency(), Currency(100), Currency(0));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  ASSERT_EQ(Receipts().size(), 1u) << Tape();
  EXPECT_EQ(Receipts()[0].sum, 10000);
  EXPECT_EQ(Balance(), 100000 - 10000);
  const std::string tape = Tape();
  ASSERT_EQ(tape.rfind(refused, 0), 0u) << tape;
  EXPECT_THAT(tape.substr(refused.size()), Not(HasSubstr("ОТМЕНА ОПЛАТЫ"))) << tape;
}

// Under closing algorithm 1 the processing refuses the close of a card sale before the package
// goes, the register being out of paper: the card's payment is reversed and its cancel slip printed
// at once as a document of its own. With paper again, the close run again gives one receipt with no
// slip inside.
TEST_F(DrivenRoad, TheCancelSlipOfACloseRefusedOutOfPaperIsPrintedAtOnce) {
  host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
  host_.Set("data", "алгоритмзакрытиячека", 1);
  CardPayType(100000);
  Sell("Хлеб", Currency(100));
  Till("fnkkm_setparam", {Object("kkm1"), "НетБумаги", true});
  EXPECT_EQ(Close(Currency(), Currency(100), Currency(0)).value("value", Json()), false) << Messages();
  EXPECT_THAT(Messages(), HasSubstr("Нет бумаги"));
  EXPECT_EQ(Balance(), 100000) << "the card's payment is reversed";
  EXPECT_THAT(Receipts(), testing::IsEmpty()) << Tape();
  const std::string refused = Tape();
  EXPECT_THAT(refused, HasSubstr("ОТМЕНА ОПЛАТЫ")) << "the slip is printed at the cancel\n" << refused;

  Till("fnkkm_setparam", {Object("kkm1"), "НетБумаги", false});
  ASSERT_EQ(Close(Currency(), Currency(100), Currency(0)).value("value", Json()), true) << Messages();
  ASSERT_EQ(Receipts().size(), 1u) << Tape();
  EXPECT_EQ(Receipts()[0].sum, 10000);
  EXPECT_EQ(Balance(), 100000 - 10000);
  const std::string tape = Tape();
  ASSERT_EQ(tape.rfind(refused, 0), 0u) << tape;
  EXPECT_THAT(tape.substr(refused.size()), Not(HasSubstr("ОТМЕНА ОПЛАТЫ"))) << tape;
}

// The driven register's shop with a second processing for a register of the stand's own.
QString ShopWithADrivenAndAnOwnRegister(uint16_t port) {
  Json shop = Json::parse(ReadFile(ShopWithADrivenRegister(port)).toStdString());
  shop["processings"]["FPrinters/Own.epf"] = {{"kind", "fiscal"}};
  return ShopFile(shop, u"driven_and_own_shop.json"_s);
}

class DrivenAndOwnRegisters : protected ServedRegister, public SaleRoad {
 protected:
  DrivenAndOwnRegisters() : SaleRoad(ShopWithADrivenAndAnOwnRegister(port)) {}
};

// The driven register's card part paid and the second register's declined, so that no register
// closes; the cashier then cancels the check. The paid card part is reversed while the driven
// register's check is still open, before it is cancelled: its cancel slip reaches the tape all the
// same, and no receipt.
TEST_F(DrivenAndOwnRegisters, TheCancelSlipOfACancelledCheckReachesTheTape) {
  AddRegister(2, true, "Own.epf");
  CardPayType(100000, "1-T1;");
  Sell("Хлеб", Currency(100), 1);
  Sell("Молоко", Currency(89), 2);
  EXPECT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), false);
  EXPECT_THAT(Messages(), HasSubstr("ОтказБанка"));
  ASSERT_LT(Balance(), 100000) << "the driven register's card part is paid";
  EXPECT_THAT(Tape(), Not(HasSubstr("ОТМЕНА ОПЛАТЫ")));

  ASSERT_EQ(Till("закрытьчек", {1, kNull}).value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 100000) << "the card's payment is reversed";
  EXPECT_THAT(Receipts(), testing::IsEmpty()) << Tape();
  EXPECT_THAT(Tape(), HasSubstr("ОТМЕНА ОПЛАТЫ")) << Tape();
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
}

// The shop of the driven register with a register of the fiscal drive's data, whose lines register
// one by one, and a disk that fails the first file of a closed check.
class DrivenRoadWithAFailingDisk : protected ServedRegister, public SaleRoad {
 protected:
  DrivenRoadWithAFailingDisk() : SaleRoad(ShopWithADrivenRegister(port, FailingDisk())) {
    host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
    host_.Send({{"on", "data"}, {"get", "списокккм"}, {"as", "registers"}});
    host_.Send({{"on", "registers"}, {"get", "Колонки"}, {"as", "register_columns"}});
    for (const char* column : {"передачасуммырегистрацииофд", "суммаскидкиначекофд", "составчекаофд"}) {
      if (host_.Call("register_columns", "Найти", {column}).is_null())
        host_.Call("register_columns", "Добавить", {column});
    }
    host_.Set("kkm1", "протоколрегистрации", 1);
    host_.Set("kkm1", "передачасуммырегистрацииофд", 0);
    host_.Set("kkm1", "суммаскидкиначекофд", 0);
  }
  static QString FailingDisk() {
    Json shop = Json::parse(ReadFile(SourcePath(u"examples/closing_sale_shop.json"_s)).toStdString());
    shop["settings"]["отказзаписифайлазакрытиячека"] = true;
    shop["settings"]["каждаяпозициякакотдельнаярегистрация"] = true;
    // Switched on by a test: a temporary transaction of a type that fails after so many pass.
    shop["settings"]["отказзаписивремтранзакции"] = 0;
    shop["settings"]["пропускзаписейдоотказа"] = 0;
    shop["form"]["получитьданныепокупателя"] = "";
    return ShopFile(shop, u"failing_disk_shop.json"_s);
  }
  // The register's fiscal-data rows: line 1, one unit at `price`.
  void FiscalDataRow(Currency price) {
    host_.Send({{"on", "1c"}, {"call", "NewObject"}, {"args", {"ТаблицаЗначений"}}, {"as", "ofd_rows"}});
    host_.Send({{"on", "ofd_rows"}, {"get", "Колонки"}, {"as", "ofd_columns"}});
    for (const char* column : {"НомерСтроки", "Цена", "Количество", "Сумма", "НалоговаяГруппа"})
      host_.Call("ofd_columns", "Добавить", {column});
    host_.Send({{"on", "ofd_rows"}, {"call", "Добавить"}, {"as", "ofd_row"}});
    host_.Set("ofd_row", "НомерСтроки", 1);
    host_.Set("ofd_row", "Цена", Money(price));
    host_.Set("ofd_row", "Количество", 1);
    host_.Set("ofd_row", "Сумма", Money(price));
    host_.Set("kkm1", "составчекаофд", Object("ofd_rows"));
  }
  // One receipt in the fiscal drive, nothing fiscal sent again, and one fiscal-data row of the
  // check that carries the receipt's document number and fiscal sign as the drive keeps them.
  void ExpectOneReceiptWithItsRow() {
    const auto receipts = Receipts();
    ASSERT_EQ(receipts.size(), 1u) << "nothing fiscal is sent again\n" << Tape();
    const std::vector<std::string> rows = FiscalDataRows();
    ASSERT_EQ(rows.size(), 1u) << Messages();
    const QStringList fields = QString::fromStdString(rows[0]).split(u'|');
    ASSERT_GE(fields.size(), 2) << rows[0];
    EXPECT_EQ(fields[0], QString::number(receipts[0].number)) << rows[0];
    EXPECT_EQ(fields[1], QString::number(receipts[0].sign)) << rows[0];
  }
  // The goods texts of the journal's fiscal-data rows (54).
  std::vector<std::string> FiscalDataRows() {
    host_.Send({{"on", "stand"}, {"get", "Journal"}, {"as", "journal"}});
    std::vector<std::string> rows;
    const int count = host_.Call("journal", "Количество");
    for (int i = 0; i < count; ++i) {
      host_.Send({{"on", "journal"}, {"call", "Получить"}, {"args", {i}}, {"as", "row"}});
      if (host_.Get("row", "ТипТранзакции") == 54) rows.push_back(host_.Get("row", "КодТовара"));
    }
    return rows;
  }
};

// The register closed the receipt and the closed check's file then failed: the close fails. Run
// again, it sends nothing fiscal, and the journal's fiscal-data row of the check carries the
// receipt's document number and fiscal sign as the register's drive keeps them, once.
TEST_F(DrivenRoadWithAFailingDisk, TheRetriedCloseKeepsTheReceiptsFiscalSign) {
  Sell("Хлеб", Currency(100));
  FiscalDataRow(Currency(100));
  host_.Set("cash", "Сумма", Money(Currency(100)));
  host_.Call("stand", "AnswerNext", {Money(Currency(0))});
  const Json failed = host_.Send({{"on", "till"}, {"call", "закрытьчек"}, {"args", {0, kNull}}});
  EXPECT_THAT(failed.value("error", std::string()), HasSubstr("Ошибка записи файла закрытия чека")) << failed;
  ASSERT_EQ(Receipts().size(), 1u) << Tape() << Messages();
  ASSERT_EQ(Close(Currency(100), Currency(), Currency(0)).value("value", Json()), true) << Messages();
  ExpectOneReceiptWithItsRow();
}

// The closed check's file fails, and so does the fiscal-data row written after the close; the
// register then makes a settlement state report, its last document now, before the close is run
// again. The journal's fiscal-data row of the check carries the receipt's number and sign, once.
TEST_F(DrivenRoadWithAFailingDisk, AReportBeforeTheRetryLendsTheReceiptNoSign) {
  host_.Set("data", "отказзаписивремтранзакции", 54);
  host_.Set("data", "пропускзаписейдоотказа", 1);
  Sell("Хлеб", Currency(100));
  FiscalDataRow(Currency(100));
  host_.Set("cash", "Сумма", Money(Currency(100)));
  host_.Call("stand", "AnswerNext", {Money(Currency(0))});
  const Json failed = host_.Send({{"on", "till"}, {"call", "закрытьчек"}, {"args", {0, kNull}}});
  EXPECT_THAT(failed.value("error", std::string()), HasSubstr("Ошибка записи файла закрытия чека")) << failed;
  ASSERT_EQ(Receipts().size(), 1u) << Tape() << Messages();
  ASSERT_EQ(host_.Get("data", "отказзаписивремтранзакции"), 0) << "the fiscal-data row failed too";
  ASSERT_EQ(Till("fnkkm_calculationstatereport", {Object("kkm1")})["value"], true) << Messages();

  ASSERT_EQ(Close(Currency(100), Currency(), Currency(0)).value("value", Json()), true) << Messages();
  ExpectOneReceiptWithItsRow();
}

// The shop with a hook after each register's fiscal close that answers false: the register has
// closed the check, and its answer is lost on the way back.
QString ShopThatLosesTheAnswer() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/closing_sale_shop.json"_s)).toStdString());
  shop["handlers"]["ProtectedModules.CloseCheck_CloseFiscalCheck_бул.ПостОбработка"] = {{"refuse", true},
                                                                                        {"answer", false}};
  const QString path = TestPath(u"lost_answer_shop.json"_s);
  ReplaceFile(path, QByteArray::fromStdString(shop.dump()));
  return path;
}

class LostLinkRoad : public SaleRoad {
 protected:
  LostLinkRoad() : SaleRoad(ShopThatLosesTheAnswer()) {}
};

// A shop that takes cards on a standalone terminal: the till has no payment manager, and the card
// part is entered as paid.
QString ShopWithAStandaloneTerminal(uint16_t port) {
  Json shop = Json::parse(ReadFile(ShopWithADrivenRegister(port)).toStdString());
  shop["standalone_terminal"] = true;
  const QString path = TestPath(u"standalone_terminal_shop.json"_s);
  ReplaceFile(path, QByteArray::fromStdString(shop.dump()));
  return path;
}

class StandaloneTerminalRoad : protected ServedRegister, public SaleRoad {
 protected:
  StandaloneTerminalRoad() : SaleRoad(ShopWithAStandaloneTerminal(port)) {}
};

TEST_F(StandaloneTerminalRoad, TheCardPartIsPaidWithoutAPaymentManager) {
  CardPayKind();
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  ASSERT_EQ(Close(Currency(100), Currency(100), Currency(11)).value("value", Json()), true) << Messages();
  EXPECT_THAT(Messages(), HasSubstr("Оплата: банк 100"));
  ASSERT_EQ(Receipts().size(), 1u) << Tape();
  EXPECT_EQ(Receipts()[0].sum, 18900);
  EXPECT_THAT(Tape(), testing::ContainsRegex("ТИП ОПЛАТЫ 2 +=100.00"));
  EXPECT_THAT(Tape(), testing::ContainsRegex("НАЛИЧНЫМИ +=100.00"));
}

// The register closed the check and the link was lost before its answer came: the closing fails.
// Run again with the configuration's word that the register closed it, the closing finishes the
// printing and writes the check once: one receipt, one total, one journal entry.
TEST_F(LostLinkRoad, TheLinkLostAfterTheCloseLeavesOneReceipt) {
  Sell("Хлеб", Currency(100));
  EXPECT_EQ(Close(Currency(100), Currency(), Currency(0)).value("value", Json()), false);
  EXPECT_THAT(Paper(), HasSubstr("ИТОГ 100"));
  host_.Set("kkm1", "чекзакрыт", false);  // the till never heard that it closed
  host_.Set("form", "статуспослепотерисвязи", 1);
  const Json closed = Close(Currency(100), Currency(), Currency(0));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  const std::string paper = Paper();
  EXPECT_EQ(paper.find("ИТОГ 100"), paper.rfind("ИТОГ 100")) << paper;
  EXPECT_THAT(Journal(), ElementsAre("40 0.00 1 100.00", "55 null null 100.00")) << Messages();
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
}

// The component's log at every level and code, into the test's folder "logs", and the cloud's
// keys, sealed as the installation stores them, before the component reads its settings.
class ComponentLogAtFullest {
 protected:
  static constexpr const char* kCloudKeys[] = {"5a6b7c8d9e0f11223344556677889900",
                                               "a1b2c3d4e5f60718293a4b5c6d7e8f90",
                                               "0f1e2d3c4b5a69788796a5b4c3d2e1f0"};
  ComponentLogAtFullest() {
    MakeFolders(TestPath(u"logs"_s));
    UpdateRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\tillon5", [](RegistryKey& key) {
      key.SetText(u"LogDir", TestPath(u"logs"_s));
      key.SetInteger(u"LogLevel", 9);
      key.SetText(u"LogCodeC", u"ABCDEFGHIJKLMNOPQRTUVWXYZ0123456789"_s);
    });
    UpdateRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\tillon5\\Cloud", [](RegistryKey& key) {
      key.SetText(u"WorkplaceId", u"12345"_s);
      const char* const names[] = {"WorkplaceKey", "TestPayServiceKey", "TestServiceKey"};
      for (size_t i = 0; i < std::size(names); ++i)
        key.SetText(QString::fromLatin1(names[i]), QString::fromLatin1(SealSetting(kCloudKeys[i])));
    });
  }
};

// The sale's road with every log at its fullest: the component's, and the payment manager's at
// level 9 with its method calls, which carry the card module's lines too. The card on the desk is
// one of its own, so that nothing else on the road could hold its number.
class LoudSaleRoad : protected ComponentLogAtFullest, public SaleRoad {
 protected:
  LoudSaleRoad() {
    card_ = "2200770112358132";
    track_ = card_ + "=2912101987654321";
    manager_log_ = "[LOG]\r\nenabled=1\r\nlevel=9\r\nmethodcall=1\r\nfilename=" +
                   TestPath(u"logs/tendora.log"_s).toUtf8() + "\r\n";
  }
};

// A card declined and then a card and cash sale, and the cash server's token parameters signed with
// the cloud's key: neither the card's number nor its track, which the form gives and the terminal
// answers with, nor a cloud key, is written anywhere the till writes. The stands keep their own
// state, which is the bank's and the register's, not the till's.
TEST_F(LoudSaleRoad, NoCardNumberTrackOrKeyReachesALog) {
  Till("au_получитьпараметрыдляполучениятокена", {}, "token");
  EXPECT_NE(host_.Get("token", "KDeviceHash"), "") << "the workplace key signed the parameters";
  CardPayType(15000);
  Sell("Хлеб", Currency(100));
  Sell("Молоко", Currency(89));
  EXPECT_EQ(Close(Currency(), Currency(189), Currency(0)).value("value", Json()), false);
  const Json closed = Close(Currency(100), Currency(100), Currency(11));
  ASSERT_EQ(closed.value("value", Json()), true) << Messages();
  EXPECT_EQ(Balance(), 15000 - 10000);
  EXPECT_EQ(host_.Finish(), 0);

  const QString logs = TestPath(u"logs"_s);
  EXPECT_THAT(ReadFile(logs + u"/tendora.log").toStdString(), HasSubstr("Pay"))
      << "the manager's log took the road";
  EXPECT_GE(CountFiles(logs), 2) << "the component's log took the road too";
  std::vector<QString> secrets = {QString::fromStdString(card_), QString::fromStdString(track_)};
  for (const char* key : kCloudKeys) secrets.push_back(QString::fromLatin1(key));
  EXPECT_THAT(FindPlanted(TestPath(), secrets, {u"stands"_s}), testing::IsEmpty());
  // The search does find what the logs hold, in their code page.
  EXPECT_THAT(FindPlanted(TestPath(), {u"Установка параметра 'Amount'"_s}),
              testing::Contains(u"logs/tendora.log: Установка параметра 'Amount' (code page 1251)"_s));
}

}  // namespace
}  // namespace tillon
