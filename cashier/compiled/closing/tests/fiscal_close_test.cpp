// The fiscal close of a check on the stand's register: what the paper shows, what the register
// counted, and what the check keeps of it.
#include <gmock/gmock.h>

#include "cashier/compiled/closing/closing_run.h"
#include "cashier/compiled/closing/customer_data.h"
#include "cashier/compiled/closing/tests/payment_till.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/runtime/module_variables.h"
#include "platform/automation/class_registry.h"
#include "platform/testing/testing.h"
#include "stands/onec/device_processings.h"
#include "stands/onec/overrides.h"
#include "stands/onec/registration.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

Currency Money(const char* text) { return Currency::Parse(QString::fromLatin1(text), u'.'); }

const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "user": {"Код": "000000001", "Наименование": "Кассир Иванова"},
  "settings": {"обязательныйвыборпродавца": false, "выбиратьпродавца": 0, "способвозвратавидовоплаты": 0, "выбиратькредитнуюкарту": 0, "способвыбораплатежнойкарты": 0, "показыватьреквизитыкарты": false, "запретитьоплатукредитабезплатежнойкарты": true, "вестиучеткредитапокартам": true, "контролькредита": true, "получитькредитныекарты": [{"код": "12", "наименование": "Иванов И.", "кредит": {"currency": "500"}}, {"код": "13", "наименование": " ", "кредит": {"currency": "20"}}], "верифицироватьприснятиибонусов": false, "выводитьнулевуюсдачу": false, "вводданныхпокупателяпередзакрытиемчека": 0, "отключениепечати_задаватьвопрос": 0, "отключениепечатиначековойленте": 0, "сохранятьданныепокупателявдк": 0, "отключениепечати_почтапоумолчанию": "", "запретитьзакрытиенулевогочека": false, "запретитьоплатубезвводасуммы": false, "КаталогВнешнихКомпонент": "/addins/", "сквознаянумерацияотложенныхчеков": false, "префиксшкотложенногочека": " ", "отключениепечати_печатьотложенныхчеков": 0, "непечататьотложенныечеки": false, "отт_модульвключен": false, "используемыеустройствадопвывода": null, "отключениепечати_сообщатьобуспешнойоперации": 0, "печататьтоварныйчек": false, "способоткрытиясмены": 0, "неизменятьостатоктовара": false, "незаписыватьтранзакции": false, "работаснесколькимиккм": false, "номерчека": 7,
               "префиксштрихкодачека": " ", "номерпос": 3, "печататьчекиоплатыуслугвоткрытомчеке": true,
               "режимобучения": false, "использоватьобщиепараметрыккм": false,
               "открыватьчекпередпечатьюшапки": false, "печататькаждуюстроку": 0,
               "каждаяпозициякакотдельнаярегистрация": false, "печататьмакетпокупкидлякаждойрегистрации": false,
               "разделятьрегистрациюпосекциям": false, "номерсекции": 1, "коэффокругленияцены": 0.01,
               "алгоритмзакрытиячека": 0, "отказзаписивремтранзакции": 0, "отказудалениявремтранзакции": 0, "отказзаписифайлазакрытиячека": false, "отказподтвержденияоплаты": false, "использоватьномерфдкакномерчека": false, "запретитьотменуприошибке": false, "сквознаянумерациячеков": false,
               "сквознаянумерациялогическихчеков": false, "отключениепечати_банковскиеслипы": 0,
               "дисконтнобонусныйпроцессинг": 0, "внешнийдисконтныйпроцессинг": 0,
               "отключениепечати_фискальныеотчеты": 0, "макетчека": "", "писатьтранзакцииналоговпопозициям": false,
               "офд_отправлятьфппривозврате": false, "способпечатислипа": 0, "использоватьккм": 1,
               "использоватьвидеонаблюдение": "", "выводитьqrкодчека": 0,
               "проверятьсуммувдяпередвозвратом": false, "секцияоплатыуслуг": 0, "открыватьящикприначалепечатичека": false},
  "session": {"linux": true, "тиллон5управляемыеформы": true, "расширениеобработок": "epf",
              "режимотладки": false, "режимавтоматическоготестирования": false},
  "register_settings": [{"ИмяОбработки": "Fiscal.epf", "ЛУ": 1, "ИмяУстройства": "ККМ 1"}],
  "processings": {"FPrinters/Fiscal.epf": {"kind": "fiscal"}},
  "language": {"31": "Ошибка ККМ: %п1", "176": "Не создана обработка %п1", "177": "Не инициализирована %п1",
               "225": "Нет обработки %п1", "250": "Ошибка в строке %п1", "153": "Дисконтная карта", "251": "ККМ %п1: %п2: %п3",
               "267": "Позиция не может быть зарегистрирована", "313": "ККМ отказала: %п1. Отменить чек?"},
  "form": {"скидкасчекавпроцентах": 0, "количество": 1, "масса": 0, "скидкасчекавденьгах": 0, "кассир": null, "организация": null, "номероригчекапродажи": 0, "кодоригсно": 0, "режиморигчека": 0, "уидчекапродажи": "", "количествотоваравчеке": 0, "код": 0, "штрихкод": "", "наименование": "", "количествосостава": 0, "цена": 0, "суммапокупки": 0, "секция": 0, "остаток": 0, "суммаскидки": 0, "процентскидки": 0, "продавец": "", "скидкаокруглением": 0, "отображатьскидкувденьгах": false, "причинавозврата": null, "количествостроквчеке": 0, "подарочныекарты": null, "итогоплат": 0, "просмотрчека": false, "списокккмкопия": null, "видыоплатыкопия": null, "элементыотображениякартинки": [], "этовозвратпономеру": false, "печататьтоварныйчек": false, "статуспослепотерисвязи": 0, "продавецчека": "", "платкарта": null, "дисконтнобонусныйпроцессинг_кодкарты": null, "внешнийпроцессинг_карта": null, "сертификаты": null, "налогивчеке": null, "видыоплаты": null, "строкаво": null, "строкаво": null, "строкаво": null, "строкаво": null, "строкаво": null, "строкаво": null, "строкаво": null, "строкаво": null, "ид_окна": 1, "подаркитоварныхскидок": [], "типзакрываемогочека": 0, "текущийрежимчека_продажа": true, "промежуточныйитог": 0, "текущийрежимчека": 0,
           "типчека_продажа": true, "оплатыуслуг": null, "режим": 0, "дисконтнаякарта": null,
           "частичнооплачен": false, "остатканехватает": false, "выбранныйпродавец": null, "отказотмены": 0, "картабанка": "", "отказбанка": false, "авансы": null, "применимости": null, "безоплатыпобанку": false,
           "дисконтнобонусныйпроцессинг_кодкарты": null, "печатьнаккмотключена": false, "получитьданныепокупателя": "",
           "общийкэшвидовоплаты": {"table": [{"ВидОплаты": 1, "номероплатывккм": 1},
                                             {"ВидОплаты": 2, "номероплатывккм": 2}]}}
})";

