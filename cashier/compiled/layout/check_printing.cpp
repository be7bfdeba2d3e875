// A check on one fiscal register: started and headed on its first line, each goods line printed and,
// when lines are registered one by one, registered; then closed or cancelled.
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/params_by_date.h"
#include "cashier/compiled/layout/neighbours.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tag_filler.h"
#include "cashier/compiled/layout/template_sections.h"
#include "cashier/runtime/upward_calls.h"
#include "platform/core/clock.h"

namespace tillon::cashier {
namespace {

// The kinds of goods lines that printing treats apart.
enum LineKind : int32_t {
  kRefusedOneByOne = 1,
  kCancelled = 2,
  kServicePayment = 3,
  kCancelledServicePayment = 4,
  kSkippedWhenPrintedAtClose = 11,
};

constexpr int32_t kPrintAtClose = 2;  // печататькаждуюстроку: the whole check is printed at its close

int32_t Setting(const DataModule& data, QStringView name) { return GenToInteger(data.value().Get(name)); }
bool Flag(const DataModule& data, QStringView name) { return GenToBoolean(data.value().Get(name)); }

// The check type that starts the printing: 0 a sale, 1 a return of a sale, 2 a purchase or a sale
// with a negative total, 3 a return of a purchase.
int32_t CheckType(const Value& form) {
  const bool sale_mode = GenToBoolean(form.Get(u"текущийрежимчека_продажа"));
  if (sale_mode) {
    const bool non_negative = GenToFloat(form.Get(u"промежуточныйитог")) >= Currency(0);
    return non_negative && GenToBoolean(form.Get(u"типчека_продажа")) ? 0 : 2;
  }
  return GenToBoolean(form.Get(u"типчека_продажа")) ? 1 : 3;
}

// The next check number over every register, after the highest one that a register holds.
int32_t NumberAcrossRegisters(const DataModule& data) {
  int32_t candidate = GenToInteger(data.CheckNumber());
  for (const Register other : data.Registers()) {
    const int32_t number = GenToInteger(other.value().Get(u"номерчека"));
    if (candidate <= number) candidate = number + 1;
  }
  return candidate > 9999 ? 1 : candidate;
}

void NumberTheCheck(const Register& kkm, const Value& form, const DataModule& data) {
  Value number;
  if (!data.SeveralRegisters() || GenToBoolean(form.Get(u"просмотрчека"))) {
    number = data.CheckNumber();
  } else if (Flag(data, u"сквознаянумерациячеков")) {
    number = Flag(data, u"сквознаянумерациялогическихчеков") ? data.CheckNumber()
                                                             : Value(NumberAcrossRegisters(data));
  } else {
    const int32_t receipt = kkm_getreceiptnumber_инт(kkm, 1);
    number = receipt != 0 ? Value(receipt) : data.CheckNumber();
  }
  kkm.value().Set(u"номерчека", number);
}

// Twelve digits (prefix, POS, date, check number) and the check digit.
void GiveTheCheckItsBarcode(const Register& kkm, const DataModule& data) {
  const Value check = kkm.value();
  const QString prefix = GenString(data.value().Get(u"префиксштрихкодачека"));
  if (GenIsBlankString(prefix)) {
    check.Set(u"штрихкодчека", QString());
    return;
  }
  const auto append = [&](const QString& piece) {
    check.Set(u"штрихкодчека", GenString(check.Get(u"штрихкодчека")) + piece);
  };
  check.Set(u"штрихкодчека", GenLeft(GenTrimAll(prefix) + u"00", 2));
  append(GenRight(u"00" + FormatValue1C(data.value().Get(u"номерпос"), kCodeFormat), 2));
  append(FormatValue1C(Now(), u"ДФ=MMdd"));
  append(GenRight(u"0000" + FormatValue1C(check.Get(u"номерчека"), kCodeFormat), 4));
  try {
    check.Set(u"штрихкодчека", getbarcodewithcs(check.Get(u"штрихкодчека")));
  } catch (const Error&) {
    check.Set(u"штрихкодчека", QString());
  }
}

// Starts the check on the register: the tax system, the start, the header and the opening.
bool StartTheCheck(const Register& kkm, bool non_fiscal, const QString& model, const Value& form,
                   const DataModule& data) {
  const int32_t check_type = CheckType(form);
  bool refused = false;
  if (!mainmodule_beforeprintcheck_бул(kkm, refused) || refused) return false;
  const bool fiscal = !non_fiscal && !Flag(data, u"режимобучения");
  Value kkm_ref = kkm.value();
  Value error_text = QString();
  if (!GenToBoolean(form.Call(u"определитьпризнакспособарасчета", ByRef(kkm_ref), ByRef(error_text)))) {
    if (!GenIsBlankString(GenString(error_text))) AppDispatch().Call(u"интерфошибка", error_text);
    return false;
  }
  if (fiscal && kkm_getintparam_инт(kkm, u"ИспользоватьНесколькоСНО"_s, 0) == 1) {
    int32_t tax_system = 0;
    if (Flag(data, u"использоватьобщиепараметрыккм")) {
      const Value plan = getparamsbydate(kkm.Number(), Now());
      tax_system = GenToInteger(plan.Get(u"ts"));
      Value no_tax;
      if (GenToBoolean(plan.Call(u"свойство", u"notax", ByRef(no_tax))) && !no_tax.IsEmpty() &&
          GenToInteger(no_tax) != kkm_getintparam_инт(kkm, u"БезНДС"_s, 0))
        kkm_setparam(kkm, u"БезНДС"_s, no_tax);
    }
    if (!kkm_setsno_бул(kkm, tax_system)) return false;
  }
  if (!kkm_beginprint_бул(kkm, fiscal, check_type)) return false;
  const auto failed = [&] {
    kkm_cancelcheck_бул(kkm);
    return false;
  };
  if (Flag(data, u"открыватьчекпередпечатьюшапки") && !kkm_opencheck_бул(kkm)) return failed();
  if (!fr_printheader_бул(kkm, model, form)) return failed();
  if (!Flag(data, u"открыватьчекпередпечатьюшапки") && !kkm_opencheck_бул(kkm)) return failed();
  return true;
}

// The print array of a goods line: a service payment's own text, or its buy block.
Value LineBlock(const Value& line, int32_t kind, const Register& kkm, const QString& model, const Value& form,
                const Value& buy_block) {
  if (kind == kServicePayment) {
    const Value payment =
        form.Get(u"оплатыуслуг").Call(u"найти", line.Get(u"номерстроки"), u"НомерСтрокиВСоставеЧека");
    if (payment.IsEmpty()) return {};
    return converteasystringtoprintarray(GenString(payment.Get(u"stringforbuy")), false);
  }
  if (!buy_block.IsEmpty() && !buy_block.IsNull()) return buy_block;
  return getbuyblock(line, kkm, model, form);
}

// Registers the line row by row as the fiscal-data rows of the register give it.
bool RegisterRows(const Value& line, const Value& rows, const Register& kkm, const QString& model,
                  const Value& form, const Value& block, const DataModule& data) {
  int32_t error_code = 0;
  bool first = true;
  for (const Value row : rows) {
    const Value additional = getadditionaldata_вар(row, kkm, form);
    // The registration data may carry the row's taxes itself.
    Value taxes;
    const bool carried =
        !additional.IsEmpty() && GenToBoolean(additional.Call(u"свойство", u"Налоги", ByRef(taxes)));
    if (!carried) taxes = gettaxesonbuy(row);
    addbuyexdatatoadditionaldata(additional, line, row);
    const bool block_per_row = Flag(data, u"печататьмакетпокупкидлякаждойрегистрации");
    const Value row_block = block_per_row || !first ? Value() : block;
    if (!fr_registersale_бул(row_block, kkm, GenToFloat(row.Get(u"цена")), GenToFloat(row.Get(u"количество")),
                             GenToInteger(line.Get(u"секция")), taxes, error_code, form, additional))
      return false;
    if (block_per_row && !kkm_printstringblock_бул(kkm, getbuyblockofd(line, row, kkm, model, form)))
      return false;
    first = false;
  }
  return true;
}

}  // namespace

bool fr_printheader_бул(const Register& kkm, const QString& model, const Value& form) {
  const QString section = gettxtmodelpath(model, u"top_block"_s, kkm.value(), form);
  if (GenToInteger(kkm.value().Get(u"номерчека")) == 0) {
    const DataModule data = DataModule::Get();
    NumberTheCheck(kkm, form, data);
    if (!GenToBoolean(form.Get(u"просмотрчека"))) GiveTheCheckItsBarcode(kkm, data);
  }
  if (section.isEmpty()) return true;
  Currency check_discount;
  Currency pay_discount;
  const Value block = replacetegsintopbottmblocks(section, kkm, check_discount, pay_discount, model, form);
  return kkm_printstringblock_бул(kkm, block);
}

bool _fr_printbuy_бул(const Value& line, const Register& kkm, bool non_fiscal, const QString& model,
                      const Value& form, const Value& buy_block) {
  const DataModule data = DataModule::Get();
  const int32_t kind = GenToInteger(line.Get(u"тип"));
  if (Flag(data, u"печататьчекиоплатыуслугвоткрытомчеке")) {
    if (kind == kCancelledServicePayment) return true;
  } else if (kind == kServicePayment || kind == kCancelledServicePayment) {
    return true;
  }

  if (kkm_getboolparam_бул(kkm, u"ЧекНачалПечататься"_s, false) &&
      GenToBoolean(kkm.value().Get(u"ошибкапечати"))) {
    if (!kkm_cancelcheck_бул(kkm)) return false;
    kkm_setparam(kkm, u"ЧекНачалПечататься"_s, false);
  }
  Value block_passed = buy_block;
  if (!kkm_getboolparam_бул(kkm, u"ЧекНачалПечататься"_s, false)) {
    if (!StartTheCheck(kkm, non_fiscal, model, form, data)) return false;
    block_passed = Value();  // the line's block is built anew after the header
  }

  if ((kind == kCancelled || kind == kSkippedWhenPrintedAtClose) &&
      Setting(data, u"печататькаждуюстроку") == kPrintAtClose)
    return true;
  const Value block = LineBlock(line, kind, kkm, model, form, block_passed);
  if (!Flag(data, u"каждаяпозициякакотдельнаярегистрация")) return kkm_printstringblock_бул(kkm, block);

  Currency amount = GenToFloat(line.Get(u"суммапокупки"));
  if (Setting(data, u"печататькаждуюстроку") != 0 || !GenToBoolean(line.Get(u"доступендляскидок")))
    amount -= GenToFloat(line.Get(u"суммаскидки"));
  if (kind == kCancelled) {
    return kkm_storno_бул(kkm, block, amount.Abs(), GenToFloat(line.Get(u"количествосостава")),
                          GenToInteger(line.Get(u"секция")), gettaxesonbuy(line), false);
  }
  if (kind == kRefusedOneByOne) {
    AppDispatch().Call(u"интерфошибка", 267);
    return false;
  }

  Value rows;
  const Value ofd_rows = kkm.value().Get(u"составчекаофд");
  if (GenToInteger(kkm.RegistrationProtocol()) > 0 && !ofd_rows.IsEmpty())
    rows = ofd_rows.Call(u"найтистроки", NewObject(u"структура", u"НомерСтроки", line.Get(u"номерстроки")));
  if (rows.IsEmpty() || GenToInteger(rows.Call(u"количество")) == 0) {
    const int32_t ofd_number = GenToInteger(line.Get(u"номерстрокиофд"));
    if (ofd_number == 0) return kkm_printstringblock_бул(kkm, block);
    if (ofd_number > 0) {
      if (Flag(data, u"печататьмакетпокупкидлякаждойрегистрации")) return true;
      return kkm_printstringblock_бул(kkm, block);
    }
    // The sum of the line, not a price, goes as the price: the processing takes it as the line's
    // amount here.
    int32_t error_code = 0;
    return fr_registersale_бул(block, kkm, amount, GenToFloat(line.Get(u"количествосостава")),
                               GenToInteger(line.Get(u"секция")), gettaxesonbuy(line), error_code, form,
                               Value());
  }
  return RegisterRows(line, rows, kkm, model, form, block, data);
}

bool fr_printbuy_бул(const Value& line, const Register& kkm, bool non_fiscal, const QString& model,
                     const Value& form, const Value& buy_block) {
  const bool printed = _fr_printbuy_бул(line, kkm, non_fiscal, model, form, buy_block);
  if (!printed && Setting(DataModule::Get(), u"алгоритмзакрытиячека") != 0) CancelBankPayments(kkm, form);
  return printed;
}

bool fr_registersale_бул(const Value& block, const Register& kkm, Currency price, Currency quantity,
                         int32_t section, const Value& taxes, int32_t& error_code, const Value& form,
                         const Value& additional_data) {
  error_code = 0;
  if (kkm_registersale_бул(kkm, block, price, quantity, section, taxes, error_code, additional_data))
    return true;
  int32_t closing = 0;
  CancelOnError(kkm, closing, error_code, form);
  return false;
}

bool fr_closecheck_бул(const Register& kkm, Currency sum, const Value& payments, bool flag,
                       int32_t& error_code, const Value& form) {
  error_code = 0;
  if (kkm_closecheck_бул(kkm, sum, payments, flag, GenTextToDate(u"11900101"_s), error_code)) {
    kkm.value().Set(u"чекзакрыт", true);
    return true;
  }
  // A refused close is reported without asking the cashier; the setting comes back however the
  // handling ends.
  const Value data = DataModule::Get().value();
  const Value remembered = data.Get(u"запретитьотменуприошибке");
  data.Set(u"запретитьотменуприошибке", true);
  int32_t closing = 0;
  try {
    CancelOnError(kkm, closing, error_code, form);
  } catch (const Error&) {
    data.Set(u"запретитьотменуприошибке", remembered);
    throw;
  }
  data.Set(u"запретитьотменуприошибке", remembered);
  return false;
}

void fr_cancelcheck(const Register& kkm, int32_t mode, const Value& form) {
  form.Set(u"режим", mode == 2 ? 2 : 3);
  form.Call(u"установитьглавноеполеввода", form.Get(u"промежуточныйитог"));
  if (kkm_isinited_бул(kkm)) kkm_cancelcheck_бул(kkm);
}

}  // namespace tillon::cashier
