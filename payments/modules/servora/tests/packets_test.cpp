// The packets as the host reads and writes them, byte for byte.
#include "payments/modules/servora/packets.h"

#include "platform/core/code_page.h"
#include "platform/testing/testing.h"

namespace tillon::servora {
namespace {

// Opens the expected requests that break the line after the declaration and carry only a dealer.
// The two trailing spaces are the indent of the element that follows. The balance and check cases
// spell out their own opening, since the first has no line breaks and the second puts ver before
// dealer.
constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<request dealer=\"4\">\n  ";

TEST(ServoraPackets, RequestsAreTheHostsTemplates) {
  // Between them the fields hold each of the five characters that XML escapes: an apostrophe in
  // fam, an ampersand in sname, angle brackets in gd and quotes in mr. The empty amr must still be
  // written, as amr="".
  const ClientForm client{.phone = "9990001122",
                          .fam = ToAnsi(u"О'Нил"),
                          .name = "Ann",
                          .sname = "B&C",
                          .kd = "01",
                          .sd = "4510",
                          .nd = "123456",
                          .gd = "<OVD>",
                          .dd = "01022000",
                          .dr = "03041980",
                          .mr = "\"M\"",
                          .cs = "RU",
                          .amr = ""};
  // Spacing counts, because whole byte strings are compared: pay has a space before its closing
  // slash and kredit_reg_shablon has two after its id. Amounts go in as hundredths, so 12345
  // becomes 123.45 and 5 becomes 0.05.
  const struct {
    QByteArray made, expected;
  } cases[] = {
      {FormatBalance("4"),
       R"(<?xml version="1.0" encoding="Windows-1251"?><request dealer="4">  <balance/></request>)"},
      {FormatServices("4"), kHead + QByteArray("<services/>\n</request>")},
      {FormatCheck("4", "17", "201", "9161234567", 12345, 3, "521"),
       "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<request ver=\"1.0\" dealer=\"4\">\n"
       "  <check id=\"17\" service=\"201\" acc=\"9161234567\" amount=\"123.45\" check=\"3\" point=\"521\"/>\n"
       "</request>"},
      {FormatCreditSelect("4", "5", "9990001122"),
       kHead + QByteArray("<kredit_select id=\"5\" phone=\"9990001122\"/>\n</request>")},
      {FormatPay("4", "17", "Korvel-T Servora(1.0.0.1)", "201", "916", 5, 3, "521"),
       kHead + QByteArray("<pay id=\"17\" service=\"201\" pay_info=\"Korvel-T Servora(1.0.0.1)\" acc=\"916\" "
                          "amount=\"0.05\" check=\"3\" point=\"521\" />\n</request>")},
      {FormatClientReg("4", "6", "9990001122", client),
       kHead + ("<kredit_reg_klient id=\"6\" phone=\"9990001122\" fam=\"" + ToAnsi(u"О&apos;Нил") +
                "\" name=\"Ann\" sname=\"B&amp;C\" kd=\"01\" sd=\"4510\" nd=\"123456\" gd=\"&lt;OVD&gt;\" "
                "dd=\"01022000\" dr=\"03041980\" mr=\"&quot;M&quot;\" cs=\"RU\" amr=\"\"/>\n</request>")},
      {FormatCheckParams("4", "7", "044525225"),
       kHead + QByteArray("<check_params id=\"7\" bik=\"044525225\"/>/>\n</request>")},
      {FormatTemplateReg("4", "8", "9990001122", "044525225;1;2;"),
       kHead + QByteArray("<kredit_reg_shablon id=\"8\"  phone=\"9990001122\" params=\"044525225;1;2;\"/>\n"
                          "</request>")},
      {FormatApprove("4", "9"), kHead + QByteArray("<approve id=\"9\"/>\n</request>")},
  };
  // The cases have no names, so the text that was made is printed to tell which one failed.
  for (const auto& [made, expected] : cases) EXPECT_EQ(made, expected) << made.toStdString();
}

TEST(ServoraPackets, AmountsAreRoublesWithTwoDecimals) {
  EXPECT_EQ(Roubles(12345), "123.45");
  EXPECT_EQ(Roubles(5), "0.05");
  EXPECT_EQ(Roubles(0), "0.00");
  // Integer division of -150 by 100 gives -1 and a remainder of -50, so the minus must be written
  // once and not repeated before the decimals.
  EXPECT_EQ(Roubles(-150), "-1.50");
  // The lowest int32_t has no positive counterpart in 32 bits, so negating it in that type would
  // overflow.
  EXPECT_EQ(Roubles(INT32_MIN), "-21474836.48");
}

TEST(ServoraPackets, EnvelopeAndErrorAnswers) {
  BalanceAnswer balance;
  // An error element gives -1 and still fills message and fatal, so the caller has the host's text
  // to show.
  EXPECT_EQ(ParseBalance("<response><ERROR message=\"Нет\" fatal=\"1\"/></response>", balance), -1);
  EXPECT_EQ(balance.message, "Нет");
  EXPECT_EQ(balance.fatal, "1");
  EXPECT_EQ(ParseBalance("<response><Result/><error message=\"x\"/></response>", balance), 10);
  // Text that is not XML and a root other than response both give 1; a response that holds no
  // element gives 2.
  EXPECT_EQ(ParseBalance("not xml <", balance), 1);
  EXPECT_EQ(ParseBalance("<answer/>", balance), 1);
  EXPECT_EQ(ParseBalance("<response>text</response>", balance), 2);
  // A kredit that is not a number reads as 0 and does not fail the answer.
  EXPECT_EQ(ParseBalance("<response><balance sum=\"99.99\" kredit=\"x\"/></response>", balance), 0);
  EXPECT_DOUBLE_EQ(balance.sum, 99.99);
  EXPECT_EQ(balance.kredit, 0);

  CheckAnswer check;
  // The status may be absent here and reads as 0, while the approve answer at the end of this
  // test, with only an id, gives 10.
  EXPECT_EQ(ParseCheck("<response><check acc=\"1\" info=\"i\"/></response>", check), 0);
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.info, "i");

