// Fiskora1C30 as 1C drives it, by its Russian names through tillhost, against the register stand
// on TCP: the real driver object below it, the stand's fiscal drive keeping the documents.
#include <gmock/gmock.h>

#include "driver/equipment1c/tests/driver_on_stand.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"
#include "platform/testing/planted.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {
namespace {

using Json = DriverOnStand::Json;
using ::testing::HasSubstr;

constexpr char kMixedVatSale[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<CheckPackage>
  <Parameters CashierName="Иванова" CashierINN="770000000001" OperationType="1" TaxationSystem="0"
              CustomerEmail="buyer@example.com" SenderEmail="shop@example.com"/>
  <Positions>
    <FiscalString Name="Хлеб" Quantity="2" PriceWithDiscount="50" AmountWithDiscount="100"
                  DiscountAmount="" VATRate="10" VATAmount="9.09" PaymentMethod="4" CalculationSubject="1"
                  MarkingCode="MDEwNDYwMDAwMDAwMDAwMDIxQUJD"/>
    <TextString Text="Спасибо"/>
    <FiscalString Name="Кофе" Quantity="1" PriceWithDiscount="240" AmountWithDiscount="240"
                  DiscountAmount="0" VATRate="20" VATAmount="40" CalculationAgent="4">
      <AgentData AgentPhone="+79990000000"/>
      <VendorData VendorPhone="+78880000000" VendorName="Поставщик" VendorINN="7711111111"/>
    </FiscalString>
    <FiscalString Name="Книга" Quantity="1" PriceWithDiscount="60" AmountWithDiscount="60"
                  DiscountAmount="0" VATRate="none"/>
  </Positions>
  <Payments Cash="300" ElectronicPayment="100" PrePayment="0" PostPayment="0" Barter="0"/>
</CheckPackage>)";

constexpr char kCashier[] =
    R"(<InputParameters><Parameters CashierName="Иванова" CashierINN="770000000001"/></InputParameters>)";

class Fiskora1C30OnStand : public DriverOnStand {
 protected:
  Fiskora1C30OnStand() { Attach("AddIn.Fiskora1C30"); }

  // The output document of a member whose output is its last argument; xmllint must take it.
  std::string Output(const std::string& member, std::vector<Json> args) {
    args.push_back("");
    const auto [done, out] = Call(member, args);
    EXPECT_EQ(done, true) << member << ": " << LastError();
    const std::string xml = out.back().get<std::string>();
    ExpectWellFormed(xml);
    return xml;
  }
};

constexpr char kRequest[] =
    R"(<RequestKM GUID="{7d1c}" MarkingCode="MDEwNDYwMDAwMDAwMDAwMDIxQUJD" PlannedStatus="1"/>)";

TEST_F(Fiskora1C30OnStand, ShiftAndMixedVatReceipt) {
  const std::string device = Open();
  EXPECT_EQ(device, "1");
  EXPECT_THAT(Output("ОткрытьСмену", {device, kCashier}), HasSubstr(R"(ShiftState="2")"));

  // The marked line's code is checked by the drive and accepted before the receipt.
  EXPECT_THAT(Output("ЗапросКМ", {device, kRequest}), HasSubstr(R"(Checking="true" CheckingResult="true")"));
  const auto [read, result] = Call("ПолучитьРезультатыЗапросаКМ", {device, "", 7});
  EXPECT_EQ(read, true) << LastError();
  ExpectWellFormed(result[1].get<std::string>());
  EXPECT_THAT(result[1].get<std::string>(), HasSubstr(R"(GUID="{7d1c}" Result="true" ResultCode="15")"));
  EXPECT_EQ(result[2], 0);
  EXPECT_EQ(Call("ПодтвердитьКМ", {device, "{7d1c}", 0}).first, true) << LastError();

  const std::string answer = Output("СформироватьЧек", {device, false, kMixedVatSale});
  On([&](stand::FiscalRegister& register_) {
    const auto& receipt = register_.DriveDocuments().back();
    EXPECT_EQ(receipt.type, 3);
    EXPECT_EQ(receipt.sum, 40000);
    EXPECT_THAT(answer, HasSubstr("CheckNumber=\"" + std::to_string(receipt.number) + "\""));
    EXPECT_THAT(answer, HasSubstr("FiscalSign=\"" + std::to_string(receipt.sign) + "\""));
    // The 10 % and 20 % lines count their VAT, the untaxed line its amount.
    EXPECT_EQ(register_.LastReceiptTaxes()[2], 909);
    EXPECT_EQ(register_.LastReceiptTaxes()[1], 4000);
    EXPECT_EQ(register_.LastReceiptTaxes()[4], 6000);
    const auto& lines = register_.Documents().back().lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(register_.RunCount(0xFF67), 1);  // the accepted code bound to its line
    EXPECT_EQ(lines[0].marking_code, QByteArray("010460000000000021ABC"));
    EXPECT_TRUE(lines[1].marking_code.isEmpty() && lines[2].marking_code.isEmpty());
    const auto has = [](const auto& tags, uint16_t tag) {
      return std::any_of(tags.begin(), tags.end(), [&](const auto& item) { return item.tag == tag; });
    };
    EXPECT_TRUE(has(lines[1].tags, 1222) && has(lines[1].tags, 1223) && has(lines[1].tags, 1224));
    EXPECT_TRUE(has(register_.Documents().back().tags, 1008));
    EXPECT_EQ(register_.Cash(), 30000);
  });
  Output("ЗакрытьСмену", {device, kCashier});
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.Mode(); }), 4);
}

