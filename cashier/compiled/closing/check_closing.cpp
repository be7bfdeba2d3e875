// The check's close as the cashier starts it: the normal road (the payments, then each register's
// receipt and its part of the journal, then the completion) or the non-fiscal close of a check
// cancelled or put aside. What it promises: true only once every register of the check has closed
// its receipt and written its part, and then a failure of the tidying after it is shown to the
// cashier without turning the answer false; false leaves the check open to be closed again, and
// what the failed close did (a receipt closed, a part written, a payment taken) is kept so that the
// close run again does not do it twice.
#include "cashier/compiled/closing/closing_run.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/layout/neighbours.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/video_blocks.h"
#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }

bool StartedPrinting(const Register& kkm) {
  return kkm_isinited_бул(kkm) && kkm_getboolparam_бул(kkm, u"ЧекНачалПечататься"_s, false);
}

// The bottom block of a check put aside or cancelled, which carries its barcode.
bool PrintBottomBlock(const Register& kkm, const Value& form) {
  Currency check_discount, pay_discount;
  const Value block =
      getbottomcheckblock(kkm, check_discount, pay_discount, GenString(Data().Get(u"макетчека")), form);
  if (!kkm_printstringblock_бул(kkm, block)) return false;
  vc_printbottomcheckblock(kkm, form);
  return true;
}

// A step after the check closed: its receipt is registered and its transactions are in the journal,
// so a step that fails is shown to the cashier and the close still answers true. Answering false
// would have the cashier close the sale again.
template <typename Step>
bool AfterClose(Step step) {
  try {
    step();
    return true;
  } catch (const Error& error) {
    try {
      AppDispatch().Call(u"интерфошибка",
                         u"Чек закрыт, но после закрытия произошла ошибка: "_s + error.Message());
    } catch (const Error&) {
      // The receipt stands whether or not the message reaches the cashier.
    }
    return false;
  }
}

void SetFormMode(int32_t mode, const Value& form) {
  form.Set(u"режим", mode == static_cast<int32_t>(CloseMode::kDeferred) ? 2 : 3);
  form.Call(u"установитьглавноеполеввода", form.Get(u"промежуточныйитог"));
}

}  // namespace

void setnumberofrestcheck(const Register& kkm, const Value&) {
  const Value data = Data();
  Value number = GenToBoolean(data.Get(u"сквознаянумерацияотложенныхчеков"))
                     ? data.Get(u"получитьсквознойномеротложенногочека")
                     : data.Get(u"номерчека");
  if (GenToFloat(number) <= Currency(0)) {
    number = GenToFloat(data.Get(u"получитьпоследнийномерчекапотранзакциям")) + Currency(1);
    if (GenToBoolean(data.Call(u"необходимообнулитьнумерациючеков", ByRef(number)))) number = 1;
  }
  const Value k = kkm.value();
  k.Set(u"номерчека", number);
  QString prefix = GenTrimAll(GenString(data.Get(u"префиксшкотложенногочека")));
  Value prefix_ref = prefix;
  if (!GenIsBlankString(prefix) && GenToInteger(AppDispatch().Call(u"общчисло", ByRef(prefix_ref))) == 0)
    prefix.clear();
  const Value digits = AppDispatch().Call(u"глФормат", k.Get(u"номерчека"), u"ЧДЦ=0; ЧН=0; ЧГ=");
  Value digits_ref = digits;
  const QString padded =
      GenString(AppDispatch().Call(u"дополнитьстрокуслева", ByRef(digits_ref), 12 - prefix.size(), u"0"));
  k.Set(u"штрихкодотложенногочека", getbarcodewithcs(prefix + padded));
}

bool разрешенапечатьотложенныхчеков_бул(const Value&) {
  const Value data = Data();
  switch (GenToInteger(data.Get(u"отключениепечати_печатьотложенныхчеков"))) {
    case 0: return !GenToBoolean(data.Get(u"непечататьотложенныечеки"));
    case 1: return false;
    case 3:
      return GenString(AppDispatch().Call(u"интерфвопросданет", u"Напечатать отложенный чек?")) == u"Да";
    default: return true;
  }
}

