// The gateway's documents, the text rules of the slips, the journal file and the settings file.
#include <QFile>
#include <limits>

#include "payments/modules/giftora/gateway.h"
#include "payments/modules/giftora/journal.h"
#include "payments/modules/giftora/settings.h"
#include "payments/modules/giftora/slips.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon::giftora {
namespace {

// Expected texts are compared as code page 1251 bytes, where a Cyrillic letter takes one byte. A
// plain narrow literal would hold two bytes a letter in UTF-8, and the widths counted below would
// not match.
QByteArray Ansi(QStringView text) { return ToAnsi(text); }

TEST(GiftoraGateway, RequestsAreTheGatewaysDocument) {
  // The card number carries an ampersand on purpose: it must come out as &amp; or the request
  // would not be well-formed XML.
  EXPECT_EQ(BuildCheckRequest("12&4"),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
            "<rsb_ns:gateway xmlns:rsb_ns=\"http://giftcards.bank.ru/gateway/request\">\n"
            "\t<rsb_ns:request>\n"
            "\t\t<rsb_ns:target>giftdeposit_agent_kass</rsb_ns:target>\n"
            "\t\t<rsb_ns:operation>check</rsb_ns:operation>\n"
            "\t\t<rsb_ns:idcard>12&amp;4</rsb_ns:idcard>\n"
            "\t</rsb_ns:request>\n"
            "</rsb_ns:gateway>\n");
  // With an empty body only the declaration is left: 45 characters and its line feed make 46
  // bytes.
  EXPECT_EQ(AddXmlDeclaration("").size(), 46);
  const QByteArray pay = BuildPayRequest("1234", "5720240305140709", 1500);
  EXPECT_THAT(pay.toStdString(),
              testing::HasSubstr("\t\t<rsb_ns:idcard>1234</rsb_ns:idcard>\n"
                                 "\t\t<rsb_ns:transaction-id>5720240305140709</rsb_ns:transaction-id>\n"
                                 "\t\t<rsb_ns:amount>1500</rsb_ns:amount>\n\t</rsb_ns:request>"));
  EXPECT_THAT(BuildPayRequest("1", "2", -20).toStdString(), testing::HasSubstr("<rsb_ns:amount>-20</"));
  // The amount element is left out for exactly zero, not for whatever is not positive: -20 above
  // is still written.
  EXPECT_FALSE(BuildPayRequest("1", "2", 0).contains("amount"));
  // Bytes of code page 1251 go out as they are.
  EXPECT_TRUE(BuildCheckRequest(Ansi(u"карта")).contains(Ansi(u"<rsb_ns:idcard>карта<")));
}

TEST(GiftoraGateway, TextNumbersAndTheTransactionIdentifier) {
  // Reading takes the leading digits and stops at the first other character, so "1500.00" gives
  // 1500. A sign or a space in front means there are no leading digits, and the result is 0.
  for (const auto& [text, value] : std::vector<std::pair<const char*, int32_t>>{
           {"0042", 42}, {"12a", 12}, {"", 0}, {"-5", 0}, {" 7", 0}, {"1500.00", 1500}}) {
    EXPECT_EQ(TextToInt(text), value) << text;
  }
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-20), "-20");
  // MakeTransactionId and NowText take no time argument, so the set clock is what makes their
  // results predictable. The identifier is the number followed by the time as fourteen digits: 57
  // and 2024-03-05 14:07:09 give sixteen characters.
  ManualClock clock(DateTime::Make(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(MakeTransactionId(57), "5720240305140709");
  EXPECT_EQ(MakeTransactionId(-1), "-120240305140709");
  EXPECT_EQ(NowText(), "05.03.2024. 14:07:09");
}

// The %1 marks where a test puts an error element, or nothing. The amount has kopecks so that a
// check which turned it into a whole number would show.
constexpr char kCheckAnswer[] =
    "<rsb_ns:gateway_response><rsb_ns:amount>1000.50</rsb_ns:amount><rsb_ns:comm>50</rsb_ns:comm>"
    "<rsb_ns:cardnumber>1234 **** 5678</rsb_ns:cardnumber>%1</rsb_ns:gateway_response>";

TEST(GiftoraGateway, AnswersAreReadByTheirPaths) {
  CardCheckResponse check;
  ParseCheckResponse(QByteArray(kCheckAnswer).replace("%1", ""), check);
  EXPECT_EQ(check.AmountText, "1000.50");
  EXPECT_EQ(check.Comm, "50");
  EXPECT_EQ(check.Card, "1234 **** 5678");
  EXPECT_EQ(check.ErrorCode, 0);

  // Unlike TextToInt, the error code allows spaces around it and a minus sign, and drops a
  // fraction. Text that is no number, or one beyond 32 bits, becomes the lowest int32_t, so it
  // cannot be taken for the 0 of an answer without an error.
  for (const auto& [code, value] :
       std::vector<std::pair<const char*, int32_t>>{{"7", 7},
                                                    {" 12 ", 12},
                                                    {"1.9", 1},
                                                    {"-43", -43},
                                                    {"x", std::numeric_limits<int32_t>::min()},
                                                    {"99999999999", std::numeric_limits<int32_t>::min()}}) {
    CardCheckResponse answer;
    ParseCheckResponse(
        QByteArray(kCheckAnswer)
            .replace("%1", "<rsb_ns:error><rsb_ns:code>" + QByteArray(code) +
                               "</rsb_ns:code><rsb_ns:description>No</rsb_ns:description></rsb_ns:error>"),
        answer);
    EXPECT_EQ(answer.ErrorCode, value) << code;
    EXPECT_EQ(answer.ErrorDescription, "No");
  }
  // The description counts only together with a code: without one the answer reads as having no
  // error, and the text "No" is dropped.
  CardCheckResponse no_code;
  ParseCheckResponse(
      QByteArray(kCheckAnswer)
          .replace("%1", "<rsb_ns:error><rsb_ns:description>No</rsb_ns:description></rsb_ns:error>"),
      no_code);
  EXPECT_EQ(no_code.ErrorCode, 0);
  EXPECT_EQ(no_code.ErrorDescription, "");

  GatewayResponse pay;
  // A value left from earlier use shows whether parsing overwrites a field that the answer lacks.
  pay.DateOper = "before";
  ParsePayResponse(
      "<rsb_ns:gateway_response><rsb_ns:container><rsb_ns:idlog>77</rsb_ns:idlog><rsb_ns:card>C</rsb_ns:card>"
      "<rsb_ns:amount>1500.00</rsb_ns:amount><rsb_ns:authcode>A1</rsb_ns:authcode></rsb_ns:container>"
      "</rsb_ns:gateway_response>",
      pay);
  EXPECT_TRUE(pay.Parsed);
  EXPECT_EQ(pay.IdLog, "77");
  // The payment's amount becomes a whole number here, while the check above keeps its amount as
  // text.
  EXPECT_EQ(pay.CardAmount, 1500);
  EXPECT_EQ(pay.AuthCode, "A1");
  EXPECT_EQ(pay.DateOper, "");  // the gateway's, even when it sent none
}

TEST(GiftoraGateway, AnAnswerThatIsNoGatewayDocumentIsUnusable) {
  // The four bodies are another document, one cut off before its closing tags, an empty one, and
  // one with the right names but no prefix. All must give the code for a lost connection, so that
  // a caller does not take blank fields for an answer.
  for (const char* body :
       {"<html><body>Service</body></html>", "<rsb_ns:gateway_response><rsb_ns:container>", "",
        "<gateway_response><container><amount>5</amount></container></gateway_response>"}) {
    GatewayResponse pay;
    ParsePayResponse(body, pay);
    EXPECT_EQ(pay.ErrorCode, kNoConnection) << body;
    EXPECT_FALSE(pay.Parsed) << body;
    CardCheckResponse check;
    ParseCheckResponse(body, check);
    EXPECT_EQ(check.ErrorCode, kNoConnection) << body;
  }
  // The right root with another prefix inside reads as empty fields, not as an error.
  GatewayResponse other;
  ParsePayResponse(
      "<rsb_ns:gateway_response><x:container><x:amount>5</x:amount></x:container>"
      "</rsb_ns:gateway_response>",
      other);
  EXPECT_TRUE(other.Parsed);
  // Parsed vouches only for the root element. An amount that was not found is 0, the same as one
  // sent as 0.
  EXPECT_EQ(other.CardAmount, 0);
}

TEST(GiftoraSlips, LinesAreWidenedAndCentredByBytes) {
  // Only runs of a repeated character are widened, so the single space inside the label stays. The
  // label has 12 bytes and the number 4, which leaves 20 spaces for a width of 36.
  EXPECT_EQ(JustifyLine(Ansi(u"Лимит карты:  1000"), 36),
            Ansi(u"Лимит карты:") + QByteArray(20, ' ') + "1000");
  EXPECT_EQ(JustifyLine("____", 36), QByteArray(36, '_'));
  // A line already wider than the slip is returned whole, not cut.
  EXPECT_EQ(JustifyLine("____", 3), "____");
  // The line ending is dropped before measuring: a, seven equals signs and b make the 9 bytes.
  EXPECT_EQ(JustifyLine("a====b\r\n", 9), "a=======b");
  EXPECT_EQ(JustifyLine("x----++++", 11), "x++----++++");
  // Seven bytes need two more, and each gap gets one. With a width of 8 there is one spare byte,
  // and the first gap takes it.
  EXPECT_EQ(JustifyLine("a  b  c", 9), "a   b   c");
  EXPECT_EQ(JustifyLine("a  b  c", 8), "a   b  c");
  // Without a run to widen, the line stays short.
  EXPECT_EQ(JustifyLine("abc", 9), "abc");
  // Padding goes on the left only and the half is rounded down: (36 - 5) / 2 is 15, and (6 - 5) /
  // 2 below is 0.
  EXPECT_EQ(CentreLine(Ansi(u"Итого"), 36), QByteArray(15, ' ') + Ansi(u"Итого"));
  EXPECT_EQ(CentreLine(Ansi(u"Итого"), 6), Ansi(u"Итого"));
}

TEST(GiftoraSlips, ActivationSlipsFollowTheAnswer) {
  PaySettings settings;
  // The header ends with a line break, yet the date follows directly as lines[3]: the final break
  // must not add a blank line.
  settings.ActivationBillheader = "Shop\r\nStreet 1\r\n";
  GatewayResponse answer;
  answer.Parsed = true;
  answer.DateOper = "05.03.2024 14:07:09";
  answer.CardAmount = 1000;
  answer.Card = "1234";
  const QList<QByteArray> lines = MakePrepaidActivationSlip(settings, answer).split('\n');
  EXPECT_EQ(lines[0], QByteArray(14, ' ') + "ON LINE");
  EXPECT_EQ(lines[1], "Shop");
  EXPECT_EQ(lines[2], "Street 1");
  EXPECT_TRUE(lines[3].startsWith(Ansi(u"Дата активации:")));
  EXPECT_EQ(lines[6], Ansi(u"Номер карты:") + QByteArray(20, ' ') + "1234");
  EXPECT_EQ(lines.last(), "");  // every line ends with a line feed

  // Parsed chooses between the two headings. Both are 14 spaces in, since (36 - 7) / 2 and (36 -
  // 8) / 2 round down to the same number.
  answer.Parsed = false;
  answer.Card.clear();
  const QByteArray offline = MakeRefillActivationSlip(settings, answer);
  EXPECT_TRUE(offline.startsWith(QByteArray(14, ' ') + "OFF LINE\n"));
  EXPECT_FALSE(offline.contains(Ansi(u"Номер карты")));
  EXPECT_TRUE(offline.contains(Ansi(u"пополняемых предоплаченных карт")));

  // The slip works out its figures from three fields: 1050 paid less 1000 on the card is 50, and
  // less the commission of 20 is 30.
  answer.PaidRubles = 1050;
  answer.Comm = "20";
  const QByteArray payment = MakePrepaidPaymentSlip(settings, answer);
  EXPECT_TRUE(payment.contains(Ansi(u"50 рублей  ")));
  EXPECT_TRUE(payment.contains(Ansi(u"30 рублей.\n")));

  // Numbers of a hostile gateway wrap as 32-bit sums; nothing overflows.
  answer.PaidRubles = 10;
  // 10 less the lowest int32_t is 2147483658, which wraps to -2147483638. The commission text
  // wraps to -1, and taking that away adds one: -2147483637.
  answer.CardAmount = std::numeric_limits<int32_t>::min();
  answer.Comm = "4294967295";
  const QByteArray wrapped = MakeRefillPaymentSlip(settings, answer);
  EXPECT_TRUE(wrapped.contains(Ansi(u"-2147483638 рублей  "))) << wrapped.constData();
  EXPECT_TRUE(wrapped.contains(Ansi(u"-2147483637 рублей.\n"))) << wrapped.constData();
}

TEST(GiftoraSlips, TheTotalReportOfAnEmptyJournal) {
  ManualClock clock(DateTime::Make(2024, 3, 5, 14, 7, 9));
  const QList<QByteArray> lines = MakeTotalReport(PaySettings{}, {}, {}, {}).split('\n');
  ASSERT_EQ(lines.size(), 7);
  // The title has 14 bytes and the time 20, so two spaces fill the line to the default width of
  // 36.
  EXPECT_EQ(lines[0], Ansi(u"Итоговый отчет") + QByteArray(36 - 14 - 20, ' ') + "05.03.2024. 14:07:09");
  EXPECT_EQ(lines[1].trimmed(), Ansi(u"Итого"));
  EXPECT_TRUE(lines[5].startsWith(Ansi(u"Общая сумма (рубли)")));
  EXPECT_TRUE(lines[5].endsWith(" 0"));
}

class GiftoraJournal : public testing::Test {
 protected:
  // The tests count on no journal being here at their start: the first record appended must get
  // number 0, and AMissingJournal needs the file absent.
  QString path_ = TestPath("Transactions.dt");

  // The default card number has 16 digits, more than the record's own field holds, so reading it
  // back whole depends on the separate identities file.
  static Transaction Entry(uint8_t online, int32_t amount, const QByteArray& card = "4000000000000001") {
    Transaction entry;
    entry.record.Online = online;
    entry.record.CardAmount = amount;
    entry.SetIdentity("7" + QByteArray("20240305140709"), card);
    return entry;
  }
};

TEST_F(GiftoraJournal, RecordsAreNumberedAndHoldTheWholeIdentity) {
  ASSERT_EQ(AppendTransaction(path_, Entry(1, 100)), 0);
  ASSERT_EQ(AppendTransaction(path_, Entry(0, 200, "12345678901234567890")), 0);
  ASSERT_EQ(AppendTransaction(path_, Entry(0, 300)), 0);
  const QByteArray file = ReadFile(path_);
  ASSERT_EQ(file.size(), 3 * 144);
  // Record n starts at n * 144, so the third starts at 288. It opens with its number, counted from
  // 0, as four bytes with the lowest first.
  EXPECT_EQ(file.mid(288, 4), QByteArray::fromHex("02000000"));
  // The card field inside the record keeps 14 characters and a closing zero. The full 20 digits
  // read back below come from the identities file beside the journal.
  EXPECT_EQ(file.mid(144 + 29, 15), "12345678901234" + QByteArray(1, '\0'));

  std::vector<Transaction> offline;
  ASSERT_EQ(ReadOfflineTransactions(offline, path_), 0);
  ASSERT_EQ(offline.size(), 2u);
  EXPECT_EQ(offline[0].CardNumber, "12345678901234567890");
  EXPECT_EQ(offline[0].TransactionId, "720240305140709");
  // Number is the place in the journal, not in the filtered list: this second off-line entry is
  // the third record. UpdateTransaction relies on it to find what to overwrite.
  EXPECT_EQ(offline[1].record.Number, 2);

  TransactionRecord update = offline[0].record;
  update.Online = 1;
  EXPECT_EQ(UpdateTransaction(path_, update), 1);
  const QByteArray updated = ReadFile(path_);
  EXPECT_EQ(updated.left(144), file.left(144));
  EXPECT_EQ(updated.mid(288), file.mid(288));
  EXPECT_NE(updated.mid(144, 144), file.mid(144, 144));
  // Only numbers 0 to 2 exist. A number past the end is refused with -2, distinct from the -1 for
  // a missing journal, and the file must not grow or change.
  update.Number = 5;
  EXPECT_EQ(UpdateTransaction(path_, update), -2);
  EXPECT_EQ(ReadFile(path_), updated);

  TransactionTotals totals;
  ASSERT_EQ(CountTransactions(totals, path_), 0);
  EXPECT_EQ(totals.Count, 3);
  // The update moved the second record from off-line to on-line, but the sum covers both kinds:
  // 100 + 200 + 300.
  EXPECT_EQ(totals.Offline, 1);
  EXPECT_EQ(totals.Online, 2);
  EXPECT_EQ(totals.TotalSum, 600);

  ASSERT_EQ(ClearTransactions(path_), 0);
  EXPECT_EQ(ReadFile(path_), "");
  ASSERT_EQ(AppendTransaction(path_, Entry(0, 1, "short")), 0);
  ReadOfflineTransactions(offline, path_);
  ASSERT_EQ(offline.size(), 1u);
  EXPECT_EQ(offline[0].CardNumber, "short");  // no identity of the cleared day survives
}

TEST_F(GiftoraJournal, ATornTailIsCutBeforeTheNextRecord) {
  ASSERT_EQ(AppendTransaction(path_, Entry(0, 100)), 0);
  ASSERT_EQ(AppendTransaction(path_, Entry(0, 200)), 0);
  QFile file(path_);
  // 300 bytes are two whole records of 144 and 12 stray bytes. Reading skips the stray bytes, and
  // the next append must start at 288, or that record and those after it would be out of step with
  // their numbers.
  ASSERT_TRUE(file.resize(300));
  std::vector<Transaction> offline;
  ReadOfflineTransactions(offline, path_);
  EXPECT_EQ(offline.size(), 2u);
  ASSERT_EQ(AppendTransaction(path_, Entry(0, 300)), 0);
  ReadOfflineTransactions(offline, path_);
  ASSERT_EQ(offline.size(), 3u);
  EXPECT_EQ(offline[2].record.Number, 2);
  EXPECT_EQ(offline[2].record.CardAmount, 300);
}

TEST_F(GiftoraJournal, AMissingJournal) {
  std::vector<Transaction> list{Entry(0, 1)};
  EXPECT_EQ(ReadOnlineTransactions(list, path_), -1);
  // The list and the totals are emptied even when the call fails, so a caller cannot go on with
  // figures from an earlier read.
  EXPECT_TRUE(list.empty());
  TransactionTotals totals{1, 1, 1, 1};
  EXPECT_EQ(CountTransactions(totals, path_), -1);
  EXPECT_EQ(totals.Count, 0);
  EXPECT_EQ(UpdateTransaction(path_, Entry(0, 1).record), -1);
  // Appending creates a missing journal, as the other tests show, but not a missing folder.
  EXPECT_EQ(AppendTransaction(TestPath("no/such/folder/Transactions.dt"), Entry(0, 1)), -1);
}

TEST_F(GiftoraJournal, AnIdentityLineLeftUnfinishedIsNeitherReadNorGluedToTheNext) {
  ASSERT_EQ(AppendTransaction(path_, Entry(0, 100, "12345678901234567890")), 0);
  const QString identities = path_ + u".ids"_s;
  const QByteArray whole = ReadFile(identities);
  ReplaceFile(identities, whole.left(whole.size() - 5));  // killed inside the card number
  std::vector<Transaction> offline;
  ReadOfflineTransactions(offline, path_);
  ASSERT_EQ(offline.size(), 1u);
  EXPECT_EQ(offline[0].CardNumber, "12345678901234");  // the record's own field, not half the line's

  ASSERT_EQ(AppendTransaction(path_, Entry(0, 200, "98765432109876543210")), 0);
  ReadOfflineTransactions(offline, path_);
  ASSERT_EQ(offline.size(), 2u);
  EXPECT_EQ(offline[1].CardNumber, "98765432109876543210");
  // One line feed, with the second card read whole, shows that the fragment was cut away. Closing
  // it with a feed of its own would have left two.
  EXPECT_EQ(ReadFile(identities).count('\n'), 1);
}

TEST(GiftoraSettings, TheFileRoundTripsAndKeepsDefaults) {
  qputenv("TILLON_GIFTORA_PASSWORD_KEY", "GIFT_CARD_GATEWAY_PASSWORD_KEY");
  const QString path = TestPath("Properties.xml");
  PaySettings settings;
  settings.Host = "gateway.example.internal";  // longer than 14, kept whole
  settings.Login = "kassa";
  settings.Password = "p&ss<word>1234";
  // The line break inside is a test of its own: XML readers normally turn \r\n into \n, and the
  // header must come back byte for byte.
  settings.BillHeader = Ansi(u"Магазин\r\nул. Ленина, 1");
  settings.Width = 40;
  ASSERT_EQ(WriteSettings(settings, path), 0);
  const QByteArray file = ReadFile(path);
  EXPECT_TRUE(
      file.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Port>7443</Port><Width>40</Width>"));
  EXPECT_FALSE(file.contains("p&amp;ss"));  // the password is enciphered

  PaySettings read;
  ReadSettings(read, path);
  EXPECT_EQ(read.Host, settings.Host);
  EXPECT_EQ(read.Password, settings.Password);
  EXPECT_EQ(read.BillHeader, settings.BillHeader);
  EXPECT_EQ(read.Width, 40);

  // Each setting falls back separately: the unreadable width becomes 36 while the port is taken.
  // The login is cut to 14 characters, a limit the host does not have.
  ReplaceFile(path, "<Port>9000</Port><Width>abc</Width><Login>123456789012345678</Login>");
  ReadSettings(read, path);
  EXPECT_EQ(read.Port, 9000);
  EXPECT_EQ(read.Width, 36);
  EXPECT_EQ(read.Login, "12345678901234");
  // The same object held another host from the read before, so this shows that a setting missing
  // from the file returns to its default instead of keeping its old value.
  EXPECT_EQ(read.Host, PaySettings{}.Host);
  // An element without its closing tag is ignored altogether: the port is the default, not 9000.
  ReplaceFile(path, "<Port>9000");
  ReadSettings(read, path);
  EXPECT_EQ(read.Port, 7443);
  EXPECT_EQ(WriteSettings(settings, TestPath("no/such/Properties.xml")), -1);
}

TEST(GiftoraSettings, AFullDiskFailsTheSaveAndKeepsTheSettingsThatWereThere) {
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  qputenv("TILLON_GIFTORA_PASSWORD_KEY", "GIFT_CARD_GATEWAY_PASSWORD_KEY");
  const QString path = disk.Path(u"Properties.xml"_s);
  PaySettings settings;
  settings.Host = "gateway.example.internal";
  ASSERT_EQ(WriteSettings(settings, path), 0);
  const QByteArray before = ReadFile(path);
  disk.Fill();
  // The save must not empty the old file before the new content is written in full, or a full disk
  // would cost the till its settings.
  settings.Host = "another.gateway.example.internal";
  EXPECT_EQ(WriteSettings(settings, path), -1);
  EXPECT_EQ(ReadFile(path), before);
}

TEST(GiftoraSettings, ThePasswordKeyIsASetting) {
  qputenv("TILLON_GIFTORA_PASSWORD_KEY", "GIFT_CARD_GATEWAY_PASSWORD_KEY");
  EXPECT_EQ(PasswordKey().size(), 30);
  EXPECT_EQ(XorCrypt(XorCrypt("secret", "KEY"), "KEY"), "secret");
  // Equal bytes give 0, and B with C gives 1. The length is passed because a QByteArray made from
  // the literal alone would end at the zero.
  EXPECT_EQ(XorCrypt("AB", "AC"), QByteArray("\0\1", 2));

  // A password character equal to the key's at its place enciphers to a zero byte.
  const QString path = TestPath("Properties.xml");
  PaySettings settings;
  // The first three characters equal the key's, so the stored password begins with three zero
  // bytes, which must survive both writing and reading.
  settings.Password = PasswordKey().left(3) + "x";
  settings.Width = 40;
  ASSERT_EQ(WriteSettings(settings, path), 0);
  PaySettings read;
  ReadSettings(read, path);
  EXPECT_EQ(read.Password, settings.Password);
  EXPECT_EQ(read.Width, 40);
  EXPECT_EQ(read.PasswordError, QString());

  // Without the key a stored password stays unread, and says so; the rest is read.
  settings.BillHeader = "Shop";
  ASSERT_EQ(WriteSettings(settings, path), 0);
  // The key goes only after the save, which needs it. The environment belongs to the whole
  // process, so a test that saves a password has to set the key itself, as those above do.
  qunsetenv("TILLON_GIFTORA_PASSWORD_KEY");
  EXPECT_THROW(PasswordKey(), Error);
  ReadSettings(read, path);
  // The password read earlier is cleared, not kept, so the error text and an old password cannot
  // stand side by side.
  EXPECT_EQ(read.Password, "");
  EXPECT_THAT(read.PasswordError, HasText(u"TILLON_GIFTORA_PASSWORD_KEY"));
  EXPECT_EQ(read.BillHeader, "Shop");
  // A password that cannot be enciphered fails the whole save.
  EXPECT_EQ(WriteSettings(settings, path), -1);
  settings.Password.clear();
  EXPECT_EQ(WriteSettings(settings, path), 0);  // no password wants no key
  ReadSettings(read, path);
  // The error belongs to the latest read: once the file holds no password, it is emptied although
  // the key is still missing.
  EXPECT_EQ(read.PasswordError, QString());
}

}  // namespace
}  // namespace tillon::giftora
