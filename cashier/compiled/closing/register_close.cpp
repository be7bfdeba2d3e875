// Each register's part of the check's close, in the closing's order of registers: its lines printed
// when they print at the close, its receipt closed with its payments, its part written to the
// journal. What it promises: a receipt is closed once (a close run again passes over a register
// that closed it, writing only a part still owed, and closes a receipt that a refused close left
// open without registering its sales again), and a check never counts as closed while a register
// that closed a receipt has not written its part.
#include <initializer_list>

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
    if (!IsPassedOver(GenToInteger(line.Get(u"тип")))) return false;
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

// One register's part of a check's closing: its steps in the order they run, each answering
// whether the register goes on to the next one, is passed over, or ends the closing. A step that
// ends the closing leaves the run's result false, has told the cashier what it must and has
// cancelled the bank payments where they may no longer stand.
class RegisterClose {
 public:
  RegisterClose(ClosingRun& run, const Value& row)
      : run_(run),
        row_(row),
        kkm_(GenGetItem(Data().Get(u"списокккм"), row.Get(u"индексстрокиккм"))),
        k_(kkm_.value()) {}

  // False when the closing ends at this register.
  bool Run() {
    if (!kkm_isinited_бул(kkm_)) return true;
    const Next next = GenToBoolean(k_.Get(u"чекзакрыт")) ? WriteAwaitedPart() : CloseReceipt();
    return next != Next::kStop;
  }

 private:
  enum class Next { kStep, kPassOver, kStop };
  using Step = Next (RegisterClose::*)();

  Next Each(std::initializer_list<Step> steps) {
    for (const Step step : steps) {
      if (const Next next = (this->*step)(); next != Next::kStep) return next;
    }
    return Next::kStep;
  }

  Next Stop(bool cancel_payments) {
    if (cancel_payments) docancelallbankpay(run_.form, false);
    run_.result = false;
    return Next::kStop;
  }

  Next CloseReceipt() {
    if (const Next next = ReadLostLinkStatus(); next != Next::kStep) return next;
    if (after_lost_link_) {
      return Each({&RegisterClose::MakeReadyAfterLostLink, &RegisterClose::CloseFiscally,
                   &RegisterClose::ClearCompanionStatuses, &RegisterClose::WriteTransactions});
    }
    return Each({&RegisterClose::RefuseUnsupportedPurchases, &RegisterClose::PrepareLinesAtClose,
                 &RegisterClose::CancelChangedHeldReceipt, &RegisterClose::PrintLines,
                 &RegisterClose::CloseFiscally, &RegisterClose::ClearCompanionStatuses,
                 &RegisterClose::WriteTransactions});
  }

  // A receipt closed by a run that failed before the register's part of the check reached the
  // journal: that part is written now, and nothing is sent to the register again.
  Next WriteAwaitedPart() {
    const auto awaiting = AwaitingTransactions().find(kkm_.Number());
    if (awaiting == AwaitingTransactions().end()) return Next::kPassOver;
    DropBegunTransactions(kkm_, awaiting->second);
    RecordOwedFiscalData(kkm_, run_.form);
    return run_.WriteRegisterTransactions(kkm_) ? Next::kPassOver : Next::kStop;
  }

  // Whether the check was found closed on the register after the link was lost; a register that
  // cannot tell ends the closing.
  Next ReadLostLinkStatus() {
    Value kkm_ref = k_;
    Value temporary_ref = run_.temporary;
    const int32_t status = GenToInteger(
        run_.form.Call(u"получитьстатусчекапослепотерисвязи", ByRef(kkm_ref), ByRef(temporary_ref)));
    if (status == -1) {
      docancelallbankpay(run_.form, false);
      kkm_geterrortext_стр(kkm_, true);
      return Stop(false);
    }
    after_lost_link_ = status == 1;
    return Next::kStep;
  }

  // A check closed after a lost link only needs the register ready and its number, unless an
  // administrative close is finishing it.
  Next MakeReadyAfterLostLink() {
    Value admin_ref = k_;
    if (GenToBoolean(run_.form.Call(u"выполняетсяадминистративноезакрытиечека", ByRef(admin_ref))))
      return Next::kStep;
    if (!kkm_isready_бул(kkm_, true)) {
      kkm_geterrortext_стр(kkm_, true);
      return Stop(true);
    }
    setchecknumberkkm(kkm_, run_.form);
    return Next::kStep;
  }

  Next RefuseUnsupportedPurchases() {
    if (GenToInteger(run_.form.Get(u"текущийрежимчека")) != 1 || !HasLine(run_.form, kkm_) ||
        GenToInteger(kkm_getparam(kkm_, u"РаботаСПокупками"_s)) != 0)
      return Next::kStep;
    docancelallbankpay(run_.form, false);
    AppDispatch().Call(u"интерфошибка", u"ККМ \"" + GenString(k_.Get(u"имяустройства")) +
                                            u"\". Работа с покупками не поддерживается!");
    return Stop(false);
  }