class FiscalClose : public testing::Test {
 protected:
  FiscalClose() : FiscalClose(kShop) {}
  explicit FiscalClose(const QByteArray& shop) : stand_(onec::Stand::FromJson(shop)) {
    SetConnection(Value(stand_->Connection()));
    ClearModuleVariants();
    kkm_ = Register(kkm_init(1, kNull, kNull));
    seller_ = kkm_;
    const Value lines = Form().Get(u"составчека").Get(u"Колонки");
    for (const QStringView column :
         {u"тип", u"суммапокупки", u"суммаскидки", u"доступендляскидок", u"количествосостава",
          u"номерстрокиофд", u"налоговаягруппа", u"суммапорежимучека"})
      if (lines.Call(u"Найти", column).IsEmpty()) lines.Call(u"Добавить", column);
    const Value check_pays = NewObject(u"таблицазначений");
    for (const QStringView column : {u"ВидОплаты", u"Сумма", u"СтрокаКэш", u"СпособОплаты"})
      check_pays.Get(u"Колонки").Call(u"Добавить", column);
    Form().Set(u"видыоплаты", check_pays);
    const auto table = [](std::initializer_list<QStringView> columns) {
      const Value made = NewObject(u"таблицазначений");
      for (const QStringView column : columns) made.Get(u"Колонки").Call(u"Добавить", column);
      return made;
    };
    Form().Set(u"оплатыуслуг", table({u"НомерСтрокиВСоставеЧека", u"Сумма", u"Оплачено"}));
    Form().Set(u"сертификатыпроданные", table({u"НомерСтрокиСоставаЧека"}));
    Prepare(kkm_);
  }
  ~FiscalClose() override {
    ClearModuleVariants();
    SetConnection({});
  }

