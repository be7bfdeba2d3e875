// Fiskora1C22 and Fiskora1C17 as 1C drives them, by their Russian names through tillhost, against
// the register stand on TCP.
#include <gmock/gmock.h>

#include <QFile>

#include <regex>

#include "driver/equipment1c/tests/driver_on_stand.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

using Json = DriverOnStand::Json;
using ::testing::HasSubstr;
using ::testing::Not;

// 20 % bread with a discount, a 10 % marked item sold by an agent, an untaxed book.
constexpr char kMixedVatSale22[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<CheckPackage>
  <Parameters PaymentType="1" TaxVariant="0" CashierName="Иванова" CashierVATIN="770000000001"
              CustomerEmail="buyer@example.com" SenderEmail="shop@example.com"/>
  <Positions>
    <FiscalString Name="&amp;discount;Хлеб" Quantity="2" PriceWithDiscount="50" SumWithDiscount="100"
                  DiscountSum="10" Tax="20" SignMethodCalculation="4" SignCalculationObject="1"/>
    <TextString Text="Спасибо"/>
    <FiscalString Name="Кофе" Quantity="1" PriceWithDiscount="240" SumWithDiscount="240" DiscountSum=""
                  Tax="10" SignSubjectCalculationAgent="4" ExciseAmount="19.99">
      <GoodCodeData StampType="05" GTIN="04600000000000" SerialNumber="ABC"/>
      <AgentData PayingAgentPhone="+79990000000"/>
      <PurveyorData PurveyorPhone="+78880000000" PurveyorName="Поставщик" PurveyorVATIN="7711111111"/>
    </FiscalString>
    <FiscalString Name="Книга" Quantity="1" PriceWithDiscount="60" SumWithDiscount="60" DiscountSum="0"
                  Tax="none"/>
  </Positions>
  <Payments Cash="300" ElectronicPayment="100" AdvancePayment="0" Credit="0" CashProvision="0"/>
</CheckPackage>)";

// The package before 2.2: 1C gives a total that need not equal price times quantity.
constexpr char kMixedVatSale21[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<CheckPackage>
  <Parameters PaymentType="1" TaxVariant="0"/>
  <Positions>
    <FiscalString Name="Хлеб" Quantity="6" Price="2" Amount="10" Tax="20" Department="1"/>
    <FiscalString Name="Кофе" Quantity="1" Price="240" Amount="240" Tax="10"/>
    <FiscalString Name="Книга" Quantity="1" Price="60" Amount="60" Tax="none"/>
  </Positions>
  <Payments Cash="210" CashLessType1="100" CashLessType2="0" CashLessType3="0"/>
</CheckPackage>)";

// Passed as the second argument to interface 2.2's shift, report and cash-in calls. Its taxpayer
// number is the value that the tests later look for in tag 1203, so the two must change together.
constexpr char kCashier[] =
    R"(<InputParameters><Parameters CashierName="Иванова" CashierVATIN="770000000001"/></InputParameters>)";

// The names of the attributes of the register data's one node, in their order.
std::vector<std::string> AttributeNames(const std::string& xml) {
  std::vector<std::string> names;
  // A name counts only with white space before it and `="` right after it, so element names and
  // texts are passed over. The attributes of an XML declaration match as well.
  const std::regex attribute(R"(\s(\w+)=")");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attribute); it != std::sregex_iterator(); ++it)
    names.push_back((*it)[1]);
  // Cuts off what stands before the node, such as the version and encoding of the XML declaration.
  // When there is no KKTNumber, the search returns the end and the whole list is erased, so the
  // comparison in the test fails instead of passing on half a list.
  names.erase(names.begin(), std::find(names.begin(), names.end(), "KKTNumber"));
  return names;
}

// What both interfaces' register data begin with.
const std::vector<std::string> kRegisterDataNames = {
    "KKTNumber",      "KKTSerialNumber",  "Fiscal",          "DocumentNumber", "DateTime",
    "FNSerialNumber", "OrganizationName", "VATIN",           "AddressSettle",  "TaxVariant",
    "FFDVersionFN",   "FFDVersionKKT",    "AutomaticNumber", "OfflineMode",    "AutomaticMode",
    "ServiceSign",    "BSOSign"};

// Puts an interface's own names after the 17 that both share. The tests compare whole vectors, so
// order matters as much as presence: 2.2 adds eight names for 25, and Fiskora1C17 adds two for 19.
std::vector<std::string> RegisterDataNames(std::initializer_list<std::string> rest) {
  std::vector<std::string> names = kRegisterDataNames;
  names.insert(names.end(), rest);
  return names;
}

// Takes the tags of a line as well as those of a whole document, as both hold items with a `tag`
// field. It looks at presence only; a tag with a wrong value still counts.
bool Has(const auto& tags, uint16_t tag) {
  return std::any_of(tags.begin(), tags.end(), [&](const auto& item) { return item.tag == tag; });
}

using Fiskora1C2xOnStand = DriverOnStand;

