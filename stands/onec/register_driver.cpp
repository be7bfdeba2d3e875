#include "stands/onec/register_driver.h"

#include <pugixml.hpp>

#include "platform/automation/attached_addin.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::onec {
namespace {

QString Escaped(QString text) {
  return text.replace(u'&', u"&amp;"_s)
      .replace(u'<', u"&lt;"_s)
      .replace(u'>', u"&gt;"_s)
      .replace(u'"', u"&quot;"_s)
      .replace(u'\n', u"&#10;"_s)
      .replace(u'\r', u"&#13;"_s);
}

QString Amount(Currency sum) { return sum.ToString(u'.'); }

// The attributes of `element` of the register's answer; none when it does not read.
pugi::xml_node Answer(pugi::xml_document& document, const QString& xml, const char* element) {
  const QByteArray text = xml.toUtf8();
  if (!document.load_buffer(text.constData(), static_cast<size_t>(text.size()))) return {};
  return document.find_node(
      [&](const pugi::xml_node& node) { return std::string_view(node.name()) == element; });
}

QString Attribute(const pugi::xml_node& node, const char* name) {
  return QString::fromUtf8(node.attribute(name).as_string());
}

}  // namespace

RegisterDriver::RegisterDriver(std::function<ObjectPtr()> connection,
                               const nlohmann::ordered_json& description)
    : connection_(std::move(connection)), description_(description) {
  if (!description_.contains("prog_id") || !description_["prog_id"].is_string())
    throw tillon::Error(u"Shop file: a register driver without its \"prog_id\""_s);
}

RegisterDriver::~RegisterDriver() {
  try {
    Close();
  } catch (const std::exception&) {
  }
}

bool RegisterDriver::Done(const Variant& answer) {
  if (answer.ToBool()) return true;
  Variant text = QString();
  driver_.Call(u"ПолучитьОшибку", ByRef(text));
  error_ = text.ToText();
  if (error_.isEmpty()) error_ = u"Ошибка ККТ"_s;
  return false;
}

bool RegisterDriver::Open() {
  if (IsOpen()) return true;
  try {
    if (driver_.IsEmpty())
      driver_ =
          AttachAddIn(QString::fromStdString(description_["prog_id"].get<std::string>()), connection_());
    const auto parameters = description_.value("parameters", nlohmann::ordered_json::object());
    for (const auto& [name, value] : parameters.items()) {
      const Variant setting = value.is_number_integer() ? Variant(value.get<int32_t>())
                              : value.is_boolean()      ? Variant(value.get<bool>())
                              : value.is_string() ? Variant(QString::fromStdString(value.get<std::string>()))
                                                  : Variant(QString::fromStdString(value.dump()));
      if (!Done(driver_.Call(u"УстановитьПараметр", QString::fromStdString(name), setting))) return false;
    }
    Variant id = QString();
    if (!Done(driver_.Call(u"Подключить", ByRef(id)))) return false;
    device_id_ = id.ToText();
    return true;
  } catch (const std::exception& error) {
    error_ = QString::fromUtf8(error.what());
    return false;
  }
}

void RegisterDriver::Close() {
  if (IsOpen()) driver_.Call(u"Отключить", device_id_);
  device_id_.clear();
  // The add-in holds the connection, and the connection the stand: it goes with the device.
  driver_ = Variant();
}

QString RegisterDriver::CashierParameters() const {
  const QString cashier = QString::fromStdString(description_.value("cashier", std::string("Кассир")));
  return u"<InputParameters><Parameters CashierName=\"" + Escaped(cashier) + u"\"/></InputParameters>";
}

QString RegisterDriver::VatRate(int tax_number) const {
  const auto rates = description_.value("vat_rates", nlohmann::ordered_json::object());
  const std::string key = std::to_string(tax_number);
  if (tax_number == 0 || !rates.contains(key)) return u"none"_s;
  return QString::fromStdString(rates[key].get<std::string>());
}

int RegisterDriver::ShiftState() {
  if (!Open()) return 0;
  Variant output = QString();
  if (!Done(driver_.Call(u"ПолучитьТекущееСостояние", device_id_, CashierParameters(), ByRef(output))))
    return 0;
  pugi::xml_document document;
  return Attribute(Answer(document, output.ToText(), "Parameters"), "ShiftState").toInt();
}

