// The closing's time for one line of a long check: a cash sale of 100 and of 1,000 lines, each line
// put on the register stand first, then closed by the normal road in the same process. The time is
// that of the whole close divided by its lines, the stand's own answers included; the ratio says
// whether a line of a long check costs more than a line of a short one.
#include "bench/figure.h"
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/runtime/module_variables.h"
#include "stands/onec/stand.h"

namespace tillon::bench {
namespace {

using cashier::Value;

constexpr int kRuns = 3;

// One check of `lines` lines of 10.00 on register 1 of the shop, ready to be closed in cash.
struct Check {
  std::shared_ptr<onec::Stand> stand;
  Value form;
};

Check MakeCheck(int lines) {
  Check check{onec::Stand::FromFile(SourcePath(u"examples/closing_sale_shop.json"_s)), Value()};
  cashier::SetConnection(Value(ObjectPtr(check.stand->Connection())));
  cashier::ClearModuleVariants();
  // As the component does when it is created: the receipt printing reaches the closing's refusal
  // handling through these.
  cashier::FillClosingCalls();
  check.form = check.stand->SharedObject(u"Регистрация.Форма"_s);
  const Value& form = check.form;
  form.Get(u"оплатыуслуг").Call(u"Очистить");
  const cashier::Register kkm(cashier::kkm_init(1, kNull, kNull));
  Value shift;
  if (!cashier::kkm_opensession_бул(kkm, shift)) throw Error(u"the shift did not open"_s);
  const Currency price(10);
  const Currency total = price * lines;
  for (const auto& [name, value] :
       {std::pair<QStringView, Value>{u"номерчека", 0},
        {u"штрихкодчека", QString()},
        {u"чекзакрыт", false},
        {u"текстдлябанковскойкарты", QString()},
        {u"текстсообщениядк", QString()},
        {u"сумма", total},
        {u"суммаскидки", 0},
        {u"суммапредоплаты", 0},
        {u"суммаклиента", 0},
        {u"печпредстроки", 0},
        {u"видыоплаты", form.Get(u"образецоплатккм").Call(u"СкопироватьКолонки")},
        {u"дисконтнобонуснаякарта", cashier::NewObject(u"структура", u"ЕстьОплата, Подтверждение", false, 0)},
        {u"картавнешнегопроцессинга",
         cashier::NewObject(u"структура", u"ЕстьОплата, Подтверждение", false, 0)}})
    kkm.value().Set(name, value);
  const Value check_lines = form.Get(u"составчека");
  for (int number = 1; number <= lines; ++number) {
    const Value line = check_lines.Call(u"Добавить");
    for (const auto& [name, value] : {std::pair<QStringView, Value>{u"номерстроки", number},
                                      {u"тип", 0},
                                      {u"номерлуккм", 1},
                                      {u"секция", 1},
                                      {u"номерстрокиофд", -1},
                                      {u"суммапокупки", price},
                                      {u"суммаскидки", 0},
                                      {u"доступендляскидок", true},
                                      {u"количествосостава", 1},
                                      {u"суммапорежимучека", 0}})
      line.Set(name, value);
    if (!cashier::fr_printbuy_бул(line, kkm, false, QString(), form,
                                  cashier::convertkkmstringtoptintarray(u"Товар"_s)))
      throw Error(u"a line was refused"_s);
  }
  form.Set(u"промежуточныйитог", total);
  form.Set(u"суммабезскидки", total);
  cashier::GenGetItem(form.Get(u"видыоплаты"), 0).Set(u"Сумма", total);
  check.stand->AnswerNext(Currency(0));
  return check;
}

// The best time of a close of `lines` lines, per line, in microseconds.
double CloseTimePerLine(int lines) {
  Seconds best = Seconds::max();
  for (int run = 0; run < kRuns; ++run) {
    Check check = MakeCheck(lines);
    int32_t mode = 0;
    bool closed = false;
    best = std::min(best, TimeOf([&] { closed = cashier::closecheck(mode, check.form); }));
    if (!closed || GenToInteger(check.form.Get(u"составчека").Call(u"Количество")) != 0)
      throw Error(u"the check did not close"_s);
    cashier::ClearModuleVariants();
    cashier::SetConnection({});
  }
  return Microseconds(best) / lines;
}

TILLON_FIGURE("cashier.close-line-of-100-line-check", kNoTarget, "us", [] { return CloseTimePerLine(100); });
TILLON_FIGURE("cashier.close-line-of-1000-line-check", kNoTarget, "us",
              [] { return CloseTimePerLine(1000); });
// Above 1, a line of the long check costs more than one of the short.
TILLON_FIGURE("cashier.close-line-1000-to-100-ratio", kNoTarget, "x",
              [] { return CloseTimePerLine(1000) / CloseTimePerLine(100); });

}  // namespace
}  // namespace tillon::bench
