// The road of a reading to 1C: the core's delivery thread hands each event to the first link,
// which raises the add-in frame's external event with the event's number, and the configuration
// then reads the event by that number and deletes it.
#include "devices/scanners/core/scaner.h"
#include "platform/automation/addin.h"
#include "platform/automation/member_table.h"
#include "platform/testing/event_connection.h"
#include "platform/testing/testing.h"
#include "stands/scanner/serial_scanner.h"
#include "stands/scanner/usb_card_reader.h"

namespace tillon::scanners {
namespace {

using Connection = EventConnection;

// What the configuration does with each external event: select it by number, read, delete.
QString Read(TScaner& core, const QString& event) {
  core.SetEventNumber(event.section(u'|', 2).toInt());
  const QString reading = core.ScanData() + u" [" + core.Track1() + u"|" + core.Track2() + u"] #" +
                          QString::number(core.CurrentDeviceNumber());
  core.DeleteEvent();
  return reading;
}

TEST(ScannerExternalEventsThreads, ReadingsOfEveryKindReachTheFrameInOrder) {
  qputenv("TILLON_HID_ROOT", QFile::encodeName(TestPath(u"hid"_s)));
  SerialScannerStand scanner(230, u"usb-Scanner_D4-if00-port0"_s);
  SerialScannerStand keypad(231);
  UsbCardReaderStand card_reader;
  const auto connection = std::make_shared<Connection>();
  {
    TScaner core;
    TScanerLink link;
    link.OnDataEvent = [&](const TEventRec& event) {
      const ModelRow& model = ModelInfo(event.Model);
      connection->ExternalEvent(model.source, model.message, QString::number(event.EventID));
    };
    link.SetScanerObj(&core);
    core.ComAutoRecovery = true;
    core.SetPortNumber(230);
    core.SetDeviceEnabled(true);
    core.AddDevice();
    core.SetModel(5);
    core.SetPortNumber(231);
    core.SetDeviceEnabled(true);
    core.AddDevice();
    core.SetModel(6);
    core.SetDeviceEnabled(true);

    scanner.Scan("4600000000017");
    ASSERT_EQ(connection->Await(1).size(), 1);
    keypad.Scan("0042");
    ASSERT_EQ(connection->Await(2).size(), 2);
    card_reader.SendReport(QByteArray(243, '\0'));  // a bad track: refused, no event
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    card_reader.Swipe("B4000^SIDOROV/S^2703", "4000=2703");
    ASSERT_EQ(connection->Await(3).size(), 3);

    // Unplugged mid-frame and plugged back under another number: the cut frame is gone, the
    // next barcode comes through the new port.
    scanner.SendRaw("46000");
    scanner.PlugIn(233);
    core.CheckComPortDevices();
    scanner.Scan("4600000000024");
    const QStringList events = connection->Await(4);
    EXPECT_THAT(events, testing::ElementsAre(u"BarCodeScaner|BarCodeValue|1", u"KeyPad|ScanCode|2",
                                             u"MagneticStripeCardReader|MagneticStripeCardValue|3",
                                             u"BarCodeScaner|BarCodeValue|4"));
    EXPECT_THAT(
        QStringList(
            {Read(core, events[0]), Read(core, events[1]), Read(core, events[2]), Read(core, events[3])}),
        testing::ElementsAre(u"4600000000017 [|] #1", u"0042 [|] #2",
                             // SendSentinel is on by default
                             u"%B4000^SIDOROV/S^2703?;4000=2703? [%B4000^SIDOROV/S^2703?|;4000=2703?] #3",
                             u"4600000000024 [|] #1"));
    EXPECT_EQ(core.DataCount(), 0);
  }
  qunsetenv("TILLON_HID_ROOT");
}

}  // namespace
}  // namespace tillon::scanners
