// The return by number, the shipment of a prepayment and the payment of a credit: the sold check's
// transactions, less what earlier checks took of them, loaded as the lines of the new check.

#include "stands/onec/registration_form.h"

#include "stands/onec/values.h"

namespace tillon::onec {

std::vector<Member<RegistrationForm>> RegistrationForm::ReturnMembers() {
  using Row = Member<RegistrationForm>;
  return {
      // The number of a closed check that the cashier typed in the main input field; nothing when
      // it holds none.
      Row::Method(81, u"AskCheckNumber", u"получитьномерчека",
                  [](RegistrationForm& self, Variant&) {
                    const QString typed = self.Field(u"главноеполеввода").ToText().trimmed();
                    bool number = false;
                    const int value = typed.toInt(&number);
                    return number ? Variant(value) : Variant();
                  }),
      Row::Method(75, u"ReturnDiscounts", u"возвратпономеру_рассчетскидки",
                  [](RegistrationForm&, Variant&, Variant&) {}),
      // The sold check's goods, less what the return checks linked to its end already took back,
      // become the lines of the return, each with its own temporary transaction, signed as a
      // return's.
      Row::Method(
          77, u"FillFromTransactions", u"подобратьчекпотаблицетранзакций",
          [](RegistrationForm& self, Variant& transactions, Variant& table, const std::optional<int>& mode) {
            // The form's field подборбезтаблицы leaves the pick table as it came.
            if (!self.Field(u"подборбезтаблицы").ToBool()) table = ValueTable::Make();
            return self.FillReturn(transactions, mode ? *mode : 0);
          }),
  };
}

bool IsGoodsType(int type) { return (type >= 1 && type <= 4) || (type >= 11 && type <= 14); }

void RegistrationForm::AddShipped(const QString& identifier, std::map<QString, Currency>& taken) {
  const Shop& shop = stand_->GetShop();
  const auto& rows = shop.journal->Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    auto& balance = *rows[i];
    if (balance[u"ТипТранзакции"].ToInt() != 600 || balance[u"Секция"].ToInt() <= 0 ||
        balance[u"КодТовара"].ToText().trimmed() != identifier)
      continue;
    for (size_t j = i; j-- > 0;) {
      auto& row = *rows[j];
      const int type = shop.BasicType(row[u"ТипТранзакции"].ToInt());
      if (row[u"НомерЧека"] != balance[u"НомерЧека"] || row[u"НомерПОС"] != balance[u"НомерПОС"] ||
          type == 55 || type == 56 || type == 58)
        break;
      if (IsGoodsType(type)) taken[row[u"КодТовара"].ToText()] += row[u"Количество"].ToCurrency();
    }
  }
}

