// The operations through the module's exports, against the gateway stand: on line, off line, across
// a restart, and over every kind of answer that is no answer.

#include <sys/stat.h>

#include <QFile>
#include <limits>
#include <set>

#include "payments/modules/giftora/journal.h"
#include "payments/modules/giftora/tests/giftora_fixture.h"
#include "platform/core/code_page.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/kills.h"

namespace tillon::giftora {
namespace {

mode_t ModeOf(const QString& path) {
  struct stat status {};
  return stat(path.toUtf8().constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::vector<TransactionRecord> Records(const QByteArray& journal) {
  std::vector<TransactionRecord> records(static_cast<size_t>(journal.size() / kRecordSize));
  if (!records.empty())
    std::memcpy(records.data(), journal.constData(), records.size() * sizeof(TransactionRecord));
  return records;
}

Json PayRequests(const Json& state) {
  Json pays = Json::array();
  for (const Json& request : state["requests"]) {
    if (request["operation"] == "pay") pays.push_back(request);
  }
  return pays;
}

// A line of the slip that holds the label, then spaces, then the value at the right edge.
bool HasLine(const QByteArray& text, QStringView label, const QByteArray& value, qsizetype width = 36) {
  for (const QByteArray& line : text.split('\n')) {
    if (line.size() == width && line.startsWith(Ansi(label)) && line.endsWith(" " + value) &&
        line.mid(Ansi(label).size(), width - Ansi(label).size() - value.size()).trimmed().isEmpty()) {
      return true;
    }
  }
  return false;
}

TEST(GiftoraBeforeInit, OnlyGetInfoAndDoneAnswer) {
  SharedLibrary library(u"Giftora"_s);
  TInfo info{};
  info.Name = "untouched";
  EXPECT_EQ(library.Require<TGetInfoFn>("GetInfo")(&info), 1);
  EXPECT_EQ(info.Version, 5);
  EXPECT_STREQ(info.Name, "untouched");
  EXPECT_EQ(library.Require<TDoneFn>("Done")(), 1);
  EXPECT_EQ(library.Require<TShowPropertiesFn>("ShowProperties")(), 0);
  for (const char* name :
       {"CloseDay", "GiftCardPreActivationSlip", "ActivateGiftCard", "ActivateGiftCardArbitraryNominal"}) {
    TPayStructure5 record{};
    EXPECT_EQ(library.Require<int32_t(TPayStructure5*)>(name)(&record), 0) << name;
    EXPECT_EQ(record.Error, 14) << name;
  }
  TGiftCardStructure2 card{};
  EXPECT_EQ(library.Require<int32_t(TGiftCardStructure2*)>("GetGiftCardNominal")(&card), 0);
  EXPECT_EQ(card.Error, 14);
  for (const char* absent : {"Pay", "SetLog"}) EXPECT_FALSE(library.Find<void()>(absent)) << absent;
}

// Settings that are there but cannot be read are not taken for the defaults, which name no gateway
// account: Init fails. The memory of a process reads back as an input-output error, for root too.
TEST_F(GiftoraTest, SettingsThatCannotBeReadFailInit) {
  MakeFolders(Folder());
  ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, Folder() + u"Properties.xml"_s));
  TErrorStruct error{};
  EXPECT_EQ(init_(ToAnsi(Folder() + u"Giftora.so"_s).constData(), &error), 0);
  EXPECT_EQ(QFile::symLinkTarget(Folder() + u"Properties.xml"_s), u"/proc/self/mem");
}

// What an earlier till left beside the module open to everyone is taken over the owner's alone.
TEST_F(GiftoraTest, TheJournalsAndTheSettingsTakenOverAreTheOwnersAlone) {
  for (const char16_t* name : {u"Transactions.dt", u"Transactions.dt.ids"}) {
    WriteFile(Folder() + name, "");
    ASSERT_EQ(chmod((Folder() + name).toUtf8().constData(), 0644), 0);
  }
  Start();
  for (const char16_t* name : {u"Transactions.dt", u"Transactions.dt.ids", u"Properties.xml"})
    EXPECT_EQ(ModeOf(ModuleDataPath(Folder(), name)), 0600u) << QStringView(name);
}

class GiftoraOperations : public GiftoraTest {
 protected:
  void SetUp() override {
    AddCards();
    Start();
  }
};

TEST_F(GiftoraOperations, GetInfoNamesTheModuleAndItsStaticCapabilities) {
  TInfo info{};
  ASSERT_EQ(get_info_(&info), 1);
  EXPECT_EQ(info.Version, 5);
  EXPECT_STREQ(info.Name, "RSB");
  EXPECT_STREQ(info.NumberOfPoint, "");
  const auto* capabilities = static_cast<const TAddInfo0*>(info.AddInfo);
  ASSERT_EQ(done_(), 1);
  // The manager may read the block after Done.
  EXPECT_EQ(capabilities->ReadCardOnCash, 1);
  EXPECT_EQ(capabilities->MultiAuth, 0);
}

TEST_F(GiftoraOperations, ADayOnLine) {
  const PayAnswer nominal = Nominal();
  ASSERT_EQ(nominal.result, 1) << nominal.error_message.toStdString();
  EXPECT_EQ(nominal.amount, 100000);

  const PayAnswer prepaid = Activate({.amount = 105000});
  ASSERT_EQ(prepaid.result, 1) << prepaid.error_message.toStdString();
  EXPECT_TRUE(prepaid.print.startsWith(QByteArray(14, ' ') + "ON LINE\n"));
  EXPECT_TRUE(prepaid.print.contains(Ansi(u"6006 49** **** 0017")));
  EXPECT_TRUE(prepaid.print.contains(QByteArray(20, ' ') + "1000\n"));
  EXPECT_TRUE(prepaid.buy.contains(Ansi(u"50 рублей  ")));

  const PayAnswer slip = Confirmation({.amount = 300000, .card_number = kRefillCard, .commission = 5000});
  ASSERT_EQ(slip.result, 1) << slip.error_message.toStdString();
  EXPECT_TRUE(slip.print.contains(Ansi(u"2950 рублей")));
  EXPECT_TRUE(slip.print.contains(Ansi(u"6006 49** **** 0028")));
  const PayAnswer refill =
      Refill({.amount = 300000, .card_number = kRefillCard, .check_number = 58, .commission = 5000});
  ASSERT_EQ(refill.result, 1) << refill.error_message.toStdString();
  EXPECT_TRUE(refill.print.startsWith(QByteArray(14, ' ') + "ON LINE\n"));
  EXPECT_TRUE(refill.buy.contains(Ansi(u"Предоплаченной Карты.")));

  const Json state = Steer(u"state"_s);
  const Json pays = PayRequests(state);
  ASSERT_EQ(pays.size(), 2);
  EXPECT_FALSE(pays[0].contains("amount"));
  EXPECT_EQ(pays[1]["amount"], "2950");
  EXPECT_EQ(pays[0]["headers"]["Content-Type"], "text/xml");
  EXPECT_EQ(pays[0]["headers"]["User-Agent"], "Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)");
  EXPECT_EQ(pays[0]["transaction-id"].get<std::string>().substr(0, 2), "57");
  const std::vector<TransactionRecord> records = Records(Journal());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Online, 1);
  EXPECT_EQ(records[0].Prepaid, 1);
  EXPECT_EQ(records[1].Prepaid, 0);
  EXPECT_EQ(records[1].CardAmount, 2950);

