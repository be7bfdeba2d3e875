// The driver's log at its fullest through a day's sale on the register stand: the passwords and
// keys that the till gives the driver never reach the log, in any form it writes.
#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/testing/planted.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// A number as the driver and its log may write it: in decimal, and as the four bytes of a command
// frame, low byte first, in hexadecimal of either case.
std::vector<QString> Forms(uint32_t password) {
  QByteArray bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((password >> (8 * i)) & 0xFF);
  return {QString::number(password), QString::fromLatin1(bytes.toHex(' ')),
          QString::fromLatin1(bytes.toHex(' ').toUpper()), QString::fromLatin1(bytes.toHex()),
          QString::fromLatin1(bytes.toHex().toUpper())};
}

class LoudDriverRoad : public testing::Test {
 protected:
  // The operator's password, the administrator's and the others that the driver keeps; none of
  // their bytes is 2A, which is what the log shows in a password's place.
  static constexpr uint32_t kPassword = 73914026;
  static constexpr std::pair<const char*, uint32_t> kOtherPasswords[] = {{"SysAdminPassword", 62839105},
                                                                         {"SCPassword", 58203917},
                                                                         {"NewPasswordTI", 46172039},
                                                                         {"CashControlPassword", 91827364}};
  static constexpr std::pair<const char*, const char*> kKeys[] = {
      {"MCScannerKeyHex", "5EC7E7A1B2C3D4E5F60718293A4B5C6D"}, {"Token", "tok-8f3c2d1e9b7a6f54"}};

  explicit LoudDriverRoad(stand::LinkProtocol protocol = stand::LinkProtocol::kV1)
      : stand_({.protocol = protocol}) {
    stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
      device.SetOperatorPassword(30, kPassword);
    });
    MakeFolders(TestPath(u"logs"_s));
    host_.New("Addin.Fiskora", "d");
    host_.Set("d", "LogOn", true);
    host_.Set("d", "ComLogFile", TestPath(u"logs/fiskora.log"_s).toStdString());
    host_.Set("d", "ConnectionType", 6);
    host_.Set("d", "IPAddress", "127.0.0.1");
    host_.Set("d", "TCPPort", stand_.ServeTcp());
    host_.Set("d", "ProtocolType", protocol == stand::LinkProtocol::kV2 ? 1 : 0);
    host_.Set("d", "Timeout", 2000);
    host_.Set("d", "Password", kPassword);
    for (const auto& [name, value] : kOtherPasswords) host_.Set("d", name, value);
    for (const auto& [name, value] : kKeys) host_.Set("d", name, value);
  }

  void Run(const std::string& method) {
    EXPECT_EQ(host_.Call("d", method), 0) << method << ": " << host_.Get("d", "ResultCodeDescription");
  }
  void Money(const std::string& name, const char* sum) { host_.Set("d", name, Json{{"currency", sum}}); }

  stand::RegisterStand stand_;
  // The installation's key, under which the saved settings keep their passwords.
  TillHost host_{
      {}, {.environment = {{u"TILLON_FISKORA_PASSWORD_KEY"_s, u"5f0e3a9c21b84d7765a1c0de9b3f4e12"_s}}}};
};

TEST_F(LoudDriverRoad, NoPasswordOrKeyReachesTheLog) {
  Run("Connect");
  Money("Summ1", "1000.00");
  Run("CashIncome");
  host_.Set("d", "Quantity", 1.5);
  Money("Price", "84.90");
  host_.Set("d", "Department", 1);
  host_.Set("d", "StringForPrinting", "Хлеб");
  Run("Sale");
  Money("Summ1", "300.00");
  host_.Set("d", "StringForPrinting", "");
  Run("CloseCheck");
  Run("PrintReportWithoutCleaning");
  Run("PrintReportWithCleaning");
  // What the client reads back of its passwords is its own business; it is no log.
  EXPECT_EQ(host_.Get("d", "Password"), kPassword);
  Run("Disconnect");
  EXPECT_EQ(host_.Finish(), 0);

  const QByteArray log = ReadFile(TestPath(u"logs/fiskora.log"_s));
  EXPECT_TRUE(log.contains("CloseCheck")) << "the log took the whole road";
  std::vector<QString> secrets = Forms(kPassword);
  for (const auto& [name, value] : kOtherPasswords) secrets.push_back(QString::number(value));
  for (const auto& [name, value] : kKeys) secrets.push_back(QString::fromLatin1(value));
  EXPECT_THAT(FindPlanted(TestPath(), secrets), testing::IsEmpty());
  // The search does find what the log holds, a frame among it.
  EXPECT_THAT(FindPlanted(TestPath(), {u"02 01 FC FD"_s}),
              testing::Contains(u"logs/fiskora.log: 02 01 FC FD (as it stands)"_s));
}

