// The prepayment checks: a prepayment taken, its manual return, and the shipment of goods against
// it, which loads the prepayment check's goods into the open check.
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/prepayment_checks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }
Value Global() { return AppDispatch(); }

void ResetForm(const Value& form) { clearformandshowmessage(0, QString(), form); }
void ShowError(const Value& text) { Global().Call(u"интерфошибка", text); }
int32_t Count(const Value& collection) { return GenToInteger(collection.Call(u"количество")); }

bool PartlyClosed(const Value& form) { return GenToBoolean(form.Call(u"чекчастичнозакрыт", true)); }
bool InView(const Value& form) { return GenToBoolean(form.Get(u"просмотрчека")); }
bool HasLines(const Value& form) { return Count(form.Get(u"составчека")) > 0; }

bool SwitchMode(const Value& form, CheckMode mode, bool sale) {
  return GenToBoolean(form.Call(u"переключитьрежимчека", static_cast<int32_t>(mode), sale, false));
}

constexpr int32_t kType(TransactionType type) { return static_cast<int32_t>(type); }

// The lines that the video control is told of: not the cancelled ones nor the kind 12.
bool Reported(const Value& line) {
  const int32_t kind = GenToInteger(line.Get(u"тип"));
  return kind != 2 && kind != 4 && kind != 12;
}

// Whether the shipments recorded in the checks of `prepayments` reach `original`: each check that
// used the prepayment (a section above 0) counts with the sum of its end transaction.
bool ShippedInFull(const Value& prepayments, Currency original) {
  Currency shipped;
  for (const Value t : prepayments) {
    if (GenToInteger(t.Get(u"секция")) <= 0) continue;
    const Value check = getchecktransactionsbyonetrans(t);
    if (check.IsEmpty()) continue;
    const Value end = check.Call(u"найти", kType(TransactionType::kCheck), u"ТипТранзакции");
    if (!end.IsEmpty()) shipped += GenToFloat(end.Get(u"сумма"));
  }
  return shipped >= original;
}

// The refusal of a prepayment returned or shipped in full.
QString SpentText(const Value& prepayments) {
  const Value first = GenGetItem(prepayments, 0);
  const Value last = GenGetItem(prepayments, Count(prepayments) - 1);
  const Value global = Global();
  const QString word1 = GenString(global.Call(u"получитьязыковуюстроку", 379)).toLower();
  const Value number = global.Call(u"глФормат", first.Get(u"номерчека"), u"ЧГ=;ЧН="_s);
  const QString word2 = GenString(global.Call(u"получитьязыковуюстроку", 386)).toLower();
  if (GenToFloat(last.Get(u"количество")) > Currency())
    return u"По данному чеку предоплаты был оформлен возврат!"_s;
  return GenString(global.Call(u"получитьязыковуюстроку", 387,
                               NewObject(u"структура", u"_1, _2, _3"_s, word1, number, word2)));
}

}  // namespace

std::optional<QrTransaction> TransactionOfFiscalQr(const QString& identifier, const Value& form,
                                                   const std::vector<TransactionType>& types,
                                                   const QrRefusals& refusals) {
  if (form.Call(u"разобратьфискальныйqr", identifier).IsEmpty()) return std::nullopt;
  const Value found = Data().Call(u"получитьтранзакциичековпофискqr", identifier);
  if (found.IsEmpty() || Count(found) == 0) return QrTransaction{.refusal = refusals.not_found.toString()};
  const Value check = getchecktransactionsbyonetrans(GenGetItem(found, Count(found) - 1));
  if (check.IsEmpty() || Count(check) == 0) return QrTransaction{.refusal = refusals.unreadable.toString()};
  for (const TransactionType type : types) {
    const Value own = check.Call(u"найти", kType(type), u"ТипТранзакции");
    if (!own.IsEmpty())
      return QrTransaction{.goods_code = GenString(own.Get(u"кодтовара")),
                           .type = GenToInteger(own.Get(u"типтранзакции"))};
  }
  return QrTransaction{.refusal = refusals.wrong_kind.toString()};
}

