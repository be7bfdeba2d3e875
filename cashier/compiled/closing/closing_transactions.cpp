/*
 * Writes one register's part of a check into the journal, then updates the records that depend on
 * it. dowritetransonclosecheck drives the rest inside one locked transaction: the check's lines
 * first add temporary transactions of their own, then the temporary transactions are carried into
 * a table in memory, which is written in one call. Stock effects, the discount card, certificates
 * and the pay card follow the journal. The header filled by one call gives the next its link row.
 * The commit comes before `done` is set, so a step that raises leaves `done` as the caller had it.
 */
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/runtime/check_kinds.h"
#include "cashier/runtime/hooks.h"
#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// The transaction table that записатьтранзакции takes, and the additional data of its rows.
constexpr QStringView kJournalColumns[] = {
    u"ДатаТранзакции",      u"КодКассира", u"КодТовара", u"Количество",    u"НомерПОС",
    u"НомерЧека",           u"Секция",     u"Сумма",     u"ТипТранзакции", u"Цена",
    u"ДополнительныеДанные"};
constexpr QStringView kAdditionalColumns[] = {u"Данные", u"ТипДанных", u"КодТранзакции", u"НомерПОС"};

Value NewTable(std::span<const QStringView> columns) {
  const Value table = NewObject(u"таблицазначений");
  for (const QStringView name : columns) table.Get(u"колонки").Call(u"добавить", name);
  return table;
}

// Both ends count: with 11 and 14, type 14 is inside and 15 is not.
bool Between(int32_t type, int32_t first, int32_t last) { return type >= first && type <= last; }

Value ObjectManager() { return AppDispatch().Get(u"менеджеробъектов"); }
Value Locks() { return ObjectManager().Call(u"получитьобщийобъект", u"МенеджерБлокировок"); }
// The format asks for no decimals, a zero written as 0 and no digit grouping, so check 12345
// becomes the text 12345 in the goods code of the link row.
QString WholeNumber(const Value& number) {
  return GenString(AppDispatch().Call(u"глФормат", number, u"ЧДЦ=0; ЧН=0; ЧГ="));
}

// The check number of the register's part, or of the workplace when there is no register.
Value CheckNumberOf(const Value& kkm, const Value& data) {
  return kkm.IsEmpty() ? data.Get(u"номерчека") : kkm.Get(u"номерчека");
}

// The hook points around the transfer, which have no body of their own.
void TransferHook(QStringView hook, const Value& kkm, bool write, int32_t mode, const Value& table,
                  const Value& form) {
  Value form_ref = form;
  const HookName name{hook};
  const auto handler = FindHook(name, ByRef(form_ref));
  if (!handler) return;
  // The handler gets copies: assigning another value to its write or mode argument does not change
  // what the transfer itself uses.
  Value kkm_ref = kkm, write_ref = write, mode_ref = mode, table_ref = table;
  handler->Run(ByRef(kkm_ref), ByRef(write_ref), ByRef(mode_ref), ByRef(table_ref), ByRef(form_ref));
  // The answer is dropped, since there is no body here that a refusal could skip.
  handler->Refused();
}

// A price that the cashier corrected: the line's own transaction takes the corrected price.
void ApplyPriceCorrection(const Value& data, const Value& line) {
  const int32_t number = GenToInteger(line.Get(u"номерстроки"));
  const Value correction = data.Call(u"получитьвремтранзакцию", number * 100 + 3);
  if (GenToBoolean(correction.Call(u"пустая"))) return;
  // The correction carries the new price in its sum field, not in its price field.
  Value price = GenToFloat(correction.Get(u"сумма"));
  const Value own = data.Call(u"получитьвремтранзакцию", number * 100);
  if (GenToBoolean(own.Call(u"пустая")) || GenToInteger(correction.Get(u"типтранзакции")) != 30 ||
      GenToFloat(own.Get(u"цена")) == GenToFloat(price))
    return;
  // The sign comes from the transaction as it stands, and zero counts as positive. An own sum of
  // -50 and a line sum of 45 give -45.
  const int32_t sign = GenToFloat(own.Get(u"сумма")) < Currency(0) ? -1 : 1;
  data.Call(u"изменитьвремтранзакцию", own.Get(u"код"), kOmitted, kOmitted, kOmitted, kOmitted, ByRef(price),
            kOmitted, GenToFloat(line.Get(u"суммапокупки")) * sign);
}

