#include "cashier/compiled/closing/closing_run.h"
#include "cashier/compiled/closing/held_receipts.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/layout/neighbours.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/video_blocks.h"
#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/shared_procedures.h"
#include "platform/core/format.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }
bool SettingIs(QStringView name) { return GenToBoolean(Data().Get(name)); }
bool Skipped(int32_t kind) { return kind == 2 || kind == 4 || kind == 12; }

// Tells the POS state manager, when the workplace has one, that a register failed.
void ReportRegisterError() {
  const Value state = AppDispatch()
                          .Get(u"менеджеробъектов")
                          .Call(u"получитьобщийобъект", u"МенеджерОбъектов.МенеджерСостоянияПОС");
  if (!state.IsEmpty()) state.Call(u"записатьошибкусостояния", state.Get(u"кодгруппы_ккм"));
}

bool HasLine(const Value& form, const Register& kkm) {
  return !form.Get(u"составчека").Call(u"найти", kkm.value().Get(u"номер"), u"НомерЛУККМ").IsEmpty();
}

// A register whose sum is 0 and whose every line is cancelled.
bool WithoutSum(const Value& form, const Register& kkm) {
  if (GenToFloat(kkm.value().Get(u"сумма")) != Currency(0)) return false;
  const Value filter = NewObject(u"структура", u"НомерЛУККМ", kkm.value().Get(u"номер"));
  for (const Value line : form.Get(u"составчека").Call(u"найтистроки", filter))
    if (!Skipped(GenToInteger(line.Get(u"тип")))) return false;
  return true;
}

// The registers of several tax systems that share a main register with `kkm` and check marking
// codes forget the statuses of their marking codes once it has closed its part.
void ClearCompanionMarkingStatuses(const Register& kkm, const Value& table, const Value& row) {
  const Value list = Data().Get(u"списокккм");
  const Value main = kkm.DeviceType() == u"MultiTax.epf" ? kkm_getparam(kkm, u"НомерОсновногоККМ"_s)
                                                         : kkm.value().Get(u"номер");
  const int32_t count = GenToInteger(table.Call(u"количество"));
  for (int32_t i = GenToInteger(table.Call(u"индекс", row)) + 1; i < count; ++i) {
    const Value other = GenGetItem(table, i);
    if (GenToInteger(other.Get(u"количествокм")) <= 0) continue;
    const Register companion(GenGetItem(list, other.Get(u"индексстрокиккм")));
    if (companion.DeviceType() != u"MultiTax.epf" || GenString(kkm_getparam(companion, u"ФФД"_s)) != u"1.2")
      continue;
    if (GenToBoolean(companion.value().Get(u"чекзакрыт"))) continue;
    Value first = main;
    Value second = kkm_getparam(companion, u"НомерОсновногоККМ"_s);
    if (!GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", ByRef(first), ByRef(second)))) continue;
    const Value contents = companion.value().Get(u"составчекаофд");
    contents.Call(u"загрузитьколонку", NewObject(u"массив", contents.Call(u"количество")),
                  u"СтатусПроверкиКМ");
  }
}

std::map<int32_t, std::set<int32_t>>& AwaitingTransactions() {
  return Modules().registers_awaiting_transactions;
}

std::set<int32_t> TemporaryCodes() {
  std::set<int32_t> codes;
  for (const Value t : Data().Get(u"получитьвремтранзакциичека")) codes.insert(GenToInteger(t.Get(u"код")));
  return codes;
}

// The register's receipt is closed and its part of the check is yet to reach the journal.
void NoteClosed(const Register& kkm) { AwaitingTransactions()[kkm.Number()] = TemporaryCodes(); }

// Takes off the temporary transactions of the register that a run which failed while writing its
// part of the check had already written, so that the part is written once.
void DropBegunTransactions(const Register& kkm, const std::set<int32_t>& before) {
  const Value data = Data();
  data.Call(u"начатьизменениевременныхтранзакций");
  for (const Value t : data.Get(u"получитьвремтранзакциичека")) {
    const int32_t code = GenToInteger(t.Get(u"код"));
    if (before.contains(code) || GenToInteger(t.Get(u"номерлуккм")) != kkm.Number()) continue;
    data.Call(u"удалитьвремтранзакцию", code);
  }
  data.Call(u"закончитьизменениевременныхтранзакций", true);
}

}  // namespace

