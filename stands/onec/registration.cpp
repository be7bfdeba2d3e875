// The registration form's own procedures, the parts of the form it is made with (the check's
// lines, the certificate choice, the discount functions), and the making of a new form.

#include "stands/onec/registration.h"

#include <QRegularExpression>

#include "stands/onec/main_form.h"
#include "stands/onec/registration_form.h"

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

const MemberTable<RegistrationForm>& RegistrationForm::Members() {
  static const MemberTable<RegistrationForm> table(
      JoinedRows<RegistrationForm>({CheckMembers(), PaymentMembers(), ClosingMembers(), ReturnMembers()}));
  return table;
}

std::vector<Member<RegistrationForm>> RegistrationForm::CheckMembers() {
  using Row = Member<RegistrationForm>;
  return {
      // The layout's procedures of the form (the first name is spelled as the configuration has it).
      Row::Method(200, u"LoadInterfaceElements", u"заргузитьэлементыинтерфейса",
                  [](RegistrationForm& self, const Variant& mode) {
                    LoadInterfaceElements(*self.fields_, self.shop_, mode);
                  }),
      Row::Method(
          201, u"MakeHotKeyStructure", u"создатьструктуругк",
          [](RegistrationForm& self, const Variant& rows) { MakeHotKeyStructure(*self.fields_, rows); }),
      Row::Method(1, u"CheckMayChange", u"проверитьдоступностьизменениясоставачека",
                  [](RegistrationForm& self) { return self.Field(u"составчекаизменяем").ToBool(); }),
      // As the configuration says it: the check's field, or a check that still holds lines while a
      // register has closed its part.
      Row::Method(2, u"CheckPartlyClosed", u"чекчастичнозакрыт",
                  [](RegistrationForm& self, bool) {
                    if (self.Field(u"частичнозакрыт").ToBool()) return true;
                    const Variant lines = self.Field(u"составчека");
                    return lines.As<ValueTable>() && lines.As<ValueTable>()->Count() > 0 &&
                           self.AnyRegister([](const Variant& kkm) { return Flag(kkm.Get(u"чекзакрыт")); });
                  }),
      Row::Method(3, u"OpenShift", u"открытьсменуфр",
                  [](RegistrationForm& self, int, int) { return self.Field(u"сменаоткрывается").ToBool(); }),
      Row::Method(4, u"CashInDrawer", u"получитьсуммувящикеккм",
                  [](RegistrationForm& self, const Variant&) { return self.Field(u"наличностьвящике"); }),
      // The goods' stock less what the check already holds of it.
      Row::Method(5, u"StockOfGoods", u"оперативныйостатоктовара",
                  [](RegistrationForm& self, const Variant& goods, const Variant&) {
                    const auto item = ObjectOf<CatalogItem>(goods, u"СправочникСсылка.Товары");
                    return Variant(item->Fields().Find(u"остаток")->ToCurrency() - self.InCheck(goods));
                  }),
      Row::Method(
          6, u"SectionOf", u"определитьсекцию",
          [](RegistrationForm& self, const std::optional<Variant>& goods, const std::optional<Variant>&) {
            if (goods && goods->As<CatalogItem>()) {
              const Variant section = goods->Get(u"секция");
              if (section.ToInt() > 0) return section;
            }
            return self.Field(u"секцияпоумолчанию");
          }),
      Row::Method(7, u"SignOfSum", u"получитьзнаксуммычека",
                  [](RegistrationForm& self) { return self.Field(u"типчека_продажа").ToBool() ? 1 : -1; }),
      Row::Method(8, u"AutomaticDiscount", u"автоматическаяскидканапокупку",
                  [](RegistrationForm&, const Variant&) {}),
      // Each line's sum less its discount, and the subtotal: those of the lines not cancelled.
      Row::Method(9, u"CalculateDiscounts", u"рассчетскидки",
                  [](RegistrationForm& self) {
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
                  [](RegistrationForm&, const Variant&) { return u"шт"_s; }),
      Row::Method(11, u"ClearMainField", u"обнулитьглавноеполе", [](RegistrationForm&) {}),
      Row::Method(12, u"SetMode", u"установитьрежим", [](RegistrationForm&) {}),
      Row::Method(13, u"RefreshElements", u"обновитьэлементыформырегистрации",
                  [](RegistrationForm& self) {
                    self.Fields().Insert(u"обновлений"_s, self.Field(u"обновлений").ToInt() + 1);
                  }),
      Row::Method(14, u"ChooseSeller", u"выборпродавца",
                  [](RegistrationForm& self, int) { return self.Field(u"выбранныйпродавец"); }),
      Row::Method(15, u"AdvancePayment", u"функцияформырегистрации_приемаванса",
                  [](RegistrationForm& self) { self.Fields().Insert(u"приемаванса"_s, true); }),
      // The card of the barcode becomes the check's card.
      Row::Method(17, u"ApplyDiscountCard", u"функцияформырегистрации_дисконтнаякарта",
                  [](RegistrationForm& self, const Variant& barcode) {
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
      Row::Method(18, u"NewDiscountCard", u"создатьновуюдк",
                  [](RegistrationForm&, const Variant&) { return false; }),
      // The configuration evaluates a receipt template's condition; the stand answers from the
      // form's field условия (a structure, or a map for conditions that are no names: condition
      // text to Boolean) and refuses a condition it lacks.
      Row::Method(19, u"CheckCondition", u"ПроверкаУсловия",
                  [](RegistrationForm& self, Args args) {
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
                  [](RegistrationForm&, Variant& line) {
                    const int kind = line.Get(u"тип").To<int32_t>();
                    if (kind == 2 || kind == 4 || kind == 12) return 0;
                    return kind == 0 || kind == 3 ? 1 : -1;
                  }),
      // An object of the check's tables: the form's field named after the table (a map by code);
      // Undefined for a code it lacks. Only lookups by code are known.
      Row::Method(30, u"GetCheckObject", u"ПолучитьОбъектЧека",
                  [](RegistrationForm& self, const QString& table, const Variant& code, const QString& key) {
                    if (!SameText(key, u"Код")) Raise(u"Неизвестное поле поиска: " + key);
                    const std::optional<Variant> objects = self.fields_->Find(table);
                    if (!objects) Raise(u"Неизвестная таблица чека: " + table);
                    const auto by_code = ObjectOf<Map>(*objects, u"Соответствие");
                    return by_code->Get(code);
                  }),
      Row::Method(32, u"SetMainInput", u"УстановитьГлавноеПолеВвода",
                  [](RegistrationForm& self, const Variant& value) {
                    self.stand_->Record(u"ГлавноеПолеВвода: " + PresentationOf(value));
                  }),
      // The buyer's data for sending the check: 1 an e-mail address, 2 a telephone number (its
      // spaces and dashes dropped), 0 anything else.
      Row::Method(82, u"BuyerDataKind", u"обработатьданныедляотправкичекапокупателю",
                  [](RegistrationForm&, Variant& data, Variant& text) {
                    QString given = data.ToText().trimmed();
                    text = given;
                    if (given.contains(u'@')) return 1;
                    given.remove(u' ').remove(u'-');
                    static const QRegularExpression kPhone(u"^\\+?[0-9]{10,12}$"_s);
                    if (!kPhone.match(given).hasMatch()) return 0;
                    data = given;
                    return 2;
                  }),
      // The discount transactions of the check the form holds, as the data module selects them.
      Row::Method(
          88, u"DiscountTransactionTable", u"получитьтаблицутранзакций",
          [](RegistrationForm& self, Variant& kind) {
            return self.stand_->Global().Get(u"тиллон5_dataaccess").Call(u"получитьвыборкускидок", kind);
          }),
      // The cashier enters the buyer's e-mail address or telephone number: the stand's next answer.
      Row::Method(83, u"EnterBuyerContact", u"функцияформырегистрации_вводпочтытелефона",
                  [](RegistrationForm& self) {
                    self.Fields().Insert(u"получитьданныепокупателя"_s,
                                         self.stand_->NextAnswer(u"Почта или телефон покупателя"_s));
                  }),
      Row::Method(84, u"SetBuyerData", u"установитьданныепокупателя",
                  [](RegistrationForm& self, const Variant& data) {
                    self.Fields().Insert(u"получитьданныепокупателя"_s, data);
                  }),
      Row::Method(70, u"MainInputField", u"получитьглавноеполеввода",
                  [](RegistrationForm& self, const std::optional<Variant>&) {
                    return self.Field(u"главноеполеввода");
                  }),
      // The check mode given (when one is) and a sale or a return, unless the check says it may
      // not switch; a mode given with no sale flag is a return.
      Row::Method(71, u"SwitchCheckMode", u"переключитьрежимчека",
                  [](RegistrationForm& self, const std::optional<Variant>& mode,
                     const std::optional<bool>& sale, const std::optional<bool>&) {
                    if (self.Field(u"режимнепереключается").ToBool()) return false;
                    if (mode && !mode->IsEmpty()) self.Fields().Insert(u"текущийрежимчека"_s, *mode);
                    self.Fields().Insert(u"типчека_продажа"_s, sale.value_or(false));
                    return true;
                  }),
      // A fiscal QR text ("t=...&i=...") parses to a structure; any other text to nothing.
      Row::Method(78, u"ParseFiscalQr", u"разобратьфискальныйqr",
                  [](RegistrationForm&, const QString& text) {
                    if (!text.startsWith(u"t=") || !text.contains(u"&i=")) return Variant();
                    const Variant values[] = {text};
                    return Variant(Structure::Make(u"Текст"_s, values));
                  }),
      Row::Method(72, u"ResetRegistration", u"функцияформырегистрации_сброс",
                  [](RegistrationForm& self) { self.stand_->Record(u"СбросФормыРегистрации"_s); }),
      // The configuration's own opening of a check: the lines, totals and advances gone, a sale again.
      Row::Method(
          73, u"OpenCheck", u"открытьчек",
          [](RegistrationForm& self, const std::optional<bool>&, const std::optional<bool>&) {
            self.Field(u"составчека").Call(u"Очистить");
            for (const QStringView name : {u"промежуточныйитог", u"суммабезскидки", u"количествотоваравчеке"})
              self.Fields().Insert(name.toString(), Currency());
            self.Fields().Insert(u"количествостроквчеке"_s, 0);
            self.Fields().Insert(u"типчека_продажа"_s, true);
            self.Fields().Insert(u"этовозвратпономеру"_s, false);
            self.Fields().Insert(u"авансы"_s, Variant());
          }),
      Row::Method(76, u"LineActivated", u"составчекаприактивизациистроки",
                  [](RegistrationForm&, const Variant&) {}),
      Row::Method(16, u"MassOnScales", u"получитьмассунавесах",
                  [](RegistrationForm& self, Variant& error) {
                    const Variant mass = self.Field(u"массанавесах");
                    if (mass.IsEmpty()) error = u"Весы не подключены"_s;
                    return mass;
                  }),
  };
}

Variant NewRegistrationForm(const std::shared_ptr<Stand>& stand, const Json& fields, const Json& shop) {
  auto form = std::make_shared<RegistrationForm>(stand, shop);
  const auto check = ValueTable::Make();
  for (const auto& [column, blank] : CheckColumns()) check->AddColumn(column.toString(), {}, blank);
  Structure& own = form->Fields();
  own.Insert(u"составчека"_s, check);
  own.Insert(u"элтсоставчека"_s, std::make_shared<CheckLinesElement>());
  own.Insert(u"функциискидки"_s, std::make_shared<DiscountFunctions>());
  own.Insert(u"подарочныекарты"_s, TableOfRows({u"НомерСтрокиСоставаЧека", u"Track2", u"Номинал", u"ВидПК",
                                                u"СтрокаПК", u"Активирован", u"ПроизвольныйНоминал"},
                                               Json::array()));
  own.Insert(u"сертификатыпроданные"_s, TableOfRows({u"НомерСтрокиСоставаЧека", u"Штрихкод", u"Номинал",
                                                     u"ВидСертификата", u"Сертификат"},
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