// The service payment of a line, as a transaction of the line; false when the check has no such
// payment, and then the line writes no taxes either.
bool WriteServicePayment(const Value& data, const Value& line, const Value& form) {
  const Value payment =
      form.Get(u"оплатыуслуг").Call(u"найти", line.Get(u"номерстроки"), u"НомерСтрокиВСоставеЧека");
  if (payment.IsEmpty()) return false;
  if (!GenToBoolean(data.Get(u"печататьчекиоплатыуслугвоткрытомчеке"))) {
    // A service section of 0 means none is set, and the current section is used instead. The
    // register found for it gets the check's number only while its own is 0; a number already
    // there is kept.
    Value section = GenToInteger(data.Get(u"секцияоплатыуслуг")) != 0 ? data.Get(u"секцияоплатыуслуг")
                                                                      : data.Get(u"номерсекции");
    const Value kkm = data.Call(u"получитьккмпосекции", section);
    if (GenToInteger(kkm.Get(u"номерчека")) == 0) kkm.Set(u"номерчека", data.Get(u"номерчека"));
  }
  // The payment goes under the line's own number, and its goods field joins two values: number 12
  // and supplier code 5 give "12|5".
  data.Call(u"писатьвремтранзакцию", GenToInteger(line.Get(u"номерстроки")) * 100, 85, Value(),
            line.Get(u"секция"),
            GenString(payment.Get(u"номер")) + u"|" + GenString(payment.Get(u"кодпоставщикауслуг")), 0, 0,
            line.Get(u"суммапокупки"), line.Get(u"номерлуккм"));
  return true;
}

// The line's taxes, one transaction a tax code, from the register's fiscal-data rows of the line
// when it has them, else from the line's own split.
void WriteLineTaxes(const Value& data, const Value& kkm, const Value& line, const Value& line_taxes,
                    const Value& sign) {
  // One table serves the lines in turn, so it must be emptied first or the previous line's taxes
  // would be added to this one's.
  line_taxes.Call(u"очистить");
  const auto take = [&](const Value& taxes) {
    for (const Value tax : taxes) {
      const Value row = line_taxes.Call(u"добавить");
      for (const QStringView name : {u"кодналога", u"сумма", u"сумманалога"}) row.Set(name, tax.Get(name));
    }
  };
  const Value ofd = kkm.Get(u"составчекаофд");
  // The choice is made for the whole register, not for the line: once the register has fiscal-data
  // rows, the line's own split is not consulted, even if no row matches the line.
  if (GenToInteger(ofd.Call(u"количество")) > 0) {
    const Value filter = NewObject(u"структура", u"НомерСтроки", line.Get(u"номерстроки"));
    for (const Value row : ofd.Call(u"найтистроки", filter)) {
      if (!row.Get(u"налоги").IsEmpty()) take(row.Get(u"налоги"));
    }
  } else if (!line.Get(u"налоги").IsEmpty()) {
    take(line.Get(u"налоги"));
  }
  // Rows of the same tax code become one: 100 with tax 20 and 50 with tax 10 are written as 150
  // with tax 30.
  line_taxes.Call(u"свернуть", u"КодНалога", u"Сумма, СуммаНалога");
  const int32_t first = GenToInteger(line.Get(u"номерстроки")) * 100 + 10;
  int32_t n = 0;
  for (const Value tax : line_taxes) {
    // The sum is written without its sign, while the tax takes the check's sign: with sign -1, a
    // sum of 120 with tax 20 goes in as 120 and -20.
    data.Call(u"писатьвремтранзакцию", first + n++, 175, Value(), line.Get(u"секция"), tax.Get(u"кодналога"),
              AppDispatch().Call(u"абс", tax.Get(u"сумма")), 0,
              GenToFloat(tax.Get(u"сумманалога")) * GenToInteger(sign), line.Get(u"номерлуккм"), QString());
  }
}

