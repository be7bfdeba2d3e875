// The fiscal processing's checks: their opening, sales, discounts and stornos, the close with its
// payments, the cancellation, the taxes of the open check and the correction checks.

#include "stands/onec/fiscal_processing.h"

namespace tillon::onec {

std::vector<Member<FiscalProcessing>> FiscalProcessing::CheckRows() {
  using Row = Member<Self>;
  return {
      Row::Method(18, u"OpenCheck", u"ОткрытьЧек",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args);
                    if (!self.state.printing) return self.Fail(u"Печать документа не начата"_s);
                    if (self.state.check_open) return self.Fail(u"Чек уже открыт"_s);
                    self.state.check_open = true;
                    return true;
                  }),
      Row::Method(19, u"RegisterSale", u"РегистрацияПродажи",
                  [](Self& self, Args args) {
                    Expect(args, 7, 8);
                    self.Device(args);
                    if (!self.NeedCheck()) return false;
                    const Currency quantity = args[3].ToCurrency();
                    if (quantity <= Currency()) return self.Fail(u"Неверное количество"_s);
                    // With registration data the price is the unit's; without it, it is the
                    // amount of the whole line, and the unit price is shown as the register
                    // works it out.
                    const bool unit_price = args.size() == 8;
                    const Currency sum = unit_price
                                             ? args[2].ToCurrency().Times(quantity, Rounding::kHalfEven, 2)
                                             : args[2].ToCurrency();
                    const Currency price =
                        unit_price ? args[2].ToCurrency() : sum.DividedBy(quantity, Rounding::kHalfEven, 2);
                    self.Print(args[1]);
                    self.state.paper << Format(u"%s x %s = %s", Money(price), Money(quantity), Money(sum));
                    self.state.check_sum += sum;
                    if (self.driver) {
                      PackageLine line{.fiscal = true, .quantity = quantity, .price = price, .amount = sum};
                      const Variant data = unit_price ? args[7] : Variant();
                      const auto field = [&](QStringView name) {
                        const auto structure = data.As<Structure>();
                        const std::optional<Variant> value = structure ? structure->Find(name) : std::nullopt;
                        return value && !value->IsEmpty() ? *value : Variant();
                      };
                      line.name = field(u"Наименование").ToText();
                      if (line.name.isEmpty()) line.name = LinesOf(args[1]).join(u' ').trimmed();
                      // A line of a whole section comes with no text of its own.
                      if (line.name.isEmpty()) line.name = Format(u"Секция %d", args[4].To<int32_t>());
                      if (const Variant method = field(u"ПризнакСпособаРасчета"); !method.IsEmpty())
                        line.method = method.To<int32_t>();
                      if (const Variant subject = field(u"ПризнакПредметаРасчета"); !subject.IsEmpty())
                        line.subject = subject.To<int32_t>();
                      if (!args[5].IsEmpty()) {
                        for (const Variant& tax : args[5]) {
                          line.tax_number = tax.Get(u"налогвккм").To<int32_t>();
                          line.tax += tax.Get(u"сумманалога").ToCurrency();
                        }
                      }
                      self.pending.push_back(line);
                    }
                    // The tax table of the line: the tax each register tax number carries.
                    if (!args[5].IsEmpty()) {
                      for (const Variant& tax : args[5]) {
                        const int number = tax.Get(u"налогвккм").To<int32_t>();
                        self.state.check_taxes[number] += tax.Get(u"сумманалога").ToCurrency();
                        self.state.check_taxed[number] += tax.Get(u"сумма").ToCurrency();
                      }
                    }
                    args[6] = 0;
                    return true;
                  }),
      Row::Method(20, u"DiscountOnCheck", u"СкидкаНаЧек",
                  [](Self& self, Args args) {
                    Expect(args, 4);
                    self.Device(args);
                    if (!self.NeedCheck()) return false;
                    self.Print(args[2]);
                    const Currency discount = args[1].ToCurrency();
                    if (self.driver) {
                      // Spread over the lines by their amounts, the rest of the rounding on the last.
                      Currency left = discount;
                      const Currency total = self.state.check_sum;
                      PackageLine* last = self.LastLine();
                      for (PackageLine& line : self.pending) {
                        if (!line.fiscal || &line == last || total == Currency()) continue;
                        const Currency share = discount.Times(line.amount, Rounding::kHalfEven, 2)
                                                   .DividedBy(total, Rounding::kHalfEven, 2);
                        Discount(line, share);
                        left -= share;
                      }
                      if (!last) return self.Fail(u"Нет позиций для скидки"_s);
                      Discount(*last, left);
                    }
                    self.state.check_sum -= discount;
                    return true;
                  }),
      Row::Method(21, u"DiscountOnBuy", u"СкидкаНаПокупку",
                  [](Self& self, Args args) {
                    Expect(args, 4);
                    self.Device(args);
                    if (!self.NeedCheck()) return false;
                    self.Print(args[3]);
                    if (self.driver) {
                      PackageLine* line = self.LastLine();
                      if (!line) return self.Fail(u"Нет позиций для скидки"_s);
                      Discount(*line, args[1].ToCurrency());
                    }
                    self.state.check_sum -= args[1].ToCurrency();
                    return true;
                  }),
      Row::Method(22, u"StornoDiscountOnBuy", u"СторноСкидкиНаПокупку",
                  [](Self& self, Args args) {
                    Expect(args, 4);
                    self.Device(args);
                    if (!self.NeedCheck()) return false;
                    if (self.driver) {
                      PackageLine* line = self.LastLine();
                      if (!line) return self.Fail(u"Нет позиций для скидки"_s);
                      Discount(*line, -args[1].ToCurrency());
                    }
                    self.state.check_sum += args[1].ToCurrency();
                    return true;
                  }),
      Row::Method(23, u"Storno", u"Сторно",
                  [](Self& self, Args args) {
                    Expect(args, 6);
                    self.Device(args);
                    if (!self.NeedCheck()) return false;
                    // The price of a storno is the amount of the line it takes back.
                    self.Print(args[1]);
                    if (self.driver) {
                      // The register takes a check whole: the storno takes back the last line of
                      // that amount before it is sent.
                      const Currency amount = args[2].ToCurrency();
                      const auto it = std::find_if(
                          self.pending.rbegin(), self.pending.rend(),
                          [&](const PackageLine& line) { return line.fiscal && line.amount == amount; });
                      if (it == self.pending.rend()) return self.Fail(u"Нет позиции для сторно"_s);
                      self.pending.erase(std::next(it).base());
                    }
                    self.state.check_sum -= args[2].ToCurrency();
                    return true;
                  }),
      // The payments are a value table of ВидОплатыВККМ and Сумма; cash pays the change.
      Row::Method(24, u"CloseCheck", u"ЗакрытьЧек",
                  [](Self& self, Args args) {
                    Expect(args, 6);
                    auto& device = self.Device(args);
                    // Whatever refuses the close, the check's text is whole once it is asked for:
                    // a close that succeeds ends the document and clears the mark.
                    if (self.driver) self.close_refused = true;
                    if (!self.NeedCheck()) return false;
                    // A register out of paper, as the parameter "НетБумаги" says, refuses the
                    // close and keeps the open check with its registrations.
                    if (const auto out = device.find(u"нетбумаги"_s);
                        out != device.end() && out->second.ToBool())
                      return self.Fail(u"Нет бумаги"_s);
                    const Currency sum = args[1].ToCurrency();
                    if (sum != self.state.check_sum)
                      return self.Fail(Format(u"Сумма чека %s не равна сумме регистраций %s", Money(sum),
                                              Money(self.state.check_sum)));
                    Currency paid;
                    Currency cash;
                    for (const Variant& row : args[2]) {
                      paid += row.Get(u"сумма").ToCurrency();
                      if (row.Get(u"видоплатывккм").To<int32_t>() == 1)
                        cash += row.Get(u"сумма").ToCurrency();
                    }
                    const Currency change = paid - sum;
                    if (change < Currency()) return self.Fail(u"Недостаточно оплаты"_s);
                    if (change > cash) return self.Fail(u"Сдача больше наличных"_s);
                    const int type = self.state.check_type;
                    const Currency net_cash = cash - change;
                    if (self.state.fiscal && type != 0 && type != 3 && net_cash > self.state.drawer)
                      return self.Fail(u"Недостаточно наличности"_s);
                    if (self.driver) {
                      if (!(self.state.fiscal ? self.SendCheck(args) : self.FlushText())) return false;
                    }
                    self.state.paper << u"ИТОГ " + Money(sum) << u"СДАЧА " + Money(change);
                    if (!self.state.fiscal) {
                      // A document that is not fiscal moves no money and counts in no total.
                      self.EndDocument();
                      args[5] = 0;
                      return true;
                    }
                    if (type == 0 || type == 3) {
                      self.state.drawer += net_cash;
                    } else {
                      if (net_cash > self.state.drawer) return self.Fail(u"Недостаточно наличности"_s);
                      self.state.drawer -= net_cash;
                    }
                    self.state.shift_sums[type] += sum;
                    ++self.state.check_number;
                    if (!self.driver) self.NewDocument(args, sum);
                    self.EndDocument();
                    args[5] = 0;
                    return true;
                  }),
      Row::Method(25, u"CancelCheck", u"ОтменитьЧек",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args);
                    if (!self.state.printing) return self.Fail(u"Нет открытого документа"_s);
                    self.state.paper << u"ЧЕК АННУЛИРОВАН"_s;
                    // Nothing of the check has reached a driven register. The text it was given
                    // for the check (a payment's cancel slip among it) a register printing line by
                    // line has printed already: it goes now as a document of its own, its sales not.
                    if (self.driver) {
                      QStringList text;
                      for (const PackageLine& line : self.pending)
                        if (!line.fiscal) text << line.text;
                      if (!text.isEmpty()) self.Driven(self.driver->PrintText(text));
                    }
                    self.pending.clear();
                    // A cancelled document is over; a closed one waits for ОкончаниеПечати,
                    // which follows what is printed after the check.
                    self.Device(args)[u"чекначалпечататься"_s] = false;
                    self.EndDocument();
                    return true;
                  }),
      // The taxes of the open check by register tax number; a check of another type has none.
      Row::Method(45, u"CheckTaxes", u"ПолучитьНалогиВЧеке",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    const int type = args[1].To<int32_t>();
                    if (type < 0 || type > 3)
                      return Variant(self.Fail(Format(u"Неверный тип чека %d", type)));
                    const auto taxes = ValueTable::Make();
                    for (const QStringView column : {u"НалогВККМ", u"Сумма", u"СуммаНалога"})
                      taxes->AddColumn(column.toString());
                    if (self.state.check_open && type == self.state.check_type) {
                      for (const auto& [number, tax] : self.state.check_taxes) {
                        const auto row = taxes->AddRow();
                        (*row)[u"НалогВККМ"] = number;
                        (*row)[u"Сумма"] = self.state.check_taxed[number];
                        (*row)[u"СуммаНалога"] = tax;
                      }
                    }
                    return Variant(taxes);
                  }),
      Row::Method(48, u"CorrectionCheck", u"ЧекКоррекции",
                  [](Self& self, Args args) { return self.Correction(args); }),
      Row::Method(49, u"CorrectionCheck12", u"ЧекКоррекции_1_2",
                  [](Self& self, Args args) {
                    const bool done = self.Correction(args);
                    const Variant values[] = {done, done ? QString() : self.error_};
                    return Variant(Structure::Make(u"Результат,ТекстОшибки"_s, values));
                  }),
  };
}

}  // namespace tillon::onec
