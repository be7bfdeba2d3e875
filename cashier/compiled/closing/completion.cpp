// The end of a check's closing on both roads: the cancellation of a cancelled check on each register
// that had not closed it, or, after the registers closed, the confirmation of its payments and card
// corrections and the activation of its sold certificates, then its settled lines removed. What it
// promises: each of those steps is done once per check, whatever fails after it, so that a close
// run again confirms no payment and sells no certificate twice.
#include "cashier/compiled/closing/closing_run.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/runtime/hooks.h"
#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }

// A line that the closing has settled: goods, cancelled lines and kinds from 10 on. Service lines
// stay until their payment is made.
bool Settled(int32_t kind) { return kind >= 10 || (kind >= 0 && kind <= 2) || kind == 4; }

}  // namespace

void активироватьсертификат(Value& line, Value& certificate, Value& form) {
  const HookName before{u"ProtectedModules.АктивироватьСертификат.ПредОбработка"};
  if (PreProcess(FindHook(before, ByRef(form)), ByRef(line), ByRef(certificate), ByRef(form))) return;
  const Value kind = certificate.Get(u"видсертификата");
  if (GenToInteger(kind.Get(u"способпоискасертификатаприпродаже")) != 0) {
    const Value data = Data();
    const Value stored = certificate.Get(u"сертификат");
    const auto code_of_sale = [&] {
      const QString own = GenString(certificate.Get(u"штрихкод"));
      return GenIsBlankString(own) ? GenString(line.Get(u"штрихкод")) : own;
    };
    if (GenToBoolean(form.Get(u"типчека_продажа"))) {
      if (stored.IsEmpty()) {
        data.Call(u"создатьсертификат", kind.Get(u"код"), code_of_sale(), certificate.Get(u"номинал"),
                  certificate.Get(u"номинал"), 0);
      } else {
        Value parameters;
        if (GenToFloat(stored.Get(u"номинал")) == Currency(0))
          parameters = NewObject(u"структура", u"Номинал, Остаток", certificate.Get(u"номинал"),
                                 certificate.Get(u"номинал"));
        data.Call(u"изменитьсертификат", kind.Get(u"код"), stored.Get(u"код"), Value(), 0, parameters);
      }
    } else {
      int32_t state = -1;
      Value value;
      QString code;
      if (stored.IsEmpty()) {
        code = code_of_sale();
      } else {
        code = GenString(stored.Get(u"код"));
        if (GenToFloat(stored.Get(u"остаток")) < GenToFloat(stored.Get(u"номинал"))) {
          state = 1;
          value = 0;
        }
      }
      data.Call(u"изменитьсертификат", kind.Get(u"код"), code, value, state);
    }
  }
  const HookName after{u"ProtectedModules.АктивироватьСертификат.ПостОбработка"};
  PostProcessProcedure(FindHook(after, ByRef(form)), ByRef(line), ByRef(certificate), ByRef(form));
}

