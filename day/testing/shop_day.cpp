#include "day/testing/shop_day.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include "driver/equipment1c/tests/cloud_stand.h"
#include "driver/plugins/common/plugin_settings.h"
#include "driver/plugins/pinpad_operation.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/scope_guard.h"
#include "platform/storage/files.h"
#include "platform/testing/planted.h"
#include "platform/testing/testing.h"

namespace tillon::day {
namespace {

using Json = TillHost::Json;

constexpr char kCashier[] =
    R"(<InputParameters><Parameters CashierName="Иванова" CashierINN="770000000001"/></InputParameters>)";
constexpr char kTerminal[] = "00000001";
constexpr int64_t kFloat = 10000000;  // 100,000.00 in the drawer at the start

// Transaction types of the shop's journal.
enum JournalType { kSaleLine = 11, kStornoLine = 12, kReturnLine = 13, kPayment = 40, kClosed = 55 };
// The kinds of payment in a payment line's section.
enum PayKind { kCashPaid = 1, kCardPaid = 2, kPrepaid = 3, kPinpadPaid = 4 };
// The till's number in the journal: the register's checks, and the cloud's, which have numbers of
// their own.
enum JournalDesk { kRegisterDesk = 1, kCloudDesk = 2 };

QString Rubles(int64_t kopecks) {
  const int64_t whole = kopecks / 100, part = kopecks % 100;
  return (kopecks < 0 ? u"-"_s : QString()) + QString::number(std::abs(whole)) + u'.' +
         QString::number(std::abs(part)).rightJustified(2, u'0');
}

std::string Xml(const QString& text) {
  QString escaped = text;
  escaped.replace(u'&', u"&amp;"_s)
      .replace(u'<', u"&lt;"_s)
      .replace(u'>', u"&gt;"_s)
      .replace(u'"', u"&quot;"_s);
  return escaped.toStdString();
}

QString Attribute(const QString& xml, QStringView name) {
  const QRegularExpression pattern(u"\\b"_s + name + u"=\"([^\"]*)\""_s);
  return pattern.match(xml).captured(1);
}

// A top-level tag of a drive document, as a little-endian number.
int64_t TagValue(const QByteArray& tlv, uint16_t wanted) {
  for (qsizetype at = 0; at + 4 <= tlv.size();) {
    const auto byte = [&](qsizetype i) { return static_cast<uint8_t>(tlv[i]); };
    const uint16_t tag = static_cast<uint16_t>(byte(at) | (byte(at + 1) << 8));
    const int length = byte(at + 2) | (byte(at + 3) << 8);
    if (tag == wanted) {
      int64_t value = 0;
      for (int i = length - 1; i >= 0; --i) value = (value << 8) | byte(at + 4 + i);
      return value;
    }
    at += 4 + length;
  }
  return 0;
}

int64_t Kopecks(const QString& amount) {
  return Currency::Parse(amount, u'.').Round(2, Rounding::kHalfAway).Raw() / 100;
}

// The administrator's password that the register is given for the day; none of its bytes is 2A,
// which is what the driver's log shows in a password's place.
constexpr uint32_t kAdminPassword = 61837209;
// The longest that one round of the driver's exchange with the operator may take: its poll period,
// the operator's answer time-out and the drive's commands around it, with room to spare.
constexpr std::chrono::seconds kOperatorRound{60};

QString MakeShop(const QString& base, const QString& journal) {
  nlohmann::ordered_json shop =
      nlohmann::ordered_json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  shop["connection_string"] = "File=\"" + base.toStdString() + "\";";
  shop["settings"]["ИспользоватьАрхивациюТранзакций"] = 1;
  shop["settings"]["КаталогАрхивацииТранзакций"] = journal.toStdString();
  const QString file = TestPath(u"shop.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  MakeFolders(base);
  return file;
}

void MakeTill(const QString& folder) {
  MakeFolders(folder);
  ReplaceFile(folder + u"/Dualpay.so"_s, ReadFile(BuildPath(u"lib/Dualpay.so"_s)));
  ReplaceFile(folder + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + folder + u"/Dualpay.so\r\n"));
  ReplaceFile(folder + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  ReplaceFile(folder + u"/InpasDualConnectorProperty.ini"_s, "");
}

bool PlannedReturn(const PlannedCheck& check) { return check.kind == CheckKind::kReturn; }

// The deli counter's goods, weighed and labelled by its scale, at one version of its prices.
struct DeliGoods {
  int plu = 0;
  const char16_t* name;
  int64_t price = 0;  // kopecks a kilogram
};
std::vector<DeliGoods> Deli(int prices) {
  std::vector<DeliGoods> goods = {{1, u"Сёмга слабосолёная", 189000},
                                  {2, u"Сыр \"Маасдам\"", 119950},
                                  {3, u"Колбаса докторская", 64990},
                                  {4, u"Оливки; зелёные", 45000},
                                  {5, u"Салат #1 \"Оливье\"", 38900}};
  for (DeliGoods& item : goods) item.price += (prices * 137 * item.plu) % 20000;
  return goods;
}
constexpr char kScaleAddress[] = "10.0.0.21";

// The cloud service answers each document's first status request with "not yet".
QStringList CloudArguments(const TestCertificates& certificates, const QString& posts) {
  MakeFolders(posts);
  return certificates.MutualArguments() + QStringList{u"--record"_s, posts, u"--pending"_s, u"1"_s};
}

QString Differences(const QStringList& problems) {
  return problems.mid(0, 20).join(u'\n') + (problems.size() > 20 ? u"\n..."_s : QString());
}

}  // namespace

ShopDay::ShopDay(int operator_refusals)
    : till_folder_(TestPath(u"till"_s)),
      journal_folder_(TestPath(u"journal"_s)),
      operator_(u"stands/ofd/ofd_server.py"_s, {u"--refuse"_s, QString::number(operator_refusals)}),
      pinpad_(u"stands/pinpad/register_pinpad.py"_s),
      cloud_certificates_(u"cloud-certificates"_s),
      cloud_posts_(TestPath(u"stands/cloud-posts"_s)),
      cloud_(QString::fromUtf16(driver::onec::testing::kCloudStand),
             CloudArguments(cloud_certificates_, cloud_posts_)) {
  register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
    device.SetOFDServer(u"127.0.0.1"_s, static_cast<uint16_t>(operator_.Port()));
    device.SetOperatorPassword(30, kAdminPassword);
  });
  MakeTill(till_folder_);
  // The till trusts the cloud service's authority, gives up on an answer after a second, and has
  // the key under which the driver keeps its passwords.
  ProcessOptions till;
  till.environment = {{u"TILLON_CA_FILE"_s, cloud_certificates_.ca_file},
                      {u"TILLON_FISKORA_OD_TIMEOUT"_s, u"1"_s},
                      {u"TILLON_FISKORA_PASSWORD_KEY"_s, u"8c41d07e3a95b2f61e0d4c7a9b38e5f2"_s}};
  host_ = std::make_unique<TillHost>(QStringList{u"--shop"_s, MakeShop(TestPath(u"base"_s), journal_folder_)},
                                     till);
  host_->Attach("AddIn.Tallix", "till");