// The settlement state report is the drive's document, found whole: its number and moment are the
// output's, and the documents waiting for the operator are counted from the drive's exchange state.
TEST_F(Fiskora1C30OnStand, TheSettlementStateReportReadsBack) {
  const std::string device = Open();
  Output("ОткрытьСмену", {device, kCashier});
  const std::string answer = Output("ОтчетОТекущемСостоянииРасчетов", {device, kCashier});
  On([&](stand::FiscalRegister& register_) {
    const auto& report = register_.DriveDocuments().back();
    EXPECT_EQ(report.type, 21);
    EXPECT_EQ(report.unsent, 2u) << "the shift's opening and the report";
    EXPECT_THAT(answer, HasSubstr("CheckNumber=\"" + std::to_string(report.number) + "\""));
    EXPECT_THAT(answer, HasSubstr(R"(BacklogDocumentsCounter="2")"));
    EXPECT_THAT(answer, HasSubstr("DateTime=\"" +
                                  report.moment.Format(u"yyyy-mm-dd'T'hh:nn':00'"_s).toStdString() + "\""));
    EXPECT_EQ(register_.Tape().back(), u"ФД "_s + QString::number(report.number));
  });
}

// A line of a department that the register cannot have is refused by the driver before its
// operation is sent, and the receipt is cancelled.
TEST_F(Fiskora1C30OnStand, ALineOfANegativeDepartmentIsRefusedByTheDriver) {
  const std::string device = Open();
  Output("ОткрытьСмену", {device, kCashier});
  const std::string sale =
      R"(<CheckPackage><Parameters CashierName="Иванова" OperationType="1" TaxationSystem="0"/><Positions>)"
      R"(<FiscalString Name="Сыр" Quantity="1" PriceWithDiscount="10" AmountWithDiscount="10" )"
      R"(DiscountAmount="0" VATRate="none" Department="-1"/></Positions><Payments Cash="10" )"
      R"(ElectronicPayment="0" PrePayment="0" PostPayment="0" Barter="0"/></CheckPackage>)";
  const int operations = On([](stand::FiscalRegister& register_) { return register_.RunCount(0xFF46); });
  EXPECT_EQ(Call("СформироватьЧек", {device, false, sale, ""}).first, false);
  EXPECT_EQ(LastError(), "-9 fffffff7h, Ошибка FNOperation: Неверное значение свойства Department.");
  On([&](stand::FiscalRegister& register_) {
    EXPECT_EQ(register_.RunCount(0xFF46), operations);
    EXPECT_FALSE(register_.ReceiptOpen());
    EXPECT_EQ(Receipts(register_), 0);
  });
}