bool doclosechecknofiscal_бул(int32_t mode, const Value& form) {
  const Value data = Data();
  const bool deferred = mode == static_cast<int32_t>(CloseMode::kDeferred);
  closesessionregistration(0, false);
  if (GenToInteger(data.Get(u"печататькаждуюстроку")) != 2) {
    if (deferred) {
      beforeaddbuy(form);
      for (const Register kkm : DataModule::Get().Registers()) {
        if (!StartedPrinting(kkm)) continue;
        if (GenString(kkm.value().Get(u"штрихкодотложенногочека")).isEmpty()) setnumberofrestcheck(kkm, form);
        if (!PrintBottomBlock(kkm, form)) return false;
      }
    }
    for (const Register kkm : DataModule::Get().Registers())
      if (StartedPrinting(kkm)) fr_cancelcheck(kkm, mode, form);
    SetFormMode(mode, form);
  } else {
    const Register kkm(data.Get(u"получитьккм"));
    const Value k = kkm.value();
    if (deferred && GenString(k.Get(u"штрихкодотложенногочека")).isEmpty()) setnumberofrestcheck(kkm, form);
    if (!deferred && GenToInteger(k.Get(u"номерчека")) == 0) k.Set(u"номерчека", data.Get(u"номерчека"));
    if (deferred && разрешенапечатьотложенныхчеков_бул(form)) {
      const QString model = GenString(data.Get(u"макетчека"));
      int32_t ordinal = 1;
      for (const Value line : form.Get(u"составчека")) {
        if (GenToInteger(line.Get(u"тип")) == static_cast<int32_t>(LineKind::kCancelledGoods)) continue;
        line.Set(u"порядковыйномер", ordinal);
        const Value block = getbuyblock(line, kkm, model, form);
        fr_printbuy_бул(line, kkm, true, model, form, block);
        vc_printbuy(kkm, line, form);
        if (!block.IsEmpty() && GenToInteger(block.Call(u"количество")) > 0 &&
            GenToInteger(line.Get(u"порядковыйномер")) != 0)
          ++ordinal;
      }
    }
    if (StartedPrinting(kkm)) {
      if (!PrintBottomBlock(kkm, form)) return false;
      fr_cancelcheck(kkm, mode, form);
    }
    SetFormMode(mode, form);
  }
  const Currency subtotal = GenToFloat(form.Get(u"промежуточныйитог"));
  if (deferred) {
    vc_pushcheck(subtotal);
  } else {
    vc_cancelcheck(mode, subtotal, GenToFloat(form.Get(u"суммабезскидки")) - subtotal);
  }
  return true;
}

bool _closecheck(int32_t& mode, const Value& form) {
  const Value data = Data();
  ClosingRun run{.form = form, .mode = mode};
  run.total = GenToFloat(form.Get(u"промежуточныйитог"));
  form.Set(u"типзакрываемогочека", mode);
  data.Call(u"начатьизменениевременныхтранзакций");
  if (mode != static_cast<int32_t>(CloseMode::kNormal)) {
    data.Get(u"списокккм").Call(u"заполнитьзначения", QString(), u"QRКодЧека");
    docancelallbankpay(form, mode == static_cast<int32_t>(CloseMode::kCancelled));
    form.Get(u"функциискидки").Call(u"писатьтранзакциипоскидкам", true);
    if (!doclosechecknofiscal_бул(mode, form)) return false;
    ЧекПродажиВозврата() = Value();
    run.mode = mode;
  } else {
    for (const Register kkm : DataModule::Get().Registers())
      if (!GenToBoolean(kkm.value().Get(u"чекзакрыт"))) kkm.value().Set(u"qrкодчека", QString());
    if (!run.PayBeforeClose()) return false;
    if (GenToInteger(form.Get(u"составчека").Call(u"количество")) > 0) {
      run.temporary = data.Get(u"получитьвремтранзакциичека");
      run.header = Value();
      run.advances = form.Call(u"получитьавансовыеплатежи");
      if (!run.CloseOnRegisters()) return false;
    }
  }
  run.Complete();
  mode = run.mode;
  return run.result;
}

