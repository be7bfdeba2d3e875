/*
 * Drives the payment path of the dualpay module against a stand that plays the terminal, and
 * checks what comes back to the caller, what enters the journal, what the log shows and what the
 * terminal has in its batch. Each test starts from a module that SetUp has already started; tests
 * that need other settings call Start again with settings text. A typical test prepares the stand
 * through desk_, queues the user's clicks on user_, sends a request with Pay or Return, then
 * compares the answer with Operations, Journal and LogLines. Expected clicks must be queued before
 * the call, because the dialogs open while Pay is still running.
 */
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "payments/modules/dualpay/tests/dualpay_fixture.h"
#include "platform/ui/wait_dialog.h"

namespace tillon::dualpay {
namespace {

// Adds to the shared fixture a view of the terminal's batch and a shorthand for returns.
// Operations reads the stand's side, so it shows what really reached the terminal, whatever the
// module answered.
class DualpayPaymentTest : public DualpayTest {
 protected:
  void SetUp() override { Start(); }

  // The operations of the open batch of the first terminal, as "op:amount".
  std::vector<std::string> Operations() const {
    // The stand's state is read afresh at each call, so a test can compare the batch before and
    // after a payment. Only the first terminal is looked at; operations on another one would not
    // show here.
    const QJsonObject state = QJsonDocument::fromJson(StandState().toUtf8()).object();
    std::vector<std::string> operations;
    for (const auto& transaction : state[u"terminals"].toArray()[0].toObject()[u"transactions"].toArray()) {
      operations.push_back(std::to_string(transaction[u"op"].toInt()) + ":" +
                           std::to_string(transaction[u"amount"].toInteger()));
    }
    return operations;
  }

