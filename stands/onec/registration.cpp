#include "stands/onec/registration.h"

#include <QRegularExpression>

#include "platform/automation/class_registry.h"
#include "platform/core/clock.h"
#include "stands/onec/main_form.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::onec {
namespace {

using Json = nlohmann::ordered_json;

// The columns of the registration form's check, each with the empty value of its type.
const std::vector<std::pair<QStringView, Variant>>& CheckColumns() {
  static const std::vector<std::pair<QStringView, Variant>> columns = {
      {u"номерлуккм", 0},
      {u"номерстроки", 0},
      {u"товар", Variant()},
      {u"разрезхарактеристики", Variant()},
      {u"кодразрезахарактеристики", QString()},
      {u"код", 0},
      {u"остаток", 0},
      {u"количествосостава", 0},
      {u"количествосостава_коэф", 0},
      {u"наименование", QString()},
      {u"артикул", QString()},
      {u"наименованиедлякассы", QString()},
      {u"продавец", QString()},
      {u"секция", 0},
      {u"цена", 0},
      {u"оригцена", 0},
      {u"сумма", 0},
      {u"скидка", 0},
      {u"единица", Variant()},
      {u"штрихкод", QString()},
      {u"типстроки", 0},
      {u"тип", 0},
      {u"маркированнаяединица", Variant()},
      {u"допцена", 0},
      {u"суммапокупки", 0},
      {u"суммаскидки", 0},
      {u"суммасоскидкой", 0},
      {u"суммапорежимучека", 0},
      {u"строкиномер", 0},
      {u"доступендляизменения", false},
      {u"доступендляскидок", false},
      {u"налоговаягруппа", Variant()},
      {u"этоединица", false},
      {u"оригкоэф", 0},
      {u"единицаизмерения", QString()},
      {u"поставщик", Variant()},
      {u"налоги", Variant()},
      {u"ценасостава", 0},
      {u"порядковыйномер", 0},
      {u"запретитьприменениедопцен", false},
      {u"процентскидки", 0},
      // Read by the receipt layout when a line is printed.
      {u"номерстрокиофд", 0},
      {u"номерстрокивккм", 0},
      {u"составнабора", Variant()},
      {u"суммапокупкисостава", 0},
      {u"признакспособарасчета", 0},
  };
  return columns;
}

// What goods have when the shop file leaves it out.
const std::vector<std::pair<QStringView, Variant>>& GoodsDefaults() {
  static const std::vector<std::pair<QStringView, Variant>> defaults = {
      {u"код", 0},
      {u"наименование", QString()},
      {u"описаниерасширенное", QString()},
      {u"артикул", QString()},
      {u"цена", Currency()},
      {u"мрц", Currency()},
      {u"остаток", 0},
      {u"секция", 0},
      {u"запретпродажи", false},
      {u"типмаркировки", QString()},
      {u"весовойтовар", false},
      {u"разрешитьдробноеколичество", false},
      {u"отключитьконтрольостатка", false},
      {u"этогруппа", false},
      {u"этонабор", false},
      {u"учётподопхарактеристикам", false},
      {u"рецептурный", false},
      {u"группасвязанныхтоваров", 0},
      {u"признакпредметарасчета", 1},
      {u"единицаизмерения", QString()},
  };
  return defaults;
}

std::shared_ptr<ValueTable> Table(std::initializer_list<QStringView> columns, const Json& rows) {
  auto table = ValueTable::Make();
  for (const QStringView column : columns) table->AddColumn(column.toString());
  for (const Json& row_json : rows) {
    const auto row = table->AddRow();
    for (const auto& [key, value] : row_json.items()) (*row)[QString::fromStdString(key)] = FromJson(value);
  }
  return table;
}

// The goods' barcode table: its own barcode first, then the units of the file.
std::shared_ptr<ValueTable> Barcodes(const Json& goods) {
  Json rows = Json::array();
  if (goods.contains("штрихкод")) rows.push_back({{"Штрихкод", goods["штрихкод"]}, {"ЭтоЕдиница", false}});
  for (Json unit : goods.value("единицы", Json::array())) {
    unit["ЭтоЕдиница"] = true;
    rows.push_back(unit);
  }
  auto table = Table(
      {u"Штрихкод", u"ЭтоЕдиница", u"Коэффициент", u"Цена", u"МРЦ", u"Наименование", u"НаименованиеДляКассы"},
      rows);
  for (const auto& row : table->Rows()) {
    for (const QStringView column : {u"Коэффициент", u"Цена", u"МРЦ"}) {
      if ((*row)[column].IsEmpty()) (*row)[column] = Currency(column == u"Коэффициент" ? 1 : 0);
    }
  }
  return table;
}

std::shared_ptr<ValueTable> Attributes(const Json& goods) {
  Json rows = Json::array();
  const Json attributes = goods.value("допреквизиты", Json::object());
  for (const auto& [code, value] : attributes.items())
    rows.push_back({{"Код", std::stoi(code)}, {"Значение", value}});
  return Table({u"Код", u"ТипРеквизита", u"ПодтипРеквизита", u"НазваниеДляОтчета", u"Значение"}, rows);
}

class Form final : public KeyedObject<Form>, public Value1C {
 public:
  static const MemberTable<Form>& Members();
  Form(StandLink stand, Json shop)
      : fields_(Structure::Make()), shop_(std::move(shop)), stand_(std::move(stand)) {}
  QString Presentation() const override { return u"Форма"_s; }
  Structure& Fields() { return *fields_; }
  Variant Field(QStringView name) { return fields_->Find(name).value_or(Variant()); }
  // Whether `test` holds for a register of the workplace's list.
  template <typename Test>
  bool AnyRegister(Test test) {
    for (const Variant kkm : stand_->GetShop().registers->Rows())
      if (test(kkm)) return true;
    return false;
  }
  static bool Flag(const Variant& value) { return value.IsBool() && value.ToBool(); }

  // The check loaded from a closed check's transactions in check mode `mode`.
  bool FillReturn(const Variant& transactions, int mode);
  // What the shipments of prepayment `identifier` took: the goods of each check that holds one of
  // its balance transactions (a 600 with a section), by goods code.
  void AddShipped(const QString& identifier, std::map<QString, Currency>& taken);
  // The advance joins the check (see добавитьавансовыйплатеж).
  void AddAdvance(const Variant& balance, const QString& name, const Variant& identifier,
                  const Variant& kind);
  // The configuration's payment form pays with each advance of the check its part of the
  // subtotal, the least of its balance and what the advances before it left: with the form's
  // field видоплатыаванса (the advance pay type's cache row), as a pay row of that type which
  // carries the advance's identifier.
  void FitAdvances();
  // What is in the check of that goods, in its base unit.
  Currency InCheck(const Variant& goods) {
    Currency taken;
    for (const Variant& line : Field(u"составчека")) {
      if (SameValue(line.Get(u"товар"), goods) && line.Get(u"тип") == Variant(0))
        taken += line.Get(u"количествосостава_коэф").ToCurrency();
    }
    return taken;
  }

