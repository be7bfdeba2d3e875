/*
 * Runs a whole TScaner the way a shell uses it, from bytes on a simulated serial line to the event
 * that a link's handler reads back, and checks settings, device lists and refusals on the same
 * object. A SerialScannerStand plays the device on a numbered port, so a test gives the same
 * number to the stand and to SetPortNumber. Shell joins a TScanerLink to the core and copies
 * events into a list that the test waits on, because they are delivered on another thread.
 * Refusals are compared by the code of the EDriverError, and the time-bound tests move a
 * ManualClock instead of waiting out real seconds.
 */
#include "devices/scanners/core/scaner.h"

#include <atomic>
#include <future>

#include "devices/scanners/core/key_control.h"
#include "platform/core/clock.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"
#include "stands/scanner/serial_scanner.h"

namespace tillon::scanners {
namespace {

// What a shell sees of each event, read as the shells read it: select, read, delete.
struct Seen {
  // The tracks stay empty for barcodes and keys. device is the core's current device after the
  // event was selected, not a field taken from the event record.
  QString source, message, data, track1, track2, track3;
  int device = 0;
  friend bool operator==(const Seen&, const Seen&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.source << "/" << s.message << "/" << s.data << " [" << s.track1 << "|" << s.track2 << "|"
               << s.track3 << "] #" << s.device;
  }
};

// Has to be declared after the core it refers to, so that it is destroyed first, while the core
// still exists. The handler fills seen_ on the delivering thread and the test reads it on its own,
// hence the mutex.
class Shell {
 public:
  explicit Shell(TScaner& core) : core_(core) {
    // The handler is set before the link is joined to the core, so even the first event finds it.
    link_.OnDataEvent = [this](const TEventRec& event) {
      // Selection comes first, as the getters below describe the selected event. It also makes the
      // event's device the current one: a reading of device 1 gives 1 even if device 2 was
      // selected before.
      core_.SetEventNumber(event.EventID);
      const Seen seen{core_.EventSource(), core_.EventType(), core_.ScanData(),           core_.Track1(),
                      core_.Track2(),      core_.Track3(),    core_.CurrentDeviceNumber()};
      // Deleted only after the copy is made, and before the lock is taken, so mutex_ is not held
      // during a call into the core.
      core_.DeleteEvent();
      const std::lock_guard guard(mutex_);
      seen_.push_back(seen);
    };
    link_.SetScanerObj(&core);
  }

  // Returns everything since construction, not just what is new, so later calls in a test list the
  // earlier readings again. A timeout does not fail here: the short list goes back and the
  // caller's matcher reports it.
  std::vector<Seen> AwaitEvents(size_t count) {
    Eventually([&] {
      const std::lock_guard guard(mutex_);
      return seen_.size() >= count;
    });
    const std::lock_guard guard(mutex_);
    return seen_;
  }