// Below format 1.2 a line's product code is its tag 1162: the bytes of a marking as they are, a
// GS1 code as its kind, GTIN and serial, a barcode as its kind and number.
TEST_F(Fiskora1C30OnStand, TheProductCodeOfALineReachesTheDriveAsItsBytes) {
  const std::string device = Open();
  Output("ОткрытьСмену", {device, kCashier});
  const auto line = [](const char* name, const char* goods) {
    return std::string(R"(<FiscalString Name=")") + name +
           R"(" Quantity="1" PriceWithDiscount="10" AmountWithDiscount="10" DiscountAmount="0" VATRate="none">)" +
           "<GoodCodeData " + goods + "/></FiscalString>";
  };
  const std::string sale =
      std::string(R"(<CheckPackage><Parameters CashierName="Иванова" OperationType="1" )") +
      R"(TaxationSystem="0"/><Positions>)" + line("Сыр", R"(MarkingCode="RE0EL07zstVCSU43")") +
      line("Молоко", R"(GS1.M="MDEwNDYwMDQzOTkzMTI1NjIxNVE0TmYh")") +
      line("Хлеб", R"(EAN13="NDYwMDQzOTkzMTI1Ng==")") +
      R"(</Positions><Payments Cash="30" ElectronicPayment="0" PrePayment="0" )" +
      R"(PostPayment="0" Barter="0"/></CheckPackage>)";
  const std::vector<QByteArray> expected = {QByteArray::fromHex("444D042F4EF3B2D542494E37"),
                                            QByteArray::fromHex("444D042F1F968178") + "5Q4Nf!",
                                            QByteArray::fromHex("450D042F1F968178")};
  for (const uint8_t format : {2, 3}) {
    SCOPED_TRACE(format);
    On([&](stand::FiscalRegister& register_) {
      register_.SetDocumentFormat(format);
      return 0;
    });
    Output("СформироватьЧек", {device, false, sale});
    On([&](stand::FiscalRegister& register_) {
      const auto& lines = register_.Documents().back().lines;
      ASSERT_EQ(lines.size(), expected.size());
      for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].name.toStdString());
        ASSERT_EQ(lines[i].tags.size(), 1u);
        EXPECT_EQ(lines[i].tags[0].tag, 1162);
        EXPECT_EQ(lines[i].tags[0].value.toHex().toStdString(), expected[i].toHex().toStdString());
      }
    });
  }
}

// Before a receipt the drive's status is asked once: what the cancelling of a document left open
// learns from it is also the drive's last document, unless it then cancelled one in the drive.
TEST_F(Fiskora1C30OnStand, TheDrivesStatusIsAskedAgainBeforeAReceiptOnlyAfterACancel) {
  const std::string device = Open();
  Output("ОткрытьСмену", {device, kCashier});
  struct Case {
    const char* left_open;
    QByteArray begun;  // what the register was sent before the receipt
    int statuses, cancels;
  } cases[] = {
      {"nothing", {}, 1, 0},
      {"a correction begun in the drive", QByteArray::fromHex("FF351E000000"), 2, 1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.left_open);
    Output("ЗапросКМ", {device, kRequest});
    Call("ПодтвердитьКМ", {device, "{7d1c}", 0});
    auto sent = std::make_shared<std::vector<uint16_t>>();  // guarded by the stand's lock
    const int before = On([&](stand::FiscalRegister& register_) {
      if (!row.begun.isEmpty()) {
        EXPECT_EQ(register_.Execute(row.begun).toHex(), "ff3500");
      }
      register_.OnExecute([sent](const QByteArray& data, const QByteArray&) {
        const auto first = static_cast<uint8_t>(data[0]);
        sent->push_back(first == 0xFF ? 0xFF00 | static_cast<uint8_t>(data[1]) : first);
      });
      return Receipts(register_);
    });
    Output("СформироватьЧек", {device, false, kMixedVatSale});
    On([&](stand::FiscalRegister& register_) {
      register_.OnExecute({});
      EXPECT_EQ(Receipts(register_) - before, 1);
      const auto opened = std::find(sent->begin(), sent->end(), uint16_t{0x8D});
      EXPECT_NE(opened, sent->end()) << "no receipt was opened";
      EXPECT_EQ(std::count(sent->begin(), opened, uint16_t{0xFF01}), row.statuses);
      EXPECT_EQ(std::count(sent->begin(), opened, uint16_t{0xFF08}), row.cancels);
      return 0;
    });
  }
}

