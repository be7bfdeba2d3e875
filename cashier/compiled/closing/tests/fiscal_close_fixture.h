// What the tests of the fiscal close share: a shop on the 1C stand with one register and its
// fiscal processing, the check's form, and the steps that sell, pay and close on it.
#pragma once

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

// Builds a working register shop from JSON and lets a test put a check into the state it wants
// before it calls the closing. The fixture's constructor connects the compiled code to the stand,
// makes the register and gives the form the tables that the closing reads. Sell then writes a line
// to the form and prints it on the register, and Pay writes a linked pair of pay rows, one on the
// form and one on the register. The closing works on those same tables, so a test changes them
// between the steps and afterwards reads the outcome from the form, the device state or the shop's
// tables.
inline Currency Money(const char* text) { return Currency::Parse(QString::fromLatin1(text), u'.'); }

// The shop takes cards on a standalone terminal, so that the bank pays the card rows without a
// payment manager unless a test shares one.
inline constexpr char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "standalone_terminal": true,
  "user": {"Код": "000000001", "Наименование": "Кассир Иванова"},
  "settings": {"обязательныйвыборпродавца": false, "выбиратьпродавца": 0, "способвозвратавидовоплаты": 0, "выбиратькредитнуюкарту": 0, "способвыбораплатежнойкарты": 0, "показыватьреквизитыкарты": false, "запретитьоплатукредитабезплатежнойкарты": true, "вестиучеткредитапокартам": true, "контролькредита": true, "получитькредитныекарты": [{"код": "12", "наименование": "Иванов И.", "кредит": {"currency": "500"}}, {"код": "13", "наименование": " ", "кредит": {"currency": "20"}}], "верифицироватьприснятиибонусов": false, "выводитьнулевуюсдачу": false, "вводданныхпокупателяпередзакрытиемчека": 0, "отключениепечати_задаватьвопрос": 0, "отключениепечатиначековойленте": 0, "сохранятьданныепокупателявдк": 0, "отключениепечати_почтапоумолчанию": "", "запретитьзакрытиенулевогочека": false, "запретитьоплатубезвводасуммы": false, "КаталогВнешнихКомпонент": "/addins/", "сквознаянумерацияотложенныхчеков": false, "префиксшкотложенногочека": " ", "отключениепечати_печатьотложенныхчеков": 0, "непечататьотложенныечеки": false, "отт_модульвключен": false, "используемыеустройствадопвывода": null, "отключениепечати_сообщатьобуспешнойоперации": 0, "печататьтоварныйчек": false, "способоткрытиясмены": 0, "неизменятьостатоктовара": false, "незаписыватьтранзакции": false, "работаснесколькимиккм": false, "номерчека": 7,
               "префиксштрихкодачека": " ", "номерпос": 3, "печататьчекиоплатыуслугвоткрытомчеке": true,
               "режимобучения": false, "использоватьобщиепараметрыккм": false,
               "открыватьчекпередпечатьюшапки": false, "печататькаждуюстроку": 0,
               "каждаяпозициякакотдельнаярегистрация": false, "печататьмакетпокупкидлякаждойрегистрации": false,
               "разделятьрегистрациюпосекциям": false, "номерсекции": 1, "коэффокругленияцены": 0.01,
               "алгоритмзакрытиячека": 0, "отказзаписивремтранзакции": 0, "пропускзаписейдоотказа": 0, "отказудалениявремтранзакции": 0, "отказзаписифайлазакрытиячека": false, "отказподтвержденияоплаты": false, "использоватьномерфдкакномерчека": false, "запретитьотменуприошибке": false, "сквознаянумерациячеков": false,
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

// Googletest makes a new object for each test, so the stand, the form and the register start
// afresh. The connection and the module variables live outside the object, which is why both the
// constructor and the destructor deal with them.
class FiscalClose : public testing::Test {
 protected:
  FiscalClose() : FiscalClose(kShop) {}
  // A derived fixture can pass its own shop here. The JSON must still describe a register that
  // kkm_init can make and a form that has the составчека table, since the body uses both at once.
  explicit FiscalClose(const QByteArray& shop) : stand_(onec::Stand::FromJson(shop)) {
    SetConnection(Value(stand_->Connection()));
    // Cleared here as well as in the destructor, and before kkm_init, so that the register is not
    // set up on variables left by an earlier test.
    ClearModuleVariants();
    FillClosingCalls();
    kkm_ = Register(kkm_init(1, kNull, kNull));
    // A test with a second register points seller_ at it. Sell and Pay then follow, while
    // FiscalDataRows and State() without an argument stay with kkm_.
    seller_ = kkm_;
    const Value lines = Form().Get(u"составчека").Get(u"Колонки");
    // The form's line table may already have some of these columns. Найти gives an empty value for
    // a missing one, so only those are added and no column is added twice.
    for (const QStringView column :
         {u"тип", u"суммапокупки", u"суммаскидки", u"доступендляскидок", u"количествосостава",
          u"номерстрокиофд", u"налоговаягруппа", u"суммапорежимучека"})
      if (lines.Call(u"Найти", column).IsEmpty()) lines.Call(u"Добавить", column);
    // Replaces the null that the shop JSON has for видыоплаты. The columns are the four that Pay
    // fills; a test that needs more, such as Сумма_0, adds them itself.
    const Value check_pays = NewObject(u"таблицазначений");
    for (const QStringView column : {u"ВидОплаты", u"Сумма", u"СтрокаКэш", u"СпособОплаты"})
      check_pays.Get(u"Колонки").Call(u"Добавить", column);
    Form().Set(u"видыоплаты", check_pays);
    const auto table = [](std::initializer_list<QStringView> columns) {
      const Value made = NewObject(u"таблицазначений");
      for (const QStringView column : columns) made.Get(u"Колонки").Call(u"Добавить", column);
      return made;
    };
    // Both tables stay without rows, so the closing can go through them by column name and finds
    // no service payment and no sold certificate.
    Form().Set(u"оплатыуслуг", table({u"НомерСтрокиВСоставеЧека", u"Сумма", u"Оплачено"}));
    Form().Set(u"сертификатыпроданные", table({u"НомерСтрокиСоставаЧека"}));
    Prepare(kkm_);
  }
  // Members are destroyed only after this body has run, so stand_ still exists while the module
  // variables and then the connection are let go.
  ~FiscalClose() override {
    ClearModuleVariants();
    SetConnection({});
  }

  // A register as the closing finds it: nothing summed or paid yet, and its shift open.
  void Prepare(const Register& kkm) {
    // The table is made on each call, so two prepared registers do not share pay rows.
    const Value pays = NewObject(u"таблицазначений");
    // Wider than the check's own pay table, as it also holds the state of a payment. Pay leaves
    // Track2, ПоТоварам and Способ unset; tests fill in Способ for a payment already made and
    // ПоТоварам for a row limited to goods.
    for (const QStringView column :
         {u"ВидОплаты", u"Сумма", u"СтрокаВО", u"ЕстьОплата", u"ЕстьОжиданиеОплаты", u"RRN", u"AuthCode",
          u"CardType", u"CardNumber", u"СпособОплаты", u"Track2", u"Подтверждение", u"ПоТоварам", u"Способ"})
      pays.Get(u"Колонки").Call(u"Добавить", column);
    // The first pair spells out its type because the list takes its element type from it; the bare
    // braces after it would not compile alone. Sell and Pay add to сумма and суммаклиента, so both
    // must start from zero.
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
    // A shift that does not open fails the test, but EXPECT lets the setup run on, so later
    // failures in the same test may only follow from this one.
    EXPECT_TRUE(kkm_opensession_бул(kkm, shift));
  }

  // Looked up by name on each call and not kept, so a test that shares another object under this
  // name gets that one from then on.
  Value Form() const { return Value(stand_->SharedObject(u"Регистрация.Форма"_s)); }
  Value Data() const { return DataModule::Get().value(); }
  onec::RegisterState& State() { return State(kkm_); }
  // Gives the device's own record, such as paper, check_open and shift_sums. Tests compare it with
  // the closing's tables to tell what was really sent to the register. The register must have a
  // fiscal processing, because the result is dereferenced.
  onec::RegisterState& State(const Register& kkm) {
    return *onec::FiscalStateOf(getkkmform(kkm.Key(), kkm.value().Get(u"номер")));
  }
  // A goods line of the check, put on the register's paper as the close puts each line.
  void Sell(int32_t number, const QString& text, Currency sum, int32_t kind = 0,
            const Value& taxes = Value()) {
    // The line joins the form's table before it is printed, since fr_printbuy_бул takes both the
    // line and the form. The form's промежуточныйитог is not raised here; a test that needs a
    // subtotal sets it.
    const Value line = Form().Get(u"составчека").Call(u"Добавить");
    line.Set(u"налоговаягруппа", taxes);
    // номерлуккм ties the line to the register that sells it, so seller_ must be chosen before the
    // call.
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
    // A failed ASSERT leaves Sell but not the test that called it. The line then stays on the form
    // while the register's sum is not raised.
    ASSERT_TRUE(fr_printbuy_бул(line, seller_, false, QString(), Form(), convertkkmstringtoptintarray(text)));
    // Only lines of kind 0 count. After a sale of 100 and a line of 30 with kind 4, сумма is still
    // 100.
    if (kind == 0) seller_.value().Set(u"сумма", GenToFloat(seller_.value().Get(u"сумма")) + sum);
  }
  // A pay row of the register, by pay type.
  void Pay(int32_t kind, Currency sum) {
    // The values follow the names by position, so a new name needs its value in the same place.
    // The pay type doubles as the payment number on the register, and only type 2 gets a bank
    // payment number. No row made here counts as a discount; tests of discount pay types build
    // their own rows.
    const Value cache = NewObject(
        u"структура",
        u"видоплаты, номероплатывккм, учитыватькакскидку, схемаприменимости, номербанковскойоплаты, "
        u"номербанковскойоплатыбпо, номербанковскойоплатыips, названиеплатежнойсистемывеб, доступность, "
        u"неоткрыватьящик, автоматическоеиспользование",
        kind, kind, false, Value(), kind == 2 ? 1 : 0, 0, 0, QString(), true, false, 0);
    // The check's row comes first because the register's row refers to it. Each call adds one row
    // to both tables, even for a pay type already there, so the two run in the same order.
    const Value check_row = Form().Get(u"видыоплаты").Call(u"Добавить");
    check_row.Set(u"ВидОплаты", kind);
    check_row.Set(u"Сумма", sum);
    check_row.Set(u"СтрокаКэш", cache);
    check_row.Set(u"СпособОплаты", 0);
    const Value row = seller_.value().Get(u"видыоплаты").Call(u"Добавить");
    row.Set(u"ВидОплаты", kind);
    row.Set(u"Сумма", sum);
    // Links the register's row to the check's row, while each keeps its own sum. Tests use this to
    // make them disagree: with 100 paid on the register and the check's row set to 60, the closing
    // has a payment to cancel.
    row.Set(u"СтрокаВО", check_row);
    row.Set(u"СпособОплаты", 0);
    row.Set(u"Подтверждение", 0);
    // The row starts as not yet paid. A test of a payment already made sets ЕстьОплата and Способ
    // afterwards.
    row.Set(u"ЕстьОплата", false);
    row.Set(u"ЕстьОжиданиеОплаты", false);
    for (const QStringView name : {u"RRN", u"AuthCode", u"CardType", u"CardNumber"}) row.Set(name, QString());
    // Unlike сумма, this counts every pay type: rows of 30, 10 and 15 make 55.
    seller_.value().Set(u"суммаклиента", GenToFloat(seller_.value().Get(u"суммаклиента")) + sum);
  }
  // The register takes the check as fiscal-data rows: one row of line 1 at `price`.
  void FiscalDataRows(Currency price) {
    const Value rows = NewObject(u"таблицазначений");
    for (const QStringView column : {u"НомерСтроки", u"Цена", u"Количество", u"Сумма"})
      rows.Get(u"Колонки").Call(u"Добавить", column);
    // The quantity is 1, so the same price serves as the row's sum.
    const Value row = rows.Call(u"Добавить");
    for (const auto& [name, value] : {std::pair<QStringView, Value>{u"номерстроки", 1},
                                      {u"цена", price},
                                      {u"количество", Currency(1)},
                                      {u"сумма", price}})
      row.Set(name, value);
    const Value columns = Data().Get(u"списокккм").Get(u"Колонки");
    // The table of registers gets these columns before the fields of the same names are set on
    // kkm_ below. The check for a missing column lets a test call this again with another price.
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
    // Takes the place of the null in the shop JSON. It does not touch the tax group of the lines,
    // which comes from the last argument of Sell.
    const Value taxes = NewObject(u"таблицазначений");
    for (const QStringView column :
         {u"КодНалоговойГруппы", u"КодНалога", u"Секция", u"НаименованиеНалога", u"Ставка", u"НалогВККМ",
          u"ТекстДляЧека", u"Сумма", u"СуммаНалога", u"СуммаСкидкиНаЧек", u"СуммаНалогаСкидкиНаЧек"})
      taxes.Get(u"Колонки").Call(u"Добавить", column);
    Form().Set(u"налогивчеке", taxes);
  }
  // The keys of the temporary transactions the base holds.
  QList<int32_t> TemporaryCodes() const {
    // Reads the shop's table directly and not through the module's functions, so a test sees what
    // was really stored, in the order of the rows.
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
    // The terminal and the card are set up before the manager is made and shared. No pay row is
    // added here, so the test still calls Pay for the card's sum.
    desk_ = Variant(CreateObject(u"TillonStand.ConnectorDesk"));
    desk_.Call(u"SetTerminals", u"T1"_s);
    desk_.Call(u"AddCard", card, balance, false, kOmitted);
    manager_ = onec::NewPaymentManager(MakePaymentTill());
    // From here on the closing can find a payment manager, which the shop otherwise lacks because
    // it works with a standalone terminal.
    stand_->ShareObject(u"МенеджерОплат"_s, manager_);
    Form().Set(u"картабанка", card + u"=2712");
  }

  // Declared first, so it is destroyed last, after the registers, the desk and the manager that
  // were made on it.
  std::shared_ptr<onec::Stand> stand_;
  Register kkm_;
  Register seller_;  // the register that Sell and Pay put the lines and pay rows on
  Variant desk_;
  Variant manager_;
};

// The closing's table of registers: the one register, with no marking codes.
inline Value OneRegisterTable() {
  // Made anew on each call, so a closing that changes its rows does not affect another. Index 0 is
  // the first row in the table of registers, and the zero count and the false flag leave no codes
  // and no unprinted service payments to handle.
  const Value table = NewObject(u"таблицазначений");
  for (const QStringView column : {u"индексстрокиккм", u"количествокм", u"естьненапечананныеоплатыуслуг"})
    table.Get(u"Колонки").Call(u"Добавить", column);
  const Value row = table.Call(u"Добавить");
  row.Set(u"индексстрокиккм", 0);
  row.Set(u"количествокм", 0);
  row.Set(u"естьненапечананныеоплатыуслуг", false);
  return table;
}

}  // namespace tillon::cashier