  // The driver relays the drive's documents to the operator, as its settings page would keep it.
  // It sends one document a round, then waits the poll period; the day rings checks a hundred
  // times faster than a shop, and its period, in whole seconds, is a shop's 30 s as fast: 0, the
  // rounds back to back. At 1 s the drive would hold most of a long day's documents at its end.
  host_->New("Addin.Fiskora", "settings");
  host_->Set("settings", "OFDEnabled", true);
  host_->Set("settings", "OFDPollPeriod", 0);
  host_->Set("settings", "SysAdminPassword", kAdminPassword);
  host_->Set("settings", "LogOn", true);
  host_->Set("settings", "ComLogFile", TestPath(u"logs/fiskora.log"_s).toStdString());
  host_->Call("settings", "SaveParams");
  host_->Free("settings");

  // The bank's desk builds its plug-ins as it connects, while the pin pad's is still off; the pin
  // pad's desk builds them at its first connection, with it on.
  register_port_ = register_.ServeTcp();
  host_->Attach("AddIn.Fiskora1C30", bank_desk_);
  device_ = ConnectDesk(bank_desk_);
  driver::WritePluginSettings(u"PinpadLurvikPlugin", [&](RegistryKey& key) {
    key.SetBool(u"Enabled", true);
    key.SetText(u"Host", u"127.0.0.1:"_s + QString::number(pinpad_.Port()));
    key.SetInteger(u"TransactionTimeout", 30000);
  });
  host_->Attach("AddIn.Fiskora1C30", pinpad_desk_);

  const QString sign_key = TestPath(u"cloud-sign.pem"_s);
  driver::onec::testing::MakeSignKey(sign_key, TestPath(u"cloud-sign.pub"_s));
  host_->Attach("AddIn.Fiskora1C30", cloud_desk_);
  for (const auto& [name, value] : std::vector<std::pair<std::string, Json>>{
           {"ODEnabled", true},
           {"ODServerURL", cloud_.Url(u"/api/v2").toStdString()},
           {"ODINN", QString::fromUtf16(driver::onec::testing::kCloudInn).toStdString()},
           {"ODGroup", "main"},
           {"ODCertFileName", cloud_certificates_.client_file.toStdString()},
           {"ODKeyFileName", cloud_certificates_.client_key_file.toStdString()},
           {"ODSignKeyFileName", sign_key.toStdString()},
           {"ODRetryCount", 5},
           {"ODRetryTimeout", 0}}) {
    if (host_->Call(cloud_desk_, "УстановитьПараметр", {name, value}) != true)
      throw Error(u"the cloud desk takes no "_s + QString::fromStdString(name));
  }
  const Json cloud = host_->Send({{"call", "Подключить"}, {"on", cloud_desk_}, {"args", {""}}});
  if (cloud.value("value", Json()) != true)
    throw Error(u"the cloud desk does not connect: "_s + QString::fromStdString(cloud.dump()));
  cloud_device_ = cloud["args"][0].get<std::string>();

  host_->New("TillonStand.ConnectorDesk", "desk");
  host_->Call("desk", "SetTerminals", {kTerminal});
  for (const DayCard& card : DayCards()) {
    host_->Call("desk", "AddCard",
                {card.pan.toStdString(), -1, false,
                 card.declined ? Json("ОТКАЗАНО: НЕДОСТАТОЧНО СРЕДСТВ") : Json({{"omitted", true}})});
  }
  host_->New("Tillon.LabelScalesStand", "scales");
  if (host_->Call("scales", "AddScale", {kScaleAddress}) != 1) throw Error(u"the label scale is not there"_s);
  host_->Send({{"on", "scales"}, {"call", "AclasDriver"}, {"as", "aclas"}});

  host_->New("Tendora.Trovin", "pos");
  if (host_->Call("pos", "Init", {till_folder_.toStdString()}) != 1)
    throw Error(u"the payment manager does not start"_s);
  host_->Set("pos", "PayType", 1);
  host_->Set("pos", "KKMNumber", 1);
}

ShopDay::~ShopDay() {
  if (!host_) return;
  host_->Send({{"call", "Done"}, {"on", "pos"}});
  host_->Send({{"call", "Отключить"}, {"on", cloud_desk_}, {"args", {cloud_device_}}});
  host_->Send({{"call", "Отключить"}, {"on", Kkt()}, {"args", {device_}}});
}

std::string ShopDay::ConnectDesk(const std::string& object) {
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, Json>>{{"ConnectionType", 6},
                                                 {"IPAddress", "127.0.0.1"},
                                                 {"TCPPort", register_port_},
                                                 {"Timeout", 2000},
                                                 {"AdminPassword", kAdminPassword}}) {
    if (host_->Call(object, "УстановитьПараметр", {name, value}) != true)
      throw Error(u"the driver takes no "_s + QString::fromStdString(name));
  }
  const Json opened = host_->Send({{"call", "Подключить"}, {"on", object}, {"args", {""}}});
  if (opened.value("value", Json()) != true)
    throw Error(u"the driver does not connect: "_s + QString::fromStdString(opened.dump()));
  return opened["args"][0].get<std::string>();
}