  const PayAnswer day = CloseDay();
  ASSERT_EQ(day.result, 1) << day.error_message.toStdString();
  EXPECT_TRUE(day.print.contains(Ansi(u"Online активированные карты")));
  EXPECT_FALSE(day.print.contains(Ansi(u"Offline")));
  EXPECT_TRUE(HasLine(day.print, u"Ативировано всего", "2"));
  EXPECT_TRUE(HasLine(day.print, u"Общая сумма (рубли)", "3950"));
  EXPECT_EQ(Journal(), "");
  EXPECT_EQ(PayRequests(Steer(u"state"_s)).size(), 2);  // nothing was sent again

  // A nominal past 32 bits of kopecks wraps as the gateway's number does; nothing overflows.
  Steer(u"card"_s, {{"number", "9999"}, {"nominal", 30000000}});
  EXPECT_EQ(Nominal("9999").amount, -1294967296);
}

// A width that no tape has, which the settings take as typed, is held at the widest tape: the
// activation the gateway approved gets its slip in kilobytes, not after gigabytes of padding.
TEST_F(GiftoraTest, AWidthPastTheWidestTapeIsHeldThere) {
  AddCards();
  Start({.width = std::numeric_limits<int32_t>::max()});
  const PayAnswer prepaid = Activate({.amount = 105000});
  ASSERT_EQ(prepaid.result, 1) << prepaid.error_message.toStdString();
  EXPECT_TRUE(prepaid.print.contains(QByteArray(1000, '_')));
  EXPECT_FALSE(prepaid.print.contains(QByteArray(1001, '_')));
  EXPECT_LT(prepaid.print.size() + prepaid.buy.size(), 100000);
}

TEST_F(GiftoraOperations, CommissionAndLimitsOfARefill) {
  struct Case {
    int32_t amount, commission;
    const char* comm;
    int32_t minimal, maximal, error;
  };
  for (const Case& c : std::vector<Case>{{100000, 5000, "50", 500, 950, 0},
                                         {100000, 5000, "50", 500, 949, 6},
                                         {54999, 0, "0", 550, 15000, 7},
                                         {54999, 0, "0", 549, 15000, 0},
                                         {100000, 5000, "51", 500, 15000, 5},
                                         {100000, 5000, "50.99", 500, 15000, 0},
                                         {100000, 4999, "50", 500, 15000, 5}}) {
    Steer(u"card"_s, {{"number", kRefillCard}, {"refillable", true}, {"comm", c.comm}});
    Start({.minimal = c.minimal, .maximal = c.maximal});
    const PayAnswer slip =
        Confirmation({.amount = c.amount, .card_number = kRefillCard, .commission = c.commission});
    EXPECT_EQ(slip.result, c.error == 0 ? 1 : 0) << c.amount << " " << c.comm;
    EXPECT_EQ(slip.error, c.error) << c.amount << " " << c.comm;
  }
  const PayAnswer too_high = Refill({.amount = 100000, .card_number = kRefillCard, .commission = 4999});
  EXPECT_EQ(too_high.error, 5);
  EXPECT_EQ(too_high.error_message, Ansi(u"Коммисия банка превышает общюю комиссию. Операция невозможна."));
  EXPECT_TRUE(PayRequests(Steer(u"state"_s)).empty());
  EXPECT_EQ(Activate({.card_number = std::nullopt}).error_message, Ansi(u"Не введена карта"));
}

TEST_F(GiftoraOperations, OffLineThenARestartAndACloseDayThatSendsTheWholeNumbers) {
  Start({.port = kNobodyListens});
  const PayAnswer unknown = Activate({.amount = 100000});
  EXPECT_EQ(unknown.result, 0);
  EXPECT_EQ(unknown.error, 1);
  EXPECT_EQ(unknown.error_message, Ansi(u"Нет связи и нет данных по карте"));
  EXPECT_EQ(Journal(), "<none>");
  const PayAnswer no_check = Refill({.amount = 100000, .card_number = kRefillCard});
  EXPECT_EQ(no_check.error, 3);

  // The prepaid card: looked up, then its activation finds the gateway out of reach.
  Start();
  ASSERT_EQ(Nominal().result, 1);
  Start({.port = kNobodyListens});
  const PayAnswer prepaid = Activate({.amount = 105000, .check_number = 61});
  ASSERT_EQ(prepaid.result, 1) << prepaid.error_message.toStdString();
  EXPECT_TRUE(prepaid.print.startsWith(QByteArray(14, ' ') + "OFF LINE\n"));
  EXPECT_TRUE(prepaid.print.contains(QByteArray(20, ' ') + "1000\n"));  // the nominal, not 0
  EXPECT_TRUE(prepaid.buy.contains(Ansi(u"50 рублей  ")));
  // The refillable card: looked up and checked again, then the gateway goes out of reach.
  const RelayThatGoesAway relay(GatewayPort(), 2);
  Start({.port = relay.Port()});
  ASSERT_EQ(Nominal(kRefillCard).result, 1);
  const PayAnswer refill =
      Refill({.amount = 200000, .card_number = kRefillCard, .check_number = 62, .commission = 5000});
  ASSERT_EQ(refill.result, 1) << refill.error_message.toStdString();
  EXPECT_TRUE(refill.print.startsWith(QByteArray(14, ' ') + "OFF LINE\n"));
  EXPECT_TRUE(refill.print.contains(QByteArray(20, ' ') + "1950\n"));
  EXPECT_TRUE(PayRequests(Steer(u"state"_s)).empty());

  std::vector<TransactionRecord> records = Records(Journal());
  ASSERT_EQ(records.size(), 2u);
  for (const char16_t* name : {u"Transactions.dt", u"Transactions.dt.ids", u"Properties.xml"})
    EXPECT_EQ(ModeOf(ModuleDataPath(Folder(), name)), 0600u) << "card numbers or a password open to others";
  EXPECT_EQ(records[0].Online, 0);
  EXPECT_EQ(records[0].Prepaid, 1);
  EXPECT_STREQ(records[0].CardNumber, "60064912000000");  // the record holds 14
  EXPECT_EQ(records[1].CardAmount, 1950);
  const QByteArray prepaid_date = FieldText(records[0].DateOper);
  const QByteArray prepaid_id = FieldText(records[0].TransactionId);

  // A restart: the module is finished and made again. The first close of day loses the answer to
  // the activation the gateway made, and changes nothing; the next is told it was made already.
  ASSERT_EQ(done_(), 1);
  Start();
  Mode({{"mode", "html"}, {"operations", Json::array({"pay"})}, {"after", true}});
  const PayAnswer lost = CloseDay();
  EXPECT_EQ(lost.result, 0);
  EXPECT_EQ(lost.error_message, Ansi(u"Ответ шлюза не разобран"));
  EXPECT_EQ(Records(Journal()).size(), 2u);
  Mode();
  const PayAnswer day = CloseDay();
  ASSERT_EQ(day.result, 1) << day.error_message.toStdString();
  const Json pays = PayRequests(Steer(u"state"_s));
  ASSERT_EQ(pays.size(), 3u);
  EXPECT_EQ(pays[0]["idcard"], kPrepaidCard);
  EXPECT_EQ(pays[1]["idcard"], kPrepaidCard);
  EXPECT_EQ(pays[1]["transaction-id"], pays[0]["transaction-id"]);
  EXPECT_GE(pays[1]["transaction-id"].get<std::string>().size(), 16u);
  EXPECT_TRUE(pays[1]["transaction-id"].get<std::string>().starts_with(prepaid_id.toStdString()));
  EXPECT_FALSE(pays[1].contains("amount"));
  EXPECT_EQ(pays[2]["idcard"], kRefillCard);
  EXPECT_EQ(pays[2]["amount"], "1950");
  EXPECT_EQ(Steer(u"state"_s)["cards"][kRefillCard]["balance"], 1950);  // once

  EXPECT_TRUE(day.print.contains(Ansi(u"Online активированные карты")));
  EXPECT_TRUE(day.print.contains("6006 49** ****    "));  // as much of the number as a record holds
  // The activation the gateway had made already keeps its date.
  EXPECT_TRUE(day.print.contains(prepaid_date));
  EXPECT_TRUE(HasLine(day.print, u"Ативировано online", "2"));
  EXPECT_TRUE(HasLine(day.print, u"Ативировано offline", "0"));
  EXPECT_EQ(Journal(), "");
}

TEST_F(GiftoraOperations, AnOffLineActivationThatCannotBeJournalledFails) {
  ASSERT_EQ(Nominal().result, 1);
  Start({.port = kNobodyListens});
  MakeFolders(ModuleDataPath(Folder(), u"Transactions.dt"));  // a folder where the journal should be
  const PayAnswer activation = Activate({.amount = 100000});
  EXPECT_EQ(activation.result, 0);
  EXPECT_EQ(activation.error, 4);
  EXPECT_EQ(activation.error_message,
            Ansi(u"Невозможно сохранить транзакцию: " + ModuleDataPath(Folder(), u"Transactions.dt")));
  EXPECT_TRUE(activation.print.isEmpty());
}

// A prepaid card looked up while the gateway answers, then activated once it is out of reach, in a
// process of its own over the settings the test wrote.
TILLON_TEST_CHILD(GiftoraOffLineOnce) {
  SharedLibrary library(u"Giftora"_s);
  TErrorStruct error{};
  if (library.Require<TInitFn>("Init")(ToAnsi(TestPath("pos") + u"/Giftora.so"_s).constData(), &error) != 1)
    return 1;
  TGiftCardStructure2 card{};
  card.CardNumber = kPrepaidCard;
  if (library.Require<int32_t(TGiftCardStructure2*)>("GetGiftCardNominal")(&card) != 1) return 2;
  Acknowledge("activating");
  TPayStructure5 record{};
  record.Amount = 100000;
  record.CardNumber = kPrepaidCard;
  record.CheckNumber = 7;
  const int32_t result = library.Require<int32_t(TPayStructure5*)>("ActivateGiftCard")(&record);
  Acknowledge(result == 1 ? "activated" : "refused " + QByteArray::number(record.Error));
  library.Require<TDoneFn>("Done")();
  return 0;
}

// An off-line activation is the only trace of a card sold that the gateway is yet to be told of: it
// is on the disk before it is answered. With every sync from the activation on refused, it is
// refused, and the journal holds no record of it for a close of day to send.
TEST_F(GiftoraOperations, AnOffLineActivationIsOnTheDiskBeforeItIsAnswered) {
  ASSERT_EQ(RunProcess(u"strace"_s, {u"-V"_s}).exit_code, 0)
      << "strace, which packages.txt names, is missing";
  const auto run = [&](const QStringList& inject) {
    const RelayThatGoesAway relay(GatewayPort(), 1);  // the look-up, then nothing
    Start({.port = relay.Port()});
    const QString trace = TestPath(u"calls.txt"_s);
    const ProcessResult ran = RunProcess(
        u"strace"_s,
        QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, trace, u"-e"_s, u"trace=write,fsync,fdatasync"_s} + inject +
            StraceChildOptions() + QStringList{ProgramPath()} + ChildArguments("GiftoraOffLineOnce"));
    // The syncs of each kind, which strace counts apart, before the activation began.
    std::pair<qsizetype, qsizetype> before;
    for (const QByteArray& line : ReadFile(trace).split('\n')) {
      if (line.contains("\"activating\\n\"")) break;
      before.first += line.contains(" fsync(");
      before.second += line.contains(" fdatasync(");
    }
    return std::pair{ran, before};
  };
  const auto [first, before] = run({});
  ASSERT_EQ(first.output, "activating\nactivated\n") << first.error_output.toStdString();
  ASSERT_EQ(Records(Journal()).size(), 1u);
  RemoveFile(ModuleDataPath(Folder(), u"Transactions.dt"));
  RemoveFile(ModuleDataPath(Folder(), u"Transactions.dt.ids"));

