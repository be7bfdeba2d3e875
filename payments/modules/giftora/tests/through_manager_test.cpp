// The module as the cashier configuration meets it: through the payment manager in tillhost, against
// the gateway stand, with a restart of the whole host between the day's activations and its close.
#include "host/testing/till_host.h"
#include "payments/modules/giftora/settings.h"
#include "payments/modules/giftora/tests/giftora_fixture.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/planted.h"

namespace tillon::giftora {
namespace {

using HostJson = TillHost::Json;

// The gateway's login and password, the password distinctive enough to be searched for.
constexpr char kLogin[] = "kassa";
constexpr char kPassword[] = "Zq7pw19Gk";

class GiftoraThroughTillhost : public GiftoraTest {
 protected:
  GiftoraThroughTillhost()
      : GiftoraTest(
            {u"--login"_s, QString::fromLatin1(kLogin), u"--password"_s, QString::fromLatin1(kPassword)}) {}

  // A till folder: the manager's ini files and a copy of the module, whose own files go beside it.
  QString MakeTill(uint16_t port) {
    const QString folder = TestPath("till");
    MakeFolders(folder);
    ReplaceFile(folder + u"/Giftora.so"_s, ReadFile(BuildPath("lib/Giftora.so")));
    ReplaceFile(folder + u"/Tendora.ini"_s,
                ToAnsi(u"[1]\r\nname=Подарочные карты\r\nDll=" + folder + u"/Giftora.so\r\n"));
    ReplaceFile(folder + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
    ReplaceFile(
        folder + u"/Tendora_Settings.ini"_s,
        ToAnsi(u"[LOG]\r\nenabled=1\r\nlevel=9\r\nmethodcall=1\r\nfilename=" + folder + u"/tendora.log\r\n"));
    PaySettings settings;
    settings.Port = port;
    settings.Login = kLogin;
    settings.Password = kPassword;
    EXPECT_EQ(WriteSettings(settings, ModuleDataPath(folder, u"Properties.xml")), 0);
    return folder;
  }

  static void OpenManager(TillHost& host, const QString& till) {
    host.New("Tendora.Trovin", "pos");
    ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1);
    host.Set("pos", "PayType", 1);
  }

  ProcessOptions Options() const {
    return {.environment = {{u"TILLON_CA_FILE"_s, certificates_.ca_file},
                            {u"TILLON_GIFTORA_PASSWORD_KEY"_s, QString::fromLatin1(kPasswordKey)}}};
  }
};

TEST_F(GiftoraThroughTillhost, OnLineThenOffLineThenARestartAndADayClose) {
  AddCards();
  // Four requests reach the gateway; the fifth, the refill's activation, finds it out of reach.
  const RelayThatGoesAway network(gateway_.Port(), 4);
  const QString till = MakeTill(network.Port());
  const QString journal = ModuleDataPath(till, u"Transactions.dt");
  {
    TillHost host({}, Options());
    OpenManager(host, till);
    host.Set("pos", "CardNumber", kPrepaidCard);
    ASSERT_EQ(host.Call("pos", "GetGiftCardNominal"), 1) << host.Get("pos", "LastErrorMsg");
    EXPECT_EQ(host.Get("pos", "Amount"), 100000);
    host.Set("pos", "Amount", 100000);
    host.Set("pos", "CheckNumber", 71);
    ASSERT_EQ(host.Call("pos", "ActivateGiftCard"), 1) << host.Get("pos", "LastErrorMsg");
    EXPECT_THAT(host.Get("pos", "StringForPrint").get<std::string>(),
                testing::StartsWith("              ON LINE"));
    EXPECT_THAT(host.Get("pos", "StringForBuy").get<std::string>(),
                testing::HasSubstr("Оплата Стоимости Предоплаченной Карты."));

    // The refillable card: looked up and checked again, then the gateway goes away.
    host.Set("pos", "CardNumber", kRefillCard);
    ASSERT_EQ(host.Call("pos", "GetGiftCardNominal"), 1);
    host.Set("pos", "UseArbitraryNominal", 1);
    host.Set("pos", "Amount", 150000);
    host.Set("pos", "Commission", 5000);
    host.Set("pos", "CheckNumber", 72);
    ASSERT_EQ(host.Call("pos", "ActivateGiftCard"), 1) << host.Get("pos", "LastErrorMsg");
    const std::string offline = host.Get("pos", "StringForPrint").get<std::string>();
    EXPECT_THAT(offline, testing::StartsWith("              OFF LINE"));
    EXPECT_THAT(offline, testing::HasSubstr("1450"));
    EXPECT_EQ(ReadFile(journal).size(), 2 * 144);
    EXPECT_EQ(host.Finish(), 0);
  }
  EXPECT_EQ(Steer(u"state"_s)["requests"].back()["operation"], "check")
      << "the refill's activation never left";

  // Another day of the host: the close finds the off-line refill and sends it whole.
  MakeTill(gateway_.Port());
  TillHost host({}, Options());
  OpenManager(host, till);
  ASSERT_EQ(host.Call("pos", "CloseDay"), 1) << host.Get("pos", "LastErrorMsg");
  const std::string report = host.Get("pos", "StringForPrint").get<std::string>();
  EXPECT_THAT(report, testing::HasSubstr("Online активированные карты"));
  EXPECT_THAT(report, testing::Not(testing::HasSubstr("Offline")));
  const Json last = Steer(u"state"_s)["requests"].back();
  EXPECT_EQ(last["idcard"], kRefillCard);
  EXPECT_THAT(last["transaction-id"].get<std::string>(), testing::StartsWith("72"));  // the check's number
  EXPECT_EQ(last["transaction-id"].get<std::string>().size(), 16u);
  EXPECT_EQ(last["amount"], "1450");
  EXPECT_EQ(ReadFile(journal), "");
  EXPECT_EQ(host.Finish(), 0);

  // With the manager's log at its fullest all day, neither the password, nor its key, nor the
  // two as the request's header carries them, is written anywhere the till writes.
  EXPECT_THAT(ReadFile(till + u"/tendora.log"_s).toStdString(), testing::HasSubstr("ACTIVATEGIFTCARD()"));
  const QByteArray header = (QByteArray(kLogin) + ':' + kPassword).toBase64();
  EXPECT_THAT(FindPlanted(TestPath(), {QString::fromLatin1(kPassword), QString::fromLatin1(kPasswordKey),
                                       QString::fromLatin1(header)}),
              testing::IsEmpty());
}

}  // namespace
}  // namespace tillon::giftora