void ShopDay::Use(Desk desk) {
  if (desk == desk_) return;
  const Json closed = host_->Send({{"call", "Отключить"}, {"on", Kkt()}, {"args", {device_}}});
  if (closed.value("value", Json()) != true)
    problems_ << u"the driver does not disconnect: "_s + QString::fromStdString(closed.dump());
  desk_ = desk;
  device_ = ConnectDesk(Kkt());
}

Json ShopDay::PinpadState() {
  pinpad_.Process().Write("state\n");
  const std::optional<QByteArray> line =
      pinpad_.Process().ReadLine(Deadline::After(std::chrono::seconds(30)));
  if (!line) throw Error(u"the pin pad tells no state"_s);
  return Json::parse(line->toStdString());
}

void ShopDay::UploadScale(bool unreachable) {
  const auto make = [&](const std::string& type, const std::string& as) {
    host_->Send({{"on", "1c"}, {"call", "NewObject"}, {"args", {type}}, {"as", as}});
  };
  make("ТаблицаЗначений", "deli");
  host_->Send({{"on", "deli"}, {"get", "Колонки"}, {"as", "deli_columns"}});
  const std::vector<std::string> columns = {"Код",          "PLU",  "Наименование", "Цена",
                                            "СрокХранения", "Тара", "ВесовойТовар", "Секция"};
  for (const std::string& column : columns) host_->Call("deli_columns", "Добавить", {column});
  for (const DeliGoods& item : Deli(prices_)) {
    host_->Send({{"on", "deli"}, {"call", "Добавить"}, {"as", "deli_row"}});
    const std::vector<Json> values = {100 + item.plu,
                                      item.plu,
                                      QString::fromUtf16(item.name).toStdString(),
                                      {{"currency", Rubles(item.price).toStdString()}},
                                      3,
                                      0,
                                      true,
                                      1};
    for (size_t i = 0; i < columns.size(); ++i) host_->Set("deli_row", columns[i], values[i]);
  }
  make("Структура", "deli_data");
  host_->Call("deli_data", "Вставить", {"ТаблицаТоваров", {{"object", "deli"}}});
  make("Структура", "deli_settings");
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, Json>>{{"Наименование", "Весы гастронома"},
                                                 {"РаботатьАвтономно", false},
                                                 {"IPАдрес", kScaleAddress},
                                                 {"Разделитель", "#"},
                                                 {"ЛогическийНомер", 1},
                                                 {"ПутьФайлаТоваров", ""}})
    host_->Call("deli_settings", "Вставить", {key, value});

  if (unreachable) host_->Call("scales", "SetReachable", {1, false});
  const Json loaded = host_->Send(
      {{"on", "till"},
       {"call", "выполнитьзагрузкувесов"},
       {"args",
        {"ВесыAclas", {{"object", "aclas"}}, {{"object", "deli_settings"}}, {{"object", "deli_data"}}, ""}}});
  if (unreachable) host_->Call("scales", "SetReachable", {1, true});
  ++counts_.scale_uploads;
  const bool done = loaded.value("value", Json()) == true;
  const std::string error =
      loaded["args"][4].is_string() ? loaded["args"][4].get<std::string>() : std::string();
  if (done != error.empty())
    problems_ << u"the scale's upload is told %1 with the error \"%2\""_s.arg(done ? u"done"_s : u"failed"_s)
                     .arg(QString::fromStdString(error));
  if (done && unreachable) problems_ << u"an upload to a scale out of reach is told done"_s;
  scale_behind_ = !done;
  if (!done) {
    ++counts_.scale_failures;
    return;
  }
  if (const QString wrong = CompareScale(); !wrong.isEmpty())
    problems_ << u"the scale's upload is told done, and "_s + wrong;
}

QString ShopDay::CompareScale() {
  QStringList problems;
  if (scale_behind_) problems << u"scale: the last upload failed, and none came after it"_s;
  const std::vector<DeliGoods> deli = Deli(prices_);
  const int count = host_->Call("scales", "PluCount", {1}).get<int>();
  if (count != static_cast<int>(deli.size()))
    problems << u"scale: %1 goods, the deli counter %2"_s.arg(count).arg(deli.size());
  for (const DeliGoods& item : deli) {
    const Json name = host_->Call("scales", "PluField", {1, item.plu, "plu_name"});
    const Json price = host_->Call("scales", "PluField", {1, item.plu, "plu_price"});
    if (name != QString::fromUtf16(item.name).toStdString() || !price.is_object() ||
        Kopecks(QString::fromStdString(price.value("currency", ""))) != item.price)
      problems << u"scale: goods %1 is %2 at %3, the deli counter's %4 at %5"_s.arg(item.plu)
                      .arg(QString::fromStdString(name.dump()))
                      .arg(QString::fromStdString(price.dump()))
                      .arg(QString::fromUtf16(item.name))
                      .arg(Rubles(item.price));
  }
  return Differences(problems);
}

void ShopDay::Open() {
  first_document_ = register_.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
    return static_cast<uint32_t>(device.DriveDocuments().size());
  });
  const Json shift =
      host_->Send({{"call", "ОткрытьСмену"}, {"on", Kkt()}, {"args", {device_, kCashier, ""}}});
  if (shift.value("value", Json()) != true)
    throw Error(u"the shift does not open: "_s + QString::fromStdString(shift.dump()));
  const Json float_in = host_->Send({{"call", "НапечататьЧекВнесенияВыемки"},
                                     {"on", Kkt()},
                                     {"args", {device_, kCashier, static_cast<double>(kFloat) / 100}}});
  if (float_in.value("value", Json()) != true)
    throw Error(u"no float: "_s + QString::fromStdString(float_in.dump()));
  opening_cash_ =
      register_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.Cash(); });
  last_document_ = LastDocument();
  UploadScale(false);
}

