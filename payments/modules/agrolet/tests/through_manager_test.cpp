// The module as the cashier configuration meets it: through the payment manager in tillhost,
// against the PIN-pad stand.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

QString MakeTill(const QByteArray& agrolet_settings) {
  const QString folder = TestPath(u"till"_s);
  MakeFolders(folder);
  ReplaceFile(folder + u"/Agrolet.so"_s, ReadFile(BuildPath(u"lib/Agrolet.so"_s)));
  ReplaceFile(folder + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + folder + u"/Agrolet.so\r\n"));
  ReplaceFile(folder + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  ReplaceFile(ModuleDataPath(folder, u"AgroletProperty.ini"), agrolet_settings);
  return folder;
}

TEST(AgroletThroughTillhost, ADayWithNaksABadCheckByteASplitAnswerAndSilence) {
  PythonPeer stand(u"stands/agrolet/pin_pad.py"_s);
  const auto command = [&](const QByteArray& line) {
    stand.Process().Write(line + "\n");
    return QJsonDocument::fromJson(stand.Process().ReadLine(Deadline::After(10s)).value_or("{}")).object();
  };
  const QString till = MakeTill("CC_IPAddress=127.0.0.1\r\nCC_IPPort=" + QByteArray::number(stand.Port()) +
                                "\r\nCC_Timeout=1\r\n");
  TillHost host;
  host.New("Tendora.Trovin", "pos");
  ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1);
  host.Set("pos", "PayType", 1);
  host.Set("pos", "KKMNumber", 2);

  const auto pay = [&](int check, int amount) {
    host.Set("pos", "CheckNumber", check);
    host.Set("pos", "Amount", amount);
    host.Set("pos", "CardNumber", "");
    host.Set("pos", "AuthCode", "");
    host.Set("pos", "RRN", "");
    return host.Call("pos", "Pay");
  };
  command("fault nak nak");
  EXPECT_EQ(pay(1, 15000), 1);
  EXPECT_EQ(host.Get("pos", "AuthCode"), "000001");
  EXPECT_EQ(host.Get("pos", "RRN"), "0");
  command("fault badcheck split");
  EXPECT_EQ(pay(2, 2500), 1);
  EXPECT_EQ(pay(3, -2500), 1);
  host.Set("pos", "CheckNumber", 3);
  EXPECT_EQ(host.Call("pos", "CancelLastTransaction"), 1);

  command("fault silence");
  EXPECT_EQ(pay(4, 990), 0);
  EXPECT_EQ(host.Get("pos", "LastErrorMsg"),
            "На терминале не были произведены действия в установленный периуд времени");
  command("fault decline");
  EXPECT_EQ(pay(5, 990), 0);
  EXPECT_EQ(host.Get("pos", "LastErrorMsg"), "Транзакция отклонена");

  EXPECT_EQ(host.Call("pos", "CloseDay"), 1);
  EXPECT_EQ(host.Call("pos", "Done"), 1);
  EXPECT_EQ(host.Finish(), 0);

  const QJsonObject state = command("state");
  const QJsonArray day = state[u"closed_days"].toArray().at(0).toArray();
  ASSERT_EQ(day.size(), 2);
  EXPECT_EQ(day[0][u"amount"].toInt(), 15000);
  EXPECT_EQ(day[0][u"till"].toString(), u"2");
  EXPECT_EQ(day[1][u"amount"].toInt(), 2500);
  EXPECT_EQ(state[u"naks_sent"].toInt(), 2);
  EXPECT_EQ(state[u"naks_received"].toInt(), 1);
}

}  // namespace
}  // namespace tillon