// A device error or a restart (0x2F) at a receipt's tag, line or closing: exactly one receipt in
// the drive when 1C is told true, none when it is told false; a cash-in goes through after it.
TEST_F(Fiskora1C30OnStand, FaultsLeaveOneReceiptWhenToldTrueAndNoneWhenToldFalse) {
  const ReceiptFault cases[] = {
      {"document tag", 0xFF0C, 0, 0x33, false, false},
      {"document tag", 0xFF0C, 1, 0x2F, false, true},
      {"first line", 0xFF46, 0, 0x33, false, false},
      {"first line", 0xFF46, 0, 0x2F, false, true},
      {"last line", 0xFF46, 2, 0x33, false, false},
      {"marking code", 0xFF67, 0, 0x33, false, false},
      {"last line", 0xFF46, 2, 0x2F, false, true},
      {"line tag", 0xFF4D, 1, 0x33, false, false},
      {"line tag", 0xFF4D, 0, 0x2F, false, true},
      {"marking code", 0xFF67, 0, 0x2F, false, true},
      {"close", 0xFF45, 0, 0x45, false, false},
      {"close", 0xFF45, 0, 0x2F, false, true},
      {"close, registered", 0xFF45, 0, 0x2F, true, true},
      // An error that the register answers after it registered the receipt: the drive holds it.
      {"close, registered", 0xFF45, 0, 0x45, true, true},
      // The close decides: a drive that cannot show the document afterwards adds nothing.
      {"read-back", 0xFF0A, 0, 0x33, false, true},
  };
  const std::string device = Open();
  Output("ОткрытьСмену", {device, kCashier});
  for (const ReceiptFault& row : cases) {
    SCOPED_TRACE(std::string(row.where) + " " + std::to_string(row.error));
    // Each attempt binds the code once, so each takes its own check and acceptance.
    for (int attempt = 0; attempt < 2; ++attempt) {
      Output("ЗапросКМ", {device, kRequest});
      Call("ПодтвердитьКМ", {device, "{7d1c}", 0});
    }
    const Json out = SellUnder(row, [&] {
      return Call("СформироватьЧек", {device, false, kMixedVatSale, ""});
    });
    if (row.told) {
      ExpectWellFormed(out[3].get<std::string>());
      const uint32_t sign =
          On([](stand::FiscalRegister& register_) { return register_.DriveDocuments().back().sign; });
      EXPECT_THAT(out[3].get<std::string>(), HasSubstr("FiscalSign=\"" + std::to_string(sign) + "\""));
    } else {
      EXPECT_EQ(out[3], "");
    }
    ExpectACashIn(device, kCashier);
  }
}

TEST_F(Fiskora1C30OnStand, RegisterDataAndItsRegistration) {
  const std::string device = Open();
  std::string data = Output("ПолучитьПараметрыККТ", {device});
  EXPECT_THAT(data, HasSubstr(R"(KKTNumber="0000000001012345")"));
  EXPECT_THAT(data, HasSubstr(R"(Fiscal="true" FFDVersionFN="1.2" FFDVersionKKT="1.2")"));
  EXPECT_THAT(data, HasSubstr(R"(FNSerialNumber="9999078900001234")"));
  EXPECT_THAT(data, HasSubstr(R"(TaxationSystems="0")"));
  EXPECT_THAT(data, HasSubstr(R"(OFDCompany="ОФД-Тест")"));
  EXPECT_THAT(data, ::testing::Not(HasSubstr("IsOnline=")));

  const char parameters[] =
      R"(<ParametersFiscal CashierName="Петров" CashierINN="770000000002" KKTNumber="0000000002012345"
         INN="7700000099" CompanyName="ООО &quot;Василёк&quot;" SaleAddress="г. Тверь" SaleLocation="Киоск"
         TaxationSystems="0,1" AgentTypes="0,2" IsOnlineOnly="true" OFDCompany="ОФД-2" OFDCompanyINN="7700000002"
         FNSURL="www.nalog.gov.ru" SenderEmail="shop@example.com"/>)";
  ASSERT_EQ(Call("ОперацияФН", {device, 1, parameters}).first, true) << LastError();
  data = Output("ПолучитьПараметрыККТ", {device});
  EXPECT_THAT(data, HasSubstr(R"(KKTNumber="0000000002012345")"));
  EXPECT_THAT(data, HasSubstr(R"(CompanyName="ООО &quot;Василёк&quot;" INN="7700000099")"));
  EXPECT_THAT(data, HasSubstr(R"(IsOnlineOnly="true")"));
  EXPECT_THAT(data, HasSubstr(R"(SaleAddress="г. Тверь" SaleLocation="Киоск")"));
  EXPECT_THAT(data, HasSubstr(R"(AgentTypes="0,2")"));
  On([](stand::FiscalRegister& register_) {
    // The registration report carries the new taxpayer number, the tax systems and the work mode.
    const auto& report = register_.DriveDocuments().back();
    EXPECT_EQ(report.type, 1);
    EXPECT_TRUE(report.tlv.contains(QByteArray::fromHex("fa030a00") + "7700000099"));
    EXPECT_TRUE(report.tlv.contains(QByteArray::fromHex("26040100") + '\x03'));
    EXPECT_TRUE(report.tlv.contains(QByteArray::fromHex("e9030100") + '\x20'));
    return 0;
  });
  EXPECT_EQ(Call("ОперацияФН", {device, 1, "<Other/>"}).first, false);
  EXPECT_THAT(LastError(), HasSubstr("Wrong XML parameters Table"));
}

