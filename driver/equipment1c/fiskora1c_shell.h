// What the Fiskora1C classes of every interface have in common: the shell that owns the adapter
// and the class's log, and the members that mean the same in several interfaces (only their
// DISPIDs differ). Each member traces its call and its outcome in the class's log.
//
// Threads: apartment model; the calls of one object come one at a time.
#pragma once

#include <cstdlib>
#include <memory>

#include "driver/common/language.h"
#include "driver/common/logger.h"
#include "platform/automation/addin_frame.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {

// The adapter `Driver` is made on first use, so that creating the object touches no device, and
// is destroyed before the class logs "Destroy".
template <class Self, class Driver>
class TFiskoraShell : public AddIn<Self> {
 public:
  explicit TFiskoraShell(const QString& class_name) : FLogger(class_name) { FLogger.Debug(u"Initialize"); }
  ~TFiskoraShell() override {
    FDriver.reset();
    FLogger.Debug(u"Destroy");
  }

  // Raises what creating the adapter raises.
  Driver& GetDriver() {
    if (!FDriver) FDriver = std::make_unique<Driver>();
    return *FDriver;
  }
  const TLogger& GetLogger() const { return FLogger; }

 private:
  std::unique_ptr<Driver> FDriver;
  TLogger FLogger;
};

namespace fiskora {

// Every out string is emptied before the adapter runs, so a failing call never hands back an
// earlier call's value.
template <class... Strings>
void Empty(Strings&... strings) {
  (strings.clear(), ...);
}

inline QString Bool(bool value) { return value ? u"True"_s : u"False"_s; }

// Where the maker's driver can be downloaded; an installation's value.
inline QString DownloadURL() {
  const char* value = std::getenv("TILLON_FISKORA_DOWNLOAD_URL");
  return value != nullptr ? QString::fromUtf8(value) : QString();
}

// "%s(DeviceID: %s)" before and "%s: %s" after.
template <class Self, class Call>
bool Traced(Self& self, QStringView member, const QString& device_id, Call&& call) {
  self.GetLogger().Debug(Format(u"%s(DeviceID: %s)", member.toString(), device_id));
  const bool done = call();
  self.GetLogger().Debug(Format(u"%s: %s", member.toString(), Bool(done)));
  return done;
}

template <class Self>
struct Shared {
  using Row = Member<Self>;

