#include "platform/io/serial_port.h"

#include <thread>

#include "platform/io/device_removal.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(SerialPort, BusyIsToldFromAbsent) {
  PseudoTerminal device;
  device.LinkAsCom(201);
  SerialPort holder(201);
  for (const QString& name : {u"com201"_s, uR"(\\.\COM201)"_s, device.DevicePath()}) {
    EXPECT_THROW(SerialPort{name}, PortBusyError) << name;
  }
  for (const QString& name : {u"COM202"_s, u"COM0"_s, u"LPT1"_s, QString(), u"/dev/null"_s}) {
    EXPECT_THROW(SerialPort{name}, PortAbsentError) << name;
  }
  holder.Close();
  EXPECT_NO_THROW(SerialPort{201});
}

TEST(SerialPort, TheDeviceOutlivesItsUsersAndSeesTheirSpeed) {
  PseudoTerminal device;
  for (const int speed : {4800, 14400, 115200, 256000}) {
    device.Write("stale");
    SerialPort port(device.DevicePath(), {.speed = speed, .data_bits = 7, .parity = Parity::kEven});
    port.SetDtr(false);
    port.SetRts(true);
    EXPECT_EQ(device.PeerSpeed(), speed);
    port.Write("?");
    EXPECT_EQ(device.ReadSome(9, Deadline::After(60s)), "?");
    device.Write("!");
    EXPECT_EQ(port.ReadSome(9, Deadline::After(60s)), "!");
    port.Close();
    EXPECT_EQ(device.ReadSome(1, Deadline::After(0ms)), QByteArray());
  }
}

TEST(SerialPort, RefusesImpossibleSettingsAndNoticesUnplugging) {
  PseudoTerminal device;
  SerialPort port(device.DevicePath());
  EXPECT_THROW(port.Configure({.speed = 0}), SystemError);
  EXPECT_THROW(port.Configure({.data_bits = 9}), SystemError);
  device.Close();
  EXPECT_THROW(port.Purge(), StreamClosedError);
}

// The watch's own thread sees the hang-up; a caller whose transfer failed sees it at once; either
// way the removal is told once, and the watch outlives its port.
TEST(SerialPort, AWatchTellsOnceThatTheDeviceWentAway) {
  for (const bool look : {false, true}) {
    PseudoTerminal device;
    SerialPort port(device.DevicePath());
    DeviceRemovalWatch watch(port);
    EXPECT_EQ(watch.Take(true), std::nullopt);
    port.Write("?");
    EXPECT_EQ(device.ReadSome(9, Deadline::After(60s)), "?");
    EXPECT_EQ(watch.Take(true), std::nullopt) << "a live line is no removal";
    device.Close();
    std::optional<uint16_t> event;
    if (look) {
      EXPECT_THROW(port.ReadSome(1, Deadline::After(60s)), StreamClosedError);
      event = watch.Take(true);
    } else {
      EXPECT_TRUE(Eventually([&] { return (event = watch.Take()).has_value(); }));
    }
    EXPECT_EQ(event, DeviceRemovalWatch::kRemoveComplete) << look;
    EXPECT_EQ(watch.Take(true), std::nullopt);
    port.Close();
  }
  // A watch on a device that stays ends when it is dropped, after its port or before it.
  PseudoTerminal device;
  SerialPort port(device.DevicePath());
  { DeviceRemovalWatch watch(port); }
  auto watch = std::make_unique<DeviceRemovalWatch>(port);
  port.Close();
  EXPECT_EQ(watch->Take(), std::nullopt);
  watch.reset();
}

// A port whose link leaves its folder is gone, though its terminal was never hung up; a link made
// beside it is no removal.
TEST(SerialPort, AWatchTellsThatTheLinkOfItsPortWentAway) {
  PseudoTerminal device;
  const QString link = TestPath(u"ttyUSB0"_s);
  device.LinkAs(link);
  SerialPort port(link);
  DeviceRemovalWatch watch(port);
  PseudoTerminal neighbour;
  neighbour.LinkAs(TestPath(u"ttyUSB1"_s));
  neighbour.Close();
  std::this_thread::sleep_for(100ms);  // time for the thread to see the neighbour's link go
  EXPECT_EQ(watch.Take(true), std::nullopt);
  ASSERT_TRUE(QFile::remove(link));
  std::optional<uint16_t> event;
  EXPECT_TRUE(Eventually([&] { return (event = watch.Take()).has_value(); }));
  EXPECT_EQ(event, DeviceRemovalWatch::kRemoveComplete);
}

