// A register's part of the closed check written as its temporary transactions (the payments, the
// service payments, the certificates and the check row) and moved into the journal. What it
// promises: the part reaches the journal once; when it cannot be written the answer is false, the
// register stays owed its part for a close run again, and the bank payments of the registers that
// have not closed a receipt are cancelled where the closing algorithm says so.
#include "cashier/compiled/closing/closing_run.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }
bool SettingIs(QStringView name) { return GenToBoolean(Data().Get(name)); }
Value Format1C(const Value& value, QStringView format) {
  return AppDispatch().Call(u"глФормат", value, format);
}
QString Trimmed(const Value& value) { return GenTrimAll(GenString(value)); }

// The pay type's cache row of a register's pay row.
Value CacheRow(const Value& pay) { return pay.Get(u"строкаво").Get(u"строкакэш"); }
// A pay type that the register does not take and that counts as a discount.
bool IsOutsideDiscount(const Value& cache) {
  return GenToInteger(cache.Get(u"номероплатывккм")) == 0 && GenToBoolean(cache.Get(u"учитыватькакскидку"));
}

// The card data of a processing: RRN, authorisation code and the card's own track.
void WriteCardData(TransactionType type, const Value& state, const Value& code, const Value& card,
                   const Value& sum, const Value& kkm) {
  // The three kinds share one code, sum and register and differ only in the kind number: 0 for the
  // RRN, 1 for the authorisation code, 2 for the track. Each is written on its own condition, so a
  // processing that returned only an RRN yields a single transaction.
  const auto write = [&](const Value& data, int32_t kind) {
    WriteTemporary({type, 0, data, kind, code, sum, kkm});
  };
  if (const QString rrn = Trimmed(state.Get(u"rrn")); !rrn.isEmpty()) write(rrn, 0);
  if (const QString auth = Trimmed(state.Get(u"authcode")); !auth.isEmpty()) write(auth, 1);
  // The track goes out as one string, joined by "|" to the formatted entry mode, so a reader has
  // to split it on that sign.
  if (!card.IsEmpty() && !GenIsBlankString(GenString(card.Get(u"трэк2"))))
    write(Trimmed(card.Get(u"трэк2")) + u"|" +
              GenString(Format1C(card.Get(u"способввода"), u"ЧДЦ=0; ЧН=0; ЧГ=")),
          2);
}

// Services paid from the check's pay types, summed by pay type.
Value ServicePaymentsByPayType(const Value& form) {
  const Value by_type = NewObject(u"соответствие");
  // With this setting on, the result is an empty map rather than an empty value, so callers can
  // look up any pay type in it without a check of their own.
  if (SettingIs(u"печататьчекиоплатыуслугвоткрытомчеке")) return by_type;
  for (const Value service : form.Get(u"оплатыуслуг")) {
    const Value pays = AppDispatch().Call(u"значениестрокивнутр", service.Get(u"видыоплат"));
    if (pays.IsEmpty() || !pays.IsObject()) continue;
    for (const Value pay : pays) {
      const Value kind = pay.Get(u"видоплаты");
      // A pay type met for the first time starts the sum and later ones add to it: 100 in one
      // service and 50 in another under the same pay type give 150.
      const Value known = by_type.Call(u"получить", kind);
      by_type.Call(u"вставить", kind,
                   known.IsEmpty() ? GenToFloat(pay.Get(u"сумма"))
                                   : GenToFloat(known) + GenToFloat(pay.Get(u"сумма")));
    }
  }
  return by_type;
}

// The register of the services' section.
bool IsServicesRegister(const Register& kkm) {
  const Value data = Data();
  // A services' section of 0 means none is set, and the general section number is used instead.
  // The variable is not const because the lookup below takes it by reference.
  Value section = GenToInteger(data.Get(u"секцияоплатыуслуг")) != 0 ? data.Get(u"секцияоплатыуслуг")
                                                                    : data.Get(u"номерсекции");
  const Value services_kkm = data.Call(u"получитьккмпосекции", ByRef(section));
  // When the section has no register, the answer is false for every register, so none of them
  // carries the services.
  return !services_kkm.IsEmpty() && GenToInteger(services_kkm.Get(u"номер")) == kkm.Number();
}