void ShopDay::ArmFault(const PlannedCheck& check) {
  switch (check.fault) {
    case Fault::kNone:
    case Fault::kBankDecline: break;
    case Fault::kLinkLost:
      register_.Control(u"fault answer hangup skip="_s + QString::number(check.fault_point));
      break;
    case Fault::kLineNoise:
      register_.Control(u"fault answer damage skip=%1 byte=%2 mask=%3"_s.arg(check.fault_point)
                            .arg(check.fault_point % 5)
                            .arg(check.fault_error, 2, 16, QChar(u'0')));
      break;
    case Fault::kRegisterError:
      register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
        device.FailNext(check.fault_command, check.fault_error, check.fault_point);
      });
      break;
    case Fault::kRegisterRestart:
      register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
        device.FailAfter(check.fault_command, check.fault_error, check.fault_point);
      });
      break;
    case Fault::kBankOffline: host_->Call("desk", "SetFault", {kTerminal, "offline"}); break;
    case Fault::kBankSlipLost:
      host_->Call("desk", "SetFault", {kTerminal, check.fault_point == 0 ? "no_receipt" : "broken_receipt"});
      break;
    case Fault::kPadDecline: ArmPinpad("decline 4097"); break;
    case Fault::kPadLinkLost:
      ArmPinpad((check.fault_error == 0 ? "cut " : "cutanswer ") + QByteArray::number(check.fault_point));
      break;
    case Fault::kPadSlipLost: ArmPinpad("noslip"); break;
    case Fault::kCloudAnswerLost: ArmCloud(1); break;
  }
  if (check.fault != Fault::kNone) ++counts_.faults;
}

void ShopDay::DisarmBank() { host_->Call("desk", "SetFault", {kTerminal, ""}); }

void ShopDay::ArmCloud(int lost_answers) {
  cloud_.Process().Write("lose " + QByteArray::number(lost_answers) + "\n");
  if (cloud_.Process().ReadLine(Deadline::After(std::chrono::seconds(30))) != "ok")
    throw Error(u"the cloud service takes no fault"_s);
}

void ShopDay::ArmPinpad(const QByteArray& fault) {
  pinpad_.Process().Write(fault + "\n");
  PinpadState();  // answered once the pin pad has taken the fault
}

ShopDay::Payment ShopDay::PayByCard(int64_t amount, const QString& track, int check_number,
                                    const QString& auth_code, const QString& rrn) {
  host_->Set("pos", "Amount", amount);
  host_->Set("pos", "CardNumber", track.toStdString());
  host_->Set("pos", "CheckNumber", check_number);
  host_->Set("pos", "AuthCode", auth_code.toStdString());
  host_->Set("pos", "RRN", rrn.toStdString());
  Payment payment;
  payment.paid = host_->Call("pos", "Pay") == 1;
  if (payment.paid) {
    payment.auth_code = QString::fromStdString(host_->Get("pos", "AuthCode").get<std::string>());
    payment.rrn = QString::fromStdString(host_->Get("pos", "RRN").get<std::string>());
  }
  return payment;
}

QString ShopDay::Package(const PlannedCheck& check, bool is_return, const RungCheck& money) const {
  std::string xml =
      "<CheckPackage><Parameters CashierName=\"Иванова\" CashierINN=\"770000000001\" OperationType=\"";
  xml += is_return ? "2" : "1";
  xml += "\" TaxationSystem=\"0\"/><Positions>";
  const char* method = check.kind == CheckKind::kPrepayment ? "1" : "4";
  for (const Line& line : check.lines) {
    if (line.struck_out) continue;
    xml += "<FiscalString Name=\"" + Xml(line.name) + "\" Quantity=\"" + std::to_string(line.quantity) +
           "\" PriceWithDiscount=\"" + Rubles(line.price).toStdString() + "\" AmountWithDiscount=\"" +
           Rubles(line.Amount()).toStdString() + "\" DiscountAmount=\"0\" VATRate=\"none\" PaymentMethod=\"" +
           method + "\" CalculationSubject=\"1\"";
    if (!line.marking_code.isEmpty())
      xml += " MarkingCode=\"" + line.marking_code.toLatin1().toBase64().toStdString() + "\"";
    xml += "/>";
  }
  // A customer who pays all in cash hands over round notes and takes the change.
  int64_t tendered = std::abs(money.cash);
  if (!is_return && money.card == 0 && money.prepaid == 0 && !money.in_cloud)
    tendered = (tendered + 9999) / 10000 * 10000;
  xml += "</Positions><Payments Cash=\"" + Rubles(tendered).toStdString() + "\" ElectronicPayment=\"" +
         Rubles(std::abs(money.card)).toStdString() + "\" PrePayment=\"" +
         Rubles(money.prepaid).toStdString() + "\" PostPayment=\"0\" Barter=\"0\"/></CheckPackage>";
  return QString::fromStdString(xml);
}

bool ShopDay::CheckMarkingCodes(const PlannedCheck& check) {
  for (const Line& line : check.lines) {
    if (line.marking_code.isEmpty() || line.struck_out) continue;
    const std::string guid = "{" + std::to_string(check.index) + "}";
    const std::string request = "<RequestKM GUID=\"" + guid + "\" MarkingCode=\"" +
                                line.marking_code.toLatin1().toBase64().toStdString() +
                                "\" PlannedStatus=\"" + (PlannedReturn(check) ? "3" : "1") + "\"/>";
    if (host_->Send({{"call", "ЗапросКМ"}, {"on", Kkt()}, {"args", {device_, request, ""}}})
            .value("value", Json()) != true)
      return false;
    if (host_->Send({{"call", "ПолучитьРезультатыЗапросаКМ"}, {"on", Kkt()}, {"args", {device_, "", 0}}})
            .value("value", Json()) != true)
      return false;
    if (host_->Call(Kkt(), "ПодтвердитьКМ", {device_, guid, 0}) != true) return false;
  }
  return true;
}

uint32_t ShopDay::LastDocument() {
  // The link may still be down for a moment after a fault: the cashier asks again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const Json status =
        host_->Send({{"call", "ПолучитьТекущееСостояние"}, {"on", Kkt()}, {"args", {device_, kCashier, ""}}});
    if (status.value("value", Json()) == true)
      return Attribute(QString::fromStdString(status["args"][2].get<std::string>()), u"CheckNumber").toUInt();
  }
  throw Error(u"the register gives no status"_s);
}