// The return's link to the check it returns, and its companion for the shared transaction base.
void AddReturnLink(const Value& data, const Value& kkm, const Value& table) {
  // The sale being returned is a shared variable that Complete empties at the end of the closing,
  // so the parts written before that carry the link.
  const Value& sold = ЧекПродажиВозврата();
  if (sold.IsEmpty()) return;
  const int32_t pos = GenToInteger(data.Get(u"получитьпостерминал").Get(u"код"));
  const int32_t check = GenToInteger(CheckNumberOf(kkm, data));
  const Value link = table.Call(u"добавить");
  for (const QStringView name :
       {u"ДатаТранзакции", u"КодКассира", u"КодТовара", u"Количество", u"Секция", u"Сумма", u"Цена"})
    link.Set(name, sold.Get(name));
  // The copied fields describe the sale; the workplace and check number are those of the return
  // itself.
  link.Set(u"ТипТранзакции", 80);
  link.Set(u"НомерПОС", pos);
  link.Set(u"НомерЧека", check);
  if (!GenToBoolean(data.Get(u"отт_модульвключен"))) return;
  const Value shared = table.Call(u"добавить");
  shared.Set(u"НомерПОС", pos);
  shared.Set(u"ДатаТранзакции", sold.Get(u"ДатаТранзакции"));
  shared.Set(u"ТипТранзакции", 81);
  shared.Set(u"НомерЧека", check);
  // The section field holds the workplace of the sale here, because the workplace field already
  // names the one making the return.
  shared.Set(u"Секция", sold.Get(u"номерпос"));
  shared.Set(u"КодКассира", sold.Get(u"КодКассира"));
}

// Every temporary transaction of the check, in the order the form gives them with the sets
// unfolded. A set's price record (72) takes the sum of the goods transaction before it.
void TransferTemporary(const Value& kkm, bool write, int32_t mode, const Value& table,
                       Currency& card_discount, const Value& form, TransferEffects& effects) {
  // Both values carry over from row to row, so the result depends on the order in which the form
  // gives the transactions.
  bool in_set = false;
  Value set_sum;
  Value mode_ref = mode;
  for (const Value t : form.Call(u"получитьвременныетранзакцииснаборами", ByRef(mode_ref))) {
    const int32_t type = GenToInteger(t.Get(u"типтранзакции"));
    if (Between(type, 11, 14) || Between(type, 31, 33)) {
      set_sum = t.Get(u"сумма");
    } else if (type == 72) {
      // A goods row of 250 followed by a 72 gives the 72 a sum of 250.
      t.Set(u"сумма", set_sum);
    }
    // The flag is updated before the row is transferred: for types 411, 11, 499 the calls get
    // true, true, false. The opening row counts as inside the set and the closing row as outside.
    in_set = in_set ? type != 499 : Between(type, 411, 414);
    перенестивременнуютранзакцию(kkm, t, write, mode, table, card_discount, form, in_set, &effects);
  }
}

// The additional data of the discount rows, by the codes that the journal gave them.
void WriteAdditionalData(const Value& data, const Value& table, int32_t first) {
  const Value discounts = table.Call(u"найтистроки", NewObject(u"структура", u"ТипТранзакции", 125));
  if (GenToInteger(discounts.Call(u"количество")) == 0) return;
  Value additional = NewTable(kAdditionalColumns);
  for (const Value discount : discounts) {
    const Value row = additional.Call(u"добавить");
    const Value text = discount.Get(u"дополнительныеданные");
    row.Set(u"Данные", text.IsEmpty() ? Value(QString()) : text);
    row.Set(u"ТипДанных", discount.Get(u"секция"));
    // The journal returns only the first code, and the rest are counted from the row's place: with
    // first 1000, the row at index 4 has code 1004. This needs the table's rows to be in the order
    // in which they were written.
    row.Set(u"КодТранзакции", first + GenToInteger(table.Call(u"индекс", discount)));
    row.Set(u"НомерПОС", discount.Get(u"номерпос"));
  }
  data.Call(u"записатьдополнительныеданныетранзакций", ByRef(additional));
}

