// The payments of the open check as the register's close and the receipt texts need them.
#include "cashier/compiled/layout/receipts.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

// The check-closing module's check modes that the pay card tests.
enum CheckMode : int32_t { kSale = 0, kPrepayment = 2, kCreditPayment = 3, kShipment = 4 };

// The comparison is the configuration's own and takes its second argument by reference, hence the
// local value.
bool IsMode(const Value& form, CheckMode mode) {
  Value constant = static_cast<int32_t>(mode);
  return GenToBoolean(
      AppDispatch().Call(u"СравнитьДваЗначения", form.Get(u"текущийрежимчека"), ByRef(constant)));
}

}  // namespace

// Returns the refusal text for the first unknown pay type, or nothing when the cache knows them
// all.
std::optional<QString> UncachedPayType(const Value& pay_rows, const Value& form) {
  for (const Value pay : pay_rows) {
    const Value kind = form.Get(u"общийкэшвидовоплаты").Call(u"найти", pay.Get(u"видоплаты"), u"ВидОплаты");
    if (kind.IsEmpty())
      return u"Вид оплаты " + GenString(pay.Get(u"видоплаты")) +
             u" не найден в кэше видов оплаты: неизвестно, каким видом оплаты ККМ его регистрировать.";
  }
  return std::nullopt;
}

// Gives a table with one row per register payment number and the sum paid under it.
Value getpaystructure(const Value& pay_rows, const Value& form) {
  // A pay type that the cache does not know would go to the register as cash and register card
  // money as cash: the payments are refused whole instead.
  if (const std::optional<QString> refusal = UncachedPayType(pay_rows, form)) throw Error(*refusal);
  const Value table = NewObject(u"таблицазначений");
  const Value columns = table.Get(u"колонки");
  columns.Call(u"добавить", u"ВидОплатыВККМ");
  columns.Call(u"добавить", u"Сумма", AppDispatch().Call(u"получитьописаниетипов", u"Число", 15, 2));
  for (const Value pay : pay_rows) {
    const Value kind = form.Get(u"общийкэшвидовоплаты").Call(u"найти", pay.Get(u"видоплаты"), u"ВидОплаты");
    const int32_t number = GenToInteger(kind.Get(u"номероплатывккм"));
    // A payment with number 0 is not registered as a payment and stays out of the table.
    if (number == 0) continue;
    const Value row = table.Call(u"добавить");
    row.Set(u"видоплатывккм", number);
    // Sums go in without a sign, so a refund gives the same positive amounts as a sale.
    row.Set(u"сумма", AppDispatch().Call(u"абс", pay.Get(u"сумма")));
  }
  // Two payments under number 1, of 100.00 and 50.00, become one row of 150.00.
  table.Call(u"свернуть", u"ВидОплатыВККМ", u"Сумма");
  return table;
}

// Adds up the bonus descriptions (section 4) of this register: quantities into Increment, prices
// into PaySum. An empty register gives two zeros.
Value getbonuspaystructure(const Register& kkm) {
  Currency increment;
  Currency pay_sum;
  if (!kkm.IsEmpty()) {
    for (const Transaction transaction : DataModule::Get().CheckTransactions()) {
      const int32_t type = transaction.Type();
      if (type != 70 && type != 71) continue;
      if (GenToInteger(transaction.value().Get(u"секция")) != 4) continue;
      if (!isvalidkkm_бул(kkm.value(), transaction.value())) continue;
      increment += transaction.Quantity();
      pay_sum += transaction.Price();
    }
  }
  return NewObject(u"структура", u"Increment,PaySum", increment, pay_sum);
}

// The sign depends on the check mode and on whether the check is a sale; a mode not tested here
// gives 0.
Currency getpaycardchanges(const Value& form, const Register& kkm) {
  const auto sale = [&] { return GenToBoolean(form.Get(u"типчека_продажа")); };
  if (IsMode(form, kSale) || IsMode(form, kPrepayment) || IsMode(form, kShipment)) {
    const Value credit_type = DataModule::Get().value().Get(u"выбиратькредитнуюкарту");
    const Value row = kkm.value().Get(u"видыоплаты").Call(u"найти", credit_type, u"ВидОплаты");
    if (row.IsEmpty()) return Currency(0);
    Currency change = GenToFloat(row.Get(u"сумма"));
    if (sale()) change = -change;
    if (GenToInteger(row.Get(u"строкаво").Get(u"строкакэш").Get(u"номероплатывккм")) == 1 && sale()) {
      // Adds the customer's money beyond what is due. In a sale with 500 on the card, 1000 from
      // the customer, a sum of 520 and a discount of 20, this is -500 + 1000 - 520 + 20 = 0.
      change += GenToFloat(kkm.value().Get(u"суммаклиента")) - GenToFloat(kkm.value().Get(u"сумма")) +
                GenToFloat(kkm.value().Get(u"суммаскидки"));
    }
    return change;
  }
  if (IsMode(form, kCreditPayment)) {
    const Currency part = GenToFloat(kkm.value().Get(u"сумма")) - GenToFloat(kkm.value().Get(u"суммаскидки"));
    // The signs are opposite to those of the card row above: positive for a sale, negative
    // otherwise.
    return sale() ? part : -part;
  }
  return Currency(0);
}

}  // namespace tillon::cashier