bool ClosingRun::CloseOnRegisters() {
  const Value data = Data();
  const auto fail = [&](bool cancel_payments) {
    if (cancel_payments) docancelallbankpay(form, false);
    result = false;
    return false;
  };
  // A pay type that the check's cache does not know has no number on the register: the close is
  // refused before any register closes its receipt, so that no part of the check goes alone.
  for (const Value row : kkm_table) {
    const Register kkm(GenGetItem(data.Get(u"списокккм"), row.Get(u"индексстрокиккм")));
    if (!kkm_isinited_бул(kkm) || GenToBoolean(kkm.value().Get(u"чекзакрыт"))) continue;
    const Value pays = kkm.value().Get(u"видыоплаты");
    if (pays.IsEmpty() || !pays.IsObject()) continue;
    if (const std::optional<QString> refusal = UncachedPayType(pays, form)) {
      AppDispatch().Call(u"интерфошибка", *refusal);
      return fail(true);
    }
  }
  for (const Value row : kkm_table) {
    const Register kkm(GenGetItem(data.Get(u"списокккм"), row.Get(u"индексстрокиккм")));
    const Value k = kkm.value();
    if (!kkm_isinited_бул(kkm)) continue;
    if (GenToBoolean(k.Get(u"чекзакрыт"))) {
      // A receipt closed by a run that failed before the register's part of the check reached
      // the journal: that part is written now, and nothing is sent to the register again.
      const auto awaiting = AwaitingTransactions().find(kkm.Number());
      if (awaiting == AwaitingTransactions().end()) continue;
      DropBegunTransactions(kkm, awaiting->second);
      if (!WriteRegisterTransactions(kkm)) return false;
      continue;
    }

    bool after_lost_link = false;
    Value kkm_ref = k;
    Value temporary_ref = temporary;
    const int32_t status =
        GenToInteger(form.Call(u"получитьстатусчекапослепотерисвязи", ByRef(kkm_ref), ByRef(temporary_ref)));
    if (status == -1) {
      docancelallbankpay(form, false);
      kkm_geterrortext_стр(kkm, true);
      return fail(false);
    }
    after_lost_link = status == 1;

    bool print_lines = false;
    if (after_lost_link) {
      Value admin_ref = k;
      if (!GenToBoolean(form.Call(u"выполняетсяадминистративноезакрытиечека", ByRef(admin_ref)))) {
        if (!kkm_isready_бул(kkm, true)) {
          kkm_geterrortext_стр(kkm, true);
          return fail(true);
        }
        setchecknumberkkm(kkm, form);
      }
    } else {
      if (GenToInteger(form.Get(u"текущийрежимчека")) == 1 && HasLine(form, kkm) &&
          GenToInteger(kkm_getparam(kkm, u"РаботаСПокупками"_s)) == 0) {
        docancelallbankpay(form, false);
        AppDispatch().Call(u"интерфошибка", u"ККМ \"" + GenString(k.Get(u"имяустройства")) +
                                                u"\". Работа с покупками не поддерживается!");
        return fail(false);
      }
      const bool prints_at_close = GenToInteger(data.Get(u"печататькаждуюстроку")) == 2;
      if (prints_at_close || GenToBoolean(form.Get(u"этовозвратпономеру"))) {
        if (!HasLine(form, kkm)) continue;
        if (WithoutSum(form, kkm) && prints_at_close) {
          if (GenToInteger(k.Get(u"номерчека")) == 0) setchecknumberkkm(kkm, form);
          const int32_t training = GenToBoolean(data.Get(u"режимобучения")) ? 1 : 0;
          WriteTemporary({TransactionType::kCheck, training, k.Get(u"штрихкодчека"), 0, 0, Currency(0),
                          k.Get(u"номер")});
          Currency card_discount, bonuses;
          bool written = false;
          dowritetransonclosecheck(k, mode, form, card_discount, bonuses, header, written);
          if (!written) return fail(true);
          k.Set(u"чекзакрыт", true);
          continue;
        }
        if (!kkm_isready_бул(kkm, true)) {
          ReportRegisterError();
          kkm_geterrortext_стр(kkm, true);
          return fail(true);
        }
        if (kkm_sessionisclosed_бул(kkm)) {
          const int32_t way = GenToInteger(data.Get(u"способоткрытиясмены"));
          const bool opened = way != 2 && GenToBoolean(form.Call(u"открытьсменуфр", k.Get(u"номер"), 0));
          if (!opened) {
            if (way == 4) return fail(true);
            const QString error = kkm_geterrortext_стр(kkm, false);
            docancelallbankpay(form, false);
            const QString name = GenString(k.Get(u"имяустройства"));
            AppDispatch().Call(u"интерфошибка",
                               u"ККМ \"" + name + u"\". Смена закрыта. Необходимо выполнить открытие смены." +
                                   GenChar(10) + error,
                               u"ККМ: " + name);
            return fail(false);
          }
        }
        if (!printing_started && prints_at_close &&
            (SettingIs(u"печататьтоварныйчек") || GenToBoolean(form.Get(u"печататьтоварныйчек")))) {
          printing_started = true;
          if (!GenToBoolean(form.Get(u"напечататьтоварныйчек"))) return fail(true);
        }
        Value marking_ref = k;
        if (!GenToBoolean(
                form.Call(u"проверитькодымаркировкипередзакрытиемчекапоккм", ByRef(marking_ref), false)))
          return fail(true);
        print_lines = true;
      }
    }

    // A refused close left a receipt open with sales that are not the register's part as it is
    // now: it is cancelled, and the lines go on a new receipt that registers them once.
    if (!after_lost_link && HeldReceiptOf(kkm, form) == HeldReceipt::kChanged) {
      if (!kkm_cancelcheck_бул(kkm)) {
        ReportRegisterError();
        kkm_geterrortext_стр(kkm, true);
        return fail(true);
      }
      ForgetHeldReceipt(kkm);
      print_lines = true;
    }
    if (print_lines) {
      int32_t ordinal = 1;
      for (const Value line : form.Get(u"составчека")) {
        if (Skipped(GenToInteger(line.Get(u"тип"))) || !isvalidkkm_бул(k, line)) continue;
        line.Set(u"порядковыйномер", ordinal);
        const Value block = getbuyblock(line, kkm, GenString(data.Get(u"макетчека")), form);
        if (!fr_printbuy_бул(line, kkm, !return_same_day, GenString(data.Get(u"макетчека")), form, block)) {
          ReportRegisterError();
          return fail(false);
        }
        vc_printbuy(kkm, line, form);
        if (!SettingIs(u"печататьчекиоплатыуслугвоткрытомчеке") && GenToInteger(line.Get(u"тип")) == 3)
          row.Set(u"естьненапечананныеоплатыуслуг", true);
        if (!block.IsEmpty() && GenToInteger(block.Call(u"количество")) > 0 &&
            GenToInteger(line.Get(u"порядковыйномер")) != 0)
          ++ordinal;
      }
    }

    const bool started = kkm_getboolparam_бул(kkm, u"ЧекНачалПечататься"_s, false);
    if (!started && row.Get(u"естьненапечананныеоплатыуслуг") != Value(true) && !after_lost_link) {
      // A register that carries lines with a sum, none of them printed on it, has no check to
      // close: passing it over would end the check as closed with no receipt.
      if (HasLine(form, kkm) && !WithoutSum(form, kkm)) {
        docancelallbankpay(form, false);
        AppDispatch().Call(u"интерфошибка", u"ККМ \"" + GenString(k.Get(u"имяустройства")) +
                                                u"\". Строки чека не напечатаны, чек не закрыт.");
        return fail(false);
      }
      continue;
    }
    try {
      if (after_lost_link) {
        closecheck_closefiscalcheck_бул(kkm, mode, true, form);
      } else if (started) {
        k.Set(u"текстсообщениядк", text_for_check);
        if (!closecheck_closefiscalcheck_бул(kkm, mode, false, form)) {
          ReportRegisterError();
          kkm.SetPrintError(true);
          return fail(true);
        }
        if (mode != static_cast<int32_t>(CloseMode::kNormal)) continue;
      }
    } catch (const Error&) {
      // A step after the register closed the receipt failed: a close run again must still write
      // the register's part of the check, and send nothing fiscal.
      if (GenToBoolean(k.Get(u"чекзакрыт")) && mode == static_cast<int32_t>(CloseMode::kNormal))
        NoteClosed(kkm);
      throw;
    }
    if (GenToBoolean(k.Get(u"чекзакрыт"))) NoteClosed(kkm);
    ClearCompanionMarkingStatuses(kkm, kkm_table, row);
    if (!WriteRegisterTransactions(kkm)) return false;
  }
  // Every register that closed a receipt of this check must have its part in the journal before
  // the check counts as closed.
  if (!AwaitingTransactions().empty()) {
    AppDispatch().Call(u"интерфошибка",
                       Format(u"ККМ %d: чек закрыт, но его транзакции не записаны. Повторите закрытие чека.",
                              AwaitingTransactions().begin()->first));
    return fail(false);
  }
  // Lines printed as they are scanned leave the goods check to the end; its answer does not stop
  // a check that the registers have already closed.
  if (GenToInteger(data.Get(u"печататькаждуюстроку")) != 2 &&
      (SettingIs(u"печататьтоварныйчек") || GenToBoolean(form.Get(u"печататьтоварныйчек"))))
    form.Call(u"напечататьтоварныйчек");
  return true;
}

}  // namespace tillon::cashier
