// The fiscal drive through the driver object, against the register stand: a shift with a sale and its
// Z report, the drive's documents read back one by one and as the archive, a document as text and
// as its QR text, a correction receipt and a registration report, each kind of document found, a
// line's settlement and marking code as the drive keeps them, and a link lost mid-archive; and the
// register's cash drawer and cutter.
#include <QFile>

#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {
namespace {

using Json = TillHost::Json;
using Documents = std::vector<stand::FiscalRegister::DriveDocument>;

class FiscalDriveOnStand : public ::testing::Test {
 protected:
  FiscalDriveOnStand() {
    host_.New("Addin.Fiskora", "d");
    stand_.ServePty(5);
    Set("ConnectionType", 0);
    Set("ComNumber", 5);
    Set("Timeout", 2000);
    Set("Password", 30);
  }
  void Set(const std::string& name, const Json& value) { host_.Set("d", name, value); }
  Json Get(const std::string& name) { return host_.Get("d", name); }
  int Call(const std::string& name) { return host_.Call("d", name).get<int>(); }
  std::string Why() { return Get("ResultCodeDescription").get<std::string>(); }
  Documents StandDocuments() {
    return stand_.With(
        [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.DriveDocuments(); });
  }
  // The document's tags as the driver reads them, block by block.
  QByteArray ReadTags(int number) {
    Set("DocumentNumber", number);
    if (Call("FNRequestFiscalDocumentTLV") != 0) return {};
    QByteArray tags;
    while (Call("FNReadFiscalDocumentTLV") == 0) {
      const QByteArray block =
          QByteArray::fromHex(QByteArray::fromStdString(Get("TLVDataHex").get<std::string>()));
      if (block.isEmpty()) break;
      tags += block;
    }
    return tags;
  }
  // The count of documents in a text archive, which heads the file.
  int ArchiveCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QStringList lines = FromAnsi(file.readAll()).split(u"\r\n"_s);
    for (const QString& line : lines) {
      bool ok = false;
      const int count = line.section(u':', -1).trimmed().toInt(&ok);
      if (ok && !line.startsWith(u'-')) return count;
    }
    return -1;
  }
  void Sell() {
    Set("Quantity", 2);
    Set("Price", Json{{"currency", "15.50"}});
    Set("StringForPrinting", "Сок яблочный");
    ASSERT_EQ(Call("Sale"), 0) << Why();
    // A tag of the line and one of the receipt.
    Set("TagNumber", 1212);
    Set("TagType", 0);
    Set("TagValueInt", 1);
    ASSERT_EQ(Call("FNSendTagOperation"), 0) << Why();
    Set("CustomerEmail", "buyer@example.test");
    ASSERT_EQ(Call("FNSendCustomerEmail"), 0) << Why();
    Set("Summ1", Json{{"currency", "50"}});
    Set("StringForPrinting", "");
    ASSERT_EQ(Call("CloseCheck"), 0) << Why();
  }

  stand::RegisterStand stand_;
  TillHost host_;
};