// Sign is 1 on a sale and -1 on a return, so a return takes back what a sale adds. The card is
// written only when something on it changed.
void UpdateDiscountCard(const Value& data, const Value& kkm, const Value& form, const Value& bonuses,
                        int32_t sign, Currency& bonus_increment) {
  const Value card = form.Get(u"дисконтнаякарта");
  bool changed = false;
  // This flag stops only the accumulation and the check count; the bonus sum below still moves.
  if (!GenToBoolean(card.Get(u"невестинакопление"))) {
    card.Set(u"количествочеков", GenToFloat(card.Get(u"количествочеков")) + Currency(sign));
    Value kkm_ref = kkm;
    const Currency accumulated = GenToFloat(form.Call(u"получитьсуммунакопленияпоккм", ByRef(kkm_ref)));
    card.Set(u"накопление", GenToFloat(card.Get(u"накопление")) + accumulated * sign);
    changed = true;
  }
  const Currency increment = GenToFloat(bonuses.Get(u"increment"));
  const Currency paid = GenToFloat(bonuses.Get(u"paysum"));
  // Only the difference matters to the card: 30 earned and 10 paid move its bonus by 20 on a sale
  // and by -20 on a return. Equal amounts leave it alone.
  if (increment - paid != Currency(0)) {
    changed = true;
    card.Set(u"суммабонуса", GenToFloat(card.Get(u"суммабонуса")) + increment * sign - paid * sign);
  }
  if (changed) {
    data.Call(u"изменитьдисконтнуюкарту", card.Get(u"код"), card.Get(u"накопление"),
              card.Get(u"количествочеков"), card.Get(u"суммабонуса"));
    form.Call(u"обновитьзаписьмайфер", card);
  }
  // The caller gets the earned bonus alone, without the paid part, even when the card was not
  // written.
  bonus_increment = increment * sign;
}

void UpdateCertificates(const Value& data, const Value& form, int32_t sign) {
  const bool sale = GenToBoolean(form.Get(u"типчека_продажа"));
  for (const Value row : form.Get(u"сертификаты")) {
    const Value kind = row.Get(u"видсертификата");
    const Value certificate = row.Get(u"сертификат");
    const Currency sum = GenToFloat(row.Get(u"сумма"));
    // Rows whose kind is never redeemed, that have no certificate behind them or whose sum is zero
    // leave no balance to move.
    if (GenToBoolean(kind.Get(u"негасимый")) || certificate.IsEmpty() || sum == Currency(0)) continue;
    // A balance of 100 with 30 paid becomes 70 on a sale and 130 on a return.
    Value rest = GenToFloat(certificate.Get(u"остаток")) - sum * sign;
    int32_t used_up = 0;
    // On a sale the certificate is used up when nothing is left or when its kind forbids partial
    // use: a rest of 70 then still gives 1. A return keeps 0.
    if (sale)
      used_up = GenToFloat(rest) <= Currency(0) || !GenToBoolean(kind.Get(u"возможнонеполноесписывание"));
    Value used_up_ref = used_up;
    data.Call(u"изменитьсертификат", row.Get(u"кодсертификата"), row.Get(u"кодвидасертификата"), ByRef(rest),
              ByRef(used_up_ref));
  }
}

void UpdatePayCard(const Value& data, const Register& kkm, const Value& form) {
  const Value card = form.Get(u"платкарта");
  if (card.IsEmpty() || GenToBoolean(card.Call(u"пустая"))) return;
  // Credit is kept on the card only with both settings on.
  if (!GenToBoolean(data.Get(u"вестиучеткредитапокартам")) ||
      !GenToBoolean(data.Get(u"выбиратькредитнуюкарту")))
    return;
  const Currency change = getpaycardchanges(form, kkm);
  if (change == Currency(0)) return;
  Value credit = GenToFloat(card.Get(u"кредит")) + change;
  data.Call(u"изменитькредитнуюкарту", card.Get(u"код"), ByRef(credit));
}

}  // namespace

