/*
 * Parses check packages of two interface versions straight from XML, with no register or driver
 * object involved. The Read helper sets the version and name length before parsing, since both
 * affect the result, and returns the filled package. The tests then look at its header, payments
 * and list of typed lines, or at the error raised.
 */
#include "driver/equipment1c/positions_2x.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/error.h"
#include "platform/testing/testing.h"

namespace tillon::driver::onec::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

constexpr char16_t kPackage22[] =
    uR"(<CheckPackage>
  <Parameters PaymentType="1" TaxVariant="0" CashierName="Иванова" CustomerEmail="a@b.c">
    <AgentData PayingAgentPhone="+7999"/>
    <UserAttribute Name="n" Value="v"/>
  </Parameters>
  <Positions>
    <FiscalString Name="Молоко 3,2% пастеризованное" Quantity="1.5" PriceWithDiscount="79.99"
                  SumWithDiscount="119.99" DiscountSum="" Tax="20/120" SignMethodCalculation=""
                  ExciseAmount="1.10">
      <GoodCodeData StampType="05" GTIN="04600000000000" SerialNumber="abc"/>
      <AgentData/>
    </FiscalString>
    <TextString Text="Спасибо"/>
    <Barcode BarcodeType="EAN13" Barcode="4600000000000"/>
    <Unknown/>
  </Positions>
  <Payments Cash="100" ElectronicPayment="19.99" AdvancePayment="0" Credit="0" CashProvision="0"/>
</CheckPackage>)";

// The defaults are interface 2.2, a fiscal document and a name length of 0, so a test names only
// what it changes.
TPositions1C Read(QString xml, int version = 22, bool non_fiscal = false, int name_length = 0) {
  TPositions1C package;
  package.FBPOVersion = version;
  package.FItemNameLength = name_length;
  package.ReadFromXML(xml, non_fiscal);
  return package;
}

TEST(Positions2x, TheLayoutOfInterface22) {
  const TPositions1C package = Read(QString::fromUtf16(kPackage22), 22, false, 10);
  EXPECT_TRUE(package.FID.startsWith(u'{'));
  EXPECT_EQ(package.FCashierName, u"Иванова");
  EXPECT_TRUE(package.FAgentData.Enabled);
  EXPECT_EQ(package.FAgentData.PayingAgentPhone, u"+7999");
  EXPECT_FALSE(package.FPurveyorData.Enabled);
  EXPECT_TRUE(package.FUserAttribute.Enabled);
  EXPECT_EQ(package.FElectronicPayment, Currency::FromDouble(19.99));
  // The fiscal line, the text and the barcode are kept in package order, and the unknown element
  // is skipped without an error.
  ASSERT_EQ(package.FList.size(), 3u);
  const auto& line = std::get<TFiscalString22>(package.FList[0]);
  // The limit of 10 counts characters, not bytes: six letters, a space and "3,2".
  EXPECT_EQ(line.FName, u"Молоко 3,2");
  EXPECT_EQ(line.FTax, 5);
  // An empty discount reads as 0, but the attribute has to be present, as the error cases below
  // show.
  EXPECT_EQ(line.FDiscountSum, 0);
  EXPECT_EQ(line.FSignMethodCalculation, 4);  // empty takes the default
  EXPECT_EQ(line.FSignCalculationObject, 1);
  EXPECT_EQ(line.FItemCodeData.GTIN, u"04600000000000");
  EXPECT_FALSE(line.FAgentData.Enabled);  // an empty block counts as absent
  EXPECT_EQ(std::get<TBarcode>(package.FList[2]).FBarcodeType, u"EAN13");

  const TPositions1C text =
      Read(QString::fromUtf16(kPackage22).replace(u"CheckPackage"_s, u"Document"_s), 22, true);
  EXPECT_EQ(text.FList.size(), 2u);  // a text document keeps no fiscal line
  // A foreign root element gives an empty package here and does not raise.
  EXPECT_TRUE(Read(u"<Other/>"_s).FList.empty());
}

TEST(Positions2x, TheOlderLayout) {
  const TPositions1C package = Read(
      uR"(<CheckPackage><Parameters PaymentType="1" TaxVariant="2"/>
      <Positions><FiscalString Name="Хлеб" Quantity="2" Price="25" Amount="50" Tax="10" Department="3"/></Positions>
      <Payments Cash="20" CashLessType2="30"/></CheckPackage>)"_s,
      17);
  const auto& line = std::get<TFiscalString>(package.FList.at(0));
  EXPECT_EQ(line.FAmount, 50);
  // The rate is stored as a group number: 10 becomes 2, as "20/120" becomes 5 in the newer layout.
  EXPECT_EQ(line.FTax, 2);
  EXPECT_EQ(line.FDepartment, 3);
  EXPECT_EQ(package.FPayment2, Currency::FromDouble(30));
  EXPECT_EQ(package.FCashierName, QString());  // not read before 2.2
}

// A mistyped number raises instead of being fiscalised as 0.
TEST(Positions2x, ErrorsOfThePackage) {
  // Each row is the text to find and the error expected after it is replaced by the entry with the
  // same index below. The two arrays must stay in step; an empty replacement removes the
  // attribute.
  const std::pair<const char16_t*, const char*> cases[] = {
      {uR"(Quantity="1.5")", "Wrong Double XML Value Quantity: 12,5"},
      {uR"(DiscountSum="")", "No XML attribute DiscountSum"},
      {uR"(Tax="20/120")", "Invalid Tax Value: NONE"},
      {uR"(Cash="100")", "Wrong Decimal XML Value Cash: 1,00"},
      {uR"(CashierName="Иванова")", "No XML attribute CashierName"},
  };
  const QString replacements[] = {u"Quantity=\"12,5\""_s, QString(), u"Tax=\"NONE\""_s, u"Cash=\"1,00\""_s,
                                  QString()};
  for (size_t i = 0; i < std::size(cases); ++i) {
    QString package = QString::fromUtf16(kPackage22);
    package.replace(QString::fromUtf16(cases[i].first), replacements[i]);
    // The package is parsed inside the lambda, so the matcher sees the exception and can check its
    // text.
    EXPECT_THAT([&] { Read(package); }, ThrowsMessage<Error>(HasSubstr(cases[i].second))) << cases[i].second;
  }
}

}  // namespace
}  // namespace tillon::driver::onec::testing