// Walks through one whole shift: description and settings before the connection, the opening, a
// refused second opening, the sale, and the closing. Each step needs the one before it, so those
// that later steps build on use ASSERT and stop the test.
TEST_F(Fiskora1C2xOnStand, Interface22ShiftAndMixedVatReceipt) {
  Attach("AddIn.Fiskora1C22");
  const auto [described, description] = Call("ПолучитьОписание", {"", "", "", 0, false, false, ""});
  EXPECT_EQ(described, true);
  // By-reference arguments come back at the positions they were passed in, so index 3 is the
  // fourth argument of the call. Fiskora1C17 answers 2001 in the same place.
  EXPECT_EQ(description[3], 2002);
  const auto [listed, settings] = Call("ПолучитьПараметры", {""});
  EXPECT_EQ(listed, true);
  ExpectWellFormed(settings[0].get<std::string>());
  EXPECT_THAT(settings[0].get<std::string>(), HasSubstr(R"(Name="ODTaxPSN")"));
  EXPECT_THAT(
      settings[0].get<std::string>(),
      HasSubstr(
          R"(Name="IPAddress" Caption="IP адрес" Description="IP адрес" TypeValue="String" ReadOnly="False" />)"));

  // The identifier is text, and the later calls take it as their first argument. Here the first
  // connection gets 1, whereas interfaces 1.0 and 1.1 hand out 2, because their adapter already
  // holds a device of its own.
  const std::string device = Open();
  EXPECT_EQ(device, "1");
  const auto [opened, shift] = Call("ОткрытьСмену", {device, kCashier, "", 0, 0});
  ASSERT_EQ(opened, true) << LastError();
  ExpectWellFormed(shift[2].get<std::string>());
  EXPECT_THAT(shift[2].get<std::string>(), HasSubstr(R"(OFDtimeout="false")"));
  // The shift is open by now, so this must fail without disturbing it: the sale below still goes
  // into the first shift.
  const auto [again, _] = Call("ОткрытьСмену", {device, kCashier, "", 0, 0});
  EXPECT_EQ(again, false);
  EXPECT_THAT(LastError(), HasSubstr("Смена уже открыта"));

  const auto [done, out] = Call("СформироватьЧек", {device, false, kMixedVatSale22, 0, 0, "", ""});
  ASSERT_EQ(done, true) << LastError();
  // This lambda returns nothing, unlike those that end in `return 0`, because ASSERT_EQ leaves its
  // function by a bare return and would not compile in one that returns a value.
  On([&](stand::FiscalRegister& register_) {
    const auto& receipt = register_.DriveDocuments().back();
    EXPECT_EQ(receipt.type, 3);
    // Sums are in hundredths of a rouble: 100 + 240 + 60 = 400.00 gives 40000, which is also what
    // the payments come to, 300 in cash and 100 electronic. The bread's DiscountSum of 10 is not
    // taken off again, since its 100 is already the discounted sum.
    EXPECT_EQ(receipt.sum, 40000);
    EXPECT_EQ(out[3], receipt.number);
    EXPECT_EQ(out[5].get<std::string>(), std::to_string(receipt.sign));
    const auto& document = register_.Documents().back();
    // The package has four positions, but the TextString is no sale and adds no line. The
    // assertion also guards the indexes used below.
    ASSERT_EQ(document.lines.size(), 3u);
    // The marked line carries its product code, the agent's and the supplier's data.
    EXPECT_TRUE(Has(document.lines[1].tags, 1162) && Has(document.lines[1].tags, 1222) &&
                Has(document.lines[1].tags, 1223) && Has(document.lines[1].tags, 1224) &&
                Has(document.lines[1].tags, 1226));
    // The bread has no GoodCodeData, so a product code here would mean that data of one position
    // had leaked into another.
    EXPECT_FALSE(Has(document.lines[0].tags, 1162));
    EXPECT_TRUE(Has(document.tags, 1203));
    // The name that reads like a discount command is printed as a name; no discount is taken.
    EXPECT_EQ(register_.Cash(), 30000);
  });
  const auto [closed, report] = Call("ЗакрытьСмену", {device, kCashier, "", 0, 0});
  ASSERT_EQ(closed, true) << LastError();
  ExpectWellFormed(report[2].get<std::string>());
  EXPECT_THAT(report[2].get<std::string>(), HasSubstr(R"(NumberOfChecks="1")"));
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.Mode(); }), 4);
}

// 2.2's input parameters name the cashier and the cashier's taxpayer number ("CashierVATIN"); an
// attribute left out is the empty text, and the shift operations go on without it.
TEST_F(Fiskora1C2xOnStand, Interface22InputParametersMayLeaveTheCashierOut) {
  Attach("AddIn.Fiskora1C22");
  const std::string device = Open();
  const char bare[] = "<InputParameters><Parameters/></InputParameters>";
  // Returns the taxpayer number that the newest document carries, after checking the document's
  // type: 2 for a shift's opening, 5 for its closing. A missing tag gives "(none)", which keeps it
  // apart from a tag that was sent with an empty value. It needs at least one document, so it is
  // called only after an operation has succeeded.
  const auto cashier_vatin = [&](int type) {
    return On([&](stand::FiscalRegister& register_) {
      const auto& document = register_.Documents().back();
      EXPECT_EQ(document.type, type);
      const auto tag = std::find_if(document.tags.begin(), document.tags.end(),
                                    [](const auto& item) { return item.tag == 1203; });
      return tag == document.tags.end() ? std::string("(none)") : tag->value.toStdString();
    });
  };
  ASSERT_EQ(Call("ОткрытьСмену", {device, bare, "", 0, 0}).first, true) << LastError();
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.Mode(); }), 2);
  EXPECT_EQ(cashier_vatin(2), "(none)");
  // The settlement report and the cash-in take the same bare parameters, which shows that leaving
  // the cashier out is accepted outside the shift operations too.
  EXPECT_EQ(Call("ОтчетОТекущемСостоянииРасчетов", {device, bare, ""}).first, true) << LastError();
  EXPECT_EQ(Call("НапечататьЧекВнесенияВыемки", {device, bare, 10.5}).first, true) << LastError();
  ASSERT_EQ(Call("ЗакрытьСмену", {device, kCashier, "", 0, 0}).first, true) << LastError();
  // The shift was opened without a cashier, yet its closing carries the number: each operation
  // uses the parameters of its own call, and nothing is remembered from the opening.
  EXPECT_EQ(cashier_vatin(5), "770000000001");
  ASSERT_EQ(Call("ОткрытьСмену", {device, kCashier, "", 0, 0}).first, true) << LastError();
  EXPECT_EQ(cashier_vatin(2), "770000000001");
  // The reverse case, a named opening and a bare closing. Only the success and the register's mode
  // are checked here, not the closing's tags.
  ASSERT_EQ(Call("ЗакрытьСмену", {device, bare, "", 0, 0}).first, true) << LastError();
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.Mode(); }), 4);
}