// An empty kkm writes the part of the workplace. Both sums are zeroed at the start, and header is
// both read and replaced, so a caller that wants no link must pass it empty, as Complete does.
void dowritetransonclosecheck(const Value& kkm, int32_t mode, const Value& form, Currency& card_discount,
                              Currency& bonus_increment, Value& header, bool& done) {
  const Value data = DataModule::Get().value();
  card_discount = Currency(0);
  bonus_increment = Currency(0);
  // False only when both settings are on; either one alone leaves writing on.
  const bool write =
      !GenToBoolean(data.Get(u"незаписыватьтранзакции")) || !GenToBoolean(data.Get(u"режимобучения"));
  const bool normal = mode == static_cast<int32_t>(CloseMode::kNormal);

  const Value table = NewTable(kJournalColumns);
  if (!header.IsEmpty()) {
    const Value link = table.Call(u"добавить");
    link.Set(u"ДатаТранзакции", header.Get(u"ДатаТранзакции"));
    link.Set(u"КодКассира", header.Get(u"КодКассира"));
    link.Set(u"КодТовара", WholeNumber(header.Get(u"номерчека")));
    for (const QStringView name : {u"Количество", u"Секция", u"Сумма", u"Цена"}) link.Set(name, 0);
    // The link row goes in before the others, with the earlier check's number in its goods code
    // and this part's number in its check field.
    link.Set(u"ТипТранзакции", 130);
    link.Set(u"НомерПОС", data.Get(u"получитьпостерминал").Get(u"код"));
    link.Set(u"НомерЧека", CheckNumberOf(kkm, data));
  }

  const Value sign = form.Get(u"получитьзнаксуммычека");
  // Opened before the first temporary transaction changes, so the changes to the lines and the
  // journal rows share one transaction.
  Locks().Call(u"начатьзаблокированнуютранзакцию");
  const Value line_taxes = NewTable(std::array<QStringView, 3>{u"КодНалога", u"Сумма", u"СуммаНалога"});
  for (const Value line : form.Get(u"составчека")) {
    const int32_t kind = GenToInteger(line.Get(u"тип"));
    // Lines that do not pass for this register and cancelled goods add nothing to this part.
    if (!isvalidkkm_бул(kkm, line) || kind == static_cast<int32_t>(LineKind::kCancelledGoods)) continue;
    ApplyPriceCorrection(data, line);
    if (kind == static_cast<int32_t>(LineKind::kService) && !WriteServicePayment(data, line, form)) continue;
    // A line that is a set writes no taxes of its own.
    if (GenToBoolean(data.Get(u"писатьтранзакцииналоговпопозициям")) && line.Get(u"составнабора").IsEmpty())
      WriteLineTaxes(data, kkm, line, line_taxes, sign);
  }

  const bool with_card = !form.Get(u"дисконтнаякарта").IsEmpty() && normal;
  const Value bonuses = getbonuspaystructure(Register(with_card ? kkm : Value()));
  AddReturnLink(data, kkm, table);

  TransferHook(u"ProtectedModules.ВыполнитьДействиеПередПереносомВременныхТранзакций.ПредОбработка", kkm,
               write, mode, table, form);
  // The stock and the temporary transactions change only once the journal holds the rows.
  TransferEffects effects;
  TransferTemporary(kkm, write, mode, table, card_discount, form, effects);
  Value table_ref = table;
  // The table must be complete by now: rows added later would not be in the journal, and the codes
  // counted from `first` would not fit them.
  const int32_t first = GenToInteger(data.Call(u"записатьтранзакции", ByRef(table_ref)));
  // The register's part is in the journal: a close run again must not write it a second time,
  // whatever fails from here on.
  if (!kkm.IsEmpty()) Modules().registers_awaiting_transactions.erase(Register(kkm).Number());
  effects.Apply(data);
  TransferHook(u"ProtectedModules.ВыполнитьДействиеПослеПереносаВременныхТранзакций.ПредОбработка", kkm,
               write, mode, table, form);

  if (normal) WriteAdditionalData(data, table, first);
  if (GenToBoolean(data.Get(u"работаснесколькимиккм")) && normal &&
      GenToInteger(data.Get(u"списокккм").Call(u"количество")) > 1 &&
      GenToInteger(table.Call(u"количество")) > 0) {
    // The next call builds its link row from these three values. An empty table leaves header as
    // it was.
    const Value last = GenGetItem(table, GenToInteger(table.Call(u"количество")) - 1);
    header = NewObject(u"структура");
    for (const QStringView name : {u"ДатаТранзакции", u"КодКассира", u"НомерЧека"})
      header.Call(u"вставить", name, last.Get(name));
  }

  const int32_t check_sign = GenToBoolean(form.Get(u"типчека_продажа")) ? 1 : -1;
  if (with_card) UpdateDiscountCard(data, kkm, form, bonuses, check_sign, bonus_increment);
  if (normal) {
    UpdateCertificates(data, form, check_sign);
    UpdatePayCard(data, Register(kkm), form);
  }

  // The commit waits for the cards and certificates, so that their changes are not separated from
  // the journal rows they follow from.
  Locks().Call(u"зафиксироватьзаблокированнуютранзакцию");
  AppDispatch().Call(u"сброситьбуфердиска", ByRef(Modules().имядискабазы));
  // Complete takes a false here as a cancellation that was not written: it cancels the bank
  // payments and stops.
  done = true;
}

}  // namespace tillon::cashier