  // Takes the amount as a positive number and negates it, since a negative amount is what makes
  // Pay a return: Return(paid, 300) sends -300. The authorisation code and RRN of the payment are
  // what tie the return to it; the other request fields keep their defaults.
  PayAnswer Return(const PayAnswer& paid, int32_t amount) {
    return Pay({.amount = -amount, .auth_code = paid.auth_code, .rrn = paid.rrn});
  }
};

TEST_F(DualpayPaymentTest, PaymentAnswersJournalsAndPrintsBothCopies) {
  const PayAnswer paid = Pay({.amount = 1000});
  ASSERT_EQ(paid.result, 1) << paid.error_message->toStdString();
  EXPECT_EQ(paid.error, 0);
  EXPECT_EQ(paid.auth_code, "000001");
  EXPECT_EQ(paid.rrn, "000000000002");
  EXPECT_EQ(paid.card_number, "************5678");
  EXPECT_EQ(paid.card_type, "VISA");
  // One journal record is 45 characters: the authorisation code padded to 10, the RRN to 20 and
  // the amount to 15. The size checks of 45 elsewhere therefore mean exactly one record.
  EXPECT_EQ(Journal(), "000001    000000000002        1000           ");
  // In these strings 1 is a payment, 4 a cancellation and 29 a refund; the amount is in kopecks,
  // so 1000 is printed as 10.00.
  EXPECT_EQ(Operations(), std::vector<std::string>{"1:1000"});

  // The client's copy, the separator, the merchant's copy; short lines widened to 36.
  const QList<QByteArray> copies = paid.slip->split('\x01');
  ASSERT_EQ(copies.size(), 2);
  EXPECT_THAT(copies[0].toStdString(), testing::HasSubstr(Ansi(u"КОПИЯ КЛИЕНТА").toStdString()));
  // The byte that separates the copies is followed by a line feed, which stays with the second
  // copy after the split.
  EXPECT_THAT(copies[1].toStdString(), testing::StartsWith("\n"));
  EXPECT_THAT(copies[1].toStdString(), testing::HasSubstr(Ansi(u"КОПИЯ ПРОДАВЦА").toStdString()));
  // The carriage return counts towards the width of 36: 35 equals signs and one '\r'.
  EXPECT_THAT(paid.slip->toStdString(), testing::HasSubstr("\n" + std::string(35, '=') + "\r\n"));
  // The same sum for a line with a value: 6 characters of label, 20 spaces, 9 of amount and the
  // carriage return make 36. The widening goes between label and value, so the amounts end in one
  // column.
  EXPECT_THAT(paid.slip->toStdString(),
              testing::HasSubstr((Ansi(u"\nСУММА:") + QByteArray(20, ' ') + "10.00 RUB\r\n").toStdString()));

  // The card data never reaches the log whole.
  for (const auto& [level, line] : LogLines())
    EXPECT_FALSE(line.contains("4276380012345678")) << line.toStdString();
  // Shows that the track was logged at all; without this the loop above would also pass on an
  // empty log.
  EXPECT_THAT(LogLines(), testing::Contains(std::pair{
                              9, Ansi(u"Установка параметра 'TRACK2' - '427638******5678=*******'")}))
      << "the number's first six and last four, never the expiry or the service code";
}

// With RebuildCheck=0 the lines keep the terminal's own spacing and carriage returns, and the
// module's part in the layout is just the separator and line feed between the two copies.
TEST_F(DualpayPaymentTest, WithoutRebuildingTheSlipIsTheTerminalsCopiesAsTheyCame) {
  Start("RebuildCheck=0\r\n");
  const QString copy =
      u"ТЕРМИНАЛ:  00000001\r\nОПЛАТА\r\nСУММА:  10.00 RUB\r\nКАРТА:  ************5678\r\n"
      u"КОД АВТ.:  000001\r\nRRN:  000000000002\r\n========\r\nОДОБРЕНО\r\n"_s;
  const PayAnswer paid = Pay({.amount = 1000});
  EXPECT_EQ(paid.slip,
            Ansi(copy + u"    КОПИЯ КЛИЕНТА\r\n") + "\x01\n" + Ansi(copy + u"    КОПИЯ ПРОДАВЦА\r\n"));
  // The card type is answered although the receipt text above has no line that names it.
  EXPECT_EQ(paid.card_type, "VISA");
}

// UseOnlyRefund matters only for a partial return: 500 of 1000 goes as operation 4 with the
// setting at 0 and as 29 with it at 1. A return of the full 1000 is a cancellation either way.
TEST_F(DualpayPaymentTest, ReturnsOfJournalledPaymentsAreCancellationsUnlessOnlyRefundsAreWanted) {
  struct Case {
    int32_t use_only_refund;
    int32_t returned;
    std::string operation;
  } cases[] = {{0, 500, "4:500"}, {1, 500, "29:500"}, {0, 1000, "4:1000"}, {1, 1000, "4:1000"}};
  for (const Case& c : cases) {
    // Ends the module that SetUp or the previous case started, so that each case runs under its
    // own setting.
    done_();
    Start("UseOnlyRefund=" + QByteArray::number(c.use_only_refund));
    const PayAnswer paid = Pay({.amount = 1000});
    // Taken after the payment and before the return, so the comparison below isolates what the
    // return does to the journal.
    const QByteArray journal = Journal();
    const PayAnswer returned = Return(paid, c.returned);
    EXPECT_EQ(returned.result, 1) << c.operation;
    // The batch also holds the payment, so the return is looked for at its end.
    EXPECT_EQ(Operations().back(), c.operation);
    EXPECT_EQ(Journal(), journal);  // a return journals nothing
    EXPECT_EQ(returned.card_number, "************5678");
  }
}

// The card starts with 5000 and pays 1000, leaving 4000. Returns of 300 and 700 use up the payment
// and bring the balance back to 5000, after which even one kopeck more is refused.
TEST_F(DualpayPaymentTest, PartialAndFullRefundsUntilNothingIsLeft) {
  desk_.Call(u"AddCard", u"4276380012345678", 5000, false, kOmitted);
  const PayAnswer paid = Pay({.amount = 1000});
  EXPECT_EQ(desk_.Call(u"Balance", u"4276380012345678").ToInt(), 4000);
  EXPECT_EQ(Return(paid, 300).result, 1);
  EXPECT_EQ(Return(paid, 700).result, 1);
  EXPECT_EQ(desk_.Call(u"Balance", u"4276380012345678").ToInt(), 5000);

  const PayAnswer refused = Return(paid, 1);
  EXPECT_EQ(refused.result, 0);
  EXPECT_EQ(refused.error, 10);
  EXPECT_EQ(refused.error_message, Ansi(u"ОТКАЗ: СУММА БОЛЬШЕ ОСТАТКА"));
  EXPECT_EQ(refused.auth_code, paid.auth_code);  // what the manager sent stays
  // The refused return leaves no trace in the batch.
  EXPECT_EQ(Operations(), (std::vector<std::string>{"1:1000", "4:300", "4:700"}));

  // A payment the journal does not know goes as a refund, with nothing to refer to.
  const PayAnswer unknown = Pay({.amount = -250, .auth_code = "999999", .rrn = "123"});
  EXPECT_EQ(unknown.result, 1);
  EXPECT_EQ(Operations().back(), "29:250");
  // Neither a code nor an RRN is sent here, and the negative amount alone is enough for a refund.
  EXPECT_EQ(Pay({.amount = -250}).result, 1);
  EXPECT_EQ(Operations().back(), "29:250");
}

// The card holds 500 and the payment asks for 1000, so the terminal itself declines.
TEST_F(DualpayPaymentTest, DeclineGivesTheTerminalsSlipAndJournalsNothing) {
  desk_.Call(u"AddCard", u"4276380012345678", 500, false, kOmitted);
  // The code sent along is a marker: a decline must leave it in the answer as it was, and not
  // blank or replace it.
  const PayAnswer declined = Pay({.amount = 1000, .auth_code = "sent"});
  EXPECT_EQ(declined.result, 0);
  EXPECT_EQ(declined.error, 10);
  EXPECT_EQ(declined.error_message, Ansi(u"ОТКАЗАНО: НЕДОСТАТОЧНО СРЕДСТВ"));
  EXPECT_EQ(declined.auth_code, "sent");
  // The masked number is put into the answer by an approval; after a decline the field still holds
  // the track that the request carried.
  EXPECT_EQ(declined.card_number, "4276380012345678=2512101");
  // The terminal's own section, without carriage returns, lines widened.
  EXPECT_EQ(declined.slip, Ansi(u"ТЕРМИНАЛ:                   00000001\nОПЕРАЦИЯ ОТКЛОНЕНА\n"
                                u"ОТКАЗАНО: НЕДОСТАТОЧНО СРЕДСТВ\n"));
  EXPECT_EQ(Journal(), "<none>");
  EXPECT_EQ(desk_.Call(u"Balance", u"4276380012345678").ToInt(), 500);
}

// The question appears in the middle of Pay. OK makes the module try the same payment again, and
// cancelling ends it with error 20 and nothing sent.
TEST_F(DualpayPaymentTest, ChipCardInThePinPadIsAskedAboutAndEitherRetriedOrCancelled) {
  desk_.Call(u"AddCard", u"4276380012345678", -1, true, kOmitted);
  user_.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Внимание");
    EXPECT_EQ(box.Message(), u"Выньте карту из пин-пада и нажмите OK для продолжения операции.");
    box.Screenshot(u"dualpay_chip_card");
    box.Press(u"OK");
  });
  const PayAnswer retried = Pay({.amount = 1000});
  EXPECT_EQ(retried.result, 1);
  // One operation, not two: the attempt that met the chip card did not enter the batch.
  EXPECT_EQ(Operations(), std::vector<std::string>{"1:1000"});

