/*
 * Puts the form, the module variables and the registers into the state a new check starts from,
 * and says whether the check may begin. Transactions left by the last closed check are dropped
 * first, and an error there ends the opening before any field is touched. Then the marks that the
 * fiscal close keeps by register number are emptied, the form is cleared, and each initialised
 * register loses its part of the previous check. The check number is judged last, so a refused
 * opening still leaves everything cleared.
 */
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/runtime/module_variables.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// The name is a view that does not own its text; the tables below fill it from string literals,
// which live as long as the program.
struct Field {
  QStringView name;
  Value value;
};

// What a new check starts with on the form, in the order it is written; the cashier, the discount
// card's removal and the reason of a return are written between and after these.
void ClearCheckFields(const Value& form, const Value& data) {
  // количество starts at 1 while the other numbers here start at 0, and типчека_продажа starts as
  // true.
  const Field before_cashier[] = {
      {u"количествостроквчеке", 0}, {u"типчека_продажа", true}, {u"скидкасчекавпроцентах", 0},
      {u"промежуточныйитог", 0},    {u"количество", 1},         {u"масса", 0},
      {u"скидкасчекавденьгах", 0},  {u"суммабезскидки", 0},
  };
  for (const Field& field : before_cashier) form.Set(field.name, field.value);
  form.Set(u"кассир", data.Get(u"получитьпользователя"));
  const Field before_card[] = {
      {u"дисконтнаякарта", Value()},
      {u"организация", Value()},
      {u"номероригчекапродажи", 0},
      {u"кодоригсно", 0},
      {u"режиморигчека", 0},
      {u"уидчекапродажи", QString()},
      {u"количествотоваравчеке", 0},
      {u"код", 0},
      {u"штрихкод", QString()},
      {u"наименование", QString()},
      {u"количествосостава", 0},
      {u"цена", 0},
      {u"суммапокупки", 0},
      {u"секция", 0},
      {u"остаток", 0},
      {u"суммаскидки", 0},
      {u"процентскидки", 0},
      {u"продавец", QString()},
  };
  for (const Field& field : before_card) form.Set(field.name, field.value);
  // дисконтнаякарта is already empty on the form when this runs, so the call cannot take the card
  // from that field.
  form.Call(u"удалитькартудисконтнобонусногопроцессинга");
  const Field after_card[] = {
      {u"скидкаокруглением", 0},
      {u"продавецчека", QString()},
      {u"отображатьскидкувденьгах", false},
      {u"этовозвратпономеру", false},
  };
  for (const Field& field : after_card) form.Set(field.name, field.value);
}

// The five keys of a card's processing state with nothing paid.
Value EmptyCardState(QStringView code_key) {
  // Values are matched to keys by position, so code_key must stay last: the two empty strings fill
  // RRN and AuthCode, false fills ЕстьОплата, and the zeros fill Подтверждение and the code.
  return NewObject(u"структура", u"RRN, AuthCode, ЕстьОплата, Подтверждение, "_s + code_key, QString(),
                   QString(), false, 0, 0);
}

// The register's pay rows: the columns that the pay-type transactions read.
Value NewRegisterPayTable() {
  const Value table = NewObject(u"таблицазначений");
  const Value columns = table.Get(u"колонки");
  for (const QStringView name :
       {u"СтрокаВО", u"ВидОплаты", u"Сумма", u"ЕстьОплата", u"ЕстьОжиданиеОплаты", u"СпособОплаты", u"RRN",
        u"Authcode", u"Track2", u"Подтверждение", u"ПоТоварам"})
    columns.Call(u"добавить", name);
  // These two columns are given a string type, unlike the untyped ones above.
  for (const QStringView name : {u"CardType", u"CardNumber"})
    columns.Call(u"добавить", name, AppDispatch().Call(u"получитьописаниетипов", u"Строка", 0, 0));
  return table;
}

