// A fault at every byte of three barcodes from a serial scanner on a pseudo-terminal: the n-th byte
// is lost, has one bit changed or comes twice, or the cable is out from it to the end of its
// barcode; a last barcode follows on a sound line. A barcode carries no check, only its CR, so the
// driver cannot see a changed digit; what it must do is deliver exactly the frames that came, CR to
// CR: none twice, none lost, none cut or joined by itself, whatever the reads of the line were,
// and the barcodes after the fault whole.
#include "devices/scanners/core/scaner.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"
#include "stands/scanner/serial_scanner.h"

namespace tillon::scanners {
namespace {

enum class Kind { kDrop, kFlip, kRepeat, kCut };
constexpr const char* kKindNames[] = {"drop", "flip", "repeat", "cut"};
constexpr int kCom = 214;

const QByteArray kBarcodes = "4600000000017\r4600000000024\r4600000000031\r";
const QByteArray kLast = "4607000000013\r";

QByteArray Faulty(const QByteArray& line, Kind kind, qsizetype at) {
  QByteArray bytes = line;
  switch (kind) {
    case Kind::kDrop: bytes.remove(at, 1); break;
    case Kind::kFlip: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 7))); break;
    case Kind::kRepeat: bytes.insert(at, bytes[at]); break;
    case Kind::kCut: bytes.remove(at, bytes.indexOf('\r', at) + 1 - at); break;
  }
  return bytes;
}

// The frames of what came on the line: the text before each CR, where it is at least three
// characters, so that the driver's shortest code (four with its CR) passes.
QStringList Frames(const QByteArray& bytes) {
  QStringList frames;
  QByteArrayList pieces = bytes.split('\r');
  pieces.removeLast();  // after the last CR
  for (const QByteArray& piece : pieces) {
    if (piece.size() >= 3) frames << QString::fromLatin1(piece);
  }
  return frames;
}

TEST(SerialScannerFaults, TheDriverDeliversExactlyTheFramesThatCame) {
  SerialScannerStand scanner(kCom);
  TScaner core;
  core.SetPortNumber(kCom);
  core.SetDeviceEnabled(true);
  ASSERT_TRUE(core.DeviceEnabled());

  const SweepSample sample("serial scanner bytes");
  int cases = 0;
  for (const Kind kind : {Kind::kDrop, Kind::kFlip, Kind::kRepeat, Kind::kCut}) {
    for (qsizetype at = 0; at < kBarcodes.size(); ++at) {
      if (!sample.Takes(at, static_cast<int>(kind))) continue;
      ++cases;
      const std::string name =
          std::string(kKindNames[static_cast<int>(kind)]) + " byte " + std::to_string(at);
      const QByteArray line = Faulty(kBarcodes, kind, at) + kLast;
      const size_t before = core.QueuedEvents().size();
      for (const char byte : line) scanner.SendRaw(QByteArray(1, byte));
      const QStringList due = Frames(line);
      QStringList delivered;
      const bool came = Eventually([&] {
        delivered.clear();
        const std::vector<TScanerEvent> events = core.QueuedEvents();
        for (size_t i = before; i < events.size(); ++i) delivered << events[i].Data.ScanData;
        return delivered.size() >= due.size();
      });
      ASSERT_TRUE(came) << name << ": the last barcode did not come, only "
                        << delivered.join(u", ").toStdString();
      EXPECT_EQ(delivered, due) << name;
      // A CR lost or cut off joins its barcode to the next: the last one comes, alone or so joined.
      EXPECT_TRUE(delivered.last().endsWith(u"4607000000013")) << name;
    }
  }
  EXPECT_TRUE(core.DeviceEnabled());
  RecordProperty("cases", cases);
}

}  // namespace
}  // namespace tillon::scanners
