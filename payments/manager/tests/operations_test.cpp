// The manager's own checks before a module is called, and what it answers without a module call.
#include "payments/manager/errors.h"
#include "payments/manager/tests/manager_fixture.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"

namespace tillon::tendora {
namespace {

using Operations = ManagerTest;

TEST_F(Operations, MissingExportsGiveTheirCodes) {
  // The bare probe has PrePay, CancelLastTransaction, VoicePay and PrintCheckCopy but no Pay, so
  // none of them count.
  WritePayTypes({{1, u"bare"_s, Probe(u"Bare"_s)}});
  ASSERT_EQ(Init(), 1) << LastErrorMsg();
  const std::pair<const char16_t*, int> cases[] = {
      {u"Pay", 1004},
      {u"PrePay", 1034},
      {u"CancelLastTransaction", 1004},
      {u"CloseDay", 1007},
      {u"PrintReport", 1020},
      {u"PrintCheckCopy", 1021},
      {u"CheckConnection", 1023},
      {u"GetGiftCardBalance", 1018},
      {u"GetDiscountCardInfo", 1024},
      {u"CorrectDiscountCard", 1019},
      {u"ExternalDiscount_GetID", 1027},
      {u"GiftCardPreActivationSlip", 1028},
      {u"Commit", -99},
  };
  for (const auto& [member, code] : cases) {
    // Each round puts PayType again, which leaves LastError at 0, so the code read after the call
    // comes from that call.
    Set(u"PayType", 1);
    Set(u"Amount", 100);
    EXPECT_EQ(Call(member).ToInt(), 0) << QString::fromUtf16(member);
    EXPECT_EQ(LastError(), code) << QString::fromUtf16(member);
  }
  Set(u"PayType", 1);
  EXPECT_EQ(Call(u"ServicePay", {1}).ToInt(), 0);
  EXPECT_EQ(LastError(), 1006);
  EXPECT_EQ(LastErrorMsg(), u"Для выбранного типа платежа не найдена точка входа в процедуру ServicePay");
  EXPECT_EQ(Call(u"GetGiftCardNominal").ToInt(), 1) << "what it does export works";

  // PayTypeEnabled answers 0 for a module without Pay and leaves LastError at 0; CancelAllow below
  // answers 0 as well but reports 1004.
  EXPECT_EQ(Call(u"PayTypeEnabled", {1}).ToInt(), 0);
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(Call(u"CancelAllow", {1}).ToInt(), 0);
  EXPECT_EQ(LastError(), 1004);
  for (const char16_t* query : {u"PrintCheckCopyAllow", u"VoicePayEnabled", u"CheckConnectionAllow"}) {
    EXPECT_EQ(Call(query, {1}).ToInt(), 0) << QString::fromUtf16(query);
  }
  EXPECT_EQ(LastError(), 1004) << "kind-B queries leave the error alone";
  EXPECT_EQ(Call(u"GetGiftCardNominalAllow", {1}).ToInt(), 1);

  Set(u"PayType", 1);
  Call(u"GetMaxPayAmountOnCheck");
  EXPECT_EQ(LastError(), 0) << "swallowed: the error of the PayType put stays";
}

TEST_F(Operations, TheAmountComesBeforeTheCardNumber) {
  // The probe reads PROBE_CAPS in its Init, so it is set before the manager's Init runs. Its first
  // digit goes to ReadCardOnCash, and 1 makes the manager ask for a card number before it calls
  // the module.
  qputenv("PROBE_CAPS", "1");
  WritePayTypes({{1, u"card at the desk"_s, Probe(u"12"_s)}});
  ASSERT_EQ(Init(), 1);
  Set(u"PayType", 1);
  // Amount and card number are both missing, and the amount is the one reported.
  EXPECT_EQ(Call(u"Pay").ToInt(), 0);
  EXPECT_EQ(LastError(), 1012);
  EXPECT_EQ(LastErrorMsg(), u"Не заполнено поле Amount");
  Set(u"Amount", 100);
  // Blanks and tabs alone count as no card number.
  Set(u"CardNumber", u" \t "_s);
  EXPECT_EQ(Call(u"Pay").ToInt(), 0);
  EXPECT_EQ(LastError(), 1010);
  EXPECT_EQ(Call(u"PrePay").ToInt(), 0);
  EXPECT_EQ(LastError(), 1010);
  Set(u"CardNumber", u"4111"_s);
  EXPECT_EQ(Call(u"Pay").ToInt(), 1);
  EXPECT_EQ(Call(u"ReadCardOnCash", {1}).ToInt(), 1);
}

TEST_F(Operations, AModuleThatReadsTheCardItselfNeedsNoNumber) {
  // With ReadCardOnCash at 0 the manager calls the module without a card number, and the slip
  // shows the amount as the module received it.
  qputenv("PROBE_CAPS", "0");
  WritePayTypes({{1, u"terminal"_s, Probe(u"12"_s)}});
  ASSERT_EQ(Init(), 1);
  Set(u"PayType", 1);
  Set(u"Amount", -300);
  EXPECT_EQ(Call(u"Pay").ToInt(), 1) << "a refund passes its sign through";
  EXPECT_THAT(Get(u"StringForPrint").ToText(), HasText(u"Amount=-300;"));
}

TEST_F(Operations, ADeclineComesBackAsTheModuleGaveIt) {
  // The probe then returns 0 with error 60 and the text "declined", and both reach the caller
  // unchanged.
  qputenv("PROBE_RESULT", "0");
  WritePayTypes({{1, u"terminal"_s, Probe(u"12"_s)}});
  ASSERT_EQ(Init(), 1);
  Set(u"PayType", 1);
  Set(u"Amount", 100);
  EXPECT_EQ(Call(u"Pay").ToInt(), 0);
  EXPECT_EQ(LastError(), 60);
  EXPECT_EQ(LastErrorMsg(), u"declined");
  // The environment outlives the test, so later operations in the same process would be declined
  // as well.
  qunsetenv("PROBE_RESULT");
}

TEST_F(Operations, VoiceAndArbitraryNominalNeedTheirEntries) {
  WritePayTypes({{1, u"full"_s, Probe(u"12"_s)}, {2, u"bare"_s, Probe(u"Bare"_s)}});
  ASSERT_EQ(Init(), 1);
  // The bare probe does export VoicePay, but without Pay that does not count, so the put goes
  // through and the flag stays 0.
  Set(u"PayType", 2);
  Set(u"UseVoicePay", 1);
  EXPECT_EQ(Get(u"UseVoicePay").ToInt(), 0);
  Set(u"PayType", 1);
  Set(u"UseVoicePay", 1);
  EXPECT_EQ(Get(u"UseVoicePay").ToInt(), 1);
  Set(u"Amount", 100);
  EXPECT_EQ(Call(u"Pay").ToInt(), 1);
  // The slip starts with the name of the export that was called, which shows that Pay went to
  // VoicePay. The same check below tells ActivateGiftCardArbitraryNominal from ActivateGiftCard.
  EXPECT_THAT(Get(u"StringForPrint").ToText(), HasText(u"VoicePay|"));

  Set(u"UseArbitraryNominal", 1);
  EXPECT_EQ(Get(u"UseArbitraryNominal").ToInt(), 1);
  EXPECT_EQ(Call(u"ActivateGiftCard").ToInt(), 1);
  EXPECT_THAT(Get(u"StringForPrint").ToText(), HasText(u"ActivateGiftCardArbitraryNominal|"));
  Set(u"PayType", 2);
  EXPECT_EQ(Call(u"ActivateGiftCard").ToInt(), 0);
  EXPECT_EQ(LastError(), 1017);
}

TEST_F(Operations, PayTypesAreNumberedInFileOrder) {
  // Of the five sections, [abc] is no number, [2] is not active because its value is "yes" and not
  // 1, and [4] has no entry in the second file. That leaves 3 and 1 in the order of the file, so
  // id 3 has index 1 and id 1 has index 2.
  ReplaceFile(TestPath(u"Tendora.ini"_s),
              ToAnsi(u"[3]\r\nname=Три\r\nDll=%1\r\n[abc]\r\nname=x\r\n[1]\r\nname=Один\r\n"
                     u"Dll=%1\r\n[2]\r\nDll=%1\r\n[4]\r\nDll=%1\r\n"_s.arg(Probe(u"Bare"_s))));
  ReplaceFile(TestPath(u"Tendora_ActivePay.ini"_s),
              "[3]\r\nactive=1\r\n[abc]\r\nactive=1\r\n[1]\r\nactive=1\r\n[2]\r\nactive=yes\r\n");
  ASSERT_EQ(Init(), 1);
  EXPECT_EQ(Get(u"PayTypeCount").ToInt(), 2);
  EXPECT_EQ(Call(u"GetPayTypeID", {1}).ToInt(), 3);
  EXPECT_EQ(Call(u"GetPayTypeIndex", {1}).ToInt(), 2);
  EXPECT_EQ(Call(u"GetPayTypeIndex", {4}).ToInt(), -1);
  EXPECT_EQ(Call(u"GetPayType", {2}).ToText(), u"Probe 12") << "the module's own name";
  // Index 3 is past the two pay types, so the text is empty and the error is 1003.
  EXPECT_EQ(Call(u"GetPayType", {3}).ToText(), u"");
  EXPECT_EQ(LastError(), 1003);
  EXPECT_EQ(Call(u"PayTypeEnabled", {99}).ToInt(), 0);
  EXPECT_EQ(LastError(), 1003);
  EXPECT_EQ(Call(u"VoicePayEnabled", {99}).ToInt(), 0);
}

TEST_F(Operations, AModuleNamedWithoutAFolderIsInTheManagersFolder) {
  ASSERT_TRUE(QFile::copy(Probe(u"3"_s), TestPath(u"Dualprobe.so"_s)));
  // The ini file names a .dll, once with a leading backslash, and both entries lead to the .so of
  // the same name in the manager's folder.
  WritePayTypes({{1, u"here"_s, u"Dualprobe.dll"_s}, {2, u"here too"_s, u"\\Dualprobe.dll"_s}});
  ASSERT_EQ(Init(), 1) << LastErrorMsg();
  Set(u"PayType", 2);
  EXPECT_EQ(Call(u"CheckConnection").ToInt(), 1);
  // The probe keeps the path that its Init was given and shows it after "init=", so the slip
  // proves which file was loaded.
  EXPECT_THAT(Get(u"StringForPrint").ToText(), HasText(u"init="_s + TestPath(u"Dualprobe.so"_s)));
}

TEST_F(Operations, InitWithoutItsFilesFails) {
  EXPECT_EQ(Init(), 0);
  EXPECT_EQ(LastError(), 1002);
  EXPECT_EQ(LastErrorMsg(), u"Не найден файл Tendora.ini");
  Set(u"PayType", 1);
  EXPECT_EQ(Call(u"Pay").ToInt(), 0);
  EXPECT_EQ(LastError(), 1003) << "no catalogue is no pay type";
  Call(u"Showproperties");
  EXPECT_EQ(LastError(), 1029);
  EXPECT_EQ(LastErrorMsg(), u"Тровин не инициирован");

  ReplaceFile(TestPath(u"Tendora.ini"_s), "[1]\r\nDll=x.dll\r\n");
  EXPECT_EQ(Init(), 1) << "no active pay types is an empty catalogue";
  EXPECT_EQ(LastErrorMsg(), u"Нет ошибок");
  EXPECT_EQ(Get(u"PayTypeCount").ToInt(), 0);
  EXPECT_EQ(Call(u"Init", {TestPath() + u"\\"}).ToInt(), 1) << "a final separator changes nothing";
}

// Each of its files that is there but cannot be read fails Init with the reason, rather than read
// as missing: no pay type on, or logging off. The memory of a process reads back as an
// input-output error, for root too.
TEST_F(Operations, InitWithAFileThatCannotBeReadFails) {
  for (const QString& name : {u"Tendora.ini"_s, u"Tendora_ActivePay.ini"_s, u"Tendora_Settings.ini"_s}) {
    SCOPED_TRACE(name.toStdString());
    // The files are written anew in each round, so just the one swapped for the link is
    // unreadable.
    WritePayTypes({{1, u"probe"_s, Probe(u"Bare"_s)}});
    WriteLog(u"enabled=1\r\n"_s);
    RemoveFile(TestPath(name));
    ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, TestPath(name)));
    EXPECT_EQ(Init(), 0);
    EXPECT_NE(LastError(), 0);
    EXPECT_THAT(LastErrorMsg(), HasText(name));
    // The link is removed before the next round writes its files under the same names.
    RemoveFile(TestPath(name));
  }
}