// A correction of format 1.0.5: its own commands, its tags, and the 0 % and untaxed lines counted
// by their amounts.
TEST_F(Fiskora1C30OnStand, CorrectionOfFormat105ReadsBack) {
  On([](stand::FiscalRegister& register_) {
    register_.SetDocumentFormat(2);
    return 0;
  });
  const std::string device = Open();
  Output("ОткрытьСмену", {device, kCashier});
  const char correction[] = R"(<CheckPackage>
  <Parameters CashierName="Иванова" CashierINN="770000000001" OperationType="1" TaxationSystem="1">
    <CorrectionData Type="0" Description="Не пробит чек" Date="2026-12-01T15:30:00" Number="17"/>
  </Parameters>
  <Positions>
    <FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount="120" AmountWithDiscount="120" DiscountAmount="0"
                  VATRate="20" VATAmount="20"/>
    <FiscalString Name="Книга" Quantity="1" PriceWithDiscount="60" AmountWithDiscount="60" DiscountAmount="0"
                  VATRate="none"/>
    <FiscalString Name="Экспорт" Quantity="1" PriceWithDiscount="20" AmountWithDiscount="20" DiscountAmount="0"
                  VATRate="0"/>
  </Positions>
  <Payments Cash="150" ElectronicPayment="50" PrePayment="0" PostPayment="0" Barter="0"/>
</CheckPackage>)";
  const std::string answer = Output("СформироватьЧекКоррекции", {device, correction});
  On([&](stand::FiscalRegister& register_) {
    EXPECT_EQ(register_.RunCount(0xFF35), 1);  // begun by the drive's correction commands
    const auto& document = register_.DriveDocuments().back();
    EXPECT_EQ(document.type, 31);
    EXPECT_EQ(document.sum, 20000);
    EXPECT_THAT(answer, HasSubstr("FiscalSign=\"" + std::to_string(document.sign) + "\""));
    const auto value = [&](uint16_t tag) {
      for (qsizetype at = 0; at + 4 <= document.tlv.size();) {
        const auto byte = [&](qsizetype i) { return static_cast<uint8_t>(document.tlv[i]); };
        const int length = byte(at + 2) | (byte(at + 3) << 8);
        if ((byte(at) | (byte(at + 1) << 8)) == tag) return document.tlv.mid(at + 4, length);
        at += 4 + length;
      }
      return QByteArray();
    };
    EXPECT_EQ(value(1102), QByteArray::fromHex("d007"));  // 20.00 of VAT at 20 %
    EXPECT_EQ(value(1104), QByteArray::fromHex("d007"));  // the 0 % line's 20.00
    EXPECT_EQ(value(1105), QByteArray::fromHex("7017"));  // the untaxed line's 60.00
    EXPECT_EQ(value(1055), QByteArray::fromHex("02"));
    EXPECT_EQ(value(1179), QByteArray("17"));
    EXPECT_FALSE(value(1177).isEmpty());
    EXPECT_EQ(value(1178).size(), 4);
    return 0;
  });
}

// A restart of the register during a 1.0.5 correction repeats it by the same commands, unless the
// drive holds it already; a refusal cancels the drive's document and reports the refusal.
TEST_F(Fiskora1C30OnStand, ACorrectionOfFormat105AfterAFault) {
  On([](stand::FiscalRegister& register_) {
    register_.SetDocumentFormat(2);
    return 0;
  });
  const std::string device = Open();
  Output("ОткрытьСмену", {device, kCashier});
  const char correction[] = R"(<CheckPackage>
  <Parameters CashierName="Иванова" OperationType="1" TaxationSystem="0">
    <CorrectionData Type="1" Description="Предписание" Date="2026-12-01T00:00:00" Number="5"/>
  </Parameters>
  <Positions>
    <FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount="120" AmountWithDiscount="120" DiscountAmount="0"
                  VATRate="10" VATAmount="10.91"/>
  </Positions>
  <Payments Cash="120" ElectronicPayment="0" PrePayment="0" PostPayment="0" Barter="0"/>
</CheckPackage>)";
  struct Case {
    uint8_t error;
    bool after_work;
    bool told;
    int begun;  // corrections begun in the drive
  };
  for (const Case row :
       {Case{0x2F, false, true, 2}, Case{0x2F, true, true, 1}, Case{0x33, false, false, 1}}) {
    SCOPED_TRACE(std::to_string(row.error) + (row.after_work ? " after the work" : ""));
    const auto corrections = [&] {
      return On([](stand::FiscalRegister& register_) {
        return std::count_if(register_.DriveDocuments().begin(), register_.DriveDocuments().end(),
                             [](const auto& document) { return document.type == 31; });
      });
    };
    const auto before = corrections();
    const auto [begun, cancels] = On([&](stand::FiscalRegister& register_) {
      if (row.after_work) {
        register_.FailAfter(0xFF4A, row.error);
      } else {
        register_.FailNext(0xFF4A, row.error);
      }
      return std::pair{register_.RunCount(0xFF35), register_.RunCount(0xFF08)};
    });
    const auto [done, out] = Call("СформироватьЧекКоррекции", {device, correction, ""});
    EXPECT_EQ(done, row.told) << LastError();
    EXPECT_EQ(corrections() - before, row.told ? 1 : 0);
    On([&](stand::FiscalRegister& register_) {
      EXPECT_EQ(register_.RunCount(0xFF35) - begun, row.begun);
      if (!row.told) {
        EXPECT_GE(register_.RunCount(0xFF08) - cancels, 1);
      }
      return 0;
    });
    if (row.told) {
      ExpectWellFormed(out[2].get<std::string>());
    } else {
      EXPECT_THAT(LastError(), HasSubstr("33h"));
    }
  }
}

