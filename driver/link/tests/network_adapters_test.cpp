/*
 * Checks how address texts become numbers and which of the machine's adapters the driver lists.
 * The second test compares ReadAdaptersInfo with the platform's own list, so its path depends on
 * the machine it runs on.
 */
#include "driver/link/network_adapters.h"

#include "platform/io/network_adapters.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(NetworkAdapters, AddressTextsReadMostSignificantPartFirst) {
  // Four parts are required and later ones are ignored. A part that is no number or exceeds 255
  // counts as 0: 300 gives 0x00, not its low byte 0x2C.
  const struct {
    const char16_t* text;
    uint32_t address;
  } cases[] = {
      {u"10.0.0.1", 0x0A000001},  {u"10.0.x.1", 0x0A000001},    {u"1.2.3.4.5", 0x01020304},
      {u"1.2.3.300", 0x01020300}, {u"192.168.1.2", 0xC0A80102}, {u"...", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StrToIPv4(QString::fromUtf16(c.text)), c.address) << QString::fromUtf16(c.text);
  EXPECT_EQ(RaisedText([] { StrToIPv4(u"10.0.1"_s); }), u"Invalid IP address value 10.0.1");
}

TEST(NetworkAdapters, OnlyAdaptersWithAHardwareAddressAreListed) {
  const std::vector<NetworkAdapter> all = NetworkAdapters();
  const auto loopback = std::find_if(all.begin(), all.end(), [](const auto& a) { return a.name == u"lo"; });
  ASSERT_NE(loopback, all.end()) << "the system lists its loopback";
  EXPECT_TRUE(loopback->hardware.isEmpty());
  EXPECT_EQ(loopback->address, u"127.0.0.1");
  TAdapters adapters;
  const bool with_hardware =
      std::any_of(all.begin(), all.end(), [](const auto& a) { return !a.hardware.isEmpty(); });
  // A machine with nothing but a loopback has no hardware address to offer, and there the call
  // must raise instead of returning an empty list.
  if (!with_hardware) {
    EXPECT_EQ(RaisedText([&] { ReadAdaptersInfo(adapters); }), u"No network adapter on the local computer.");
    return;
  }
  ReadAdaptersInfo(adapters);
  for (int i = 0; i < adapters.GetCount(); ++i) EXPECT_NE(adapters.GetItem(i).fIp, u"127.0.0.1");
  EXPECT_EQ(GetNDISIP().isEmpty(), adapters.FindNdisIndex() < 0);
}

}  // namespace
}  // namespace tillon::driver