  // A register as the closing finds it: nothing summed or paid yet, and its shift open.
  void Prepare(const Register& kkm) {
    const Value pays = NewObject(u"таблицазначений");
    for (const QStringView column :
         {u"ВидОплаты", u"Сумма", u"СтрокаВО", u"ЕстьОплата", u"ЕстьОжиданиеОплаты", u"RRN", u"AuthCode",
          u"CardType", u"CardNumber", u"СпособОплаты", u"Track2", u"Подтверждение", u"ПоТоварам", u"Способ"})
      pays.Get(u"Колонки").Call(u"Добавить", column);
    for (const auto& [name, value] :
         {std::pair<QStringView, Value>{u"номерчека", 0},
          {u"штрихкодчека", QString()},
          {u"чекзакрыт", false},
          {u"текстдлябанковскойкарты", QString()},
          {u"текстсообщениядк", QString()},
          {u"сумма", 0},
          {u"суммаскидки", 0},
          {u"суммапредоплаты", 0},
          {u"суммаклиента", 0},
          {u"печпредстроки", 0},
          {u"дисконтнобонуснаякарта", NewObject(u"структура", u"ЕстьОплата, Подтверждение", false, 0)},
          {u"картавнешнегопроцессинга", NewObject(u"структура", u"ЕстьОплата, Подтверждение", false, 0)},
          {u"видыоплаты", pays}})
      kkm.value().Set(name, value);
    Value shift;
    EXPECT_TRUE(kkm_opensession_бул(kkm, shift));
  }

  Value Form() const { return Value(stand_->SharedObject(u"Регистрация.Форма"_s)); }
  Value Data() const { return DataModule::Get().value(); }
  onec::RegisterState& State() { return State(kkm_); }
  onec::RegisterState& State(const Register& kkm) {
    return *onec::FiscalStateOf(getkkmform(kkm.Key(), kkm.value().Get(u"номер")));
  }
  // A goods line of the check, put on the register's paper as the close puts each line.
  void Sell(int32_t number, const QString& text, Currency sum, int32_t kind = 0,
            const Value& taxes = Value()) {
    const Value line = Form().Get(u"составчека").Call(u"Добавить");
    line.Set(u"налоговаягруппа", taxes);
    for (const auto& [name, value] : {std::pair<QStringView, Value>{u"номерстроки", number},
                                      {u"тип", kind},
                                      {u"номерлуккм", seller_.Number()},
                                      {u"секция", 1},
                                      {u"номерстрокиофд", -1},
                                      {u"суммапокупки", sum},
                                      {u"суммаскидки", 0},
                                      {u"доступендляскидок", true},
                                      {u"количествосостава", 1},
                                      {u"суммапорежимучека", 0}})
      line.Set(name, value);
    ASSERT_TRUE(fr_printbuy_бул(line, seller_, false, QString(), Form(), convertkkmstringtoptintarray(text)));
    if (kind == 0) seller_.value().Set(u"сумма", GenToFloat(seller_.value().Get(u"сумма")) + sum);
  }
  // A pay row of the register, by pay type.
  void Pay(int32_t kind, Currency sum) {
    const Value cache = NewObject(
        u"структура",
        u"видоплаты, номероплатывккм, учитыватькакскидку, схемаприменимости, номербанковскойоплаты, "
        u"номербанковскойоплатыбпо, номербанковскойоплатыips, названиеплатежнойсистемывеб, доступность, "
        u"неоткрыватьящик, автоматическоеиспользование",
        kind, kind, false, Value(), kind == 2 ? 1 : 0, 0, 0, QString(), true, false, 0);
    const Value check_row = Form().Get(u"видыоплаты").Call(u"Добавить");
    check_row.Set(u"ВидОплаты", kind);
    check_row.Set(u"Сумма", sum);
    check_row.Set(u"СтрокаКэш", cache);
    check_row.Set(u"СпособОплаты", 0);
    const Value row = seller_.value().Get(u"видыоплаты").Call(u"Добавить");
    row.Set(u"ВидОплаты", kind);
    row.Set(u"Сумма", sum);
    row.Set(u"СтрокаВО", check_row);
    row.Set(u"СпособОплаты", 0);
    row.Set(u"Подтверждение", 0);
    row.Set(u"ЕстьОплата", false);
    row.Set(u"ЕстьОжиданиеОплаты", false);
    for (const QStringView name : {u"RRN", u"AuthCode", u"CardType", u"CardNumber"}) row.Set(name, QString());
    seller_.value().Set(u"суммаклиента", GenToFloat(seller_.value().Get(u"суммаклиента")) + sum);
  }
  // The register takes the check as fiscal-data rows: one row of line 1 at `price`.
  void FiscalDataRows(Currency price) {
    const Value rows = NewObject(u"таблицазначений");
    for (const QStringView column : {u"НомерСтроки", u"Цена", u"Количество", u"Сумма"})
      rows.Get(u"Колонки").Call(u"Добавить", column);
    const Value row = rows.Call(u"Добавить");
    for (const auto& [name, value] : {std::pair<QStringView, Value>{u"номерстроки", 1},
                                      {u"цена", price},
                                      {u"количество", Currency(1)},
                                      {u"сумма", price}})
      row.Set(name, value);
    const Value columns = Data().Get(u"списокккм").Get(u"Колонки");
    for (const QStringView column :
         {u"передачасуммырегистрацииофд", u"суммаскидкиначекофд", u"составчекаофд"})
      if (columns.Call(u"Найти", column).IsEmpty()) columns.Call(u"Добавить", column);
    kkm_.value().Set(u"протоколрегистрации", 1);
    kkm_.value().Set(u"передачасуммырегистрацииофд", 0);
    kkm_.value().Set(u"суммаскидкиначекофд", 0);
    kkm_.value().Set(u"составчекаофд", rows);
  }
  // The check's table of taxes, with no rows.
  void EmptyTaxes() {
    const Value taxes = NewObject(u"таблицазначений");
    for (const QStringView column :
         {u"КодНалоговойГруппы", u"КодНалога", u"Секция", u"НаименованиеНалога", u"Ставка", u"НалогВККМ",
          u"ТекстДляЧека", u"Сумма", u"СуммаНалога", u"СуммаСкидкиНаЧек", u"СуммаНалогаСкидкиНаЧек"})
      taxes.Get(u"Колонки").Call(u"Добавить", column);
    Form().Set(u"налогивчеке", taxes);
  }
  // The keys of the temporary transactions the base holds.
  QList<int32_t> TemporaryCodes() const {
    QList<int32_t> codes;
    for (const auto& row : stand_->GetShop().transactions->Rows()) codes.append((*row)[u"Код"].To<int32_t>());
    return codes;
  }
  // Each journal row as "type price quantity sum".
  QStringList Journal() const {
    QStringList rows;
    for (const auto& row : stand_->GetShop().journal->Rows())
      rows << u"%1 %2 %3 %4"_s.arg(GenString((*row)[u"ТипТранзакции"]), GenString((*row)[u"Цена"]),
                                   GenString((*row)[u"Количество"]), GenString((*row)[u"Сумма"]));
    return rows;
  }