  static Row GetVersion() {
    return Row::Method(201, u"GetVersion", u"ПолучитьНомерВерсии", [](Self& self) -> QString {
      self.GetLogger().Debug(u"GetVersion");
      const QString version = self.GetDriver().GetVersion();
      self.GetLogger().Debug(u"GetVersion: "_s + version);
      return version;
    });
  }
  static Row GetLastError(int id) {
    return Row::Method(id, u"GetLastError", u"ПолучитьОшибку", [](Self& self, QString& text) -> int32_t {
      Empty(text);
      self.GetLogger().Debug(u"GetLastError");
      const int32_t code = self.GetDriver().GetLastError(text);
      self.GetLogger().Debug(Format(u"%s(ErrorDescription: %s): %d", u"GetLastError"_s, text, code));
      return code;
    });
  }
  static Row GetParameters(int id) {
    return Row::Method(id, u"GetParameters", u"ПолучитьПараметры", [](Self& self, QString& parameters) {
      Empty(parameters);
      self.GetLogger().Debug(u"GetParameters");
      const bool done = self.GetDriver().GetParameters(parameters);
      self.GetLogger().Debug(Format(u"GetParameters(TableParameters: %s): %s", parameters, Bool(done)));
      return done;
    });
  }
  static Row SetParameter(int id) {
    return Row::Method(
        id, u"SetParameter", u"УстановитьПараметр",
        [](Self& self, const QString& name, const Variant& value) {
          self.GetLogger().Debug(Format(u"SetParameter(%s, %s)", name, TracedValue(name, value)));
          const bool done = self.GetDriver().SetParameter(name, value);
          self.GetLogger().Debug(u"SetParameter: "_s + Bool(done));
          return done;
        });
  }
  // Open as interfaces 1.1 and later have it: the settings were given by SetParameter.
  static Row Open(int id) {
    return Row::Method(id, u"Open", u"Подключить", [](Self& self, QString& device_id) {
      Empty(device_id);
      self.GetLogger().Debug(u"Open("_s + device_id + u")"_s);
      const bool done = self.GetDriver().Open(device_id);
      self.GetLogger().Debug(u"Open: "_s + Bool(done));
      return done;
    });
  }
  static Row Close(int id) {
    return Row::Method(id, u"Close", u"Отключить", [](Self& self, const QString& device_id) {
      return Traced(self, u"Close", device_id, [&] { return self.GetDriver().Close(device_id); });
    });
  }
  // DeviceTest as interfaces 1.1 and later have it.
  static Row DeviceTest(int id) {
    return Row::Method(
        id, u"DeviceTest", u"ТестУстройства", [](Self& self, QString& description, QString& demo_mode) {
          Empty(description, demo_mode);
          self.GetLogger().Debug(u"DeviceTest");
          const bool done = self.GetDriver().DeviceTest(description, demo_mode);
          self.GetLogger().Debug(Format(u"DeviceTest(%s, %s): %s", description, demo_mode, Bool(done)));
          return done;
        });
  }
  static Row GetAdditionalActions(int id) {
    return Row::Method(id, u"GetAdditionalActions", u"ПолучитьДополнительныеДействия",
                       [](Self& self, QString& actions) {
                         Empty(actions);
                         self.GetLogger().Debug(u"GetAdditionalActions");
                         const bool done = self.GetDriver().GetAdditionalActions(actions);
                         self.GetLogger().Debug(Format(u"GetAdditionalActions(%s): %s", actions, Bool(done)));
                         return done;
                       });
  }
  static Row DoAdditionalAction(int id) {
    return Row::Method(id, u"DoAdditionalAction", u"ВыполнитьДополнительноеДействие",
                       [](Self& self, const QString& name) {
                         self.GetLogger().Debug(u"DoAdditionalAction("_s + name + u")"_s);
                         const bool done = self.GetDriver().DoAdditionalAction(name);
                         self.GetLogger().Debug(u"DoAdditionalAction: "_s + Bool(done));
                         return done;
                       });
  }
  static Row CashInOutcome(int id) {
    return Row::Method(id, u"CashInOutcome", u"НапечататьЧекВнесенияВыемки",
                       [](Self& self, const QString& device_id, double amount) {
                         self.GetLogger().Debug(FormatInvariant(u"%s(DeviceID: %s, Amount: %.2f)",
                                                                u"CashInOutcome"_s, device_id, amount));
                         const bool done = self.GetDriver().CashInOutcome(device_id, amount);
                         self.GetLogger().Debug(u"CashInOutcome: "_s + Bool(done));
                         return done;
                       });
  }
  // OpenCashDrawer as interfaces 1.1 and later have it: always the first drawer.
  static Row OpenCashDrawer(int id) {
    return Row::Method(id, u"OpenCashDrawer", u"ОткрытьДенежныйЯщик",
                       [](Self& self, const QString& device_id) {
                         self.GetLogger().Debug(u"OpenCashDrawer(DeviceID: "_s + device_id + u")"_s);
                         const bool done = self.GetDriver().OpenCashDrawer(device_id, 0);
                         self.GetLogger().Debug(u"OpenCashDrawer: "_s + Bool(done));
                         return done;
                       });
  }
  static Row GetLineLength(int id) {
    return Row::Method(
        id, u"GetLineLength", u"ПолучитьШиринуСтроки",
        [](Self& self, const QString& device_id, int32_t& length) {
          self.GetLogger().Debug(u"GetLineLength(DeviceID: "_s + device_id + u")"_s);
          const bool done = self.GetDriver().GetLineLength(device_id, length);
          self.GetLogger().Debug(Format(u"GetLineLength(LineLength: %d): %s", length, Bool(done)));
          return done;
        });
  }
  // Any language but 0 selects the English texts.
  static Row SetLang(int id) {
    return Row::Method(id, u"SetLang", u"", [](Self&, int32_t language) {
      driver::SetLanguage(language != 0 ? u"EN"_s : u"RU"_s);
    });
  }
};

}  // namespace fiskora
}  // namespace tillon::driver::onec
