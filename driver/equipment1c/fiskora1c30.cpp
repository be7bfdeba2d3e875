/*
 * Builds the member table through which 1C calls a TFiskora1C30 object: each row ties a DISPID and
 * the member's names to lambdas that take the object as their first argument. A call runs from its
 * row to GetDriver(), which makes the adapter if there is none yet, and the adapter's answer goes
 * back unchanged. The rows share no state beyond that adapter and the class's log, and they check
 * no order of calls. Out strings are cleared before GetDriver() is reached, so they are empty even
 * when making the adapter raises. Only the GetLastError and GetLineLength rows write to the log.
 */
#include "driver/equipment1c/fiskora1c30.h"

#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {

// The base constructor opens the log under this name and writes "Initialize"; the adapter pointer
// stays null until the first GetDriver().
TFiskora1C30::TFiskora1C30() : TFiskoraShell(u"TFiskora1C30"_s) {}

AddInPolicy TFiskora1C30::Policy() {
  // The extension name has no leading T, unlike the class name that the constructor gives to the
  // log.
  return {.extension_name = u"Fiskora1C30", .dual_interface_lists = true};
}

namespace {

using Self = TFiskora1C30;
using Row = Member<Self>;

using fiskora::Empty;

}  // namespace

// The table is a function-local static: it is built once, on the first call, and all objects of
// the class share it. The lambdas therefore capture nothing and reach their object through self; a
// row must not hold data of one object. The rows do not stand in the order of their ids: 217 is
// the property and comes after 225, so a new member's id has to be compared with the whole table.
const MemberTable<TFiskora1C30>& TFiskora1C30::Members() {
  static const MemberTable<Self> table{
      Row::Method(201, u"GetInterfaceRevision", u"ПолучитьРевизиюИнтерфейса",
                  [](Self& self) -> int32_t { return self.GetDriver().GetInterfaceRevision(); }),
      Row::Method(202, u"GetDescription", u"ПолучитьОписание",
                  [](Self& self, QString& description) {
                    Empty(description);
                    // The description comes from the adapter, so asking for it creates the adapter
                    // if this is the first call.
                    return self.GetDriver().GetDescription(description);
                  }),
      fiskora::Shared<Self>::GetLastError(203),
      Row::Method(204, u"GetParameters", u"ПолучитьПараметры",
                  [](Self& self, QString& parameters) {
                    Empty(parameters);
                    // This row does not use Shared<Self>::GetParameters, which would also write
                    // the returned table to the class's log.
                    return self.GetDriver().GetParameters(parameters);
                  }),
      Row::Method(205, u"SetParameter", u"УстановитьПараметр",
                  [](Self& self, const QString& name, const Variant& value) {
                    // Name and value go on without a trace here; the row in Shared logs them
                    // through TracedValue.
                    return self.GetDriver().SetParameter(name, value);
                  }),
      Row::Method(206, u"Open", u"Подключить",
                  [](Self& self, QString& device_id) {
                    // The device id is an out string in this member only: the adapter fills it,
                    // and the members that work on a device take it back as input.
                    Empty(device_id);
                    return self.GetDriver().Open(device_id);
                  }),
      Row::Method(207, u"Close", u"Отключить",
                  [](Self& self, const QString& device_id) { return self.GetDriver().Close(device_id); }),
      Row::Method(208, u"DeviceTest", u"ТестУстройства",
                  [](Self& self, QString& description, QString& demo_mode) {
                    // Empty is variadic and clears both strings, so neither keeps an old value if
                    // the test fails halfway.
                    Empty(description, demo_mode);
                    return self.GetDriver().DeviceTest(description, demo_mode);
                  }),
      Row::Method(209, u"GetAdditionalActions", u"ПолучитьДополнительныеДействия",
                  [](Self& self, QString& actions) {
                    Empty(actions);
                    return self.GetDriver().GetAdditionalActions(actions);
                  }),
      Row::Method(210, u"DoAdditionalAction", u"ВыполнитьДополнительноеДействие",
                  [](Self& self, const QString& name) { return self.GetDriver().DoAdditionalAction(name); }),
      Row::Method(211, u"GetDataKKT", u"ПолучитьПараметрыККТ",
                  [](Self& self, const QString& device_id, QString& parameters) {
                    Empty(parameters);
                    return self.GetDriver().GetDataKKT(device_id, parameters);
                  }),
      Row::Method(212, u"OperationFN", u"ОперацияФН",
                  [](Self& self, const QString& device_id, int32_t type, const QString& parameters) {
                    // There is no out string here, hence nothing to empty; the boolean is the
                    // whole answer.
                    return self.GetDriver().OperationFN(device_id, type, parameters);
                  }),
      Row::Method(213, u"OpenShift", u"ОткрытьСмену",
                  [](Self& self, const QString& device_id, const QString& input, QString& output) {
                    Empty(output);
                    return self.GetDriver().OpenShift(device_id, input, output);
                  }),
      Row::Method(214, u"CloseShift", u"ЗакрытьСмену",
                  [](Self& self, const QString& device_id, const QString& input, QString& output) {
                    Empty(output);
                    return self.GetDriver().CloseShift(device_id, input, output);
                  }),
      Row::Method(215, u"ProcessCheck", u"СформироватьЧек",
                  [](Self& self, const QString& device_id, bool electronically, const QString& package,
                     QString& output) {
                    Empty(output);
                    return self.GetDriver().ProcessCheck(device_id, electronically, package, output);
                  }),
      Row::Method(216, u"ProcessCorrectionCheck", u"СформироватьЧекКоррекции",
                  [](Self& self, const QString& device_id, const QString& package, QString& output) {
                    Empty(output);
                    return self.GetDriver().ProcessCorrectionCheck(device_id, package, output);
                  }),
      Row::Method(218, u"CashInOutcome", u"НапечататьЧекВнесенияВыемки",
                  [](Self& self, const QString& device_id, const QString& input, double amount) {
                    // Takes an input package between the device id and the amount, which the
                    // CashInOutcome row in Shared does not have, so the two are not
                    // interchangeable.
                    return self.GetDriver().CashInOutcome(device_id, input, amount);
                  }),
      Row::Method(219, u"PrintXReport", u"НапечататьОтчетБезГашения",
                  [](Self& self, const QString& device_id, const QString& input) {
                    return self.GetDriver().PrintXReport(device_id, input);
                  }),
      Row::Method(220, u"GetCurrentStatus", u"ПолучитьТекущееСостояние",
                  [](Self& self, const QString& device_id, const QString& input, QString& output) {
                    Empty(output);
                    return self.GetDriver().GetCurrentStatus(device_id, input, output);
                  }),
      Row::Method(221, u"ReportCurrentStatusOfSettlements", u"ОтчетОТекущемСостоянииРасчетов",
                  [](Self& self, const QString& device_id, const QString& input, QString& output) {
                    Empty(output);
                    return self.GetDriver().ReportCurrentStatusOfSettlements(device_id, input, output);
                  }),
      Row::Method(
          222, u"OpenCashDrawer", u"ОткрытьДенежныйЯщик",
          [](Self& self, const QString& device_id) { return self.GetDriver().OpenCashDrawer(device_id); }),
      Row::Method(223, u"GetLineLength", u"ПолучитьШиринуСтроки",
                  [](Self& self, const QString& device_id, int32_t& length) {
                    self.GetLogger().Debug(u"GetLineLength(DeviceID: "_s + device_id + u")"_s);
                    // Empty handles strings only, so the length is not reset before the call. The
                    // result is held in a local so that the outcome can be logged before it is
                    // returned; the length is logged after a failure too.
                    const bool done = self.GetDriver().GetLineLength(device_id, length);
                    self.GetLogger().Debug(
                        Format(u"GetLineLength(LineLength: %d): %s", length, done ? u"True"_s : u"False"_s));
                    return done;
                  }),
      Row::Method(224, u"PrintCheckCopy", u"НапечататьКопиюЧека",
                  [](Self& self, const QString& device_id, const QString& number) {
                    return self.GetDriver().PrintCheckCopy(device_id, number);
                  }),
      Row::Method(225, u"PrintTextDocument", u"НапечататьТекстовыйДокумент",
                  [](Self& self, const QString& device_id, const QString& package) {
                    return self.GetDriver().PrintTextDocument(device_id, package);
                  }),
      Row::Property(
          217, u"kt_FormatVersion", u"",
          [](Self& self) -> int32_t { return self.GetDriver().FFormatVersion; },
          [](Self& self, int32_t value) { self.GetDriver().FFormatVersion = value; }),
      Row::Method(226, u"OpenSessionRegistrationKM", u"ОткрытьСессиюРегистрацииКМ",
                  [](Self& self, const QString& device_id) {
                    // No session state is kept in this class: the five KM members pass the device
                    // id on and do not check whether a session is open.
                    return self.GetDriver().OpenSessionRegistrationKM(device_id);
                  }),
      Row::Method(227, u"CloseSessionRegistrationKM", u"ЗакрытьСессиюРегистрацииКМ",
                  [](Self& self, const QString& device_id) {
                    return self.GetDriver().CloseSessionRegistrationKM(device_id);
                  }),
      Row::Method(228, u"RequestKM", u"ЗапросКМ",
                  [](Self& self, const QString& device_id, const QString& request, QString& result) {
                    Empty(result);
                    return self.GetDriver().RequestKM(device_id, request, result);
                  }),
      Row::Method(229, u"GetProcessingKMResult", u"ПолучитьРезультатыЗапросаКМ",
                  [](Self& self, const QString& device_id, QString& result, int32_t& status) {
                    // Only the string is emptied; the status number reaches the adapter as the
                    // caller passed it.
                    Empty(result);
                    return self.GetDriver().GetProcessingKMResult(device_id, result, status);
                  }),
      Row::Method(230, u"ConfirmKM", u"ПодтвердитьКМ",
                  [](Self& self, const QString& device_id, const QString& guid, int32_t type) {
                    return self.GetDriver().ConfirmKM(device_id, guid, type);
                  }),
  };
  return table;
}

}  // namespace tillon::driver::onec