  // Lines printed at the close, and those of a return by number, are printed on the register now;
  // lines printed as they were scanned are on it already.
  Next PrepareLinesAtClose() {
    prints_at_close_ = GenToInteger(Data().Get(u"печататькаждуюстроку")) == 2;
    if (!prints_at_close_ && !GenToBoolean(run_.form.Get(u"этовозвратпономеру"))) return Next::kStep;
    const Next next = Each({&RegisterClose::PassOverWithoutLines, &RegisterClose::CloseWithoutSum,
                            &RegisterClose::CheckReady, &RegisterClose::OpenShift,
                            &RegisterClose::PrintGoodsCheckFirst, &RegisterClose::CheckMarkingCodes});
    print_lines_ = next == Next::kStep;
    return next;
  }

  Next PassOverWithoutLines() { return HasLine(run_.form, kkm_) ? Next::kStep : Next::kPassOver; }

  // A register whose lines carry no sum is closed with its check transactions and nothing printed.
  Next CloseWithoutSum() {
    if (!WithoutSum(run_.form, kkm_) || !prints_at_close_) return Next::kStep;
    if (GenToInteger(k_.Get(u"номерчека")) == 0) setchecknumberkkm(kkm_, run_.form);
    const int32_t training = GenToBoolean(Data().Get(u"режимобучения")) ? 1 : 0;
    WriteTemporary(
        {TransactionType::kCheck, training, k_.Get(u"штрихкодчека"), 0, 0, Currency(0), k_.Get(u"номер")});
    Currency card_discount, bonuses;
    bool written = false;
    dowritetransonclosecheck(k_, run_.mode, run_.form, card_discount, bonuses, run_.header, written);
    if (!written) return Stop(true);
    k_.Set(u"чекзакрыт", true);
    return Next::kPassOver;
  }

  Next CheckReady() {
    if (kkm_isready_бул(kkm_, true)) return Next::kStep;
    ReportRegisterError();
    kkm_geterrortext_стр(kkm_, true);
    return Stop(true);
  }

  // A closed shift is opened the way the settings say; one that stays closed ends the closing.
  Next OpenShift() {
    if (!kkm_sessionisclosed_бул(kkm_)) return Next::kStep;
    const int32_t way = GenToInteger(Data().Get(u"способоткрытиясмены"));
    if (way != 2 && GenToBoolean(run_.form.Call(u"открытьсменуфр", k_.Get(u"номер"), 0))) return Next::kStep;
    if (way == 4) return Stop(true);
    const QString error = kkm_geterrortext_стр(kkm_, false);
    docancelallbankpay(run_.form, false);
    const QString name = GenString(k_.Get(u"имяустройства"));
    AppDispatch().Call(
        u"интерфошибка",
        u"ККМ \"" + name + u"\". Смена закрыта. Необходимо выполнить открытие смены." + GenChar(10) + error,
        u"ККМ: " + name);
    return Stop(false);
  }

  // The goods check goes before the first register's lines, once for the check.
  Next PrintGoodsCheckFirst() {
    if (run_.printing_started || !prints_at_close_ ||
        !(SettingIs(u"печататьтоварныйчек") || GenToBoolean(run_.form.Get(u"печататьтоварныйчек"))))
      return Next::kStep;
    run_.printing_started = true;
    return GenToBoolean(run_.form.Get(u"напечататьтоварныйчек")) ? Next::kStep : Stop(true);
  }

  Next CheckMarkingCodes() {
    Value marking_ref = k_;
    if (GenToBoolean(
            run_.form.Call(u"проверитькодымаркировкипередзакрытиемчекапоккм", ByRef(marking_ref), false)))
      return Next::kStep;
    return Stop(true);
  }

  // A refused close left a receipt open with sales that are not the register's part as it is
  // now: it is cancelled, and the lines go on a new receipt that registers them once.
  Next CancelChangedHeldReceipt() {
    if (HeldReceiptOf(kkm_, run_.form) != HeldReceipt::kChanged) return Next::kStep;
    if (!kkm_cancelcheck_бул(kkm_)) {
      ReportRegisterError();
      kkm_geterrortext_стр(kkm_, true);
      return Stop(true);
    }
    ForgetHeldReceipt(kkm_);
    print_lines_ = true;
    return Next::kStep;
  }

  // The register's lines in the check's order, numbered by the lines that print a block.
  Next PrintLines() {
    if (!print_lines_) return Next::kStep;
    const Value data = Data();
    int32_t ordinal = 1;
    for (const Value line : run_.form.Get(u"составчека")) {
      if (IsPassedOver(GenToInteger(line.Get(u"тип"))) || !isvalidkkm_бул(k_, line)) continue;
      line.Set(u"порядковыйномер", ordinal);
      const Value block = getbuyblock(line, kkm_, GenString(data.Get(u"макетчека")), run_.form);
      if (!fr_printbuy_бул(line, kkm_, !run_.return_same_day, GenString(data.Get(u"макетчека")), run_.form,
                           block)) {
        ReportRegisterError();
        return Stop(false);
      }
      vc_printbuy(kkm_, line, run_.form);
      if (!SettingIs(u"печататьчекиоплатыуслугвоткрытомчеке") && GenToInteger(line.Get(u"тип")) == 3)
        row_.Set(u"естьненапечананныеоплатыуслуг", true);
      if (!block.IsEmpty() && GenToInteger(block.Call(u"количество")) > 0 &&
          GenToInteger(line.Get(u"порядковыйномер")) != 0)
        ++ordinal;
    }
    return Next::kStep;
  }

