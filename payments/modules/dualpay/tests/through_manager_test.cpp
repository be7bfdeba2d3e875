// The module as the cashier configuration meets it: through the payment manager, in tillhost and
// in this process, against the connector stand.
#include "host/testing/till_host.h"
#include "platform/automation/class_registry.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/planted.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// A till folder: the manager's ini files and a copy of the module, whose own files go beside it.
QString MakeTill(const QByteArray& dualpay_settings) {
  // The folder must be complete before the manager's Init is called with it. The section number 1
  // is shared by the list of modules and the list of active ones, and the tests choose the module
  // with PayType 1.
  const QString folder = TestPath("till");
  MakeFolders(folder);
  ReplaceFile(folder + u"/Dualpay.so"_s, ReadFile(BuildPath("lib/Dualpay.so")));
  ReplaceFile(folder + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + folder + u"/Dualpay.so\r\n"));
  ReplaceFile(folder + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  // The log is on at level 9 with method calls included, so the checks for card numbers run
  // against a detailed log.
  ReplaceFile(
      folder + u"/Tendora_Settings.ini"_s,
      ToAnsi(u"[LOG]\r\nenabled=1\r\nlevel=9\r\nmethodcall=1\r\nfilename=" + folder + u"/tendora.log\r\n"));
  ReplaceFile(ModuleDataPath(folder, u"InpasDualConnectorProperty.ini"), dualpay_settings);
  return folder;
}

QByteArray JournalOf(const QString& folder) {
  return TryReadFile(ModuleDataPath(folder, u"InpasDualConnectorTrans.txt")).value_or("<none>");
}

// Follows one till through a day: a payment returned in two parts, a decline, a payment on a
// second terminal, and a close of day that fails on one terminal and is repeated. Every step
// depends on the batch, balance and journal that the steps before it left.
TEST(DualpayThroughTillhost, PaymentsRefundsDeclineAndACloseDayThatNeedsARetry) {
  // Till number 1 is served by terminal T1 and number 2 by T2; pay chooses the terminal through
  // KKMNumber.
  const QString till = MakeTill("TerminalID=;1-T1;2-T2;\r\n");
  TillHost host;
  host.New("TillonStand.ConnectorDesk", "desk");
  host.Call("desk", "SetTerminals", {"T1;T2"});
  host.Call("desk", "AddCard", {"5100200030004000", 10000, false});
  host.Call("desk", "AddCard", {"4000111122223333", 500, false});
  host.New("Tendora.Trovin", "pos");
  ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1);
  host.Set("pos", "PayType", 1);

  // Sets every input before each call, since the manager keeps answers in the same properties:
  // after a payment CardNumber holds the masked number, which could not be paid with again.
  const auto pay = [&](int kkm, int amount, const std::string& card, const Json& auth_code = "",
                       const Json& rrn = "") {
    host.Set("pos", "KKMNumber", kkm);
    host.Set("pos", "Amount", amount);
    host.Set("pos", "CardNumber", card);
    host.Set("pos", "AuthCode", auth_code);
    host.Set("pos", "RRN", rrn);
    return host.Call("pos", "Pay");
  };
  ASSERT_EQ(pay(1, 3000, "5100200030004000=2712"), 1);
  // Read at once, because the next calls to pay overwrite both properties. The returns below need
  // them to refer to this payment.
  const Json auth_code = host.Get("pos", "AuthCode");
  const Json rrn = host.Get("pos", "RRN");
  EXPECT_EQ(host.Get("pos", "CardNumber"), "************4000");
  EXPECT_EQ(host.Get("pos", "CardType"), "MASTERCARD");
  EXPECT_THAT(host.Get("pos", "StringForPrint").get<std::string>(), testing::HasSubstr("КОПИЯ КЛИЕНТА"));
  EXPECT_EQ(JournalOf(till).size(), 45);

  EXPECT_EQ(pay(1, -1000, "5100200030004000=2712", auth_code, rrn), 1);  // partial
  EXPECT_EQ(pay(1, -2000, "5100200030004000=2712", auth_code, rrn), 1);  // the rest
  // 10000 - 3000 + 1000 + 2000: the card is back where it started, so a further return of 1 has
  // nothing left to draw on.
  EXPECT_EQ(host.Call("desk", "Balance", {"5100200030004000"}), 10000);
  EXPECT_EQ(pay(1, -1, "5100200030004000=2712", auth_code, rrn), 0);
  EXPECT_EQ(host.Get("pos", "LastError"), 10);
  EXPECT_EQ(host.Get("pos", "LastErrorMsg"), "ОТКАЗ: СУММА БОЛЬШЕ ОСТАТКА");
  EXPECT_EQ(JournalOf(till).size(), 45);  // returns leave the journal alone

  EXPECT_EQ(pay(1, 1000, "4000111122223333=2712"), 0);
  EXPECT_EQ(host.Get("pos", "LastError"), 10);
  EXPECT_EQ(host.Get("pos", "LastErrorMsg"), "ОТКАЗАНО: НЕДОСТАТОЧНО СРЕДСТВ");
  EXPECT_THAT(host.Get("pos", "StringForPrint").get<std::string>(), testing::HasSubstr("ОПЕРАЦИЯ ОТКЛОНЕНА"));

  ASSERT_EQ(pay(2, 700, "5100200030004000=2712"), 1);
  // Two records of 45 characters, one for each terminal's payment; the journal is common to both
  // terminals.
  EXPECT_EQ(JournalOf(till).size(), 90);

  // One terminal can be closed and the other not. T1 settles, T2 is off line, and the call as a
  // whole fails.
  host.Call("desk", "SetFault", {"T2", "offline"});
  EXPECT_EQ(host.Call("pos", "CloseDay"), 0);
  EXPECT_EQ(host.Get("pos", "LastError"), 3);
  EXPECT_EQ(host.Get("pos", "LastErrorMsg"), "Нет связи с терминалом");
  EXPECT_EQ(host.Call("desk", "Settlements", {"T1"}), 1);
  EXPECT_EQ(host.Call("desk", "Settlements", {"T2"}), 0);
  // After a partly failed close the journal is kept whole, T1's record included.
  EXPECT_EQ(JournalOf(till).size(), 90);

  host.Call("desk", "SetFault", {"T2", ""});
  // With T2 back, the same call finishes the day. The journal goes only now, when no terminal has
  // failed.
  EXPECT_EQ(host.Call("pos", "CloseDay"), 1);
  EXPECT_EQ(host.Get("pos", "LastError"), 0);
  EXPECT_EQ(host.Call("desk", "Settlements", {"T2"}), 1);
  EXPECT_EQ(host.Call("desk", "OpenOperations", {"T2"}), 0);
  EXPECT_EQ(JournalOf(till), "<none>");
  // The host is ended before the log is read.
  EXPECT_EQ(host.Finish(), 0);

  // The manager's log has the module's lines, and never the whole card number.
  const QString log = FromAnsi(ReadFile(till + u"/tendora.log"_s));
  // Proves that the module's lines reach this log, so the absence of the card number below means
  // something.
  EXPECT_THAT(log, HasText(u"Операция на пин-паде завершена успешно"));
  EXPECT_FALSE(log.contains(u"5100200030004000"));
}

