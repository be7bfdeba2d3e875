#include "stands/onec/shop.h"

#include <functional>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "stands/onec/main_form.h"
#include "stands/onec/stand.h"

namespace tillon::onec {
namespace {

using Json = Shop::Json;

QString Text(const Json& json) { return QString::fromStdString(json.get<std::string>()); }

// The columns of a temporary transaction, in the order of писатьвремтранзакцию's arguments.
const QStringView kTransactionColumns[] = {u"Код",        u"ТипТранзакции", u"Параметр3",  u"Секция",
                                           u"КодТовара",  u"Цена",          u"Количество", u"Сумма",
                                           u"НомерЛУККМ", u"Параметр10"};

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

// The columns of a permanent transaction, as записатьтранзакции takes them.
const QStringView kJournalColumns[] = {
    u"ДатаТранзакции",      u"КодКассира", u"КодТовара", u"Количество",    u"НомерПОС",
    u"НомерЧека",           u"Секция",     u"Сумма",     u"ТипТранзакции", u"Цена",
    u"ДополнительныеДанные"};

// The register list's own columns.
const QStringView kRegisterColumns[] = {u"номер",         u"наименование", u"секции",       u"форма",
                                        u"типустройства", u"номерлу",      u"имяустройства"};
// What a register keeps of the open check, as the configuration's list has it.
const QStringView kRegisterCheckColumns[] = {u"сумма",
                                             u"суммабезскидки",
                                             u"суммаскидкипокупок",
                                             u"суммаклиента",
                                             u"суммаскидки",
                                             u"суммапредоплаты",
                                             u"суммагашениякредита",
                                             u"остатоккредита",
                                             u"видыоплаты",
                                             u"налоги",
                                             u"группыналогов",
                                             u"номерчека",
                                             u"штрихкодотложенногочека",
                                             u"печпредстроки",
                                             u"текстдлябанковскойкарты",
                                             u"штрихкодчека",
                                             u"дисконтнобонуснаякарта",
                                             u"скидкаокруглением",
                                             u"картавнешнегопроцессинга",
                                             u"текстсообщениядк",
                                             u"составчекаофд",
                                             u"суммаскидкиначекофд",
                                             u"признакспособарасчета",
                                             u"идентификаторпредоплаты",
                                             u"идентификаторкредита",
                                             u"суммагашениясертификата",
                                             u"таблицаслипов",
                                             u"qrкодчека"};
const QStringView kScalesColumns[] = {u"номер",       u"форма",         u"типустройства",
                                      u"номерлу",     u"имяустройства", u"обрабатыватьежесекундно",
                                      u"текстошибки", u"весполучен",    u"масса",
                                      u"признактары"};
const QStringView kSettingsColumns[] = {u"НомерСтроки", u"ИмяОбработки", u"ЛУ", u"ИмяУстройства",
                                        u"Параметры"};

// The code of the current user; Empty for a user without one.
Variant UserCode(const Variant& user) {
  if (!user.IsObject()) return {};
  try {
    return user.Get(u"Код");
  } catch (const Error&) {
    return {};
  }
}

// Journal rows as the shared base gives them: each with its КодТранзакции as Код too.
// Values as the stand tells them, Undefined by its name.
QString Told(std::initializer_list<Variant> values) {
  QStringList told;
  for (const Variant& value : values) told << (value.IsEmpty() ? u"Неопределено"_s : value.ToText());
  return told.join(u' ');
}

std::shared_ptr<ValueTable> JournalRows(const Shop& shop, const std::function<bool(ValueTableRow&)>& taken) {
  const auto rows = ValueTable::Make();
  rows->AddColumn(u"Код"_s);
  for (const QStringView column : kJournalColumns) rows->AddColumn(column.toString());
  for (const auto& row : shop.journal->Rows()) {
    if (!taken(*row)) continue;
    const auto added = rows->AddRow();
    (*added)[u"Код"] = (*row)[u"КодТранзакции"];
    for (const QStringView column : kJournalColumns) (*added)[column] = (*row)[column];
  }
  return rows;
}

int Code(ValueTableRow& row) { return row[u"КодТранзакции"].ToInt(); }

class DataAccessObject final : public KeyedObject<DataAccessObject>, public Value1C {
 public:
  static const MemberTable<DataAccessObject>& Members();
  explicit DataAccessObject(std::shared_ptr<Stand> stand) : stand_(stand) {}
  QString Presentation() const override { return u"ОбщийМодуль"_s; }

 private:
  std::optional<int> FindKey(QStringView name) override { return GetShop().settings->KeyIndex(name); }
  QString KeyName(int key) override { return GetShop().settings->KeyAt(key); }
  Variant GetKey(int key) override { return GetShop().settings->ValueAt(key); }
  void SetKey(int key, const Variant& value) override { GetShop().settings->ValueAt(key) = value; }

  StandLink stand_;

  friend class Member<DataAccessObject>;