bool RegistrationForm::FillReturn(const Variant& transactions, int mode) {
  const Shop& shop = stand_->GetShop();
  int end = 0;
  QString prepayment, credit;
  for (const Variant& t : transactions) {
    if (shop.BasicType(t.Get(u"ТипТранзакции").ToInt()) == 55) end = t.Get(u"Код").ToInt();
    if (t.Get(u"ТипТранзакции").ToInt() == 600) prepayment = t.Get(u"КодТовара").ToText().trimmed();
    if (t.Get(u"ТипТранзакции").ToInt() == 500) credit = t.Get(u"КодТовара").ToText().trimmed();
  }
  if (end == 0) return false;
  // What earlier returns took back, by goods code.
  std::map<QString, Currency> returned;
  for (const auto& link : shop.journal->Rows()) {
    if ((*link)[u"ТипТранзакции"].ToInt() != 80 || (*link)[u"Количество"].ToInt() != end) continue;
    bool inside = false;
    for (const auto& row : shop.journal->Rows()) {
      if (row == link) inside = true;
      if (!inside) continue;
      if ((*row)[u"НомерЧека"] != (*link)[u"НомерЧека"] || (*row)[u"НомерПОС"] != (*link)[u"НомерПОС"]) break;
      // A return's goods go with a negative quantity, a storno in it with a positive one.
      if (IsGoodsType((*row)[u"ТипТранзакции"].ToInt()))
        returned[(*row)[u"КодТовара"].ToText()] -= (*row)[u"Количество"].ToCurrency();
      if ((*row)[u"ТипТранзакции"].ToInt() == 55) break;
    }
  }
  const auto lines = ObjectOf<ValueTable>(Field(u"составчека"), u"ТаблицаЗначений");
  const Variant data = stand_->Global().Get(u"тиллон5_dataaccess");
  Currency total, goods;
  int number = 0;
  // A shipment or a credit payment loads the check as a sale; a return with the sign of one.
  const bool sale = Field(u"типчека_продажа").ToBool();
  const int sign = sale ? 1 : -1;
  // A shipment takes what the shipments before it have left of the prepayment.
  const bool shipment = sale && mode == 4 && !prepayment.isEmpty();
  if (shipment) AddShipped(prepayment, returned);
  std::vector<std::shared_ptr<ValueTableRow>> loaded;
  data.Call(u"начатьизменениевременныхтранзакций");
  for (const Variant& t : transactions) {
    // The goods of a prepayment check come back under their own type.
    const int type = shop.BasicType(t.Get(u"ТипТранзакции").ToInt());
    if (!IsGoodsType(type)) continue;
    const QString code = t.Get(u"КодТовара").ToText();
    Currency quantity = t.Get(u"Количество").ToCurrency().Abs();
    const Currency taken = std::min(quantity, returned[code]);
    returned[code] -= taken;
    quantity -= taken;
    if (quantity <= Currency()) continue;
    const Currency price = t.Get(u"Цена").ToCurrency();
    const Currency sum = quantity.Times(price, Rounding::kHalfEven).Round(2, Rounding::kHalfEven);
    // The line goes to the register of its section, as it was sold; the first without one.
    Variant section = t.Get(u"Секция");
    const Variant kkm = data.Call(u"получитьккмпосекции", section);
    const int register_number = kkm.IsEmpty() ? 1 : kkm.Get(u"номер").ToInt();
    const auto line = lines->AddRow();
    loaded.push_back(line);
    ++number;
    for (const auto& [name, value] : {std::pair<QStringView, Variant>{u"номерстроки", number},
                                      {u"тип", 0},
                                      {u"кодтовара", code},
                                      {u"секция", t.Get(u"Секция")},
                                      {u"цена", price},
                                      {u"оригцена", price},
                                      {u"количествосостава", quantity},
                                      {u"количествосостава_коэф", quantity},
                                      {u"суммапокупки", sum},
                                      {u"суммапокупкисостава", sum},
                                      {u"суммасоскидкой", sum},
                                      {u"суммаскидки", Currency()},
                                      {u"процентскидки", Currency()},
                                      {u"ценасостава", price},
                                      {u"номерлуккм", register_number}}) {
      if (!lines->ColumnIndex(name.toString())) lines->AddColumn(name.toString());
      (*line)[name] = value;
    }
    data.Call(u"писатьвремтранзакцию", number * 100, type, kOmitted, t.Get(u"Секция"), code, price,
              quantity * sign, sum * sign, register_number, QString());
    total += sum;
    goods += quantity;
  }
  // A prepayment check comes back as one: its prepayment transaction, and the prepayment mode.
  for (const Variant& t : transactions) {
    if (sale || t.Get(u"ТипТранзакции").ToInt() != 600) continue;
    data.Call(u"писатьвремтранзакцию", 0, 600, kOmitted, 0, t.Get(u"КодТовара"), Currency(),
              t.Get(u"Количество"), t.Get(u"Сумма"), 1, QString());
    Fields().Insert(u"текущийрежимчека"_s, 2);
  }
  data.Call(u"закончитьизменениевременныхтранзакций");
  Fields().Insert(u"промежуточныйитог"_s, total);
  Fields().Insert(u"суммабезскидки"_s, total);
  Fields().Insert(u"количествотоваравчеке"_s, goods);
  Fields().Insert(u"количествостроквчеке"_s, number);
  // The prepayment's balance pays the shipment.
  if (shipment && number > 0) {
    const Variant balances = data.Call(u"получитьтранзакциипредоплаты", prepayment);
    const int count = balances.Call(u"Количество").ToInt();
    if (count > 0) {
      const Variant last = balances.Call(u"Получить", count - 1);
      AddAdvance(last.Get(u"Сумма"), u"Предоплата " + prepayment, prepayment, 2);
    }
  }
  // A credit payment pays off what is left of the credit, up to the goods' sum: the register keeps
  // the credit and the part paid, and the check's credit transaction the part paid and the balance
  // left after it.
  if (sale && mode == 3 && !credit.isEmpty() && number > 0) {
    const Variant balances = data.Call(u"получитьтранзакциидляоплатыкредита", credit);
    const int count = balances.Call(u"Количество").ToInt();
    const Currency balance =
        count > 0 ? balances.Call(u"Получить", count - 1).Get(u"Сумма").ToCurrency() : Currency();
    const Currency paid = std::min(balance, total);
    const Variant kkm = data.Call(u"получитьккм", (*loaded.front())[u"номерлуккм"]);
    kkm.Set(u"идентификаторкредита", credit);
    kkm.Set(u"остатоккредита", balance);
    kkm.Set(u"суммагашениякредита", paid);
    data.Call(u"начатьизменениевременныхтранзакций");
    data.Call(u"писатьвремтранзакцию", 0, 500, kOmitted, 0, credit, Currency(), paid, balance - paid,
              kkm.Get(u"номер"), QString());
    data.Call(u"закончитьизменениевременныхтранзакций");
    Fields().Insert(u"промежуточныйитог"_s, paid);
  }
  // A sale's lines are printed as they come, unless the whole check is printed at its close: the
  // configuration prints them through the component it attached. Without one it only loads them.
  const Variant component = stand_->Component();
  if (!sale || component.IsEmpty() || data.Get(u"печататькаждуюстроку").ToInt() == 2) return true;
  const Variant form = stand_->SharedObject(u"Регистрация.Форма"_s);
  for (const auto& line : loaded) {
    const Variant kkm = data.Call(u"получитьккм", (*line)[u"номерлуккм"]);
    const Variant layout = data.Get(u"макетчека");
    const Variant block = component.Call(u"получитьблокпокупкичека", Variant(line), kkm, layout, form);
    if (!component.Call(u"печататьпокупкунаккм", Variant(line), kkm, false, layout, form, block).ToBool())
      return false;
  }
  return true;
}

}  // namespace tillon::onec
