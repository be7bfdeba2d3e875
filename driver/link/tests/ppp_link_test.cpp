/*
 * Covers the settings files of the PPP and proxy services and the small text conversions of the
 * remote driver. The PPP tests take a device list through both of its entrances: ReadFromFile
 * drops entries that clash or are malformed without raising, while AddSafe raises a text that
 * names the clash. Saved files are read back to show that what was kept survives the round trip.
 */
#include "driver/link/ppp_link.h"

#include "driver/link/remote_driver.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(PPPServiceSettings, ReadingKeepsTheFirstOfConflictingDevicesAndSkipsMalformedOnes) {
  const QString file = TestPath(u"dialvexcf.ini"_s);
  ReplaceFile(
      file,
      "[settings]\r\nLog=1\r\nLogFile=x.log\r\n"
      "[COM3]\r\nTCPPort=7001\r\nTCPPortKKT=7778\r\nSocksPort=1080\r\nIP=10.0.0.1\r\nIPKKT=10.0.0.2\r\nDNS=1.1.1.1\r\n"
      "[COM3]\r\nTCPPort=7002\r\nTCPPortKKT=7778\r\nSocksPort=1080\r\nIP=10.0.1.1\r\nIPKKT=10.0.1.2\r\nDNS=x\r\n"
      "[COM4]\r\nTCPPort=7004\r\nTCPPortKKT=7778\r\nSocksPort=1080\r\nIP=10.0.4.1\r\nIPKKT=10.0.4.2\r\n"
      "[MYCOM1]\r\nTCPPort=7005\r\nTCPPortKKT=7778\r\nSocksPort=1080\r\nIP=10.0.5.1\r\nIPKKT=10.0.5.2\r\nDNS=x\r\n"
      "[COM6]\r\nTCPPort=7001\r\nTCPPortKKT=7778\r\nSocksPort=1080\r\nIP=10.0.6.1\r\nIPKKT=10.0.6.2\r\nDNS=x\r\n"
      "[COM7]\r\nTCPPort=abc\r\nTCPPortKKT=7778\r\nSocksPort=1080\r\nIP=10.0.7.1\r\nIPKKT=10.0.0.1\r\nDNS=x\r\n"
      "[COM8]\r\nTCPPort=0\r\nTCPPortKKT=7778\r\nSocksPort=1080\r\nIP=10.0.8.1\r\nIPKKT=10.0.8.2\r\nDNS=x\r\n");
  TPPPServiceSettings settings;
  settings.ReadFromFile(file);
  EXPECT_TRUE(settings.FLog);
  EXPECT_EQ(settings.FLogFile, u"x.log");
  // The file has no key for this one, so true is the default.
  EXPECT_TRUE(settings.FAddFirewallRule);
  // COM3 twice: the first; COM4 lacks DNS; MYCOM1 has no number; COM6 takes COM3's port; COM7 an
  // address of COM3. COM8 is kept, but a port of 0 is none.
  ASSERT_EQ(settings.FDevices.size(), 2u);
  EXPECT_EQ(settings.GetTCPPortByComNumber(3), 7001);
  EXPECT_EQ(settings.FDevices[0].DNS, u"1.1.1.1");
  // A number that is not in the list gives -1, which stays distinct from COM8's stored port of 0.
  EXPECT_EQ(settings.GetTCPPortByComNumber(4), -1);
  EXPECT_EQ(settings.GetTCPPortByComNumber(8), 0);

  // Saving goes over the file that was read, so the sections refused on reading are gone from it
  // afterwards.
  settings.SaveToFile(file);
  TPPPServiceSettings again;
  again.ReadFromFile(file);
  EXPECT_EQ(again.FDevices.size(), 2u);
  EXPECT_EQ(IniFile(file).SectionNames(), (QStringList{u"settings"_s, u"COM3"_s, u"COM8"_s}));

  // A file that does not exist reads as an empty list and raises nothing.
  TPPPServiceSettings missing;
  missing.ReadFromFile(TestPath(u"none.ini"_s));
  EXPECT_TRUE(missing.FDevices.empty());
}