TEST_F(Operations, AFailedModuleInitKeepsItsCodeAndText) {
  // The first Init of the probe fails; the second pay type uses the same probe, whose Init then
  // overwrites the text of the first failure.
  qputenv("PROBE_INIT_ERROR", ToAnsi(u"5:Нет связи с терминалом"));
  // With 1 the probe fails its first Init only. The manager's Init then returns -1 because one
  // module failed, yet the second pay type works while the first answers 1003.
  qputenv("PROBE_INIT_FAILS", "1");
  WritePayTypes({{1, u"failing"_s, Probe(u"11"_s)}, {2, u"working"_s, Probe(u"11"_s)}});
  EXPECT_EQ(Init(), -1);
  EXPECT_EQ(LastError(), 5);
  EXPECT_EQ(LastErrorMsg(), u"Нет связи с терминалом");
  Set(u"PayType", 1);
  Set(u"Amount", 100);
  EXPECT_EQ(Call(u"Pay").ToInt(), 0);
  EXPECT_EQ(LastError(), 1003);
  Set(u"PayType", 2);
  Set(u"Amount", 100);
  EXPECT_EQ(Call(u"Pay").ToInt(), 1);
  // This variable limits the number of failures, so leaving it set could let a module's Init
  // succeed in a later test that counts on its failure.
  qunsetenv("PROBE_INIT_FAILS");
}

