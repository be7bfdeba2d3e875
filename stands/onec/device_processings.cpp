#include "stands/onec/device_processings.h"

#include "stands/onec/display_processing.h"
#include "stands/onec/fiscal_processing.h"
#include "stands/onec/peripheral_processings.h"
#include "stands/onec/shop.h"

namespace tillon::onec {
namespace {

using Json = nlohmann::ordered_json;

// A register that prints through another and keeps its device totals (cash, non-cash by payment
// kind, its check number) for itself.
class UnfiscalProcessing final : public Processing<UnfiscalProcessing> {
 public:
  using Processing::Processing;
  static const MemberTable<UnfiscalProcessing>& Members();
  QString Presentation() const override { return u"ВнешняяОбработкаОбъект.НефискальныйРегистратор"_s; }
  static std::map<QString, Variant> Defaults() { return {}; }

 private:
  using Self = UnfiscalProcessing;

  // The register list's row of the register whose number the settings give.
  Variant Printer() {
    for (const auto& [number, device] : devices_) {
      const auto it = device.find(u"ккмпринтера"_s);
      if (it == device.end()) continue;
      const auto row = stand_->GetShop().registers->Rows();
      for (const auto& kkm : row) {
        if ((*kkm)[u"номер"] == it->second && !(*kkm)[u"форма"].IsEmpty()) return kkm;
      }
      Raise(Format(u"Нет ККМ-принтера %s", it->second.ToText()));
    }
    Raise(u"Не задан ККМ-принтер"_s);
  }

  Currency cash_;
  std::shared_ptr<Map> non_cash_ = std::make_shared<Map>();
  int check_number_ = 0;
};

const MemberTable<UnfiscalProcessing>& UnfiscalProcessing::Members() {
  using Row = Member<Self>;
  static const MemberTable<Self> table = [] {
    std::vector<Row> rows = CommonRows();
    const std::initializer_list<Row> own{
        Row::ReadOnly(10, u"PrinterRegister", u"СтрокаККМПринтера",
                      [](Self& self) { return self.Printer(); }),
        Row::Method(11, u"GetDeviceParameters", u"ПолучитьПараметрыУстройства",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      const auto copy = std::make_shared<Map>();
                      for (const Variant& item : Variant(self.non_cash_))
                        copy->Insert(item.Get(u"Ключ"), item.Get(u"Значение"));
                      const Variant values[] = {self.cash_, Variant(copy), self.check_number_};
                      return Variant(Structure::Make(u"Наличные,НеНаличные,НомерЧека"_s, values));
                    }),
        Row::Method(12, u"IncreaseCheckNumber", u"УвеличитьНомерЧека",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      args[1].Set(u"НомерЧека", args[1].Get(u"НомерЧека").To<int32_t>() + 1);
                    }),
        Row::Method(13, u"SaveDeviceParameters", u"СохранитьПараметрыУстройства",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      self.cash_ = args[1].Get(u"Наличные").ToCurrency();
                      self.non_cash_ = ObjectOf<Map>(args[1].Get(u"НеНаличные"), u"Соответствие");
                      self.check_number_ = args[1].Get(u"НомерЧека").To<int32_t>();
                    }),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return MemberTable<Self>(rows);
  }();
  return table;
}

// Scales that weigh what the shop file puts on them: "weight" (a decimal text) and "stable" (true
// unless given). A reading while nothing is stable fails with its error text.
class ScalesProcessing final : public Processing<ScalesProcessing> {
 public:
  ScalesProcessing(std::shared_ptr<Stand> stand, QString raises, const Json& description)
      : Processing(std::move(stand), std::move(raises)),
        weight_(Currency::Parse(QString::fromStdString(description.value("weight", "0")), u'.')),
        stable_(description.value("stable", true)),
        refresh_(description.value("refresh", false)) {}
  static const MemberTable<ScalesProcessing>& Members();
  QString Presentation() const override { return u"ВнешняяОбработкаОбъект.Весы"_s; }
  static std::map<QString, Variant> Defaults() { return {}; }

 private:
  using Self = ScalesProcessing;

  Currency weight_;
  bool stable_;
  bool refresh_;
  Variant mass_;
  QString tare_;
  Currency zero_;
  QStringList operations_;
};