  const auto [refused, unused] =
      run({u"-e"_s, u"inject=fsync:error=EIO:when=%1+"_s.arg(before.first + 1), u"-e"_s,
           u"inject=fdatasync:error=EIO:when=%1+"_s.arg(before.second + 1)});
  EXPECT_EQ(refused.output, "activating\nrefused 4\n") << refused.error_output.toStdString();
  EXPECT_TRUE(Records(Journal()).empty());
}

// A line of whole numbers is a record's only where it begins as the record's own fields do: one
// that a record which never came left behind, or a cleared journal kept, names another card, and a
// close of day sends that card nothing.
TEST_F(GiftoraOperations, ALineOfAnotherCardIsNotSentForARecord) {
  Transaction transaction;
  transaction.SetIdentity("TX-PREPAID-0000000001", kPrepaidCard);
  transaction.record.Prepaid = 1;
  ReplaceFile(ModuleDataPath(Folder(), u"Transactions.dt"),
              QByteArray(reinterpret_cast<const char*>(&transaction.record), kRecordSize));
  ReplaceFile(
      ModuleDataPath(Folder(), u"Transactions.dt.ids"),
      "0\t" + QByteArray("TX-REFILL-0000000009").toHex() + '\t' + QByteArray(kRefillCard).toHex() + '\n');
  CloseDay();
  for (const Json& pay : PayRequests(Steer(u"state"_s))) EXPECT_NE(pay["idcard"], kRefillCard);
  EXPECT_EQ(Steer(u"state"_s)["cards"][kRefillCard].value("balance", 0), 0);
}