TEST_F(Fiskora1C2xOnStand, Interface22FaultsLeaveOneReceiptWhenToldTrueAndNoneWhenToldFalse) {
  // Columns are label, command, runs let through first, error, whether the command does its work
  // before the error, and what 1C is told. For example, "last line" lets two runs of 0xFF46 pass
  // and fails the third, since the package sells three items. The pairs differ by error: 0x33
  // loses the receipt and 1C is told so, while after a restart, 0x2F, the driver still brings the
  // sale through. The skips depend on the package, so changing its positions or tags moves the
  // faults to other places.
  const ReceiptFault cases[] = {
      {"document tag", 0xFF0C, 0, 0x33, false, false},
      {"document tag", 0xFF0C, 1, 0x2F, false, true},
      {"first line", 0xFF46, 0, 0x33, false, false},
      {"first line", 0xFF46, 0, 0x2F, false, true},
      {"last line", 0xFF46, 2, 0x33, false, false},
      {"last line", 0xFF46, 2, 0x2F, false, true},
      {"line tag", 0xFF4D, 2, 0x33, false, false},
      {"line tag", 0xFF4D, 0, 0x2F, false, true},
      // The excise is only logged when the drive refuses it; the receipt goes on.
      {"excise tag", 0xFF4D, 1, 0x33, false, true},
      {"close", 0xFF45, 0, 0x45, false, false},
      {"close", 0xFF45, 0, 0x2F, false, true},
      {"close, registered", 0xFF45, 0, 0x2F, true, true},
      // An error that the register answers after it registered the receipt: the drive holds it.
      {"close, registered", 0xFF45, 0, 0x45, true, true},
      // The close decides: a drive that cannot show the document afterwards adds nothing.
      {"read-back", 0xFF0A, 0, 0x33, false, true},
  };
  Attach("AddIn.Fiskora1C22");
  const std::string device = Open();
  ASSERT_EQ(Call("ОткрытьСмену", {device, kCashier, "", 0, 0}).first, true) << LastError();
  // The rows share one device and one shift, so each must leave the register ready for the next.
  // Receipts pile up in the drive meanwhile, which is why SellUnder compares counts before and
  // after rather than expecting a fixed number.
  for (const ReceiptFault& row : cases) {
    // The label alone does not tell rows apart, as most occur twice; the error is added in
    // decimal, so 0x33 shows as 51 and 0x2F as 47.
    SCOPED_TRACE(std::string(row.where) + " " + std::to_string(row.error));
    const Json out = SellUnder(row, [&] {
      return Call("СформироватьЧек", {device, false, kMixedVatSale22, 0, 0, "", ""});
    });
    // A sale told true must also hand back the number and sign of the very document in the drive.
    // That holds for the receipts that went through a restart, and for the read-back row, whose
    // first run of 0xFF0A fails.
    if (row.told) {
      const auto [number, sign] = On([](stand::FiscalRegister& register_) {
        return std::pair{register_.DriveDocuments().back().number, register_.DriveDocuments().back().sign};
      });
      EXPECT_EQ(out[3], number);
      EXPECT_EQ(out[5].get<std::string>(), std::to_string(sign));
    } else {
      // The sign went in as an empty text and must stay so, so that 1C cannot take a failed sale
      // for one with a fiscal sign.
      EXPECT_EQ(out[5], "");
    }
    // Shows that the register is usable after the fault, whichever way the sale ended: a cash-in
    // must pass and raise the cash by exactly 1050.
    ExpectACashIn(device, kCashier);
  }
}

// A register that opens the shift with its first receipt leaves a new drive document even when
// that receipt is lost to a restart: only a new receipt shows that the sale was registered.
TEST_F(Fiskora1C2xOnStand, Interface22RestartWhileTheFirstReceiptOpensTheShift) {
  // No shift is opened here before the sale. That sets this test apart from the table of faults,
  // where the shift's opening is already in the drive when the receipt starts.
  Attach("AddIn.Fiskora1C22");
  const std::string device = Open();
  On([](stand::FiscalRegister& register_) {
    register_.FailNext(0xFF46, 0x2F);
    return 0;
  });
  const auto [done, out] = Call("СформироватьЧек", {device, false, kMixedVatSale22, 0, 0, "", ""});
  ASSERT_EQ(done, true) << LastError();
  On([&](stand::FiscalRegister& register_) {
    // Receipts counts documents of type 3 only, so the shift's opening does not make up the
    // number. One means that the sale was neither lost in the restart nor registered twice by the
    // repeat.
    EXPECT_EQ(Receipts(register_), 1);
    EXPECT_FALSE(register_.ReceiptOpen());
    const auto& receipt = register_.DriveDocuments().back();
    EXPECT_EQ(receipt.type, 3);
    EXPECT_EQ(out[3], receipt.number);
    EXPECT_EQ(out[5].get<std::string>(), std::to_string(receipt.sign));
    return 0;
  });
}

// A receipt sent to the buyer carries the register's own sender address when the package has none.
TEST_F(Fiskora1C2xOnStand, Interface2xReceiptByMailCarriesTheRegistersSenderAddress) {
  Attach("AddIn.Fiskora1C17");
  const std::string device = Open();
  ASSERT_EQ(Call("ОткрытьСмену", {device, "Иванова", 0, 0}).first, true) << LastError();
  // CustomerEmail is given and SenderEmail is not; that gap is the point of the test, so adding a
  // sender here would make it prove nothing.
  const char sale[] = R"(<CheckPackage>
  <Parameters PaymentType="1" TaxVariant="0" CustomerEmail="buyer@example.com"/>
  <Positions><FiscalString Name="Хлеб" Quantity="1" Price="50" Amount="50" Tax="20"/></Positions>
  <Payments Cash="50" CashLessType1="0" CashLessType2="0" CashLessType3="0"/>
</CheckPackage>)";
  ASSERT_EQ(Call("СформироватьЧек", {device, "Иванова", false, sale, 0, 0, "", ""}).first, true)
      << LastError();
  // Goes through the document's tags and keeps the last 1117 found. The value is returned as a
  // copy, so it can be compared after the access to the stand has ended, and a document without
  // the tag gives "(none)" instead of a null pointer.
  const QByteArray sender = On([](stand::FiscalRegister& register_) {
    const stand::FiscalRegister::TlvItem* tag = nullptr;
    for (const auto& item : register_.Documents().back().tags) {
      if (item.tag == 1117) tag = &item;
    }
    return tag ? tag->value : QByteArray("(none)");
  });
  EXPECT_EQ(sender, "kkt@example.com");
}

TEST_F(Fiskora1C2xOnStand, AMalformedPackageOpensNothing) {
  Attach("AddIn.Fiskora1C22");
  const std::string device = Open();
  ASSERT_EQ(Call("ОткрытьСмену", {device, kCashier, "", 0, 0}).first, true) << LastError();
  // The faults lie deeper from row to row: XML cut short, a wrong root, a payment type out of
  // range, and a sum with a decimal comma. In the last one the root and the parameters are good
  // and only a position is bad, so a fault found late in the package must also leave nothing
  // behind. `error` is a fragment of the message, not the whole of it.
  const struct {
    const char* package;
    const char* error;
  } cases[] = {
      {"<CheckPackage><Positions>", "XML"},
      {"<Receipt/>", "Wrong XML CheckPackage"},
      {R"(<CheckPackage><Parameters PaymentType="7" TaxVariant="0" CashierName="И"/></CheckPackage>)",
       "OperationType"},
      {R"(<CheckPackage><Parameters PaymentType="1" TaxVariant="0" CashierName="И"/><Positions>
          <FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount="1" SumWithDiscount="12,5" DiscountSum=""
                        Tax="20"/></Positions></CheckPackage>)",
       "12,5"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.package);
    // Taken anew for each row, after the shift's opening, so the shift's own document does not
    // count as one left by the package.
    const int before = On([](stand::FiscalRegister& register_) { return register_.Documents().size(); });
    const auto [done, out] = Call("СформироватьЧек", {device, false, row.package, 0, 0, "", ""});
    EXPECT_EQ(done, false);
    EXPECT_THAT(LastError(), HasSubstr(row.error));
    EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.Documents().size(); }), before);
    EXPECT_FALSE(On([](stand::FiscalRegister& register_) { return register_.ReceiptOpen(); }));
  }
}

