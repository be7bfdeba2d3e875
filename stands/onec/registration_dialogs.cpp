// The dialogs that registration opens: the choice of a unit, of a sold check and the quantity
// request, the payment form and the card verification, each answered by the stand's script.

#include "stands/onec/registration_form.h"

namespace tillon::onec {
namespace {

class UnitChoiceForm final : public KeyedObject<UnitChoiceForm>, public Value1C {
 public:
  static const MemberTable<UnitChoiceForm>& Members() {
    using Row = Member<UnitChoiceForm>;
    static const MemberTable<UnitChoiceForm> table{
        Row::Method(1, u"OpenModal", u"открытьмодально",
                    [](UnitChoiceForm& self) -> Variant {
                      const auto units =
                          ObjectOf<ValueTable>(*self.fields_->Find(u"единицы"), u"ТаблицаЗначений");
                      QStringList rows;
                      for (const auto& row : units->Rows()) rows << PresentationOf((*row)[u"Наименование"]);
                      const int index = self.stand_->NextAnswer(u"Выбор: " + rows.join(u"; ")).ToInt();
                      if (index < 0 || index >= units->Count()) return Variant();
                      return units->Rows()[index];
                    }),
    };
    return table;
  }
  explicit UnitChoiceForm(const std::shared_ptr<Stand>& stand) : stand_(stand), fields_(Structure::Make()) {
    auto units = ValueTable::Make();
    for (const QStringView column :
         {u"Код", u"КодРазрезаХарактеристики", u"Коэффициент", u"Наименование", u"НаименованиеДляКассы",
          u"Остаток", u"Цена", u"Штрихкод", u"ЭтоЕдиница", u"Объект"})
      units->AddColumn(column.toString());
    fields_->Insert(u"единицы"_s, units);
    fields_->Insert(u"типзапроса"_s, 0);
  }
  QString Presentation() const override { return u"Форма"_s; }

 private:
  std::optional<int> FindKey(QStringView name) override { return fields_->KeyIndex(name); }
  QString KeyName(int key) override { return fields_->KeyAt(key); }
  Variant GetKey(int key) override { return fields_->ValueAt(key); }
  void SetKey(int key, const Variant& value) override { fields_->ValueAt(key) = value; }

  StandLink stand_;
  std::shared_ptr<Structure> fields_;
};

// The payment form: the cashier's entry is scripted, so the change it gives is the stand's next
// answer (Undefined when the cashier cancels). The advances of the check pay their part.
class PaymentForm final : public Automated<PaymentForm>, public Value1C {
 public:
  static const MemberTable<PaymentForm>& Members() {
    using Row = Member<PaymentForm>;
    static const MemberTable<PaymentForm> table{
        Row::Method(1, u"GetChange", u"получитьсдачу",
                    [](PaymentForm& self, Variant&, Variant&, bool, const Variant&, Variant&) {
                      if (const auto form =
                              self.stand_->SharedObject(u"Регистрация.Форма"_s).As<RegistrationForm>())
                        form->FitAdvances();
                      return self.stand_->NextAnswer(u"Сдача"_s);
                    }),
    };
    return table;
  }
  explicit PaymentForm(const std::shared_ptr<Stand>& stand) : stand_(stand) {}
  QString Presentation() const override { return u"ФормаРасчета"_s; }

 private:
  StandLink stand_;
};

// The verification form "ОбщаяФорма.ФормаВерификации": whether the card's holder is who he says,
// as the stand's next answer gives it.
class VerificationForm final : public Automated<VerificationForm>, public Value1C {
 public:
  static const MemberTable<VerificationForm>& Members() {
    using Row = Member<VerificationForm>;
    static const MemberTable<VerificationForm> table{
        Row::Method(1, u"Verify", u"провестиверификацию",
                    [](VerificationForm& self, const Variant& card) {
                      return self.stand_->NextAnswer(u"Верификация: " + PresentationOf(card)).ToBool();
                    }),
    };
    return table;
  }
  explicit VerificationForm(const std::shared_ptr<Stand>& stand) : stand_(stand) {}
  QString Presentation() const override { return u"ФормаВерификации"_s; }

