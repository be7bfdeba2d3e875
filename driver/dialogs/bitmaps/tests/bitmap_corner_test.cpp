#include "driver/dialogs/bitmaps/bitmap_corner.h"

#include <QtEndian>

#include "driver/dialogs/bitmaps/tests/bitmap_files.h"
#include "platform/testing/testing.h"

namespace tillon::driver::dialogs {
namespace {

using testing_bitmaps::Bitmap;

// A file that is only read, never held: the headers as written and each line made when asked for,
// so that a bitmap of gigabytes costs nothing; and a count of the bytes asked for.
struct MadeFile {
  explicit MadeFile(Bitmap made) : bitmap(std::move(made)), headers(bitmap.Headers()) {}
  int64_t Size() const { return size >= 0 ? size : headers.size() + bitmap.Stride() * bitmap.height; }
  std::optional<QImage> Corner() {
    const ReadAt read = [this](int64_t offset, qsizetype wanted) {
      asked += wanted;
      QByteArray bytes;
      while (bytes.size() < wanted && offset < Size()) {
        const qsizetype left = wanted - bytes.size();
        QByteArray piece;
        if (offset < headers.size()) {
          piece = headers.mid(offset, left);
        } else {
          const int64_t row = (offset - headers.size()) / bitmap.Stride();
          const int64_t within = (offset - headers.size()) % bitmap.Stride();
          piece = bitmap.Row(int(row), within + left).mid(within);
        }
        if (piece.isEmpty()) break;
        bytes += piece;
        offset += piece.size();
      }
      return bytes;
    };
    return ReadBitmapCorner(read, Size(), {320, 200});
  }

