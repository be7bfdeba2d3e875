#include "devices/scanners/core/usb_reader.h"

#include "devices/scanners/core/scaner.h"
#include "platform/testing/testing.h"
#include "stands/scanner/usb_card_reader.h"

namespace tillon::scanners {
namespace {

TEST(ScannerUsbTracks, DecodeWhatTheReaderBrings) {
  const std::optional<DecodedCard> card = DecodeReport(
      UsbCardReaderStand::Report("B4111111111111111^IVANOV/I^2512", "4111111111111111=2512", {}));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->Track1.TrackData, u"B4111111111111111^IVANOV/I^2512");
  EXPECT_EQ(card->Track2.TrackData, u"4111111111111111=2512");
  EXPECT_FALSE(card->Track3.TrackRead);
  EXPECT_EQ(card->ScanData(), u"B4111111111111111^IVANOV/I^2512");

  const std::optional<DecodedCard> only2 = DecodeReport(UsbCardReaderStand::Report({}, "12345=67", {}));
  ASSERT_TRUE(only2);
  EXPECT_FALSE(only2->Track1.TrackRead);
  EXPECT_EQ(only2->ScanData(), u"12345=67");
  EXPECT_FALSE(DecodeReport(UsbCardReaderStand::Report({}, "12345", {}).chopped(1)));
}

// Bits as they come off the stripe, first bit first.
void Feed(TTrack& track, std::initializer_list<int> bits) {
  for (int bit : bits) track.PushBit(static_cast<uint8_t>(bit));
}

TEST(ScannerUsbTracks, TheCheckCharacterIgnoresParityAndABadCharacterIsLeftOut) {
  // ";" "7" "?" and the check character 26^28^31 = 25; its parity bit flipped still passes.
  for (const int parity : {0, 1}) {
    TTrack2 track;
    Feed(track,
         {0, 0, 1, 1, 0, 1, 0, /*7*/ 1, 1, 1, 0, 0, /*?*/ 1, 1, 1, 1, 1, /*check*/ 1, 1, 0, 0, parity});
    EXPECT_TRUE(track.ResultRead()) << parity;
    EXPECT_EQ(track.Result(), u"7");
  }
  TTrack2 even;  // value 12 has even parity: no character, but part of the check (26^12^31 = 9)
  Feed(even, {1, 1, 0, 1, 0, /*12*/ 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, /*check*/ 0, 1, 0, 0, 1});
  EXPECT_TRUE(even.ResultRead());
  EXPECT_EQ(even.Result(), QString());
  TTrack2 wrong;
  Feed(wrong, {1, 1, 0, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, /*check*/ 0, 0, 0, 0, 0});
  EXPECT_FALSE(wrong.Success());
  TTrack1 blank;
  blank.PushBuf(QByteArray(96, '\0'));
  EXPECT_TRUE(blank.Success());
  EXPECT_FALSE(blank.ResultRead());
}

TEST(ScannerUsbThreads, ASwipeBecomesOneEventWithEveryTrack) {
  qputenv("TILLON_HID_ROOT", QFile::encodeName(TestPath(u"hid"_s)));
  UsbCardReaderStand reader;
  {
    TScaner core;
    core.SetModel(6);
    core.SetSendSentinel(false);
    core.SetStopFlag(static_cast<int>(TStartStopFlag::flLF));
    core.SetDeviceEnabled(true);
    ASSERT_TRUE(core.DeviceEnabled());
    reader.SendReport(QByteArray(243, '\0'));  // refused: no event
    // A pipe, unlike a device node, would give both reports to one read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reader.Swipe("B5555^PETROV/P^2601", "5555=2601", "999");
    ASSERT_TRUE(Eventually([&] { return core.DataCount() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(core.DataCount(), 1);
    core.SetEventNumber(core.DeviceDataEvent2({}) - 1);
    EXPECT_EQ(core.DataEvent().Port, u"USB");
    EXPECT_EQ(core.Track1(), u"B5555^PETROV/P^2601");
    EXPECT_EQ(core.Track2(), u"5555=2601");
    EXPECT_EQ(core.Track3(), u"999");
    EXPECT_EQ(core.ScanData(), u"B5555^PETROV/P^26015555=2601999");
    EXPECT_EQ(core.EventSource(), u"MagneticStripeCardReader");
  }
  qunsetenv("TILLON_HID_ROOT");
}

}  // namespace
}  // namespace tillon::scanners
