#include "stands/scanner/usb_card_reader.h"

#include <QDir>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"

namespace tillon {
namespace {

// The bits of one character, least significant data bit first, then odd parity.
void AppendCharacter(std::vector<int>& bits, int code, int data_bits) {
  int ones = 0;
  for (int k = 0; k < data_bits; ++k) {
    const int bit = (code >> k) & 1;
    ones += bit;
    bits.push_back(bit);
  }
  bits.push_back(ones % 2 == 0 ? 1 : 0);
}

// A track as it lies on the stripe, into `size` bytes that the reader sends last byte first.
QByteArray Track(const QByteArray& text, char start, int first, int data_bits, qsizetype size) {
  QByteArray bytes(size, '\0');
  if (text.isEmpty()) return bytes;
  std::vector<int> bits(5, 0);  // the clocking zeros before the start sentinel
  int check = 0;
  const auto put = [&](int code) {
    AppendCharacter(bits, code, data_bits);
    check ^= code;
  };
  put(start - first);
  for (char c : text) put(c - first);
  put('?' - first);
  AppendCharacter(bits, check, data_bits);
  if (static_cast<qsizetype>(bits.size()) > size * 8) throw Error(u"The track does not fit its report"_s);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) bytes[size - 1 - static_cast<qsizetype>(i / 8)] |= static_cast<char>(0x80 >> (i % 8));
  }
  return bytes;
}

QString Root() { return qEnvironmentVariable("TILLON_HID_ROOT"); }

}  // namespace

QByteArray UsbCardReaderStand::Report(const QByteArray& track1, const QByteArray& track2,
                                      const QByteArray& track3) {
  return QByteArray(4, '\0') + Track(track1, '%', ' ', 6, 96) + Track(track2, ';', '0', 4, 40) +
         Track(track3, ';', '0', 4, 104);
}

UsbCardReaderStand::UsbCardReaderStand() {
  if (Root().isEmpty()) throw Error(u"The USB card reader stand needs TILLON_HID_ROOT"_s);
  MakeFolders(Root() + u"/dev");
  for (int n = 0; n < 5; ++n) {
    const QString entry = Root() + u"/sys/class/hidraw/hidraw" + QString::number(n) + u"/device";
    MakeFolders(entry);
    ReplaceFile(entry + u"/uevent", "HID_ID=0003:00000404:00000301\nHID_NAME=\xc2\x8a\n");
    if (n != 3) ReplaceFile(Root() + u"/dev/hidraw" + QString::number(n), {});
  }
  pipe_ = std::make_unique<HidReportPipe>(Root() + u"/dev/hidraw3");
}

UsbCardReaderStand::~UsbCardReaderStand() = default;

void UsbCardReaderStand::Swipe(const QByteArray& track1, const QByteArray& track2, const QByteArray& track3) {
  SendReport(Report(track1, track2, track3));
}

void UsbCardReaderStand::SendReport(const QByteArray& report) { pipe_->Send(report); }

}  // namespace tillon
