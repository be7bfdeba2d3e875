#include "driver/equipment1c/fiskora1c1x.h"

#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {

TFiskora1C::TFiskora1C() : TFiskoraShell(u"TFiskora1C"_s) {}
AddInPolicy TFiskora1C::Policy() { return {.extension_name = u"Fiskora1C", .dual_interface_lists = true}; }

TFiskora1C11::TFiskora1C11() : TFiskoraShell(u"TFiskora1C11"_s) {}
AddInPolicy TFiskora1C11::Policy() {
  return {.extension_name = u"Fiskora1C11", .dual_interface_lists = true};
}

namespace {

using fiskora::Bool;
using fiskora::DownloadURL;
using fiskora::Empty;
using fiskora::Traced;

// The members that mean the same in both classes, with their own DISPIDs.
template <class Self>
struct Shared : fiskora::Shared<Self> {
  using Row = Member<Self>;

  static Row PrintXReport(int id) {
    return Row::Method(id, u"PrintXReport", u"НапечататьОтчетБезГашения",
                       [](Self& self, const QString& device_id) {
                         return Traced(self, u"PrintXReport", device_id,
                                       [&] { return self.GetDriver().PrintXReport(device_id); });
                       });
  }
  static Row PrintZReport(int id) {
    return Row::Method(id, u"PrintZReport", u"НапечататьОтчетСГашением",
                       [](Self& self, const QString& device_id) {
                         return Traced(self, u"PrintZReport", device_id,
                                       [&] { return self.GetDriver().PrintZReport(device_id); });
                       });
  }
  static Row OpenCheck(int id) {
    return Row::Method(
        id, u"OpenCheck", u"ОткрытьЧек",
        [](Self& self, const QString& device_id, bool fiscal, bool is_return, bool cancel_open,
           int32_t& check_number, int32_t& session_number) {
          self.GetLogger().Debug(
              Format(u"%s(DeviceID: %s, IsFiscalCheck: %s, IsReturnCheck: %s,CancelOpenedCheck: %s)",
                     u"OpenCheck"_s, device_id, Bool(fiscal), Bool(is_return), Bool(cancel_open)));
          const bool done = self.GetDriver().OpenCheck(device_id, fiscal, is_return, cancel_open,
                                                       check_number, session_number);
          self.GetLogger().Debug(Format(u"%s(CheckNumber: %d; SessionNumber: %d): %s", u"OpenCheck"_s,
                                        check_number, session_number, Bool(done)));
          return done;
        });
  }
  static Row CancelCheck(int id) {
    return Row::Method(id, u"CancelCheck", u"ОтменитьЧек", [](Self& self, const QString& device_id) {
      return Traced(self, u"CancelCheck", device_id, [&] { return self.GetDriver().CancelCheck(device_id); });
    });
  }
  static Row PrintNonFiscalString(int id) {
    return Row::Method(id, u"PrintNonFiscalString", u"НапечататьНефискСтроку",
                       [](Self& self, const QString& device_id, const QString& text) {
                         self.GetLogger().Debug(Format(u"%s(DeviceID: %s, TextString: %s)",
                                                       u"PrintNonFiscalString"_s, device_id, text));
                         const bool done = self.GetDriver().PrintNonFiscalString(device_id, text);
                         self.GetLogger().Debug(u"PrintNonFiscalString: "_s + Bool(done));
                         return done;
                       });
  }
  static Row CheckPrintingStatus(int id) {
    return Row::Method(id, u"CheckPrintingStatus", u"ПроверитьСостояниеПечати",
                       [](Self& self, const QString& device_id) {
                         return Traced(self, u"CheckPrintingStatus", device_id,
                                       [&] { return self.GetDriver().CheckPrintingStatus(device_id); });
                       });
  }
  static Row ContinuePrinting(int id) {
    return Row::Method(id, u"ContinuePrinting", u"ПродолжитьПечать",
                       [](Self& self, const QString& device_id) {
                         return Traced(self, u"ContinuePrinting", device_id,
                                       [&] { return self.GetDriver().ContinuePrinting(device_id); });
                       });
  }
  static Row DeviceControlHex(int id) {
    return Row::Method(
        id, u"DeviceControlHEX", u"УправлениеУстройствомХекс",
        [](Self& self, const QString& device_id, const QString& tx, QString& rx) {
          Empty(rx);
          self.GetLogger().Debug(Format(u"DeviceControlHex(%s, Tx: \"%s\")", device_id, tx));
          const bool done = self.GetDriver().DeviceControlHex(device_id, tx, rx);
          self.GetLogger().Debug(Format(u"DeviceControlHex(%s, Rx: \"%s\"): %s", device_id, rx, Bool(done)));
          return done;
        });
  }
};

}  // namespace

