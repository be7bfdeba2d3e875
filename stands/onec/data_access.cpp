// The data module's workplace: its settings, language and rights, the user, the registers with
// their figures and shifts, the devices' lists, the processings and the exchange's dates and keys.

#include "stands/onec/data_access.h"

namespace tillon::onec {
namespace {

using Json = Shop::Json;

}  // namespace

const MemberTable<DataAccessObject>& DataAccessObject::Members() {
  static const MemberTable<DataAccessObject> table(JoinedRows<DataAccessObject>(
      {WorkplaceMembers(), TransactionMembers(), JournalMembers(), GoodsMembers(), CardMembers()}));
  return table;
}

std::vector<Member<DataAccessObject>> DataAccessObject::WorkplaceMembers() {
  using Row = Member<DataAccessObject>;
  return {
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
      // The workplace's terminal; the procedures call it with its one argument left out.
      Row::Method(307, u"PosTerminal", u"получитьпостерминал",
                  [](DataAccessObject& self, const std::optional<Variant>&) {
                    const std::optional<Variant> pos = self.GetShop().settings->Find(u"номерпос");
                    const Variant values[] = {pos.value_or(Variant(0))};
                    return Variant(Structure::Make(u"Код"_s, values));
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
}

ObjectPtr Shop::DataAccess(std::shared_ptr<Stand> stand) {
  return std::make_shared<DataAccessObject>(std::move(stand));
}

}  // namespace tillon::onec