TEST_F(FiscalDriveOnStand, AShiftsDocumentsReadBackAsTheDriveKeepsThem) {
  ASSERT_EQ(Call("Connect"), 0) << Why();
  ASSERT_EQ(Call("FNOpenSession"), 0) << Why();
  Sell();
  EXPECT_EQ(Get("Change"), (Json{{"currency", "19.00"}}));
  ASSERT_EQ(Call("FNCloseSession"), 0) << Why();

  const Documents documents = StandDocuments();
  ASSERT_EQ(documents.size(), 4u);  // registration, shift opened, receipt, shift closed
  for (const auto& document : documents) {
    const int number = static_cast<int>(document.number);
    Set("DocumentNumber", number);
    ASSERT_EQ(Call("FNFindDocument"), 0) << Why();
    EXPECT_EQ(Get("DocumentType"), document.type) << number;
    EXPECT_EQ(Get("DocumentNumber"), number);
    EXPECT_EQ(Get("FiscalSign"), static_cast<int32_t>(document.sign)) << number;
    EXPECT_EQ(ReadTags(number), document.tlv) << number;
  }

  ASSERT_EQ(Call("FNGetStatus"), 0) << Why();
  EXPECT_EQ(Get("SerialNumber"), "9999078900001234");
  EXPECT_EQ(Get("FNSessionState"), 0);

  // The receipt as text and as its QR text.
  const auto& receipt = documents[2];
  Set("DocumentNumber", 3);
  Set("RequestDocumentType", 0);
  ASSERT_EQ(Call("FNGetDocumentAsString"), 0) << Why();
  const std::string text = Get("StringForPrinting").get<std::string>();
  EXPECT_EQ(text.rfind("КАССОВЫЙ ЧЕК\r\n", 0), 0u) << text;
  for (const char* expected : {"Сок яблочный", "ИТОГ:31.00", "9999078900001234", "0000000001012345",
                               " ПРИЗН. ПРЕДМЕТА РАСЧ.:1", "buyer@example.test"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // The text names the sign the QR text carries.
  EXPECT_NE(text.find("ФП:" + std::to_string(receipt.sign) + " "), std::string::npos) << text;
  Set("DocumentNumber", 3);
  ASSERT_EQ(Call("FNPrintDocument"), 0) << Why();
  const std::vector<QString> tape =
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.Tape(); });
  EXPECT_EQ(std::count(tape.begin(), tape.end(), u" НАИМЕН. ПРЕДМ. РАСЧЕТА:Сок яблочный"_s), 1);
  Set("DocumentNumber", 3);
  ASSERT_EQ(Call("FNReadFiscalBarcode"), 0) << Why();
  const std::string moment = receipt.moment.Format(u"yyyymmdd'T'hhnn").toStdString();
  EXPECT_EQ(Get("BarCode"),
            "t=" + moment + "&s=31.00&fn=9999078900001234&i=3&fp=" + std::to_string(receipt.sign) + "&n=1");
  Set("DocumentNumber", 2);
  EXPECT_EQ(Call("FNReadFiscalBarcode"), -9) << "a shift's opening has no QR text";

  // The archive: the registration report first, then every document after it.
  ASSERT_EQ(Call("FNBeginReadArchive"), 0) << Why();
  for (int number = 1; number <= 4; ++number) {
    Set("DocumentNumber", number);
    ASSERT_EQ(Call("FNReadArchiveItem"), 0) << Why();
  }
  const QString path = TestPath(u"archive.txt"_s);
  Set("FileName", path.toStdString());
  Set("FNArchiveType", 1);
  ASSERT_EQ(Call("FNSaveArchive"), 0) << Why();
  EXPECT_EQ(ArchiveCount(path), 4) << "document 1 is the registration report, kept once";
  Set("FileName", TestPath(u"archive.bin"_s).toStdString());
  Set("FNArchiveType", 0);
  ASSERT_EQ(Call("FNSaveArchive"), 0) << Why();
  QFile binary(TestPath(u"archive.bin"_s));
  ASSERT_TRUE(binary.open(QIODevice::ReadOnly));
  EXPECT_EQ(binary.read(8), QByteArray("CRPT") + QByteArray::fromHex("04000000"));
}

TEST_F(FiscalDriveOnStand, AReceiptInTheDrivesOwnCommandsIsSignedAsTheDriveKeepsIt) {
  ASSERT_EQ(Call("Connect"), 0) << Why();
  Set("AutoOpenSession", true);
  Set("CheckType", 1);
  Set("Quantity", 3);
  Set("Price", Json{{"currency", "2.50"}});
  Set("Summ1Enabled", false);
  Set("TaxValueEnabled", false);
  Set("Tax1", 1);
  Set("StringForPrinting", "Булочка");
  ASSERT_EQ(Call("FNOperation"), 0) << Why();
  Set("Summ1", Json{{"currency", "10"}});
  Set("TaxType", 1);
  Set("StringForPrinting", "");
  ASSERT_EQ(Call("FNCloseCheckEx"), 0) << Why();
  EXPECT_EQ(Get("Change"), (Json{{"currency", "2.50"}}));
  const Documents documents = StandDocuments();
  ASSERT_EQ(documents.size(), 3u) << "the shift was opened for the line";
  EXPECT_EQ(documents[1].type, 2);
  EXPECT_EQ(documents[2].sum, 750);
  EXPECT_EQ(Get("DocumentNumber"), 3);
  EXPECT_EQ(Get("FiscalSign"), static_cast<int32_t>(documents[2].sign));
}

