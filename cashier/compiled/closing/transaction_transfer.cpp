#include "cashier/compiled/closing/closing.h"
#include "cashier/runtime/check_kinds.h"
#include "cashier/runtime/hooks.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

bool Between(int32_t type, int32_t first, int32_t last) { return type >= first && type <= last; }
bool IsGoods(int32_t type) { return Between(type, 11, 14) || Between(type, 31, 33); }

// The goods code of a journal row as the stock knows it: 0 for an empty or non-numeric code.
Value GoodsCode(const Value& row) {
  bool ok = false;
  const qint64 code = GenTrimAll(GenString(row.Get(u"кодтовара"))).toLongLong(&ok);
  return Value(static_cast<int64_t>(ok ? code : 0));
}

bool IsZero(const Value& code) { return code == Value(int64_t{0}); }

// The stock moves with a goods transaction; a price that the check changed moves with the price
// record linked to it.
void ChangeStock(const Value& data, const Value& t, const Value& row, int32_t mode, bool in_set,
                 TransferEffects& effects) {
  Value code = GoodsCode(row);
  const int32_t type = GenToInteger(row.Get(u"типтранзакции"));
  const bool keep_stock = GenToBoolean(data.Get(u"неизменятьостатоктовара"));
  const bool moves = mode == static_cast<int32_t>(CloseMode::kNormal) && !keep_stock && !IsZero(code);
  if (in_set) {
    if (moves && (Between(type, 411, 414) || Between(type, 431, 433)))
      effects.stock.push_back({code, QString(), row.Get(u"количество")});
    return;
  }
  if (!moves || !IsGoods(type)) return;
  const int32_t offset = type == 12 || type == 32 ? -3 : 4;
  const Value linked = t.Get(u"владелец").Call(u"найти", GenToInteger(t.Get(u"код")) + offset, u"Код");
  if (!linked.IsEmpty() && GenToInteger(linked.Get(u"типтранзакции")) == 20)
    effects.stock.push_back({code, linked.Get(u"кодтовара"), row.Get(u"количество")});
  effects.stock.push_back({code, QString(), row.Get(u"количество")});
}

// The discount that counts for the discount card: the check's own (section 3), or an automatic one
// (section 2) of a scheme tied to a card group. A discount of a cancelled line counts nothing.
void NoteCardDiscount(const Value& data, const Value& t, const Value& row, const Value& form,
                      Currency& card_discount) {
  const int32_t type = GenToInteger(row.Get(u"типтранзакции"));
  if ((type != 70 && type != 71) || form.Get(u"дисконтнаякарта").IsEmpty()) return;
  Currency sum = GenToFloat(row.Get(u"сумма"));
  if (type == 70) {
    const int32_t index = GenToInteger(t.Get(u"код")) / 100 - 1;
    const int32_t kind = GenToInteger(GenGetItem(form.Get(u"составчека"), index).Get(u"тип"));
    if (kind == static_cast<int32_t>(LineKind::kCancelledGoods) ||
        kind == static_cast<int32_t>(LineKind::kCancelledService))
      sum = Currency(0);
  }
  if (sum == Currency(0)) return;
  const int32_t section = GenToInteger(row.Get(u"секция"));
  if (section == 2) {
    const Value scheme = data.Get(u"получитьглобальныйкэшскидок")
                             .Get(u"автскидки")
                             .Call(u"найти", t.Get(u"кодтовара"), u"Код");
    if (scheme.IsEmpty()) return;
    const Value discount = scheme.Get(u"скидки").Call(u"найти", t.Get(u"цена"), u"Код");
    if (!discount.IsEmpty() && GenToInteger(discount.Get(u"кодгруппыдисконтныхкарт")) != 0)
      card_discount = sum;
  } else if (section == 3) {
    card_discount = sum;
  }
}

}  // namespace

void TransferEffects::Apply(const Value& data) const {
  for (const StockChange& change : stock) {
    Value code = change.code;
    data.Call(u"изменитьценуилиостатоктовара", ByRef(code), change.price_code, change.quantity);
  }
  for (const Value& key : dropped) {
    Value code = key;
    data.Call(u"удалитьвремтранзакцию", code);
  }
}

void перенестивременнуютранзакцию(const Value& kkm, const Value& t, bool write, int32_t mode,
                                  const Value& table, Currency& card_discount, const Value& form, bool in_set,
                                  TransferEffects* after_write) {
  {
    Value kkm_ref = kkm, t_ref = t, write_ref = write, mode_ref = mode, table_ref = table,
          discount_ref = card_discount, form_ref = form;
    const HookName before{u"ProtectedModules.ПеренестиВременнуюТранзакцию.ПредОбработка",
                          u"checkoperation_перенестивременнуютранзакцию_предобработка"};
    if (PreProcess(FindHook(before), ByRef(kkm_ref), ByRef(t_ref), ByRef(write_ref), ByRef(mode_ref),
                   ByRef(table_ref), ByRef(discount_ref), ByRef(form_ref)))
      return;
  }
  if (!kkm.IsEmpty() && !isvalidkkm_бул(kkm, t)) return;

  const Value data = DataModule::Get().value();
  TransferEffects now;
  TransferEffects& effects = after_write ? *after_write : now;
  const int32_t type = GenToInteger(t.Get(u"типтранзакции"));
  const bool deferred = mode == static_cast<int32_t>(CloseMode::kDeferred);
  if (write && !(deferred && type != 58) && type != 0) {
    const Value row = table.Call(u"добавить");
    for (const QStringView name :
         {u"ТипТранзакции", u"ДатаТранзакции", u"КодКассира", u"КодТовара", u"Количество", u"НомерПОС"})
      row.Set(name, t.Get(name));
    row.Set(u"НомерЧека", kkm.IsEmpty() ? data.Get(u"номерчека") : kkm.Get(u"номерчека"));
    for (const QStringView name : {u"Секция", u"ТипТранзакции", u"Цена", u"Сумма"})
      row.Set(name, t.Get(name));
    if (GenToInteger(row.Get(u"типтранзакции")) == 125) row.Set(u"ДополнительныеДанные", t.Get(u"скидка"));

    ChangeStock(data, t, row, mode, in_set, effects);
    if (!in_set && mode == static_cast<int32_t>(CloseMode::kNormal)) {
      NoteCardDiscount(data, t, row, form, card_discount);
      if (GenToInteger(row.Get(u"типтранзакции")) == 40 && GenString(row.Get(u"кодтовара")) == u"2")
        row.Set(u"кодтовара", QString());
    }
  }
  if (!deferred && GenToBoolean(data.Get(u"алгоритмзакрытиячека"))) effects.dropped.push_back(t.Get(u"код"));
  if (!after_write) now.Apply(data);
}

}  // namespace tillon::cashier