ShopDay::Told ShopDay::RegisterReceipt(const QString& package, RungCheck& rung) {
  const Json answer = host_->Send(
      {{"call", "СформироватьЧек"}, {"on", Kkt()}, {"args", {device_, false, package.toStdString(), ""}}});
  if (answer.value("value", Json()) == true) {
    const QString output = QString::fromStdString(answer["args"][3].get<std::string>());
    rung.document = Attribute(output, u"CheckNumber").toUInt();
    rung.fiscal_sign = Attribute(output, u"FiscalSign");
    last_document_ = rung.document;
    return Told::kDone;
  }
  // Refused, or not known: the drive's last document tells whether the receipt was made.
  const uint32_t last = LastDocument();
  const bool made = last > last_document_;
  last_document_ = last;
  if (!made) return Told::kRefused;
  rung.document = last;
  return Told::kRecovered;
}

ShopDay::Told ShopDay::RegisterInCloud(const QString& package, RungCheck& rung) {
  const Json answer = host_->Send({{"call", "СформироватьЧек"},
                                   {"on", cloud_desk_},
                                   {"args", {cloud_device_, false, package.toStdString(), ""}}});
  if (answer.value("value", Json()) != true) return Told::kRefused;
  const QString output = QString::fromStdString(answer["args"][3].get<std::string>());
  rung.document = Attribute(output, u"CheckNumber").toUInt();
  rung.fiscal_sign = Attribute(output, u"FiscalSign");
  return Told::kDone;
}

void ShopDay::Journal(const PlannedCheck& check, const RungCheck& rung) {
  const auto write = [&](int type, const QString& goods, int section, int64_t price, int quantity,
                         int64_t sum) {
    // The day's customers come every three seconds from eight o'clock: ten thousand fit in one day.
    const int second = 8 * 3600 + check.index * 3;
    const DateTime moment = DateTime::Make(2026, 12, 29, second / 3600, second / 60 % 60, second % 60);
    host_->Send({{"on", "1c"},
                 {"call", "NewObject"},
                 {"args",
                  {"Структура",
                   "код,дататранзакции,типтранзакции,номерпос,номерчека,кодкассира,кодтовара,секция,цена",
                   ++journal_code_,
                   {{"date", moment.Format(u"yyyy-mm-ddThh:nn:ss").toStdString()}},
                   type,
                   rung.in_cloud ? kCloudDesk : kRegisterDesk,
                   rung.document,
                   7,
                   goods.toStdString(),
                   section,
                   {{"currency", Rubles(price).toStdString()}}}},
                 {"as", "transaction"}});
    host_->Call("transaction", "Вставить", {"количество", quantity});
    host_->Call("transaction", "Вставить", {"сумма", {{"currency", Rubles(sum).toStdString()}}});
    host_->Call("till", "добавитьтранзакциювжурнал", {{{"object", "transaction"}}});
  };
  for (const Line& line : check.lines) {
    const int type = rung.is_return ? kReturnLine : kSaleLine;
    write(type, line.name, 1, line.price, line.quantity, line.Amount());
    if (line.struck_out) write(kStornoLine, line.name, 1, line.price, line.quantity, line.Amount());
  }
  if (rung.cash != 0) write(kPayment, {}, kCashPaid, 0, 1, rung.cash);
  if (rung.card != 0) write(kPayment, rung.rrn, rung.by_pinpad ? kPinpadPaid : kCardPaid, 0, 1, rung.card);
  if (rung.prepaid != 0) write(kPayment, {}, kPrepaid, 0, 1, rung.prepaid);
  write(kClosed, rung.fiscal_sign, 0, 0, 1, rung.is_return ? -rung.total : rung.total);
}

void ShopDay::Ring(const PlannedCheck& check) {
  // What the operator's server has told so far, taken as it comes: its output would otherwise fill
  // the pipe in a long day and hold the server up.
  TakeOperatorLines(Deadline::After(std::chrono::milliseconds(0)));
  // The deli counter's new prices go to its scale, and an upload that failed is made again.
  if (check.new_prices) ++prices_;
  if (check.new_prices || scale_behind_) UploadScale(check.scale_unreachable);

  const bool is_return = PlannedReturn(check);
  const RungCheck* partner = nullptr;
  if (check.of_check >= 0) {
    const auto found = rung_.find(check.of_check);
    if (found == rung_.end() ||
        (check.kind == CheckKind::kSettlement && !prepayments_.contains(check.of_check))) {
      ++counts_.not_made;
      return;
    }
    partner = &found->second;
  }
  RungCheck planned;
  planned.index = check.index;
  planned.is_return = is_return;
  for (const Line& line : check.lines) {
    if (!line.struck_out) planned.total += line.Amount();
  }
  if (check.kind == CheckKind::kSettlement) planned.prepaid = prepayments_[check.of_check];
  // The pin pad's plug-in takes the card part of sales only: what a sale paid on it comes back in
  // cash.
  int64_t card = !is_return ? check.card : partner->by_pinpad ? 0 : -partner->card;
  const QString& track = check.card_number;
  const bool by_pinpad = check.kind == CheckKind::kPinpad;
  // A web order comes back where it was fiscalised.
  const bool in_cloud = is_return ? partner->in_cloud : check.kind == CheckKind::kCloud;
  planned.in_cloud = in_cloud;
  if (!in_cloud) Use(by_pinpad ? Desk::kPinpad : Desk::kBank);

  ArmFault(check);
  // A fault that the check never reached is not left for the next customer.
  const ScopeGuard disarm([&] {
    try {
      if (check.fault == Fault::kPadDecline || check.fault == Fault::kPadLinkLost ||
          check.fault == Fault::kPadSlipLost)
        ArmPinpad("clear");
      if (check.fault == Fault::kCloudAnswerLost) ArmCloud(0);
    } catch (const std::exception& error) {
      problems_ << u"check %1: a stand takes no fault: %2"_s.arg(check.index).arg(ErrorText(error));
    }
  });
  for (int attempt = 0; attempt < 2; ++attempt) {
    RungCheck rung = planned;
    Payment payment;
    if (card != 0 && by_pinpad) {
      // The driver's plug-in charges the card as the receipt closes, and gives it back when the
      // receipt is cancelled instead.
      rung.card = card;
      rung.by_pinpad = true;
    } else if (card != 0) {
      payment = is_return ? PayByCard(card, track, check.index, partner->auth_code, partner->rrn)
                          : PayByCard(card, track, check.index);
      if (payment.paid) {
        rung.card = card;
        rung.rrn = payment.rrn;
        rung.auth_code = payment.auth_code;
      } else {
        ++counts_.paid_in_cash_instead;
      }
      DisarmBank();
    }
    const int64_t in_cash = rung.total - std::abs(rung.card) - rung.prepaid;
    rung.cash = is_return ? -in_cash : in_cash;
    Told told = Told::kRefused;
    if (in_cloud) {
      told = RegisterInCloud(Package(check, is_return, rung), rung);
    } else if (CheckMarkingCodes(check)) {
      told = RegisterReceipt(Package(check, is_return, rung), rung);
    }
    if (told != Told::kRefused) {
      if (told == Told::kRecovered) ++counts_.recovered;
      Journal(check, rung);
      rung_[check.index] = rung;
      if (check.kind == CheckKind::kPrepayment) prepayments_[check.index] = rung.total;
      if (check.kind == CheckKind::kSettlement) prepayments_.erase(check.of_check);
      ++counts_.rung;
      return;
    }
    // The pin pad declined: the customer pays cash.
    if (by_pinpad && card != 0 && check.fault == Fault::kPadDecline && attempt == 0) {
      card = 0;
      ++counts_.paid_in_cash_instead;
    }
    // No receipt: what the card paid goes back before the customer tries again or leaves.
    if (payment.paid) {
      const Payment undone = is_return ? PayByCard(-card, track, check.index)
                                       : PayByCard(-card, track, check.index, payment.auth_code, payment.rrn);
      if (!undone.paid)
        problems_ << u"check %1: the card operation of a refused receipt was not undone"_s.arg(check.index);
    }
    if (attempt == 0) ++counts_.retried;
  }
  ++counts_.abandoned;
}