TEST_F(GiftoraOperations, WithoutThePasswordKeyNothingGoesOutNorPassesForOffLine) {
  ASSERT_EQ(Nominal().result, 1);  // the card is known, so a gateway out of reach would mean off line
  Start({.port = kNobodyListens});
  ASSERT_EQ(Activate({.amount = 100000, .check_number = 1}).result, 1);
  const QByteArray journal = Journal();
  const size_t requests = Steer(u"state"_s)["requests"].size();
  qunsetenv("TILLON_GIFTORA_PASSWORD_KEY");
  TErrorStruct error{};
  ASSERT_EQ(init_(ToAnsi(Folder() + u"Giftora.so"_s).constData(), &error), 1);
  for (const PayAnswer& answer : {Nominal(), Activate({.amount = 100000, .check_number = 2}),
                                  Refill({.amount = 100000}), Confirmation({.amount = 100000}), CloseDay()}) {
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.error, 3);
    EXPECT_THAT(FromAnsi(answer.error_message), HasText(u"TILLON_GIFTORA_PASSWORD_KEY"));
  }
  EXPECT_EQ(Journal(), journal);
  EXPECT_EQ(Steer(u"state"_s)["requests"].size(), requests);
}

TEST_F(GiftoraOperations, ACloseDayThatCannotSendChangesNothing) {
  ASSERT_EQ(Nominal().result, 1);
  Start({.port = kNobodyListens});
  ASSERT_EQ(Activate({.amount = 100000, .check_number = 1}).result, 1);
  ASSERT_EQ(Activate({.amount = 100000, .check_number = 2}).result, 1);
  const QByteArray journal = Journal();
  Start();
  Mode({{"mode", "drop"}});
  const PayAnswer day = CloseDay();
  EXPECT_EQ(day.result, 0);
  EXPECT_EQ(day.error, 3);
  EXPECT_TRUE(day.print.isEmpty());
  EXPECT_EQ(Journal(), journal);
  EXPECT_EQ(PayRequests(Steer(u"state"_s)).size(), 1);  // the first re-send only

  // A refusal ends it as well, with the gateway's code.
  Mode({{"mode", "error"}, {"code", 12}, {"description", "Карта заблокирована"}});
  const PayAnswer refused = CloseDay();
  EXPECT_EQ(refused.error, 12);
  EXPECT_EQ(refused.error_message, Ansi(u"Карта заблокирована"));
  EXPECT_EQ(Journal(), journal);
}

