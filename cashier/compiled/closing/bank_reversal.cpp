// The non-cash payments of a check that a register could not finish: reversed, their slips printed.
// The receipt printing below the closing reaches the refusal handling through the upward calls.
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/runtime/hooks.h"
#include "cashier/runtime/shared_procedures.h"
#include "cashier/runtime/upward_calls.h"

namespace tillon::cashier {
namespace {

// The payment transactions of a register that go with its cancelled payments.
constexpr int32_t kPaymentTransactionTypes[] = {40, 140, 55, 155, 141, 143};

bool IsPaymentTransaction(int32_t type) {
  return std::find(std::begin(kPaymentTransactionTypes), std::end(kPaymentTransactionTypes), type) !=
         std::end(kPaymentTransactionTypes);
}

// The form's four payment cancellations, each called whatever the others answer.
constexpr QStringView kCancellations[] = {u"отменаоплаты", u"отменаоплатыбпо", u"отменаоплатывмо",
                                          u"отменаоплатыips"};

// A payment still being waited for counts as well as one that was made, so both kinds keep the
// reversal going.
bool HasPayment(const Value& payments) {
  for (const Value payment : payments)
    if (GenToBoolean(payment.Get(u"естьоплата")) || GenToBoolean(payment.Get(u"естьожиданиеоплаты")))
      return true;
  return false;
}

// Whether the slip of a cancellation is printed.
bool SlipPrinted(const Register& kkm, const Value& form) {
  // An administrative closing prints no slip, whatever the setting says. Otherwise 1 and 2
  // suppress it, 5 and 6 leave it to the form's own switch, and other values print it.
  Value kkm_ref = kkm.value();
  if (GenToBoolean(form.Call(u"выполняетсяадминистративноезакрытиечека", ByRef(kkm_ref)))) return false;
  switch (GenToInteger(DataModule::Get().value().Get(u"отключениепечати_банковскиеслипы"))) {
    case 1:
    case 2: return false;
    case 5:
    case 6: return !GenToBoolean(form.Get(u"печатьнаккмотключена"));
    default: return true;
  }
}

// The slip text without the empty pieces at its end.
QString WithoutTrailingPieces(QString text) {
  for (qsizetype at = text.size() - 1; at >= 0;) {
    const char16_t code = text[at].unicode();
    // Tested before the range below, which includes code 1 and would step over the separator
    // without cutting.
    if (code == 1) {
      text.truncate(at);
      at = text.size() - 1;
    } else if (code <= 32) {
      --at;
    } else {
      break;
    }
  }
  return text;
}

}  // namespace

// Handles a register's refusal while a check is printed. error_code becomes 1 when the check is
// not closed again, and -1 when the cashier agreed to that and closecheck failed; after a
// successful closecheck this function leaves it as it was.
void cancelonerror(const Register& kkm, int32_t& closing_flag, int32_t& error_code, const Value& form) {
  kkm.SetPrintError(true);
  const DataModule data = DataModule::Get();
  // With this setting on, the cashier is not asked and closecheck is not called.
  if (GenToBoolean(data.value().Get(u"запретитьотменуприошибке"))) {
    kkm_geterrortext_стр(kkm, true);
    error_code = 1;
  } else {
    const QString text = kkm_geterrortext_стр(kkm, false);
    const Value global = AppDispatch();
    const Value question = global.Call(u"получитьязыковуюстроку", 313, NewObject(u"структура", u"п1", text));
    if (GenString(global.Call(u"интерфвопросданет", question)) == u"Да") {
      closing_flag = 1;
      if (!closecheck(closing_flag, form)) error_code = -1;
    } else {
      error_code = 1;
    }
  }
  // The flag is read after closecheck, which is handed the same variable. If the register's check
  // has been closed by then, docancelbankpay returns at once.
  if (GenToInteger(data.value().Get(u"алгоритмзакрытиячека")) != 0 || closing_flag == 1)
    docancelbankpay(kkm, form);
}

// Reverses what was paid for one register's check: bank payments first, then the two kinds of card
// correction, and last the stored payment transactions. A closed check is left alone.
void docancelbankpay(const Register& kkm, const Value& form) {
  const Value check = kkm.value();
  if (GenToBoolean(check.Get(u"чекзакрыт"))) return;
  // The loops end when the form has reversed the payments; the form decides, not a count.
  if (!check.Get(u"видыоплаты").IsEmpty()) {
    while (HasPayment(check.Get(u"видыоплаты"))) {
      bool all_cancelled = true;
      for (const QStringView cancellation : kCancellations) {
        // A fresh copy for each call, since the form receives it by reference and could replace
        // it.
        Value kkm_ref = check;
        if (!GenToBoolean(form.Call(cancellation, ByRef(kkm_ref)))) all_cancelled = false;
      }
      // Printed inside the loop, so the slip of each round comes out before the next round can
      // write another text.
      if (!GenTrimAll(GenString(check.Get(u"текстдлябанковскойкарты"))).isEmpty()) {
        if (!SlipPrinted(kkm, form)) check.Set(u"текстдлябанковскойкарты", QString());
        fr_printbankcheck(kkm, true);
      }
      // Four successes end the loop even if a row is still marked as paid; after any refusal all
      // four are called again while a marked row remains.
      if (all_cancelled) break;
    }
  }
  const DataModule data = DataModule::Get();
  if (GenToInteger(data.value().Get(u"дисконтнобонусныйпроцессинг")) != 0 &&
      !form.Get(u"дисконтнобонусныйпроцессинг_кодкарты").IsEmpty()) {
    while (GenToBoolean(check.Get(u"дисконтнобонуснаякарта").Get(u"естьоплата"))) {
      Value kkm_ref = check;
      form.Call(u"отменитькорректировкудисконтнобонуснойкарты", ByRef(kkm_ref));
    }
  }
  if (GenToInteger(data.value().Get(u"внешнийдисконтныйпроцессинг")) != 0) {
    const Value card = form.Get(u"дисконтнаякарта");
    if (!card.IsEmpty() && !GenString(card.Get(u"код")).isEmpty()) {
      while (GenToBoolean(check.Get(u"картавнешнегопроцессинга").Get(u"естьоплата"))) {
        Value kkm_ref = check;
        form.Call(u"отменитькорректировкукартывнешнегопроцессинга", ByRef(kkm_ref));
      }
    }
  }
  // Only transactions of this register with one of the listed payment types are deleted; the
  // others of the check stay.
  for (const Transaction transaction : data.CheckTransactions()) {
    if (isvalidkkm_бул(check, transaction.value()) && IsPaymentTransaction(transaction.Type()))
      data.DeleteTransaction(transaction.Code());
  }
}

// With the closing algorithm set to 0 nothing is done unless `force` is set; dobankpay passes
// false and so relies on the setting.
void docancelallbankpay(const Value& form, bool force) {
  const DataModule data = DataModule::Get();
  if (GenToInteger(data.value().Get(u"алгоритмзакрытиячека")) == 0 && !force) return;
  for (const Register kkm : data.Registers()) {
    Value kkm_ref = kkm.value();
    // Comes before the reversal, which can overwrite and clear the register's slip text.
    form.Call(u"выполнитьпечатьслипапоккм", ByRef(kkm_ref), 2, true);
    docancelbankpay(kkm, form);
  }
}

void fr_printbankcheck(const Register& kkm, bool cut) {
  Value form = Check::Get().value();
  const HookName before{u"ProtectedModules.FR_PrintBankCheck.ПредОбработка"};
  Value kkm_ref = kkm.value();
  // A hook that answers takes over the whole job: the text is then neither printed nor cleared
  // here, and the transaction stays.
  if (PreProcess(FindHook(before, ByRef(form)), ByRef(kkm_ref))) return;

  const QString text = WithoutTrailingPieces(GenString(kkm.value().Get(u"текстдлябанковскойкарты")));
  const bool blank = GenIsBlankString(text);
  // Tries again until the slip is printed or the cashier answers "Нет"; any other answer means
  // another attempt.
  while (!fr_printeasystrings_бул(kkm, text, cut)) {
    const Value answer = AppDispatch().Call(u"интерфвопросданет", u"Повторить попытку печати слипа?", u"Да");
    if (GenString(answer) == u"Нет") break;
  }
  // Cleared after a refusal too, so the same slip is not offered again with the next one.
  kkm.value().Set(u"текстдлябанковскойкарты", QString());
  // The slip's transaction code is built from the register's number: register 3 gives 90030000. A
  // blank text deletes nothing.
  if (!blank) DataModule::Get().DeleteTransaction(90000000 + 10000 * kkm.Number());
}

// Must run before the receipt printing first calls upward, because it fills in the function
// pointers used there.
void FillClosingCalls() {
  Upward().cancelonerror = &cancelonerror;
  Upward().docancelbankpay = &docancelbankpay;
}

}  // namespace tillon::cashier