TEST_F(Operations, AFailedModuleInitWithoutTextTakesTheTableText) {
  // Nothing follows the colon, so the probe hands over a null text and the manager falls back on
  // its own description of code 1004.
  qputenv("PROBE_INIT_ERROR", "1004:");
  WritePayTypes({{1, u"failing"_s, Probe(u"11"_s)}});
  EXPECT_EQ(Init(), -1);
  EXPECT_EQ(LastError(), 1004);
  EXPECT_EQ(LastErrorMsg(), GetErrorDescription(1004));
}

TEST_F(Operations, AModuleThatDoesNotLoadIsAPayTypeThatNeverWorks) {
  WritePayTypes({{1, u"missing"_s, TestPath(u"Nothing.dll"_s)}});
  // A module that cannot be loaded makes Init return -1 but LastError stays 0. Choosing the pay
  // type and paying with it then gives 1003.
  EXPECT_EQ(Init(), -1);
  EXPECT_EQ(LastError(), 0);
  Set(u"PayType", 1);
  Set(u"Amount", 1);
  EXPECT_EQ(Call(u"Pay").ToInt(), 0);
  EXPECT_EQ(LastError(), 1003);
}

TEST_F(Operations, CheckLinesAreCountedAndCleared) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Call(u"AddGood", {u"A"_s, u"B"_s, 1, 2, 3, 0, 0, u"C"_s}).ToInt(), 1) << "eight arguments do";
  }
  // ClearGoods returns the number of lines it removed, so the second call gives 0.
  EXPECT_EQ(Call(u"ClearGoods").ToInt(), 3);
  EXPECT_EQ(Call(u"ClearGoods").ToInt(), 0);
  EXPECT_EQ(Call(u"AddPay", {1, 2, u"Нал"_s, 4}).ToInt(), 1);
  EXPECT_EQ(Call(u"clearpays").ToInt(), 1) << "names are blind to case";
}

TEST_F(Operations, ClientBirthdayKeepsTheDateOnly) {
  Set(u"ClientBirthday", DateTime::Make(100, 1, 1));
  EXPECT_EQ(Get(u"ClientBirthday").ToDate().ToDays(), -693593);
  // The 15:30 is cut off, and midnight of the same date comes back.
  Set(u"ClientBirthday", DateTime::Make(1990, 12, 31, 15, 30));
  EXPECT_EQ(Get(u"ClientBirthday").ToDate(), DateTime::Make(1990, 12, 31));
  EXPECT_EQ(Get(u"ProtocolVersion").ToInt(), 12);
}

}  // namespace
}  // namespace tillon::tendora
