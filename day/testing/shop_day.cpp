// The till and the stands around it made ready for the day, the shift opened with its float and
// closed with the bank's day, the wait for the operator to have every document, and the till's own
// figures.
#include "day/testing/shop_day.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "day/testing/shop_terms.h"
#include "driver/equipment1c/tests/cloud_stand.h"
#include "driver/plugins/common/plugin_settings.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/planted.h"
#include "platform/testing/testing.h"

namespace tillon::day {
namespace {

constexpr int64_t kFloat = 10000000;  // 100,000.00 in the drawer at the start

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

// The cloud service answers each document's first status request with "not yet".
QStringList CloudArguments(const TestCertificates& certificates, const QString& posts) {
  MakeFolders(posts);
  return certificates.MutualArguments() + QStringList{u"--record"_s, posts, u"--pending"_s, u"1"_s};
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
  // The till still runs: a roll-over of the log may stand between its rename and the new file.
  if (!QFile::exists(TestPath(u"logs/fiskora.log"_s)) && !QFile::exists(TestPath(u"logs/fiskora.log.1"_s)))
    found << u"logs/fiskora.log: not written"_s;
  return found;
}

}  // namespace tillon::day