const MemberTable<ScalesProcessing>& ScalesProcessing::Members() {
  using Row = Member<Self>;
  static const MemberTable<Self> table = [] {
    std::vector<Row> rows = CommonRows();
    // The parameter that tells whether the scales refresh the weight by themselves.
    rows[4] = Row::Method(5, u"GetParameter", u"ПолучитьПараметр", [](Self& self, Args args) {
      Expect(args, 2);
      auto& device = self.Device(args);
      const QString name = args[1].To<QString>().toLower();
      if (name == u"автоматическиобновлятьвесвсинхронномрежиме") return Variant(self.refresh_);
      const auto it = device.find(name);
      return it == device.end() ? Variant() : it->second;
    });
    const std::initializer_list<Row> own{
        Row::Method(10, u"Connect", u"Подключиться",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      return true;
                    }),
        Row::Method(11, u"Disconnect", u"Отключиться",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      return true;
                    }),
        Row::Method(12, u"CheckStable", u"ПроверитьУспокоение",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      return self.stable_ || self.Fail(u"Вес не успокоился"_s);
                    }),
        Row::Method(13, u"SetZero", u"УстановитьНоль",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      self.zero_ = self.weight_;
                      return true;
                    }),
        Row::Method(14, u"SetTare", u"УстановитьТару",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      self.zero_ = self.weight_;
                      self.tare_ = u"T"_s;
                      return true;
                    }),
        Row::Method(15, u"GetWeight", u"ПолучитьМассу",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      if (!self.stable_) return self.Fail(u"Вес не успокоился"_s);
                      self.mass_ = self.weight_ - self.zero_;
                      return true;
                    }),
        Row::ReadOnly(16, u"Mass", u"Масса", [](Self& self) { return self.mass_; }),
        Row::ReadOnly(17, u"TareSign", u"ПризнакТары", [](Self& self) { return self.tare_; }),
        Row::Method(18, u"BeforeOperation", u"ПередВыполнениемОперации",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      self.operations_ << u"до: " + args[1].ToText();
                    }),
        Row::Method(19, u"AfterOperation", u"ПослеВыполненияОперации",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      self.operations_ << u"после: " + args[1].ToText();
                    }),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return MemberTable<Self>(rows);
  }();
  return table;
}

// A scanner: it connects, and tells of its driver unless the shop file says "no_driver_info".
class ScannerProcessing final : public Processing<ScannerProcessing> {
 public:
  ScannerProcessing(std::shared_ptr<Stand> stand, QString raises, const Json& description)
      : Processing(std::move(stand), std::move(raises)),
        driver_info_(!description.value("no_driver_info", false)) {}
  static const MemberTable<ScannerProcessing>& Members();
  QString Presentation() const override { return u"ВнешняяОбработкаОбъект.Сканер"_s; }
  static std::map<QString, Variant> Defaults() { return {}; }

 private:
  using Self = ScannerProcessing;
  bool driver_info_;
};

const MemberTable<ScannerProcessing>& ScannerProcessing::Members() {
  using Row = Member<Self>;
  static const MemberTable<Self> table = [] {
    std::vector<Row> rows = CommonRows();
    const std::initializer_list<Row> own{
        Row::Method(10, u"Connect", u"Подключиться",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args)[u"подключен"_s] = true;
                      return true;
                    }),
        Row::Method(11, u"Disconnect", u"Отключиться",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args)[u"подключен"_s] = false;
                      return true;
                    }),
        Row::Method(12, u"DriverInfo", u"ПолучитьИнформациюОДрайвере",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      if (!self.driver_info_) Raise(u"Метод не поддерживается"_s);
                      const Variant values[] = {u"Сканер стенда"_s, u"1.0"_s};
                      return Variant(Structure::Make(u"Имя,Версия"_s, values));
                    }),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return MemberTable<Self>(rows);
  }();
  return table;
}

}  // namespace

Variant NewDeviceProcessing(const std::shared_ptr<Stand>& stand, const Json& description) {
  if (Variant other = NewPeripheralProcessing(stand, description); !other.IsEmpty()) return other;
  const QString kind = QString::fromStdString(description.value("kind", std::string()));
  const QString raises = QString::fromStdString(description.value("raises", std::string()));
  const auto described = [&](auto processing) {
    processing->Describe(description);
    return Variant(processing);
  };
  if (kind == u"fiscal") {
    const auto fiscal = std::make_shared<FiscalProcessing>(stand, raises);
    if (description.contains("driver")) {
      fiscal->driver = std::make_unique<RegisterDriver>(
          [link = StandLink(stand)] { return std::shared_ptr<Stand>(link)->Connection(); },
          description["driver"]);
    }
    stand->AddTape([weak = std::weak_ptr<FiscalProcessing>(fiscal)] {
      const auto alive = weak.lock();
      return alive ? alive->state.paper : QStringList();
    });
    return described(fiscal);
  }
  if (kind == u"unfiscal") return described(std::make_shared<UnfiscalProcessing>(stand, raises));
  if (kind == u"scales") return described(std::make_shared<ScalesProcessing>(stand, raises, description));
  if (kind == u"scanner") return described(std::make_shared<ScannerProcessing>(stand, raises, description));
  if (kind == u"display") return NewDisplayProcessing(stand, description);
  throw Error(u"Shop file: a processing of an unknown kind: " + kind);
}

RegisterState* FiscalStateOf(const Variant& processing) {
  const auto fiscal = processing.As<FiscalProcessing>();
  return fiscal ? &fiscal->state : nullptr;
}

}  // namespace tillon::onec