  user_.ExpectMessage(u"Выньте карту", u"Отмена");
  // The last argument fills the slip before the call. Finding it unchanged shows that a cancelled
  // payment does not touch the caller's slip.
  const PayAnswer cancelled = Call(pay_, {.amount = 2000}, "kept");
  EXPECT_EQ(cancelled.result, 0);
  EXPECT_EQ(cancelled.error, 20);
  EXPECT_EQ(cancelled.error_message, Ansi(u"Операция отменена пользователем"));
  EXPECT_EQ(cancelled.slip, "kept");
  EXPECT_EQ(Operations(), std::vector<std::string>{"1:1000"});
  // Still one record, that of the first payment; the cancelled 2000 was not journalled.
  EXPECT_EQ(Journal().size(), 45);
}

// What the wait window says now, or nothing when none shows.
std::optional<QString> WaitText() {
  // The window belongs to the module and the test holds no pointer to it, so it is searched for
  // among the application's top-level widgets. The visibility check matters because a hidden
  // dialog can still be in that list.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (dynamic_cast<ui::WaitDialog*>(widget) && widget->isVisible()) return ui::Window(*widget).Message();
  }
  return std::nullopt;
}

// The chip card is used to stop the payment halfway: while its question is open, the test can look
// at the wait window behind it. After that every way out of Pay is tried, since a window left open
// would stay over the cashier's screen.
TEST_F(DualpayPaymentTest, TheWaitWindowShowsWhileTheTerminalWorksAndClosesWhateverTheOutcome) {
  desk_.Call(u"AddCard", u"4276380012345678", -1, true, kOmitted);
  user_.ExpectWaitWindow([](ui::Window& wait) {
    EXPECT_EQ(wait.Message(), u"Пожалуста, подождите...");
    wait.Screenshot(u"dualpay_wait");
    // The wait window is the module's to close, so the handler must not close it as it would a
    // message box.
    wait.LeaveOpen();
  });
  user_.Expect([](ui::Window& box) {
    // By now the text has moved on from the opening one, so the same window follows the stages of
    // the payment.
    EXPECT_EQ(WaitText(), u"Работа с PIN-падом");
    box.Press(u"OK");
  });
  EXPECT_EQ(Pay({.amount = 1000}).result, 1);
  EXPECT_EQ(WaitText(), std::nullopt);

  // Two requests that are refused before the terminal is asked: a till number with no terminal,
  // and no card number.
  for (const PayRequest& refused :
       {PayRequest{.amount = 100, .kkm_number = 2}, PayRequest{.amount = 100, .card_number = std::nullopt}}) {
    EXPECT_EQ(Pay(refused).result, 0);
    EXPECT_EQ(WaitText(), std::nullopt);
  }
  // An unreachable terminal makes both the payment and the close of day fail, and the window must
  // be gone after each.
  desk_.Call(u"SetFault", u"00000001", u"offline");
  EXPECT_EQ(Pay({.amount = 100}).result, 0);
  EXPECT_EQ(CloseDay().result, 0);
  EXPECT_EQ(WaitText(), std::nullopt);
}