  ResultAnswer result;
  // The result is filled although the call returns 14, so filled fields alone do not mean that the
  // answer was accepted.
  EXPECT_EQ(ParseCreditSelect("<response><Result>OK</Result><ErrCode>0</ErrCode><ExtId/></response>", result),
            14);
  EXPECT_EQ(result.result, "OK");
  // The return value tells whether the answer could be read, not what the host decided: ErrCode 3
  // arrives in errCode while the call returns 0.
  EXPECT_EQ(
      ParseTemplateReg("<response><CheckResult>ok</CheckResult><ErrCode>3</ErrCode><PaymExtId>e</PaymExtId>"
                       "<Tid>77</Tid><Fam/><Name/><Sname/><B_Name/><PaymNumb/><Description>d</Description>"
                       "</response>",
                       result),
      0);
  EXPECT_EQ(result.errCode, 3);
  EXPECT_EQ(result.value[0], "77");

  PayAnswer pay;
  EXPECT_EQ(ParsePay("<response><pay id=\"17\" status=\"102\" date=\"2024-03-05 07:00:00\" comment=\"c\"/>"
                     "</response>",
                     pay),
            0);
  EXPECT_EQ(pay.status, 102);
  EXPECT_EQ(pay.comment, "c");
  EXPECT_EQ(ParseApprove("<response><pay id=\"17\"/></response>", pay), 10);
}

TEST(ServoraPackets, ServicesInDocumentOrder) {
  // Starts with an entry so that the size check below shows the list being replaced, not added to.
  ServiceList services{ServiceItem{.name = "old"}};
  // The second service has no services_params, a comment stands between elements, and the last
  // element has another name but does have an oper_code. Three entries are expected from this.
  const QByteArray text =
      "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><response>"
      "<services oper_code=\"201\" proc=\"1\" komiss=\"10\" name=\"" +
      ToAnsi(u"МТС") +
      "\">"
      "<services_params><REG_EXP>^9</REG_EXP><USER_NAMES>" +
      ToAnsi(u"Телефон") +
      "</USER_NAMES><USER_VIEW>v</USER_VIEW><DB_NAMES>d</DB_NAMES></services_params></services>"
      "<services oper_code=\"202\"/><!-- note --><other oper_code=\"203\"/></response>";
  ASSERT_EQ(ParseServices(text, services), 0);
  ASSERT_EQ(services.size(), 3u);
  // Names come back in the code page of the answer, not converted to UTF-8.
  EXPECT_EQ(services[0].name, ToAnsi(u"МТС"));
  EXPECT_EQ(services[0].USER_NAMES, ToAnsi(u"Телефон"));
  EXPECT_EQ(services[1].oper_code, "202");
  EXPECT_TRUE(services[1].REG_EXP.isEmpty() && services[1].USER_NAMES.isEmpty());
  EXPECT_EQ(services[2].oper_code, "203");
  // An element without an oper_code adds no entry, yet the answer counts as read and the old list
  // is cleared.
  EXPECT_EQ(ParseServices("<response><x/></response>", services), 0);
  EXPECT_TRUE(services.empty());
  // The list is empty by now, so an entry is needed to show that a failed parse leaves the
  // caller's list alone.
  services.push_back({});
  EXPECT_EQ(ParseServices("<response/>", services), 2);
  EXPECT_EQ(services.size(), 1u);
}

}  // namespace
}  // namespace tillon::servora