void ClosingRun::Complete() {
  const Value data = Data();
  sign = GenToInteger(form.Get(u"получитьзнаксуммычека"));
  if (mode == static_cast<int32_t>(CloseMode::kCancelled)) {
    for (const Register kkm : DataModule::Get().Registers()) {
      const Value k = kkm.value();
      if (GenToBoolean(k.Get(u"чекзакрыт"))) continue;
      if (form.Get(u"составчека").Call(u"найти", k.Get(u"номер"), u"НомерЛУККМ").IsEmpty()) continue;
      setchecknumberkkm(kkm, form);
      WriteTemporary({TransactionType::kCancelledCheck, 0, k.Get(u"штрихкодотложенногочека"), 0, 0,
                      -(GenToFloat(k.Get(u"сумма")) * sign), k.Get(u"номер")});
      header = Value();
      Currency card_discount, bonuses;
      bool written = false;
      dowritetransonclosecheck(k, mode, form, card_discount, bonuses, header, written);
      if (!written) {
        docancelallbankpay(form, false);
        data.Call(u"закончитьизменениевременныхтранзакций", true);
        result = false;
        return;
      }
    }
    data.Call(u"закончитьизменениевременныхтранзакций", true);
  }
  ЧекПродажиВозврата() = Value();

  if (GenToBoolean(form.Get(u"печатьнаккмотключена"))) {
    form.Set(u"печатьнаккмотключена", false);
    setprintmode(0);
    if (GenToInteger(data.Get(u"отключениепечати_сообщатьобуспешнойоперации")) == 1)
      AppDispatch().Call(u"интерфошибка", u"Чек успешно закрыт", u"Успех");
  }
  const Value lines = form.Get(u"составчека");
  const Value services = form.Get(u"оплатыуслуг");
  if (mode != static_cast<int32_t>(CloseMode::kNormal)) {
    lines.Call(u"очистить");
    services.Call(u"очистить");
    result = true;
    return;
  }

  // The registers have closed: a step that raises leaves the check closed on them, and the close run
  // again comes back here. Each step is marked once done, so that it does only what is still due: a
  // certificate activated twice would be sold twice.
  CompletionSteps& done = Modules().completion_steps;
  const auto once = [](bool& step_done, const auto& step) {
    if (step_done) return;
    step();
    step_done = true;
  };
  once(done.display, [&] {
    sendtosaledisplay(9, NewObject(u"структура", u"ПромежуточныйИтог,ВидыОплаты",
                                   form.Get(u"промежуточныйитог"), form.Get(u"видыоплаты")));
  });
  for (Value sold : form.Get(u"сертификатыпроданные")) {
    const int32_t number = GenToInteger(sold.Get(u"номерстрокисоставачека"));
    if (Modules().certificates_activated.contains(number)) continue;
    Value line = lines.Call(u"найти", sold.Get(u"номерстрокисоставачека"), u"НомерСтроки");
    Value form_ref = form;
    активироватьсертификат(line, sold, form_ref);
    Modules().certificates_activated.insert(number);
  }
  once(done.payments, [&] { form.Call(u"подтверждениеоплаты"); });
  once(done.bonus_card, [&] { form.Call(u"подтверждениекорректировкидисконтнобонуснойкарты"); });
  once(done.external_card, [&] { form.Call(u"подтверждениекорректировкикартывнешнегопроцессинга"); });
  // A later close of what is left of the check confirms its own payments.
  done = {};

  for (int32_t i = 0; i < GenToInteger(lines.Call(u"количество"));) {
    Value line = GenGetItem(lines, i);
    if (Settled(GenToInteger(line.Get(u"тип")))) {
      lines.Call(u"удалить", ByRef(line));
      continue;
    }
    Value service = services.Call(u"найти", line.Get(u"номерстроки"), u"НомерСтрокиВСоставеЧека");
    if (!service.IsEmpty() && GenToBoolean(service.Get(u"оплачено"))) {
      lines.Call(u"удалить", ByRef(line));
      services.Call(u"удалить", ByRef(service));
      continue;
    }
    ++i;
  }
  for (int32_t n = GenToInteger(services.Call(u"количество")); n >= 1; --n) {
    Value service = GenGetItem(services, n - 1);
    if (GenToFloat(service.Get(u"сумма")) != Currency(0)) continue;
    Value line = lines.Call(u"найти", service.Get(u"номерстрокивсоставечека"), u"НомерСтроки");
    if (!line.IsEmpty()) lines.Call(u"удалить", ByRef(line));
    services.Call(u"удалить", ByRef(service));
  }
  result = GenToInteger(lines.Call(u"количество")) == 0 && GenToInteger(services.Call(u"количество")) == 0;
  form.Get(u"видыоплаты").Call(u"очистить");
  form.Call(u"рассчетскидки");
}

}  // namespace tillon::cashier