const MemberTable<TFiskora1C>& TFiskora1C::Members() {
  using Self = TFiskora1C;
  using Row = Member<Self>;
  using S = Shared<Self>;
  static const MemberTable<Self> table{
      S::GetVersion(),
      S::GetLastError(202),
      S::Close(204),
      S::PrintXReport(205),
      S::PrintZReport(206),
      S::CashInOutcome(207),
      S::OpenCheck(208),
      Row::Method(
          209, u"PrintFiscalString", u"НапечататьФискСтроку",
          [](Self& self, const QString& device_id, const QString& name, double quantity, double price,
             double amount, int32_t department, double tax_rate) {
            const auto tax = static_cast<float>(tax_rate);  // single precision, as 1.0 passes it
            self.GetLogger().Debug(FormatInvariant(
                u"%s(DeviceID: %s, Name: %s, Quantity: %.3f, Price: %.2f,Amount: %.2f, Department: %d, "
                u"Tax: %.2f)",
                u"PrintFiscalString"_s, device_id, name, quantity, price, amount, department,
                static_cast<double>(tax)));
            const bool done =
                self.GetDriver().PrintFiscalString(device_id, name, quantity, price, amount, department, tax);
            self.GetLogger().Debug(u"PrintFiscalString: "_s + Bool(done));
            return done;
          }),
      Row::Method(210, u"CloseCheck", u"ЗакрытьЧек",
                  [](Self& self, const QString& device_id, double cash, double card, double credit) {
                    self.GetLogger().Debug(FormatInvariant(
                        u"%s(DeviceID: %s, Cash: %.2f, PayByCard: %.2f, PayByCredit: %.2f, PayType4: %.2f)",
                        u"CloseCheck"_s, device_id, cash, card, credit, self.FPayType4));
                    const bool done =
                        self.GetDriver().CloseCheck(device_id, cash, card, credit, self.FPayType4);
                    self.GetLogger().Debug(u"CloseCheck: "_s + Bool(done));
                    return done;
                  }),
      S::CancelCheck(211),
      S::PrintNonFiscalString(212),
      Row::Method(213, u"DeviceTest", u"ТестУстройства",
                  [](Self& self, const Variant& values, QString& description) {
                    Empty(description);
                    self.GetLogger().Debug(
                        Format(u"%s(ValuesArray:(%s))", u"DeviceTest"_s, ValuesArrayToStr(values, false)));
                    QString demo;
                    const bool done = self.GetDriver().DeviceTest(values, description, demo);
                    self.GetLogger().Debug(Format(u"%s(ValuesArray: (%s); AdditionalDescription: %s): %s",
                                                  u"DeviceTest"_s, ValuesArrayToStr(values, true),
                                                  description, Bool(done)));
                    return done;
                  }),
      Row::Method(203, u"Open", u"Подключить",
                  [](Self& self, const Variant& values, QString& device_id) {
                    Empty(device_id);
                    self.GetLogger().Debug(
                        Format(u"%s(ValuesArray:(%s))", u"Open"_s, ValuesArrayToStr(values, false)));
                    const bool done = self.GetDriver().Open(values, device_id);
                    self.GetLogger().Debug(Format(u"%s(ValuesArray: (%s); DeviceID: %s): %s", u"Open"_s,
                                                  ValuesArrayToStr(values, true), device_id, Bool(done)));
                    return done;
                  }),
      S::CheckPrintingStatus(214),
      S::ContinuePrinting(215),
      Row::Method(216, u"OpenCashDrawer", u"ОткрытьДенежныйЯщик",
                  [](Self& self, const QString& device_id, int32_t drawer) {
                    self.GetLogger().Debug(u"OpenCashDrawer(DeviceID: "_s + device_id + u")"_s);
                    const bool done = self.GetDriver().OpenCashDrawer(device_id, drawer);
                    self.GetLogger().Debug(u"OpenCashDrawer: "_s + Bool(done));
                    return done;
                  }),
      Row::Method(217, u"LoadLogo", u"ЗагрузитьЛоготип",
                  [](Self& self, const Variant& values, const QString& file_name, bool center, int32_t& size,
                     QString& description) {
                    Empty(description);
                    self.GetLogger().Debug(
                        Format(u"LoadLogo(ValuesArray: (%s); LogoFileName: %s; CenterLogo: %s; "
                               u"LogoSize: %d)",
                               LogoValuesArrayToStr(values), file_name, Bool(center), size));
                    const bool done = self.GetDriver().LoadLogo(values, file_name, center, size, description);
                    self.GetLogger().Debug(
                        Format(u"LoadLogo(AdditionalDescription: %s): %s", description, Bool(done)));
                    return done;
                  }),
      Row::Method(218, u"OpenSession", u"ОткрытьСмену",
                  [](Self& self, const QString& device_id) {
                    self.GetLogger().Debug(u"Opensession("_s + device_id + u")"_s);
                    const bool done = self.GetDriver().OpenSession(device_id);
                    self.GetLogger().Debug(Format(u"OpenSession(%s): %s", device_id, Bool(done)));
                    return done;
                  }),
      Row::Method(
          219, u"DeviceControl", u"УправлениеУстройством",
          [](Self& self, const QString& device_id, const QString& tx, QString& rx) {
            Empty(rx);
            const auto hex = [](const QString& text) {
              QStringList bytes;
              for (const char byte : text.toLocal8Bit()) {
                bytes << QString::number(static_cast<uint8_t>(byte), 16).rightJustified(2, u'0').toUpper();
              }
              return bytes.join(u' ');
            };
            self.GetLogger().Debug(Format(u"DeviceControl(%s, Tx: \"%s\")", device_id, hex(tx)));
            const bool done = self.GetDriver().DeviceControl(device_id, tx, rx);
            self.GetLogger().Debug(
                Format(u"DeviceControl(%s, Rx: \"%s\"): %s", device_id, hex(rx), Bool(done)));
            return done;
          }),
      S::DeviceControlHex(220),
      Row::Property(
          221, u"DiscountOnCheck", u"СкидкаНаЧек",
          [](Self& self) -> double {
            self.GetLogger().Debug(u"Get_DiscountOnCheck");
            const double value = self.GetDriver().FDiscountOnCheck;
            self.GetLogger().Debug(FormatInvariant(u"Get_DiscountOnCheck %.2f", value));
            return value;
          },
          [](Self& self, double value) {
            self.GetLogger().Debug(FormatInvariant(u"Set_DiscountOnCheck %.2f", value));
            self.GetDriver().FDiscountOnCheck = value;
          }),
      Row::Property(
          222, u"PayType4", u"ТипОплаты4",
          [](Self& self) -> double {
            self.GetLogger().Debug(FormatInvariant(u"Get_PayType4 %.2f", self.FPayType4));
            return self.FPayType4;
          },
          [](Self& self, double value) {
            self.GetLogger().Debug(FormatInvariant(u"Set_PayType4 %.2f", value));
            self.FPayType4 = value;
          }),
  };
  return table;
}