void ShopDay::Close() {
  if (scale_behind_) UploadScale(false);
  bank_ = Json::parse(host_->Call("desk", "State").get<std::string>());
  if (host_->Call("pos", "CloseDay") != 1)
    problems_ << u"the bank's day does not close: "_s +
                     QString::fromStdString(host_->Get("pos", "LastErrorMsg").get<std::string>());
  const Json settled = Json::parse(host_->Call("desk", "State").get<std::string>());
  for (const Json& terminal : settled["terminals"]) {
    if (terminal.contains("settlements") && !terminal["settlements"].empty())
      settlement_ = terminal["settlements"].back();
  }
  register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
    before_z_ = {.sales = device.ShiftTotal(0),
                 .returns = device.ShiftTotal(2),
                 .cash = device.Cash(),
                 .receipts = device.ShiftReceipts()};
  });
  const Json shift =
      host_->Send({{"call", "ЗакрытьСмену"}, {"on", Kkt()}, {"args", {device_, kCashier, ""}}});
  if (shift.value("value", Json()) != true)
    problems_ << u"the shift does not close: "_s + QString::fromStdString(shift.dump());

  // The operator has the day once every document has left the drive and been told.
  const auto documents = register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
    std::set<uint32_t> numbers;
    for (const auto& document : device.DriveDocuments()) {
      if (document.number > first_document_) numbers.insert(document.number);
    }
    return numbers;
  });
  // The driver relays one document a round, so what the drive still holds takes as long as it
  // takes: the wait goes on while documents keep coming, and ends when none has come for longer
  // than any one round may take.
  QElapsedTimer waited;
  waited.start();
  const int backlog = register_.With(
      [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.UnsentDocuments(); });
  Deadline deadline = Deadline::After(kOperatorRound);
  while (!std::ranges::includes(std::views::keys(operator_documents_), documents) && !deadline.Passed()) {
    if (TakeOperatorLines(deadline) > 0) deadline = Deadline::After(kOperatorRound);
  }
  // The server tells of a document before its acknowledgement reaches the drive.
  while (!deadline.Passed() && register_.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
    return device.UnsentDocuments();
  }) != 0)
    Sleep(std::chrono::milliseconds(10));
  counts_.operator_backlog = backlog;
  counts_.operator_wait_ms = waited.elapsed();
}

int ShopDay::TakeOperatorLines(Deadline deadline) {
  int documents = 0;
  // The first line may be waited for; those behind it are taken as far as they have come.
  for (std::optional<QByteArray> line = operator_.Process().ReadLine(deadline); line;
       line = operator_.Process().ReadLine(Deadline::After(std::chrono::milliseconds(0)))) {
    const QList<QByteArray> words = line->split(' ');
    if (words.size() == 3 && words[0] == "document") {
      ++operator_documents_[words[1].toUInt()];
      ++documents;
    }
  }
  return documents;
}

namespace {

// One check as the journal's lines give it.
struct JournalCheck {
  bool is_return = false;
  int64_t goods = 0;            // the lines, less those struck out
  std::map<int, int64_t> paid;  // by kind of payment
  int64_t Paid(int kind) const {
    const auto found = paid.find(kind);
    return found == paid.end() ? 0 : found->second;
  }
  int64_t closed = 0;  // the closing line's total
  QString fiscal_sign;
  QString rrn;
};

// The journal's checks by their desk and document number.
using JournalKey = std::pair<int, uint32_t>;

std::map<JournalKey, JournalCheck> ReadJournal(const QString& folder, QStringList& problems) {
  std::map<JournalKey, JournalCheck> checks;
  for (const QString& name : QDir(folder).entryList({u"*.log"_s}, QDir::Files, QDir::Name)) {
    for (const QString& line :
         QString::fromUtf8(ReadFile(folder + u'/' + name)).split(u"\r\n"_s, Qt::SkipEmptyParts)) {
      const QStringList fields = line.split(u';');
      if (fields.size() != 13) {
        problems << u"journal: a line of %1 fields: %2"_s.arg(fields.size()).arg(line);
        continue;
      }
      JournalCheck& check = checks[{fields[4].toInt(), fields[5].toUInt()}];
      const int type = fields[3].toInt();
      const int64_t sum = Kopecks(fields[11]);
      switch (type) {
        case kSaleLine: check.goods += sum; break;
        case kReturnLine:
          check.goods += sum;
          check.is_return = true;
          break;
        case kStornoLine: check.goods -= sum; break;
        case kPayment:
          check.paid[fields[8].toInt()] += sum;
          if (fields[8].toInt() == kCardPaid) check.rrn = fields[7];
          break;
        case kClosed:
          check.closed = sum;
          check.fiscal_sign = fields[7];
          break;
        default: problems << u"journal: a transaction of type %1"_s.arg(type);
      }
    }
  }
  return checks;
}

// The checks of one desk of the journal, by document number.
std::map<uint32_t, JournalCheck> DeskChecks(const std::map<JournalKey, JournalCheck>& journal, int desk) {
  std::map<uint32_t, JournalCheck> checks;
  for (const auto& [key, check] : journal) {
    if (key.first == desk) checks.emplace(key.second, check);
  }
  return checks;
}

}  // namespace