TEST_F(FiscalDriveOnStand, ACorrectionReceiptAndARegistrationReport) {
  ASSERT_EQ(Call("Connect"), 0) << Why();
  ASSERT_EQ(Call("FNOpenSession"), 0) << Why();
  ASSERT_EQ(Call("FNBeginCorrectionReceipt"), 0) << Why();
  Set("Summ1", Json{{"currency", "100"}});
  Set("CheckType", 1);
  ASSERT_EQ(Call("FNBuildCorrectionReceipt"), 0) << Why();
  Documents documents = StandDocuments();
  ASSERT_EQ(documents.back().type, 31);
  EXPECT_EQ(documents.back().sum, 10000);
  EXPECT_EQ(Get("DocumentNumber"), documents.back().number);
  EXPECT_EQ(Get("FiscalSign"), static_cast<int32_t>(documents.back().sign));
  EXPECT_EQ(Get("ReceiptNumber"), 1);

  Set("ReportTypeInt", 0);
  EXPECT_EQ(Call("FNBeginRegistrationReport"), 0x73) << "not with the shift open";
  ASSERT_EQ(Call("FNCloseSession"), 0) << Why();
  ASSERT_EQ(Call("FNBeginRegistrationReport"), 0) << Why();
  Set("INN", "7700000001");
  Set("KKTRegistrationNumber", "0000000002012345");
  Set("TaxType", 1);
  Set("WorkMode", 0);
  ASSERT_EQ(Call("FNBuildRegistrationReport"), 0) << Why();
  documents = StandDocuments();
  ASSERT_EQ(documents.back().type, 1);
  EXPECT_EQ(Get("DocumentNumber"), documents.back().number);

  ASSERT_EQ(Call("FNGetFiscalizationResult"), 0) << Why();
  EXPECT_EQ(Get("INN"), "7700000001");
  EXPECT_EQ(Get("KKTRegistrationNumber"), "0000000002012345    ");
  // The second report is the one the archive starts with.
  Set("RequestDocumentType", 1);
  Set("RegistrationNumber", 2);
  Set("DocumentNumber", static_cast<int>(documents.back().number));
  ASSERT_EQ(Call("FNGetDocumentAsString"), 0) << Why();
  EXPECT_NE(Get("StringForPrinting").get<std::string>().find("0000000002012345"), std::string::npos);
}

TEST_F(FiscalDriveOnStand, ALinkLostMidArchiveAddsNothing) {
  ASSERT_EQ(Call("Connect"), 0) << Why();
  ASSERT_EQ(Call("FNOpenSession"), 0) << Why();
  Sell();
  ASSERT_EQ(Call("FNBeginReadArchive"), 0) << Why();
  Set("DocumentNumber", 2);
  ASSERT_EQ(Call("FNReadArchiveItem"), 0) << Why();

  stand_.Unplug();
  Set("DocumentNumber", 3);
  EXPECT_LT(Call("FNReadArchiveItem"), 0);
  EXPECT_LT(Get("ResultCode").get<int>(), 0);
  stand_.Replug();

  const QString path = TestPath(u"archive.txt"_s);
  Set("FileName", path.toStdString());
  Set("FNArchiveType", 1);
  ASSERT_EQ(Call("FNSaveArchive"), 0) << Why();
  EXPECT_EQ(ArchiveCount(path), 2) << "the registration report and document 2 only";

  // Read again once the link is back, the document comes whole.
  Set("DocumentNumber", 3);
  ASSERT_EQ(Call("FNReadArchiveItem"), 0) << Why();
  ASSERT_EQ(Call("FNSaveArchive"), 0) << Why();
  EXPECT_EQ(ArchiveCount(path), 3);
}