bool closecheck(int32_t& mode, const Value& form) {
  const Value data = Data();
  Value saved_certificates;
  if (mode == static_cast<int32_t>(CloseMode::kNormal) && GenToBoolean(form.Get(u"этовозвратпономеру"))) {
    saved_certificates = form.Get(u"сертификаты").Call(u"скопировать");
    const Value columns = form.Get(u"видыоплаты").Get(u"колонки");
    if (columns.Call(u"найти", u"ОригСуммаВозврата").IsEmpty())
      columns.Call(u"добавить", u"ОригСуммаВозврата");
    for (const Value row : form.Get(u"видыоплаты")) row.Set(u"оригсуммавозврата", row.Get(u"сумма_0"));
    if (GenToInteger(data.Get(u"способвозвратавидовоплаты")) == 0)
      корректироватьсуммыоплатысертификатами(form);
  }
  const bool result = _closecheck(mode, form);
  if (result) {
    if (mode != static_cast<int32_t>(CloseMode::kDeferred) &&
        GenToInteger(data.Get(u"алгоритмзакрытиячека")) == 0) {
      AfterClose([&] { data.Call(u"начатьизменениевременныхтранзакций"); });
      // Each transaction is tried, so that one the base refuses leaves only itself behind.
      Value left;
      AfterClose([&] { left = data.Get(u"получитьвремтранзакциичека"); });
      if (!left.IsEmpty())
        for (const Value t : left)
          if (!AfterClose([&] { data.Call(u"удалитьвремтранзакцию", t.Get(u"код")); }))
            Modules().transactions_left_by_closed_check.insert(GenToInteger(t.Get(u"код")));
    }
    // A form never laid out has no list of picture fields, and no cached picture to drop.
    AfterClose([&] {
      const Value picture_fields = form.Get(u"элементыотображениякартинки");
      if (!picture_fields.IsEmpty() && GenToInteger(picture_fields.Call(u"количество")) > 0)
        очиститькэшкартинок();
    });
  } else {
    const bool partly_paid = CheckIsPartlyPaid(form);
    const Value pays_copy = form.Get(u"видыоплатыкопия");
    const Value registers_copy = form.Get(u"списокккмкопия");
    if (partly_paid && !pays_copy.IsEmpty() && GenToInteger(pays_copy.Call(u"количество")) > 0 &&
        !registers_copy.IsEmpty() && GenToInteger(registers_copy.Call(u"количество")) > 0) {
      bool same_pays = true;
      for (const Register kkm : DataModule::Get().Registers()) {
        const Value pays = kkm.value().Get(u"видыоплаты");
        if (pays.IsEmpty() || GenToInteger(pays.Call(u"количество")) == 0) continue;
        same_pays = GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", form.Get(u"видыоплаты"),
                                                    GenGetItem(pays, 0).Get(u"строкаво").Call(u"владелец")));
        break;
      }
      if (!same_pays) {
        form.Set(u"видыоплаты", pays_copy);
        for (const Register kkm : DataModule::Get().Registers()) {
          if (GenToInteger(registers_copy.Call(u"количество")) < kkm.Number()) continue;
          const Value copied = GenGetItem(registers_copy, kkm.Number() - 1).Get(u"видыоплаты");
          if (!copied.IsEmpty()) kkm.value().Set(u"видыоплаты", copied.Call(u"скопировать"));
        }
      }
    }
    if (!saved_certificates.IsEmpty()) form.Set(u"сертификаты", saved_certificates);
    if (!GenToBoolean(form.Call(u"чекчастичнозакрыт", false)) && !partly_paid) dodeletepaytypestrans();
  }
  if (!result) {
    form.Set(u"видыоплатыкопия", Value());
    form.Set(u"списокккмкопия", Value());
    data.Call(u"закончитьизменениевременныхтранзакций", true);
    return false;
  }
  AfterClose([&] {
    form.Set(u"видыоплатыкопия", Value());
    form.Set(u"списокккмкопия", Value());
  });
  AfterClose([&] { data.Call(u"закончитьизменениевременныхтранзакций", true); });
  AfterClose([&] {
    if (GenToBoolean(data.Get(u"отт_модульвключен")) &&
        GenToBoolean(data.Get(u"отт_переноситьмодальнопослезаписитранзакций")))
      data.Call(u"отт_синхронизироватьтранзакциимодально", true);
  });
  return true;
}

}  // namespace tillon::cashier