 private:
  StandLink stand_;
};

// The quantity request: the cashier's entry is scripted, so the amount (получитьсумму) or the value
// asked for by типзапроса (выполнитьоткрытиемодально) is the stand's next answer, Undefined when the
// cashier cancels.
class QuantityForm final : public KeyedObject<QuantityForm>, public Value1C {
 public:
  static const MemberTable<QuantityForm>& Members() {
    using Row = Member<QuantityForm>;
    static const MemberTable<QuantityForm> table{
        Row::Method(1, u"GetSum", u"получитьсумму",
                    [](QuantityForm& self, const std::optional<Variant>&) {
                      return self.stand_->NextAnswer(u"Сумма"_s);
                    }),
        Row::Method(2, u"OpenModal", u"выполнитьоткрытиемодально",
                    [](QuantityForm& self, const std::optional<Variant>&) {
                      return self.stand_->NextAnswer(u"Запрос " + self.fields_->ValueAt(0).ToText());
                    }),
    };
    return table;
  }
  explicit QuantityForm(const std::shared_ptr<Stand>& stand) : stand_(stand), fields_(Structure::Make()) {
    fields_->Insert(u"типзапроса"_s, 0);
  }
  QString Presentation() const override { return u"ФормаЗапросКоличества"_s; }

 private:
  std::optional<int> FindKey(QStringView name) override { return fields_->KeyIndex(name); }
  QString KeyName(int key) override { return fields_->KeyAt(key); }
  Variant GetKey(int key) override { return fields_->ValueAt(key); }
  void SetKey(int key, const Variant& value) override { fields_->ValueAt(key) = value; }

  StandLink stand_;
  std::shared_ptr<Structure> fields_;
  friend class Member<QuantityForm>;
};

// The choice among the sold checks of one number: the stand's next answer is the index of the
// check chosen, -1 for none.
class CheckChoiceForm final : public KeyedObject<CheckChoiceForm>, public Value1C {
 public:
  static const MemberTable<CheckChoiceForm>& Members() {
    using Row = Member<CheckChoiceForm>;
    static const MemberTable<CheckChoiceForm> table{
        Row::Method(1, u"OpenModal", u"выполнитьоткрытиемодально",
                    [](CheckChoiceForm& self, const std::optional<Variant>&) -> Variant {
                      const Variant list = self.fields_->Find(u"списокчеков").value_or(Variant());
                      QStringList rows;
                      for (const Variant& item : list) rows << item.Get(u"Представление").ToText();
                      const int index = self.stand_->NextAnswer(u"Выбор чека: " + rows.join(u"; ")).ToInt();
                      if (index < 0 || index >= list.Call(u"Количество").ToInt()) return Variant();
                      return list.Call(u"Получить", index);
                    }),
    };
    return table;
  }
  explicit CheckChoiceForm(const std::shared_ptr<Stand>& stand) : stand_(stand), fields_(Structure::Make()) {
    // The form's own value list, which a caller may fill or replace, and what the form is shown for.
    fields_->Insert(u"списокчеков"_s, Variant(std::make_shared<ValueList>()));
    fields_->Insert(u"типформы"_s, 0);
  }
  QString Presentation() const override { return u"ФормаВыбораНомер1"_s; }

 private:
  std::optional<int> FindKey(QStringView name) override { return fields_->KeyIndex(name); }
  QString KeyName(int key) override { return fields_->KeyAt(key); }
  Variant GetKey(int key) override { return fields_->ValueAt(key); }
  void SetKey(int key, const Variant& value) override { fields_->ValueAt(key) = value; }

  StandLink stand_;
  std::shared_ptr<Structure> fields_;
  friend class Member<CheckChoiceForm>;
};

}  // namespace

Variant NewPaymentForm(const std::shared_ptr<Stand>& stand) { return std::make_shared<PaymentForm>(stand); }

Variant NewCommonForm(const std::shared_ptr<Stand>& stand, const QString& name) {
  if (SameText(name, u"ОбщаяФорма.ФормаВерификации")) return std::make_shared<VerificationForm>(stand);
  Raise(u"Неизвестная общая форма: " + name);
}

Variant NewQuantityForm(const std::shared_ptr<Stand>& stand) { return std::make_shared<QuantityForm>(stand); }

Variant NewCheckChoiceForm(const std::shared_ptr<Stand>& stand) {
  return std::make_shared<CheckChoiceForm>(stand);
}

Variant NewUnitChoiceForm(const std::shared_ptr<Stand>& stand) {
  return std::make_shared<UnitChoiceForm>(stand);
}

}  // namespace tillon::onec