// With no answer from the terminal there is no receipt to pass on, so the module composes a slip
// of its own. The heading follows the sign of the amount, and 12345 kopecks are shown as 123.45.
TEST_F(DualpayPaymentTest, LinkErrorsPrintTheModulesOwnSlip) {
  desk_.Call(u"SetFault", u"00000001", u"offline");
  struct Case {
    int32_t amount;
    QString heading;
  } cases[] = {{12345, u"  ОПЛАТА  \nСУММА:  123.45"_s},
               {-12345, u"  ВОЗВРАТ  \nСУММА:  -123.45"_s},
               {-50, u"  ВОЗВРАТ  \nСУММА:  0.50"_s}};
  for (const Case& c : cases) {
    const PayAnswer failed = Pay({.amount = c.amount});
    EXPECT_EQ(failed.result, 0);
    EXPECT_EQ(failed.error, 3);
    EXPECT_EQ(failed.error_message, Ansi(u"Нет связи с терминалом"));
    // The module's own text, every line widened to 36 at its pairs of spaces.
    const QStringList expected =
        (u"\n15.03.24   10:04:05\n\n" + c.heading + u"\n\n    ОПЕРАЦИЯ НЕ ВЫПОЛНЕНА!  \n\n").split(u'\n');
    const QList<QByteArray> lines = failed.slip->split('\n');
    // Stops the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
      // Widening changes the number of spaces, so the words are compared with the spaces collapsed
      // and the width is checked separately. Empty lines are not widened.
      EXPECT_EQ(lines[i].simplified(), Ansi(expected[i].simplified())) << i;
      EXPECT_EQ(lines[i].size(), expected[i].isEmpty() ? 0 : 36) << i;
    }
  }
  EXPECT_EQ(Journal(), "<none>");
}