// A terminal that prints the whole card number on its receipt: the slip carries it, as the terminal
// printed it, but with the manager's log at its fullest no file the till writes holds it.
TEST(DualpayThroughTillhost, AReceiptWithTheWholeCardNumberIsLoggedMasked) {
  // One terminal is enough here; the stand is told below to print the whole number on its
  // receipts.
  const QString till = MakeTill("TerminalID=;1-T1;\r\n");
  TillHost host;
  host.New("TillonStand.ConnectorDesk", "desk");
  host.Call("desk", "SetTerminals", {"T1"});
  host.Call("desk", "SetWholeCardOnReceipt", {"T1", true});
  host.Call("desk", "AddCard", {"5100200030004000", 10000, false});
  host.New("Tendora.Trovin", "pos");
  ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1);
  host.Set("pos", "PayType", 1);
  host.Set("pos", "KKMNumber", 1);
  host.Set("pos", "Amount", 3000);
  host.Set("pos", "CardNumber", "5100200030004000=2712");
  ASSERT_EQ(host.Call("pos", "Pay"), 1) << host.Get("pos", "LastErrorMsg");
  // The caller gets the receipt unmasked. This also shows that the number really passed through
  // the module before the files are searched for it.
  EXPECT_THAT(host.Get("pos", "StringForPrint").get<std::string>(), testing::HasSubstr("5100200030004000"));
  EXPECT_EQ(host.Finish(), 0);

  const QString log = FromAnsi(ReadFile(till + u"/tendora.log"_s));
  // The masked form must be present, so the receipt line was logged and not just left out.
  EXPECT_THAT(log, HasText(u"************4000"));
  // Searches everything under the test's folder except the stand's own files, which are not
  // written by the till.
  EXPECT_THAT(FindPlanted(TestPath(), {u"5100200030004000"_s}, {u"stands"_s}), testing::IsEmpty());
  // Guards the search above against passing because there were hardly any files to look through.
  EXPECT_GT(CountFiles(TestPath(), {u"stands"_s}), 2);
}