// A journal that is there but cannot be read (grown past what is read into memory, here): the close
// of day cannot know the off-line activations it holds, so it fails, sends nothing and clears
// nothing, and the cards sold off line are still there for the next close.
TEST_F(GiftoraOperations, ACloseDayThatCannotReadTheJournalFailsAndClearsNothing) {
  ASSERT_EQ(Nominal().result, 1);
  Start({.port = kNobodyListens});
  ASSERT_EQ(Activate({.amount = 100000, .check_number = 1}).result, 1);
  const QString path = ModuleDataPath(Folder(), u"Transactions.dt"_s);
  const int64_t record = FileSize(path);
  const int64_t grown = (64 * 1024 * 1024 / record + 1) * record;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(grown));
  }
  Start();
  const size_t sent = PayRequests(Steer(u"state"_s)).size();
  const PayAnswer day = CloseDay();
  EXPECT_EQ(day.result, 0) << "a close of day that read no journal is not done";
  EXPECT_EQ(day.error, 4);
  EXPECT_TRUE(day.print.isEmpty());
  EXPECT_EQ(FileSize(path), grown) << "the journal is kept as it was";
  EXPECT_EQ(PayRequests(Steer(u"state"_s)).size(), sent);
}

// Off line only when the request never left: every answer that cannot be used, every refusal and
// every certificate that does not verify fails the activation with its own text, prints nothing
// and journals nothing, though the card was looked up before.
TEST_F(GiftoraOperations, OnlyAGatewayOutOfReachPassesForOffLine) {
  struct Case {
    const char* name;
    std::function<void()> breaks, mends;
    QByteArray text;  // empty: the transport's, under the head that tells it in Russian
    bool offline = false;
    bool lost = false;  // the request may have been made: it goes twice and stays unknown
  };
  TestCertificates strangers(u"strangers"_s);
  TestCertificates elsewhere(u"elsewhere"_s, u"DNS:gateway.elsewhere"_s);
  PythonPeer other(u"stands/giftgateway/gift_gateway.py"_s, elsewhere.ServerArguments());
  const QByteArray ca_file = qgetenv("TILLON_CA_FILE");
  const std::vector<Case> cases{
      {"a certificate of no trusted authority",
       [&] { qputenv("TILLON_CA_FILE", strangers.ca_file.toLocal8Bit()); },
       [&] { qputenv("TILLON_CA_FILE", ca_file); },
       {}},
      {"a certificate for another name",
       [&] {
         qputenv("TILLON_CA_FILE", elsewhere.ca_file.toLocal8Bit());
         Start({.port = other.Port()});
       },
       [&] {
         qputenv("TILLON_CA_FILE", ca_file);
         Start();
       },
       {}},
      // Refused before anything is sent, never waited on: no gateway was out of reach.
      {"an authorities' file that is a pipe",
       [&] {
         const QByteArray pipe = QFile::encodeName(TestPath(u"authorities.pipe"_s));
         ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
         qputenv("TILLON_CA_FILE", pipe);
       },
       [&] { qputenv("TILLON_CA_FILE", ca_file); },
       {}},
      {"401", [&] { Start({.password = "wrong"}); }, [&] { Start(); }, Ansi(u"401 Доступ запрещен")},
      {"an HTML page",
       [&] {
         Mode({{"mode", "html"}});
       },
       [&] { Mode(); }, Ansi(u"Ответ шлюза не разобран"), false, true},
      {"a torn document",
       [&] {
         Mode({{"mode", "malformed"}});
       },
       [&] { Mode(); }, Ansi(u"Ответ шлюза не разобран"), false, true},
      {"403",
       [&] {
         Mode({{"mode", "status"}, {"status", 403}});
       },
       [&] { Mode(); }, "403 request forbidden"},
      {"500",
       [&] {
         Mode({{"mode", "status"}, {"status", 500}});
       },
       [&] { Mode(); }, "404 object not found", false, true},
      {"a connection dropped after the request",
       [&] {
         Mode({{"mode", "drop"}});
       },
       [&] { Mode(); },
       {},
       false,
       true},
      {"no connection", [&] { Start({.port = kNobodyListens}); }, [&] { Start(); }, {}, true},
  };
  const QByteArray kUnknown = Ansi(u"Результат операции неизвестен, карта могла быть активирована: ");
  int32_t check = 100;
  for (const Case& c : cases) {
    ASSERT_EQ(Nominal().result, 1) << c.name;
    c.breaks();
    const PayAnswer nominal = Nominal();
    EXPECT_EQ(nominal.error, 3) << c.name;
    if (!c.text.isEmpty()) {
      EXPECT_EQ(nominal.error_message, c.text) << c.name;
    } else {
      EXPECT_TRUE(nominal.error_message.startsWith(Ansi(u"Ошибка отправки HTTP-запроса: ")))
          << c.name << ": " << FromAnsi(nominal.error_message).toStdString();
      EXPECT_GT(nominal.error_message.size(), Ansi(u"Ошибка отправки HTTP-запроса: ").size()) << c.name;
    }
    const QByteArray journal = Journal();
    const PayAnswer activation = Activate({.amount = 100000, .check_number = ++check});
    if (c.offline) {
      EXPECT_EQ(activation.result, 1) << c.name;
      EXPECT_TRUE(activation.print.startsWith(QByteArray(14, ' ') + "OFF LINE\n")) << c.name;
      EXPECT_EQ(Records(Journal()).size(), 1u) << c.name;
    } else {
      EXPECT_EQ(activation.result, 0) << c.name;
      EXPECT_EQ(activation.error, 3) << c.name;
      EXPECT_EQ(activation.error_message, (c.lost ? kUnknown : QByteArray()) + nominal.error_message)
          << c.name;
      EXPECT_TRUE(activation.print.isEmpty()) << c.name;
      EXPECT_TRUE(activation.buy.isEmpty()) << c.name;
      EXPECT_EQ(Journal(), journal) << c.name;
    }
    c.mends();
  }
  EXPECT_FALSE(Steer(u"state"_s)["cards"][kPrepaidCard]["active"].get<bool>());
}