// The register names 16 departments. A line of department 17 fails once its name and quantity are
// printed, as a plain failure of the interface, and the receipt is cancelled.
class Department17OnStand : public DriverOnStand {
 protected:
  // Sells `line` on the interface `prog_id`, whose call takes `before` between the device and the
  // package.
  void ExpectTheLineFails(const char* prog_id, const std::string& line, const std::vector<Json>& before) {
    Attach(prog_id);
    const std::string device = Open();
    // One package serves both interfaces: the payments carry the attributes of 2.2
    // (ElectronicPayment and the others) next to the CashLessType ones of the earlier package.
    // Cash covers the 100 of the line in either case, so the department is left as the cause of
    // the failure.
    const std::string package =
        std::string(R"(<CheckPackage><Parameters PaymentType="1" TaxVariant="0" CashierName="Иванова"/>)") +
        "<Positions>" + line +
        R"(</Positions><Payments Cash="100" ElectronicPayment="0" AdvancePayment="0" )" +
        R"(Credit="0" CashProvision="0" CashLessType1="0" CashLessType2="0" CashLessType3="0"/></CheckPackage>)";
    const size_t printed = On([](stand::FiscalRegister& register_) { return register_.Tape().size(); });
    // Builds the call around the place where the interfaces differ. For 2.2 `before` is {false},
    // giving device, false, package; for Fiskora1C17 it is the cashier and false, giving device,
    // cashier, false, package. The four by-reference arguments follow in both.
    std::vector<Json> args = {device};
    args.insert(args.end(), before.begin(), before.end());
    args.insert(args.end(), {package, 0, 0, "", ""});
    const auto [done, out] = Call("СформироватьЧек", args);
    EXPECT_EQ(done, false);
    // LastError joins the code and the text with a space. The text repeats the code as 32 bits in
    // hexadecimal, where -8 is FFFFFFF8.
    EXPECT_EQ(LastError(), "-8 FFFFFFF8h, Invalid Department value");
    On([&](stand::FiscalRegister& register_) {
      EXPECT_FALSE(register_.ReceiptOpen());
      EXPECT_EQ(Receipts(register_), 0);
      // Keeps only what was printed since `printed` was taken, so lines from the connection cannot
      // satisfy the check. The cast is there because iterator offsets are signed.
      const std::vector<QString> tape(register_.Tape().begin() + static_cast<std::ptrdiff_t>(printed),
                                      register_.Tape().end());
      const QString text = QStringList(tape.begin(), tape.end()).join(u'\n');
      // Read from the end, the tape must hold 36 dashes, the cancellation line, the quantity line
      // and the item's name. The quantity line is third from the end and is put into the expected
      // text as printed, because its padding is checked apart; `at` throws if fewer than three
      // lines came out.
      EXPECT_TRUE(text.endsWith(u"\nСахар\n"_s + tape.at(tape.size() - 3) + u"\nЧЕК АННУЛИРОВАН\n"_s +
                                QString(36, u'-')))
          << text.toStdString();
      // `simplified` reduces each run of spaces to one, so the check does not depend on the width
      // of the paper.
      EXPECT_EQ(tape.at(tape.size() - 3).simplified(), u"2 50.00"_s) << "the quantity and the price";
      return 0;
    });
  }
};

TEST_F(Department17OnStand, Interface22) {
  ExpectTheLineFails(
      "AddIn.Fiskora1C22",
      R"(<FiscalString Name="Сахар" Quantity="2" PriceWithDiscount="50" SumWithDiscount="100" )"
      R"(DiscountSum="0" Tax="20" Department="17"/>)",
      {false});
}

TEST_F(Department17OnStand, Interface2x) {
  ExpectTheLineFails(
      "AddIn.Fiskora1C17",
      R"(<FiscalString Name="Сахар" Quantity="2" Price="50" Amount="100" Tax="20" Department="17"/>)",
      {"Иванова", false});
}

TEST_F(Fiskora1C2xOnStand, Interface2xShiftAndMixedVatReceipt) {
  Attach("AddIn.Fiskora1C17");
  const std::string device = Open();
  EXPECT_EQ(device, "1");
  const auto [opened, shift] = Call("ОткрытьСмену", {device, "Иванова", 0, 0});
  ASSERT_EQ(opened, true) << LastError();
  // Counts runs of the table-read command up to here, so that only the reads made during the sale
  // are weighed below.
  const int table_reads = On([](stand::FiscalRegister& register_) { return register_.RunCount(0x1F); });
  const auto [done, out] = Call("СформироватьЧек", {device, "Иванова", false, kMixedVatSale21, 0, 0, "", ""});
  ASSERT_EQ(done, true) << LastError();
  On([&](stand::FiscalRegister& register_) {
    // The tax and department names under the lines are those read when the device opened: the
    // receipt reads no table for its lines.
    EXPECT_LE(register_.RunCount(0x1F) - table_reads, 1);
    const std::vector<QString>& tape = register_.Tape();
    // Only the bread is taxed at 20 %, but it is registered as two lines, so its tax name prints
    // twice. The department's name prints twice for the same reason, the bread being the only
    // position with a Department.
    EXPECT_EQ(std::count(tape.begin(), tape.end(), u"НДС 20%"_s), 2);
    EXPECT_EQ(std::count_if(tape.begin(), tape.end(),
                            [](const QString& row) { return row.startsWith(u"ОТДЕЛ 1 "_s); }),
              2);
    const auto& receipt = register_.DriveDocuments().back();
    // 10 + 240 + 60 = 310.00. The bread counts with its Amount of 10, not with 6 x 2 = 12.
    EXPECT_EQ(receipt.sum, 31000);
    EXPECT_EQ(out[4], receipt.number);
    // Six loaves for 10.00 at a price of 2.00: 4 x 1.67 and 2 x 1.66.
    const auto& lines = register_.Documents().back().lines;
    // Two lines for the bread, as 4 x 1.67 = 6.68 and 2 x 1.66 = 3.32 make exactly 10.00, then one
    // each for the coffee and the book.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(register_.Cash(), 21000);
  });
  const auto [closed, report] = Call("ЗакрытьСмену", {device, "Иванова", 0, 0});
  ASSERT_EQ(closed, true) << LastError();
  // The closing must hand back the same value in its third argument as the opening did, since both
  // belong to one shift.
  EXPECT_EQ(report[2], shift[2]);
}