// A correction of a later format is an ordinary receipt opened as a correction.
TEST_F(Fiskora1C30OnStand, ACorrectionOfFormat12IsAReceiptOpenedAsOne) {
  const std::string device = Open();
  Output("ОткрытьСмену", {device, kCashier});
  std::string correction = kMixedVatSale;
  const std::string contacts = R"(SenderEmail="shop@example.com"/>)";
  correction.replace(correction.find(contacts), contacts.size(),
                     R"(SenderEmail="shop@example.com">
    <CorrectionData Type="0" Description="Не пробит чек" Date="2026-12-01T15:30:00" Number="17"/>
  </Parameters>)");
  const std::string marking = R"( MarkingCode="MDEwNDYwMDAwMDAwMDAwMDIxQUJD")";
  correction.erase(correction.find(marking), marking.size());
  const std::string answer = Output("СформироватьЧекКоррекции", {device, correction});
  On([&](stand::FiscalRegister& register_) {
    const auto& document = register_.DriveDocuments().back();
    EXPECT_EQ(document.type, 31);
    EXPECT_EQ(document.sum, 40000);
    EXPECT_THAT(answer, HasSubstr("FiscalSign=\"" + std::to_string(document.sign) + "\""));
    return 0;
  });
}

// A change of the registration builds its own report with the reason, and the extended reasons go
// to the fiscal-data table; format 3.4 adds its four flags to the register's data.
TEST_F(Fiskora1C30OnStand, AChangeOfRegistrationAndTheDataOfFormat34) {
  host_.Set("kkt", "kt_FormatVersion", 34);
  const std::string device = Open();
  const char parameters[] =
      R"(<ParametersFiscal CashierName="Петров" INN="7700000099" KKTNumber="0000000003012345"
      TaxationSystems="1" RegistrationReasonCode="4" RegistrationLabelCodes="1,3,5" IsOnlineOnly="true"/>)";
  ASSERT_EQ(Call("ОперацияФН", {device, 2, parameters}).first, true) << LastError();
  On([](stand::FiscalRegister& register_) {
    const auto& report = register_.DriveDocuments().back();
    EXPECT_EQ(report.type, 11);
    EXPECT_TRUE(report.tlv.contains(QByteArray::fromHex("4d040100") + '\x04'));  // the reason
    EXPECT_TRUE(report.tlv.contains(QByteArray::fromHex("26040100") + '\x02'));  // the simplified system
    EXPECT_EQ(register_.FindTable(18)->cells[0][21].value, QByteArray::fromHex("2a000000"));
    return 0;
  });
  const std::string data = Output("ПолучитьПараметрыККТ", {device});
  EXPECT_THAT(data, HasSubstr(R"(IsOnline="true" IsMarking="false" IsPawnshop="false" IsAssurance="false")"));
  std::size_t attributes = 0;
  for (std::size_t at = data.find("=\""); at != std::string::npos; at = data.find("=\"", at + 1))
    ++attributes;
  EXPECT_EQ(attributes, 34u + 2u);  // and the declaration's version and encoding
}