TEST(PPPServiceSettings, AddingRefusesConflictsAndFindsFreePortsAndAddresses) {
  TPPPServiceSettings settings;
  settings.AddSafe(1, 7777, 7778, 1080, u"192.168.1.1"_s, u"192.168.1.2"_s, u"8.8.8.8"_s);
  settings.AddSafe(2, 7778, 7778, 1080, u"10.0.0.1"_s, u"10.0.0.2"_s, u"8.8.8.8"_s);
  const struct {
    int com, port;
    const char16_t *ip, *ip_kkt, *text;
  } refused[] = {
      {1, 9000, u"a", u"b", u"Устройство с таким номером COM порта уже добавлено"},
      {9, 7777, u"a", u"b", u"Устройство с таким номером TCP порта уже добавлено"},
      {9, 9000, u"10.0.0.2", u"b", u"Устройство с таким адресом IP уже добавлено"},
      {9, 9000, u"a", u"192.168.1.1", u"Устройство с таким адресом IP KKT уже добавлено"},
      {9, 9000, u"a", u"a", u"Адреса IP и KKT IP не должны совпадать"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(RaisedText([&] {
                settings.AddSafe(r.com, r.port, 1, 1, QString::fromUtf16(r.ip), QString::fromUtf16(r.ip_kkt),
                                 u""_s);
              }),
              QString::fromUtf16(r.text));
  }
  settings.AddAuto(3, 7777, 7778);
  const TPPPDevice& added = settings.FDevices.back();
  EXPECT_EQ(added.TCPPort, 7779);
  EXPECT_EQ(added.IP, u"192.168.1.3");
  EXPECT_EQ(added.IPKKT, u"192.168.1.4");
  // The two addresses change names in the JSON: IPKKT becomes our_ip and IP becomes peer_ip.
  EXPECT_EQ(added.ToJsonString(),
            R"({"handle_signals":false,"resender":{"host":"localhost","port":7779,"remote_port":7778,)"
            R"("socks_port":1080},"transport":{"type":"serial","path":"COM3"},)"
            R"("ppp":{"our_ip":"192.168.1.4","peer_ip":"192.168.1.3","peer_dns":"8.8.8.8"}})");
}

TEST(ProxyServiceSettings, ReadWithDefaultsAndSavedInOrder) {
  const QString file = TestPath(u"relavon.ini"_s);
  TServerParamsRec params;
  // Nothing has been written to the file yet, so the values below are the defaults.
  params.Read(file);
  EXPECT_EQ(params.Port, 1080);
  EXPECT_EQ(params.LogFileName, u"Log.txt");
  params.Port = 2080, params.LogEx = true;
  params.Save(file);
  EXPECT_EQ(IniFile(file).KeyNames(u"settings"),
            (QStringList{u"ServerPort"_s, u"Log"_s, u"LogEx"_s, u"LogFile"_s}));
  TServerParamsRec again;
  again.Read(file);
  EXPECT_EQ(again.Port, 2080);
  EXPECT_TRUE(again.LogEx);
}

TEST(RemoteDriver, HexAndPortNames) {
  // Nine digits make four bytes: the odd last digit is dropped, whereas a character that is no hex
  // digit raises.
  EXPECT_EQ(RemoteHexToBytes(u"00ff7FaB1"), Hex("00 ff 7f ab"));
  EXPECT_EQ(RaisedText([] { RemoteHexToBytes(u"0g"); }), u"Неверный формат данных");
  EXPECT_EQ(RemotePortName(3, 6), u"COM3:115200");
  // Index 10 has no speed, which leaves the text after the colon empty.
  EXPECT_EQ(RemotePortName(1, 10), u"COM1:");
}

}  // namespace
}  // namespace tillon::driver