// A line whose total is not its price times its quantity is registered at the total that 1C gave,
// and the receipt closes for the money paid.
TEST_F(Fiskora1C2xOnStand, Interface2xLineKeepsTheTotalItWasGiven) {
  Attach("AddIn.Fiskora1C17");
  const std::string device = Open();
  ASSERT_EQ(Call("ОткрытьСмену", {device, "Иванова", 0, 0}).first, true) << LastError();
  // 3 x 10 is 30.00, one hundredth more than the Amount. Unlike the bread of the mixed sale, whose
  // total is 2.00 off, this line must not be split or have its price changed.
  const char package[] = R"(<CheckPackage><Parameters PaymentType="1" TaxVariant="0"/><Positions>
      <FiscalString Name="Сыр" Quantity="3" Price="10" Amount="29.99" Tax="20"/></Positions>
      <Payments Cash="29.99" CashLessType1="0" CashLessType2="0" CashLessType3="0"/></CheckPackage>)";
  const auto [done, out] = Call("СформироватьЧек", {device, "Иванова", false, package, 0, 0, "", ""});
  ASSERT_EQ(done, true) << LastError();
  On([&](stand::FiscalRegister& register_) {
    EXPECT_EQ(register_.DriveDocuments().back().sum, 2999);
    const auto& lines = register_.Documents().back().lines;
    ASSERT_EQ(lines.size(), 1u);
    // Quantities are held in thousandths and money in hundredths: 3 becomes 3000, 10.00 becomes
    // 1000 and 29.99 becomes 2999. The price stays as given, and only the sum carries the
    // difference.
    EXPECT_EQ(lines[0].quantity, 3000u);
    EXPECT_EQ(lines[0].price, 1000u);
    EXPECT_EQ(lines[0].sum, 2999);
    EXPECT_EQ(register_.Cash(), 2999);
  });
}

}  // namespace
}  // namespace tillon

namespace tillon {
namespace {

TEST_F(Fiskora1C2xOnStand, Interface22StatusDataAndCorrection) {
  Attach("AddIn.Fiskora1C22");
  const std::string device = Open();
  ASSERT_EQ(Call("ОткрытьСмену", {device, kCashier, "", 0, 0}).first, true) << LastError();
  // The zeros and the empty text are places for answers: index 1 is the last document's number, 2
  // the shift, 3 its state and 4 the XML. `status` is kept because the shift number is compared
  // with the correction's further down.
  const auto [read, status] = Call("ПолучитьТекущееСостояние", {device, 0, 0, 0, ""});
  ASSERT_EQ(read, true) << LastError();
  EXPECT_EQ(status[3], 2);  // the shift is open
  ExpectWellFormed(status[4].get<std::string>());
  EXPECT_THAT(status[4].get<std::string>(), HasSubstr("<StatusParameters>"));
  EXPECT_EQ(status[1],
            On([](stand::FiscalRegister& register_) { return register_.DriveDocuments().back().number; }));

  const auto [got, data] = Call("ПолучитьПараметрыККТ", {device, ""});
  ASSERT_EQ(got, true) << LastError();
  ExpectWellFormed(data[1].get<std::string>());
  EXPECT_THAT(data[1].get<std::string>(), HasSubstr(R"(Fiscal="true")"));
  // A value that does not apply is sent as an empty attribute, not left out; the check of the
  // names below relies on it being there.
  EXPECT_THAT(data[1].get<std::string>(), HasSubstr(R"(AutomaticNumber="")"));
  EXPECT_EQ(AttributeNames(data[1].get<std::string>()),
            RegisterDataNames({"DataEncryption", "CalcOnlineSign", "OFDOrganizationName", "OFDVATIN",
                               "FNSWebSite", "SenderEmail", "PlaceSettle", "SignOfAgent"}));

  const char correction[] = R"(<CheckCorrectionPackage>
  <Parameters CashierName="Иванова" CashierVATIN="770000000001" CorrectionType="0" TaxVariant="0"
              PaymentType="1" CorrectionBaseName="Не пробит чек" CorrectionBaseNumber="17"
              CorrectionBaseDate="2026-12-01T15:30:00" Sum="200" SumTAX20="20" SumTAXNone="60"/>
  <Payments Cash="150" ElectronicPayment="50" AdvancePayment="0" Credit="0" CashProvision="0"/>
</CheckCorrectionPackage>)";
  const auto [corrected, out] = Call("СформироватьЧекКоррекции", {device, correction, 0, 0, "", ""});
  ASSERT_EQ(corrected, true) << LastError();
  On([&](stand::FiscalRegister& register_) {
    const auto& document = register_.DriveDocuments().back();
    // 200.00, matching both the Sum attribute and the payments, 150 in cash and 50 electronic.
    EXPECT_EQ(document.sum, 20000);
    EXPECT_EQ(out[2], document.number);
    EXPECT_EQ(out[4].get<std::string>(), std::to_string(document.sign));
    EXPECT_EQ(register_.RunCount(0xFF35), 1);
  });
  // The shift the correction went into, asked of the register.
  EXPECT_EQ(out[3], status[2]);

  const auto [reported, settlements] = Call("ОтчетОТекущемСостоянииРасчетов", {device, kCashier, ""});
  ASSERT_EQ(reported, true) << LastError();
  ExpectWellFormed(settlements[2].get<std::string>());
  EXPECT_THAT(settlements[2].get<std::string>(), HasSubstr("NumberOfChecks="));
  // A malformed correction starts nothing.
  const int documents = On([](stand::FiscalRegister& register_) { return register_.Documents().size(); });
  // The root element is right and only its Parameters node is missing, so the refusal comes from
  // reading the content. The count taken just before shows that the register made no document for
  // it.
  EXPECT_EQ(Call("СформироватьЧекКоррекции", {device, "<CheckCorrectionPackage/>", 0, 0, "", ""}).first,
            false);
  EXPECT_THAT(LastError(), HasSubstr("Error XML Parameters node"));
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.Documents().size(); }), documents);
}

