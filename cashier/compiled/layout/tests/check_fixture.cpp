/*
 * Builds a test's shop on the 1C stand, together with the 1C values that the receipt procedures
 * take as arguments. The constructor makes the stand from JSON and puts its connection in use
 * before anything else runs; the destructor clears the module variants and drops that connection
 * while the stand still exists. The form comes from the stand, while registers and transactions go
 * through DataModule, so a test and the procedures it calls see the same state. Tax groups and the
 * recorded check are put together from the small builders of tables, structures and arrays.
 */
#include "cashier/compiled/layout/tests/check_fixture.h"

#include "cashier/compiled/closing/closing.h"
#include "cashier/runtime/module_variables.h"

namespace tillon::cashier {

CheckFixture::CheckFixture(const char* shop) : stand_(onec::Stand::FromJson(shop)) {
  SetConnection(Value(stand_->Connection()));
  ClearModuleVariants();
  // A refusal of the register is the closing's to answer, as in the component.
  FillClosingCalls();
}

CheckFixture::~CheckFixture() {
  ClearModuleVariants();
  SetConnection({});
}

Value CheckFixture::Table(QStringView columns, std::initializer_list<std::initializer_list<Value>> rows) {
  const Value table = NewObject(u"таблицазначений");
  const QStringList names = columns.toString().split(u',');
  for (const QString& name : names) table.Get(u"Колонки").Call(u"Добавить", name.trimmed());
  for (const auto& values : rows) {
    const Value row = table.Call(u"Добавить");
    int i = 0;
    // Values go to columns by position: a short row leaves its last columns unset, and a row
    // longer than the list of names would index past its end. Names are trimmed here as they were
    // when the columns were added, so "А, Б" works too.
    for (const Value& value : values) row.Set(names[i++].trimmed(), value);
  }
  return table;
}

Value CheckFixture::Structure(QStringView keys, std::initializer_list<Value> values) {
  const Value structure = NewObject(u"структура");
  const QStringList names = keys.toString().split(u',');
  int i = 0;
  for (const Value& value : values) structure.Call(u"Вставить", names[i++].trimmed(), value);
  return structure;
}

Value CheckFixture::Array(std::initializer_list<Value> items) {
  const Value array = NewObject(u"массив");
  for (const Value& item : items) array.Call(u"Добавить", item);
  return array;
}

Value CheckFixture::TaxGroup(int32_t group_code, std::initializer_list<int32_t> rates, int32_t first_code) {
  const Value group = Table(u"кодналога,кодналоговойгруппы,ставка,налогвккм,наименованиеналога,текстдлячека");
  int32_t code = first_code;
  // TaxGroup(1, {20}) gives one row with code 1 in both кодналога and налогвккм and the text "НДС
  // 20%"; a second rate would get code 2.
  for (const int32_t rate : rates) {
    const Value tax = group.Call(u"Добавить");
    for (const auto& [name, value] : {std::pair<QStringView, Value>{u"кодналога", code},
                                      {u"кодналоговойгруппы", group_code},
                                      {u"ставка", rate},
                                      {u"налогвккм", code},
                                      {u"наименованиеналога", u"НДС %1%"_s.arg(rate)},
                                      {u"текстдлячека", u"НДС %1%"_s.arg(rate)}})
      tax.Set(name, value);
    ++code;
  }
  return group;
}

Value CheckFixture::Form() const { return Value(stand_->SharedObject(u"Регистрация.Форма"_s)); }

Register CheckFixture::Kkm(int32_t number) const {
  for (const Register kkm : DataModule::Get().Registers())
    if (kkm.Number() == number) return kkm;
  // ADD_FAILURE fails the test but lets it run on, so an empty Register still has to be returned.
  ADD_FAILURE() << "no register " << number;
  return {};
}

void CheckFixture::Transaction(int32_t key, int32_t type, const Value& section, const Value& good,
                               const Value& price, const Value& quantity, const Value& sum,
                               int32_t kkm) const {
  const DataModule data = DataModule::Get();
  data.BeginTransactionChanges();
  data.WriteTransaction(key, type, kOmitted, section, good, price, quantity, sum, kkm, QString());
  data.EndTransactionChanges();
}

Value CheckFixture::RecordTheDiscountedCheck(const Register& kkm) const {
  Transaction(101, 17, 1, 1, 0, 0, Currency::Parse(u"17.80", u'.'), 1);
  Transaction(102, 70, 2, 7, 1, 10, 0, 1);
  Transaction(201, 17, 1, 2, 0, 0, Currency::Parse(u"22.50", u'.'), 1);
  Transaction(202, 70, 3, u"2000000001234"_s, 0, 5, 0, 1);
  Transaction(203, 15, 1, 2, 0, 0, 0, 1);
  Transaction(204, 70, 4, u"2000000001234"_s, 0, 45, 0, 1);
  Transaction(1, 35, 0, 0, 2, 0, Currency::Parse(u"0.70", u'.'), 1);
  Transaction(2, 71, 0, 0, 0, 0, 0, 1);
  const Value kinds = Table(
      u"номероплатывккм,учитыватькакскидку,текстдлячека,наименование,видоплаты,"
      u"названиеплатежнойсистемывеб",
      {{1, false, u""_s, u"Наличные"_s, 1, u""_s}, {3, false, u""_s, u"Сертификат"_s, 3, u""_s}});
  // `kind` is a row of the table above, not a pay type: row 0 has type 1, cash, and row 1 has type
  // 3, the certificate.
  const auto pay = [&](int kind, int sum) {
    return Structure(u"видоплаты,сумма,cardtype,cardnumber,rrn,authcode,строкаво,потоварам",
                     {kind == 0 ? 1 : 3, sum, u""_s, u""_s, u""_s, u""_s,
                      Structure(u"строкакэш", {kinds.Call(u"Получить", kind)}), Value()});
  };
  kkm.value().Set(u"видыоплаты", Array({pay(0, 200), pay(1, 400)}));
  // The certificate has a face value of 500 and pays 400, the same sum as the second payment
  // above.
  SetForm(u"сертификаты",
          Array({Structure(
              u"видсертификата,кодсертификата,сертификат,сумма,номинал",
              {Structure(u"код,наименование,номервидаоплаты,текстдлячека", {1, u"Подарочный"_s, 3, u""_s}),
               u"C-500-01"_s, Structure(u"наименование,текстдлячека,остаток", {u"500 рублей"_s, u""_s, 500}),
               400, 500})}));
  return kinds;
}

}  // namespace tillon::cashier