 private:
  TScaner& core_;
  TScanerLink link_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

Seen Barcode(const QString& data, int device = 1) {
  return {u"BarCodeScaner"_s, u"BarCodeValue"_s, data, {}, {}, {}, device};
}

// Zero means that nothing was thrown. An exception of another type passes through and fails the
// test.
int ErrorCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDriverError& error) {
    return error.ErrorCode();
  }
  return 0;
}

TEST(ScannerCoreThreads, BarcodesFromASerialScannerArriveInOrderAndShortFramesAreDropped) {
  SerialScannerStand scanner(210);
  TScaner core;
  Shell shell(core);
  core.SetPortNumber(210);
  core.SetValidTime(300);
  core.SetDeviceEnabled(true);
  ASSERT_TRUE(core.DeviceEnabled());

  // Two frames in one batch, then one cut in the middle of a reception.
  scanner.SendRaw("4600000000017\r1234\r");
  // No stop flag yet, so these characters must be kept until the next reception ends the frame:
  // 46001 and 23 make 4600123.
  scanner.SendRaw("46001");
  scanner.SendRaw("23\r");
  EXPECT_THAT(shell.AwaitEvents(3),
              testing::ElementsAre(Barcode(u"4600000000017"_s), Barcode(u"1234"_s), Barcode(u"4600123"_s)));

  // A frame shorter than MinBarcodeLength is dropped alone; the ones after it still come.
  scanner.Scan("12");
  // Four characters are just enough for the default minimum of 4; the two of the frame before are
  // not.
  scanner.Scan("5678");
  scanner.Scan("9012");
  EXPECT_THAT(shell.AwaitEvents(5),
              testing::ElementsAre(Barcode(u"4600000000017"_s), Barcode(u"1234"_s), Barcode(u"4600123"_s),
                                   Barcode(u"5678"_s), Barcode(u"9012"_s)));
}

TEST(ScannerCoreThreads, AFailedOpeningReachesTheCallerAndTheDeviceReadsAsClosed) {
  TScaner core;
  core.SetPortNumber(241);  // nothing there
  // The explicit opening throws, unlike the model change below, which meets the same empty port
  // without an error.
  EXPECT_EQ(ErrorCode([&] { core.SetDeviceEnabled(true); }), -3);
  EXPECT_FALSE(core.DeviceEnabled());
  // A model change carries the wish to be open along, quietly.
  core.SetModel(1);
  EXPECT_FALSE(core.DeviceEnabled());
  // The stand appears only now, so the same core has to open the port on a second try, with
  // nothing left over from the failed one.
  SerialScannerStand scanner(241);
  EXPECT_EQ(ErrorCode([&] { core.SetDeviceEnabled(true); }), 0);
  EXPECT_TRUE(core.DeviceEnabled());
}

TEST(ScannerCoreThreads, AUtf8LetterSplitAcrossTwoReceptionsComesWhole) {
  SerialScannerStand scanner(209);
  TScaner core;
  Shell shell(core);
  core.SetPortNumber(209);
  core.SetConvertFromUTF8(true);
  core.SetDeviceEnabled(true);
  // 0xD0 is the first half of П (D0 9F in UTF-8). Decoding each reception by itself would spoil
  // the letter, so the byte has to wait for its second half.
  scanner.SendRaw("46\xd0");
  // Without the pause both parts could be read in one reception, and the split would not be
  // exercised.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  scanner.SendRaw("\x9f\xd0\xb8\xd0\xb2\r");
  EXPECT_THAT(shell.AwaitEvents(1), testing::ElementsAre(Barcode(u"46Пив"_s)));
}

TEST(ScannerCoreThreads, ACardReaderSplitsTheTracksAndAKeypadTakesItsFlagsOff) {
  SerialScannerStand reader(211);
  SerialScannerStand keypad(212, {}, 9600, {.prefix = "\x02", .suffix = "\x03"});
  TScaner core;
  Shell shell(core);
  core.SetModel(1);
  core.SetPortNumber(211);
  core.SetSendSentinel(false);
  core.SetDeviceEnabled(true);
  // The added device becomes the current one, so the setters that follow shape device 2 and leave
  // the card reader alone.
  core.AddDevice();
  core.SetModel(5);
  core.SetPortNumber(212);
  core.SetStartFlag(7);
  // The flag texts give character codes, decimal after # and hexadecimal after #$: 2 and 0x03 are
  // the prefix and suffix that the keypad stand puts around a key.
  core.SetStartFlagText(u"#2"_s);
  core.SetStopFlag(7);
  core.SetStopFlagText(u"#$03"_s);
  // F1 has two characters, so any minimum above two would drop it.
  core.SetMinBarcodeLength(1);
  core.SetDeviceEnabled(true);

  // With sentinels off, the data is the two tracks joined with nothing between them, and the third
  // track stays empty.
  reader.Swipe("B4111111111111111^IVANOV/I^2512", "4111111111111111=2512");
  EXPECT_THAT(shell.AwaitEvents(1),
              testing::ElementsAre(Seen{u"MagneticStripeCardReader"_s, u"MagneticStripeCardValue"_s,
                                        u"B4111111111111111^IVANOV/I^25124111111111111111=2512"_s,
                                        u"B4111111111111111^IVANOV/I^2512"_s, u"4111111111111111=2512"_s,
                                        QString(), 1}));
  // Text before the start flag is no key; the key's own frame comes without its flags.
  keypad.SendRaw("noise");
  keypad.Scan("F1");
  EXPECT_THAT(shell.AwaitEvents(2),
              testing::Contains(Seen{u"KeyPad"_s, u"ScanCode"_s, u"F1"_s, {}, {}, {}, 2}));
  // Two in all, one from each device: the noise raised no event of its own.
  EXPECT_EQ(shell.AwaitEvents(2).size(), 2u);
}

TEST(ScannerCoreThreads, AScannerAtAnotherSpeedGivesNoEvent) {
  SerialScannerStand scanner(213, {}, 19200);
  TScaner core;
  Shell shell(core);
  core.SetPortNumber(213);
  core.SetDeviceEnabled(true);
  scanner.Scan("4600000000017");
  core.SetDeviceEnabled(false);
  // The argument is a code and not a speed; 10 is the one that matches the stand's 19200, as the
  // second barcode shows. The port is closed before the change and opened again after it.
  core.SetBaudRate(10);
  core.SetDeviceEnabled(true);
  scanner.Scan("4600000000024");
  EXPECT_THAT(shell.AwaitEvents(1), testing::ElementsAre(Barcode(u"4600000000024"_s)));
}

TEST(ScannerCoreThreads, AnAdapterPluggedInUnderAnotherNumberIsFoundByItsHardwareId) {
  SerialScannerStand scanner(214, u"usb-Prolific_USB-Serial_A1-if00-port0"_s);
  SerialScannerStand other(216, u"usb-FTDI_FT232R_B2-if00-port0"_s);
  TScaner core;
  Shell shell(core);
  core.SetPortNumber(214);
  // The id is already known once the port is chosen, before the device is opened. It is what later
  // tells this adapter from others when the port number has changed.
  EXPECT_EQ(core.DeviceUniqueId(), u"usb-Prolific_USB-Serial_A1-if00-port0");
  core.SetDeviceEnabled(true);
  core.AddDevice();
  core.SetPortNumber(216);
  core.SetDeviceEnabled(true);

  scanner.PlugIn(218);
  core.CheckComPortDevices();  // with ComAutoRecovery off, only reopened where it was
  // Device 2 is still current after AddDevice, so device 1 must be selected before its port and
  // state can be read.
  core.SetCurrentDeviceNumber(1);
  EXPECT_EQ(core.PortNumber(), 214);
  EXPECT_FALSE(core.DeviceEnabled());

  // With recovery on, the id remembered from port 214 is found on 218; the device takes over that
  // port number and is opened again.
  core.ComAutoRecovery = true;
  core.CheckComPortDevices();
  EXPECT_EQ(core.PortNumber(), 218);
  EXPECT_TRUE(core.DeviceEnabled());
  scanner.Scan("4600000000031");
  other.Scan("4600000000048");
  // The two devices are read from separate ports, so the order between their events is not fixed;
  // the device numbers show that each barcode came from the right one.
  EXPECT_THAT(shell.AwaitEvents(2),
              testing::UnorderedElementsAre(Barcode(u"4600000000031"_s, 1), Barcode(u"4600000000048"_s, 2)));

  // Where another scanner already is, the moved one stays put.
  scanner.Unplug();
  other.Unplug();
  SerialScannerStand taken(214, u"usb-FTDI_FT232R_B2-if00-port0"_s);
  core.SetCurrentDeviceNumber(2);
  core.SetPortNumber(214);
  // Device 1 was last bound to 218. Its adapter returns on 219, which device 2 does not hold, so
  // device 1 follows it there, while 214 now belongs to device 2 with the other adapter's id.
  scanner.PlugIn(219);
  core.CheckComPortDevices();
  core.SetCurrentDeviceNumber(1);
  EXPECT_EQ(core.PortNumber(), 219);
}

// The first driver logs per device: while its core lives, the core's own lines go nowhere, so a
// process that runs both drivers never finds the first's ports in the second's log.
TEST(ScannerCore, OnlyTheSecondBuildsCoreHasItsOwnLinesWritten) {
  {
    // CoreLogging reads a state outside the core object that follows its lifetime, so each core
    // gets its own scope and is destroyed before the next check.
    const TScaner first(kFirstBuild);
    EXPECT_FALSE(CoreLogging());
  }
  {
    const TScaner second(kSecondBuild);
    EXPECT_TRUE(CoreLogging());
  }
  EXPECT_FALSE(CoreLogging());
}

TEST(ScannerCore, RefusesValuesOutsideTheirRanges) {
  TScaner core;
  // Code 0 means accepted. The others keep bad values apart from absent devices: number 0 and
  // index 99 can never be valid and give -6, while number 5 and index 1 could exist but do not
  // here, and give -9. The rows share one core and run in order, so accepted values such as port
  // 256 stay set for the later rows.
  const struct {
    const char* what;
    std::function<void()> action;
    int code;
  } cases[] = {
      {"port 0", [&] { core.SetPortNumber(0); }, -6},
      {"port 257", [&] { core.SetPortNumber(257); }, -6},
      {"port 256", [&] { core.SetPortNumber(256); }, 0},
      {"data bits 2", [&] { core.SetDataBits(2); }, -6},
      {"stop bits 1", [&] { core.SetStopBits(1); }, -6},
      {"start flag 8", [&] { core.SetStartFlag(8); }, 0},
      {"stop flag 8", [&] { core.SetStopFlag(8); }, -6},
      {"baud 6", [&] { core.SetBaudRate(6); }, -6},
      {"baud 7", [&] { core.SetBaudRate(7); }, 0},
      {"name of 21", [&] { core.SetCurrentDeviceName(QString(21, u'x')); }, -6},
      {"device 0", [&] { core.SetCurrentDeviceNumber(0); }, -6},
      {"device 5", [&] { core.SetCurrentDeviceNumber(5); }, -9},
      {"index 99", [&] { core.SetCurrentDeviceIndex(99); }, -6},
      {"index 1", [&] { core.SetCurrentDeviceIndex(1); }, -9},
      {"only device", [&] { core.DeleteDevice(); }, -8},
      {"event 1", [&] { core.SetEventNumber(1); }, -6},
      {"write closed",
       [&] {
         // No row opens the port, so the write must be refused with -11.
         core.PortData = u"x"_s;
         core.WritePortData();
       },
       -11},
      {"test serial", [&] { core.TestConnection(); }, -52},
      {"params", [&] { core.SetParamsString(u"DeviceModel=x"_s); }, -6},
  };
  for (const auto& row : cases) EXPECT_EQ(ErrorCode(row.action), row.code) << row.what;
  EXPECT_EQ(core.Version(), u"9.0.0.0");
  EXPECT_EQ(core.DeviceCount(), 1);
}

TEST(ScannerCore, NinetyNineDevicesAndDeletingMakesTheNeighbourCurrent) {
  TScaner core;
  // A core without saved settings starts with device 1, so 98 additions reach the limit of 99 and
  // the next one gives -7.
  for (int n = 2; n <= 99; ++n) core.AddDevice();
  EXPECT_EQ(core.DeviceCount(), 99);
  EXPECT_EQ(ErrorCode([&] { core.AddDevice(); }), -7);

  // The call returns the event's number. Numbers are consecutive, so queued + 2 below is the event
  // of device 0.
  const int queued = core.DeviceDataEvent2({.ScanData = u"1"_s, .DeviceNumber = 50});
  core.DeviceDataEvent2({.ScanData = u"2"_s, .DeviceNumber = 51});
  core.DeviceDataEvent2({.ScanData = u"key"_s, .DeviceNumber = 0});
  core.SetCurrentDeviceNumber(50);
  // The device's waiting events go with it, so of the three queued only those of 51 and 0 remain.
  // The next higher device becomes current.
  core.DeleteDevice();
  EXPECT_EQ(core.CurrentDeviceNumber(), 51);
  EXPECT_EQ(ErrorCode([&] { core.SetEventNumber(queued); }), -6);
  EXPECT_EQ(core.DataCount(), 2);  // delivered to no link, but still queued
  core.SetCurrentDeviceNumber(99);
  // 99 has no higher neighbour, so the selection falls back to 98.
  core.DeleteDevice();
  EXPECT_EQ(core.CurrentDeviceNumber(), 98);
  // Selecting a key event leaves the current device.
  core.SetEventNumber(queued + 2);
  EXPECT_EQ(core.CurrentDeviceNumber(), 98);
  EXPECT_EQ(core.EventSource(), u"BarCodeScaner");
  core.DeleteEvent();
  // Deleting the selected event leaves none selected, so a second DeleteEvent without a new
  // selection gives -6.
  EXPECT_FALSE(core.IsEventNumberValid());
  EXPECT_EQ(ErrorCode([&] { core.DeleteEvent(); }), -6);
}

TEST(ScannerCore, SettingsOfAnOlderKeyMoveToTheNewOne) {
  UpdateRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\7.0",
                 [](RegistryKey& key) {
                   key.SetBool(u"ModeRDP", true);  // no device here: the devices come from the next key
                   key.SetBool(u"CheckActive", true);
                 });
  UpdateRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\6.0",
                 [](RegistryKey& key) {
                   key.SetBool(u"ComAutoRecovery", true);
                   // Devices are read in the order of creation, so 2 comes last and becomes
                   // current, but they are listed by number: 1, 2, 10.
                   for (const int number : {1, 10, 3, 2}) {
                     RegistryKey& device = key.Create(u"Device" + QString::number(number));
                     device.SetInteger(u"DeviceNumber", number);
                     // 21 characters is one more than a device name may have, so device 3 is left
                     // out on loading and three of the four remain.
                     device.SetText(u"DeviceName",
                                    number == 3 ? QString(21, u'x') : u"Касса " + QString::number(number));
                     device.SetInteger(u"ModelID", number == 10 ? 1 : 0);
                     device.SetInteger(u"CommN", 200 + number);
                     device.SetText(u"StopFlagText", u"#$0D");
                     device.SetInteger(u"ScanerEnable", 1);  // no port: saved as closed
                   }
                 });
  {
    // Settings are loaded by the constructor and are saved by the time the core is gone, so this
    // scope must close before the registry is read back.
    TScaner core;
    // The driver-wide settings come from the first key there is.
    EXPECT_TRUE(core.ModeRDP);
    EXPECT_FALSE(core.ComAutoRecovery);
    EXPECT_TRUE(core.CheckActive());
    EXPECT_EQ(core.DeviceCount(), 3);
    EXPECT_EQ(core.CurrentDeviceNumber(), 2);  // the one read last
    std::vector<int> numbers;
    for (int index = 0; index < core.DeviceCount(); ++index) {
      core.SetCurrentDeviceIndex(index);
      numbers.push_back(core.CurrentDeviceNumber());
    }
    EXPECT_THAT(numbers, testing::ElementsAre(1, 2, 10));
    EXPECT_EQ(core.DeviceDescription(), u"Cчитыватель магнитных карт RS-232");
  }
  const std::optional<RegistryKey> saved =
      ReadRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\7.0");
  ASSERT_TRUE(saved);
  EXPECT_THAT(saved->KeyNames(), testing::ElementsAre(u"Device1", u"Device2", u"Device10"));
  EXPECT_EQ(saved->Find(u"Device10")->Integer(u"ModelID"), 1);
  EXPECT_EQ(saved->Find(u"Device10")->Integer(u"ScanerEnable"), 0);
  EXPECT_EQ(saved->Find(u"Device2")->Text(u"DeviceName"), u"Касса 2");
  // Not 2, the device current after loading: the loop over the indexes ended on device 10, and
  // that selection was saved.
  EXPECT_EQ(saved->Integer(u"CurrentDeviceNumber"), 10);
  EXPECT_EQ(saved->Bool(u"ModeRDP"), true);
  EXPECT_EQ(saved->Bool(u"CheckActive"), true);
  // The older key is copied from, not removed.
  EXPECT_TRUE(ReadRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\6.0"));
}