TEST_F(Fiskora1C2xOnStand, Interface2xCorrectionAndData) {
  Attach("AddIn.Fiskora1C17");
  const std::string device = Open();
  ASSERT_EQ(Call("ОткрытьСмену", {device, "Иванова", 0, 0}).first, true) << LastError();
  const char correction[] = R"(<CheckCorrectionPackage>
  <Parameters PaymentType="1" TaxVariant="0"/>
  <Payments Cash="150" CashLessType1="50"/>
</CheckCorrectionPackage>)";
  // The cashier is an argument of its own here, so the package and the answers sit one place
  // further on than in 2.2: the number at 3, the shift at 4 and the sign at 5.
  const auto [corrected, out] =
      Call("СформироватьЧекКоррекции", {device, "Иванова", correction, 0, 0, "", ""});
  ASSERT_EQ(corrected, true) << LastError();
  On([&](stand::FiscalRegister& register_) {
    const auto& document = register_.DriveDocuments().back();
    // This package has no Sum attribute; the total follows from the payments, 150 + 50 = 200.00.
    EXPECT_EQ(document.sum, 20000);
    EXPECT_EQ(out[3], document.number);
    EXPECT_EQ(out[5].get<std::string>(), std::to_string(document.sign));
  });
  const auto [got, data] = Call("ПолучитьПараметрыККТ", {device, ""});
  ASSERT_EQ(got, true) << LastError();
  ExpectWellFormed(data[1].get<std::string>());
  EXPECT_THAT(data[1].get<std::string>(), HasSubstr(R"(BSOSign="false")"));
  EXPECT_EQ(AttributeNames(data[1].get<std::string>()),
            RegisterDataNames({"OFDOrganizationName", "OFDVATIN"}));
  const auto [read, status] = Call("ПолучитьТекущееСостояние", {device, 0, 0, 0, ""});
  ASSERT_EQ(read, true) << LastError();
  EXPECT_EQ(status[3], 2);
  // The shift number reported with the correction must be the one that the status gives.
  EXPECT_EQ(status[2], out[4]);
  // The settlement state report is the drive's own document, printed with its number.
  ASSERT_EQ(Call("ОтчетОТекущемСостоянииРасчетов", {device}).first, true) << LastError();
  On([&](stand::FiscalRegister& register_) {
    const auto& report = register_.DriveDocuments().back();
    EXPECT_EQ(report.type, 21);
    EXPECT_EQ(report.unsent, 3u) << "the shift's opening, the correction and the report";
    EXPECT_EQ(register_.Tape().back(), u"ФД "_s + QString::number(report.number));
  });
}

// A correction the drive refuses is cancelled there, so that the drive takes the next document.
TEST_F(Fiskora1C2xOnStand, Interface2xRefusedCorrectionLeavesTheDriveFree) {
  Attach("AddIn.Fiskora1C17");
  const std::string device = Open();
  ASSERT_EQ(Call("ОткрытьСмену", {device, "Иванова", 0, 0}).first, true) << LastError();
  const char correction[] = R"(<CheckCorrectionPackage>
  <Parameters PaymentType="1" TaxVariant="0"/>
  <Payments Cash="150" CashLessType1="50"/>
</CheckCorrectionPackage>)";
  const size_t before =
      On([](stand::FiscalRegister& register_) { return register_.DriveDocuments().size(); });
  On([](stand::FiscalRegister& register_) {
    // Fails one run of 0xFF4A, so the identical correction sent afterwards meets no fault. If the
    // first one were left open in the drive, the second could not go through.
    register_.FailNext(0xFF4A, 0x33);
    return 0;
  });
  EXPECT_EQ(Call("СформироватьЧекКоррекции", {device, "Иванова", correction, 0, 0, "", ""}).first, false);
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.DriveDocuments().size(); }), before);
  ASSERT_EQ(Call("СформироватьЧекКоррекции", {device, "Иванова", correction, 0, 0, "", ""}).first, true)
      << LastError();
  // One document more than before both attempts: the refused correction left none, and the repeat
  // made exactly one.
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.DriveDocuments().size(); }),
            before + 1);
}

}  // namespace
}  // namespace tillon

namespace tillon {
namespace {

TEST_F(Fiskora1C2xOnStand, ARefusedPasswordIsNamedAsTheAdministrators) {
  Attach("AddIn.Fiskora1C22");
  Param("AdminPassword", 1);  // a cashier's: the register will not take the cashier's name with it
  // Connecting still succeeds with this password; the refusal comes only with the operation that
  // needs the administrator.
  const std::string device = Open();
  EXPECT_EQ(Call("ОткрытьСмену", {device, kCashier, "", 0, 0}).first, false);
  // 79 is 4F in hexadecimal, and a small positive code is written in two digits.
  EXPECT_EQ(LastError(), "79 4Fh, Неверный пароль администратора");
  // A negative code in eight digits.
  EXPECT_EQ(Call("НапечататьОтчетБезГашения", {device, kCashier}).first, true) << LastError();
  // No device was given the ID 7, so the call fails in the driver with -9, which is FFFFFFF7 in 32
  // bits. The same call with the real device has just succeeded, so neither the password nor the
  // report is the cause.
  EXPECT_EQ(Call("НапечататьОтчетБезГашения", {"7", kCashier}).first, false);
  EXPECT_EQ(LastError(), "-9 FFFFFFF7h, Устройство с таким ИДУстройства не подключено");
}

}  // namespace
}  // namespace tillon