 public:
  Variant RegisterOf(int number) const {
    for (const auto& kkm : GetShop().registers->Rows()) {
      if ((*kkm)[u"номер"] == Variant(number)) return kkm;
    }
    return {};
  }
  Variant Figures(int key) const {
    const auto it = GetShop().figures.find(key);
    return it == GetShop().figures.end() ? Variant() : it->second;
  }
  Shop& GetShop() const { return stand_->GetShop(); }
  Stand& GetStand() { return *stand_; }
};

const MemberTable<DataAccessObject>& DataAccessObject::Members() {
  using Row = Member<DataAccessObject>;
  static const MemberTable<DataAccessObject> table{
      // The document exchange: the certificate of a register, by its number; Empty without one.
      Row::Method(901, u"EdoCertificate", u"эдо_получитьсертификат",
                  [](DataAccessObject& self, Variant& number) {
                    if (!number.IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
                    const auto& certificates = self.GetShop().exchange.certificates;
                    const auto it = certificates.find(number.ToInt());
                    return it == certificates.end() ? Variant() : it->second;
                  }),
      // The marking system's API token of a key; "" without one.
      Row::Method(904, u"GismtToken", u"получитьтокенгисмт",
                  [](DataAccessObject& self, Variant& key) {
                    const auto& tokens = self.GetShop().exchange.gismt_tokens;
                    const auto it = tokens.find(PresentationOf(key));
                    return it == tokens.end() ? QString() : it->second;
                  }),
      Row::Method(902, u"SessionToUniversal", u"преобразоватьдатусеансакуниверсальной",
                  [](DataAccessObject& self, const Variant& date) {
                    if (!date.IsDate()) Raise(u"Неверный тип параметра: ожидается дата");
                    return date.ToDate() - std::chrono::seconds(self.GetShop().exchange.session_offset);
                  }),
      Row::Method(903, u"UniversalToSession", u"преобразоватьуниверсальнуюдатуксеанса",
                  [](DataAccessObject& self, const Variant& date) {
                    if (!date.IsDate()) Raise(u"Неверный тип параметра: ожидается дата");
                    return date.ToDate() + std::chrono::seconds(self.GetShop().exchange.session_offset);
                  }),
      Row::Property(
          1, u"LanguageSupport", u"ЯзыковаяПоддержка", [](DataAccessObject&) { return QString(); },
          [](DataAccessObject& self, const QString& message) {
            self.GetStand().Record(u"ЯзыковаяПоддержка: " + message);
          }),
      Row::Method(2, u"GetLanguageString", u"ПолучитьЯзыковуюСтроку",
                  [](DataAccessObject& self, int number, const std::optional<Variant>& values) {
                    return self.GetStand().Global().Call(u"получитьязыковуюстроку", number,
                                                         values.value_or(Variant(kOmitted)));
                  }),
      // The shared base: the transactions of a check number, in the journal's order.
      Row::Method(302, u"TransactionsOfCheckNumber", u"получитьтранзкциипономеручека",
                  [](DataAccessObject& self, Variant& number, const std::optional<Variant>&,
                     const std::optional<Variant>&, const std::optional<Variant>&) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return row[u"НомерЧека"].ToInt() == number.ToInt();
                    }));
                  }),
      Row::Method(303, u"TransactionsOfRange", u"получитьтранзакцииподиапазону",
                  [](DataAccessObject& self, Variant& first, Variant& last, Variant& pos) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return Code(row) >= first.ToInt() && Code(row) <= last.ToInt() &&
                             row[u"НомерПОС"].ToInt() == pos.ToInt();
                    }));
                  }),
      // The links of the return checks made against the check that ended with `code`: a link keeps
      // that code in its Количество.
      Row::Method(304, u"ReturnLinks", u"отт_получить80транзакции",
                  [](DataAccessObject& self, const Variant& code, const Variant&) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return row[u"ТипТранзакции"].ToInt() == 80 &&
                             row[u"Количество"].ToInt() == code.ToInt();
                    }));
                  }),
      // A return check's transactions, from its link on, while they carry its number and POS.
      Row::Method(305, u"ReturnCheckTransactions", u"отт_получитьтранзакциичековвозвратов",
                  [](DataAccessObject& self, const Variant& code, const Variant& number, const Variant&,
                     const Variant& pos) {
                    bool inside = false;
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      if (Code(row) == code.ToInt()) inside = true;
                      if (row[u"НомерЧека"].ToInt() != number.ToInt() ||
                          row[u"НомерПОС"].ToInt() != pos.ToInt())
                        inside = false;
                      return inside;
                    }));
                  }),
      Row::Method(306, u"InOpenShift", u"isтранзакциияизоткрытойсманы",
                  [](DataAccessObject& self, Variant& code) {
                    return code.ToInt() >= self.GetShop().open_shift_from;
                  }),
      // The shared base's transactions of a prepayment: those of type 600 that carry its identifier,
      // the first with the sum paid, each later one with the balance left after a shipment.
      Row::Method(313, u"PrepaymentTransactions", u"получитьтранзакциипредоплаты",
                  [](DataAccessObject& self, const Variant& identifier) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return row[u"ТипТранзакции"].ToInt() == 600 &&
                             row[u"КодТовара"].ToText().trimmed() == identifier.ToText().trimmed();
                    }));
                  }),
      // The balance transactions of an advance and of a credit, by the identifier in КодТовара.
      Row::Method(314, u"AdvanceTransactions", u"получитьтранзакцииавансовогоплатежа",
                  [](DataAccessObject& self, const Variant& identifier) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return row[u"ТипТранзакции"].ToInt() == 700 &&
                             row[u"КодТовара"].ToText().trimmed() == identifier.ToText().trimmed();
                    }));
                  }),
      Row::Method(315, u"CreditTransactions", u"получитьтранзакциидляоплатыкредита",
                  [](DataAccessObject& self, const Variant& identifier) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return row[u"ТипТранзакции"].ToInt() == 500 &&
                             row[u"КодТовара"].ToText().trimmed() == identifier.ToText().trimmed();
                    }));
                  }),
      // The fiscal-data transactions (54) whose КодТовара holds the QR text's fiscal document
      // number, "i=<number>".
      Row::Method(316, u"TransactionsByFiscalQr", u"получитьтранзакциичековпофискqr",
                  [](DataAccessObject& self, const Variant& qr) {
                    QString document;
                    for (const QString& part : qr.ToText().split(u'&'))
                      if (part.startsWith(u"i=")) document = part;
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return !document.isEmpty() && row[u"ТипТранзакции"].ToInt() == 54 &&
                             row[u"КодТовара"].ToText().split(u'|').contains(document);
                    }));
                  }),
      // The main form's layout: the version of an interface's stored parameters and the function of
      // a key of the keyboard layout, from the shop file's "layout".
      Row::Method(325, u"InterfaceVersion", u"получитьверсиюинтерфейса",
                  [](DataAccessObject& self, const QString& kind) {
                    const Json versions = self.GetShop()
                                              .file.value("layout", Json::object())
                                              .value("interface_versions", Json::object());
                    return versions.value(kind.toStdString(), 0);
                  }),
      Row::Method(326, u"KeyboardLayout", u"получитьраскладкуклавиатуры",
                  [](DataAccessObject& self, Variant& code) {
                    const Json keys =
                        self.GetShop().file.value("layout", Json::object()).value("keyboard", Json::object());
                    const std::string key = std::to_string(code.To<int32_t>());
                    return keys.contains(key) ? FromJson(keys[key]) : Variant();
                  }),
      Row::Method(307, u"PosTerminal", u"получитьпостерминал",
                  [](DataAccessObject& self) {
                    const std::optional<Variant> pos = self.GetShop().settings->Find(u"номерпос");
                    const Variant values[] = {pos.value_or(Variant(0))};
                    return Variant(Structure::Make(u"Код"_s, values));
                  }),
      // A temporary transaction given back whole, by its Код.
      Row::Method(308, u"ChangeTransactionByStructure", u"изменитьвремтранзакциюпоструктуре",
                  [](DataAccessObject& self, const Variant& changed) {
                    Shop& shop = self.GetShop();
                    for (const auto& row : shop.transactions->Rows()) {
                      if ((*row)[u"Код"] != changed.Get(u"Код")) continue;
                      for (const QStringView column : kTransactionColumns)
                        (*row)[column] = changed.Get(column);
                      (*row)[u"ДатаТранзакции"] = changed.Get(u"ДатаТранзакции");
                      return;
                    }
                    Raise(u"Нет временной транзакции " + changed.Get(u"Код").ToText());
                  }),
      Row::Method(309, u"ResetBaseSettings", u"отт_сброситьнастройкибд",
                  [](DataAccessObject& self, const std::optional<Variant>&) {
                    self.GetShop().base_settings = Structure::Make();
                  }),
      Row::Method(310, u"KeepBaseSettings", u"отт_устанавливатьсохранениенастроек",
                  [](DataAccessObject&) { return false; }),
      // The numbering starts again past the shop's setting ОбнулятьНумерациюЧековПосле, when it is
      // above 0.
      Row::Method(311, u"NumberingMustBeReset", u"необходимообнулитьнумерациючеков",
                  [](DataAccessObject& self, Variant& number) {
                    const std::optional<Variant> last =
                        self.GetShop().settings->Find(u"обнулятьнумерациючековпосле");
                    return last && last->ToInt() > 0 && number.ToInt() > last->ToInt();
                  }),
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
      // A row for записатьтранзакции: the table (Undefined makes one), the cashier's code, the type,
      // the time (Undefined: now), Количество, КодТовара, Цена, Сумма and Секция; the check and
      // the POS are the workplace's.
      Row::Method(319, u"AddTransactionToTable", u"добавитьтранзакциювтаблицу",
                  [](DataAccessObject& self, Args args) -> CallResult {
                    if (args.size() != 9) return CallResult::Refused(hr::kBadParamCount);
                    const Shop& shop = self.GetShop();
                    Variant table = args[0];
                    if (table.IsEmpty()) {
                      const auto made = ValueTable::Make();
                      for (const QStringView column : kJournalColumns) made->AddColumn(column.toString());
                      table = Variant(made);
                    }
                    const auto row = ObjectOf<ValueTable>(table, u"ТаблицаЗначений")->AddRow();
                    (*row)[u"КодКассира"] = args[1];
                    (*row)[u"ТипТранзакции"] = args[2];
                    (*row)[u"ДатаТранзакции"] = args[3].IsEmpty() ? Variant(Now()) : args[3];
                    (*row)[u"Количество"] = args[4];
                    (*row)[u"КодТовара"] = args[5];
                    (*row)[u"Цена"] = args[6];
                    (*row)[u"Сумма"] = args[7];
                    (*row)[u"Секция"] = args[8];
                    (*row)[u"НомерЧека"] = shop.settings->Find(u"номерчека").value_or(Variant(0));
                    (*row)[u"НомерПОС"] = shop.settings->Find(u"номерпос").value_or(Variant(0));
                    return CallResult(table);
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
      // The number of the last check that the journal ends, 0 before the first.
      Row::Method(317, u"LastJournalCheckNumber", u"получитьпоследнийномерчекапотранзакциям",
                  [](DataAccessObject& self, const std::optional<Variant>&) {
                    Variant number = 0;
                    for (const auto& row : self.GetShop().journal->Rows()) {
                      if ((*row)[u"ТипТранзакции"].ToInt() == 55) number = (*row)[u"НомерЧека"];
                    }
                    return number;
                  }),
      // The right, then whether to ask for a supervisor and whether to tell the cashier, which the
      // stand does not do, a fourth argument the stand passes over, and the variable that gets the
      // user who granted the right (the shop file's granting_user) when the right is granted.
      Row::Method(3, u"RightAvailable", u"праводоступно",
                  [](DataAccessObject& self, Args args) {
                    if (args.empty() || args.size() > 5) return CallResult::Refused(hr::kBadParamCount);
                    const QString right = args[0].ToText();
                    const auto it = self.GetShop().rights.find(right.toLower());
                    if (it == self.GetShop().rights.end()) Raise(Format(u"Неизвестное право: '%s'", right));
                    if (it->second && args.size() == 5 && !self.GetShop().granting_user.IsEmpty())
                      args[4] = self.GetShop().granting_user;
                    return CallResult(it->second);
                  }),
      Row::Method(4, u"RegisterList", u"списокккм",
                  [](DataAccessObject& self) { return self.GetShop().registers; }),
      Row::Method(
          312, u"GetRegisterList", u"получитьсписокккм",
          [](DataAccessObject& self, const std::optional<Variant>&) { return self.GetShop().registers; }),
      Row::Method(5, u"GetRegister", u"получитьккм",
                  [](DataAccessObject& self, const std::optional<int>& number) {
                    if (number) return self.RegisterOf(*number);
                    const auto& rows = self.GetShop().registers->Rows();
                    return rows.empty() ? Variant() : Variant(rows.front());
                  }),
      // The section, then whether the configuration may fall back on the current register, which
      // the stand does not do.
      Row::Method(6, u"GetRegisterForSection", u"получитьккмпосекции",
                  [](DataAccessObject& self, Variant& section, const std::optional<bool>&) {
                    for (const auto& kkm : self.GetShop().registers->Rows()) {
                      if ((*kkm)[u"секции"].IsEmpty()) continue;
                      for (const Variant& served : (*kkm)[u"секции"]) {
                        if (served == section) return Variant(kkm);
                      }
                    }
                    return Variant();
                  }),
      Row::Method(7, u"GetUser", u"получитьпользователя",
                  [](DataAccessObject& self) { return self.GetShop().user; }),
      // A user object, or the code of the shop file's own user or of the granting user.
      Row::Method(301, u"SetCurrentUser", u"установитьтекущегопользователя",
                  [](DataAccessObject& self, const Variant& user) {
                    Shop& shop = self.GetShop();
                    if (user.IsObject()) {
                      shop.user = user;
                      return;
                    }
                    for (const Variant& known : {shop.own_user, shop.granting_user}) {
                      if (!known.IsEmpty() && known.Get(u"Код").ToText() == user.ToText()) {
                        shop.user = known;
                        return;
                      }
                    }
                    Raise(u"Пользователь не найден: " + user.ToText());
                  }),
      Row::Method(8, u"BeginTransactionChanges", u"начатьизменениевременныхтранзакций",
                  [](DataAccessObject& self) { ++self.GetShop().changing_transactions; }),
      Row::Method(9, u"EndTransactionChanges", u"закончитьизменениевременныхтранзакций",
                  [](DataAccessObject& self, const std::optional<bool>&) {
                    if (self.GetShop().changing_transactions == 0)
                      Raise(u"Изменение временных транзакций не начато");
                    --self.GetShop().changing_transactions;
                  }),
      Row::Method(
          10, u"WriteTransaction", u"писатьвремтранзакцию",
          [](DataAccessObject& self, Args args) {
            // The text comes last and may be left out.
            if (args.size() + 1 < std::size(kTransactionColumns) ||
                args.size() > std::size(kTransactionColumns))
              return CallResult::Refused(hr::kBadParamCount);
            Shop& shop = self.GetShop();
            // A base that fails one write, as the setting "отказзаписивремтранзакции"
            // asks by the transaction's type: the write raises once and writes nothing.
            if (const std::optional<Variant> refused = shop.settings->Find(u"отказзаписивремтранзакции");
                refused && !refused->IsEmpty() && refused->ToInt() != 0 &&
                args[1].To<int32_t>() == refused->ToInt()) {
              shop.settings->Insert(u"отказзаписивремтранзакции"_s, Variant(0));
              Raise(u"Ошибка записи временной транзакции: база данных заблокирована"_s);
            }
            // Key 0 asks for a new transaction, under a key above those of the check's own.
            int number = args[0].To<int32_t>();
            std::shared_ptr<ValueTableRow> row;
            if (number == 0) {
              number = 1000000000;
              for (const auto& existing : shop.transactions->Rows())
                number = std::max(number, (*existing)[u"Код"].To<int32_t>() + 1);
            }
            for (const auto& existing : shop.transactions->Rows()) {
              if ((*existing)[u"Код"] == Variant(number)) row = existing;
            }
            if (!row) row = shop.transactions->AddRow();
            for (size_t i = 0; i < std::size(kTransactionColumns); ++i) {
              (*row)[kTransactionColumns[i]] = i >= args.size() || args[i].IsOmitted() ? Variant() : args[i];
            }
            (*row)[u"Код"] = number;
            (*row)[u"ДатаТранзакции"] = Now();
            (*row)[u"КодКассира"] = UserCode(shop.user);
            return CallResult();
          }),
      Row::Method(11, u"CheckTransactions", u"получитьвремтранзакциичека",
                  [](DataAccessObject& self) {
                    const auto copy = ValueTable::Make();
                    const auto& source = *self.GetShop().transactions;
                    for (const QStringView column : kTransactionColumns) copy->AddColumn(column.toString());
                    copy->AddColumn(u"ДатаТранзакции"_s);
                    for (const auto& row : source.Rows()) {
                      const auto added = copy->AddRow();
                      for (const QStringView column : kTransactionColumns) (*added)[column] = (*row)[column];
                      (*added)[u"ДатаТранзакции"] = (*row)[u"ДатаТранзакции"];
                    }
                    return copy;
                  }),
      Row::Method(160, u"TransactionsOfType", u"получитьвремтранзакциипотипу",
                  [](DataAccessObject& self, int type) {
                    const auto copy = ValueTable::Make();
                    for (const QStringView column : kTransactionColumns) copy->AddColumn(column.toString());
                    for (const auto& row : self.GetShop().transactions->Rows()) {
                      if ((*row)[u"ТипТранзакции"] != Variant(type)) continue;
                      const auto added = copy->AddRow();
                      for (const QStringView column : kTransactionColumns) (*added)[column] = (*row)[column];
                    }
                    return copy;
                  }),
      Row::Method(
          12, u"DeleteTransaction", u"удалитьвремтранзакцию",
          [](DataAccessObject& self, int number) {
            Shop& shop = self.GetShop();
            // A base that fails one deletion, as the setting "отказудалениявремтранзакции"
            // asks by the transaction's key: the deletion raises once and keeps the row.
            if (const std::optional<Variant> refused = shop.settings->Find(u"отказудалениявремтранзакции");
                refused && !refused->IsEmpty() && refused->ToInt() != 0 && number == refused->ToInt()) {
              shop.settings->Insert(u"отказудалениявремтранзакции"_s, Variant(0));
              Raise(u"Ошибка удаления временной транзакции: база данных заблокирована"_s);
            }
            const auto& rows = shop.transactions->Rows();
            for (size_t i = 0; i < rows.size(); ++i) {
              if ((*rows[i])[u"Код"] == Variant(number)) {
                shop.transactions->DeleteRow(static_cast<int>(i));
                return;
              }
            }
          }),
      Row::ReadOnly(13, u"Goods", u"товары", [](DataAccessObject& self) { return self.GetShop().goods; }),
      // Each row of the table becomes one transaction of the journal; the answer is the code of the
      // first, the others following in the table's order.
      Row::Method(14, u"WriteTransactions", u"записатьтранзакции",
                  [](DataAccessObject& self, Variant& rows) {
                    const auto table = ObjectOf<ValueTable>(rows, u"ТаблицаЗначений");
                    Shop& shop = self.GetShop();
                    // A base that fails one write, as the setting "отказзаписитранзакций" asks: the
                    // write raises once and the journal takes nothing.
                    if (const std::optional<Variant> refused = shop.settings->Find(u"отказзаписитранзакций");
                        refused && !refused->IsEmpty() && refused->ToBool()) {
                      shop.settings->Insert(u"отказзаписитранзакций"_s, Variant(false));
                      Raise(u"Ошибка записи транзакций: база данных заблокирована"_s);
                    }
                    const auto& journal = shop.journal;
                    const int first = journal->Count() + 1;
                    std::vector<QString> columns;
                    for (const Variant& column : Variant(table).Get(u"Колонки")) {
                      const QString name = column.Get(u"Имя").ToText();
                      if (!journal->ColumnIndex(name)) Raise(Format(u"Колонка не найдена: '%s'", name));
                      columns.push_back(name);
                    }
                    for (const auto& row : table->Rows()) {
                      const auto written = journal->AddRow();
                      for (const QString& column : columns) (*written)[column] = (*row)[column];
                      (*written)[u"КодТранзакции"] = journal->Count();
                    }
                    return first;
                  }),
      Row::ReadOnly(15, u"RegisterSettings", u"таблицанастроекккм",
                    [](DataAccessObject& self) { return self.GetShop().register_settings; }),
      Row::Method(16, u"GetAccumulatedFigures", u"получитьструктурунакопительныхпараметровккм",
                  [](DataAccessObject& self, int key) { return self.Figures(key); }),
      Row::Method(17, u"WriteAccumulatedFigures", u"записатьструктурунакопительныхпараметровккм",
                  [](DataAccessObject& self, int key, const Variant& figures) {
                    ObjectOf<Structure>(figures, u"Структура");
                    self.GetShop().figures[key] = figures;
                  }),
      // A non-fiscal register's shift, which the module keeps: the shift parameters it answers
      // carry the new shift number.
      Row::Method(18, u"OpenShiftForRegister", u"открытьсменупорегиструккм",
                  [](DataAccessObject& self, int number) {
                    Shop& shop = self.GetShop();
                    const Variant figures = self.Figures(number);
                    if (figures.IsEmpty()) Raise(Format(u"Нет накопительных параметров ККМ %d", number));
                    figures.Set(u"закрытаясмена", 0);
                    for (size_t i = 0; i < shop.registers->Rows().size(); ++i) {
                      if ((*shop.registers->Rows()[i])[u"номер"] == Variant(number))
                        shop.open_shifts.insert(static_cast<int>(i) + 1);
                    }
                    const Variant values[] = {figures.Get(u"номерсмены")};
                    return Variant(Structure::Make(u"НомерСмены"_s, values));
                  }),
      Row::Method(19, u"ShiftClosedForRegister", u"сменазакрытапорегиструккм",
                  [](DataAccessObject& self, int position) {
                    return !self.GetShop().open_shifts.contains(position);
                  }),
      Row::Method(
          20, u"SaveAttributes", u"записатьреквизитыврегистр",
          [](DataAccessObject& self, const QString& name) { self.GetShop().saved_attributes << name; }),
      Row::ReadOnly(21, u"ScalesList", u"списоквесов",
                    [](DataAccessObject& self) { return self.GetShop().scales; }),
      Row::ReadOnly(22, u"ScalesSettings", u"таблицанастроеквесов",
                    [](DataAccessObject& self) { return self.GetShop().scale_settings; }),
      Row::ReadOnly(24, u"ScannerList", u"списоксканеров",
                    [](DataAccessObject& self) { return self.GetShop().scanners; }),
      Row::ReadOnly(25, u"ScannerSettings", u"таблицанастроексканеров",
                    [](DataAccessObject& self) { return self.GetShop().scanner_settings; }),
      Row::ReadOnly(70, u"VerificationMethods", u"списокспособовверификации",
                    [](DataAccessObject& self) { return self.GetShop().verification_methods; }),
      // The form of a processing file; Undefined when there is none.
      Row::Method(23, u"GetExternalProcessingForm", u"получитьформувнешнейобработки",
                  [](DataAccessObject& self, Args args) {
                    if (args.size() != 2 && args.size() != 4) return CallResult::Refused(hr::kBadParamCount);
                    try {
                      return CallResult(
                          self.GetStand().Global().Get(u"ВнешниеОбработки").Call(u"Создать", args[0], false));
                    } catch (const Error&) {
                      return CallResult(Variant());
                    }
                  }),
      // A processing's language file; the stand keeps the paths it was asked for, in order.
      Row::Method(26, u"LoadLanguagePack", u"загрузитьязыковойпакет",
                  [](DataAccessObject& self, const QString& path) {
                    self.GetShop().language_packs << path;
                    self.GetStand().Record(u"ЗагрузитьЯзыковойПакет: " + path);
                  }),
      // A setting of the shared transaction table for the reads that follow.
      Row::Method(27, u"SetBaseSetting", u"отт_установитьнастройкубд",
                  [](DataAccessObject& self, const QString& name, const Variant& value) {
                    self.GetShop().base_settings->Insert(name, value);
                  }),
      // Goods by code (compared as numbers, so "00001" is 1) or by article; the empty reference when
      // none has it.
      Row::Method(128, u"GetGoods", u"получитьтовар",
                  [](DataAccessObject& self, const Variant& key, const QString& kind) -> Variant {
                    if (kind != u"Код" && kind != u"Артикул") Raise(u"Неизвестный вид поиска: " + kind);
                    for (const auto& goods : self.GetShop().goods_items) {
                      if (kind == u"Код") {
                        const auto code = TryStrToInt(goods->Fields().Find(u"код")->ToText());
                        const auto wanted = TryStrToInt(key.ToText());
                        if (code && wanted && *code == *wanted) return goods;
                      } else if (goods->Fields().Find(u"артикул")->ToText() == key.ToText()) {
                        return goods;
                      }
                    }
                    return EmptyGoods();
                  }),
      Row::Method(129, u"GoodsGroupFromCache", u"получитьтоварнуюгруппуизкэша",
                  [](DataAccessObject&, const Variant& goods) {
                    return ObjectOf<CatalogItem>(goods, u"СправочникСсылка.Товары")
                        ->Fields()
                        .Find(u"товарнаягруппа")
                        .value_or(Variant());
                  }),
      // The taxes that apply to the goods in the section: a table of tax rows, none in this shop.
      Row::Method(130, u"TaxGroup", u"получитьналоговуюгруппу",
                  [](DataAccessObject&, const Variant&, Variant&) {
                    auto table = ValueTable::Make();
                    for (const QStringView column : {u"КодНалога", u"КодНалоговойГруппы", u"Ставка",
                                                     u"НалогВККМ", u"НаименованиеНалога", u"ТекстДляЧека"})
                      table->AddColumn(column.toString());
                    return Variant(table);
                  }),
      Row::Method(131, u"ClearDiscountCache", u"очиститьглобальныйкэшскидок",
                  [](DataAccessObject& self) { self.GetStand().Record(u"ОчиститьГлобальныйКэшСкидок"_s); }),
      Row::Method(132, u"WeightBarcodes", u"получитьвесовыештрихкода",
                  [](DataAccessObject& self) { return FromJson(self.GetShop().weight_barcodes); }),
      Row::Method(
          133, u"GetOrganisation", u"получитьорганизацию",
          [](DataAccessObject&, const Variant&) { return Variant(EmptyReference(u"Организации"_s)); }),
      // A transaction of the open check by its code, as an object that knows whether it is there.
      Row::Method(134, u"GetTransaction", u"получитьвремтранзакцию",
                  [](DataAccessObject& self, int code) -> Variant {
                    for (const auto& row : self.GetShop().transactions->Rows()) {
                      if ((*row)[u"Код"] != Variant(code)) continue;
                      auto fields = Structure::Make();
                      for (const QStringView column : kTransactionColumns)
                        fields->Insert(column.toString(), (*row)[column]);
                      return std::make_shared<CatalogItem>(fields, false, u"ВременнаяТранзакция"_s);
                    }
                    return EmptyReference(u"ВременнаяТранзакция"_s);
                  }),
      // The arguments of писатьвремтранзакцию after the code; an omitted or Undefined one keeps its
      // column.
      Row::Method(135, u"ChangeTransaction", u"изменитьвремтранзакцию",
                  [](DataAccessObject& self, Args args) {
                    if (args.empty() || args.size() > std::size(kTransactionColumns))
                      return CallResult::Refused(hr::kBadParamCount);
                    Shop& shop = self.GetShop();
                    const int number = args[0].To<int32_t>();
                    for (const auto& row : shop.transactions->Rows()) {
                      if ((*row)[u"Код"] != Variant(number)) continue;
                      for (size_t i = 1; i < args.size(); ++i) {
                        if (!args[i].IsOmitted() && !args[i].IsEmpty())
                          (*row)[kTransactionColumns[i]] = args[i];
                      }
                      return CallResult();
                    }
                    Raise(Format(u"Нет временной транзакции %d", number));
                  }),
      Row::Method(136, u"CancelTransactionChanges", u"отменитьизменениевременныхтранзакций",
                  [](DataAccessObject& self) {
                    if (self.GetShop().changing_transactions == 0)
                      Raise(u"Изменение временных транзакций не начато");
                    --self.GetShop().changing_transactions;
                  }),
      Row::Method(137, u"GoodsOfGroup", u"получитьтоварысгруппой",
                  [](DataAccessObject& self, const Variant& group) {
                    auto found = Array::Make();
                    for (const auto& goods : self.GetShop().goods_items) {
                      if (SameValue(*goods->Fields().Find(u"группасвязанныхтоваров"), group))
                        found->Add(goods);
                    }
                    return Variant(found);
                  }),
      // The barcode table of the goods that carry the barcode, a row a barcode, in the shop's order.
      Row::Method(138, u"GetBarcodes", u"получитьштрихкода",
                  [](DataAccessObject& self, const Variant& barcode) {
                    if (!self.GetShop().search_cache) Raise(u"Кэш товаров для поиска не создан");
                    auto table = ValueTable::Make();
                    for (const QStringView column : {u"Код", u"Наименование", u"НаименованиеДляКассы",
                                                     u"Цена", u"Коэффициент", u"ЭтоЕдиница"})
                      table->AddColumn(column.toString());
                    for (const auto& goods : self.GetShop().goods_items) {
                      const Structure& fields = goods->Fields();
                      const Variant barcodes = *fields.Find(u"штрихкода");
                      for (const Variant& row : barcodes) {
                        if (row.Get(u"Штрихкод").ToText() != barcode.ToText()) continue;
                        const bool unit = row.Get(u"ЭтоЕдиница").ToBool();
                        const auto added = table->AddRow();
                        (*added)[u"Код"] = *fields.Find(u"код");
                        (*added)[u"Наименование"] =
                            unit ? row.Get(u"Наименование") : *fields.Find(u"наименование");
                        (*added)[u"НаименованиеДляКассы"] =
                            unit ? row.Get(u"НаименованиеДляКассы") : *fields.Find(u"наименование");
                        (*added)[u"Цена"] = unit ? row.Get(u"Цена") : *fields.Find(u"цена");
                        (*added)[u"Коэффициент"] = unit ? row.Get(u"Коэффициент") : Variant(Currency(1));
                        (*added)[u"ЭтоЕдиница"] = unit;
                      }
                    }
                    return Variant(table);
                  }),
      Row::Method(139, u"CreateSearchCache", u"создатькэштоваровдляпоиска",
                  [](DataAccessObject& self) { self.GetShop().search_cache = true; }),
      Row::Method(140, u"ClearSearchCache", u"очиститькэштоваровдляпоиска",
                  [](DataAccessObject& self) { self.GetShop().search_cache = false; }),
      // The goods of an article (the configuration's name has its misspelling), in the shop's order.
      Row::Method(143, u"GoodsOfArticle", u"получитьтоварыпоартиулу",
                  [](DataAccessObject& self, const Variant& article) {
                    auto table = ValueTable::Make();
                    for (const QStringView column : {u"Код", u"Наименование", u"Цена", u"Остаток"})
                      table->AddColumn(column.toString());
                    for (const auto& goods : self.GetShop().goods_items) {
                      const Structure& fields = goods->Fields();
                      if (fields.Find(u"артикул")->ToText() != article.ToText()) continue;
                      const auto row = table->AddRow();
                      for (const QStringView column : {u"Код", u"Наименование", u"Цена", u"Остаток"})
                        (*row)[column] = *fields.Find(column);
                    }
                    return Variant(table);
                  }),
      Row::Method(144, u"Gs1Identifiers", u"получитьтаблицуописанияип",
                  [](DataAccessObject& self) { return Variant(self.GetShop().gs1_identifiers); }),
      // The shop has no overrides of the identifiers' description.
      Row::Method(145, u"Gs1Overrides", u"получитьмассивтаблицпереопределенияописанияип",
                  [](DataAccessObject&) { return Variant(); }),
      Row::Method(142, u"GiftCards", u"получитьподарочныекарты",
                  [](DataAccessObject& self, const std::optional<Variant>&) {
                    return FromJson(self.GetShop().gift_cards);
                  }),
      // The discount transactions of goods line `line` (those whose Код / 100 is the line), of the
      // check for 0 (types 35 to 38 and 71) or of every line for -1 (types 15 to 18 and 70).
      Row::Method(60, u"GetDiscountTransactions", u"получитьвыборкускидок",
                  [](DataAccessObject& self, Variant& line_number) {
                    const int line = line_number.To<int32_t>();
                    const auto selected = ValueTable::Make();
                    const auto& source = *self.GetShop().transactions;
                    for (const QStringView column : kTransactionColumns)
                      selected->AddColumn(column.toString());
                    for (const auto& row : source.Rows()) {
                      const int type = (*row)[u"ТипТранзакции"].To<int32_t>();
                      const bool taken = line > 0    ? (*row)[u"Код"].To<int32_t>() / 100 == line
                                         : line == 0 ? (type >= 35 && type <= 38) || type == 71
                                                     : (type >= 15 && type <= 18) || type == 70;
                      if (!taken) continue;
                      const auto added = selected->AddRow();
                      for (const QStringView column : kTransactionColumns) (*added)[column] = (*row)[column];
                    }
                    return selected;
                  }),
      // The stock of goods `code` (by its number) goes down by the quantity; with a price code the
      // price change is only recorded, and a price in the fifth argument becomes the goods' price. A
      // code the shop lacks changes nothing.
      Row::Method(
          63, u"ChangePriceOrStock", u"изменитьценуилиостатоктовара",
          [](DataAccessObject& self, Variant& code, const QString& price_code, const Variant& quantity,
             const std::optional<Variant>&, const std::optional<Variant>& price) {
            if (!code.IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
            const qint64 number = code.To<int64_t>();
            if (price && !price->IsEmpty()) {
              for (const auto& goods : self.GetShop().goods_items)
                if (goods->Fields().Find(u"код")->ToText().toLongLong() == number)
                  goods->Fields().Insert(u"цена"_s, price->ToCurrency());
              self.GetStand().Record(Format(u"ЦенаТовара: %d %s", number, price->ToText()));
              return;
            }
            if (!price_code.isEmpty()) {
              self.GetStand().Record(Format(u"ИзменениеЦены: %d %s", number, price_code));
              return;
            }
            for (const auto& row : self.GetShop().goods->Rows()) {
              if ((*row)[u"код"].ToText().toLongLong() != number) continue;
              (*row)[u"остаток"] = Variant((*row)[u"остаток"].ToCurrency() - quantity.ToCurrency());
            }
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
      // The common module's cloud-exchange settings: the shop file's values, else none (0).
      Row::Method(146, u"AutoUpdate", u"АвтоматическоеОбновлениеПО",
                  [](DataAccessObject& self) {
                    return self.GetShop().settings->Find(u"АвтоматическоеОбновлениеПО").value_or(Variant(0));
                  }),
      Row::Method(147, u"ServerExchangeKinds", u"ВариантыОбменаССервером",
                  [](DataAccessObject& self) {
                    return self.GetShop().settings->Find(u"ВариантыОбменаССервером").value_or(Variant(0));
                  }),
  };
  return table;
}

std::shared_ptr<Structure> StructureOf(const Json& object) {
  auto structure = Structure::Make();
  for (const auto& [key, value] : object.items()) {
    structure->Insert(QString::fromStdString(key), FromJson(value));
  }
  return structure;
}

// {"table": [{column: value, ...}, ...]}: a value table whose columns are the rows' keys in the
// order first met.
std::shared_ptr<ValueTable> TableOf(const Json& rows) {
  auto table = ValueTable::Make();
  for (const Json& row : rows)
    for (const auto& [column, value] : row.items())
      if (!table->ColumnIndex(QString::fromStdString(column)))
        table->AddColumn(QString::fromStdString(column));
  for (const Json& row : rows) {
    const auto added = table->AddRow();
    for (const auto& [column, value] : row.items())
      (*added)[QString::fromStdString(column)] = FromJson(value);
  }
  return table;
}

}  // namespace

Variant FromJson(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::boolean: return json.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      const int64_t number = json.get<int64_t>();
      if (number >= INT32_MIN && number <= INT32_MAX) return static_cast<int32_t>(number);
      return number;
    }
    case Json::value_t::number_float: return json.get<double>();
    case Json::value_t::string: return Text(json);
    case Json::value_t::array: {
      VariantArray items;
      for (const Json& item : json) items.push_back(FromJson(item));
      return Array::Make(std::move(items));
    }
    case Json::value_t::object:
      if (json.size() == 1 && json.contains("currency")) return Currency::Parse(Text(json["currency"]), u'.');
      if (json.size() == 1 && json.contains("date")) {
        const auto moment = DateTime::TryParse(Text(json["date"]), u"yyyy-mm-ddThh:nn:ss");
        if (!moment) throw Error(u"Shop file: not a date: " + Text(json["date"]));
        return *moment;
      }
      if (json.size() == 1 && json.contains("table")) return TableOf(json["table"]);
      if (auto value = FormValueOfJson(json)) return *value;
      return StructureOf(json);
    default: throw Error(u"Shop file: a value of an unknown kind");
  }
}

