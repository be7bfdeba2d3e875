// The probe module at every protocol version: what it is sent and what comes back of its answer.
#include "payments/manager/tests/manager_fixture.h"

namespace tillon::tendora {
namespace {

// The fields of the pay record with the text the probe gives each, from the version that has it.
struct SentField {
  int from;
  const char* text;
};

// Walks the table from top to bottom and appends each entry whose first version is not above the
// asked one, so the table's order is the order of the text. For version 2 that gives the nine
// entries of version 0, then DisplayMessage, and nothing from DiscountAmount on.
QString ExpectedPay(int version) {
  const SentField fields[] = {
      {0, "Amount=1500;"},
      {0, "CardNumber=4111111111111111;"},
      {0, "KKMNumber=3;"},
      {0, "CheckNumber=17;"},
      {0, "AuthCode=(null);"},
      {0, "RRN=R-77;"},
      {0, "Error=0;"},
      {0, "ErrorMsg=(null);"},
      {0, "StringFoPrint=(null);"},
      {2, "DisplayMessage=Insert card;"},
      {3, version >= 6 ? "DiscountAmount=40;" : "DiscountAmount=0;"},
      {4, "MustCommit=0;"},
      {5, "StringForBuy=(null);"},
      {5, "ComissionAmount=12;"},
      {6, "BonusAmount=30;"},
      {7, "GoodsCount=1;Goods=[;A1/Bread/2/250/500/0/100/460/500/9/<1><2>]"},
      {7, "PaysCount=1;Pays=[;1/2/Card/500/]"},
      {7, "CardInputType=2;"},
      {10, "CashierCode=8;"},
      {10, "CashierName=Petrova;"},
      {11, "CardType=(null);"},
      {12, "QRCode=qr-text;"},
  };
  QString text = u"Pay|"_s;
  for (const SentField& field : fields) {
    if (version >= field.from) text += QString::fromLatin1(field.text);
  }
  return text;
}

class Protocol : public ManagerTest {
 protected:
  // Selects the pay type, which empties the answer fields, and puts every field a pay record sends.
  void PutCheck(int number) {
    // Has to come first: selecting a pay type after the other puts would empty the answer fields
    // among them again.
    Set(u"PayType", number);
    Set(u"Amount", 1500);
    Set(u"CardNumber", u"4111111111111111"_s);
    Set(u"KKMNumber", 3);
    Set(u"CheckNumber", 17);
    Set(u"RRN", u"R-77"_s);
    Set(u"DisplayMessage", u"Insert card"_s);
    Set(u"DiscountAmount", 40);
    Set(u"Commission", 12);
    Set(u"BonusAmount", 30);
    Set(u"CardInputType", 2);
    Set(u"CashierCode", 8);
    Set(u"CashierName", u"Petrova"_s);
    Set(u"QRCode", u"qr-text"_s);
    // Put empty so that no answer of the round before is sent along: AuthCode comes back as A1
    // each time and CardType as VISA from version 11 on, while the expected slip has (null) for
    // both.
    Set(u"CardType", u""_s);
    Set(u"AuthCode", u""_s);
  }
};

TEST_F(Protocol, EveryVersionSeesExactlyItsFieldsAndAnswers) {
  std::vector<PayTypeEntry> entries;
  for (int version = 0; version <= 12; ++version) {
    // Pay type numbers start at 1 and versions at 0, so version 0 is pay type 1 and version 12 is
    // pay type 13. The loop below relies on the same shift.
    entries.push_back({version + 1, u"v%1"_s.arg(version), Probe(QString::number(version))});
  }
  WritePayTypes(entries);
  ASSERT_EQ(Init(), 1) << LastErrorMsg();
  // Added once, yet expected in every slip from version 7 on, so neither selecting another pay
  // type nor paying may empty the lists. Two values change on the way: the bonus limit -1 is sent
  // as the line's amount, 500, and the categories "1,2" as two separate entries.
  Call(u"AddGood", {u"A1"_s, u"Bread"_s, 2, 250, 500, 0, 100, u"460"_s, -1, 9, u"1,2"_s});
  Call(u"AddPay", {1, 2, u"Card"_s, 500});
  for (int version = 0; version <= 12; ++version) {
    SCOPED_TRACE(version);
    PutCheck(version + 1);
    EXPECT_EQ(Call(u"GetPayType", {version + 1}).ToText(), u"Probe %1"_s.arg(version));
    ASSERT_EQ(Call(u"Pay").ToInt(), 1);
    EXPECT_EQ(Get(u"StringForPrint").ToText(), ExpectedPay(version)) << "the slip's end mark is cut";
    // The amount sent and the amount answered share one property: 1500 goes out and the module's
    // 1501 replaces it.
    EXPECT_EQ(Get(u"Amount").ToInt(), 1501);
    EXPECT_EQ(Get(u"CardNumber").ToText(), u"4000001234567899");
    EXPECT_EQ(Get(u"AuthCode").ToText(), u"A1");
    EXPECT_EQ(Get(u"RRN").ToText(), u"") << "a null answer empties the field";
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(LastErrorMsg(), u"ok");
    // Below version 3 the record has no discount, so the 40 that was put stays. Versions 3 to 5
    // are sent 0 and still answer 7.
    EXPECT_EQ(Get(u"DiscountAmount").ToInt(), version >= 3 ? 7 : 40);
    EXPECT_EQ(Get(u"MustCommit").ToInt(), version >= 4 ? 1 : 0);
    EXPECT_EQ(Get(u"StringForBuy").ToText(), version >= 5 ? u"buy" : u"");
    EXPECT_EQ(Get(u"CardType").ToText(), version >= 11 ? u"VISA" : u"");
    // A module below version 12 can't answer this field, so the property keeps the text put by the
    // test.
    EXPECT_EQ(Get(u"QRCode").ToText(), version >= 12 ? u"QR-answer" : u"qr-text");
  }
}

TEST_F(Protocol, OtherRecordsFollowTheirVersions) {
  // Here the pay type's number says nothing of its version: 1 is served at version 2, 2 at version
  // 3, 3 at version 8 and 4 at version 1.
  WritePayTypes({{1, u"v2"_s, Probe(u"2"_s)},
                 {2, u"v3"_s, Probe(u"3"_s)},
                 {3, u"v8"_s, Probe(u"8"_s)},
                 {4, u"v1"_s, Probe(u"1"_s)}});
  ASSERT_EQ(Init(), 1) << LastErrorMsg();

  Set(u"PayType", 1);
  Set(u"CardNumber", u"777"_s);
  Set(u"DisplayMessage", u"hello"_s);
  EXPECT_EQ(Call(u"ActivateGiftCard").ToInt(), 1);
  EXPECT_EQ(Get(u"StringForPrint").ToText(),
            u"ActivateGiftCard|Amount=0;CardNumber=777;Error=0;ErrorMsg=(null);StringFoPrint=(null);"
            u"DisplayMessage=hello;");
  EXPECT_EQ(Get(u"Amount").ToInt(), 50000);
  EXPECT_EQ(Call(u"GetDiscountCardInfo").ToInt(), 1);
  EXPECT_EQ(Get(u"StringForPrint").ToText(),
            u"GetDiscountCardInfo|Balance=0;CheckCount=0;CheckSum=0;CardNumber=777;Error=0;ErrorMsg=(null);"
            u"StringFoPrint=(null);DisplayMessage=(null);")
      << "the version-2 discount record is sent no display message";

  // Selecting the pay type also empties the card number 777 of the steps above, which is why the
  // next slip shows CardNumber=(null).
  Set(u"PayType", 2);
  Set(u"Amount", 900);
  EXPECT_EQ(Call(u"ActivateGiftCard").ToInt(), 1);
  // KKMNumber right after CardNumber tells the pay record from the gift-card record of version 2,
  // where Error follows the card number. The start of the slip is therefore enough.
  EXPECT_TRUE(
      Get(u"StringForPrint").ToText().startsWith(u"ActivateGiftCard|Amount=900;CardNumber=(null);KKMNumber"))
      << "from version 3 on, the pay record";

  Set(u"PayType", 3);
  Set(u"AltCardNumber", u"99"_s);
  Set(u"ClientName", u"Ivanov"_s);
  // The probe prints the date without leading zeros, as 1975.4.9. Its answer differs only in the
  // year, so a date that was never read back would show.
  Set(u"ClientBirthday", DateTime::Make(1975, 4, 9));
  EXPECT_EQ(Call(u"ConvertDiscountCard").ToInt(), 1);
  EXPECT_EQ(
      Get(u"StringForPrint").ToText(),
      u"ConvertDiscountCard|Balance=0;CheckCount=0;CheckSum=0;CardNumber=(null);Error=0;ErrorMsg=(null);"
      u"StringFoPrint=(null);DisplayMessage=(null);Discount=0;CardInputType=0;AltCardNumber=99;"
      u"AltCardInputType=0;ClientName=Ivanov;ClientBirthday=1975.4.9;");
  EXPECT_EQ(Get(u"ClientName").ToText(), u"Иванов");
  EXPECT_EQ(Get(u"ClientBirthday").ToDate(), DateTime::Make(1980, 4, 9));
  EXPECT_EQ(Get(u"Discount").ToInt(), 3);
  EXPECT_EQ(Get(u"Amount").ToInt(), 1200);

  Set(u"PayType", 4);
  Set(u"ServicePhoneNumber", u"9001234567"_s);
  // With the same zero amount, step 0 is refused with 1012 and step 1 goes through to the module,
  // which is sent Sum=0.
  Set(u"Amount", 0);
  EXPECT_EQ(Call(u"ServicePay", {0}).ToInt(), 0);
  EXPECT_EQ(LastError(), 1012) << "step 0 needs an amount";
  EXPECT_EQ(Call(u"ServicePay", {1}).ToInt(), 1);
  EXPECT_EQ(
      Get(u"StringForPrint").ToText(),
      u"ServicePay|step=1;Sum=0;PhoneNumber=9001234567;TransID=(null);OperCode=(null);OperName=(null);"
      u"SessionID=(null);Comission=0;ErrorCode=0;ErrMsg=(null);StringForPrint=(null);StringForBuy=(null);");
  EXPECT_EQ(Get(u"ServiceSessionID").ToText(), u"S-1");
  EXPECT_EQ(Get(u"ServiceComission").ToInt(), 25);
  EXPECT_EQ(Call(u"GetGiftCardNominal").ToInt(), 0);
  EXPECT_EQ(LastError(), 1022) << "version 1 has no gift-card record";

  EXPECT_EQ(Call(u"CheckConnection").ToInt(), 1);
  EXPECT_EQ(Get(u"StringForPrint").ToText(),
            u"CheckConnection|ErrorCode=0;ErrorMsg=(null);StringForPrint=(null);init=" + Probe(u"1"_s))
      << "a module's Init gets the path of its file";
  // The message is filled on success too: the call returned 1.
  EXPECT_EQ(LastErrorMsg(), u"linked");
}

TEST_F(Protocol, AVersionAboveTheHighestIsRefused) {
  // One module above the highest version is enough to make the whole Init fail, though version 12
  // beside it is supported.
  WritePayTypes({{1, u"v12"_s, Probe(u"12"_s)}, {2, u"v13"_s, Probe(u"13"_s)}});
  EXPECT_EQ(Init(), 0);
  EXPECT_EQ(LastError(), 1013);
  EXPECT_EQ(LastErrorMsg(), u"Неверная версия компоненты");
}

TEST_F(Protocol, TheVersionIsTheOneGivenBeforeInit) {
  qputenv("PROBE_LATER_VERSION", "12");
  WritePayTypes({{1, u"v0"_s, Probe(u"0"_s)}, {2, u"v9"_s, Probe(u"9"_s)}, {3, u"v5"_s, Probe(u"5"_s)}});
  qputenv("PROBE_CAPS", "0000011");
  ASSERT_EQ(Init(), 1);
  // The argument is the pay type's number, not a version: 1 is the module given version 0, 2 the
  // one given version 9.
  EXPECT_EQ(Call(u"UsePrePay", {1}).ToInt(), 0);
  EXPECT_EQ(LastError(), 1013) << "served at version 0 for its whole life";
  EXPECT_EQ(Call(u"UsePrePay", {2}).ToInt(), 1);
  // A call that succeeds clears the 1013 left by the refused one.
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(Call(u"UseQRPresented", {2}).ToInt(), 0);
  EXPECT_EQ(LastError(), 1013);
  // The environment belongs to the whole process, so a value left here would reach the tests that
  // run after this one.
  qunsetenv("PROBE_LATER_VERSION");
}

}  // namespace
}  // namespace tillon::tendora
