// The return of one sold check, known by the range of its transactions in the shared table: the
// rights of the cashier, the check filled from those transactions on one register, the control of
// what may still be returned, and the sold check kept for the closing.
#include <set>

#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/returns/returns.h"
#include "cashier/runtime/check_kinds.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }

bool Right(const QString& right, bool with_more_arguments) {
  const Value data = Data();
  return with_more_arguments ? GenToBoolean(data.Call(u"праводоступно", right, kOmitted, false))
                             : GenToBoolean(data.Call(u"праводоступно", right));
}

// The sold check's transactions, asked again while the base answers -1. Empty when the read failed.
Value ReadSoldCheck(Value& first, Value& last, Value& pos) {
  const Value data = Data();
  data.Call(u"отт_установитьнастройкубд", u"РаботатьВОбщейБазе"_s, true);
  for (;;) {
    const Value transactions =
        data.Call(u"получитьтранзакцииподиапазону", ByRef(first), ByRef(last), ByRef(pos));
    const int32_t answer =
        GenToInteger(AppDispatch().Call(u"отт_обработатьрезультатвыполнения", data, false));
    if (answer == 0) return transactions;
    if (answer != -1) return Value();
  }
}

// Whether a check of an earlier shift may be returned; tells the cashier why not.
bool ShiftAllows(const Value& transactions, bool purchase, int32_t number) {
  if (Right(purchase ? u"ВозвратПокупкиНеВТекущуюСмену"_s : u"ВозвратНеВТекущуюСмену"_s, true)) return true;
  const Value end = transactions.Call(u"найти", 55, u"ТипТранзакции");
  Value end_code = end.IsEmpty() ? Value(0) : end.Get(u"код");
  if (GenToInteger(end_code) <= 0) {
    AppDispatch().Call(
        u"интерфошибка",
        u"Чек №" + GenString(AppDispatch().Call(u"глФормат", number, u"ЧРГ="_s)) + u" не найден!");
    return false;
  }
  if (!GenToBoolean(Data().Call(u"isтранзакциияизоткрытойсманы", ByRef(end_code)))) {
    AppDispatch().Call(u"интерфошибка",
                       AppDispatch().Call(u"получитьязыковуюстроку", 240,
                                          NewObject(u"структура", u"п1"_s, u"Возврат не в текущую смену"_s)));
    return false;
  }
  return true;
}

// The check's lines all go to the register with the lowest number, and their transactions with them.
void MoveLinesToOneRegister(const Value& form) {
  const Value data = Data();
  const Value lines = form.Get(u"составчека");
  std::set<int32_t> registers;
  for (const Value line : lines) registers.insert(GenToInteger(line.Get(u"номерлуккм")));
  if (registers.size() <= 1) return;
  Value kkm = *registers.begin();
  for (const Value line : lines) {
    line.Set(u"номерлуккм", kkm);
    data.Call(u"изменитьвремтранзакцию", GenToInteger(line.Get(u"номерстроки")) * 100, Value(), Value(),
              Value(), Value(), Value(), Value(), Value(), ByRef(kkm), Value());
  }
}

// The check is taken back to a fresh one of the mode it had before the return.
void TakeBack(const Value& form, const Value& kept_mode) {
  form.Set(u"текущийрежимчека", kept_mode);
  form.Call(u"открытьчек", true, true);
}

// The sold check as the closing of its return needs it. The configuration keeps it as the one row
// of a table; a structure with the same fields in the same order reads the same and lives on its
// own.
Value SoldCheckRow(const Value& transactions, const Value& last, int32_t number, const Value& pos) {
  const Value global = AppDispatch();
  const Value row = NewObject(
      u"структура", u"ДатаТранзакции,КодКассира,КодТовара,Количество,Сумма,Цена,Секция,ФПД,НомерПОС"_s);
  const Value now = global.Call(u"текущаядата");
  row.Set(u"дататранзакции", now);
  row.Set(u"кодкассира", Data().Get(u"получитьпользователя").Get(u"код"));
  row.Set(u"количество", last);
  row.Set(u"сумма", number);
  const Value end = transactions.Call(u"найти", last, u"Код");
  row.Set(u"цена", end.IsEmpty() ? Value(0) : end.Get(u"сумма"));
  row.Set(u"кодтовара",
          global.Call(u"глФормат", end.IsEmpty() ? now : end.Get(u"дататранзакции"), u"ДФ=dd.MM.yy"_s));
  const Value fiscal = transactions.Call(u"найти", 54, u"ТипТранзакции");
  row.Set(u"секция", fiscal.IsEmpty() ? Value(0) : fiscal.Get(u"количество"));
  QString document;
  if (!fiscal.IsEmpty())
    document =
        GenTrimAll(GenStrGetLine(GenStrReplace(GenString(fiscal.Get(u"кодтовара")), u"|"_s, u"\n"_s), 2));
  row.Set(u"фпд", document);
  row.Set(u"номерпос", pos);
  return row;
}

}  // namespace