// The drive's search finds each kind of document whole: the settlement state report with how
// many documents wait for the operator and since when, the change of registration, and the report
// that closes the drive.
TEST_F(FiscalDriveOnStand, EachKindOfDocumentIsFoundWhole) {
  ASSERT_EQ(Call("Connect"), 0) << Why();
  ASSERT_EQ(Call("FNOpenSession"), 0) << Why();
  Sell();
  ASSERT_EQ(Call("FNBuildCalculationStateReport"), 0) << Why();
  ASSERT_EQ(Call("FNCloseSession"), 0) << Why();
  Set("INN", "7700000001");
  Set("KKTRegistrationNumber", "0000000002012345");
  Set("TaxType", 2);
  Set("WorkMode", 1);
  Set("RegistrationReasonCode", 4);
  ASSERT_EQ(Call("FNBuildReregistrationReport"), 0) << Why();
  // The registration in force is the change.
  Set("TaxType", 0);
  Set("WorkMode", 0);
  Set("RegistrationReasonCode", 0);
  ASSERT_EQ(Call("FNGetFiscalizationResult"), 0) << Why();
  EXPECT_EQ(Get("TaxType"), 2);
  EXPECT_EQ(Get("WorkMode"), 1);
  EXPECT_EQ(Get("RegistrationReasonCode"), 4);
  // The drive numbers the change with the registration, and hands out its report by that number.
  ASSERT_EQ(Call("FNGetExpirationTime"), 0) << Why();
  EXPECT_EQ(Get("RegistrationNumber"), 2);
  EXPECT_EQ(Get("FreeRegistration"), 10);
  Set("TagNumber", 1101);
  ASSERT_EQ(Call("FNRequestRegistrationTLV"), 0) << Why();
  EXPECT_EQ(Get("TLVDataHex"), "4D 04 01 00 04");
  // Each registration by its number: the first as the register was put to work, then the change.
  for (const auto& [number, tax, reason, document] : {std::tuple{1, 1, 0, 1}, std::tuple{2, 2, 4, 6}}) {
    SCOPED_TRACE(number);
    Set("RegistrationNumber", number);
    ASSERT_EQ(Call("FNGetFiscalizationResultByNumber"), 0) << Why();
    EXPECT_EQ(Get("TaxType"), tax);
    EXPECT_EQ(Get("RegistrationReasonCode"), reason);
    EXPECT_EQ(Get("DocumentNumber"), document);
  }
  EXPECT_EQ(Get("INN"), "7700000001  ");
  ASSERT_EQ(Call("FNBeginCloseFiscalMode"), 0) << Why();
  ASSERT_EQ(Call("FNCloseFiscalMode"), 0) << Why();

  const Documents documents = StandDocuments();
  ASSERT_EQ(documents.size(), 7u);
  const auto find = [&](size_t index, int type) {
    SCOPED_TRACE(type);
    Set("DocumentNumber", static_cast<int>(documents[index].number));
    ASSERT_EQ(Call("FNFindDocument"), 0) << Why();
    EXPECT_EQ(Get("DocumentType"), type);
    EXPECT_EQ(Get("FiscalSign"), static_cast<int32_t>(documents[index].sign));
  };
  // Nothing was acknowledged: the shift's opening, the receipt and the report itself wait.
  find(3, 21);
  EXPECT_EQ(documents[3].unsent, 3u);
  EXPECT_EQ(Get("DocumentCount"), 3);
  EXPECT_EQ(Get("Date2"),
            (Json{{"date", documents[1].moment.Format(u"yyyy-mm-dd'T00:00:00'"_s).toStdString()}}));
  // The registration keeps the user it named; its change names the new one.
  find(0, 1);
  EXPECT_EQ(Get("INN"), "7700000000  ");
  find(5, 11);
  EXPECT_EQ(Get("INN"), "7700000001  ");
  EXPECT_EQ(Get("KKTRegistrationNumber"), "0000000002012345    ");
  EXPECT_EQ(Get("TaxType"), 2);
  EXPECT_EQ(Get("WorkMode"), 1);
  EXPECT_EQ(Get("RegistrationReasonCode"), 4);
  find(6, 6);
  EXPECT_EQ(Get("INN"), "7700000001  ");
}