namespace tillon {
namespace {

// A device that fiscalises through the cloud service has no register behind it: its shifts and
// status are fixed answers, and nothing reaches the stand.
TEST_F(Fiskora1C2xOnStand, Interface22CloudDeviceAnswersItsShiftsWithoutARegister) {
  Attach("AddIn.Fiskora1C22");
  // Set between attaching and connecting, so that the device is opened as a cloud one.
  Param("ODEnabled", "true");
  const std::string device = Open();
  // Taken after the connection, so the final comparison covers the shift, status and data calls
  // but not what connecting itself may run.
  const int before = On([](stand::FiscalRegister& register_) { return register_.TotalRuns(); });
  const auto [opened, shift] = Call("ОткрытьСмену", {device, kCashier, "", 0, 0});
  ASSERT_EQ(opened, true) << LastError();
  EXPECT_EQ(shift[3], 1);
  EXPECT_EQ(shift[4], 1);
  EXPECT_THAT(shift[2].get<std::string>(), HasSubstr(R"(OFDtimeout="false")"));
  // Passes 7 in place of the usual 0, so that an argument left alone can be told from one written
  // as zero.
  const auto [read, status] = Call("ПолучитьТекущееСостояние", {device, 7, 0, 0, ""});
  ASSERT_EQ(read, true) << LastError();
  EXPECT_EQ(status[1], 7);  // not written
  EXPECT_EQ(status[2], 1);
  EXPECT_EQ(status[3], 2);
  ExpectWellFormed(status[4].get<std::string>());
  const auto [got, data] = Call("ПолучитьПараметрыККТ", {device, ""});
  ASSERT_EQ(got, true) << LastError();
  ExpectWellFormed(data[1].get<std::string>());
  EXPECT_THAT(data[1].get<std::string>(), HasSubstr(R"(TaxVariant="0")"));
  const auto [closed, report] = Call("ЗакрытьСмену", {device, kCashier, "", 0, 0});
  ASSERT_EQ(closed, true) << LastError();
  ExpectWellFormed(report[2].get<std::string>());
  // The counters are zero and the date is 1899-12-30, day zero of Automation dates, standing for
  // no date at all. The fragment spans several attributes, so it fixes their order too.
  EXPECT_THAT(report[2].get<std::string>(),
              HasSubstr(R"(NumberOfChecks="0" NumberOfDocuments="0" BacklogDocumentsCounter="0" )"
                        R"(BacklogDocumentFirstDateTime="1899-12-30T00:00:00" OFDtimeout="false")"));
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.TotalRuns(); }), before);
}

}  // namespace
}  // namespace tillon

namespace tillon {
namespace {

TEST_F(Fiskora1C2xOnStand, Interface2xSettingsTestActionsAndTextDocument) {
  Attach("AddIn.Fiskora1C17");
  const auto [described, description] = Call("ПолучитьОписание", {"", "", "", 0, false, false, ""});
  EXPECT_EQ(description[3], 2001);
  // A value that is no number is refused; a name in another case is no setting at all.
  EXPECT_EQ(host_.Call("kkt", "УстановитьПараметр", {"Port", "abc"}), false);
  EXPECT_THAT(LastError(), HasSubstr("-8 FFFFFFF8h, "));
  EXPECT_EQ(host_.Call("kkt", "УстановитьПараметр", {"port", "abc"}), true);
  const auto [listed, settings] = Call("ПолучитьПараметры", {""});
  ExpectWellFormed(settings[0].get<std::string>());
  EXPECT_THAT(settings[0].get<std::string>(), HasSubstr(R"(Name="LogFileName")"));
  // The cloud setting belongs to other interfaces; Fiskora1C17 must not offer it in its list.
  EXPECT_THAT(settings[0].get<std::string>(), Not(HasSubstr(R"(Name="ODEnabled")")));
  EXPECT_THAT(
      settings[0].get<std::string>(),
      HasSubstr(
          R"(Name="IPAddress" Caption="IP адрес" Description="IP адрес" TypeValue="String" ReadOnly="False" />)"));
  const auto [acted, actions] = Call("ПолучитьДополнительныеДействия", {""});
  ExpectWellFormed(actions[0].get<std::string>());
  EXPECT_THAT(actions[0].get<std::string>(), HasSubstr(R"(Name="DepartmentReport")"));
  // An action that the driver does not know is answered with true, not with an error.
  EXPECT_EQ(Call("ВыполнитьДополнительноеДействие", {"NoSuchAction"}).first, true);

  // Runs before any connection and takes no device ID, only places for its answers; the first
  // holds the description with the number sign in it.
  const auto [tested, test] = Call("ТестУстройства", {"", ""});
  ASSERT_EQ(tested, true) << LastError();
  EXPECT_THAT(test[0].get<std::string>(), HasSubstr(" № "));
  const std::string device = Open();
  const char document[] = R"(<Document><Positions><TextString Text="Слип оплаты"/></Positions></Document>)";
  EXPECT_EQ(Call("НапечататьТекстовыйДокумент", {device, document}).first, true) << LastError();
  EXPECT_TRUE(On([](stand::FiscalRegister& register_) {
    return std::find(register_.Tape().begin(), register_.Tape().end(), u"Слип оплаты"_s) !=
           register_.Tape().end();
  }));
}

}  // namespace
}  // namespace tillon

namespace tillon {
namespace {

// A fiscal-drive operation that a device cannot carry out: the adapter of `prog_id` on a device
// with `setting` on answers `type` with false and `error`, and nothing reaches the register.
struct RefusedDriveOperation {
  // Becomes part of the test's name, so it must be unique among the rows and made of letters,
  // digits and underscores.
  const char* name;
  const char* prog_id;
  const char* setting;  // a Boolean setting to turn on, or none
  int type;
  // Expected from the first comma on, because the number before it is checked separately.
  const char* error;
};

// GoogleTest finds this by the type's namespace when it prints a parameter; without it a failing
// row would be shown as raw bytes.
void PrintTo(const RefusedDriveOperation& row, std::ostream* out) { *out << row.name; }

class DriveOperationRefused : public DriverOnStand,
                              public ::testing::WithParamInterface<RefusedDriveOperation> {};

constexpr char kNotSupportedText[] = ", Не поддерживается в данной версии драйвера";

TEST_P(DriveOperationRefused, AnswersFalseAndSendsNothing) {
  const RefusedDriveOperation& row = GetParam();
  Attach(row.prog_id);
  // Must come before Open, as in the cloud test above: the setting decides what kind of device is
  // connected.
  if (row.setting != nullptr) Param(row.setting, true);
  const std::string device = Open();
  const int before = On([](stand::FiscalRegister& register_) { return register_.TotalRuns(); });
  const std::string interface = row.prog_id;
  // Interface 3.0 has its own element name and calls the taxpayer number INN, where the other two
  // use Parameters and VATIN. Well-formed data for each leaves the type or the device as the
  // reason for the refusal.
  const char* parameters = interface == "AddIn.Fiskora1C30"
                               ? R"(<ParametersFiscal CashierName="Петров" INN="7700000099"/>)"
                               : R"(<Parameters CashierName="Петров" VATIN="7700000099"/>)";
  // Fiskora1C17 takes the cashier as a separate argument between the type and the parameters; the
  // others find the name in the XML alone.
  const std::vector<Json> args = interface == "AddIn.Fiskora1C17"
                                     ? std::vector<Json>{device, row.type, "Петров", parameters}
                                     : std::vector<Json>{device, row.type, parameters};
  EXPECT_EQ(Call("ОперацияФН", args).first, false);
  const std::string error = LastError();
  // From "-9 FFFFFFF7h, text" this keeps ", text". A message without a comma would make `find`
  // return npos and `substr` throw, which fails the test as well.
  EXPECT_EQ(error.substr(error.find(','), std::string::npos), row.error) << error;
  // Three characters are compared, so "-9 " includes the space after the code. A row that turns a
  // setting on expects -12, the answer for an operation the device does not support; the others
  // expect -9 for a bad value.
  EXPECT_EQ(error.substr(0, 3), row.setting != nullptr ? "-12" : "-9 ") << error;
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.TotalRuns(); }), before)
      << "no password, no cashier's name, no report";
}

