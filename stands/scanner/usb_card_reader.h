// A USB magnetic card reader, for tests: the HID interfaces it shows under $TILLON_HID_ROOT (five
// with the one-character product name U+008A, of which the fourth carries the card reports) and a
// swipe as the 244-byte input report that the reader sends, each track's characters written as
// ISO 7811 bits with odd parity and the check character.
#pragma once

#include <QByteArray>
#include <memory>

#include "platform/io/hid.h"

namespace tillon {

class UsbCardReaderStand {
 public:
  // TILLON_HID_ROOT must be set.
  UsbCardReaderStand();
  ~UsbCardReaderStand();

  void Swipe(const QByteArray& track1, const QByteArray& track2, const QByteArray& track3 = {});
  // A report as it stands, of any length.
  void SendReport(const QByteArray& report);

  // The report of a swipe: tracks of six-bit characters from " ", then of four-bit ones from "0".
  static QByteArray Report(const QByteArray& track1, const QByteArray& track2, const QByteArray& track3);

 private:
  std::unique_ptr<HidReportPipe> pipe_;
};

}  // namespace tillon