// An activation whose answer was lost may have been made: it goes once more under its own
// transaction, which the gateway makes then or names as made already, so that the card is
// activated or refilled once and the sale is told so. Only what stays unknown fails, and says so.
TEST_F(GiftoraOperations, AnActivationWhoseAnswerWasLostIsSettledUnderItsOwnTransaction) {
  struct Case {
    const char* name;
    Json mode;
    bool refill;
    bool done;  // the sale is told that the card is active
  };
  const Json pay = Json::array({"pay"});
  const auto lost = [&](const char* mode, bool after, int times) {
    return Json{{"mode", mode}, {"operations", pay}, {"after", after}, {"times", times}};
  };
  const std::vector<Case> cases{
      {"made, then an HTML page", lost("html", true, 1), false, true},
      {"made, then the connection dropped", lost("drop", true, 1), true, true},
      {"made, then a torn document", lost("malformed", true, 1), true, true},
      {"not made, the connection dropped", lost("drop", false, 1), false, true},
      {"not made, the server failed",
       {{"mode", "status"}, {"status", 502}, {"operations", pay}, {"times", 1}},
       true,
       true},
      {"made, and the second answer lost as well", lost("drop", true, 2), true, false},
  };
  const QByteArray kUnknown = Ansi(u"Результат операции неизвестен, карта могла быть активирована: ");
  int32_t check = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string number = "60064914000000" + std::to_string(check);
    Steer(u"card"_s, {{"number", number}, {"nominal", 1000}, {"refillable", c.refill}});
    const QByteArray journal = Journal();
    Mode(c.mode);
    const PayRequest request{
        .amount = 200000, .card_number = QByteArray(number.c_str()), .check_number = ++check};
    const PayAnswer answer = c.refill ? Refill(request) : Activate(request);
    Mode();

    const Json state = Steer(u"state"_s);
    const Json& card = state["cards"][number];
    EXPECT_TRUE(card["active"].get<bool>());
    if (c.refill) {
      EXPECT_EQ(card["balance"], 2000) << "refilled once";
    }
    std::set<std::string> transactions;
    for (const Json& sent : PayRequests(state)) {
      if (sent["idcard"] == number) transactions.insert(sent["transaction-id"].get<std::string>());
    }
    EXPECT_EQ(transactions.size(), 1u) << "every request under the one transaction";

    if (c.done) {
      ASSERT_EQ(answer.result, 1) << answer.error_message.toStdString();
      EXPECT_TRUE(answer.print.startsWith(QByteArray(14, ' ') + "ON LINE\n"));
      EXPECT_TRUE(answer.print.contains(QByteArray(20, ' ') + (c.refill ? "2000\n" : "1000\n")));
      const std::vector<TransactionRecord> records = Records(Journal());
      ASSERT_EQ(records.size(), Records(journal).size() + 1);
      EXPECT_EQ(records.back().Online, 1);
      EXPECT_EQ(records.back().CardAmount, c.refill ? 2000 : 1000);
    } else {
      EXPECT_EQ(answer.result, 0);
      EXPECT_EQ(answer.error, 3);
      EXPECT_TRUE(answer.error_message.startsWith(kUnknown)) << answer.error_message.toStdString();
      EXPECT_TRUE(answer.print.isEmpty());
      EXPECT_EQ(Journal(), journal);
    }
  }
}

}  // namespace
}  // namespace tillon::giftora