bool prepayment(const Value&, const Value& form) {
  if (PartlyClosed(form) || InView(form)) {
    ResetForm(form);
    return false;
  }
  if (HasLines(form)) {
    clearformandshowmessage(45, QString(), form);
    return false;
  }
  const Value data = Data();
  if (GenToBoolean(data.Get(u"подтверждениепредоплаты")) &&
      GenString(Global().Call(u"интерфвопросданет", Global().Call(u"получитьязыковуюстроку", 389))) !=
          u"Да") {
    ResetForm(form);
    return false;
  }
  vc_opencheck(true, data.Get(u"номерчека"), 0, true, 0);
  if (!SwitchMode(form, CheckMode::kPrepayment, true)) {
    vc_opencheck(true, data.Get(u"номерчека"), 0, false, 3);
    ResetForm(form);
    return false;
  }
  const bool several = GenToBoolean(data.Get(u"работаснесколькимиккм"));
  for (const Value kkm : data.Get(u"списокккм")) {
    const Value number = kkm.Get(u"номер");
    if (several || GenToBoolean(Global().Call(u"СравнитьДваЗначения", number, data.Get(u"использоватьккм"))))
      data.Call(u"писатьвремтранзакцию", 0, kType(TransactionType::kPrepayment), Value(), 0, QString(), 0, 0,
                0, number, QString());
  }
  ResetForm(form);
  return true;
}

bool returnprepayment(const Value&, const Value& form) {
  if (PartlyClosed(form)) return false;
  if (InView(form)) {
    ResetForm(form);
    return false;
  }
  if (HasLines(form)) {
    clearformandshowmessage(45, QString(), form);
    return false;
  }
  const Value data = Data();
  if (GenToBoolean(data.Get(u"подтверждениевозвратапредоплаты")) &&
      GenString(Global().Call(u"интерфвопросданет",
                              u"Вы действительно хотите оформить возврат предоплаты вручную?"_s)) != u"Да") {
    ResetForm(form);
    return false;
  }
  vc_opencheck(false, data.Get(u"номерчека"), 0, true, 0);
  if (!GenToBoolean(
          form.Call(u"переключитьрежимчека", static_cast<int32_t>(CheckMode::kPrepayment), false))) {
    vc_opencheck(false, data.Get(u"номерчека"), 0, false, 3);
    ResetForm(form);
    return false;
  }
  ResetForm(form);
  sendtosaledisplay(7, NewObject(u"структура", u"ТипВозврата"_s, 0));
  return true;
}