// A request for a weighed, fractional item sends the measure, the quantity 1 and the fraction.
TEST_F(Fiskora1C30OnStand, AFractionalMarkingRequestSendsItsQuantityTags) {
  const std::string device = Open();
  const char request[] =
      R"(<RequestKM GUID="{g2}" MarkingCode="MDEwNDYwMDAwMDAwMDAwMDIxQUJD" PlannedStatus="2"
      Quantity="0.5" MeasureOfQuantity="11"><FractionalQuantity Numerator="1" Denominator="3"/></RequestKM>)";
  EXPECT_THAT(Output("ЗапросКМ", {device, request}), HasSubstr(R"(Checking="true")"));
  const QByteArray tlv = On([](stand::FiscalRegister& register_) { return register_.LastCheckTlv(); });
  EXPECT_TRUE(tlv.startsWith(QByteArray::fromHex("3c0801000b")));  // 2108 = 11
  EXPECT_TRUE(tlv.contains(QByteArray::fromHex("ff03")));          // 1023
  EXPECT_TRUE(tlv.contains(QByteArray::fromHex("0b05")));          // 1291 and its parts
  EXPECT_TRUE(tlv.contains(QByteArray::fromHex("0d05080001")));    // 1293 = 1
  EXPECT_TRUE(tlv.contains(QByteArray::fromHex("0e05080003"))) << tlv.toHex().toStdString();  // 1294 = 3

  const char single[] = R"(<RequestKM GUID="{g3}" MarkingCode="MDEwNDYwMDAwMDAwMDAwMDIxQUJD" PlannedStatus="1"
      Quantity="2"/>)";
  Output("ЗапросКМ", {device, single});
  EXPECT_TRUE(On([](stand::FiscalRegister& register_) { return register_.LastCheckTlv(); }).isEmpty());
}

// Closing the fiscal drive builds its report with the cashier's taxpayer number; the drive then
// keeps only its archive and opens no shift.
TEST_F(Fiskora1C30OnStand, ClosingTheFiscalDrive) {
  const std::string device = Open();
  ASSERT_EQ(
      Call("ОперацияФН", {device, 3, R"(<ParametersFiscal CashierName="Петров" CashierINN="770000000002"/>)"})
          .first,
      true)
      << LastError();
  On([](stand::FiscalRegister& register_) {
    const auto& report = register_.DriveDocuments().back();
    EXPECT_EQ(report.type, 6);
    EXPECT_TRUE(report.tlv.contains(QByteArray::fromHex("b3040c00") + "770000000002"));
    return 0;
  });
  EXPECT_EQ(Call("ОткрытьСмену", {device, kCashier, ""}).first, false);
  EXPECT_THAT(LastError(), HasSubstr("73h"));
}

// A registration that fails once its report is begun cancels the report in the drive and reports
// the failure, not the cancel's.
TEST_F(Fiskora1C30OnStand, AFailedRegistrationCancelsItsReport) {
  const std::string device = Open();
  const auto documents = On([](stand::FiscalRegister& register_) {
    register_.FailNext(0xFF0C, 0x33);  // the cashier's taxpayer number, inside the report
    return register_.DriveDocuments().size();
  });
  const char parameters[] =
      R"(<ParametersFiscal CashierName="Петров" CashierINN="770000000002" INN="7700000099"
      KKTNumber="0000000002012345" TaxationSystems="0"/>)";
  EXPECT_EQ(Call("ОперацияФН", {device, 1, parameters}).first, false);
  EXPECT_THAT(LastError(), HasSubstr("51 33h, Ошибка передачи тега 1203"));
  On([&](stand::FiscalRegister& register_) {
    EXPECT_EQ(register_.DriveDocuments().size(), documents);
    EXPECT_EQ(register_.RunCount(0xFF05), 1);
    EXPECT_EQ(register_.RunCount(0xFF08), 1);
    EXPECT_EQ(register_.RunCount(0xFF06), 0);
    return 0;
  });
  // The drive is free for the next attempt.
  EXPECT_EQ(Call("ОперацияФН", {device, 1, parameters}).first, true) << LastError();
}

// The driver's log on in its saved settings before the driver reads them.
class DriverLogOn {
 protected:
  DriverLogOn() {
    MakeFolders(TestPath(u"logs"_s));
    UpdateRegistry(RegistryRoot::kCurrentUser, u"\\SOFTWARE\\KorvelT\\Fiskora\\Param", [](RegistryKey& key) {
      key.SetInteger(u"LogOn", 1);
      key.SetText(u"ComLogFile", TestPath(u"logs/fiskora1c.log"_s));
    });
  }
};

class LoudFiskora1C30 : private DriverLogOn, public Fiskora1C30OnStand {};