// These errors come from the module's own checks; the empty batch at the end shows that none of
// the requests became an operation.
TEST_F(DualpayPaymentTest, RefusalsBeforeTheExchange) {
  EXPECT_EQ(Pay({.amount = 100, .kkm_number = 2}).error, 114);
  EXPECT_EQ(Pay({.amount = 100, .kkm_number = 2}).error_message,
            Ansi(u"Не найден ID терминала по номеру кассы"));
  const PayAnswer no_card = Pay({.amount = 100, .card_number = std::nullopt});
  EXPECT_EQ(no_card.error, 101);
  EXPECT_EQ(no_card.error_message, Ansi(u"Неверный номер карты"));
  EXPECT_EQ(no_card.result, 0);
  EXPECT_EQ(Operations(), std::vector<std::string>{});
}

// The odd baud rate serves as a probe. With FromXml=0 it reaches the link, which fails with error
// 6; with FromXml=1 it is not used and the payment goes through.
TEST_F(DualpayPaymentTest, PortSettingsReachTheLinkUnlessTakenFromItsOwnFile) {
  for (const auto& [from_xml, error] : {std::pair{0, 6}, {1, 0}}) {
    done_();
    Start("BaudRate=12345\r\nFromXml=" + QByteArray::number(from_xml));
    const PayAnswer answer = Pay({.amount = 100});
    EXPECT_EQ(answer.error, error) << from_xml;
    EXPECT_EQ(answer.result, error == 0 ? 1 : 0);
  }
  // Only the second pass paid.
  EXPECT_EQ(Operations().size(), 1);
}

// The answer ends in 9012 and names MIR, which is the card set on the terminal and not the
// fixture's VISA card, so the request's number had no part in the payment.
TEST_F(DualpayPaymentTest, CardEnteredOnTheTerminalSendsNoTrack) {
  done_();
  Start("CardEntryMode=3\r\n");
  desk_.Call(u"SetCardOnTerminal", u"2200123456789012=2612");
  const PayAnswer paid = Pay({.amount = 100});  // the manager's card number is not sent
  EXPECT_EQ(paid.result, 1);
  EXPECT_EQ(paid.card_number, "************9012");
  EXPECT_EQ(paid.card_type, "MIR");
}