QString ShopDay::CompareJournal() const {
  QStringList problems;
  const std::map<JournalKey, JournalCheck> journal = ReadJournal(journal_folder_, problems);
  if (journal.size() != rung_.size())
    problems << u"journal: %1 checks, the cashier rang %2"_s.arg(journal.size()).arg(rung_.size());
  for (const auto& [index, rung] : rung_) {
    const auto found = journal.find({rung.in_cloud ? kCloudDesk : kRegisterDesk, rung.document});
    if (found == journal.end()) {
      problems << u"journal: no check of document %1 (check %2)"_s.arg(rung.document).arg(index);
      continue;
    }
    const JournalCheck& check = found->second;
    const int64_t sign = rung.is_return ? -1 : 1;
    if (check.is_return != rung.is_return || check.goods != rung.total || check.closed != sign * rung.total ||
        check.paid.contains(kCashPaid) != (rung.cash != 0) || check.Paid(kCashPaid) != rung.cash ||
        check.Paid(rung.by_pinpad ? kPinpadPaid : kCardPaid) != rung.card ||
        check.Paid(rung.by_pinpad ? kCardPaid : kPinpadPaid) != 0 || check.Paid(kPrepaid) != rung.prepaid ||
        check.fiscal_sign != rung.fiscal_sign || check.rrn != rung.rrn)
      problems
          << u"journal: document %1 (check %2) reads %3 %4 cash %5 card %6 prepaid %7, was %8 cash %9 card %10"_s
                 .arg(rung.document)
                 .arg(index)
                 .arg(check.is_return ? u"return"_s : u"sale"_s)
                 .arg(check.goods)
                 .arg(check.Paid(kCashPaid))
                 .arg(check.Paid(kCardPaid))
                 .arg(check.Paid(kPrepaid))
                 .arg(rung.total)
                 .arg(rung.cash)
                 .arg(rung.card);
  }
  return Differences(problems);
}

QString ShopDay::CompareRegister() {
  QStringList problems;
  const std::map<uint32_t, JournalCheck> journal =
      DeskChecks(ReadJournal(journal_folder_, problems), kRegisterDesk);
  RegisterTotals expected;
  for (const auto& [document, check] : journal) {
    (check.is_return ? expected.returns : expected.sales) += check.goods;
    expected.cash += check.Paid(kCashPaid);
  }
  expected.receipts = static_cast<int>(journal.size());
  const auto expect = [&](const char* what, int64_t seen, int64_t wanted) {
    if (seen != wanted)
      problems << u"register: %1 %2, the journal %3"_s.arg(QString::fromLatin1(what)).arg(seen).arg(wanted);
  };
  expect("sales", before_z_.sales, expected.sales);
  expect("returns", before_z_.returns, expected.returns);
  expect("cash taken", before_z_.cash - opening_cash_, expected.cash);
  expect("receipts", before_z_.receipts, expected.receipts);
  return Differences(problems);
}

QString ShopDay::CompareDrive() {
  QStringList problems;
  const std::map<uint32_t, JournalCheck> journal =
      DeskChecks(ReadJournal(journal_folder_, problems), kRegisterDesk);
  register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
    std::set<uint32_t> seen;
    for (const auto& document : device.DriveDocuments()) {
      if (document.number <= first_document_ || document.type != 3) continue;
      seen.insert(document.number);
      const auto found = journal.find(document.number);
      if (found == journal.end()) {
        problems << u"drive: receipt %1 of %2 is in no check of the journal"_s.arg(document.number)
                        .arg(document.sum);
        continue;
      }
      const JournalCheck& check = found->second;
      const int64_t cash = TagValue(document.tlv, 1031), card = TagValue(document.tlv, 1081),
                    prepaid = TagValue(document.tlv, 1215);
      const int64_t card_paid = check.Paid(kCardPaid) + check.Paid(kPinpadPaid);
      if (document.operation != (check.is_return ? 2 : 1) || document.sum != check.goods ||
          cash != std::abs(check.Paid(kCashPaid)) || card != std::abs(card_paid) ||
          prepaid != check.Paid(kPrepaid) ||
          (!check.fiscal_sign.isEmpty() && check.fiscal_sign != QString::number(document.sign)))
        problems
            << u"drive: receipt %1 is operation %2 of %3 cash %4 card %5 prepaid %6 sign %7; the journal has %8 "
               u"cash %9 card %10 prepaid %11 sign %12"_s.arg(document.number)
                   .arg(document.operation)
                   .arg(document.sum)
                   .arg(cash)
                   .arg(card)
                   .arg(prepaid)
                   .arg(document.sign)
                   .arg(check.goods)
                   .arg(check.Paid(kCashPaid))
                   .arg(card_paid)
                   .arg(check.Paid(kPrepaid))
                   .arg(check.fiscal_sign);
    }
    for (const auto& [document, check] : journal) {
      if (!seen.contains(document))
        problems << u"drive: no receipt %1 for the journal's check"_s.arg(document);
    }
  });
  return Differences(problems);
}

QString ShopDay::CompareOperator() {
  QStringList problems;
  register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
    if (device.UnsentDocuments() != 0)
      problems << u"operator: %1 documents never left the drive"_s.arg(device.UnsentDocuments());
    for (const auto& document : device.DriveDocuments()) {
      if (document.number > first_document_ && !operator_documents_.contains(document.number))
        problems
            << u"operator: document %1 of type %2 never arrived"_s.arg(document.number).arg(document.type);
    }
    for (const auto& [number, times] : operator_documents_) {
      if (number > device.DriveDocuments().size())
        problems << u"operator: document %1 is not the drive's"_s.arg(number);
    }
  });
  return Differences(problems);
}