// A password that the client writes into the register's table of operators' passwords travels as
// a table field's value, and is no more to be logged than the password of a command.
TEST_F(LoudDriverRoad, APasswordWrittenIntoTheTableReachesNoLog) {
  constexpr uint32_t kNewPassword = 37162948;
  Run("Connect");
  host_.Set("d", "TableNumber", 2);
  host_.Set("d", "RowNumber", 1);
  host_.Set("d", "FieldNumber", 1);
  Run("GetFieldStruct");
  host_.Set("d", "ValueOfFieldInteger", kNewPassword);
  Run("WriteTable");
  // The name of an operator, in the same table, is no secret and shows.
  host_.Set("d", "FieldNumber", 2);
  Run("GetFieldStruct");
  host_.Set("d", "ValueOfFieldString", "Петрова");
  Run("WriteTable");
  Run("Disconnect");
  EXPECT_EQ(host_.Finish(), 0);

  const QByteArray written = stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
    return device.FindTable(2)->cells[0][0].value;
  });
  EXPECT_EQ(written, QByteArray::fromHex(Forms(kNewPassword)[3].toLatin1())) << "the password was written";
  EXPECT_THAT(FindPlanted(TestPath(), Forms(kNewPassword)), testing::IsEmpty());
  EXPECT_THAT(FindPlanted(TestPath(), {u"Петрова"_s}), testing::Not(testing::IsEmpty()));
}

// The tax inspector's password that a fiscal-memory report was sent with is what the driver gives
// back as the password entered, whether the register took it or not. It is kept in memory only:
// neither the saved settings nor the log hold it, in any form.
TEST_F(LoudDriverRoad, TheTaxInspectorsPasswordIsReadBackAndKeptNowhere) {
  constexpr uint32_t kTaxPassword = 52718364;
  stand_.With(
      [](stand::FiscalRegister& device, stand::RegisterWire&) { device.SetTaxPassword(kTaxPassword); });
  Run("Connect");
  Run("OpenSession");
  Run("PrintReportWithCleaning");
  EXPECT_EQ(host_.Get("d", "EnteredTaxPassword"), 0) << "nothing entered yet";
  host_.Set("d", "ReportType", true);
  host_.Set("d", "FirstSessionNumber", 1);
  host_.Set("d", "LastSessionNumber", 1);
  const struct {
    uint32_t password;
    int result;
  } cases[] = {
      {30, stand::kWrongPassword},  // the system administrator's, which opens no fiscal report
      {kTaxPassword, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    host_.Set("d", "Password", c.password);
    EXPECT_EQ(host_.Call("d", "FiscalReportForSessionRange"), c.result);
    EXPECT_EQ(host_.Get("d", "EnteredTaxPassword"), c.password);
  }
  EXPECT_THAT(stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.Tape(); }),
              testing::Contains(u"ПОЛНЫЙ ФИСКАЛЬНЫЙ ОТЧЕТ"_s));
  // A command of the operator's own leaves the tax inspector's password as it was entered.
  host_.Set("d", "Password", kPassword);
  Run("Beep");
  EXPECT_EQ(host_.Get("d", "EnteredTaxPassword"), kTaxPassword);
  Run("SaveParams");
  Run("Disconnect");
  EXPECT_EQ(host_.Finish(), 0);

  const QByteArray log = ReadFile(TestPath(u"logs/fiskora.log"_s));
  EXPECT_TRUE(log.contains("Get_EnteredTaxPassword")) << "the value was asked for while logged";
  EXPECT_TRUE(log.contains("FiscalReportForSessionRange")) << "the report was sent while logged";
  EXPECT_THAT(FindPlanted(TestPath(), Forms(kTaxPassword)), testing::IsEmpty());
  // The saved settings hold the system administrator's password too, sealed.
  EXPECT_THAT(FindPlanted(TestPath(), Forms(kOtherPasswords[0].second)), testing::IsEmpty());
}

// A password read back from that table travels in the answer, which does not name its field: the
// log knows it from the command the answer replies to, in either link protocol, and the call log
// hides the value in both its forms.
class LoudTableRead : public testing::WithParamInterface<stand::LinkProtocol>, public LoudDriverRoad {
 protected:
  LoudTableRead() : LoudDriverRoad(GetParam()) {}
};

TEST_P(LoudTableRead, APasswordReadFromTheTableReachesNoLog) {
  constexpr uint32_t kStoredPassword = 48273619;
  Run("Connect");
  host_.Set("d", "TableNumber", 2);
  host_.Set("d", "RowNumber", 2);
  host_.Set("d", "FieldNumber", 1);
  Run("GetFieldStruct");
  host_.Set("d", "ValueOfFieldInteger", kStoredPassword);
  Run("WriteTable");
  host_.Set("d", "ValueOfFieldInteger", 0);
  Run("ReadTable");
  EXPECT_EQ(host_.Get("d", "ValueOfFieldInteger"), kStoredPassword) << "the password was read";
  EXPECT_EQ(host_.Get("d", "ValueOfFieldString"), std::to_string(kStoredPassword));
  host_.Set("d", "FieldNumber", 2);
  Run("ReadTable");
  EXPECT_EQ(host_.Get("d", "ValueOfFieldString"), "Кассир 2");
  Run("Disconnect");
  EXPECT_EQ(host_.Finish(), 0);

  const QByteArray log = ReadFile(TestPath(u"logs/fiskora.log"_s));
  EXPECT_TRUE(log.contains("Get_ValueOfFieldString: ********")) << "the value was asked for while logged";
  EXPECT_THAT(FindPlanted(TestPath(), Forms(kStoredPassword)), testing::IsEmpty());
  // The name in the next field of the row is no secret: its answer and its value show.
  EXPECT_THAT(FindPlanted(TestPath(), {u"Кассир 2"_s}), testing::Not(testing::IsEmpty()));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, LoudTableRead,
                         testing::Values(stand::LinkProtocol::kV1, stand::LinkProtocol::kV2),
                         [](const auto& info) {
                           return info.param == stand::LinkProtocol::kV1 ? "V1" : "V2";
                         });

}  // namespace
}  // namespace tillon