// The certificates sold or paid with: each as its kind's transaction and its own, the latter
// saying whether a sale uses it up.
void WriteCertificates(const Value& form, int32_t sign, const Value& number) {
  for (const Value row : form.Get(u"сертификаты")) {
    const Currency sum = GenToFloat(row.Get(u"сумма"));
    if (sum == Currency(0)) continue;
    const Value kind = row.Get(u"видсертификата");
    const Value certificate = row.Get(u"сертификат");
    int32_t used_up = 0;
    // Only a sale can use a certificate up, so any other check leaves the mark at 0, as does a
    // kind flagged as not redeemable or a row without a certificate.
    if (GenToBoolean(form.Get(u"типчека_продажа")) && !GenToBoolean(kind.Get(u"негасимый")) &&
        !certificate.IsEmpty()) {
      // With 1000 left and 600 paid, a kind that allows partial write-off stays in use (0), while
      // one that forbids it is used up (1). With 600 left and 600 paid it is used up in both
      // cases.
      const Currency rest = GenToFloat(certificate.Get(u"остаток"));
      used_up = rest <= sum || !GenToBoolean(kind.Get(u"возможнонеполноесписывание"));
    }
    WriteTemporary({TransactionType::kCertificateKind, kind.Get(u"номервидаоплаты"), row.Get(u"код122"),
                    row.Get(u"номинал"), row.Get(u"кодвидасертификата"), sum * sign, number});
    WriteTemporary(
        {TransactionType::kCertificate, 0, row.Get(u"кодсертификата"), 0, used_up, sum * sign, number});
  }
}

// The advance that pay row `pay` of register `k` offsets with `paid`, when the row names one: its
// use and what is left of it, and the same as a prepayment's when it came from another check's
// prepayment.
void WriteAdvanceOffset(const Value& form, const Value& k, const Value& pay, Currency paid, int32_t sign,
                        const Value& number) {
  const Value id = pay.Get(u"строкаво").Get(u"идентификатор");
  if (GenIsBlankString(GenString(id))) return;
  const Value advance = form.Call(u"получитьавансовыйплатеж", id);
  if (advance.IsEmpty()) return;
  // An advance whose prepayment identifier is "order" is written with nothing left. Otherwise the
  // sign decides the direction: with 500 left and an advance sum of 200, sign 1 leaves 300 and
  // sign -1 gives 700.
  const Currency rest = GenString(advance.Get(u"идентификаторпредоплаты")) == u"order"
                            ? Currency(0)
                            : GenToFloat(advance.Get(u"остаток")) - GenToFloat(advance.Get(u"сумма")) * sign;
  // The use runs against the payment's sign: 200 paid with sign 1 is written as -200, and with
  // sign -1 as 200.
  const Value used = -(paid * sign);
  WriteTemporary(
      {TransactionType::kAdvance, advance.Get(u"источникаванса"), Trimmed(id), 0, used, rest, number});
  // The second transaction is needed only for source 2, and only when the identifier differs from
  // the register's own prepayment, so that a prepayment made by this same check is not offset
  // here.
  if (GenToInteger(advance.Get(u"источникаванса")) == 2 &&
      !GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", k.Get(u"идентификаторпредоплаты"), id)))
    WriteTemporary({TransactionType::kPrepayment, 1, Trimmed(id), 0, used, rest, number});
}

}  // namespace

// Every temporary transaction of this file passes through here. WriteRegisterTransactions begins
// the change before its first call and ends it after the move into the journal, so a new kind of
// transaction belongs between those two points.
void WriteTemporary(const TemporaryTransaction& t) {
  Data().Call(u"писатьвремтранзакцию", 0, static_cast<int32_t>(t.type), kOmitted, t.section, t.goods, t.price,
              t.quantity, t.sum, t.kkm, QString());
}