bool prepaymentshipment(QString identifier, const Value& form) {
  if (GenTrimAll(identifier).isEmpty()) return false;
  if (PartlyClosed(form) || InView(form)) {
    ResetForm(form);
    return false;
  }
  if (HasLines(form)) {
    clearformandshowmessage(45, QString(), form);
    return false;
  }
  const Value data = Data();
  if (!TakeIdentifierOfFiscalQr(identifier, form, TransactionType::kPrepayment,
                                {u"Чек предоплаты не найден", u"Не удалось получить данные чека предоплаты",
                                 u"Считанный чек не является чеком предоплаты!"}))
    return false;

  const std::optional<Value> found =
      SharedTransactions(u"получитьтранзакциипредоплаты", identifier,
                         u"Чек предоплаты с данным идентификатором не найден в транзакциях");
  if (!found) return false;
  const Value& prepayments = *found;
  const Value first = GenGetItem(prepayments, 0);
  const Value last = GenGetItem(prepayments, Count(prepayments) - 1);

  const Value table = NewObject(u"таблицазначений");
  for (const QStringView column : {u"Идентификатор", u"Остаток", u"Дата", u"ОригСумма", u"ПолностьюОтгружен"})
    table.Get(u"колонки").Call(u"добавить", column.toString());
  const Value row = table.Call(u"добавить");
  row.Set(u"идентификатор", identifier);
  row.Set(u"дата", first.Get(u"дататранзакции"));
  row.Set(u"оригсумма", first.Get(u"цена"));
  row.Set(u"остаток", last.Get(u"сумма"));
  row.Set(u"полностьюотгружен", false);
  if (GenToFloat(row.Get(u"остаток")) <= Currency()) {
    row.Set(u"полностьюотгружен", true);
    if (GenToBoolean(data.Get(u"подбиратьчекпредоплатыбезостаткааванса")))
      row.Set(u"полностьюотгружен", ShippedInFull(prepayments, GenToFloat(row.Get(u"оригсумма"))));
  }

  const int32_t rows = Count(table);
  const Value spent =
      table.Call(u"найтистроки", NewObject(u"структура", u"Остаток, ПолностьюОтгружен"_s, 0, true));
  for (const Value r : spent)
    if (GenToFloat(r.Get(u"оригсумма")) > Currency()) table.Call(u"удалить", r);
  if (Count(table) == 0 && rows > 0) {
    ShowError(SpentText(prepayments));
    return false;
  }

  Value check = getchecktransactionsbyonetrans(first);
  if (check.IsEmpty() || Count(check) == 0) {
    ShowError(u"Чек предоплаты не найден в транзакциях"_s);
    return false;
  }

  const Value saved_mode = form.Get(u"текущийрежимчека");
  if (!SwitchMode(form, CheckMode::kShipment, true)) return false;
  vc_opencheck(true, data.Get(u"номерчека"), 0, true, 0);
  Value pick;
  bool success = GenToBoolean(form.Call(u"подобратьчекпотаблицетранзакций", ByRef(check), ByRef(pick), 4));
  check = Value();
  if (success && !HasLines(form)) {
    clearformandshowmessage(0, u"В чеке предоплаты не найдены товары."_s, form);
    form.Call(u"открытьчек", true, true);
    success = false;
  }
  if (!success) {
    ResetForm(form);
    form.Set(u"текущийрежимчека", saved_mode);
    form.Call(u"открытьчек", true, true);
    return false;
  }

  const Value pays = form.Get(u"видыоплаты");
  if (pays.Get(u"колонки").Call(u"найти", u"ОригСуммаВозврата"_s).IsEmpty())
    pays.Get(u"колонки").Call(u"добавить", u"ОригСуммаВозврата"_s);
  pays.Call(u"очистить");

  data.Get(u"начатьизменениевременныхтранзакций");
  for (const Value t : data.Get(u"получитьвремтранзакциичека"))
    data.Call(u"изменитьвремтранзакцию", t.Get(u"код"), kOmitted, Global().Call(u"ТекущаяДата"));
  form.Get(u"функциискидки")
      .Call(u"расчетскидки_возвратиличастичнаяотгрузка", identifier, kType(TransactionType::kPrepayment),
            pick);
  data.Call(u"закончитьизменениевременныхтранзакций", true);
  pick = Value();

  if (!HasLines(form)) {
    clearformandshowmessage(0, u"Все товары отгружены"_s, form);
    form.Set(u"текущийрежимчека", saved_mode);
    form.Call(u"открытьчек", true, true);
    return false;
  }
  ShowLoadedCheck(data, first, form);
  return true;
}

void ShowLoadedCheck(const Value& data, const Value& first, const Value& form) {
  vc_opencheck(true, data.Get(u"номерчека"), first.Get(u"номерчека"), false, 0);
  for (const Value line : form.Get(u"составчека"))
    if (Reported(line))
      vc_addbuy(0, line.Get(u"количествосостава"), line.Get(u"ценасостава"), line.Get(u"суммапокупкисостава"),
                line.Get(u"штрихкод"), 0);
  sendtosaledisplay(8, NewObject(u"структура", u"ПромежуточныйИтог"_s, form.Get(u"промежуточныйитог")));
  ResetForm(form);
}

bool TakeIdentifierOfFiscalQr(QString& identifier, const Value& form, TransactionType type,
                              const QrRefusals& refusals) {
  const std::optional<QrTransaction> own = TransactionOfFiscalQr(identifier, form, {type}, refusals);
  if (!own) return true;
  if (!own->refusal.isEmpty()) {
    ShowError(own->refusal);
    return false;
  }
  identifier = own->goods_code;
  return true;
}

std::optional<Value> SharedTransactions(QStringView method, const QString& identifier, QStringView missing) {
  const Value data = Data();
  Value transactions;
  if (!ReadSharedBase([&] { transactions = data.Call(method, identifier); })) return std::nullopt;
  if (transactions.IsEmpty() || Count(transactions) == 0) {
    ShowError(missing.toString());
    return std::nullopt;
  }
  return transactions;
}

}  // namespace tillon::cashier
