// The registration form's payments: the four payment ways and their cancellations, through the
// payment manager for the bank card, the advances that pay part of a check, the check's goods
// handed to the payment manager and its gift cards activated through it.

#include "stands/onec/registration_form.h"

namespace tillon::onec {

std::vector<Member<RegistrationForm>> RegistrationForm::PaymentMembers() {
  using Row = Member<RegistrationForm>;
  return {
      // The payment method of the check: agreed unless the form's field ошибкаспособарасчета holds
      // a refusal, which comes back as the error text.
      Row::Method(31, u"DeterminePaymentMethod", u"ОпределитьПризнакСпособаРасчета",
                  [](RegistrationForm& self, Variant&, Variant& error_text) {
                    const std::optional<Variant> refusal = self.fields_->Find(u"ошибкаспособарасчета");
                    if (!refusal || refusal->IsEmpty()) return true;
                    error_text = *refusal;
                    return false;
                  }),
      Row::Method(33, u"CancelPayment", u"ОтменаОплаты",
                  [](RegistrationForm& self, Variant& first, const std::optional<Variant>& kkm) {
                    return kkm ? self.Cancel(*kkm, u"банк", first) : self.Cancel(first, u"банк");
                  }),
      Row::Method(34, u"CancelPaymentBpo", u"ОтменаОплатыБПО",
                  [](RegistrationForm& self, Variant& first, const std::optional<Variant>& kkm) {
                    return kkm ? self.Cancel(*kkm, u"бпо", first) : self.Cancel(first, u"бпо");
                  }),
      Row::Method(35, u"CancelPaymentVmo", u"ОтменаОплатыВМО",
                  [](RegistrationForm& self, Variant& first, const std::optional<Variant>& kkm) {
                    return kkm ? self.Cancel(*kkm, u"вмо", first) : self.Cancel(first, u"вмо");
                  }),
      Row::Method(36, u"CancelPaymentIps", u"ОтменаОплатыIPS",
                  [](RegistrationForm& self, Variant& first, const std::optional<Variant>& kkm) {
                    return kkm ? self.Cancel(*kkm, u"ips", first) : self.Cancel(first, u"ips");
                  }),
      // The goods limits of a pay type: the form's map применимости by the pay type's видоплаты
      // (a structure with естьприменимостьктоварам and таблицаприменимостиктоварам), else Undefined.
      Row::Method(53, u"ActiveApplicability", u"получитьтаблицуактивныхприменимостей",
                  [](RegistrationForm& self, const Variant&, const Variant& cache) {
                    const std::optional<Variant> limits = self.fields_->Find(u"применимости");
                    if (!limits || limits->IsEmpty()) return Variant();
                    return ObjectOf<Map>(*limits, u"Соответствие")->Get(cache.Get(u"видоплаты"));
                  }),
      // The advance payments offered to the check: the form's field авансы (an array of
      // structures with идентификатор), none without it.
      Row::Method(55, u"AdvancePayments", u"получитьавансовыеплатежи",
                  [](RegistrationForm& self) {
                    const Variant advances = self.Field(u"авансы");
                    return advances.IsEmpty() ? Variant(Array::Make()) : advances;
                  }),
      Row::Method(56, u"AdvancePaymentById", u"получитьавансовыйплатеж",
                  [](RegistrationForm& self, const Variant& identifier) {
                    for (const Variant& advance : self.Field(u"авансы"))
                      if (SameValue(advance.Get(u"идентификатор"), identifier)) return advance;
                    return Variant();
                  }),
      Row::Method(57, u"WithoutBankPayment", u"безоплатыпобанку",
                  [](RegistrationForm& self) { return self.Field(u"безоплатыпобанку").ToBool(); }),
      Row::Method(58, u"Pay", u"Оплатить",
                  [](RegistrationForm& self, Variant& table) { return self.Pay(table, u"банк"); }),
      Row::Method(59, u"PayBpo", u"ОплатитьБПО",
                  [](RegistrationForm& self, Variant& table) { return self.Pay(table, u"бпо"); }),
      Row::Method(60, u"PayVmo", u"ОплатитьВМО",
                  [](RegistrationForm& self, Variant& table) { return self.Pay(table, u"вмо"); }),
      Row::Method(61, u"PayIps", u"ОплатитьIPS",
                  [](RegistrationForm& self, Variant& table) { return self.Pay(table, u"ips"); }),
      // A service paid from the change: the form's field стоимостьуслуги, when set, is what the
      // provider charged and comes back in the amount; "ОплатаУслуги: amount" either way.
      Row::Method(66, u"PayService", u"ОплатитьУслугу",
                  [](RegistrationForm& self, Variant& amount, Variant& service, bool, bool) {
                    if (const std::optional<Variant> cost = self.fields_->Find(u"стоимостьуслуги");
                        cost && !cost->IsEmpty())
                      amount = *cost;
                    service.Set(u"Сумма", amount);
                    self.stand_->Record(u"ОплатаУслуги: " + PresentationOf(amount));
                    return true;
                  }),
      // The check's goods handed to the payment manager: each line not cancelled, in hundredths and
      // thousandths as the manager counts, the whole of its amount open to bonuses.
      Row::Method(
          87, u"GoodsToPaymentManager", u"добавитьпокупкивменеджероплат",
          [](RegistrationForm& self) {
            const Variant manager = PaymentManagerBehind(self.stand_->SharedObject(u"МенеджерОплат"_s));
            if (manager.IsEmpty()) Raise(u"Менеджер оплат не создан");
            manager.Call(u"ClearGoods");
            // In units of `scale` to the currency unit, as the manager counts.
            const auto scaled = [](const Variant& value, int scale) {
              return static_cast<int32_t>(value.ToCurrency()
                                              .Times(Currency(scale), Rounding::kHalfEven, 0)
                                              .ToKopecks(Rounding::kHalfEven) /
                                          100);
            };
            for (const Variant& line : self.Field(u"составчека")) {
              const int kind = line.Get(u"тип").ToInt();
              if (kind == 2 || kind == 4) continue;
              const Variant net =
                  line.Get(u"суммапокупки").ToCurrency() - line.Get(u"суммаскидки").ToCurrency();
              // A line loaded from transactions names its goods by кодтовара, a scanned one by код.
              const std::optional<Variant> loaded = line.TryCall(u"кодтовара");
              const QString code = (loaded ? *loaded : line.Get(u"код")).ToText();
              manager.Call(u"AddGood", code, line.Get(u"наименование").ToText(),
                           scaled(line.Get(u"количествосостава"), 1000), scaled(line.Get(u"цена"), 100),
                           scaled(net, 100), scaled(line.Get(u"суммаскидки"), 100), 0,
                           line.Get(u"штрихкод").ToText(), scaled(net, 100), -1);
            }
          }),
      // The payment manager's last error, shown to the cashier.
      Row::Method(
          91, u"PaymentManagerError", u"сообщениеобошибкеменеджераоплат",
          [](RegistrationForm& self) {
            const Variant manager = PaymentManagerBehind(self.stand_->SharedObject(u"МенеджерОплат"_s));
            self.stand_->Record(u"Ошибка: " + (manager.IsEmpty() ? u"Менеджер оплат не создан"_s
                                                                 : manager.Get(u"LastErrorMsg").ToText()));
          }),
      // An advance offset against the check joins the form's авансы; the name is the advance's
      // identifier with its kind.
      Row::Method(79, u"AdvanceName", u"сформироватьнаименованиеаванса",
                  [](RegistrationForm&, const Variant& transaction, const Variant&) {
                    return (transaction.Get(u"ТипТранзакции").ToInt() == 600 ? u"Предоплата "_s
                                                                             : u"Аванс "_s) +
                           transaction.Get(u"КодТовара").ToText();
                  }),
      // The advance as the configuration keeps it: its identifier (also as the prepayment's, which
      // the shared base knows it by), its source (the kind: 1 an advance, 2 a prepayment), the
      // balance left on it and the part of it that pays this check, which the payment form settles.
      Row::Method(80, u"AddAdvancePayment", u"добавитьавансовыйплатеж",
                  [](RegistrationForm& self, Variant& sum, Variant& name, const Variant& identifier,
                     Variant& kind, Variant&) {
                    self.AddAdvance(sum, name.ToText(), identifier, kind);
                    return true;
                  }),
  };
}

QString RegistrationForm::NoPaymentManager() {
  return stand_->GetShop().payment_manager_failure.value_or(u"Менеджер оплат не создан"_s);
}

bool RegistrationForm::Cancel(const Variant& kkm, QStringView way, const std::optional<Variant>& only) {
  if (const std::optional<Variant> refusals = fields_->Find(u"отказотмены");
      refusals && refusals->To<int32_t>() > 0) {
    fields_->Insert(u"отказотмены"_s, refusals->To<int32_t>() - 1);
    stand_->Record(u"ОтказОтмены: " + way.toString());
    return false;
  }
  for (const Variant& pay : kkm.Get(u"видыоплаты")) {
    if (!pay.Get(u"естьоплата").ToBool() || pay.Get(u"способ").ToText() != way) continue;
    if (only && !SameValue(pay, *only)) continue;
    const Variant manager =
        way == u"банк" ? PaymentManagerBehind(stand_->SharedObject(u"МенеджерОплат"_s)) : Variant();
    if (way == u"банк" && manager.IsEmpty() && !stand_->GetShop().standalone_terminal) {
      stand_->Record(u"ОтказОтмены: " + way.toString() + u" " + NoPaymentManager());
      return false;
    }
    if (!manager.IsEmpty()) {
      // A refund of a return is not refunded again: the card pays it back.
      const int64_t kopecks = pay.Get(u"сумма").ToCurrency().ToKopecks(Rounding::kHalfEven);
      manager.Set(u"KKMNumber", kkm.Get(u"номер"));
      manager.Set(u"Amount", Field(u"типчека_продажа").ToBool() ? -kopecks : kopecks);
      manager.Set(u"CardNumber", Field(u"картабанка"));
      manager.Set(u"AuthCode", pay.Get(u"AuthCode"));
      manager.Set(u"RRN", pay.Get(u"RRN"));
      if (manager.Call(u"Pay").ToInt() != 1) {
        stand_->Record(u"ОтказОтмены: " + way.toString() + u" " + manager.Get(u"LastErrorMsg").ToText());
        return false;
      }
    }
    pay.Set(u"естьоплата", false);
    pay.Set(u"естьожиданиеоплаты", false);
    const QString sum = PresentationOf(pay.Get(u"сумма"));
    stand_->Record(u"ОтменаОплаты: " + way.toString() + u" " + sum);
    if (way == u"банк")
      kkm.Set(u"текстдлябанковскойкарты",
              kkm.Get(u"текстдлябанковскойкарты").ToText() + u"ОТМЕНА ОПЛАТЫ\n" + sum + QChar(1));
  }
  return true;
}

bool RegistrationForm::Pay(const Variant& table, QStringView way) {
  static const std::map<QStringView, QStringView> kMarkers = {{u"банк", u"НомерБанковскойОплаты"},
                                                              {u"бпо", u"НомерБанковскойОплатыБПО"},
                                                              {u"вмо", u"НазваниеПлатежнойСистемыВеб"},
                                                              {u"ips", u"НомерБанковскойОплатыIPS"}};
  const QStringView marker = kMarkers.at(way);
  const auto registers = stand_->GetShop().registers;
  const Variant manager =
      way == u"банк" ? PaymentManagerBehind(stand_->SharedObject(u"МенеджерОплат"_s)) : Variant();
  const bool refund = !Field(u"типчека_продажа").ToBool();
  for (const Variant& row : table) {
    const Variant mark = row.Get(marker);
    if (mark.IsEmpty() ||
        (mark.IsNumber() ? mark.ToCurrency() == Currency() : mark.ToText().trimmed().isEmpty()))
      continue;
    const QString sum = PresentationOf(row.Get(u"Сумма"));
    if (const std::optional<Variant> refused = fields_->Find(u"отказбанка"); refused && refused->ToBool()) {
      stand_->Record(u"ОтказБанка: " + sum);
      return false;
    }
    // A card is charged through the payment manager, or on a standalone terminal that the shop says
    // it has; with neither, nothing is charged.
    if (way == u"банк" && manager.IsEmpty() && !stand_->GetShop().standalone_terminal) {
      stand_->Record(u"ОтказБанка: " + sum + u" " + NoPaymentManager());
      return false;
    }
    const Variant kkm = registers->Rows()[row.Get(u"НомерККМ").ToInt() - 1];
    const Variant pays = kkm.Get(u"видыоплаты");
    const auto rows = pays.As<ValueTable>();
    if (!rows->ColumnIndex(u"Способ")) rows->AddColumn(u"Способ"_s);
    Variant paid;  // the register's pay row that this payment pays
    for (const Variant& pay : pays) {
      if (!pay.Get(u"ЕстьОплата").ToBool() && SameValue(pay.Get(u"ВидОплаты"), row.Get(u"ВидОплаты")) &&
          SameValue(pay.Get(u"Сумма"), row.Get(u"Сумма"))) {
        paid = pay;
        break;
      }
    }
    if (!manager.IsEmpty()) {
      // A return gives the money back to the payment that the sold check's pay row names.
      const auto sold = [&](QStringView field) {
        return refund && !paid.IsEmpty() && rows->ColumnIndex(field) ? paid.Get(field) : Variant(QString());
      };
      const int64_t kopecks = row.Get(u"Сумма").ToCurrency().ToKopecks(Rounding::kHalfEven);
      manager.Set(u"PayType", manager.Call(u"GetPayTypeIndex", mark));
      manager.Set(u"KKMNumber", row.Get(u"НомерККМ"));
      manager.Set(u"Amount", refund ? -kopecks : kopecks);
      manager.Set(u"CardNumber", Field(u"картабанка"));
      manager.Set(u"AuthCode", sold(u"AuthCode"));
      manager.Set(u"RRN", sold(u"RRN"));
      if (manager.Call(u"Pay").ToInt() != 1) {
        stand_->Record(u"ОтказБанка: " + sum + u" " + manager.Get(u"LastErrorMsg").ToText());
        return false;
      }
    }
    if (!paid.IsEmpty()) {
      paid.Set(u"ЕстьОплата", true);
      paid.Set(u"Способ", way.toString());
      if (manager.IsEmpty()) {
        paid.Set(u"RRN", u"RRN" + QString::number(++payments_));
      } else {
        for (const QStringView field : {u"RRN", u"AuthCode", u"CardNumber", u"CardType"})
          if (rows->ColumnIndex(field)) paid.Set(field, manager.Get(field));
      }
    }
    stand_->Record((refund ? u"Возврат оплаты: "_s : u"Оплата: "_s) + way.toString() + u" " + sum);
  }
  return true;
}

bool RegistrationForm::ActivateGiftCards() {
  if (!Field(u"типчека_продажа").ToBool()) return true;
  for (const Variant& card : Field(u"подарочныекарты")) {
    if (card.Get(u"Активирован").ToBool()) continue;
    const QString number = card.Get(u"Track2").ToText();
    const Variant manager = PaymentManagerBehind(stand_->SharedObject(u"МенеджерОплат"_s));
    if (manager.IsEmpty()) {
      stand_->Record(u"ОтказАктивацииПК: " + number + u" Менеджер оплат не создан");
      return false;
    }
    const Currency commission = card.Get(u"СтрокаПК").Get(u"СуммаКомиссии").ToCurrency();
    const Currency price = card.Get(u"Номинал").ToCurrency() + commission;
    manager.Set(u"PayType",
                manager.Call(u"GetPayTypeIndex", card.Get(u"ВидПК").Get(u"НомерБанковскойОплаты")));
    manager.Set(u"CardNumber", number);
    manager.Set(u"Amount", price.ToKopecks(Rounding::kHalfEven));
    manager.Set(u"Commission", commission.ToKopecks(Rounding::kHalfEven));
    manager.Set(u"UseArbitraryNominal", card.Get(u"ПроизвольныйНоминал").ToBool() ? 1 : 0);
    manager.Set(u"CheckNumber", stand_->GetShop().settings->Find(u"номерчека").value_or(Variant(0)));
    if (manager.Call(u"ActivateGiftCard").ToInt() != 1) {
      stand_->Record(u"ОтказАктивацииПК: " + number + u" " + manager.Get(u"LastErrorMsg").ToText());
      return false;
    }
    card.Set(u"Активирован", true);
    stand_->Record(u"АктивацияПК: " + number + u" " + PresentationOf(price));
  }
  return true;
}

void RegistrationForm::AddAdvance(const Variant& sum, const QString& name, const Variant& identifier,
                                  const Variant& kind) {
  Variant advances = Field(u"авансы");
  if (advances.IsEmpty()) {
    advances = Variant(Array::Make());
    Fields().Insert(u"авансы"_s, advances);
  }
  const Currency balance = sum.ToCurrency();
  const Currency used = std::min(balance, Field(u"промежуточныйитог").ToCurrency());
  const Variant values[] = {identifier, identifier, kind, balance, used, name, kind};
  advances.Call(u"Добавить", Variant(Structure::Make(
                                 u"Идентификатор, ИдентификаторПредоплаты, ИсточникАванса, Остаток, Сумма, "
                                 u"Наименование, Вид"_s,
                                 values)));
  stand_->Record(u"Аванс: " + name + u" " + PresentationOf(sum));
}

void RegistrationForm::FitAdvances() {
  const Variant cache = Field(u"видоплатыаванса");
  if (cache.IsEmpty()) return;
  const auto pays = ObjectOf<ValueTable>(Field(u"видыоплаты"), u"ТаблицаЗначений");
  if (!pays->ColumnIndex(u"Идентификатор"_s)) pays->AddColumn(u"Идентификатор"_s, {}, QString());
  Currency left = Field(u"промежуточныйитог").ToCurrency();
  for (const Variant& advance : Field(u"авансы")) {
    const Currency used = std::max(Currency(), std::min(advance.Get(u"Остаток").ToCurrency(), left));
    left -= used;
    advance.Set(u"Сумма", used);
    std::shared_ptr<ValueTableRow> row;
    for (const auto& pay : pays->Rows())
      if (SameValue((*pay)[u"Идентификатор"], advance.Get(u"Идентификатор"))) row = pay;
    if (!row) {
      row = pays->AddRow();
      (*row)[u"ВидОплаты"] = cache.Get(u"ВидОплаты");
      (*row)[u"СтрокаКэш"] = cache;
      (*row)[u"СпособОплаты"] = 0;
      (*row)[u"Идентификатор"] = advance.Get(u"Идентификатор");
    }
    (*row)[u"Сумма"] = used;
  }
}

}  // namespace tillon::onec