 private:
  std::optional<int> FindKey(QStringView name) override { return fields_->KeyIndex(name); }
  QString KeyName(int key) override { return fields_->KeyAt(key); }
  Variant GetKey(int key) override { return fields_->ValueAt(key); }
  void SetKey(int key, const Variant& value) override { fields_->ValueAt(key) = value; }

  // The four cancellations of the payments of a register: each reverses the paid rows of
  // видыоплаты whose способ is its own ("банк", "бпо", "вмо", "ips"), leaves a cancellation slip for
  // the bank ones and answers true, or false while the field отказотмены counts refusals down.
  // With a pay row, only that row of the register.
  bool Cancel(const Variant& kkm, QStringView way, const std::optional<Variant>& only = {}) {
    if (const std::optional<Variant> refusals = fields_->Find(u"отказотмены");
        refusals && refusals->To<int32_t>() > 0) {
      fields_->Insert(u"отказотмены"_s, refusals->To<int32_t>() - 1);
      stand_->Record(u"ОтказОтмены: " + way.toString());
      return false;
    }
    for (const Variant& pay : kkm.Get(u"видыоплаты")) {
      if (!pay.Get(u"естьоплата").ToBool() || pay.Get(u"способ").ToText() != way) continue;
      if (only && !SameValue(pay, *only)) continue;
      if (const Variant manager = way == u"банк" ? stand_->SharedObject(u"МенеджерОплат"_s) : Variant();
          !manager.IsEmpty()) {
        manager.Set(u"KKMNumber", kkm.Get(u"номер"));
        manager.Set(u"Amount", -pay.Get(u"сумма").ToCurrency().ToKopecks(Rounding::kHalfEven));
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

  // A payment way of the check ("банк" for the bank card, "бпо", "вмо", "ips") pays the rows of
  // the bank payment table that carry its marker: each marks the register's unpaid pay row of that
  // pay type as paid by this way and leaves "Оплата: way sum". The form's field отказбанка makes the
  // bank decline: "ОтказБанка: sum" and false, nothing paid. With the shared object "МенеджерОплат"
  // (the payment manager itself, see NewPaymentManager) the bank card is paid and refunded through
  // it with the card of the form's field картабанка, and the manager's decline is the bank's.
  bool Pay(const Variant& table, QStringView way) {
    static const std::map<QStringView, QStringView> kMarkers = {{u"банк", u"НомерБанковскойОплаты"},
                                                                {u"бпо", u"НомерБанковскойОплатыБПО"},
                                                                {u"вмо", u"НазваниеПлатежнойСистемыВеб"},
                                                                {u"ips", u"НомерБанковскойОплатыIPS"}};
    const QStringView marker = kMarkers.at(way);
    const auto registers = stand_->GetShop().registers;
    const Variant manager = way == u"банк" ? stand_->SharedObject(u"МенеджерОплат"_s) : Variant();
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
      if (!manager.IsEmpty()) {
        manager.Set(u"PayType", manager.Call(u"GetPayTypeIndex", mark));
        manager.Set(u"KKMNumber", row.Get(u"НомерККМ"));
        manager.Set(u"Amount", row.Get(u"Сумма").ToCurrency().ToKopecks(Rounding::kHalfEven));
        manager.Set(u"CardNumber", Field(u"картабанка"));
        manager.Set(u"AuthCode", QString());
        manager.Set(u"RRN", QString());
        if (manager.Call(u"Pay").ToInt() != 1) {
          stand_->Record(u"ОтказБанка: " + sum + u" " + manager.Get(u"LastErrorMsg").ToText());
          return false;
        }
      }
      const Variant kkm = registers->Rows()[row.Get(u"НомерККМ").ToInt() - 1];
      const Variant pays = kkm.Get(u"видыоплаты");
      if (!pays.As<ValueTable>()->ColumnIndex(u"Способ")) pays.As<ValueTable>()->AddColumn(u"Способ"_s);
      for (const Variant& pay : pays) {
        if (pay.Get(u"ЕстьОплата").ToBool() || !SameValue(pay.Get(u"ВидОплаты"), row.Get(u"ВидОплаты")) ||
            !SameValue(pay.Get(u"Сумма"), row.Get(u"Сумма")))
          continue;
        pay.Set(u"ЕстьОплата", true);
        pay.Set(u"Способ", way.toString());
        if (manager.IsEmpty()) {
          pay.Set(u"RRN", u"RRN" + QString::number(++payments_));
        } else {
          for (const QStringView field : {u"RRN", u"AuthCode", u"CardNumber", u"CardType"})
            if (pays.As<ValueTable>()->ColumnIndex(field)) pay.Set(field, manager.Get(field));
        }
        break;
      }
      stand_->Record(u"Оплата: " + way.toString() + u" " + sum);
    }
    return true;
  }

  std::shared_ptr<Structure> fields_;
  int payments_ = 0;

 public:
  const Json shop_;
  StandLink stand_;
};

// The certificate choice of the form: the kinds of certificate that a barcode sells.
class CertificateChoice final : public Automated<CertificateChoice>, public Value1C {
 public:
  static const MemberTable<CertificateChoice>& Members() {
    using Row = Member<CertificateChoice>;
    static const MemberTable<CertificateChoice> table{
        Row::Method(1, u"MatchingKinds", u"выбратьсоответствиетоварвидсертификата",
                    [](CertificateChoice& self, const Variant& barcode, int) {
                      auto matches = Array::Make();
                      for (const Json& certificate : self.certificates_) {
                        if (QString::fromStdString(certificate.value("штрихкод", "")) != barcode.ToText())
                          continue;
                        auto kind = Structure::Make();
                        kind->Insert(u"способпоискасертификатаприпродаже"_s, 0);
                        for (const auto& [key, value] : certificate.at("вид").items())
                          kind->Insert(QString::fromStdString(key), FromJson(value));
                        const Variant values[] = {FromJson(certificate.at("кодтовара")), Variant(kind),
                                                  FromJson(certificate.at("номинал"))};
                        matches->Add(Structure::Make(u"Код,ВидСертификата,Номинал"_s, values));
                      }
                      return Variant(matches);
                    }),
    };
    return table;
  }
  explicit CertificateChoice(Json certificates) : certificates_(std::move(certificates)) {}
  QString Presentation() const override { return u"ФормаВыбораСертификата"_s; }

 private:
  Json certificates_;
};

// The form's element that shows the check's lines: its current row, which is gone, as in 1C,
// once the row is deleted or the lines are cleared.
class CheckLinesElement final : public Automated<CheckLinesElement>, public Value1C {
 public:
  static const MemberTable<CheckLinesElement>& Members() {
    using Row = Member<CheckLinesElement>;
    static const MemberTable<CheckLinesElement> table{
        Row::Property(
            1, u"CurrentRow", u"ТекущаяСтрока",
            [](CheckLinesElement& self) {
              const auto row = self.current_.As<ValueTableRow>();
              return row && !row->InTable() ? Variant() : self.current_;
            },
            [](CheckLinesElement& self, const Variant& row) { self.current_ = row; }),
    };
    return table;
  }
  QString Presentation() const override { return u"ТаблицаФормы"_s; }

 private:
  Variant current_;
};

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
                      if (const auto form = self.stand_->SharedObject(u"Регистрация.Форма"_s).As<Form>())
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

const MemberTable<Form>& Form::Members() {
  using Row = Member<Form>;
  static const MemberTable<Form> table{
      // The layout's procedures of the form (the first name is spelled as the configuration has it).
      Row::Method(
          200, u"LoadInterfaceElements", u"заргузитьэлементыинтерфейса",
          [](Form& self, const Variant& mode) { LoadInterfaceElements(*self.fields_, self.shop_, mode); }),
      Row::Method(201, u"MakeHotKeyStructure", u"создатьструктуругк",
                  [](Form& self, const Variant& rows) { MakeHotKeyStructure(*self.fields_, rows); }),
      Row::Method(1, u"CheckMayChange", u"проверитьдоступностьизменениясоставачека",
                  [](Form& self) { return self.Field(u"составчекаизменяем").ToBool(); }),
      // As the configuration says it: the check's field, or a check that still holds lines while a
      // register has closed its part.
      Row::Method(2, u"CheckPartlyClosed", u"чекчастичнозакрыт",
                  [](Form& self, bool) {
                    if (self.Field(u"частичнозакрыт").ToBool()) return true;
                    const Variant lines = self.Field(u"составчека");
                    return lines.As<ValueTable>() && lines.As<ValueTable>()->Count() > 0 &&
                           self.AnyRegister([](const Variant& kkm) { return Flag(kkm.Get(u"чекзакрыт")); });
                  }),
      Row::Method(3, u"OpenShift", u"открытьсменуфр",
                  [](Form& self, int, int) { return self.Field(u"сменаоткрывается").ToBool(); }),
      Row::Method(4, u"CashInDrawer", u"получитьсуммувящикеккм",
                  [](Form& self, const Variant&) { return self.Field(u"наличностьвящике"); }),
      // The goods' stock less what the check already holds of it.
      Row::Method(5, u"StockOfGoods", u"оперативныйостатоктовара",
                  [](Form& self, const Variant& goods, const Variant&) {
                    const auto item = ObjectOf<CatalogItem>(goods, u"СправочникСсылка.Товары");
                    return Variant(item->Fields().Find(u"остаток")->ToCurrency() - self.InCheck(goods));
                  }),
      Row::Method(6, u"SectionOf", u"определитьсекцию",
                  [](Form& self, const std::optional<Variant>& goods, const std::optional<Variant>&) {
                    if (goods && goods->As<CatalogItem>()) {
                      const Variant section = goods->Get(u"секция");
                      if (section.ToInt() > 0) return section;
                    }
                    return self.Field(u"секцияпоумолчанию");
                  }),
      Row::Method(7, u"SignOfSum", u"получитьзнаксуммычека",
                  [](Form& self) { return self.Field(u"типчека_продажа").ToBool() ? 1 : -1; }),
      Row::Method(8, u"AutomaticDiscount", u"автоматическаяскидканапокупку", [](Form&, const Variant&) {}),
      // Each line's sum less its discount, and the subtotal: those of the lines not cancelled.
      Row::Method(9, u"CalculateDiscounts", u"рассчетскидки",
                  [](Form& self) {
                    Currency total;
                    for (const Variant& line : self.Field(u"составчека")) {
                      const Currency net =
                          line.Get(u"суммапокупки").ToCurrency() - line.Get(u"суммаскидки").ToCurrency();
                      if (line.TryCall(u"суммасоскидкой")) line.Set(u"суммасоскидкой", net);
                      const int kind = line.Get(u"тип").ToInt();
                      if (kind == 2 || kind == 4) continue;
                      total += net;
                    }
                    self.Fields().Insert(u"промежуточныйитог"_s, total);
                  }),
      Row::Method(10, u"UnitText", u"получитьтекстреквизита_единицаизмерения",
                  [](Form&, const Variant&) { return u"шт"_s; }),
      Row::Method(11, u"ClearMainField", u"обнулитьглавноеполе", [](Form&) {}),
      Row::Method(12, u"SetMode", u"установитьрежим", [](Form&) {}),
      Row::Method(
          13, u"RefreshElements", u"обновитьэлементыформырегистрации",
          [](Form& self) { self.Fields().Insert(u"обновлений"_s, self.Field(u"обновлений").ToInt() + 1); }),
      Row::Method(14, u"ChooseSeller", u"выборпродавца",
                  [](Form& self, int) { return self.Field(u"выбранныйпродавец"); }),
      Row::Method(15, u"AdvancePayment", u"функцияформырегистрации_приемаванса",
                  [](Form& self) { self.Fields().Insert(u"приемаванса"_s, true); }),
      // The card of the barcode becomes the check's card.
      Row::Method(17, u"ApplyDiscountCard", u"функцияформырегистрации_дисконтнаякарта",
                  [](Form& self, const Variant& barcode) {
                    for (const Json& card : self.shop_.value("discount_cards", Json::array())) {
                      if (QString::fromStdString(card.value("штрихкод", "")) != barcode.ToText()) continue;
                      auto fields = Structure::Make();
                      fields->Insert(u"картазапрещена"_s, false);
                      fields->Insert(u"способввода"_s, 0);
                      for (const auto& [key, value] : card.items())
                        fields->Insert(QString::fromStdString(key), FromJson(value));
                      self.Fields().Insert(u"дисконтнаякарта"_s, std::make_shared<CatalogItem>(
                                                                     fields, false, u"Дисконтные карты"_s));
                    }
                  }),
      Row::Method(18, u"NewDiscountCard", u"создатьновуюдк", [](Form&, const Variant&) { return false; }),
      // The configuration evaluates a receipt template's condition; the stand answers from the
      // form's field условия (a structure, or a map for conditions that are no names: condition
      // text to Boolean) and refuses a condition it lacks.
      Row::Method(19, u"CheckCondition", u"ПроверкаУсловия",
                  [](Form& self, Args args) {
                    if (args.size() != 1) return CallResult::Refused(hr::kBadParamCount);
                    const QString condition = args[0].To<QString>();
                    const std::optional<Variant> table = self.fields_->Find(u"условия");
                    std::optional<Variant> answer;
                    if (const auto names = table ? table->As<Structure>() : nullptr) {
                      answer = names->Find(condition);
                    } else if (const auto texts = table ? table->As<Map>() : nullptr) {
                      if (Variant found = texts->Get(condition); !found.IsEmpty()) answer = std::move(found);
                    }
                    if (!answer) Raise(u"Неизвестное условие: " + condition);
                    return CallResult(Variant(answer->ToBool()));
                  }),
      // How a line of the check counts in its sum: cancelled lines (kinds 2, 4, 12) not at all,
      // goods and service payments (0, 3) as they are, other kinds against it.
      Row::Method(20, u"LineInfluence", u"ВлияниеПокупкиНаСуммуЧека",
                  [](Form&, Variant& line) {
                    const int kind = line.Get(u"тип").To<int32_t>();
                    if (kind == 2 || kind == 4 || kind == 12) return 0;
                    return kind == 0 || kind == 3 ? 1 : -1;
                  }),
      // An object of the check's tables: the form's field named after the table (a map by code);
      // Undefined for a code it lacks. Only lookups by code are known.
      Row::Method(30, u"GetCheckObject", u"ПолучитьОбъектЧека",
                  [](Form& self, const QString& table, const Variant& code, const QString& key) {
                    if (!SameText(key, u"Код")) Raise(u"Неизвестное поле поиска: " + key);
                    const std::optional<Variant> objects = self.fields_->Find(table);
                    if (!objects) Raise(u"Неизвестная таблица чека: " + table);
                    const auto by_code = ObjectOf<Map>(*objects, u"Соответствие");
                    return by_code->Get(code);
                  }),
      // The payment method of the check: agreed unless the form's field ошибкаспособарасчета holds
      // a refusal, which comes back as the error text.
      Row::Method(31, u"DeterminePaymentMethod", u"ОпределитьПризнакСпособаРасчета",
                  [](Form& self, Variant&, Variant& error_text) {
                    const std::optional<Variant> refusal = self.fields_->Find(u"ошибкаспособарасчета");
                    if (!refusal || refusal->IsEmpty()) return true;
                    error_text = *refusal;
                    return false;
                  }),
      Row::Method(32, u"SetMainInput", u"УстановитьГлавноеПолеВвода",
                  [](Form& self, const Variant& value) {
                    self.stand_->Record(u"ГлавноеПолеВвода: " + PresentationOf(value));
                  }),
      Row::Method(33, u"CancelPayment", u"ОтменаОплаты",
                  [](Form& self, Variant& first, const std::optional<Variant>& kkm) {
                    return kkm ? self.Cancel(*kkm, u"банк", first) : self.Cancel(first, u"банк");
                  }),
      Row::Method(34, u"CancelPaymentBpo", u"ОтменаОплатыБПО",
                  [](Form& self, Variant& first, const std::optional<Variant>& kkm) {
                    return kkm ? self.Cancel(*kkm, u"бпо", first) : self.Cancel(first, u"бпо");
                  }),
      Row::Method(35, u"CancelPaymentVmo", u"ОтменаОплатыВМО",
                  [](Form& self, Variant& first, const std::optional<Variant>& kkm) {
                    return kkm ? self.Cancel(*kkm, u"вмо", first) : self.Cancel(first, u"вмо");
                  }),
      Row::Method(36, u"CancelPaymentIps", u"ОтменаОплатыIPS",
                  [](Form& self, Variant& first, const std::optional<Variant>& kkm) {
                    return kkm ? self.Cancel(*kkm, u"ips", first) : self.Cancel(first, u"ips");
                  }),
      Row::Method(37, u"AdministrativeClose", u"ВыполняетсяАдминистративноеЗакрытиеЧека",
                  [](Form& self, Variant&) {
                    const std::optional<Variant> value = self.fields_->Find(u"административноезакрытие");
                    return value && value->ToBool();
                  }),
      Row::Method(38, u"PrintSlips", u"ВыполнитьПечатьСлипаПоККМ",
                  [](Form& self, Variant& kkm, const Variant& mode, const std::optional<Variant>& flag) {
                    self.stand_->Record(u"ПечатьСлипа: ККМ " + PresentationOf(kkm.Get(u"номер")) + u", " +
                                        PresentationOf(mode) +
                                        (flag ? u", " + PresentationOf(*flag) : QString()));
                  }),
      Row::Method(39, u"RemoveBonusCard", u"УдалитьКартуДисконтноБонусногоПроцессинга",
                  [](Form& self) { self.stand_->Record(u"УдалитьКартуДисконтноБонусногоПроцессинга"_s); }),
      // What the register's part of the check adds to a discount card's accumulation: its sum.
      Row::Method(85, u"AccumulationOnRegister", u"ПолучитьСуммуНакопленияПоККМ",
                  [](Form&, Variant& kkm) { return kkm.Get(u"сумма"); }),
      // The card's record on its chip; the stand's cards have none, so it is only told.
      Row::Method(89, u"RefreshChipRecord", u"ОбновитьЗаписьМайфер",
                  [](Form& self, const Variant&) { self.stand_->Record(u"ОбновитьЗаписьМайфер"_s); }),
      // The limits of a payment by credit card, which the stand's cards always keep.
      Row::Method(90, u"CreditCardLimits", u"КонтрольОграниченийОплатыКредитнойКартой",
                  [](Form&, const Variant&, bool) { return true; }),
      Row::Method(40, u"EmptyOfdContents", u"ПолучитьПустойСоставЧекаОФД",
                  [](Form&) {
                    const auto table = ValueTable::Make();
                    for (const QStringView column : {u"НомерСтроки", u"Налоги", u"СтатусПроверкиКМ"})
                      table->AddColumn(column.toString());
                    return table;
                  }),
      Row::Method(41, u"WriteCloseFile", u"ЗаписатьФайлЗакрытияЧека",
                  [](Form& self, int number) {
                    // A disk that fails one write, as the setting "отказзаписифайлазакрытиячека" asks.
                    Shop& shop = self.stand_->GetShop();
                    if (const std::optional<Variant> refused =
                            shop.settings->Find(u"отказзаписифайлазакрытиячека");
                        refused && !refused->IsEmpty() && refused->ToBool()) {
                      shop.settings->Insert(u"отказзаписифайлазакрытиячека"_s, Variant(false));
                      Raise(u"Ошибка записи файла закрытия чека: диск переполнен"_s);
                    }
                    self.stand_->Record(u"ФайлЗакрытияЧека: " + QString::number(number));
                  }),
      // The check's temporary transactions with the cashier and the workplace that the journal
      // takes from them; the stand's checks hold no goods sets to unfold. A prepayment check (check
      // mode 2) and a credit payment check (mode 3) give them under the types of that mode, 600 or
      // 500 above their own, where the shop's analog types have such a type for them: so the goods
      // of a prepayment move no stock until they are shipped.
      Row::Method(42, u"TransactionsWithSets", u"ПолучитьВременныеТранзакцииСНаборами",
                  [](Form& self, Variant&) {
                    const Variant data = self.stand_->Global().Get(u"Тиллон5_DataAccess");
                    const Variant copy = data.Call(u"получитьвремтранзакциичека");
                    const auto table = copy.As<ValueTable>();
                    Shop& shop = self.stand_->GetShop();
                    const Variant cashier = shop.user.Get(u"Код");
                    const Variant pos = shop.settings->Find(u"НомерПОС").value_or(Variant(1));
                    for (const QStringView column : {u"КодКассира", u"НомерПОС", u"Скидка"})
                      table->AddColumn(column.toString());
                    const int mode = self.Field(u"текущийрежимчека").ToInt();
                    const int offset = mode == 2 ? 600 : mode == 3 ? 500 : 0;
                    for (const Variant& row : copy) {
                      row.Set(u"КодКассира", cashier);
                      row.Set(u"НомерПОС", pos);
                      const int type = row.Get(u"ТипТранзакции").ToInt();
                      if (offset != 0 && type > 0 && type < 100 && shop.BasicType(type + offset) == type)
                        row.Set(u"ТипТранзакции", type + offset);
                    }
                    return copy;
                  }),
      // The service-payment checks of a register close with the check; the stand's services are
      // printed in the open check, so there is none to close and the change for services stays.
      Row::Method(43, u"CloseServiceChecks", u"ЗакрытьЧекиОплатыУслуг",
                  [](Form& self, Variant& kkm, Variant&) {
                    self.stand_->Record(u"ЗакрытьЧекиОплатыУслуг: ККМ " + PresentationOf(kkm.Get(u"номер")));
                  }),
      // What the register says of the check after a lost link: the field статуспослепотерисвязи
      // (0 not closed, 1 closed, -1 unknown), 0 without it.
      Row::Method(44, u"StatusAfterLostLink", u"ПолучитьСтатусЧекаПослеПотериСвязи",
                  [](Form& self, Variant&, Variant&) {
                    const std::optional<Variant> status = self.fields_->Find(u"статуспослепотерисвязи");
                    return status ? status->To<int32_t>() : 0;
                  }),
      // The marking codes of a register's lines pass unless the field отказкодовмаркировки holds.
      Row::Method(45, u"CheckMarkingCodes", u"ПроверитьКодыМаркировкиПередЗакрытиемЧекаПоККМ",
                  [](Form& self, Variant&, bool) {
                    const std::optional<Variant> refused = self.fields_->Find(u"отказкодовмаркировки");
                    return !(refused && refused->ToBool());
                  }),
      Row::Method(46, u"PrintGoodsCheck", u"НапечататьТоварныйЧек",
                  [](Form& self) {
                    self.stand_->Record(u"ТоварныйЧек"_s);
                    return true;
                  }),
      // The check's payments, and the corrections of the two kinds of card, confirmed once it closed;
      // the advances it used are spent with it. The setting "отказподтвержденияоплаты" fails one
      // confirmation before it does anything.
      Row::Method(47, u"ConfirmPayments", u"ПодтверждениеОплаты",
                  [](Form& self) {
                    Shop& shop = self.stand_->GetShop();
                    if (const std::optional<Variant> refused =
                            shop.settings->Find(u"отказподтвержденияоплаты");
                        refused && !refused->IsEmpty() && refused->ToBool()) {
                      shop.settings->Insert(u"отказподтвержденияоплаты"_s, Variant(false));
                      Raise(u"Ошибка подтверждения оплаты: нет связи с менеджером оплат"_s);
                    }
                    self.Fields().Insert(u"авансы"_s, Variant());
                    self.stand_->Record(u"ПодтверждениеОплаты"_s);
                  }),
      Row::Method(
          48, u"ConfirmBonusCard", u"ПодтверждениеКорректировкиДисконтноБонуснойКарты",
          [](Form& self) { self.stand_->Record(u"ПодтверждениеКорректировкиДисконтноБонуснойКарты"_s); }),
      Row::Method(
          49, u"ConfirmExternalCard", u"ПодтверждениеКорректировкиКартыВнешнегоПроцессинга",
          [](Form& self) { self.stand_->Record(u"ПодтверждениеКорректировкиКартыВнешнегоПроцессинга"_s); }),
      // The stock suffices unless the check says it does not; merging leaves the lines as they are.
      Row::Method(50, u"StockControlOnClose", u"выполнитьконтрольостаткапризакрытиичека",
                  [](Form& self) { return !self.Field(u"остатканехватает").ToBool(); }),
      Row::Method(51, u"MergeLines", u"объединитьпозициичека", [](Form&) {}),
      // The check's field, or a register's pay row that a payment way has paid.
      // The form's own bookkeeping of the payments, which the registers' pay rows may outrun: a
      // payment made on a register before the close failed is not in it.
      Row::Method(52, u"CheckPartlyPaid", u"чекчастичнооплачен",
                  [](Form& self, bool) { return self.Field(u"частичнооплачен").ToBool(); }),
      // The goods limits of a pay type: the form's map применимости by the pay type's видоплаты
      // (a structure with естьприменимостьктоварам and таблицаприменимостиктоварам), else Undefined.
      Row::Method(53, u"ActiveApplicability", u"получитьтаблицуактивныхприменимостей",
                  [](Form& self, const Variant&, const Variant& cache) {
                    const std::optional<Variant> limits = self.fields_->Find(u"применимости");
                    if (!limits || limits->IsEmpty()) return Variant();
                    return ObjectOf<Map>(*limits, u"Соответствие")->Get(cache.Get(u"видоплаты"));
                  }),
      // The least sum of a receipt on a register: the form's map минимальныесуммычека by the
      // register's number, 0 without one.
      Row::Method(54, u"LeastCheckSum", u"получитьминимальнуюсуммучека",
                  [](Form& self, const Variant& number) {
                    const std::optional<Variant> least = self.fields_->Find(u"минимальныесуммычека");
                    if (!least || least->IsEmpty()) return Variant(Currency());
                    const Variant found = ObjectOf<Map>(*least, u"Соответствие")->Get(number);
                    return found.IsEmpty() ? Variant(Currency()) : found;
                  }),
      // The advance payments offered to the check: the form's field авансы (an array of
      // structures with идентификатор), none without it.
      Row::Method(55, u"AdvancePayments", u"получитьавансовыеплатежи",
                  [](Form& self) {
                    const Variant advances = self.Field(u"авансы");
                    return advances.IsEmpty() ? Variant(Array::Make()) : advances;
                  }),
      Row::Method(56, u"AdvancePaymentById", u"получитьавансовыйплатеж",
                  [](Form& self, const Variant& identifier) {
                    for (const Variant& advance : self.Field(u"авансы"))
                      if (SameValue(advance.Get(u"идентификатор"), identifier)) return advance;
                    return Variant();
                  }),
      Row::Method(57, u"WithoutBankPayment", u"безоплатыпобанку",
                  [](Form& self) { return self.Field(u"безоплатыпобанку").ToBool(); }),
      Row::Method(58, u"Pay", u"Оплатить",
                  [](Form& self, Variant& table) { return self.Pay(table, u"банк"); }),
      Row::Method(59, u"PayBpo", u"ОплатитьБПО",
                  [](Form& self, Variant& table) { return self.Pay(table, u"бпо"); }),
      Row::Method(60, u"PayVmo", u"ОплатитьВМО",
                  [](Form& self, Variant& table) { return self.Pay(table, u"вмо"); }),
      Row::Method(61, u"PayIps", u"ОплатитьIPS",
                  [](Form& self, Variant& table) { return self.Pay(table, u"ips"); }),
      Row::Method(62, u"CorrectBonusCard", u"КорректироватьДисконтноБонуснуюКарту",
                  [](Form& self) { return !self.Field(u"отказкорректировкикарты").ToBool(); }),
      Row::Method(63, u"CorrectExternalCard", u"КорректироватьКартуВнешнегоПроцессинга",
                  [](Form& self) { return !self.Field(u"отказкорректировкикарты").ToBool(); }),
      // The check's gift cards are activated by their own road; the stand's checks sell none.
      Row::Method(64, u"ActivateGiftCards", u"АктивироватьПодарочныеКарты", [](Form&) { return true; }),
      // The registers that carry part of the check, in the order of the list: a row each with
      // ИндексСтрокиККМ (its place in the list), КоличествоКМ (0: the stand's checks carry no
      // marking codes) and the closing's own column ЕстьНенапечананныеОплатыУслуг, False.
      Row::Method(65, u"RegistersForClosing", u"ПолучитьСортированнуюТаблицуККМДляЗакрытияЧека",
                  [](Form& self, bool) {
                    const auto table = ValueTable::Make();
                    for (const QStringView column : {u"ИндексСтрокиККМ", u"НомерККМ", u"КоличествоКМ"})
                      table->AddColumn(column.toString());
                    table->AddColumn(u"ЕстьНенапечананныеОплатыУслуг"_s, {}, false);
                    const auto registers = self.stand_->GetShop().registers;
                    for (int i = 0; i < registers->Count(); ++i) {
                      auto& kkm = *registers->Rows()[i];
                      if (kkm[u"сумма"].IsEmpty() || kkm[u"сумма"].ToCurrency() == Currency()) continue;
                      const auto row = table->AddRow();
                      (*row)[u"ИндексСтрокиККМ"] = i;
                      (*row)[u"НомерККМ"] = kkm[u"номер"];
                      (*row)[u"КоличествоКМ"] = 0;
                    }
                    return table;
                  }),
      // A service paid from the change: the form's field стоимостьуслуги, when set, is what the
      // provider charged and comes back in the amount; "ОплатаУслуги: amount" either way.
      Row::Method(66, u"PayService", u"ОплатитьУслугу",
                  [](Form& self, Variant& amount, Variant& service, bool, bool) {
                    if (const std::optional<Variant> cost = self.fields_->Find(u"стоимостьуслуги");
                        cost && !cost->IsEmpty())
                      amount = *cost;
                    service.Set(u"Сумма", amount);
                    self.stand_->Record(u"ОплатаУслуги: " + PresentationOf(amount));
                    return true;
                  }),
      // The buyer's data for sending the check: 1 an e-mail address, 2 a telephone number (its
      // spaces and dashes dropped), 0 anything else.
      Row::Method(82, u"BuyerDataKind", u"обработатьданныедляотправкичекапокупателю",
                  [](Form&, Variant& data, Variant& text) {
                    QString given = data.ToText().trimmed();
                    text = given;
                    if (given.contains(u'@')) return 1;
                    given.remove(u' ').remove(u'-');
                    static const QRegularExpression kPhone(u"^\\+?[0-9]{10,12}$"_s);
                    if (!kPhone.match(given).hasMatch()) return 0;
                    data = given;
                    return 2;
                  }),
      // The cashier enters the buyer's e-mail address or telephone number: the stand's next answer.
      // The discount transactions of the check the form holds, as the data module selects them.
      Row::Method(88, u"DiscountTransactionTable", u"получитьтаблицутранзакций",
                  [](Form& self, Variant& kind) {
                    return self.stand_->Global()
                        .Get(u"тиллон5_dataaccess")
                        .Call(u"получитьвыборкускидок", kind);
                  }),
      Row::Method(83, u"EnterBuyerContact", u"функцияформырегистрации_вводпочтытелефона",
                  [](Form& self) {
                    self.Fields().Insert(u"получитьданныепокупателя"_s,
                                         self.stand_->NextAnswer(u"Почта или телефон покупателя"_s));
                  }),
      Row::Method(
          84, u"SetBuyerData", u"установитьданныепокупателя",
          [](Form& self, const Variant& data) { self.Fields().Insert(u"получитьданныепокупателя"_s, data); }),
      // The check's goods handed to the payment manager: each line not cancelled, in hundredths and
      // thousandths as the manager counts, the whole of its amount open to bonuses.
      Row::Method(87, u"GoodsToPaymentManager", u"добавитьпокупкивменеджероплат",
                  [](Form& self) {
                    const Variant manager = self.stand_->SharedObject(u"МенеджерОплат"_s);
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
                                   scaled(line.Get(u"количествосостава"), 1000),
                                   scaled(line.Get(u"цена"), 100), scaled(net, 100),
                                   scaled(line.Get(u"суммаскидки"), 100), 0, line.Get(u"штрихкод").ToText(),
                                   scaled(net, 100), -1);
                    }
                  }),
      // The payment manager's last error, shown to the cashier.
      Row::Method(91, u"PaymentManagerError", u"сообщениеобошибкеменеджераоплат",
                  [](Form& self) {
                    const Variant manager = self.stand_->SharedObject(u"МенеджерОплат"_s);
                    self.stand_->Record(u"Ошибка: " + (manager.IsEmpty()
                                                           ? u"Менеджер оплат не создан"_s
                                                           : manager.Get(u"LastErrorMsg").ToText()));
                  }),
      // The number of a closed check that the cashier typed in the main input field; nothing when
      // it holds none.
      Row::Method(81, u"AskCheckNumber", u"получитьномерчека",
                  [](Form& self, Variant&) {
                    const QString typed = self.Field(u"главноеполеввода").ToText().trimmed();
                    bool number = false;
                    const int value = typed.toInt(&number);
                    return number ? Variant(value) : Variant();
                  }),
      Row::Method(70, u"MainInputField", u"получитьглавноеполеввода",
                  [](Form& self, const std::optional<Variant>&) { return self.Field(u"главноеполеввода"); }),
      // The check mode given (when one is) and a sale or a return, unless the check says it may
      // not switch; a mode given with no sale flag is a return.
      Row::Method(71, u"SwitchCheckMode", u"переключитьрежимчека",
                  [](Form& self, const std::optional<Variant>& mode, const std::optional<bool>& sale,
                     const std::optional<bool>&) {
                    if (self.Field(u"режимнепереключается").ToBool()) return false;
                    if (mode && !mode->IsEmpty()) self.Fields().Insert(u"текущийрежимчека"_s, *mode);
                    self.Fields().Insert(u"типчека_продажа"_s, sale.value_or(false));
                    return true;
                  }),
      // A fiscal QR text ("t=...&i=...") parses to a structure; any other text to nothing.
      Row::Method(78, u"ParseFiscalQr", u"разобратьфискальныйqr",
                  [](Form&, const QString& text) {
                    if (!text.startsWith(u"t=") || !text.contains(u"&i=")) return Variant();
                    const Variant values[] = {text};
                    return Variant(Structure::Make(u"Текст"_s, values));
                  }),
      // An advance offset against the check joins the form's авансы; the name is the advance's
      // identifier with its kind.
      Row::Method(79, u"AdvanceName", u"сформироватьнаименованиеаванса",
                  [](Form&, const Variant& transaction, const Variant&) {
                    return (transaction.Get(u"ТипТранзакции").ToInt() == 600 ? u"Предоплата "_s
                                                                             : u"Аванс "_s) +
                           transaction.Get(u"КодТовара").ToText();
                  }),
      // The advance as the configuration keeps it: its identifier (also as the prepayment's, which
      // the shared base knows it by), its source (the kind: 1 an advance, 2 a prepayment), the
      // balance left on it and the part of it that pays this check, which the payment form settles.
      Row::Method(
          80, u"AddAdvancePayment", u"добавитьавансовыйплатеж",
          [](Form& self, Variant& sum, Variant& name, const Variant& identifier, Variant& kind, Variant&) {
            self.AddAdvance(sum, name.ToText(), identifier, kind);
            return true;
          }),
      Row::Method(72, u"ResetRegistration", u"функцияформырегистрации_сброс",
                  [](Form& self) { self.stand_->Record(u"СбросФормыРегистрации"_s); }),
      // The configuration's own opening of a check: the lines, totals and advances gone, a sale again.
      Row::Method(
          73, u"OpenCheck", u"открытьчек",
          [](Form& self, const std::optional<bool>&, const std::optional<bool>&) {
            self.Field(u"составчека").Call(u"Очистить");
            for (const QStringView name : {u"промежуточныйитог", u"суммабезскидки", u"количествотоваравчеке"})
              self.Fields().Insert(name.toString(), Currency());
            self.Fields().Insert(u"количествостроквчеке"_s, 0);
            self.Fields().Insert(u"типчека_продажа"_s, true);
            self.Fields().Insert(u"этовозвратпономеру"_s, false);
            self.Fields().Insert(u"авансы"_s, Variant());
          }),
      Row::Method(75, u"ReturnDiscounts", u"возвратпономеру_рассчетскидки", [](Form&, Variant&, Variant&) {}),
      Row::Method(76, u"LineActivated", u"составчекаприактивизациистроки", [](Form&, const Variant&) {}),
      // The sold check's goods, less what the return checks linked to its end already took back,
      // become the lines of the return, each with its own temporary transaction, signed as a
      // return's.
      Row::Method(77, u"FillFromTransactions", u"подобратьчекпотаблицетранзакций",
                  [](Form& self, Variant& transactions, Variant& table, const std::optional<int>& mode) {
                    // The form's field подборбезтаблицы leaves the pick table as it came.
                    if (!self.Field(u"подборбезтаблицы").ToBool()) table = ValueTable::Make();
                    return self.FillReturn(transactions, mode ? *mode : 0);
                  }),
      Row::Method(16, u"MassOnScales", u"получитьмассунавесах",
                  [](Form& self, Variant& error) {
                    const Variant mass = self.Field(u"массанавесах");
                    if (mass.IsEmpty()) error = u"Весы не подключены"_s;
                    return mass;
                  }),
  };
  return table;
}

bool IsGoodsType(int type) { return (type >= 1 && type <= 4) || (type >= 11 && type <= 14); }

void Form::AddAdvance(const Variant& sum, const QString& name, const Variant& identifier,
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

void Form::FitAdvances() {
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

void Form::AddShipped(const QString& identifier, std::map<QString, Currency>& taken) {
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

bool Form::FillReturn(const Variant& transactions, int mode) {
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

// The discount functions of the form: no discount rules, and what they were told.
class DiscountFunctions final : public Automated<DiscountFunctions>, public Value1C {
 public:
  static const MemberTable<DiscountFunctions>& Members() {
    using Row = Member<DiscountFunctions>;
    static const MemberTable<DiscountFunctions> table{
        Row::Method(
            1, u"AddGroup", u"добавитьгруппудляскидок",
            [](DiscountFunctions&, int, const std::optional<Variant>&, const std::optional<bool>&) {}),
        Row::Method(2, u"WriteDiscountTransactions", u"писатьтранзакциипоскидкам",
                    [](DiscountFunctions&, bool) {}),
        Row::Method(3, u"QuantityMayChange", u"проверитьвозможностьизмененияколичества",
                    [](DiscountFunctions&, Variant&, Variant&, const Variant&, const Variant&,
                       const Variant&) { return true; }),
        Row::Method(4, u"DiscountCache", u"получитькэшскидокнапокупку",
                    [](DiscountFunctions&, Variant&) { return Variant(Array::Make()); }),
        Row::Method(5, u"ReturnQuantityEdited", u"возвратпономеру_редактированиеколичества",
                    [](DiscountFunctions&, Variant&, Variant&, Variant&) {}),
        Row::Method(6, u"RoundingOfReturns", u"получитьокруглениепопредыдущимвозвратам",
                    [](DiscountFunctions&) { return Currency(); }),
        // The check's discounts kept for the video control: none on the stand's checks.
        Row::ReadOnly(21, u"CheckDiscountCache", u"локкэшскидок",
                      [](DiscountFunctions&) { return Variant(Array::Make()); }),
        // Brings the column of the rows to `total`: each row in proportion to what it holds (all
        // alike when they hold nothing), to the kopeck, the last row taking what the rounding
        // leaves.
        Row::Method(20, u"NormaliseSums", u"номализоватьсуммывколлкции",
                    [](DiscountFunctions&, const Variant& total_value, Variant& rows, const QString& column) {
                      std::vector<Variant> items;
                      for (const Variant& row : rows) items.push_back(row);
                      if (items.empty()) return;
                      const Currency total = total_value.ToCurrency();
                      Currency held;
                      for (const Variant& row : items) held += row.Get(column).ToCurrency();
                      Currency given;
                      for (size_t i = 0; i + 1 < items.size(); ++i) {
                        const Currency own =
                            held == Currency() ? Currency(1) : items[i].Get(column).ToCurrency();
                        const Currency whole =
                            held == Currency() ? Currency(static_cast<int32_t>(items.size())) : held;
                        const Currency share = total.MulDiv(own, whole, Rounding::kHalfEven, 2);
                        items[i].Set(column, share);
                        given += share;
                      }
                      items.back().Set(column, total - given);
                    }),
        // A return by number: no discount is given back on a cancelled line, and the discounts of
        // the sold check are not recalculated.
        Row::Method(22, u"ReturnStorno", u"возвратпономеру_сторно",
                    [](DiscountFunctions&, Variant&, Variant&) {}),
        Row::Method(23, u"ReturnShipmentDiscounts", u"расчетскидки_возвратиличастичнаяотгрузка",
                    [](DiscountFunctions&, const Variant&, const Variant&, Variant&,
                       const std::optional<Variant>&) {}),
    };
    return table;
  }
  QString Presentation() const override { return u"ФункцииСкидки"_s; }
};

}  // namespace

const MemberTable<CatalogItem>& CatalogItem::Members() {
  using Row = Member<CatalogItem>;
  static const MemberTable<CatalogItem> table{
      Row::Method(1, u"IsEmpty", u"Пустая", [](CatalogItem& self) { return self.empty_; }),
  };
  return table;
}

std::shared_ptr<CatalogItem> GoodsFromJson(const Json& json) {
  auto fields = Structure::Make();
  for (const auto& [name, value] : GoodsDefaults()) fields->Insert(name.toString(), value);
  for (const auto& [key, value] : json.items()) {
    if (key == "единицы" || key == "допреквизиты" || key == "разрезы" || key == "группа") continue;
    fields->Insert(QString::fromStdString(key), FromJson(value));
  }
  fields->Insert(u"штрихкода"_s, Barcodes(json));
  fields->Insert(u"допреквизиты"_s, Attributes(json));
  fields->Insert(u"разрезыхарактеристик"_s, Table({u"Код", u"Наименование", u"Цена", u"Остаток", u"Штрихкод"},
                                                  json.value("разрезы", Json::array())));
  fields->Insert(u"составнабора"_s,
                 Table({u"Товар", u"КодТовара", u"КодРазрезаХарактеристики"}, Json::array()));
  const Json group = json.value("группа", Json());
  if (group.is_object()) {
    auto group_fields = Structure::Make();
    for (const auto& [key, value] : group.items())
      group_fields->Insert(QString::fromStdString(key), FromJson(value));
    fields->Insert(u"товарнаягруппа"_s,
                   std::make_shared<CatalogItem>(group_fields, false, u"Товарные группы"_s));
  } else {
    fields->Insert(u"товарнаягруппа"_s, EmptyReference(u"Товарные группы"_s));
  }
  return std::make_shared<CatalogItem>(fields, false, fields->Find(u"наименование")->ToText());
}

std::shared_ptr<CatalogItem> EmptyGoods() {
  auto fields = Structure::Make();
  for (const auto& [name, value] : GoodsDefaults()) fields->Insert(name.toString(), value);
  fields->Insert(u"штрихкода"_s, Barcodes(Json::object()));
  fields->Insert(u"допреквизиты"_s, Attributes(Json::object()));
  fields->Insert(u"разрезыхарактеристик"_s, Table({u"Код"}, Json::array()));
  fields->Insert(u"составнабора"_s, Table({u"Товар"}, Json::array()));
  return std::make_shared<CatalogItem>(fields, true, QString());
}

std::shared_ptr<CatalogItem> EmptyReference(const QString& presentation) {
  return std::make_shared<CatalogItem>(Structure::Make(), true, presentation);
}

Variant NewPaymentManager(const QString& folder) {
  const Variant manager(CreateObject(u"Tendora.Trovin"));
  if (manager.Call(u"Init", folder).ToInt() != 1)
    Raise(u"Менеджер оплат не инициализирован: " + manager.Get(u"LastErrorMsg").ToText());
  return manager;
}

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

Variant NewRegistrationForm(const std::shared_ptr<Stand>& stand, const Json& fields, const Json& shop) {
  auto form = std::make_shared<Form>(stand, shop);
  const auto check = ValueTable::Make();
  for (const auto& [column, blank] : CheckColumns()) check->AddColumn(column.toString(), {}, blank);
  Structure& own = form->Fields();
  own.Insert(u"составчека"_s, check);
  own.Insert(u"элтсоставчека"_s, std::make_shared<CheckLinesElement>());
  own.Insert(u"функциискидки"_s, std::make_shared<DiscountFunctions>());
  own.Insert(u"подарочныекарты"_s, Table({u"НомерСтрокиСоставаЧека", u"Track2", u"Номинал", u"ВидПК",
                                          u"СтрокаПК", u"Активирован", u"ПроизвольныйНоминал"},
                                         Json::array()));
  own.Insert(u"сертификатыпроданные"_s,
             Table({u"НомерСтрокиСоставаЧека", u"Штрихкод", u"Номинал", u"ВидСертификата", u"Сертификат"},
                   Json::array()));
  own.Insert(u"формавыборасертификата"_s,
             std::make_shared<CertificateChoice>(shop.value("certificates", Json::array())));
  own.Insert(u"дисконтнаякарта"_s, Variant());
  own.Insert(u"выполнятьверификациюдк"_s, false);
  const std::pair<QStringView, Variant> kDefaults[] = {
      {u"количество", 1},
      {u"масса", 0},
      {u"режимчека", 0},
      {u"режим", 0},
      {u"главноеполеввода", QString()},
      {u"режимнепереключается", false},
      {u"номероригчекапродажи", 0},
      {u"просмотр", false},
      {u"просмотрчека", false},
      {u"этовозвратпономеру", false},
      {u"ручноедобавлениетовара", false},
      {u"текущийрежимчека", 0},
      {u"текущийрежимчека_продажа", true},
      {u"типчека_продажа", true},
      {u"количествостроквчеке", 0},
      {u"количествотоваравчеке", Currency()},
      {u"суммабезскидки", Currency()},
      {u"промежуточныйитог", Currency()},
      {u"датачека", Variant()},
      {u"необновлятьформу", false},
      {u"составчекаизменяем", true},
      {u"дисконтнобонусныйпроцессинг_кодкарты", Variant()},
      {u"частичнозакрыт", false},
      {u"сменаоткрывается", true},
      {u"наличностьвящике", Currency()},
      {u"секцияпоумолчанию", 1},
      {u"выбранныйпродавец", Variant()},
      {u"массанавесах", Variant()},
      {u"обновлений", 0},
      {u"код", 0},
      {u"количествосостава", 0},
      {u"наименование", QString()},
      {u"остаток", 0},
      {u"продавец", QString()},
      {u"процентскидки", 0},
      {u"секция", 0},
      {u"суммапокупки", 0},
      {u"суммаскидки", 0},
      {u"цена", 0},
      {u"штрихкод", QString()},
  };
  for (const auto& [name, value] : kDefaults) own.Insert(name.toString(), value);
  AddLayoutAttributes(own, shop);
  for (const auto& [key, value] : fields.items()) own.Insert(QString::fromStdString(key), FromJson(value));
  return form;
}

}  // namespace tillon::onec