// The payment's wait window needs the widgets, and its text a font: a till with a display loads
// both when the manager initialises the module, not while the customer waits on the first payment,
// and a till with none never loads them.
TEST(DualpayThroughTillhost, TheWidgetsLoadAtInitWithADisplayAndNeverWithout) {
  // Both passes use the same folder, but each has a new host process, so nothing loaded in the
  // first can show up in the second.
  const QString till = MakeTill("TerminalID=;1-T1;\r\n");
  for (const bool display : {true, false}) {
    ProcessOptions options;
    // Empty values take the display away from the child process only; the test's own environment
    // is not changed.
    if (!display) options.environment = {{u"QT_QPA_PLATFORM"_s, u""_s}, {u"DISPLAY"_s, u""_s}};
    TillHost host({}, options);
    // Asks the system which files the host has mapped, so it sees a library or font however it was
    // loaded. A font file must be mapped exactly when the widgets are.
    const auto widgets_loaded = [&] {
      const QByteArray maps = ReadFile(u"/proc/%1/maps"_s.arg(host.Process().Id()));
      const bool widgets = maps.contains("/libtillon_ui.so");
      EXPECT_EQ(maps.contains(".ttf") || maps.contains(".otf"), widgets) << display;
      return widgets;
    };
    host.New("TillonStand.ConnectorDesk", "desk");
    host.Call("desk", "SetTerminals", {"T1"});
    host.Call("desk", "AddCard", {"5100200030004000", 10000, false});
    host.New("Tendora.Trovin", "pos");
    ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1);
    // Checked before any payment: with a display the loading is already done at this point.
    EXPECT_EQ(widgets_loaded(), display) << display;
    host.Set("pos", "PayType", 1);
    host.Set("pos", "KKMNumber", 1);
    host.Set("pos", "Amount", 3000);
    host.Set("pos", "CardNumber", "5100200030004000=2712");
    ASSERT_EQ(host.Call("pos", "Pay"), 1) << host.Get("pos", "LastErrorMsg");
    // 10000 - 3000, with a display and without: a payment does not need the window to succeed.
    EXPECT_EQ(host.Call("desk", "Balance", {"5100200030004000"}), 7000);
    // The payment has not changed the answer, so it neither loaded the widgets late nor pulled
    // them in where there is no display.
    EXPECT_EQ(widgets_loaded(), display) << display;
    EXPECT_EQ(host.Finish(), 0);
  }
}

// Runs the manager in the test's own process, because the dialog driver has to press the buttons
// of the module's message box.
TEST(DualpayThroughManager, ChipCardQuestionAnsweredBothWays) {
  // With empty settings till number 1 is served by terminal 00000001, the one the stand is asked
  // about below.
  const QString till = MakeTill("");
  const Variant desk(CreateObject(u"TillonStand.ConnectorDesk"));
  desk.Call(u"AddCard", u"2200111122223333", -1, true, kOmitted);
  const Variant pos(CreateObject(u"Tendora.Trovin"));
  ASSERT_EQ(pos.Call(u"Init", till).ToInt(), 1);
  pos.Set(u"PayType", 1);
  pos.Set(u"KKMNumber", 1);
  pos.Set(u"CardNumber", u"2200111122223333=2812"_s);

  ui::DialogDriver user;
  // Must be queued before Pay, which does not return until the box is answered.
  user.ExpectMessage(u"Выньте карту из пин-пада", u"OK");
  pos.Set(u"Amount", 1500);
  EXPECT_EQ(pos.Call(u"Pay").ToInt(), 1);
  EXPECT_EQ(pos.Get(u"CardType").ToText(), u"MIR");
  // The retried payment is in the batch once, although it took two attempts.
  EXPECT_EQ(desk.Call(u"OpenOperations", u"00000001").ToInt(), 1);

  user.ExpectMessage(u"Выньте карту из пин-пада", u"Отмена");
  pos.Set(u"Amount", 2500);
  pos.Set(u"CardNumber", u"2200111122223333=2812"_s);  // the last answer left the masked number
  EXPECT_EQ(pos.Call(u"Pay").ToInt(), 0);
  EXPECT_EQ(pos.Get(u"LastError").ToInt(), 20);
  EXPECT_EQ(pos.Get(u"LastErrorMsg").ToText(), u"Операция отменена пользователем");
  // Both the batch and the journal still hold just the first payment.
  EXPECT_EQ(desk.Call(u"OpenOperations", u"00000001").ToInt(), 1);
  EXPECT_EQ(JournalOf(till).size(), 45);
  EXPECT_EQ(pos.Call(u"Done").ToInt(), 1);
}

}  // namespace
}  // namespace tillon