Variant NewFigures(const Json& json) {
  const auto figures = Structure::Make();
  for (const QString& part : {u"продажа"_s, u"покупка"_s, u"возвратпродажи"_s, u"возвратпокупки"_s}) {
    const Variant values[] = {0, Variant(std::make_shared<Map>())};
    figures->Insert(part, Structure::Make(u"Количество,ВидыОплат"_s, values));
  }
  for (const QString& part : {u"внесение"_s, u"выплата"_s}) {
    const Variant values[] = {0, Currency()};
    figures->Insert(part, Structure::Make(u"Количество,Сумма"_s, values));
  }
  figures->Insert(u"необнуляемаясумма"_s,
                  Currency::Parse(QString::fromStdString(json.value("необнуляемаясумма", "0")), u'.'));
  figures->Insert(
      u"необнуляемаясумманаконецдня"_s,
      Currency::Parse(QString::fromStdString(json.value("необнуляемаясумманаконецдня", "0")), u'.'));
  figures->Insert(u"закрытаясмена"_s, 0);
  figures->Insert(u"номерсмены"_s, json.value("номерсмены", 1));
  return figures;
}

Shop::Shop(Stand&, const Json& file) : file(file) {
  try {
    const Json& metadata = file.at("metadata");
    metadata_name = Text(metadata.at("name"));
    metadata_version = Text(metadata.at("version"));
    connection_string = Text(file.value("connection_string", Json("")));
    launch_parameter = Text(file.value("launch_parameter", Json("")));
    settings = StructureOf(file.value("settings", Json::object()));
    const Json granted_rights = file.value("rights", Json::object());
    for (const auto& [right, granted] : granted_rights.items()) {
      rights[QString::fromStdString(right).toLower()] = granted.get<bool>();
    }
    const Json texts = file.value("language", Json::object());
    for (const auto& [number, text] : texts.items()) {
      language[StrToInt(QString::fromStdString(number))] = Text(text);
    }
    user = FromJson(file.value("user", Json()));
    own_user = user;
    open_shift_from = file.value("open_shift_from", 0);
    const Json answers = file.value("base_answers", Json::array());
    for (const Json& answer : answers) base_answers.push_back(answer.get<int>());
    const Json analogs = file.value("transaction_analogs", Json::object());
    for (const auto& [kind, analog] : analogs.items())
      transaction_analogs[StrToInt(QString::fromStdString(kind))] = analog.get<int>();
    granting_user = FromJson(file.value("granting_user", Json()));
    const Json kkms = file.value("registers", Json::array());
    registers = ValueTable::Make();
    // A row that the component adds has the typed columns' empty values, as the configuration's list
    // has.
    for (const QStringView column : kRegisterColumns) registers->AddColumn(column.toString());
    registers->AddColumn(u"протоколрегистрации"_s, {}, 0);
    registers->AddColumn(u"ошибкапечати"_s, {}, false);
    // The number of earlier lines still to be printed: empty until a print leaves some behind.
    if (!registers->ColumnIndex(u"печпредстроки")) registers->AddColumn(u"печпредстроки"_s);
    if (!registers->ColumnIndex(u"чекзакрыт")) registers->AddColumn(u"чекзакрыт"_s, {}, false);
    for (const QStringView column : kRegisterCheckColumns)
      if (!registers->ColumnIndex(column)) registers->AddColumn(column.toString());
    for (const Json& kkm : kkms) {
      for (const auto& [column, value] : kkm.items()) {
        if (!registers->ColumnIndex(QString::fromStdString(column)))
          registers->AddColumn(QString::fromStdString(column));
      }
    }
    for (const Json& kkm : kkms) {
      const auto row = registers->AddRow();
      for (const auto& [column, value] : kkm.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
    register_settings = ValueTable::Make();
    for (const QStringView column : kSettingsColumns) register_settings->AddColumn(column.toString());
    const Json settings_rows = file.value("register_settings", Json::array());
    for (const Json& settings_row : settings_rows) {
      const auto row = register_settings->AddRow();
      (*row)[u"НомерСтроки"] = register_settings->Count();
      for (const auto& [column, value] : settings_row.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
    scales = ValueTable::Make();
    for (const QStringView column : kScalesColumns) scales->AddColumn(column.toString());
    scale_settings = ValueTable::Make();
    for (const QStringView column : kSettingsColumns) scale_settings->AddColumn(column.toString());
    const Json scale_rows = file.value("scale_settings", Json::array());
    for (const Json& scale_row : scale_rows) {
      const auto row = scale_settings->AddRow();
      (*row)[u"НомерСтроки"] = scale_settings->Count();
      for (const auto& [column, value] : scale_row.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
    scanners = ValueTable::Make();
    for (const QStringView column : {u"номер", u"форма", u"типустройства", u"имяустройства", u"текстошибки"})
      scanners->AddColumn(column.toString());
    scanner_settings = ValueTable::Make();
    for (const QStringView column : kSettingsColumns) scanner_settings->AddColumn(column.toString());
    const Json scanner_rows = file.value("scanner_settings", Json::array());
    for (const Json& scanner_row : scanner_rows) {
      const auto row = scanner_settings->AddRow();
      (*row)[u"НомерСтроки"] = scanner_settings->Count();
      for (const auto& [column, value] : scanner_row.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
    verification_methods = ValueTable::Make();
    for (const QStringView column : {u"типустройства", u"имяустройства"})
      verification_methods->AddColumn(column.toString());
    processings = file.value("processings", Json::object());
    const Json peers = file.value("exchange", Json::object());
    exchange.session_offset = peers.value("session_offset", exchange.session_offset);
    exchange.platform_version =
        Text(peers.value("platform_version", Json(exchange.platform_version.toStdString())));
    exchange.crypto_provider = peers.value("crypto_provider", true);
    exchange.winhttp = peers.value("winhttp", true);
    exchange_catalogs = peers.value("catalogs", Json::object());
    exchange_documents = peers.value("documents", Json::array());
    exchange_refuse_write = peers.value("refuse_write", false);
    const Json gismt_tokens = peers.value("gismt_tokens", Json::object());
    for (const auto& [key, token] : gismt_tokens.items())
      exchange.gismt_tokens[QString::fromStdString(key)] = Text(token);
    const Json register_certificates = peers.value("certificates", Json::object());
    for (const auto& [number, certificate] : register_certificates.items())
      exchange.certificates[StrToInt(QString::fromStdString(number))] = FromJson(certificate);
    const Json stored_certificates = peers.value("store", Json::array());
    for (const Json& stored : stored_certificates)
      exchange.store.push_back({Text(stored.at("certificate")), Text(stored.at("key")),
                                Text(stored.value("chain", Json(""))), Text(stored.value("pin", Json("")))});
    session = StructureOf(file.value("session", Json::object()));
    database_disk = Text(file.value("database_disk", Json("/")));
    base_settings = Structure::Make();
    const Json figure_rows = file.value("figures", Json::object());
    for (const auto& [key, value] : figure_rows.items())
      figures[StrToInt(QString::fromStdString(key))] = NewFigures(value);

    goods = ValueTable::Make();
    const Json goods_rows = file.value("goods", Json::array());
    for (const Json& good : goods_rows) {
      for (const auto& [column, value] : good.items()) {
        if (value.is_structured()) continue;
        if (!goods->ColumnIndex(QString::fromStdString(column)))
          goods->AddColumn(QString::fromStdString(column));
      }
    }
    for (const Json& good : goods_rows) {
      const auto row = goods->AddRow();
      for (const auto& [column, value] : good.items()) {
        if (value.is_structured()) continue;
        (*row)[QString::fromStdString(column)] = FromJson(value);
      }
      goods_items.push_back(GoodsFromJson(good));
    }
    weight_barcodes = file.value("weight_barcodes", Json::array());
    discount_cards = file.value("discount_cards", Json::array());
    gift_cards = file.value("gift_cards", Json::array());
    certificates = file.value("certificates", Json::array());
    data_service = file.value("data_service", Json::object());
    gs1_identifiers = ValueTable::Make();
    for (const QStringView column : {u"AI", u"name", u"point", u"maxlength", u"minlength", u"datatype"})
      gs1_identifiers->AddColumn(column.toString());
    const Json identifiers = file.value("gs1_identifiers", Json::array());
    for (const Json& identifier : identifiers) {
      const auto row = gs1_identifiers->AddRow();
      for (const auto& [column, value] : identifier.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }

    transactions = ValueTable::Make();
    for (const QStringView column : kTransactionColumns) transactions->AddColumn(column.toString());
    transactions->AddColumn(u"ДатаТранзакции"_s);
    transactions->AddColumn(u"КодКассира"_s);
    journal = ValueTable::Make();
    journal->AddColumn(u"КодТранзакции"_s);
    for (const QStringView column : kJournalColumns) journal->AddColumn(column.toString());
    // Transactions written before the stand started ("journal"), each numbered by its place.
    const Json written = file.value("journal", Json::array());
    for (const Json& transaction : written) {
      const auto row = journal->AddRow();
      (*row)[u"КодТранзакции"] = journal->Count();
      for (const auto& [column, value] : transaction.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
  } catch (const Json::exception& error) {
    throw Error(u"Shop file: " + QString::fromUtf8(error.what()));
  }
}

ObjectPtr Shop::DataAccess(std::shared_ptr<Stand> stand) {
  return std::make_shared<DataAccessObject>(std::move(stand));
}

}  // namespace tillon::onec