QString ShopDay::CompareBank() {
  QStringList problems;
  const std::map<JournalKey, JournalCheck> journal = ReadJournal(journal_folder_, problems);
  std::map<std::string, int64_t> bank;  // the signed amount of each reference number
  int64_t paid = 0, returned = 0;
  for (const Json& terminal : bank_["terminals"]) {
    for (const Json& transaction : terminal["transactions"]) {
      const int64_t amount = transaction["amount"].get<int64_t>();
      const bool payment = transaction["op"] == 1;
      bank[transaction["rrn"].get<std::string>()] = payment ? amount : -amount;
      (payment ? paid : returned) += amount;
    }
  }
  int64_t card = 0;
  for (const auto& [document, check] : journal) {
    if (!check.paid.contains(kCardPaid)) continue;
    card += check.paid.at(kCardPaid);
    const auto found = bank.find(check.rrn.toStdString());
    if (found == bank.end() || found->second != check.paid.at(kCardPaid))
      problems << u"bank: the card line %1 of document %2 of desk %3 is %4 at the bank"_s
                      .arg(check.paid.at(kCardPaid))
                      .arg(document.second)
                      .arg(document.first)
                      .arg(found == bank.end() ? u"nothing"_s : QString::number(found->second));
  }
  if (paid - returned != card)
    problems << u"bank: %1 paid less %2 returned, the journal's cards %3"_s.arg(paid).arg(returned).arg(card);
  if (settlement_.is_null() || settlement_["paid"].get<int64_t>() != paid ||
      settlement_["returned"].get<int64_t>() != returned)
    problems << u"bank: the settlement %1 differs from the batch"_s.arg(
        QString::fromStdString(settlement_.dump()));
  return Differences(problems);
}

QString ShopDay::CompareCloud() {
  QStringList problems;
  const std::map<uint32_t, JournalCheck> journal =
      DeskChecks(ReadJournal(journal_folder_, problems), kCloudDesk);
  // The service numbers the documents in the order it took them, from 1.
  uint32_t number = 1;
  for (;; ++number) {
    const std::optional<QByteArray> body =
        TryReadFile(cloud_posts_ + u'/' + QString::number(number) + u".body"_s);
    if (!body) break;
    const Json content = Json::parse(body->toStdString())["content"];
    int64_t goods = 0;
    for (const Json& position : content["positions"])
      goods += std::llround(position["quantity"].get<double>() * position["price"].get<double>() * 100);
    std::map<int, int64_t> paid;
    for (const Json& payment : content["checkClose"]["payments"])
      paid[payment["type"].get<int>()] += std::llround(payment["amount"].get<double>() * 100);
    const bool is_return = content["type"] == "2" || content["type"] == 2;
    const auto found = journal.find(number);
    if (found == journal.end()) {
      problems << u"cloud: document %1 of %2 is in no check of the journal"_s.arg(number).arg(goods);
      continue;
    }
    const JournalCheck& check = found->second;
    const int64_t sign = is_return ? -1 : 1;
    if (check.is_return != is_return || check.goods != goods || sign * paid[1] != check.Paid(kCashPaid) ||
        sign * paid[2] != check.Paid(kCardPaid) || check.fiscal_sign != QString::number(1000000000 + number))
      problems
          << u"cloud: document %1 is %2 of %3 cash %4 card %5; the journal has %6 cash %7 card %8 sign %9"_s
                 .arg(number)
                 .arg(is_return ? u"a return"_s : u"a sale"_s)
                 .arg(goods)
                 .arg(paid[1])
                 .arg(paid[2])
                 .arg(check.goods)
                 .arg(check.Paid(kCashPaid))
                 .arg(check.Paid(kCardPaid))
                 .arg(check.fiscal_sign);
  }
  for (const auto& [document, check] : journal) {
    if (document >= number) problems << u"cloud: no document %1 for the journal's check"_s.arg(document);
  }
  return Differences(problems);
}

QString ShopDay::ComparePinpad() {
  QStringList problems;
  const std::map<JournalKey, JournalCheck> journal = ReadJournal(journal_folder_, problems);
  int64_t card = 0;
  for (const auto& [document, check] : journal) card += check.Paid(kPinpadPaid);
  const Json state = PinpadState();
  const int64_t charged = state["charged"].get<int64_t>(), refunded = state["refunded"].get<int64_t>();
  if (charged - refunded != card)
    problems << u"pin pad: %1 charged less %2 refunded, the journal's pin-pad lines %3"_s.arg(charged)
                    .arg(refunded)
                    .arg(card);
  if (const std::optional<driver::TPinpadOperation> kept = driver::TPinpadOperation::Load())
    problems << u"pin pad: the driver still keeps an operation of %1 for receipt %2"_s
                    .arg(kept->sum.ToFixed(2, u'.'))
                    .arg(kept->receipt);
  return Differences(problems);
}

int ShopDay::TillProcess() const { return host_->Process().Id(); }

ProcessFigures ShopDay::TillFigures() const {
  const QString process = u"/proc/%1"_s.arg(TillProcess());
  ProcessFigures figures;
  for (const QString& line : QString::fromLatin1(ReadFile(process + u"/status"_s)).split(u'\n')) {
    if (line.startsWith(u"VmRSS:")) figures.rss_kib = line.mid(6).trimmed().section(u' ', 0, 0).toLongLong();
  }
  figures.descriptors = static_cast<int>(
      QDir(process + u"/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
  return figures;
}

QStringList ShopDay::SecretsWritten() const {
  QByteArray bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((kAdminPassword >> (8 * i)) & 0xFF);
  std::vector<QString> secrets = {QString::number(kAdminPassword), QString::fromLatin1(bytes.toHex(' ')),
                                  QString::fromLatin1(bytes.toHex())};
  for (const DayCard& card : DayCards()) secrets.push_back(card.pan);
  // The stands' own files are the bank's and the register's books, not the till's; the registry is
  // where the driver keeps its settings, passwords among them, in a file of mode 0600.
  QStringList found = FindPlanted(TestPath(), secrets, {u"stands"_s, u"registry"_s});
  if (!QFile::exists(TestPath(u"logs/fiskora.log"_s))) found << u"logs/fiskora.log: not written"_s;
  return found;
}

}  // namespace tillon::day