// A terminal that prints the card's track on its receipt: the slip lines that the module logs show
// the number's ends only, never the holder's name, the expiry or the service code.
TEST_F(DualpayPaymentTest, TrackDataOnTheTerminalsReceiptReachesTheLogMasked) {
  done_();
  Start("CardEntryMode=3\r\n");
  desk_.Call(u"SetTrackOnReceipt", u"00000001", true);
  // Both track layouts are tried: the first with the holder's name between carets, the second with
  // the expiry after an equals sign. The masking has to recognise each of them.
  for (const char* track : {"%B4276380012342712^IVANOV/IVAN^2512101?", "4276380012342712=2512101"}) {
    SCOPED_TRACE(track);
    // Leaves only the lines of this pass, so a masked number logged for the first track cannot
    // satisfy the check for the second.
    LogLines().clear();
    desk_.Call(u"SetCardOnTerminal", QString::fromLatin1(track));
    const PayAnswer paid = Pay({.amount = 100});
    ASSERT_EQ(paid.result, 1) << paid.error_message.value_or("").toStdString();
    // The slip does carry the track whole. If it did not, the log checks below would prove
    // nothing.
    ASSERT_THAT(paid.slip->toStdString(), testing::HasSubstr(track)) << "the terminal printed no track";
    bool logged = false;
    for (const auto& [level, line] : LogLines()) {
      for (const char* clear : {"IVANOV", "2512101", "4276380012342712"})
        EXPECT_FALSE(line.contains(clear)) << line.toStdString();
      logged = logged || line.contains("427638******2712");
    }
    EXPECT_TRUE(logged) << "no slip line with the masked number was logged";
  }
}

// The result tells whether the money was taken, and the error only that something went wrong
// besides: 1 goes together with error 60. The payment is journalled as usual, so it can still be
// returned by its code and RRN.
TEST_F(DualpayPaymentTest, ApprovedWithoutReceiptStillCountsAsPaid) {
  desk_.Call(u"SetFault", u"00000001", u"no_receipt");
  const PayAnswer paid = Pay({.amount = 100});
  EXPECT_EQ(paid.result, 1);  // the card was charged
  EXPECT_EQ(paid.error, 60);
  EXPECT_EQ(paid.error_message, Ansi(u"Получен пустой чек"));
  EXPECT_EQ(paid.slip, std::nullopt);
  EXPECT_EQ(Journal().size(), 45);
}

// Here the receipt arrives but cannot be converted. The failure is reported as error 115 next to
// result 1, and the authorisation code and the journal record are there all the same.
TEST_F(DualpayPaymentTest, AFailureAfterTheApprovalNeverTurnsThePaymentIntoAFailedOne) {
  desk_.Call(u"SetFault", u"00000001", u"broken_receipt");
  const PayAnswer paid = Pay({.amount = 100});
  EXPECT_EQ(paid.result, 1);
  EXPECT_EQ(paid.error, 115);
  EXPECT_THAT(paid.error_message->toStdString(), testing::HasSubstr("Array -> String"));
  EXPECT_EQ(paid.auth_code, "000001");
  EXPECT_EQ(Journal(), "000001    000000000002        100            ");
}

TEST_F(DualpayPaymentTest, QrCodeGoesToTheTerminalOnlyWhenAllowed) {
  for (const int use : {0, 1}) {
    done_();
    Start("UseQRCode=" + QByteArray::number(use));
    // The count below must cover this pass alone.
    LogLines().clear();
    EXPECT_EQ(Pay({.amount = 100, .qr_code = "abc"}).result, 1);
    const auto sent = std::pair{9, Ansi(u"Установка поля 'QRCode' в AdditionalData - 'f605d103616263'")};
    // The loop value doubles as the expected count: no such line with the setting at 0, exactly
    // one with it at 1.
    EXPECT_EQ(std::ranges::count(LogLines(), sent), use);
  }
}

TEST_F(DualpayPaymentTest, MissingConnectorIsReported) {
  // Replaces the connector's class for the length of this test with one whose creation throws.
  // SetUp has started the module by then, so the failure is met by the payment, and the cashier
  // gets the module's own message instead of the exception's text.
  const LocalClass broken(u"{5EABB9F7-5AEE-304B-86C1-D620EDE4533F}",
                          []() -> ObjectPtr { throw Error(u"gone"); });
  const PayAnswer failed = Pay({.amount = 100});
  EXPECT_EQ(failed.result, 0);
  EXPECT_EQ(failed.error, 113);
  EXPECT_EQ(failed.error_message, Ansi(u"Не найдена рабочая компонента"));
}

}  // namespace
}  // namespace tillon::dualpay