  // Closes the receipt that printing began on the register; a register with only unprinted
  // service payments waiting goes on to its transactions without one. A closing mode other than
  // normal, set by the close's hooks, leaves the register without transactions.
  Next CloseFiscally() {
    const bool started = kkm_getboolparam_бул(kkm_, u"ЧекНачалПечататься"_s, false);
    if (!started && row_.Get(u"естьненапечананныеоплатыуслуг") != Value(true) && !after_lost_link_) {
      // A register that carries lines with a sum, none of them printed on it, has no check to
      // close: passing it over would end the check as closed with no receipt.
      if (HasLine(run_.form, kkm_) && !WithoutSum(run_.form, kkm_)) {
        docancelallbankpay(run_.form, false);
        AppDispatch().Call(u"интерфошибка", u"ККМ \"" + GenString(k_.Get(u"имяустройства")) +
                                                u"\". Строки чека не напечатаны, чек не закрыт.");
        return Stop(false);
      }
      return Next::kPassOver;
    }
    try {
      if (after_lost_link_) {
        closecheck_closefiscalcheck_бул(kkm_, run_.mode, true, run_.form);
      } else if (started) {
        k_.Set(u"текстсообщениядк", run_.text_for_check);
        if (!closecheck_closefiscalcheck_бул(kkm_, run_.mode, false, run_.form)) {
          ReportRegisterError();
          kkm_.SetPrintError(true);
          return Stop(true);
        }
        if (run_.mode != static_cast<int32_t>(CloseMode::kNormal)) return Next::kPassOver;
      }
    } catch (const Error&) {
      // A step after the register closed the receipt failed: a close run again must still write
      // the register's part of the check, and send nothing fiscal.
      if (GenToBoolean(k_.Get(u"чекзакрыт")) && run_.mode == static_cast<int32_t>(CloseMode::kNormal))
        NoteClosed(kkm_);
      throw;
    }
    if (GenToBoolean(k_.Get(u"чекзакрыт"))) NoteClosed(kkm_);
    return Next::kStep;
  }

  Next ClearCompanionStatuses() {
    ClearCompanionMarkingStatuses(kkm_, run_.kkm_table, row_);
    return Next::kStep;
  }

  Next WriteTransactions() { return run_.WriteRegisterTransactions(kkm_) ? Next::kStep : Next::kStop; }

  ClosingRun& run_;
  const Value row_;
  const Register kkm_;
  const Value k_;
  bool after_lost_link_ = false;
  bool prints_at_close_ = false;
  bool print_lines_ = false;
};

// A pay type that the check's cache does not know has no number on the register: the close is
// refused before any register closes its receipt, so that no part of the check goes alone.
bool RefuseUncachedPayTypes(ClosingRun& run) {
  for (const Value row : run.kkm_table) {
    const Register kkm(GenGetItem(Data().Get(u"списокккм"), row.Get(u"индексстрокиккм")));
    if (!kkm_isinited_бул(kkm) || GenToBoolean(kkm.value().Get(u"чекзакрыт"))) continue;
    const Value pays = kkm.value().Get(u"видыоплаты");
    if (pays.IsEmpty() || !pays.IsObject()) continue;
    if (const std::optional<QString> refusal = UncachedPayType(pays, run.form)) {
      AppDispatch().Call(u"интерфошибка", *refusal);
      docancelallbankpay(run.form, false);
      run.result = false;
      return false;
    }
  }
  return true;
}

// Every register that closed a receipt of this check must have its part in the journal before the
// check counts as closed.
bool RefuseUnwrittenParts(ClosingRun& run) {
  if (AwaitingTransactions().empty()) return true;
  AppDispatch().Call(u"интерфошибка",
                     Format(u"ККМ %d: чек закрыт, но его транзакции не записаны. Повторите закрытие чека.",
                            AwaitingTransactions().begin()->first));
  run.result = false;
  return false;
}

// Lines printed as they are scanned leave the goods check to the end; its answer does not stop a
// check that the registers have already closed.
void PrintGoodsCheckLast(const ClosingRun& run) {
  if (GenToInteger(Data().Get(u"печататькаждуюстроку")) != 2 &&
      (SettingIs(u"печататьтоварныйчек") || GenToBoolean(run.form.Get(u"печататьтоварныйчек"))))
    run.form.Call(u"напечататьтоварныйчек");
}

}  // namespace

bool ClosingRun::CloseOnRegisters() {
  if (!RefuseUncachedPayTypes(*this)) return false;
  for (const Value row : kkm_table) {
    if (!RegisterClose(*this, row).Run()) return false;
  }
  if (!RefuseUnwrittenParts(*this)) return false;
  PrintGoodsCheckLast(*this);
  return true;
}

}  // namespace tillon::cashier