// A document has the operator's ticket only once the operator has acknowledged it.
TEST_F(FiscalDriveOnStand, ATicketComesOnceTheOperatorHasAcknowledged) {
  ASSERT_EQ(Call("Connect"), 0) << Why();
  ASSERT_EQ(Call("FNOpenSession"), 0) << Why();
  Sell();
  const int receipt = static_cast<int>(StandDocuments().back().number);
  for (const bool acknowledged : {false, true}) {
    SCOPED_TRACE(acknowledged);
    if (acknowledged)
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.AcknowledgeAll(); });
    Set("DocumentNumber", receipt);
    ASSERT_EQ(Call("FNFindDocument"), 0) << Why();
    EXPECT_EQ(Get("OFDTicketReceived"), acknowledged);
    Set("DocumentNumber", receipt);
    EXPECT_EQ(Call("FNGetOFDTicketByDocNumber"), acknowledged ? 0 : 8) << Why();
  }
  EXPECT_EQ(Get("DocumentNumber"), receipt);
}

// A line registered by the drive's own command keeps the way and the subject of its settlement; a
// marking code bound after its line is that line's, with the product code and what the checks
// found; a classic line takes full settlement for goods.
TEST_F(FiscalDriveOnStand, ALinesSettlementAndItsMarkingCodeReadBackFromTheDrive) {
  ASSERT_EQ(Call("Connect"), 0) << Why();
  ASSERT_EQ(Call("FNOpenSession"), 0) << Why();
  const std::string code = "0104600439931256215Q4Nf!";
  Set("BarCode", code);
  Set("ItemStatus", 2);
  Set("CheckItemMode", 0);
  Set("TLVData", "");
  ASSERT_EQ(Call("FNCheckItemBarcode"), 0) << Why();
  ASSERT_EQ(Call("FNAcceptMakringCode"), 0) << Why();
  const auto line = [&](const char* name, int method, int subject) {
    Set("CheckType", 1);
    Set("Quantity", 1);
    Set("Price", Json{{"currency", "10"}});
    Set("Summ1Enabled", false);
    Set("TaxValueEnabled", false);
    Set("Tax1", 1);
    Set("PaymentTypeSign", method);
    Set("PaymentItemSign", subject);
    Set("StringForPrinting", name);
    ASSERT_EQ(Call("FNOperation"), 0) << Why();
  };
  line("Сыр", 4, 1);
  line("Молоко", 1, 3);
  Set("BarCode", code);
  ASSERT_EQ(Call("FNBindMarkingItem"), 0) << Why();
  Set("Summ1", Json{{"currency", "20"}});
  Set("TaxType", 1);
  Set("StringForPrinting", "");
  ASSERT_EQ(Call("FNCloseCheckEx"), 0) << Why();

  const auto receipt = StandDocuments().back();
  ASSERT_EQ(receipt.type, 3);
  Set("DocumentNumber", static_cast<int>(receipt.number));
  Set("RequestDocumentType", 0);
  Set("ShowTagNumber", true);
  ASSERT_EQ(Call("FNGetDocumentAsString"), 0) << Why();
  std::string text = Get("StringForPrinting").get<std::string>();
  std::erase(text, '\r');
  const auto item = [](const char* name, const char* rest) {
    return std::string("1059,ПРЕДМ. РАСЧЕТА:\n 1030,НАИМЕН. ПРЕДМ. РАСЧЕТА:") + name +
           "\n 1079,ЦЕНА ЗА ЕД. ПРЕДМ. РАСЧ.:10.00\n 1023,КОЛ-ВО ПРЕДМ. РАСЧЕТА:1.000\n"
           " 1043,СТОИМ. ПРЕДМ. РАСЧЕТА:10.00\n" +
           rest;
  };
  const std::string expected = item("Сыр", " 1214,ПРИЗН. СПОСОБА РАСЧ.:4\n 1212,ПРИЗН. ПРЕДМЕТА РАСЧ.:1\n") +
                               item("Молоко",
                                    " 1214,ПРИЗН. СПОСОБА РАСЧ.:1\n 1212,ПРИЗН. ПРЕДМЕТА РАСЧ.:3\n 1163,КТ:\n"
                                    "  1305,КТ GS1.М:0104600439931256215Q4Nf!\n 2102,РЕЖ. ОБРАБОТКИ КМ:0\n"
                                    " 2106,РЕЗ-Т ПРОВ. СВЕД. О ТОВ.:15\n 2110,ПРИСВ. СТАТ. ТОВ.:2\n") +
                               "1020,ИТОГ:20.00\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;

  // A line of the classic command takes the register's way and subject; one whose own tag gave the
  // subject keeps that one alone.
  Sell();
  const QByteArray tags = ReadTags(static_cast<int>(StandDocuments().back().number));
  EXPECT_TRUE(tags.contains(QByteArray::fromHex("be04010004"))) << tags.toHex().toStdString();
  EXPECT_EQ(tags.count(QByteArray::fromHex("bc040100")), 1) << tags.toHex().toStdString();
}