// 0 and 4 lie on either side of the types 1 and 3, which the cloud rows use and which fail there
// for lack of support, not for their value.
constexpr char kType0[] = ", Некорректное значение параметра \"OperationType\": 0";
constexpr char kType4[] = ", Некорректное значение параметра \"OperationType\": 4";

// Fiskora1C17 has no cloud row, since its settings list does not include ODEnabled.
INSTANTIATE_TEST_SUITE_P(
    OperationFN, DriveOperationRefused,
    ::testing::Values(
        RefusedDriveOperation{"Cloud30", "AddIn.Fiskora1C30", "ODEnabled", 3, kNotSupportedText},
        RefusedDriveOperation{"Type0of30", "AddIn.Fiskora1C30", nullptr, 0, kType0},
        RefusedDriveOperation{"Type4of30", "AddIn.Fiskora1C30", nullptr, 4, kType4},
        RefusedDriveOperation{"Cloud22", "AddIn.Fiskora1C22", "ODEnabled", 1, kNotSupportedText},
        RefusedDriveOperation{"Type0of22", "AddIn.Fiskora1C22", nullptr, 0, kType0},
        RefusedDriveOperation{"Type4of22", "AddIn.Fiskora1C22", nullptr, 4, kType4},
        RefusedDriveOperation{"Type4of2x", "AddIn.Fiskora1C17", nullptr, 4, kType4}),
    [](const auto& info) { return std::string(info.param.name); });

// The fiscal parameters of interface 2.2 for a registration: taxpayer, registration number, the
// operator, the simplified tax system and the excisable-goods sign.
constexpr char kFiscalParameters22[] =
    R"(<Parameters CashierName="Петров" CashierVATIN="770000000002" KKTNumber="0000000002012345"
       OFDOrganizationName="ОФД-2" VATIN="7700000099" AddressSettle="г. Тверь" PlaceSettle="Киоск"
       TaxVariant="1" SignOfAgent="" OrganizationName="ООО Василёк" OFDVATIN="7700000002"
       SaleExcisableGoods="true"/>)";

// A registration of interface 2.2 writes the data into the fiscal-data table, begins the report,
// sends its tags into it and builds it: the drive holds the report with the new taxpayer number.
TEST_F(Fiskora1C2xOnStand, Interface22RegistersTheRegister) {
  Attach("AddIn.Fiskora1C22");
  const std::string device = Open();
  // The value 1 asks for a registration. The parameters name a taxpayer and a registration number
  // that are looked for afterwards in the drive's report and in the register's table.
  ASSERT_EQ(Call("ОперацияФН", {device, 1, kFiscalParameters22}).first, true) << LastError();
  On([](stand::FiscalRegister& register_) {
    EXPECT_EQ(register_.RunCount(0xFF05), 1);  // begun
    EXPECT_EQ(register_.RunCount(0xFF06), 1);  // built
    EXPECT_EQ(register_.RunCount(0xFF08), 0);  // nothing cancelled
    const auto& report = register_.DriveDocuments().back();
    EXPECT_EQ(report.type, 1);
    // A tag is stored as number, length and value, low byte first: 26 04 is 0x0426 = 1062, 01 00
    // is a length of one byte, and the value is 2. It comes from TaxVariant="1" as a bit mask, 1
    // shifted left by 1.
    EXPECT_TRUE(report.tlv.contains(QByteArray::fromHex("26040100") + '\x02'));  // 1062: simplified
    // Only the beginning of each field is compared, so whatever fills the rest of it does not
    // matter.
    const auto& row = register_.FindTable(18)->cells[0];
    EXPECT_TRUE(row[1].value.startsWith("7700000099"));
    EXPECT_TRUE(row[2].value.startsWith("0000000002012345"));
    EXPECT_GE(register_.RunCount(0x1E), 7);    // the fiscal-data table's fields
    EXPECT_EQ(register_.RunCount(0xFF0C), 2);  // 1207, the excisable goods, and 1203, the cashier's
  });
}

// A registration whose table write the register refuses cancels the drive's document and reports
// the table's error, not the cancel's.
TEST_F(Fiskora1C2xOnStand, Interface22RegistrationThatCannotWriteItsTableCancels) {
  Attach("AddIn.Fiskora1C22");
  const std::string device = Open();
  const size_t documents = On([](stand::FiscalRegister& register_) {
    // Once the first field of the fiscal-data table is written (the cashier's name went before),
    // the register refuses every table write, the driver's repeats among them.
    register_.OnExecute([&register_](const QByteArray& data, const QByteArray&) {
      if (static_cast<uint8_t>(data[0]) == 0x1E && data.size() > 5 && data[5] == 18)
        register_.FailEvery(0x1E, 0x33);
    });
    return register_.DriveDocuments().size();
  });
  EXPECT_EQ(Call("ОперацияФН", {device, 1, kFiscalParameters22}).first, false);
  // 51 is 0x33, the error set for the table write. The cancel that follows succeeds and must not
  // replace it.
  EXPECT_THAT(LastError(), HasSubstr("51 33h, "));
  On([&](stand::FiscalRegister& register_) {
    // The hook goes first, so that it cannot arm the fault again, and an error of 0 then lifts the
    // fault.
    register_.OnExecute({});
    register_.FailEvery(0x1E, 0);
    // Cancelled once, never built, and the drive's count is as before: the failed registration
    // leaves no open report and no new document.
    EXPECT_EQ(register_.RunCount(0xFF08), 1);
    EXPECT_EQ(register_.RunCount(0xFF06), 0);
    EXPECT_EQ(register_.DriveDocuments().size(), documents);
  });
}

}  // namespace
}  // namespace tillon
