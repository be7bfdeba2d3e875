// The header, bottom, cash-income and shift-report blocks as print arrays.
#include <algorithm>

#include "cashier/compiled/layout/neighbours.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tag_filler.h"
#include "cashier/compiled/layout/template_sections.h"
#include "platform/core/clock.h"

namespace tillon::cashier {
namespace {

// Fills the tags of a text template with figures and turns the text into a print array. The header
// and bottom blocks fetch their section by model and leave the tags to
// replacetegsintopbottmblocks; the cash-income and report blocks get their template as text and
// replace the tags here. The shift report walks two operation tables, one of checks and one of
// cash operations, and gathers revenue and cash on the way, so the tags for those totals are
// replaced after both walks.
constexpr QStringView kCountFormat = u"ЧЦ=4; ЧДЦ=0; ЧРД=.; ЧН=0000; ЧВН=; ЧГ=";
constexpr QStringView kPlainNumberFormat = u"ЧГ=;ЧН=";

// The operations of a shift report, in the order they are reported.
struct ReportOperation {
  // Also the key under which the operation's figures are read from the report.
  QStringView name;
  QStringView count_tag;
  QStringView sum_tag;
  QStringView by_payment_tag;  // empty for the cash operations
  int32_t sign;                // in the revenue and the cash
};
// Sales and returned purchases add, purchases and returned sales subtract: sales of 100 and
// returned sales of 30 give a revenue of 70.
constexpr ReportOperation kChecks[] = {
    {u"Продажа", u"<КоличествоЧековПродаж>", u"<СуммаЧековПродаж>", u"<СуммыПоВидамОплатЧековПродаж>", 1},
    {u"Покупка", u"<КоличествоЧековПокупок>", u"<СуммаЧековПокупок>", u"<СуммыПоВидамОплатЧековПокупок>", -1},
    {u"ВозвратПродажи", u"<КоличествоЧековВозвратовПродаж>", u"<СуммаЧековВозвратовПродаж>",
     u"<СуммыПоВидамОплатЧековВозвратовПродаж>", -1},
    {u"ВозвратПокупки", u"<КоличествоЧековВозвратовПокупок>", u"<СуммаЧековВозвратовПокупок>",
     u"<СуммыПоВидамОплатЧековВозвратовПокупок>", 1},
};
// These move the cash and leave the revenue alone: 50 paid in and 20 paid out change the cash by
// 30.
constexpr ReportOperation kCashOperations[] = {
    {u"Внесение", u"<КоличествоВнесений>", u"<СуммаВнесений>", {}, 1},
    {u"Выплата", u"<КоличествоВыплат>", u"<СуммаВыплат>", {}, -1},
};

// Amounts under this payment number are the ones that count as cash in the till; the other kinds
// enter the revenue alone.
constexpr int32_t kCashPayment = 1;
// With no amount, kind 4 still gets its line with a zero, and kind 5 gets none.
constexpr int32_t kAlwaysListedPayments = 5;  // payment numbers below it appear even with nothing

struct PaymentKind {
  int32_t number;
  QString name;
};

// The payment kinds that a register knows, one a number, the first of a shared number renamed to
// it, by number.
std::vector<PaymentKind> PaymentKinds() {
  std::vector<PaymentKind> kinds;
  for (const Value kind : DataModule::Get().value().Get(u"получитьвидыоплат")) {
    const int32_t number = GenToInteger(kind.Get(u"номероплатывккм"));
    // A kind numbered 0 is dropped, so its amounts enter neither the lines nor the totals.
    if (number == 0) continue;
    const auto same =
        std::find_if(kinds.begin(), kinds.end(), [&](const PaymentKind& k) { return k.number == number; });
    if (same != kinds.end()) {
      // Two kinds numbered 3 become one entry called "3": neither name would fit the shared
      // amount, and a second entry would count that amount twice.
      same->name = GenString(number);
      continue;
    }
    kinds.push_back({number, GenString(kind.Get(u"наименование"))});
  }
  // Fixes the order of the report's lines; the numbers are unique by now.
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const PaymentKind& a, const PaymentKind& b) { return a.number < b.number; });
  return kinds;
}

QString Replace(const QString& text, QStringView tag, const Value& value, QStringView format) {
  return GenStrReplace(text, tag.toString(), FormatValue1C(value, format));
}

// An operation without Количество counts as 0 instead of failing.
Value Count(const Value& operation) {
  Value count;
  if (!GenToBoolean(operation.Call(u"свойство", u"Количество", ByRef(count)))) return 0;
  return count;
}

}  // namespace

// Both discounts are results. They are set to zero before the tags are replaced, so nothing the
// caller held in them can enter the new figures.
Value getheadercheckblock(const Register& kkm, Currency& check_discount, Currency& pay_discount,
                          const QString& model, const Value& form) {
  check_discount = Currency(0);
  pay_discount = Currency(0);
  const QString section = gettxtmodelpath(model, u"top_block"_s, kkm.value(), form);
  return replacetegsintopbottmblocks(section, kkm, check_discount, pay_discount, model, form);
}

