// Announcements of registers on the network, as the network device search reads them.
#include "driver/dialogs/tables/tcp_search.h"
#include "platform/io/udp.h"
#include "platform/testing/testing.h"

namespace tillon::driver::dialogs {
namespace {

// Both ":" and "=" separate a key from its value, and blanks before a key or around the port
// number are accepted. A lower-case "sn", a missing port or a port that is no number makes the
// whole datagram yield nothing.
TEST(Announcements, GiveTheSerialAddressAndPortOrNothing) {
  struct Case {
    const char* datagram;
    std::optional<std::tuple<const char16_t*, const char16_t*, int>> item;
  };
  const Case cases[] = {
      {"SN:0123456789;IP:192.168.1.50;port:7778", {{u"0123456789", u"192.168.1.50", 7778}}},
      {"SN:0123456789;IP:192.168.1.50; port:7778", {{u"0123456789", u"192.168.1.50", 7778}}},
      {"SN=1;IP=10.0.0.5;port=7778", {{u"1", u"10.0.0.5", 7778}}},
      {"SN:1;IP:10.0.0.5;port: 80 \r\n", {{u"1", u"10.0.0.5", 80}}},
      {"SN:1;IP:10.0.0.5;port:eighty", std::nullopt},
      {"sn:1;IP:10.0.0.5;port:7778", std::nullopt},
      {"SN:1;IP:10.0.0.5", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<TTCPSearchItem> item = ParseAnnouncement(QByteArray(c.datagram));
    // Asserted, so that the dereferences below are reached only when both sides agree on whether
    // there is an item.
    ASSERT_EQ(item.has_value(), c.item.has_value()) << c.datagram;
    if (!item) continue;
    EXPECT_EQ(item->FSerial, std::get<0>(*c.item)) << c.datagram;
    EXPECT_EQ(item->FIP, std::get<1>(*c.item)) << c.datagram;
    EXPECT_EQ(item->FPort, std::get<2>(*c.item)) << c.datagram;
  }
}

TEST(NetworkSearch, KeepsTheFirstAnnouncementOfEachSerial) {
  // The temporary socket is closed at the end of this statement, which leaves its port for the
  // search to take.
  const uint16_t port = UdpSocket().Port();  // a free one
  qputenv("TILLON_FISKORA_SEARCH_PORT", QByteArray::number(port));
  TTCPDeviceSearch search;
  std::vector<QString> found;
  search.OnFound = [&](const TTCPSearchItem& item) { found.push_back(item.FSerial + u'@' + item.FIP); };
  search.Start();
  UdpSocket sender;
  // The second repeats serial A1 from another address and is dropped; "a1" differs in case and so
  // counts as another register.
  for (const char* text :
       {"SN:A1;IP:10.0.0.1;port:1", "SN:A1;IP:10.0.0.2;port:2", "SN:a1;IP:10.0.0.3;port:3", "hello"}) {
    sender.SendTo({u"127.0.0.1"_s, port}, QByteArray(text));
  }
  const Deadline deadline = Deadline::After(Milliseconds(5000));
  while (found.size() < 2 && !deadline.Passed()) search.Poll();
  // One more poll, so that "hello", sent last, could still show up as a wrong third entry.
  search.Poll();
  EXPECT_EQ(found, (std::vector<QString>{u"A1@10.0.0.1"_s, u"a1@10.0.0.3"_s}));
  qunsetenv("TILLON_FISKORA_SEARCH_PORT");
}

}  // namespace
}  // namespace tillon::driver::dialogs