TEST(ScannerCore, AParameterStringCarriesTheModelAndTheName) {
  TScaner core;
  const QString params = core.ParamsString();
  // An item whose value has a space is quoted whole, its name included; SetParamsString takes the
  // same form below.
  EXPECT_TRUE(params.startsWith(u"DeviceModel=0;\"DeviceName=Без названия\";DeviceEnabled=0;PortNumber=1;"))
      << params;
  EXPECT_TRUE(
      params.endsWith(u"StartFlagText=;StopFlagText=#$0D;ValidTime=10000;ReadTrack1=1;ReadTrack2=1;"
                      u"ReadTrack3=1;TimeDU=100;TimeDC=0;MinBarcodeLength=4;TimeDelta=100;"
                      u"SendSentinel=1;RTSEnabled=0;DTREnabled=0"))
      << params;

  core.SetParamsString(
      u"DeviceModel=1;\"DeviceName=Ридер 1\";PortNumber=300;StopFlagText=#$0A;SendSentinel=0"_s);
  EXPECT_EQ(core.Model(), 1);
  EXPECT_EQ(core.CurrentDeviceName(), u"Ридер 1");
  // 300 lies above the 256 that SetPortNumber accepts, so that range does not apply to a parameter
  // string. Text where a number belongs is still refused, as the last check shows.
  EXPECT_EQ(core.PortNumber(), 300);  // stored as read
  EXPECT_EQ(core.StopFlagText(), u"#$0A");
  EXPECT_FALSE(core.SendSentinel());
  EXPECT_FALSE(core.DeviceEnabled());
  EXPECT_EQ(ErrorCode([&] { core.SetParamsString(u"ValidTime=abc"_s); }), -6);
}