// Makes the driver object "d" in `host`, pointed at `stand` over TCP with the administrator's
// password.
void AttachOverTcp(TillHost& host, stand::RegisterStand& stand) {
  host.New("Addin.Fiskora", "d");
  host.Set("d", "ConnectionType", 6);
  host.Set("d", "IPAddress", "127.0.0.1");
  host.Set("d", "TCPPort", stand.ServeTcp());
  host.Set("d", "Timeout", 2000);
  host.Set("d", "Password", 30);
}

// A line takes one marking code. On the classic register a code binds to the line just registered,
// on the second family to the line that comes next; a second code for the same line is refused and
// lands on no other line.
TEST(RegisterOnStand, ASecondMarkingCodeForOneLineIsRefused) {
  const std::string first = "0104600439931256215Q4Nf!", second = "0104600439931256215Xy7k?";
  for (const stand::ModelFamily family : {stand::ModelFamily::kClassic, stand::ModelFamily::kSecond}) {
    SCOPED_TRACE(static_cast<int>(family));
    stand::RegisterStand stand({.family = family});
    TillHost host;
    AttachOverTcp(host, stand);
    const auto call = [&](const char* name) { return host.Call("d", name).get<int>(); };
    const auto why = [&] { return host.Get("d", "ResultCodeDescription"); };
    ASSERT_EQ(call("Connect"), 0) << why();
    ASSERT_EQ(call("FNOpenSession"), 0) << why();
    for (const std::string& code : {first, second}) {
      host.Set("d", "BarCode", code);
      host.Set("d", "ItemStatus", 1);
      host.Set("d", "CheckItemMode", 0);
      host.Set("d", "TLVData", "");
      ASSERT_EQ(call("FNCheckItemBarcode"), 0) << why();
      ASSERT_EQ(call("FNAcceptMakringCode"), 0) << why();
    }
    const auto line = [&](const char* name) {
      host.Set("d", "CheckType", 1);
      host.Set("d", "Quantity", 1);
      host.Set("d", "Price", Json{{"currency", "10"}});
      host.Set("d", "Summ1Enabled", false);
      host.Set("d", "TaxValueEnabled", false);
      host.Set("d", "Tax1", 1);
      host.Set("d", "PaymentTypeSign", 4);
      host.Set("d", "PaymentItemSign", 1);
      host.Set("d", "StringForPrinting", name);
      ASSERT_EQ(call("FNOperation"), 0) << why();
    };
    const auto bind = [&](const std::string& code) {
      host.Set("d", "BarCode", code);
      return call("FNBindMarkingItem");
    };
    const bool classic = family == stand::ModelFamily::kClassic;
    if (classic) line("Сыр");
    ASSERT_EQ(bind(first), 0) << why();
    EXPECT_EQ(bind(second), stand::kWrongMode);
    if (!classic) line("Сыр");
    line("Хлеб");
    host.Set("d", "Summ1", Json{{"currency", "20"}});
    host.Set("d", "TaxType", 1);
    host.Set("d", "StringForPrinting", "");
    ASSERT_EQ(call("FNCloseCheckEx"), 0) << why();
    const auto lines = stand.With(
        [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.Documents().back().lines; });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].marking_code, QByteArray::fromStdString(first));
    EXPECT_TRUE(lines[1].marking_code.isEmpty()) << lines[1].marking_code.toStdString();
  }
}