  Bitmap bitmap;
  QByteArray headers;
  int64_t size = -1;  // the file's length, when not the bitmap's own
  int64_t asked = 0;
};

Bitmap Stripes(int bits, int width, int height) {
  Bitmap bitmap{.bits = bits, .width = width, .height = height};
  if (bits <= 8) {
    bitmap.palette = {qRgb(10, 10, 10), qRgb(250, 250, 250)};
    bitmap.pixel = [](int x, int y) { return uint32_t((x / 3 + y) % 2); };
  } else {
    bitmap.pixel = [](int x, int y) { return (x / 3 + y) % 2 ? qRgb(250, 250, 250) : qRgb(10, 10, 10); };
  }
  return bitmap;
}

// Of a bitmap of 100 000 by 100 000 dots, 1.25 to 30 GB, the corner comes from the headers and the
// first bytes of 200 lines: about what the register takes.
TEST(BitmapCorner, ReadsOnlyTheHeadersAndTheFirstDotsOfTheLinesShown) {
  for (int bits : {1, 8, 24}) {
    MadeFile file(Stripes(bits, 100000, 100000));
    const std::optional<QImage> corner = file.Corner();
    ASSERT_TRUE(corner && !corner->isNull()) << bits;
    EXPECT_EQ(corner->size(), QSize(320, 200));
    EXPECT_LE(file.asked, file.headers.size() + 20 + 200 * (320 * bits / 8)) << bits;
    for (const QPoint dot : {QPoint(0, 0), QPoint(3, 0), QPoint(319, 0), QPoint(0, 199), QPoint(200, 150)}) {
      EXPECT_EQ(corner->pixel(dot), file.bitmap.Colour(dot.x(), dot.y()))
          << bits << " " << dot.x() << "," << dot.y();
    }
  }
}

// Headers that contradict themselves or the file are refused without reading past it or making a
// picture of the size they claim; kinds read elsewhere are left to the general decoder.
TEST(BitmapCorner, RefusesHostileHeadersAndLeavesOtherKindsAlone) {
  enum Outcome { kRefused, kOtherKind, kRead };
  const auto at = [](int offset, uint32_t value, int width = 4) {
    return [=](QByteArray& headers) {
      if (width == 2)
        qToLittleEndian<uint16_t>(uint16_t(value), headers.data() + offset);
      else
        qToLittleEndian<uint32_t>(value, headers.data() + offset);
    };
  };
  const struct {
    const char* what;
    Bitmap bitmap;
    std::function<void(QByteArray&)> change;
    int64_t size;  // the file's length, or -1 for the bitmap's own
    Outcome outcome;
  } cases[] = {
      {"a whole one", Stripes(4, 33, 7), {}, -1, kRead},
      {"no bitmap", Stripes(1, 8, 8), [](QByteArray& h) { h[0] = 'P'; }, -1, kOtherKind},
      {"a picture of another format inside", Stripes(8, 8, 8), at(30, 4), -1, kOtherKind},
      {"runs of bytes on 24 bits", Stripes(24, 8, 8), at(30, 1), -1, kRefused},
      {"runs, top-down", Stripes(8, 8, 8),
       [](QByteArray& h) {
         qToLittleEndian<uint32_t>(1, h.data() + 30);
         qToLittleEndian<uint32_t>(uint32_t(-8), h.data() + 22);
       },
       -1, kRefused},
      {"a header of an unknown size", Stripes(1, 8, 8), at(14, 44), -1, kOtherKind},
      {"cut inside the header", Stripes(1, 8, 8), {}, 30, kRefused},
      {"no width", Stripes(1, 8, 8), at(18, 0), -1, kRefused},
      {"a negative width", Stripes(1, 8, 8), at(18, uint32_t(-8)), -1, kRefused},
      {"no height", Stripes(1, 8, 8), at(22, 0), -1, kRefused},
      {"the least height, top-down", Stripes(1, 8, 8), at(22, 0x80000000u), -1, kRefused},
      {"two planes", Stripes(1, 8, 8), at(26, 2, 2), -1, kRefused},
      {"seven bits", Stripes(1, 8, 8), at(28, 7, 2), -1, kRefused},
      {"masks on 24 bits", Stripes(24, 8, 8), at(30, 3), -1, kRefused},
      {"an unknown compression", Stripes(24, 8, 8), at(30, 9), -1, kRefused},
      {"dots beyond the file", Stripes(24, 8, 8), at(10, 0x7FFFFFF0u), -1, kRefused},
      {"dots inside the headers", Stripes(24, 8, 8), at(10, 20), -1, kRefused},
      {"lines cut short", Stripes(24, 40, 40), {}, 54 + 120 * 39 + 60, kRefused},
      {"the largest dimensions in a small file", Stripes(32, 8, 8),
       [](QByteArray& h) {
         qToLittleEndian<uint32_t>(0x7FFFFFFFu, h.data() + 18);
         qToLittleEndian<uint32_t>(0x7FFFFFFFu, h.data() + 22);
       },
       -1, kRefused},
      {"more colours than the bits hold", Stripes(1, 8, 8), at(46, 0xFFFFFFFFu), -1, kRead},
  };
  for (const auto& row : cases) {
    MadeFile file(row.bitmap);
    if (row.change) row.change(file.headers);
    file.size = row.size;
    const std::optional<QImage> corner = file.Corner();
    const Outcome outcome = !corner ? kOtherKind : corner->isNull() ? kRefused : kRead;
    EXPECT_EQ(outcome, row.outcome) << row.what;
    EXPECT_LE(file.asked, 4096) << row.what;
  }
}

// A line given by runs, one by dots as they are and a jump over dots that keep index 0; the lines
// of a picture compressed by runs are bottom-up, and a stream cut inside a run is refused.
TEST(BitmapCorner, DecodesRunsTheirEscapesAndJumps) {
  Bitmap bitmap{.bits = 8, .width = 6, .height = 2, .runs = 1};
  bitmap.palette = {qRgb(0, 0, 0), qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(3, 3, 3), qRgb(4, 4, 4), qRgb(5, 5, 5)};
  const QByteArray runs = QByteArray::fromHex(
      "0605 0000"              // the bottom line: six dots of 5
      "0003 010203 00"         // the top: 1 2 3 as they are, to a whole word
      "0002 0200 0101 0001");  // two to the right, one 1, the end
  const QByteArray file = bitmap.Headers() + runs;
  for (const qsizetype size : {file.size(), file.size() - 5}) {
    const QByteArray cut = file.left(size);
    const ReadAt read = [&cut](int64_t offset, qsizetype wanted) { return cut.mid(offset, wanted); };
    const std::optional<QImage> corner = ReadBitmapCorner(read, cut.size(), {320, 200});
    ASSERT_TRUE(corner);
    if (size < file.size()) {
      EXPECT_TRUE(corner->isNull());
      continue;
    }
    ASSERT_EQ(corner->size(), QSize(6, 2));
    QList<int> top, bottom;
    for (int x = 0; x < 6; ++x) {
      top.append(corner->pixelIndex(x, 0));
      bottom.append(corner->pixelIndex(x, 1));
    }
    EXPECT_EQ(top, QList<int>({1, 2, 3, 0, 0, 1}));
    EXPECT_EQ(bottom, QList<int>({5, 5, 5, 5, 5, 5}));
  }
}

}  // namespace
}  // namespace tillon::driver::dialogs