const MemberTable<TFiskora1C11>& TFiskora1C11::Members() {
  using Self = TFiskora1C11;
  using Row = Member<Self>;
  using S = Shared<Self>;
  static const MemberTable<Self> table{
      S::GetVersion(),
      Row::Method(202, u"GetDescription", u"ПолучитьОписание",
                  [](Self&, QString& name, QString& description, QString& equipment_type, int32_t& revision,
                     bool& integration_library, bool& main_driver_installed, QString& download_url) {
                    name = u"Корвел-Т: Zedovav IZ"_s;
                    description = u"Zedovav IZ"_s;
                    equipment_type = u"ФискальныйРегистратор"_s;
                    revision = 1005;
                    integration_library = main_driver_installed = true;
                    download_url = DownloadURL();
                    return true;
                  }),
      S::GetLastError(203),
      S::GetParameters(204),
      S::SetParameter(205),
      S::Open(206),
      S::Close(207),
      S::DeviceTest(208),
      S::GetAdditionalActions(209),
      S::DoAdditionalAction(210),
      S::OpenCheck(211),
      Row::Method(
          212, u"PrintFiscalString", u"НапечататьФискСтроку",
          [](Self& self, const QString& device_id, const QString& name, double quantity, double price,
             double amount, int32_t department, double tax) {
            self.GetLogger().Debug(FormatInvariant(
                u"%s(DeviceID: %s, Name: %s, Quantity: %.3f, Price: %.2f,Amount: %.2f, Department: %d, "
                u"Tax: %.2f)",
                u"PrintFiscalString"_s, device_id, name, quantity, price, amount, department, tax));
            const bool done = self.GetDriver().PrintFiscalString(device_id, name, quantity, price, amount,
                                                                 department, static_cast<float>(tax));
            self.GetLogger().Debug(u"PrintFiscalString: "_s + Bool(done));
            return done;
          }),
      Row::Method(213, u"PrintNonFiscalString", u"НапечататьНефискСтроку",
                  [](Self& self, const QString& device_id, const QString& text) {
                    self.GetLogger().Debug(Format(u"%s(DeviceID: %s, TextString: %s)",
                                                  u"PrintNonFiscalString"_s, device_id, text));
                    QString codes;
                    for (const QChar unit : text) {
                      codes += QString::number(unit.unicode(), 16).rightJustified(4, u'0').toUpper() + u' ';
                    }
                    self.GetLogger().Debug(u"PrintText2 "_s + codes);
                    const bool done = self.GetDriver().PrintNonFiscalString(device_id, text);
                    self.GetLogger().Debug(u"PrintNonFiscalString: "_s + Bool(done));
                    return done;
                  }),
      Row::Method(214, u"PrintBarCode", u"НапечататьШтрихКод",
                  [](Self& self, const QString& device_id, const QString& type, const QString& barcode) {
                    self.GetLogger().Debug(Format(u"PrintBarCode(%s, %s, %s)", device_id, type, barcode));
                    const bool done = self.GetDriver().PrintBarCode(device_id, type, barcode);
                    self.GetLogger().Debug(u"PrintBarCode: "_s + Bool(done));
                    return done;
                  }),
      Row::Method(
          215, u"CloseCheck", u"ЗакрытьЧек",
          [](Self& self, const QString& device_id, double cash, double card, double credit,
             double certificate) {
            self.GetLogger().Debug(FormatInvariant(
                u"%s(DeviceID: %s, Cash: %.2f, PayByCard: %.2f, PayByCredit: %.2f, PayBySertificate: %.2f)",
                u"CloseCheck"_s, device_id, cash, card, credit, certificate));
            const bool done = self.GetDriver().CloseCheck(device_id, cash, card, credit, certificate);
            self.GetLogger().Debug(u"CloseCheck: "_s + Bool(done));
            return done;
          }),
      S::CancelCheck(216),
      S::CashInOutcome(217),
      S::PrintXReport(218),
      S::PrintZReport(219),
      S::OpenCashDrawer(220),
      S::GetLineLength(221),
      S::SetLang(222),
      Row::Method(223, u"OpenShift", u"ОткрытьСмену",
                  [](Self& self, const QString& device_id) {
                    return Traced(self, u"OpenShift", device_id,
                                  [&] { return self.GetDriver().OpenShift(device_id); });
                  }),
      Row::Method(
          224, u"PrintFiscalString2", u"НапечататьФискСтроку2",
          [](Self& self, const QString& device_id, const QString& name, double quantity, double price,
             double amount, int32_t department, int32_t tax1, int32_t tax2, int32_t tax3, int32_t tax4) {
            self.GetLogger().Debug(FormatInvariant(
                u"%s(DeviceID: %s, Name: %s, Quantity: %.3f, Price: %.2f,Amount: %.2f, Department: %d, "
                u"Tax1: %d, Tax2: %d, Tax3: %d, Tax4: %d)",
                u"PrintFiscalString2"_s, device_id, name, quantity, price, amount, department, tax1, tax2,
                tax3, tax4));
            const bool done = self.GetDriver().PrintFiscalString2(device_id, name, quantity, price, amount,
                                                                  department, tax1, tax2, tax3, tax4);
            self.GetLogger().Debug(u"PrintFiscalString2: "_s + Bool(done));
            return done;
          }),
      S::ContinuePrinting(225),
      S::CheckPrintingStatus(226),
      S::DeviceControlHex(227),
  };
  return table;
}

}  // namespace tillon::driver::onec