// A register's part of the previous check, forgotten; the link flag survives the reset.
void ResetRegister(const Register& kkm, const Value& form) {
  // Read before the reset, which would otherwise lose it, and written back straight after.
  const Value connected = kkm_getparam(kkm, u"Подключен"_s);
  kkm_resetparam(kkm);
  kkm_setparam(kkm, u"Подключен"_s, connected);
  const Value k = kkm.value();
  const Field fields[] = {
      {u"сумма", 0},
      {u"суммаклиента", 0},
      {u"суммаскидки", 0},
      {u"суммапредоплаты", 0},
      {u"суммагашениякредита", 0},
      {u"остатоккредита", 0},
      {u"видыоплаты", Value()},
      {u"налоги", Value()},
      {u"группыналогов", Value()},
      {u"номерчека", 0},
      {u"штрихкодотложенногочека", QString()},
      {u"чекзакрыт", false},
      {u"ошибкапечати", false},
      {u"печпредстроки", 0},
      {u"текстдлябанковскойкарты", QString()},
      {u"штрихкодчека", QString()},
  };
  for (const Field& field : fields) k.Set(field.name, field.value);
  k.Set(u"дисконтнобонуснаякарта", EmptyCardState(u"КодДисконтноБонусногоПроцессинга"));
  k.Set(u"скидкаокруглением", 0);
  k.Set(u"картавнешнегопроцессинга", EmptyCardState(u"КодПроцессинга"));
  const Field later[] = {
      {u"текстсообщениядк", QString()},
      {u"составчекаофд", Value()},
      {u"суммаскидкиначекофд", 0},
      {u"признакспособарасчета", 0},
      {u"идентификаторпредоплаты", QString()},
      {u"идентификаторкредита", QString()},
      {u"суммагашениясертификата", 0},
      {u"таблицаслипов", Value()},
      {u"qrкодчека", QString()},
  };
  for (const Field& field : later) k.Set(field.name, field.value);
  // Both tables were emptied above and are now replaced by fresh ones. The pay table is built anew
  // for each register, so rows added for one do not appear on another.
  k.Set(u"видыоплаты", NewRegisterPayTable());
  k.Set(u"составчекаофд", form.Get(u"получитьпустойсоставчекаофд"));
}

Value ObjectManager() { return AppDispatch().Get(u"менеджеробъектов"); }

}  // namespace

// Returns a reference to the module variable itself, so assigning to the result replaces the sold
// check for every caller; opencheck empties it this way.
Value& ЧекПродажиВозврата() { return Modules().чекпродаживозврата; }

bool opencheck(const Value&, const Value& form) {
  const Value data = DataModule::Get().value();
  // What the last closed check could not drop would be written to the journal with this one.
  if (std::set<int32_t>& left = Modules().transactions_left_by_closed_check; !left.empty()) {
    data.Call(u"начатьизменениевременныхтранзакций");
    try {
      while (!left.empty()) {
        data.Call(u"удалитьвремтранзакцию", *left.begin());
        // A number leaves the set only after its transaction was dropped. If 5, 8 and 9 are left
        // and 8 fails, 5 is gone while 8 and 9 wait for the next opening.
        left.erase(left.begin());
      }
    } catch (const Error&) {
      // The change begun above is ended on the error path too, so it does not stay open when the
      // error goes on to the caller.
      data.Call(u"закончитьизменениевременныхтранзакций", true);
      throw;
    }
    data.Call(u"закончитьизменениевременныхтранзакций", true);
  }
  form.Set(u"типзакрываемогочека", 0);
  ЧекПродажиВозврата() = Value();
  Modules().registers_awaiting_transactions.clear();
  // An entry kept from the previous check could make RecordOwedFiscalData read that receipt's
  // document and record it with the new check's form.
  Modules().registers_owing_fiscal_data.clear();
  Modules().registers_holding_sales.clear();
  Modules().certificates_activated.clear();
  Modules().completion_steps = {};
  ClearCheckFields(form, data);
  for (const QStringView table :
       {u"налогивчеке", u"сертификаты", u"сертификатыпроданные", u"подарочныекарты"})
    form.Get(table).Call(u"очистить");
  // The fiscal close places this object for a return; it is removed here so that a sign from an
  // earlier check does not stay for this one.
  ObjectManager().Call(u"выгрузитьобщийобъект", u"ОФД.ФПДВозвращаемогоЧека", u"MAIN");
  form.Set(u"причинавозврата", Value());

  if (!ObjectManager().Call(u"получитьобщийобъект", u"МенеджерОплат").IsEmpty()) {
    ObjectManager().Call(u"получитьобщийобъект", u"МенеджерОплат").Call(u"cleargoods");
    ObjectManager().Call(u"получитьобщийобъект", u"МенеджерОплат").Call(u"clearpays");
  }

  if (GenToBoolean(data.Get(u"использоватьккм"))) {
    setchecknumber();
    for (const Register kkm : DataModule::Get().Registers()) {
      // A register that is not initialised is skipped and keeps its old values.
      if (kkm_isinited_бул(kkm)) ResetRegister(kkm, form);
    }
  }
  // The pay rows themselves stay on the form; their sums alone go back to zero.
  for (const PayRow row : Check(form).PayTypes()) row.SetSum(Currency(0));

  // Tested before the number is zeroed below, so a negative number refuses the check even in
  // training mode.
  if (GenToFloat(data.Get(u"номерчека")) < Currency(0)) return false;
  if (GenToBoolean(data.Get(u"режимобучения")) || !GenToBoolean(data.Get(u"использоватьккм")))
    data.Set(u"номерчека", 0);
  return true;
}

}  // namespace tillon::cashier