bool RegisterDriver::OpenShift(int& shift_number) {
  if (!Open()) return false;
  Variant output = QString();
  if (!Done(driver_.Call(u"ОткрытьСмену", device_id_, CashierParameters(), ByRef(output)))) return false;
  pugi::xml_document document;
  shift_number = Attribute(Answer(document, output.ToText(), "Parameters"), "ShiftNumber").toInt();
  return true;
}

bool RegisterDriver::CloseShift() {
  if (!Open()) return false;
  Variant output = QString();
  return Done(driver_.Call(u"ЗакрытьСмену", device_id_, CashierParameters(), ByRef(output)));
}

bool RegisterDriver::XReport() {
  return Open() && Done(driver_.Call(u"НапечататьОтчетБезГашения", device_id_, CashierParameters()));
}

bool RegisterDriver::SettlementsReport() {
  if (!Open()) return false;
  Variant output = QString();
  return Done(
      driver_.Call(u"ОтчетОТекущемСостоянииРасчетов", device_id_, CashierParameters(), ByRef(output)));
}

bool RegisterDriver::CashInOut(Currency amount) {
  return Open() && Done(driver_.Call(u"НапечататьЧекВнесенияВыемки", device_id_, CashierParameters(),
                                     amount.ToDouble()));
}

bool RegisterDriver::OpenDrawer() { return Open() && Done(driver_.Call(u"ОткрытьДенежныйЯщик", device_id_)); }

bool RegisterDriver::PrintText(const QStringList& lines) {
  if (lines.isEmpty()) return true;
  if (!Open()) return false;
  QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document><Positions>"_s;
  for (const QString& line : lines) xml += u"<TextString Text=\"" + Escaped(line) + u"\"/>";
  xml += u"</Positions></Document>";
  return Done(driver_.Call(u"НапечататьТекстовыйДокумент", device_id_, xml));
}

QString RegisterDriver::CheckPackage(const std::vector<PackageLine>& lines,
                                     const PackagePayments& payments) const {
  const QString cashier = QString::fromStdString(description_.value("cashier", std::string("Кассир")));
  QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CheckPackage><Parameters CashierName=\"" +
                Escaped(cashier) + u"\" OperationType=\"" + QString::number(payments.operation) +
                u"\" TaxationSystem=\"0\"/><Positions>";
  for (const PackageLine& line : lines) {
    if (!line.fiscal) {
      xml += u"<TextString Text=\"" + Escaped(line.text) + u"\"/>";
      continue;
    }
    const QString rate = VatRate(line.tax_number);
    xml += u"<FiscalString Name=\"" + Escaped(line.name) + u"\" Quantity=\"" + Amount(line.quantity) +
           u"\" PriceWithDiscount=\"" + Amount(line.price) + u"\" AmountWithDiscount=\"" +
           Amount(line.amount) + u"\" DiscountAmount=\"" + Amount(line.discount) + u"\" VATRate=\"" + rate +
           u"\"" + (rate == u"none" ? QString() : u" VATAmount=\"" + Amount(line.tax) + u"\"") +
           u" PaymentMethod=\"" + QString::number(line.method) + u"\" CalculationSubject=\"" +
           QString::number(line.subject) + u"\"/>";
  }
  xml += u"</Positions><Payments Cash=\"" + Amount(payments.cash) + u"\" ElectronicPayment=\"" +
         Amount(payments.electronic) + u"\" PrePayment=\"" + Amount(payments.prepayment) +
         u"\" PostPayment=\"" + Amount(payments.postpayment) + u"\" Barter=\"" + Amount(payments.barter) +
         u"\"/></CheckPackage>";
  return xml;
}

bool RegisterDriver::ProcessCheck(const std::vector<PackageLine>& lines, const PackagePayments& payments,
                                  ClosedReceipt& receipt) {
  if (!Open()) return false;
  Variant output = QString();
  if (!Done(
          driver_.Call(u"СформироватьЧек", device_id_, false, CheckPackage(lines, payments), ByRef(output))))
    return false;
  pugi::xml_document document;
  const pugi::xml_node answer = Answer(document, output.ToText(), "Parameters");
  receipt.document = Attribute(answer, "CheckNumber").toInt();
  receipt.number = Attribute(answer, "ShiftClosingCheckNumber").toInt();
  receipt.shift = Attribute(answer, "ShiftNumber").toInt();
  receipt.sign = Attribute(answer, "FiscalSign");
  receipt.date_time = Attribute(answer, "DateTime");
  return true;
}

}  // namespace tillon::onec