// The cash drawer opens and shows open in the status until the cashier shuts it; the tape is cut
// fully or partly as asked, on the classic register's firmware, which reads the cut byte the other
// way round, as on the second family's.
TEST(RegisterOnStand, TheDrawerOpensAndTheTapeIsCutAsAsked) {
  for (const stand::ModelFamily family : {stand::ModelFamily::kClassic, stand::ModelFamily::kSecond}) {
    SCOPED_TRACE(static_cast<int>(family));
    stand::RegisterStand stand({.family = family});
    TillHost host;
    AttachOverTcp(host, stand);
    const auto call = [&](const char* name) { return host.Call("d", name).get<int>(); };
    const auto on = [&](auto&& look) {
      return stand.With([&](stand::FiscalRegister& device, stand::RegisterWire&) { return look(device); });
    };
    ASSERT_EQ(call("Connect"), 0) << host.Get("d", "ResultCodeDescription");

    host.Set("d", "DrawerNumber", 0);
    ASSERT_EQ(call("OpenDrawer"), 0) << host.Get("d", "ResultCodeDescription");
    ASSERT_EQ(call("GetECRStatus"), 0);
    EXPECT_EQ(host.Get("d", "IsDrawerOpen"), true);
    on([](stand::FiscalRegister& device) {
      device.ShutDrawer();
      return 0;
    });
    ASSERT_EQ(call("GetECRStatus"), 0);
    EXPECT_EQ(host.Get("d", "IsDrawerOpen"), false);
    host.Set("d", "DrawerNumber", 1);
    ASSERT_EQ(call("OpenDrawer"), 0);
    host.Set("d", "DrawerNumber", 2);
    EXPECT_EQ(call("OpenDrawer"), stand::kBadLength) << "the register has two drawers";
    EXPECT_EQ(on([](stand::FiscalRegister& device) {
                return std::pair{device.DrawerOpenings(0), device.DrawerOpenings(1)};
              }),
              std::pair(1, 1));

    for (const bool partial : {false, true}) {
      host.Set("d", "CutType", partial);
      host.Set("d", "FeedAfterCut", partial);
      host.Set("d", "FeedLineCount", 2);
      const size_t before = on([](stand::FiscalRegister& device) { return device.Tape().size(); });
      ASSERT_EQ(call("CutCheck"), 0) << host.Get("d", "ResultCodeDescription");
      const auto [cut, tape] = on([](stand::FiscalRegister& device) {
        return std::pair{device.Cuts().back(), device.Tape().size()};
      });
      EXPECT_EQ(cut.partial, partial);
      EXPECT_EQ(cut.after_line, before);
      EXPECT_EQ(tape - before, partial ? 2u : 0u) << "the feed after the cut";
    }
    EXPECT_EQ(on([](stand::FiscalRegister& device) { return device.Cuts().size(); }), 2u);
  }
}

}  // namespace
}  // namespace tillon