Value getbottomcheckblock(const Register& kkm, Currency& check_discount, Currency& pay_discount,
                          const QString& model, const Value& form) {
  check_discount = Currency(0);
  pay_discount = Currency(0);
  // The section is asked for under this exact spelling, so the key has to stay the same as the
  // templates' own.
  const QString section = gettxtmodelpath(model, u"buttom_block"_s, kkm.value(), form);
  return replacetegsintopbottmblocks(section, kkm, check_discount, pay_discount, model, form);
}

Value getcashincomeblock(const QString& source, Currency sum, bool training) {
  QString text = Replace(source, u"<РежимОбучения>", training, kFlagFormat);
  text = Replace(text, u"<СуммаВнесенияВыплаты>", sum, kMoneyFormat);
  // Line feeds become the character 00B6 before the conversion; this has to be the last change to
  // the text, or later line feeds would stay as they are.
  return convertkkmstringtoptintarray(text.replace(u'\n', QChar(0x00B6)));
}

Value getreportblock(const QString& source, const Value& report, bool training) {
  const Value global = AppDispatch();
  const bool testing = GenToBoolean(global.Get(u"параметрысеанса").Get(u"режимавтоматическоготестирования"));
  // Under automatic testing the moment is fixed at 01.01.0001 01:01:00, so a report prints the
  // same date and time on each run.
  const DateTime moment = testing ? GenTextToDate(u"00010101010100"_s) : Now();
  QString text = Replace(source, u"<НомерЧека>", DataModule::Get().CheckNumber(), kPlainNumberFormat);
  // The report's number is raised by one for printing: 7 in the report prints as 8.
  text =
      Replace(text, u"<НомерСмены>", GenToFloat(report.Get(u"номерсмены")) + Currency(1), kPlainNumberFormat);
  text = Replace(text, u"<НомерККМ>", report.Get(u"номерккм"), kPlainNumberFormat);
  text = Replace(text, u"<РежимОбучения>", training, kFlagFormat);
  text = Replace(text, u"<ДатаПК>", moment, u"ДФ=dd.MM.yy");
  text = Replace(text, u"<ВремяПК>", moment, u"ДФ=HH:mm");
  // Read once and used twice: as it stands for the start of the shift, and with the revenue added
  // for its end. With 1000 and a revenue of 70 the end shows 1070.
  const Currency non_resettable = GenToFloat(report.Get(u"необнуляемаясумма"));
  text = Replace(text, u"<НеобнуляемаяСуммаНаНачалоСмены>", non_resettable, kMoneyFormat);

  const std::vector<PaymentKind> kinds = PaymentKinds();
  Currency revenue;
  Currency cash;
  for (const ReportOperation& operation : kChecks) {
    const Value figures = report.Get(operation.name);
    text = Replace(text, operation.count_tag, Count(figures), kCountFormat);
    const Value by_payment = figures.Get(u"видыоплат");
    Currency sum;
    for (const PaymentKind& kind : kinds) {
      const Value amount = GenGetItem(by_payment, kind.number);
      // The sum is built from the known kinds alone, so an amount under a number that PaymentKinds
      // does not list is not in it.
      if (!amount.IsEmpty()) sum += GenToFloat(amount);
    }
    text = Replace(text, operation.sum_tag, sum, kMoneyFormat);
    revenue += sum * operation.sign;
    QString lines;
    for (size_t i = 0; i < kinds.size(); ++i) {
      const PaymentKind& kind = kinds[i];
      const Value found = GenGetItem(by_payment, kind.number);
      const Currency amount = found.IsEmpty() ? Currency(0) : GenToFloat(found);
      if (kind.number < kAlwaysListedPayments || amount != Currency(0)) {
        // A blank name is replaced by the number, so the line can still be told from the others.
        const QString name = GenTrimAll(kind.name);
        lines += u' ' + (name.isEmpty() ? GenString(kind.number) : name) + u"<HR> </HR>=" +
                 FormatValue1C(amount, kMoneyFormat);
      }
      if (i + 1 < kinds.size()) lines += u'\n';
      // Stands outside the listing condition, and the sign is the operation's own: a returned sale
      // paid out in cash lowers the cash.
      if (kind.number == kCashPayment) cash += amount * operation.sign;
    }
    // Goes in without Replace, since the lines are finished text whose amounts are already
    // formatted.
    text = GenStrReplace(text, operation.by_payment_tag.toString(), lines);
  }
  for (const ReportOperation& operation : kCashOperations) {
    const Value figures = report.Get(operation.name);
    text = Replace(text, operation.count_tag, Count(figures), kCountFormat);
    const Currency sum = GenToFloat(figures.Get(u"сумма"));
    text = Replace(text, operation.sum_tag, sum, kMoneyFormat);
    cash += sum * operation.sign;
  }
  // Made of this report's own movements: cash payments from the checks, then money paid in and
  // out, counted from zero.
  text = Replace(text, u"<НаличностьВКассе>", cash, kMoneyFormat);
  text = Replace(text, u"<Выручка>", revenue, kMoneyFormat);
  text = Replace(text, u"<НеобнуляемаяСуммаНаКонецСмены>", non_resettable + revenue, kMoneyFormat);
  return convertkkmstringtoptintarray(text.replace(u'\n', QChar(0x00B6)));
}

}  // namespace tillon::cashier
