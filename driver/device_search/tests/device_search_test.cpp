#include "driver/device_search/device_search.h"

#include <deque>

#include "platform/io/pseudo_terminal.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

// Registers and silent lines on pseudo terminals linked as COM ports; each try of a silent speed
// waits out a short search time-out.
class DeviceSearchThreads : public testing::Test {
 protected:
  DeviceSearchThreads() {
    UpdateRegistry(RegistryRoot::kCurrentUser, u"\\SOFTWARE\\KorvelT\\Fiskora\\Param",
                   [](RegistryKey& key) { key.SetInteger(u"SearchTimeout", 30); });
  }
  void Register(int com, int baud) {
    registers_.emplace_back(std::make_unique<stand::RegisterStand>(stand::StandOptions{.line_speed = baud}));
    registers_.back()->ServePty(com);
  }
  void Silent(int com) {
    silent_.emplace_back(std::make_unique<PseudoTerminal>());
    silent_.back()->LinkAsCom(com);
  }
  static TSearchPort* Port(TDeviceSearch& search, const QString& name) {
    for (int i = 0; i < search.Ports().GetCount(); ++i) {
      if (search.Ports().GetItem(i).GetData().PortName == name) return &search.Ports().GetItem(i);
    }
    return nullptr;
  }
  static bool Run(TDeviceSearch& search) {
    search.Start();
    return Eventually([&] { return search.GetCompleted(); });
  }

  std::vector<std::unique_ptr<stand::RegisterStand>> registers_;
  std::vector<std::unique_ptr<PseudoTerminal>> silent_;
};

TEST_F(DeviceSearchThreads, FindsEachRegisterAtItsSpeedAmongSilentPorts) {
  Register(3, 4800);  // the second speed tried
  Register(5, 2400);  // the last
  Silent(7);
  Silent(8);
  TDeviceSearch search(false, false);
  ASSERT_TRUE(Run(search));
  struct Expected {
    const char16_t* port;
    bool found;
    int32_t baud_index;
  };
  for (const Expected& e : {Expected{u"COM3", true, 1}, Expected{u"COM5", true, 0},
                            Expected{u"COM7", false, 0}, Expected{u"COM8", false, 0}}) {
    TSearchPort* port = Port(search, QString::fromUtf16(e.port));
    ASSERT_NE(port, nullptr) << QString::fromUtf16(e.port);
    EXPECT_EQ(port->FDeviceFound, e.found) << QString::fromUtf16(e.port);
    if (e.found) {
      EXPECT_EQ(port->FBaudRate, e.baud_index) << QString::fromUtf16(e.port);
      EXPECT_FALSE(port->GetRes().isEmpty());
      EXPECT_NE(port->GetRes(), u"не найдено");
      EXPECT_EQ(port->FDefSysPassword, 30) << "the model's own administrator password";
    } else {
      EXPECT_EQ(port->GetRes(), u"не найдено") << QString::fromUtf16(e.port);
      EXPECT_EQ(port->GetBaudRateText(), u"2400") << "every speed was tried";
    }
  }
}

TEST_F(DeviceSearchThreads, ShortAndSingleSpeedSearchesEndEarly) {
  Register(3, 19200);  // the third speed tried
  TDeviceSearch search(false, true);
  TSearchPort* port = Port(search, u"COM3"_s);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(Run(search));
  EXPECT_FALSE(port->FDeviceFound);
  EXPECT_EQ(port->GetRes(), u"не найдено");
  EXPECT_EQ(port->GetBaudRateText(), u"4800") << "only 115200 and 4800 were tried";

  port->FShortSearch = false;
  port->FNoBaudrate = true;
  ASSERT_TRUE(Run(search));
  EXPECT_EQ(port->GetBaudRateText(), u"115200");
  EXPECT_EQ(port->GetRes(), u"не найдено");

  port->FNoBaudrate = false;
  ASSERT_TRUE(Run(search));
  EXPECT_TRUE(port->FDeviceFound);
  EXPECT_EQ(port->FBaudRate, 3);
}

// A stop made at once after the start is never lost to the starting thread, and a stop made before
// a start does not reach the new search.
TEST_F(DeviceSearchThreads, AStopRightAfterTheStartEndsTheSearchAndAnEarlierOneDoesNot) {
  Register(3, 2400);
  TDeviceSearch search(false, false);
  TSearchPort* port = Port(search, u"COM3"_s);
  ASSERT_NE(port, nullptr);
  search.Start();
  search.Stop();
  ASSERT_TRUE(Eventually([&] { return search.GetCompleted(); }));
  EXPECT_FALSE(port->FDeviceFound);
  EXPECT_EQ(port->GetRes(), u"не найдено");

  search.Stop();
  ASSERT_TRUE(Run(search));
  EXPECT_TRUE(port->FDeviceFound);

  // The port list is made anew while a search runs: the old searches end first.
  search.Start();
  search.UpdatePorts();
  ASSERT_NE(Port(search, u"COM3"_s), nullptr);
  EXPECT_FALSE(Port(search, u"COM3"_s)->FCompleted) << "a new port, not yet searched";
}

TEST(SearchPorts, AnEmptyListIsCompletedAndPortsHaveTheirOwnIds) {
  TSearchPorts ports;
  EXPECT_TRUE(ports.Completed());
  TSearchPort& a = ports.Add();
  TSearchPort& b = ports.Add();
  EXPECT_NE(a.FID, b.FID);
  EXPECT_EQ(ports.ItemByID(b.FID), &b);
  EXPECT_EQ(ports.ItemByIndex(2), nullptr);
  EXPECT_FALSE(ports.Completed());
}

}  // namespace
}  // namespace tillon::driver