// With the driver's log on and the administrator's password one of its own that no other value on
// the road could hold, a shift with a receipt writes the password nowhere, in decimal or as the
// frames carry it.
TEST_F(LoudFiskora1C30, TheLogOfAShiftHoldsNoPassword) {
  constexpr uint32_t kPassword = 73914026;
  On([&](stand::FiscalRegister& device) { device.SetOperatorPassword(30, kPassword); });
  Param("AdminPassword", kPassword);
  const std::string device = Open();
  Output("ОткрытьСмену", {device, kCashier});
  std::string sale = kMixedVatSale;
  sale.erase(sale.find(" MarkingCode="), std::string(" MarkingCode=\"MDEwNDYwMDAwMDAwMDAwMDIxQUJD\"").size());
  Output("СформироватьЧек", {device, false, sale});
  Output("ЗакрытьСмену", {device, kCashier});
  EXPECT_EQ(Call("Отключить", {device}).first, true) << LastError();
  EXPECT_EQ(host_.Finish(), 0);

  EXPECT_TRUE(ReadFile(TestPath(u"logs/fiskora1c.log"_s)).contains("2A 2A 2A 2A"))
      << "the log took the road, the password's place in its frames hidden";
  QByteArray bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((kPassword >> (8 * i)) & 0xFF);
  EXPECT_THAT(FindPlanted(TestPath(),
                          {QString::number(kPassword), QString::fromLatin1(bytes.toHex(' ')),
                           QString::fromLatin1(bytes.toHex(' ').toUpper()),
                           QString::fromLatin1(bytes.toHex()), QString::fromLatin1(bytes.toHex().toUpper())}),
              testing::IsEmpty());
}

// Text documents of interface 3.0, each process of tillhost one till's session.
class TextDocuments30OnStand : public DriverOnStand {
 protected:
  // Interface 3.0 on `host`, the document title on or off, connected, `before_connect` run just
  // before the connection; returns the device.
  Json Open30(
      TillHost& host, bool title, const std::function<void()>& before_connect = [] {}) {
    Attach(host, "AddIn.Fiskora1C30");
    EXPECT_EQ(host.Call("kkt", "УстановитьПараметр", {"EnableNonFiscalHeader", title}), true);
    before_connect();
    const Json opened = host.Send({{"call", "Подключить"}, {"on", "kkt"}, {"args", {""}}});
    EXPECT_EQ(opened.value("value", Json()), true) << opened.dump();
    return opened["args"][0];
  }
  // Prints `documents` text documents on `device` of `host`, each told true.
  static void Print(TillHost& host, const Json& device, int documents) {
    const char document[] = R"(<Document><Positions><TextString Text="Слип оплаты"/></Positions></Document>)";
    for (int n = 0; n < documents; ++n) {
      const Json printed =
          host.Send({{"call", "НапечататьТекстовыйДокумент"}, {"on", "kkt"}, {"args", {device, document}}});
      EXPECT_EQ(printed.value("value", Json()), true) << printed.dump();
    }
  }
  static QString CountersFile() { return JoinPath(StateFolder(), u"registry/user.txt"); }
};

// A titled text document takes the next number of non-fiscal documents, which is stored after each
// one: a new process goes on from it, and after 9999 comes 1.
TEST_F(TextDocuments30OnStand, AreNumberedAcrossProcesses) {
  Print(host_, Open30(host_, true), 2);
  EXPECT_EQ(PrintedNumbers(), (std::vector<int>{1, 2}));
  EXPECT_EQ(StoredNumber(), 3);
  TillHost next;
  Print(next, Open30(next, true), 1);
  EXPECT_EQ(PrintedNumbers(), (std::vector<int>{1, 2, 3}));

  ASSERT_TRUE(StoredNumber().has_value());
  UpdateRegistry(RegistryRoot::kCurrentUser, u"\\SOFTWARE\\KorvelT\\Fiskora\\Params1C",
                 [](RegistryKey& key) { key.SetInteger(key.ValueNames().front(), 9999); });
  TillHost last;
  Print(last, Open30(last, true), 2);
  EXPECT_EQ(PrintedNumbers(), (std::vector<int>{1, 2, 3, 9999, 1}));
  EXPECT_EQ(StoredNumber(), 2);
}

// A document without its title, closed while the number could not be read at the connection,
// goes on from the store once that can be read, and never stores a number of its own guess over it.
TEST_F(TextDocuments30OnStand, AnUntitledDocumentNeverStoresAGuessedNumber) {
  Print(host_, Open30(host_, true), 2);
  ASSERT_EQ(StoredNumber(), 3);
  const QByteArray stored = ReadFile(CountersFile());
  TillHost untitled;
  // The driver below reads its own settings when it is made.
  const Json device = Open30(untitled, false, [&] {
    RemoveFile(CountersFile());
    ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, CountersFile()));
  });
  RemoveFile(CountersFile());
  ReplaceFile(CountersFile(), stored);
  Print(untitled, device, 1);
  EXPECT_EQ(StoredNumber(), 4);
  TillHost titled;
  Print(titled, Open30(titled, true), 1);
  EXPECT_EQ(PrintedNumbers(), (std::vector<int>{1, 2, 4}));
}

}  // namespace
}  // namespace tillon
