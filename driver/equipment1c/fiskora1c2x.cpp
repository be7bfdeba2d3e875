#include "driver/equipment1c/fiskora1c2x.h"

#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {

TFiskora1C17::TFiskora1C17() : TFiskoraShell(u"TFiskora1C17"_s) {}
AddInPolicy TFiskora1C17::Policy() {
  return {.extension_name = u"Fiskora1C17", .dual_interface_lists = true};
}

TFiskora1C22::TFiskora1C22() : TFiskoraShell(u"TFiskora1C22"_s) {}
AddInPolicy TFiskora1C22::Policy() {
  return {.extension_name = u"Fiskora1C22", .dual_interface_lists = true};
}

namespace {

using fiskora::Bool;
using fiskora::DownloadURL;
using fiskora::Empty;

// What GetDescription tells of each interface.
template <int32_t kRevision>
void Describe(QString& name, QString& description) {
  if constexpr (kRevision == 2002) {
    name = u"Корвел-Т: Драйвер ККТ с передачей данных в ОФД v2.2"_s;
    description = u"Драйвер ККТ с передачей данных в ОФД 2.2"_s;
  } else {
    name = u"Корвел-Т: Драйвер ККТ с передачей данных в ОФД"_s;
    description = u"Драйвер ККТ с передачей данных в ОФД"_s;
  }
}

// The members that both classes share, with the same DISPIDs.
template <class Self, int32_t kRevision>
std::vector<Member<Self>> CommonMembers() {
  using Row = Member<Self>;
  using S = fiskora::Shared<Self>;
  return {
      S::GetVersion(),
      Row::Method(202, u"GetDescription", u"ПолучитьОписание",
                  [](Self&, QString& out_name, QString& out_description, QString& equipment_type,
                     int32_t& interface_revision, bool& integration_library, bool& main_driver_installed,
                     QString& download_url) {
                    Describe<kRevision>(out_name, out_description);
                    equipment_type = u"ККТ"_s;
                    interface_revision = kRevision;
                    integration_library = true;
                    main_driver_installed = true;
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
  };
}

}  // namespace

const MemberTable<TFiskora1C17>& TFiskora1C17::Members() {
  using Self = TFiskora1C17;
  using Row = Member<Self>;
  using S = fiskora::Shared<Self>;
  static const MemberTable<Self> table = [] {
    std::vector<Row> rows = CommonMembers<Self, 2001>();
    std::vector<Row> own = {
        Row::Method(211, u"GetDataKKT", u"ПолучитьПараметрыККТ",
                    [](Self& self, const QString& device_id, QString& parameters) {
                      Empty(parameters);
                      return self.GetDriver().GetDataKKT(device_id, parameters);
                    }),
        Row::Method(212, u"OperationFN", u"ОперацияФН",
                    [](Self& self, const QString& device_id, int32_t type, const QString& cashier,
                       const QString& parameters) {
                      return self.GetDriver().OperationFN(device_id, type, cashier, parameters);
                    }),
        Row::Method(213, u"OpenShift", u"ОткрытьСмену",
                    [](Self& self, const QString& device_id, const QString& cashier, int32_t& session,
                       int32_t& document) {
                      self.GetLogger().Debug(Format(u"%s(DeviceID: %s)", u"OpenShift"_s, device_id));
                      const bool done = self.GetDriver().OpenShiftFN(device_id, cashier, session, document);
                      self.GetLogger().Debug(u"OpenShift: "_s + Bool(done));
                      return done;
                    }),
        Row::Method(214, u"CloseShift", u"ЗакрытьСмену",
                    [](Self& self, const QString& device_id, const QString& cashier, int32_t& session,
                       int32_t& document) {
                      self.GetLogger().Debug(Format(u"%s(DeviceID: %s)", u"CloseShift"_s, device_id));
                      const bool done = self.GetDriver().CloseShiftFN(device_id, cashier, session, document);
                      self.GetLogger().Debug(u"CloseShift: "_s + Bool(done));
                      return done;
                    }),
        Row::Method(215, u"ProcessCheck", u"СформироватьЧек",
                    [](Self& self, const QString& device_id, const QString& cashier, bool electronically,
                       const QString& package, int32_t& check_number, int32_t& session_number,
                       QString& fiscal_sign, QString& address) {
                      Empty(fiscal_sign, address);
                      self.GetLogger().Debug(u"ProcessCheck");
                      return self.GetDriver().ProcessCheck(device_id, cashier, electronically, package,
                                                           check_number, session_number, fiscal_sign,
                                                           address);
                    }),
        Row::Method(
            216, u"ProcessCorrectionCheck", u"СформироватьЧекКоррекции",
            [](Self& self, const QString& device_id, const QString& cashier, const QString& package,
               int32_t& check_number, int32_t& session_number, QString& fiscal_sign, QString& address) {
              Empty(fiscal_sign, address);
              self.GetLogger().Debug(u"ProcessCheckCorrection");
              return self.GetDriver().ProcessCorrectionCheck(device_id, cashier, package, check_number,
                                                             session_number, fiscal_sign, address);
            }),
        S::CashInOutcome(217),
        Row::Method(218, u"GetCurrentStatus", u"ПолучитьТекущееСостояние",
                    [](Self& self, const QString& device_id, int32_t& check_number, int32_t& session_number,
                       int32_t& session_state, QString& status) {
                      Empty(status);
                      return self.GetDriver().GetCurrentStatus(device_id, check_number, session_number,
                                                               session_state, status);
                    }),
        Row::Method(219, u"ReportCurrentStatusOfSettlements", u"ОтчетОТекущемСостоянииРасчетов",
                    [](Self& self, const QString& device_id) {
                      self.GetLogger().Debug(u"ReportCurrentStatusOfSettlements");
                      return self.GetDriver().ReportCurrentStatusOfSettlements(device_id);
                    }),
        S::OpenCashDrawer(220),
        S::GetLineLength(221),
        Row::Method(222, u"PrintTextDocument", u"НапечататьТекстовыйДокумент",
                    [](Self& self, const QString& device_id, const QString& package) {
                      self.GetLogger().Debug(u"PrintTextDocument");
                      return self.GetDriver().PrintTextDocument(device_id, package);
                    }),
        S::SetLang(223),
        Row::Method(224, u"PrintXReport", u"НапечататьОтчетБезГашения",
                    [](Self& self, const QString& device_id) {
                      self.GetLogger().Debug(u"PrintXReport");
                      return self.GetDriver().PrintXReport(device_id);
                    }),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return MemberTable<Self>(std::move(rows));
  }();
  return table;
}

const MemberTable<TFiskora1C22>& TFiskora1C22::Members() {
  using Self = TFiskora1C22;
  using Row = Member<Self>;
  using S = fiskora::Shared<Self>;
  static const MemberTable<Self> table = [] {
    std::vector<Row> rows = CommonMembers<Self, 2002>();
    std::vector<Row> own = {
        Row::Method(211, u"GetDataKKT", u"ПолучитьПараметрыККТ",
                    [](Self& self, const QString& device_id, QString& parameters) {
                      Empty(parameters);
                      self.GetLogger().Debug(u"GetDataKKT "_s + device_id);
                      const bool done = self.GetDriver().GetDataKKT(device_id, parameters);
                      self.GetLogger().Debug(u"TableParametersKKT: "_s + parameters);
                      return done;
                    }),
        Row::Method(212, u"OperationFN", u"ОперацияФН",
                    [](Self& self, const QString& device_id, int32_t type, const QString& parameters) {
                      self.GetLogger().Debug(Format(u"OperationFN(DeviceID=%s; OpType=%d)", device_id, type));
                      self.GetLogger().Debug(u"ParametersFiscal: "_s + parameters);
                      return self.GetDriver().OperationFN(device_id, type, parameters);
                    }),
        Row::Method(213, u"OpenShift", u"ОткрытьСмену",
                    [](Self& self, const QString& device_id, const QString& input, QString& output,
                       int32_t& session, int32_t& document) {
                      Empty(output);
                      self.GetLogger().Debug(u"OpenShift(DeviceID: "_s + device_id + u")"_s);
                      self.GetLogger().Debug(u"InputParameters: "_s + input);
                      const bool done =
                          self.GetDriver().OpenShift(device_id, input, output, session, document);
                      self.GetLogger().Debug(u"OpenShift: "_s + Bool(done));
                      self.GetLogger().Debug(u"OutputParameters: "_s + output);
                      return done;
                    }),
        Row::Method(214, u"CloseShift", u"ЗакрытьСмену",
                    [](Self& self, const QString& device_id, const QString& input, QString& output,
                       int32_t& session, int32_t& document) {
                      Empty(output);
                      self.GetLogger().Debug(u"CloseShift(DeviceID: "_s + device_id + u")"_s);
                      self.GetLogger().Debug(u"InputParameters: "_s + input);
                      const bool done =
                          self.GetDriver().CloseShift(device_id, input, output, session, document);
                      self.GetLogger().Debug(u"CloseShift: "_s + Bool(done));
                      self.GetLogger().Debug(u"OutputParameters: "_s + output);
                      return done;
                    }),
        Row::Method(
            215, u"ProcessCheck", u"СформироватьЧек",
            [](Self& self, const QString& device_id, bool electronically, const QString& package,
               int32_t& check_number, int32_t& session_number, QString& fiscal_sign, QString& address) {
              Empty(fiscal_sign, address);
              self.GetLogger().Debug(u"ProcessCheck");
              return self.GetDriver().ProcessCheck(device_id, QString(), electronically, package,
                                                   check_number, session_number, fiscal_sign, address);
            }),
        Row::Method(216, u"ProcessCorrectionCheck", u"СформироватьЧекКоррекции",
                    [](Self& self, const QString& device_id, const QString& package, int32_t& check_number,
                       int32_t& session_number, QString& fiscal_sign, QString& address) {
                      Empty(fiscal_sign, address);
                      self.GetLogger().Debug(u"ProcessCheckCorrection");
                      return self.GetDriver().ProcessCorrectionCheck(device_id, package, check_number,
                                                                     session_number, fiscal_sign, address);
                    }),
        Row::Method(217, u"PrintTextDocument", u"НапечататьТекстовыйДокумент",
                    [](Self& self, const QString& device_id, const QString& package) {
                      self.GetLogger().Debug(u"PrintTextDocument");
                      return self.GetDriver().PrintTextDocument(device_id, package);
                    }),
        Row::Method(218, u"CashInOutcome", u"НапечататьЧекВнесенияВыемки",
                    [](Self& self, const QString& device_id, const QString& input, double amount) {
                      self.GetLogger().Debug(FormatInvariant(u"%s(DeviceID: %s, Amount: %.2f)",
                                                             u"CashInOutcome"_s, device_id, amount));
                      self.GetLogger().Debug(u"InputParameters: "_s + input);
                      const bool done = self.GetDriver().CashInOutcome(device_id, input, amount);
                      self.GetLogger().Debug(u"CashInOutcome: "_s + Bool(done));
                      return done;
                    }),
        Row::Method(219, u"PrintXReport", u"НапечататьОтчетБезГашения",
                    [](Self& self, const QString& device_id, const QString& input) {
                      (void)input;
                      self.GetLogger().Debug(u"PrintXReport");
                      return self.GetDriver().PrintXReport(device_id);
                    }),
        Row::Method(220, u"GetCurrentStatus", u"ПолучитьТекущееСостояние",
                    [](Self& self, const QString& device_id, int32_t& check_number, int32_t& session_number,
                       int32_t& session_state, QString& status) {
                      Empty(status);
                      return self.GetDriver().GetCurrentStatus(device_id, check_number, session_number,
                                                               session_state, status);
                    }),
        Row::Method(221, u"ReportCurrentStatusOfSettlements", u"ОтчетОТекущемСостоянииРасчетов",
                    [](Self& self, const QString& device_id, const QString& input, QString& output) {
                      Empty(output);
                      self.GetLogger().Debug(u"ReportCurrentStatusOfSettlements");
                      return self.GetDriver().ReportCurrentStatusOfSettlements(device_id, input, output);
                    }),
        S::OpenCashDrawer(222),
        S::GetLineLength(223),
        S::SetLang(224),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return MemberTable<Self>(std::move(rows));
  }();
  return table;
}

}  // namespace tillon::driver::onec
