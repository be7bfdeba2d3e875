// The data module's discount, credit and gift cards and the certificates: what the shop file holds
// of them, and what the configuration changes.

#include "stands/onec/data_access.h"

namespace tillon::onec {
namespace {

using Json = Shop::Json;

// A value written back into the shop file's data: texts, Booleans, numbers and sums as the file
// gives them; anything else as 1C presents it.
nlohmann::ordered_json JsonOf(const Variant& value) {
  switch (value.Type()) {
    case VarType::kEmpty:
    case VarType::kNull: return nullptr;
    case VarType::kBool: return value.ToBool();
    case VarType::kText: return value.ToText().toStdString();
    case VarType::kCurrency: return {{"currency", value.ToCurrency().ToString(u'.').toStdString()}};
    default:
      if (value.IsNumber()) return value.ToCurrency().ToString(u'.').toDouble();
      return PresentationOf(value).toStdString();
  }
}

// The shop file's discount card of `code` takes the fields; a code it lacks keeps nothing.
void ChangeCard(Shop& shop, const Variant& code, const std::vector<std::pair<std::string, Variant>>& fields) {
  for (nlohmann::ordered_json& card : shop.discount_cards) {
    if (QString::fromStdString(card.value("Код", "")) != code.ToText()) continue;
    for (const auto& [name, value] : fields) card[name] = JsonOf(value);
    return;
  }
  // A card that the shop file does not hold (a test's own) keeps nothing; the change is still told.
}

// Values as the stand tells them, Undefined by its name.
QString Told(std::initializer_list<Variant> values) {
  QStringList told;
  for (const Variant& value : values) told << (value.IsEmpty() ? u"Неопределено"_s : value.ToText());
  return told.join(u' ');
}
}  // namespace

std::vector<Member<DataAccessObject>> DataAccessObject::CardMembers() {
  using Row = Member<DataAccessObject>;
  return {
      // A discount card changed without the configuration's handlers, with the name and the
      // properties (a map of property names to values) too: the shop file's card of that code takes
      // them, and the stand tells what the card's contact data became.
      Row::Method(318, u"ChangeDiscountCardQuietly", u"изменитьдисконтнуюкартубезобработчиков",
                  [](DataAccessObject& self, const Variant& code, const Variant& accumulated,
                     const Variant& checks, const Variant& bonus, const Variant& name, Variant& properties) {
                    std::vector<std::pair<std::string, Variant>> fields{{"Накопление", accumulated},
                                                                        {"КоличествоЧеков", checks},
                                                                        {"СуммаБонуса", bonus},
                                                                        {"Наименование", name}};
                    QString contact;
                    if (!properties.IsEmpty()) {
                      for (const Variant& item : properties)
                        fields.emplace_back(item.Get(u"Ключ").ToText().toStdString(), item.Get(u"Значение"));
                      contact = u" " + properties.Call(u"Получить", u"НомерТелефона"_s).ToText() + u" " +
                                properties.Call(u"Получить", u"АдресЭлектроннойПочты"_s).ToText();
                    }
                    ChangeCard(self.GetShop(), code, fields);
                    self.GetStand().Record(u"ИзменениеДисконтнойКарты: " + code.ToText() + contact);
                  }),
      // The certificate store is the configuration's; the stand tells what it was asked: a new
      // certificate (kind, code, nominal, rest, state), and a change (kind, code, value, state and,
      // after a sale, the new nominal and rest or Undefined).
      Row::Method(320, u"CreateCertificate", u"создатьсертификат",
                  [](DataAccessObject& self, const Variant& kind, const Variant& code, const Variant& nominal,
                     const Variant& rest, const Variant& state) {
                    self.GetStand().Record(u"СоздатьСертификат: " + Told({kind, code, nominal, rest, state}));
                  }),
      Row::Method(321, u"ChangeCertificate", u"изменитьсертификат",
                  [](DataAccessObject& self, const Variant& kind, const Variant& code, const Variant& value,
                     const Variant& state, const std::optional<Variant>& changes) {
                    QString told = Told({kind, code, value, state});
                    if (changes) {
                      told += u' ' + (changes->IsEmpty() ? Told({*changes})
                                                         : Told({changes->Get(u"Номинал")}) + u'/' +
                                                               Told({changes->Get(u"Остаток")}));
                    }
                    self.GetStand().Record(u"ИзменитьСертификат: " + told);
                  }),
      Row::Method(142, u"GiftCards", u"получитьподарочныекарты",
                  [](DataAccessObject& self, const std::optional<Variant>&) {
                    return FromJson(self.GetShop().gift_cards);
                  }),
      // A closed check's change of a discount card: its accumulation, checks and bonus, which the
      // shop file's card of that code takes, as the cashier would see them in the catalogue.
      Row::Method(322, u"ChangeDiscountCard", u"ИзменитьДисконтнуюКарту",
                  [](DataAccessObject& self, const Variant& code, const Variant& accumulated,
                     const Variant& checks, const Variant& bonus) {
                    ChangeCard(
                        self.GetShop(), code,
                        {{"Накопление", accumulated}, {"КоличествоЧеков", checks}, {"СуммаБонуса", bonus}});
                    self.GetStand().Record(u"ИзменитьДисконтнуюКарту: " + PresentationOf(code) + u", " +
                                           PresentationOf(accumulated) + u", " + PresentationOf(checks) +
                                           u", " + PresentationOf(bonus));
                  }),
      // A credit card by its code among the data module's получитькредитныекарты (structures with
      // код, наименование and, when given, кредит and картазапрещена); the empty card for a code
      // that none has.
      Row::Method(323, u"GetCreditCard", u"ПолучитьКредитнуюКарту",
                  [](DataAccessObject& self, const Variant& code) {
                    const std::optional<Variant> cards =
                        self.GetShop().settings->Find(u"получитькредитныекарты");
                    if (cards && !cards->IsEmpty()) {
                      for (const Variant& card : *cards) {
                        if (!SameValue(card.Get(u"код"), code)) continue;
                        auto fields = Structure::Make();
                        fields->Insert(u"предварительныйвыбор"_s, false);
                        fields->Insert(u"картазапрещена"_s, false);
                        fields->Insert(u"кредит"_s, Currency());
                        for (const Variant& item : card)
                          fields->Insert(item.Get(u"Ключ").ToText(), item.Get(u"Значение"));
                        return Variant(std::make_shared<CatalogItem>(fields, false, u"Кредитные карты"_s));
                      }
                    }
                    const Variant values[] = {QString(), QString()};
                    return Variant(std::make_shared<CatalogItem>(
                        Structure::Make(u"Код,Наименование"_s, values), true, u"Кредитные карты"_s));
                  }),
      // A closed check's change of a credit card's balance.
      Row::Method(324, u"ChangeCreditCard", u"ИзменитьКредитнуюКарту",
                  [](DataAccessObject& self, const Variant& code, Variant& credit) {
                    self.GetStand().Record(u"ИзменитьКредитнуюКарту: " + PresentationOf(code) + u", " +
                                           PresentationOf(credit));
                  }),
      // A discount card by its code, from the data module's member дисконтныекарты; a code it does
      // not hold raises.
      Row::Method(61, u"GetDiscountCard", u"получитьдисконтнуюкарту",
                  [](DataAccessObject& self, const Variant& code) {
                    const std::optional<Variant> cards = self.GetShop().settings->Find(u"дисконтныекарты");
                    const auto table = cards ? cards->As<Structure>() : nullptr;
                    const std::optional<Variant> card = table ? table->Find(code.ToText()) : std::nullopt;
                    if (card) return *card;
                    // The cards of the shop file's discount_cards, by their barcode; else the empty
                    // card, whose code may be set.
                    for (const Json& listed : self.GetShop().discount_cards) {
                      if (QString::fromStdString(listed.value("штрихкод", "")) != code.ToText()) continue;
                      auto fields = Structure::Make();
                      for (const auto& [key, value] : listed.items())
                        fields->Insert(QString::fromStdString(key), FromJson(value));
                      // The attributes of the configuration's catalogue that the file leaves out.
                      const std::pair<QString, Variant> defaults[] = {{u"Накопление"_s, Currency()},
                                                                      {u"КоличествоЧеков"_s, 0},
                                                                      {u"СуммаБонуса"_s, Currency()},
                                                                      {u"НомерТелефона"_s, QString()},
                                                                      {u"АдресЭлектроннойПочты"_s, QString()},
                                                                      {u"ТекстДляЧека"_s, QString()},
                                                                      {u"КартаЗапрещена"_s, false},
                                                                      {u"НеВестиНакопление"_s, false},
                                                                      {u"СхемаСообщений"_s, Variant()},
                                                                      {u"ТипКарты"_s, 0},
                                                                      {u"ИспользоватьКакПлатежную"_s, false},
                                                                      {u"ДеньРождения"_s, DateTime()},
                                                                      {u"Группы"_s, Variant()}};
                      for (const auto& [key, value] : defaults) {
                        if (!fields->KeyIndex(key)) fields->Insert(key, value);
                      }
                      // The messages of the card's scheme, here none.
                      if (!fields->KeyIndex(u"Сообщения")) {
                        const auto messages = ValueTable::Make();
                        for (const QString& column :
                             {u"Сумма"_s, u"КоличествоЧеков"_s, u"ТекстДляЭкрана"_s, u"ТекстДляЧека"_s})
                          messages->AddColumn(column);
                        fields->Insert(u"Сообщения"_s, Variant(messages));
                      }
                      return Variant(std::make_shared<CatalogItem>(fields, false, u"Дисконтные карты"_s));
                    }
                    const Variant values[] = {QString(), QString()};
                    return Variant(std::make_shared<CatalogItem>(
                        Structure::Make(u"Код,Наименование"_s, values), true, u"Дисконтные карты"_s));
                  }),
  };
}

}  // namespace tillon::onec