TEST(SerialPort, CountsItsQueuesAndReadsNoModemLinesOfAVirtualCable) {
  PseudoTerminal device;
  SerialPort port(device.DevicePath());
  EXPECT_EQ(port.Lines().cts || port.Lines().dsr || port.Lines().ring || port.Lines().rlsd, false);
  device.Write("12345");
  EXPECT_TRUE(Eventually([&] { return port.InputQueued() == 5; }));
  port.PurgeInput();
  EXPECT_EQ(port.InputQueued(), 0);
  EXPECT_EQ(port.OutputQueued(), 0);
  port.SetXon(false);
  port.SetXon(true);
  port.SetBreak(true);
  port.SetBreak(false);
  port.PurgeOutput();
  port.Write("?");
  EXPECT_EQ(device.ReadSome(9, Deadline::After(60s)), "?");
}

TEST(SerialPort, ListsLiveLinksByNumber) {
  PseudoTerminal device;
  device.LinkAsCom(1000);
  device.LinkAsCom(200);
  ASSERT_TRUE(QFile::link(TestPath(u"unplugged"_s), SerialPortLinkPath(1)));
  std::vector<int> ports = PresentSerialPorts();
  std::erase_if(ports, [](int number) { return number > 1 && number < 200; });  // the machine's own
  EXPECT_THAT(ports, testing::ElementsAre(200, 1000));
  EXPECT_THROW(SerialPort{1}, PortAbsentError);

  // A number that a live terminal holds is not taken over; once it is given up, it is free.
  PseudoTerminal successor;
  EXPECT_THAT(RaisedText([&] { successor.LinkAsCom(200); }),
              HasText(u"Ссылка \"" + SerialPortLinkPath(200) + u"\" уже ведёт к " + device.DevicePath() +
                      u", терминалу, который ещё обслуживается"));
  EXPECT_EQ(QFileInfo(SerialPortLinkPath(200)).symLinkTarget(), device.DevicePath());
  device.Close();
  EXPECT_FALSE(QFileInfo(SerialPortLinkPath(1000)).isSymLink());
  successor.LinkAsCom(200);
  EXPECT_THAT(PresentSerialPorts(), testing::Contains(200));
}

TEST(SerialPort, AHardwareIdFollowsItsDeviceToAnotherNumber) {
  const auto ids_of_ours = [] {
    std::vector<std::pair<int, QString>> ids;
    for (const SerialPortIdentity& port : SerialPortIdentities()) {
      if (port.number >= 300) ids.emplace_back(port.number, port.hardware_id);
    }
    return ids;
  };
  MakeFolders(QFileInfo(SerialHardwareIdLinkPath(u"x"_s)).path());
  PseudoTerminal adapter, plain;
  adapter.LinkAsCom(303);
  plain.LinkAsCom(304);
  ASSERT_TRUE(QFile::link(adapter.DevicePath(), SerialHardwareIdLinkPath(u"usb-Adapter_A1-port0"_s)));
  EXPECT_THAT(ids_of_ours(), testing::ElementsAre(std::pair(303, u"usb-Adapter_A1-port0"_s)));

  // Plugged in again, the same adapter comes back as another device under another number.
  adapter.Close();
  PseudoTerminal again;
  again.LinkAsCom(307);
  QFile::remove(SerialHardwareIdLinkPath(u"usb-Adapter_A1-port0"_s));
  ASSERT_TRUE(QFile::link(again.DevicePath(), SerialHardwareIdLinkPath(u"usb-Adapter_A1-port0"_s)));
  EXPECT_THAT(ids_of_ours(), testing::ElementsAre(std::pair(307, u"usb-Adapter_A1-port0"_s)));
}

}  // namespace
}  // namespace tillon