bool returnonecheckbynumber(const Value& form, Value& first, Value& last, int32_t number, Value& pos) {
  const Value data = Data();
  Value form_ref = form;
  {
    Value number_ref = number;
    const HookName before{
        u"_ЗащищеннаяКомпонента.ФункцияФормыCheckOperation_ReturnOneCheckByNumber.ПредОбработка"};
    if (const auto handler = FindHook(before, ByRef(form_ref))) {
      handler->Run(ByRef(first), ByRef(last), ByRef(number_ref));
      if (handler->Refused()) return false;
    }
    number = GenToInteger(number_ref);
  }
  Value transactions = ReadSoldCheck(first, last, pos);
  if (transactions.IsEmpty()) return false;
  const bool purchase = !transactions.Call(u"найти", 31, u"ТипТранзакции").IsEmpty();
  if (purchase && !GenToBoolean(data.Call(u"праводоступно", u"ВводЧекаВозвратаПокупки"_s))) return false;
  if (!ShiftAllows(transactions, purchase, number)) return false;

  Value table;
  const Value kept_mode = form.Get(u"текущийрежимчека");
  form.Set(u"типчека_продажа", false);
  form.Set(u"режим", purchase ? 26 : 12);
  if (!GenToBoolean(form.Call(u"подобратьчекпотаблицетранзакций", ByRef(transactions), ByRef(table)))) {
    form.Call(u"функцияформырегистрации_сброс");
    return false;
  }
  const Value pays = form.Get(u"видыоплаты");
  const Value columns = pays.Get(u"колонки");
  if (columns.Call(u"найти", u"ОригСуммаВозврата"_s).IsEmpty())
    columns.Call(u"добавить", u"ОригСуммаВозврата"_s);
  for (const Value row : pays) row.Set(u"оригсуммавозврата", row.Get(u"сумма"));
  form.Set(u"этовозвратпономеру", true);
  QString error;
  data.Call(u"начатьизменениевременныхтранзакций");
  MoveLinesToOneRegister(form);
  if (!контрольвозвратапономеручека_бул(form, number, first, last, pos, table, error)) {
    TakeBack(form, kept_mode);
    form.Get(u"составчека").Call(u"очистить");
    form.Get(u"оплатыуслуг").Call(u"очистить");
    data.Call(u"закончитьизменениевременныхтранзакций", true);
    clearformandshowmessage(0, error, form);
    return false;
  }
  data.Call(u"закончитьизменениевременныхтранзакций", true);
  if (GenToInteger(form.Get(u"составчека").Call(u"количество")) == 0) {
    clearformandshowmessage(
        0, AppDispatch().Call(u"получитьязыковуюстроку", 273, NewObject(u"структура", u"п1"_s, number)),
        form);
    TakeBack(form, kept_mode);
    return false;
  }
  vc_opencheck(false, data.Get(u"номерчека"), number, false, 0);
  form.Set(u"номероригчекапродажи", number);
  ЧекПродажиВозврата() = SoldCheckRow(transactions, last, number, pos);
  for (const Value line : form.Get(u"составчека")) {
    const int32_t kind = GenToInteger(line.Get(u"тип"));
    if (IsPassedOver(kind)) continue;
    vc_addbuy(0, line.Get(u"количествосостава"), line.Get(u"ценасостава"), line.Get(u"суммапокупкисостава"),
              line.Get(u"штрихкод"), 0);
  }
  sendtosaledisplay(7, NewObject(u"структура", u"ТипВозврата,ПромежуточныйИтог,НомерЧека"_s, 2,
                                 form.Get(u"промежуточныйитог"), data.Get(u"номерчека")));
  return returnonecheckbynumber_success(transactions, form);
}

bool returnonecheckbynumber_success(const Value& transactions, const Value& form) {
  Value form_ref = form;
  Value transactions_ref = transactions;
  const auto handler =
      FindHook(HookName{u"ProtectedModules.ReturnOneCheckByNumber_Success.ПредОбработка"}, ByRef(form_ref));
  if (!handler) return true;
  const Value answer = handler->Run(ByRef(transactions_ref), ByRef(form_ref));
  if (handler->Refused()) return GenToBoolean(answer);
  return true;
}

}  // namespace tillon::cashier