  // The card, with `balance` on it, at the bank stand's terminal T1 behind a payment manager that
  // 1C shares; the cashier has read it for the check.
  void PayByCard(const QString& card, int balance) {
    desk_ = Variant(CreateObject(u"TillonStand.ConnectorDesk"));
    desk_.Call(u"SetTerminals", u"T1"_s);
    desk_.Call(u"AddCard", card, balance, false, kOmitted);
    manager_ = onec::NewPaymentManager(MakePaymentTill());
    stand_->ShareObject(u"МенеджерОплат"_s, manager_);
    Form().Set(u"картабанка", card + u"=2712");
  }

  std::shared_ptr<onec::Stand> stand_;
  Register kkm_;
  Register seller_;  // the register that Sell and Pay put the lines and pay rows on
  Variant desk_;
  Variant manager_;
};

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

// The closing's table of registers: the one register, with no marking codes.
Value OneRegisterTable() {
  const Value table = NewObject(u"таблицазначений");
  for (const QStringView column : {u"индексстрокиккм", u"количествокм", u"естьненапечананныеоплатыуслуг"})
    table.Get(u"Колонки").Call(u"Добавить", column);
  const Value row = table.Call(u"Добавить");
  row.Set(u"индексстрокиккм", 0);
  row.Set(u"количествокм", 0);
  row.Set(u"естьненапечананныеоплатыуслуг", false);
  return table;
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
  EXPECT_TRUE(run.Complete());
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
  EXPECT_TRUE(run.Complete());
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
  EXPECT_EQ(manager_.Call(u"Done").ToInt(), 1);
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
  EXPECT_EQ(manager_.Call(u"Done").ToInt(), 1);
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