TEST(ScannerCoreThreads, ChangingTheModelOfAnOpenScannerKeepsThePortAndReopensIt) {
  SerialScannerStand reader(215);
  TScaner core;
  Shell shell(core);
  core.SetPortNumber(215);
  core.SetBaudRate(7);
  core.SetStopFlag(1);
  core.SetStartFlag(3);
  core.SetTrackCount(2);
  core.SetMinBarcodeLength(8);
  core.SetDeviceEnabled(true);
  // The port, stop flag and track count are carried over to the new kind, while the start flag
  // goes from 3 to 8 and the minimum length from 8 to 4. A device that was open is opened again.
  core.SetModel(1);
  EXPECT_EQ(core.Model(), 1);
  EXPECT_TRUE(core.DeviceEnabled());
  EXPECT_EQ(core.PortNumber(), 215);
  EXPECT_EQ(core.StopFlag(), 1);
  EXPECT_EQ(core.TrackCount(), 2);
  EXPECT_EQ(core.StartFlag(), 8);         // the new kind's
  EXPECT_EQ(core.MinBarcodeLength(), 4);  // likewise
  core.SetModel(51);
  EXPECT_EQ(core.Model(), 0);  // key presses are served by a serial barcode scanner

  core.PortData = u"Привет"_s;
  core.WritePortData();
  // PortData goes out in Windows-1251, one byte a letter, so the six letters make six bytes; UTF-8
  // would make twelve.
  ASSERT_TRUE(reader.AwaitReceived(6));
  EXPECT_EQ(reader.Received(), QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2"));

  // Moved to a port with nothing on it, the device no longer reads as open, nor writes.
  core.SetPortNumber(240);
  // The move itself raises nothing; the failed reopening shows only in this state and in the -11
  // of the next write.
  EXPECT_FALSE(core.DeviceEnabled());
  EXPECT_EQ(ErrorCode([&] { core.WritePortData(); }), -11);
  core.SetPortNumber(215);
  core.SetDeviceEnabled(true);
  EXPECT_TRUE(core.DeviceEnabled());
}

TEST(ScannerCoreThreads, AHandlerThatDoesNotReturnHoldsOnlyItsOwnLink) {
  TScaner core;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<int> entered = 0;
  // Held by pointer so that another thread can destroy the link while its handler is still
  // running.
  auto stuck = std::make_unique<TScanerLink>();
  stuck->OnDataEvent = [&](const TEventRec&) {
    ++entered;
    released.wait();
  };
  stuck->SetScanerObj(&core);
  core.DeviceDataEvent2({.ScanData = u"4600000000017"_s});
  // The handler must be inside its wait before the second link comes, or nothing would be hanging
  // yet.
  ASSERT_TRUE(Eventually([&] { return entered == 1; }));

  // Another shell comes and goes and queues while the first one's handler hangs.
  auto other = std::async(std::launch::async, [&] {
    TScanerLink link;
    link.SetScanerObj(&core);
    core.DeviceDataEvent2({.ScanData = u"4600000000024"_s});
    link.SetScanerObj(nullptr);
    return core.DataCount();
  });
  // A wait with a limit, since get() here would block for good if the hanging handler held up the
  // whole core.
  const bool other_done = other.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  // The hanging link itself goes only once its handler has returned.
  auto leave = std::async(std::launch::async, [&] { stuck.reset(); });
  // Destroying the link blocks until its handler returns, so after 200 ms this must still be
  // running.
  const bool left_early = leave.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
  // Released before the results are checked, so that both threads can end whatever the outcome.
  release.set_value();
  leave.wait();
  EXPECT_TRUE(other_done);
  // Both events are still queued: delivery does not remove them, and no handler here deletes any.
  EXPECT_EQ(other.get(), 2);
  EXPECT_FALSE(left_early);
  // The second event is not handed to the first link after its release, because that link is
  // already leaving.
  EXPECT_EQ(entered, 1);
}

TEST(ScannerCoreThreads, TheRebindingFollowsTenSecondsAfterTheLastUsbArrival) {
  // Set up before the core, whose key-control thread sleeps on this clock.
  ManualClock clock;
  SerialScannerStand scanner(222, u"usb-Prolific_USB-Serial_C3-if00-port0"_s);
  TScaner core;
  core.ComAutoRecovery = true;
  core.SetPortNumber(222);
  core.SetDeviceEnabled(true);
  const auto port = [&] { return core.PortNumber(); };
  // The key-control thread sleeps on the test's clock, and on a busy machine it may begin a sleep
  // only after the step of the clock that was to end it. So while the test waits for the thread, it
  // moves the clock on by a pass at a time.
  const auto passes_until = [&](const std::function<bool()>& done) {
    // The condition is tested before each step, so the clock stops moving as soon as it holds.
    return Eventually([&] {
      if (done()) return true;
      clock.Advance(TThKvKeyControl::kPass);
      return false;
    });
  };

  scanner.PlugIn(225);  // seen at the next look
  clock.Advance(TThKvKeyControl::kLookEvery);
  ASSERT_TRUE(passes_until([&] { return core.UsbArrivalPending(); }));
  clock.Advance(2s);
  // Each arrival starts the settling time again, so it counts from the second call and not from
  // the moment the adapter was first seen.
  core.UsbArrival();
  clock.Advance(2s);
  core.UsbArrival();
  // Stops 100 ms short of the settling time. The real pause after it gives the thread a chance to
  // rebind too early, which the two checks would show.
  clock.Advance(TThKvKeyControl::kSettleTime - 100ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(core.UsbArrivalPending());
  EXPECT_EQ(port(), 222);
  // Now 100 ms past the settling time, so the rebinding is due.
  clock.Advance(200ms);
  ASSERT_TRUE(passes_until([&] { return !core.UsbArrivalPending(); }));
  // The pending flag may clear before the port has changed, so the port gets a wait of its own.
  ASSERT_TRUE(Eventually([&] { return port() == 225; }));
  EXPECT_TRUE(core.DeviceEnabled());
}

// The second driver's build looks at its key list every 100 ms, not every 20 ms as the first does.
// A late start of the thread only delays its passes, so the counts hold however busy the machine.
TEST(ScannerCoreThreads, TheSecondBuildsKeyPassComesEveryHundredMilliseconds) {
  ManualClock clock;
  std::atomic<int> passes = 0;
  TThKvKeyControl second(
      {}, [&] { ++passes; }, kSecondBuild.key_pass, kSecondBuild.key_pass_after_error);
  // Four steps of 20 ms make 80 ms, enough for several passes at the first build's pace but for
  // none at 100 ms. The short real pause lets the thread wake after each step.
  for (int step = 0; step < 4; ++step) {
    clock.Advance(20ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(passes, 0);  // 80 ms: none yet
  // The clock now stands at 180 ms, past the first pass.
  clock.Advance(100ms);
  EXPECT_TRUE(Eventually([&] { return passes >= 1; }));
}

}  // namespace
}  // namespace tillon::scanners
