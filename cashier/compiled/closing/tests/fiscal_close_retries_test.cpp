// A fiscal close run again after a step of it failed: the register's receipt, the journal and
// what was sold are each kept once, on one register and on two.
#include "cashier/compiled/closing/tests/fiscal_close_fixture.h"

namespace tillon::cashier {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// The register closed its receipt, then the till failed to write its part of the check. Run again,
// the close sends nothing to the register and writes that part once: one receipt, one payment row and
// one check row.
struct WriteFailure {
  const char* failed;
  const char16_t* fault;  // the base's switch that fails the write
  int fault_value;        // 0: the switch is a flag, set true
  std::vector<std::pair<QString, int>> lines;
  int paid, change;
  const char16_t* payment_row;
  const char16_t* check_row;
};

class FiscalCloseAfterAWriteFailure : public FiscalClose, public testing::WithParamInterface<WriteFailure> {};

TEST_P(FiscalCloseAfterAWriteFailure, TheReceiptIsWrittenOnceByTheRetry) {
  const WriteFailure& row = GetParam();
  Data().Set(u"алгоритмзакрытиячека", 1);
  int total = 0;
  for (size_t i = 0; i < row.lines.size(); ++i) {
    Sell(static_cast<int32_t>(i + 1), row.lines[i].first, Currency(row.lines[i].second));
    total += row.lines[i].second;
  }
  Form().Set(u"промежуточныйитог", Currency(total));
  Form().Set(u"суммабезскидки", Currency(total));
  Pay(1, Currency(row.paid));
  EmptyTaxes();
  if (row.fault_value != 0) {
    Data().Set(row.fault, row.fault_value);
  } else {
    Data().Set(row.fault, true);
  }
  int32_t mode = 0;
  stand_->AnswerNext(Currency(row.change));
  EXPECT_THROW(closecheck(mode, Form()), Error);
  EXPECT_TRUE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  EXPECT_EQ(State().shift_sums[0], Currency(total));
  EXPECT_THAT(Journal(), Not(Contains(QString::fromUtf16(row.check_row))));

  const QStringList paper = State().paper;
  mode = 0;
  stand_->AnswerNext(Currency(row.change));
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_EQ(State().paper, paper) << "nothing is sent to the register again";
  EXPECT_EQ(State().shift_sums[0], Currency(total)) << "one receipt of " << total;
  EXPECT_EQ(Journal().count(QString::fromUtf16(row.payment_row)), 1) << Journal().join(u"\n"_s).toStdString();
  EXPECT_EQ(Journal().count(QString::fromUtf16(row.check_row)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    WhatFailed, FiscalCloseAfterAWriteFailure,
    testing::Values(
        // The base failed while the register's part of the check was written (its transaction 55).
        WriteFailure{"Transactions",
                     u"отказзаписивремтранзакции",
                     55,
                     {{u"Хлеб"_s, 100}, {u"Молоко"_s, 89}},
                     200,
                     11,
                     u"40 11 1 200",
                     u"55   189"},
        // The file of the closed check could not be written.
        WriteFailure{"ClosedCheckFile",
                     u"отказзаписифайлазакрытиячека",
                     0,
                     {{u"Хлеб"_s, 100}},
                     100,
                     0,
                     u"40 0 1 100",
                     u"55   100"}),
    [](const testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.failed); });

// The same failures on a register with a fiscal drive: whichever step failed after the register
// closed the receipt, the journal's fiscal-data row of the check carries the document's fiscal sign,
// once, and the check keeps its QR text.
struct StepFailure {
  const char* failed;
  const char16_t* fault;  // the base's switch that fails the step
  int fault_value;        // 0: the switch is a flag, set true
  // Also fails the first run's recording of the fiscal data: the fiscal-data row (54) written
  // before the close passes, the one written after it fails.
  bool fiscal_data_too = false;
  // The register makes another fiscal document (a settlement state report) before the close is
  // run again: the receipt is then no longer its last document.
  bool report_between = false;
};

class FiscalDataAfterAWriteFailure : public FiscalClose, public testing::WithParamInterface<StepFailure> {};

TEST_P(FiscalDataAfterAWriteFailure, TheReceiptRowCarriesItsFiscalSignOnce) {
  const StepFailure& row = GetParam();
  Data().Set(u"алгоритмзакрытиячека", 1);
  Data().Set(u"каждаяпозициякакотдельнаярегистрация", true);
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Form().Set(u"суммабезскидки", Currency(100));
  Pay(1, Currency(100));
  EmptyTaxes();
  FiscalDataRows(Currency(100));
  kkm_.value().Get(u"составчекаофд").Get(u"Колонки").Call(u"Добавить", u"налоговаягруппа");
  if (row.fault_value != 0) {
    Data().Set(row.fault, row.fault_value);
  } else {
    Data().Set(row.fault, true);
  }
  if (row.fiscal_data_too) {
    Data().Set(u"отказзаписивремтранзакции", 54);
    Data().Set(u"пропускзаписейдоотказа", 1);
  }
  int32_t mode = 0;
  stand_->AnswerNext(Currency(0));
  EXPECT_THROW(closecheck(mode, Form()), Error);
  ASSERT_TRUE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  if (row.fiscal_data_too) {
    EXPECT_EQ(GenToInteger(Data().Get(u"отказзаписивремтранзакции")), 0) << "the recording failed";
  }
  const int32_t document = State().documents;
  if (row.report_between) {
    ASSERT_TRUE(kkm_calculationstatereport_бул(kkm_));
    ASSERT_GT(State().documents, document);
    ASSERT_TRUE(State().fiscal_documents.contains(State().documents)) << "the report is signed too";
  }
  mode = 0;
  stand_->AnswerNext(Currency(0));
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();

  ASSERT_TRUE(State().fiscal_documents.contains(document));
  const onec::FiscalDocument& kept = State().fiscal_documents.at(document);
  QString sign = kept.sign;
  while (sign.size() > 1 && sign.startsWith(u'0')) sign.remove(0, 1);
  QStringList fiscal_rows;
  for (const auto& journal_row : stand_->GetShop().journal->Rows())
    if ((*journal_row)[u"ТипТранзакции"].To<int32_t>() == 54)
      fiscal_rows << GenString((*journal_row)[u"КодТовара"]);
  EXPECT_EQ(fiscal_rows, QStringList{u"%1|%2|9999078900001234|%3|"_s.arg(document).arg(sign, kept.time)});
  EXPECT_EQ(GenString(kkm_.value().Get(u"qrкодчека")),
            u"t=%1&s=100.00&fn=9999078900001234&i=%2&fp=%3&n=1"_s.arg(kept.time).arg(document).arg(sign));
  EXPECT_EQ(State().shift_sums[0], Currency(100)) << "one receipt of 100.00";
}

INSTANTIATE_TEST_SUITE_P(
    WhatFailed, FiscalDataAfterAWriteFailure,
    testing::Values(StepFailure{"Transactions", u"отказзаписивремтранзакции", 55},
                    StepFailure{"ClosedCheckFile", u"отказзаписифайлазакрытиячека", 0},
                    StepFailure{"ClosedCheckFileAndFiscalData", u"отказзаписифайлазакрытиячека", 0, true},
                    StepFailure{"ClosedCheckFileAndFiscalDataThenAReport", u"отказзаписифайлазакрытиячека", 0,
                                true, true}),
    [](const testing::TestParamInfo<StepFailure>& info) { return std::string(info.param.failed); });

// A gift certificate of 100.00 sold: the register closed its receipt and the certificate was
// created, then confirming the check's payments failed. Run again, the close creates no second
// certificate and confirms the payments once: one certificate sold, one receipt.
TEST_F(FiscalClose, AFailedCompletionRunAgainSellsTheCertificateOnce) {
  Data().Set(u"алгоритмзакрытиячека", 1);
  Sell(1, u"Сертификат 100"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Form().Set(u"суммабезскидки", Currency(100));
  Pay(1, Currency(100));
  EmptyTaxes();
  const Value sold = NewObject(u"таблицазначений");
  for (const QStringView column :
       {u"НомерСтрокиСоставаЧека", u"Штрихкод", u"Номинал", u"ВидСертификата", u"Сертификат"})
    sold.Get(u"Колонки").Call(u"Добавить", column);
  const Value certificate = sold.Call(u"Добавить");
  certificate.Set(u"НомерСтрокиСоставаЧека", 1);
  certificate.Set(u"Штрихкод", u"2000000000015"_s);
  certificate.Set(u"Номинал", Currency(100));
  certificate.Set(u"ВидСертификата",
                  NewObject(u"структура", u"Код, СпособПоискаСертификатаПриПродаже", 7, 1));
  Form().Set(u"сертификатыпроданные", sold);
  Data().Set(u"отказподтвержденияоплаты", true);
  const auto count = [&](const QString& prefix) {
    const QStringList messages = stand_->Messages();
    return std::count_if(messages.begin(), messages.end(),
                         [&](const QString& message) { return message.startsWith(prefix); });
  };
  int32_t mode = 0;
  stand_->AnswerNext(Currency(0));
  EXPECT_THROW(closecheck(mode, Form()), Error);
  EXPECT_TRUE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  EXPECT_EQ(count(u"СоздатьСертификат"_s), 1);

  const QStringList paper = State().paper;
  mode = 0;
  stand_->AnswerNext(Currency(0));
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_EQ(State().paper, paper) << "nothing is sent to the register again";
  EXPECT_EQ(State().shift_sums[0], Currency(100)) << "one receipt of 100.00";
  EXPECT_EQ(count(u"СоздатьСертификат"_s), 1) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_EQ(count(u"ПодтверждениеОплаты"_s), 1);
  EXPECT_EQ(GenToInteger(Form().Get(u"составчека").Call(u"Количество")), 0);
}

// The receipt of 100.00 closed and its part of the check reached the journal; then the base
// refused to drop one of the check's temporary transactions. The close answers closed and shows the
// fault to the cashier; the other transactions go.
class FiscalCloseWithAFailedCleanUp : public FiscalClose {
 protected:
  // The first transaction the close writes takes the stand's first new key.
  static constexpr int32_t kRefused = 1000000000;

  void CloseTheSale() {
    Sell(1, u"Хлеб"_s, Currency(100));
    Form().Set(u"промежуточныйитог", Currency(100));
    Form().Set(u"суммабезскидки", Currency(100));
    Pay(1, Currency(100));
    EmptyTaxes();
    Data().Set(u"отказудалениявремтранзакции", kRefused);
    int32_t mode = 0;
    stand_->AnswerNext(Currency(0));
    ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
    EXPECT_THAT(stand_->Messages(),
                Contains(u"Ошибка: Чек закрыт, но после закрытия произошла ошибка: Ошибка удаления временной "
                         u"транзакции: база данных заблокирована"_s))
        << stand_->Messages().join(u"\n"_s).toStdString();
    EXPECT_EQ(TemporaryCodes(), QList<int32_t>{kRefused}) << "only the refused one is left";
    EXPECT_EQ(State().shift_sums[0], Currency(100));
    EXPECT_EQ(Journal().count(u"55   100"_s), 1) << Journal().join(u"\n"_s).toStdString();
  }
};

// A close run again anyway sends nothing to the register and writes nothing twice.
TEST_F(FiscalCloseWithAFailedCleanUp, ACloseRunAgainRegistersNothing) {
  ASSERT_NO_FATAL_FAILURE(CloseTheSale());
  const QStringList paper = State().paper;
  const QStringList journal = Journal();
  int32_t mode = 0;
  stand_->AnswerNext(Currency(0));
  closecheck(mode, Form());
  EXPECT_EQ(State().paper, paper) << "nothing is sent to the register again";
  EXPECT_EQ(State().shift_sums[0], Currency(100)) << "one receipt of 100.00";
  EXPECT_EQ(Journal(), journal);
}

// The transaction left behind is dropped when the next check opens, so the next close takes
// nothing of the first check into the journal: receipts of 100.00 and 50.00, each written once.
TEST_F(FiscalCloseWithAFailedCleanUp, TheNextCheckTakesNothingOfIt) {
  ASSERT_NO_FATAL_FAILURE(CloseTheSale());
  const QStringList first = Journal();
  for (const QStringView table : {u"сертификаты", u"подарочныекарты"})
    Form().Set(table, NewObject(u"таблицазначений"));
  ASSERT_TRUE(opencheck(Value(), Form()));
  EXPECT_THAT(TemporaryCodes(), testing::IsEmpty());
  Sell(1, u"Молоко"_s, Currency(50));
  Form().Set(u"промежуточныйитог", Currency(50));
  Form().Set(u"суммабезскидки", Currency(50));
  Pay(1, Currency(50));
  EmptyTaxes();
  int32_t mode = 0;
  stand_->AnswerNext(Currency(0));
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_EQ(State().shift_sums[0], Currency(150)) << "receipts of 100.00 and 50.00";
  for (const QString& row : first)
    EXPECT_EQ(Journal().count(row), first.count(row)) << row.toStdString() << "\n"
                                                      << Journal().join(u"\n"_s).toStdString();
}

// The register ran out of paper at the close: it refused it and kept its open receipt with the
// sale registered. Paper loaded and the close run again, the receipt is closed with the sale it
// holds: one receipt of 100.00, the sale registered once.
TEST_F(FiscalClose, ACloseRefusedWithTheSaleRegisteredClosesThatReceiptOnTheRetry) {
  Sell(1, u"Хлеб"_s, Currency(100));
  Form().Set(u"промежуточныйитог", Currency(100));
  Form().Set(u"суммабезскидки", Currency(100));
  Pay(1, Currency(100));
  EmptyTaxes();
  kkm_setparam(kkm_, u"НетБумаги"_s, true);
  int32_t mode = 0;
  stand_->AnswerNext(Currency(0));
  ASSERT_FALSE(closecheck(mode, Form()));
  EXPECT_TRUE(State().check_open);
  EXPECT_EQ(State().check_sum, Currency(100));

  kkm_setparam(kkm_, u"НетБумаги"_s, false);
  mode = 0;
  stand_->AnswerNext(Currency(0));
  ASSERT_TRUE(closecheck(mode, Form())) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_FALSE(State().check_open);
  EXPECT_EQ(State().shift_sums[0], Currency(100)) << "one receipt of 100.00";
  EXPECT_EQ(State().paper.count(u"100 x 1 = 100"_s), 1) << State().paper.join(u"\n"_s).toStdString();
  EXPECT_EQ(State().paper.count(u"ИТОГ 100"_s), 1);
  EXPECT_EQ(Journal().count(u"55   100"_s), 1) << Journal().join(u"\n"_s).toStdString();
}

// When the register's part changed after the refused close (it now comes to 90.00), the receipt
// that holds the old sale is cancelled on the register and the lines go on a new one, registered
// once for what the part now comes to.
TEST_F(FiscalClose, ACheckChangedAfterARefusedCloseGoesOnANewReceipt) {
  Data().Set(u"алгоритмзакрытиячека", 1);
  Sell(1, u"Хлеб"_s, Currency(100));
  Pay(1, Currency(100));
  kkm_setparam(kkm_, u"НетБумаги"_s, true);
  ClosingRun run{.form = Form(), .kkm_table = OneRegisterTable()};
  ASSERT_FALSE(run.CloseOnRegisters());
  EXPECT_EQ(State().check_sum, Currency(100));

  kkm_setparam(kkm_, u"НетБумаги"_s, false);
  kkm_.value().Set(u"сумма", Currency(90));
  ClosingRun retry{.form = Form(), .kkm_table = OneRegisterTable()};
  ASSERT_TRUE(retry.CloseOnRegisters()) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_THAT(State().paper, Contains(u"ЧЕК АННУЛИРОВАН"_s));
  EXPECT_EQ(State().shift_sums[0], Currency(90)) << "one receipt of 90.00";
  EXPECT_EQ(State().paper.count(u"ИТОГ 90"_s), 1) << State().paper.join(u"\n"_s).toStdString();
  EXPECT_EQ(State().paper.count(u"ИТОГ 100"_s), 0);
}

const QByteArray kTwoRegisterShop = QByteArray(kShop).replace(
    R"("register_settings": [{"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ 1"}])",
    R"("register_settings": [{"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ 1"},
                             {"ИмяОбработки": "Fiscal.epf", "ЛУ": 2, "ИмяУстройства": "ККМ 2"}])");

class FiscalCloseOnTwoRegisters : public FiscalClose {
 protected:
  FiscalCloseOnTwoRegisters() : FiscalClose(kTwoRegisterShop) {
    second_ = Register(kkm_init(2, kNull, kNull));
    Prepare(second_);
  }
  static Value BothRegisters() {
    const Value table = OneRegisterTable();
    const Value row = table.Call(u"Добавить");
    row.Set(u"индексстрокиккм", 1);
    row.Set(u"количествокм", 0);
    row.Set(u"естьненапечананныеоплатыуслуг", false);
    return table;
  }
  Register second_;
};

// The first register closed its receipt of 60.00; the second refused its close for want of paper.
// Run again, the first is passed over and the second closes the receipt that holds its sale: one
// receipt on each register, each sale registered once.
TEST_F(FiscalCloseOnTwoRegisters, OnlyTheRegisterThatRefusedClosesOnTheRetry) {
  Data().Set(u"алгоритмзакрытиячека", 1);
  ASSERT_TRUE(kkm_isinited_бул(second_));
  Sell(1, u"Хлеб"_s, Currency(60));
  Pay(1, Currency(60));
  seller_ = second_;
  Sell(2, u"Молоко"_s, Currency(100));
  Pay(1, Currency(100));
  kkm_setparam(second_, u"НетБумаги"_s, true);
  ClosingRun run{.form = Form(), .kkm_table = BothRegisters()};
  ASSERT_FALSE(run.CloseOnRegisters());
  EXPECT_TRUE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  EXPECT_TRUE(State(second_).check_open);

  kkm_setparam(second_, u"НетБумаги"_s, false);
  ClosingRun retry{.form = Form(), .kkm_table = BothRegisters()};
  ASSERT_TRUE(retry.CloseOnRegisters()) << stand_->Messages().join(u"\n"_s).toStdString();
  EXPECT_EQ(State(kkm_).shift_sums[0], Currency(60)) << "one receipt of 60.00 on the first";
  EXPECT_EQ(State(second_).shift_sums[0], Currency(100)) << "one receipt of 100.00 on the second";
  EXPECT_EQ(State(kkm_).paper.count(u"60 x 1 = 60"_s), 1);
  EXPECT_EQ(State(second_).paper.count(u"100 x 1 = 100"_s), 1)
      << State(second_).paper.join(u"\n"_s).toStdString();
  EXPECT_EQ(State(second_).paper.count(u"ИТОГ 100"_s), 1);
  EXPECT_EQ(Journal().count(u"55   60"_s), 1) << Journal().join(u"\n"_s).toStdString();
  EXPECT_EQ(Journal().count(u"55   100"_s), 1);
}

// The second register's part is paid with pay type 3, which the check's cache does not know: the
// close is refused before either register closes its receipt, naming the pay type.
TEST_F(FiscalCloseOnTwoRegisters, APayTypeMissingFromTheCacheOnOneRegisterClosesNeither) {
  Data().Set(u"алгоритмзакрытиячека", 1);
  Sell(1, u"Хлеб"_s, Currency(60));
  Pay(1, Currency(60));
  seller_ = second_;
  Sell(2, u"Молоко"_s, Currency(100));
  Pay(3, Currency(100));
  ClosingRun run{.form = Form(), .kkm_table = BothRegisters()};
  ASSERT_FALSE(run.CloseOnRegisters());
  EXPECT_THAT(stand_->Messages().join(u"\n"_s).toStdString(),
              HasSubstr("Ошибка: Вид оплаты 3 не найден в кэше видов оплаты"));
  EXPECT_FALSE(GenToBoolean(kkm_.value().Get(u"чекзакрыт")));
  EXPECT_EQ(State(kkm_).shift_sums[0], Currency(0)) << "no receipt on the first register";
  EXPECT_EQ(State(second_).shift_sums[0], Currency(0)) << "no receipt on the second";
  EXPECT_THAT(Journal(), Not(Contains(u"55   60"_s)));
}

}  // namespace
}  // namespace tillon::cashier