// Collects the register's transactions first, then moves them in one step and reports whether that
// worked. Everything that marks the register as done comes after the move, so a false answer
// leaves those marks untouched.
bool ClosingRun::WriteRegisterTransactions(const Register& kkm) {
  const Value data = Data();
  const Value k = kkm.value();
  const Value number = k.Get(u"номер");
  data.Call(u"начатьизменениевременныхтранзакций");

  // The check's taxes cover all its sections; the filter keeps those of this register, so that
  // several registers sharing a check do not each write the same tax.
  for (const Value tax : form.Get(u"налогивчеке")) {
    if (!isvalidsectionforkkm_бул(k, GenToInteger(tax.Get(u"секция")))) continue;
    WriteTemporary({TransactionType::kTax, tax.Get(u"секция"), tax.Get(u"кодналога"), tax.Get(u"сумма"), 0,
                    GenToFloat(tax.Get(u"сумманалога")) * sign, number});
  }
  if (!GenTrimAll(GenString(form.Get(u"продавецчека"))).isEmpty())
    WriteTemporary({TransactionType::kSeller, 0, form.Get(u"продавецчека"), 0, 0, 0, number});
  const Value pay_card = form.Get(u"платкарта");
  if (!pay_card.IsEmpty() && !GenToBoolean(pay_card.Call(u"пустая"))) {
    // The credit written is the card's credit with this check's change already added, and the
    // change itself goes beside it as the sum.
    const Currency changes = getpaycardchanges(form, kkm);
    WriteTemporary({TransactionType::kPayCard, 0, pay_card.Get(u"код"),
                    GenToFloat(pay_card.Get(u"кредит")) + changes, 0, changes, number});
  }
  WriteCertificates(form, sign, number);

  const Value card_sum = (GenToFloat(k.Get(u"сумма")) - GenToFloat(k.Get(u"суммаскидки"))) * sign;
  // When payments are taken before the close, a payment flag is not enough and a confirmation
  // above 0 is required. Otherwise the flag alone decides.
  const auto card_taken = [&](const Value& state) {
    return (GenToBoolean(state.Get(u"естьоплата")) && !payments_before_close) ||
           (payments_before_close && GenToInteger(state.Get(u"подтверждение")) > 0);
  };
  if (const Value bonus = k.Get(u"дисконтнобонуснаякарта"); card_taken(bonus))
    WriteCardData(TransactionType::kBonusCardData, bonus, bonus.Get(u"коддисконтнобонусногопроцессинга"),
                  form.Get(u"дисконтнобонусныйпроцессинг_кодкарты"), card_sum, number);
  if (const Value outer = k.Get(u"картавнешнегопроцессинга"); card_taken(outer))
    WriteCardData(TransactionType::kExternalCardData, outer, outer.Get(u"кодпроцессинга"),
                  form.Get(u"внешнийпроцессинг_карта"), card_sum, number);

  // Services paid apart from the open check were taken off the one register of their section:
  // only that register's transactions carry them back.
  const bool without_services =
      SettingIs(u"печататьчекиоплатыуслугвоткрытомчеке") || !IsServicesRegister(kkm);
  const Value services = without_services ? NewObject(u"соответствие") : ServicePaymentsByPayType(form);
  if (payments_before_close) {
    // In this mode no payment rows are written here. The loop only deletes the temporary
    // transactions of pay types that count as an outside discount, which the other branch likewise
    // leaves out of the payments.
    for (const Value pay : k.Get(u"видыоплаты")) {
      if (!GenToBoolean(pay.Get(u"естьоплата")) || !IsOutsideDiscount(CacheRow(pay))) continue;
      // The key is built from the row's place in the form's pay list, not in the register's own,
      // so the index must come from the form. For register 2 and the first pay type the key is
      // kPayTypeKey + 20100.
      const int32_t index = GenToInteger(form.Get(u"видыоплаты").Call(u"индекс", pay.Get(u"строкаво")));
      if (index < 0) continue;
      Value key = kPayTypeKey + 10000 * kkm.Number() + 100 * (index + 1);
      data.Call(u"удалитьвремтранзакцию", ByRef(key));
    }
  } else {
    for (const Value pay : k.Get(u"видыоплаты")) {
      const Value cache = CacheRow(pay);
      Currency paid = GenToFloat(pay.Get(u"сумма"));
      // The services' share is added before the zero test below, so a row with no sum of its own
      // is still written when services were paid with its pay type.
      if (!without_services) {
        const Value service = services.Call(u"получить", cache.Get(u"видоплаты"));
        if (!service.IsEmpty()) paid += GenToFloat(service);
      }
      if (paid == Currency(0)) continue;
      const int32_t outside = GenToInteger(cache.Get(u"номероплатывккм")) == 0 ? 1 : 0;
      // Pay type 1 always carries change. Others do so only with a register payment number of 0 or
      // 1 and when they do not count as a discount.
      const bool gives_change =
          GenToInteger(cache.Get(u"видоплаты")) == 1 || (GenToInteger(cache.Get(u"номероплатывккм")) <= 1 &&
                                                         !GenToBoolean(cache.Get(u"учитыватькакскидку")));
      // A client's 1000 against a sum of 800 with a discount of 50 gives 1000 - 800 + 50 = 250.
      const Currency row_change = gives_change
                                      ? GenToFloat(k.Get(u"суммаклиента")) - GenToFloat(k.Get(u"сумма")) +
                                            GenToFloat(k.Get(u"суммаскидки"))
                                      : Currency(0);
      const Value signed_paid = paid * sign;
      // Only the payment transaction is withheld for an outside discount; its card data and
      // advance offset below are still written.
      if (!IsOutsideDiscount(cache))
        WriteTemporary({TransactionType::kPayment, outside, QString(), row_change, cache.Get(u"видоплаты"),
                        signed_paid, number});
      for (const auto& [field, kind] : {std::pair<QStringView, int32_t>{u"rrn", 0},
                                        {u"authcode", 1},
                                        {u"cardtype", 5},
                                        {u"cardnumber", 6}}) {
        if (const QString text = Trimmed(pay.Get(field)); !text.isEmpty())
          WriteTemporary({TransactionType::kPaymentCardData, 0, text, kind, cache.Get(u"видоплаты"),
                          signed_paid, number});
      }
      if (GenToInteger(pay.Get(u"способоплаты")) > 0)
        WriteTemporary({TransactionType::kPaymentCardData, 0, Format1C(pay.Get(u"способоплаты"), u"ЧГ="), 7,
                        cache.Get(u"видоплаты"), signed_paid, number});
      // This skips the rest of the row, so any step added to the loop that does not concern
      // advances has to stand above it.
      if (advances.IsEmpty() || GenToInteger(advances.Call(u"количество")) == 0) continue;
      WriteAdvanceOffset(form, k, pay, paid, sign, number);
    }
  }

  // The check row must agree with the payments written above: outside discounts are taken off and
  // carried services added. For a sum of 800, a discount of 50, an outside discount of 100 and
  // services of 200 the result is 850, or -850 with sign -1.
  Currency check_sum = GenToFloat(k.Get(u"сумма")) - GenToFloat(k.Get(u"суммаскидки"));
  for (const Value pay : k.Get(u"видыоплаты"))
    if (IsOutsideDiscount(CacheRow(pay))) check_sum -= GenToFloat(pay.Get(u"сумма"));
  if (!without_services) check_sum += GenToFloat(form.Get(u"оплатыуслуг").Call(u"итог", u"Сумма"));
  const int32_t training = GenToBoolean(data.Get(u"режимобучения")) ? 1 : 0;
  check_sum = check_sum * sign;
  if (!return_same_day)
    WriteTemporary({TransactionType::kReturnOutsideRegister, training, QString(), 0, 0, check_sum, number});
  const Value tax_system = kkm_getparam(kkm, u"СистемаНалогообложения"_s);
  // Under automatic testing the shift number is 0 and the register is not asked for it.
  const Value shift =
      GenToBoolean(AppDispatch().Get(u"параметрысеанса").Get(u"режимавтоматическоготестирования"))
          ? Value(0)
          : kkm_getparam(kkm, u"НомерСмены"_s);
  WriteTemporary(
      {TransactionType::kCheck, training, k.Get(u"штрихкодчека"), shift, tax_system, check_sum, number});

  Currency card_discount;
  Currency bonus_increment;
  // Starts as false so that the part counts as written only when the call below says so.
  bool written = false;
  dowritetransonclosecheck(k, mode, form, card_discount, bonus_increment, header, written);
  // The change is ended before the outcome is looked at, so the failing path does not leave it
  // open.
  data.Call(u"закончитьизменениевременныхтранзакций", true);
  if (!written) {
    docancelallbankpay(form, false);
    result = false;
    return false;
  }
  // Erased only once the journal has the part. Doing it earlier would lose the debt on a failure,
  // and leaving it out would let a repeated close write the part twice.
  Modules().registers_awaiting_transactions.erase(kkm.Number());
  closesessionregistration(kkm.Number(), true);
  const int32_t qr = GenToInteger(data.Get(u"выводитьqrкодчека"));
  // Mode 1 shows the QR code for every check, mode 2 only when printing on the register is
  // switched off for this check.
  if (qr == 1 || (GenToInteger(data.Get(u"выводитьqrкодчека")) == 2 &&
                  form.Get(u"печатьнаккмотключена") == Value(true))) {
    // The display gets the total without its sign, so a check sum of -850 is shown as 850.
    Value sum = check_sum;
    const Value display = NewObject(u"структура", u"НомерККМ, QRКодЧека, ИтогЧека", number,
                                    k.Get(u"qrкодчека"), AppDispatch().Call(u"абс", ByRef(sum)));
    sendtosaledisplay(24, display);
  }
  data.Call(u"начатьизменениевременныхтранзакций");
  // The form's call takes both by reference, so the change is passed through a local value and
  // read back into the run afterwards.
  Value kkm_ref = k;
  Value service_change_ref = service_change;
  form.Call(u"закрытьчекиоплатыуслуг", ByRef(kkm_ref), ByRef(service_change_ref));
  service_change = GenToFloat(service_change_ref);
  return true;
}

}  // namespace tillon::cashier
