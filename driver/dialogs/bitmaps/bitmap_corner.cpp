#include "driver/dialogs/bitmaps/bitmap_corner.h"

#include <QList>
#include <QtEndian>
#include <algorithm>
#include <bit>

namespace tillon::driver::dialogs {
namespace {

constexpr int kFileHeader = 14;
constexpr int kCoreHeader = 12;

enum Compression : uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitFields = 6,
};

uint16_t U16(const char* at) { return qFromLittleEndian<uint16_t>(at); }
uint32_t U32(const char* at) { return qFromLittleEndian<uint32_t>(at); }

// One colour of a pixel that bit fields describe, scaled to eight bits.
class Channel {
 public:
  explicit Channel(uint32_t mask)
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), most_(mask >> shift_) {}
  int Of(uint32_t pixel) const {
    if (most_ == 0) return 0;
    return int((uint64_t((pixel & mask_) >> shift_) * 255 + most_ / 2) / most_);
  }

 private:
  uint32_t mask_;
  int shift_;
  uint32_t most_;
};

// The bytes of the file from `from` to its end, read a piece at a time.
class ByteStream {
 public:
  ByteStream(const ReadAt& read, int64_t from, int64_t end) : read_(read), offset_(from), end_(end) {}
  bool Next(uint8_t& byte) {
    if (at_ == piece_.size()) {
      if (offset_ >= end_) return false;
      piece_ = read_(offset_, qsizetype(std::min<int64_t>(kPiece, end_ - offset_)));
      if (piece_.isEmpty()) return false;
      offset_ += piece_.size();
      at_ = 0;
    }
    byte = uint8_t(piece_[at_++]);
    return true;
  }

 private:
  static constexpr int64_t kPiece = 64 * 1024;
  const ReadAt& read_;
  int64_t offset_, end_;
  QByteArray piece_;
  qsizetype at_ = 0;
};

// Decodes the runs of a bitmap compressed by runs of bytes or of half-bytes into the corner, whose
// lines are the last that the file holds: the whole stream is gone through, but only the dots of the
// corner are kept. Dots that no run gives keep index 0. False when the stream breaks off inside a
// run or an escape; a stream that ends without its end mark ends the picture.
bool DecodeRuns(ByteStream& stream, bool nibbles, int64_t height, QImage& corner) {
  int64_t x = 0, y = 0;  // y counts the file's lines from the bottom
  const auto put = [&](uint8_t index) {
    const int64_t row = height - 1 - y;
    if (row < corner.height() && x < corner.width()) corner.scanLine(int(row))[x] = index;
    ++x;
  };
  uint8_t count = 0, value = 0;
  while (y < height && stream.Next(count)) {
    if (!stream.Next(value)) return false;
    if (count > 0) {
      const bool shown = height - 1 - y < corner.height() && x < corner.width();
      if (!shown) {
        x += count;
        continue;
      }
      for (int dot = 0; dot < count; ++dot) put(nibbles ? (dot % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // a jump right and up
      uint8_t right = 0, up = 0;
      if (!stream.Next(right) || !stream.Next(up)) return false;
      x += right;
      y += up;
    } else {  // `value` dots as they are, their bytes padded to a whole word
      const int bytes = nibbles ? (value + 1) / 2 : value;
      uint8_t byte = 0;
      for (int at = 0; at < bytes; ++at) {
        if (!stream.Next(byte)) return false;
        if (nibbles) {
          put(byte >> 4);
          if (2 * at + 1 < value) put(byte & 0x0F);
        } else {
          put(byte);
        }
      }
      if (bytes % 2 && !stream.Next(byte)) return false;
    }
  }
  return true;
}

bool IsInfoHeader(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

std::optional<QImage> ReadBitmapCorner(const ReadAt& read, int64_t file_size, QSize most) {
  const QByteArray head = read(0, kFileHeader + 4);
  if (head.size() < kFileHeader + 4 || !head.startsWith("BM")) return std::nullopt;
  const uint32_t data_offset = U32(head.constData() + 10);
  const uint32_t header_size = U32(head.constData() + 14);
  if (header_size != kCoreHeader && !IsInfoHeader(header_size)) return std::nullopt;
  const QImage broken;
  const QByteArray info = read(kFileHeader, header_size);
  if (info.size() < qsizetype(header_size)) return broken;
  const char* fields = info.constData();

  int64_t width = 0, height = 0;
  int planes = 0, bits = 0, entry_size = 4;
  uint32_t compression = kRgb, colours_used = 0;
  bool top_down = false;
  if (header_size == kCoreHeader) {
    width = U16(fields + 4);
    height = U16(fields + 6);
    planes = U16(fields + 8);
    bits = U16(fields + 10);
    entry_size = 3;
  } else {
    width = int32_t(U32(fields + 4));
    const int32_t signed_height = int32_t(U32(fields + 8));
    top_down = signed_height < 0;
    height = top_down ? -int64_t(signed_height) : signed_height;
    planes = U16(fields + 12);
    bits = U16(fields + 14);
    compression = U32(fields + 16);
    colours_used = U32(fields + 32);
  }
  if (compression == kJpeg || compression == kPng) return std::nullopt;
  const bool fields_given = compression == kBitFields || compression == kAlphaBitFields;
  const bool runs = compression == kRle8 || compression == kRle4;
  if (compression != kRgb && !fields_given && !runs) return broken;
  if (runs && (top_down || bits != (compression == kRle8 ? 8 : 4))) return broken;
  if (planes != 1 || width <= 0 || height <= 0) return broken;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return broken;
  if (fields_given && bits != 16 && bits != 32) return broken;

  int64_t palette_at = kFileHeader + header_size;
  uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (bits == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x3E0;
    masks[2] = 0x1F;
  }
  if (fields_given) {
    // A header of 40 bytes is followed by the masks; the longer ones hold them.
    QByteArray given = info.mid(40, 12);
    if (header_size == 40) {
      const qsizetype size = compression == kAlphaBitFields ? 16 : 12;
      given = read(palette_at, size);
      if (given.size() < size) return broken;
      palette_at += size;
    }
    for (int colour = 0; colour < 3; ++colour) masks[colour] = U32(given.constData() + 4 * colour);
  }
  if (data_offset < palette_at || data_offset >= file_size) return broken;

  QList<QRgb> palette;
  if (bits <= 8) {
    const int entries = 1 << bits;
    int64_t count = colours_used == 0 ? entries : std::min<int64_t>(colours_used, entries);
    count =
        std::min<int64_t>(count, (data_offset - palette_at) / entry_size);  // it ends where the dots begin
    const QByteArray table = read(palette_at, qsizetype(count * entry_size));
    if (table.size() < count * entry_size) return broken;
    palette.fill(qRgb(0, 0, 0), entries);  // an index past the table's end is black
    for (int index = 0; index < count; ++index) {
      const auto* colour = reinterpret_cast<const uchar*>(table.constData() + index * entry_size);
      palette[index] = qRgb(colour[2], colour[1], colour[0]);
    }
  }

  const int shown_width = int(std::min<int64_t>(width, most.width()));
  const int shown_height = int(std::min<int64_t>(height, most.height()));
  if (shown_width <= 0 || shown_height <= 0) return broken;
  const int64_t stride = (width * bits + 31) / 32 * 4;  // width below 2^31: no overflow
  const qsizetype needed = qsizetype((int64_t(shown_width) * bits + 7) / 8);
  QImage corner(shown_width, shown_height,
                bits == 1   ? QImage::Format_Mono
                : bits <= 8 ? QImage::Format_Indexed8
                            : QImage::Format_RGB32);
  if (bits <= 8) corner.setColorTable(palette);
  if (runs) {
    corner.fill(0);
    ByteStream stream(read, data_offset, file_size);
    return DecodeRuns(stream, compression == kRle4, height, corner) ? corner : broken;
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);

  for (int y = 0; y < shown_height; ++y) {
    const int64_t file_row = top_down ? y : height - 1 - y;
    int64_t at = 0;
    if (__builtin_mul_overflow(file_row, stride, &at) ||
        __builtin_add_overflow(at, int64_t(data_offset), &at) || at > file_size - needed) {
      return broken;
    }
    const QByteArray line = read(at, needed);
    if (line.size() < needed) return broken;
    const auto* dots = reinterpret_cast<const uchar*>(line.constData());
    uchar* row = corner.scanLine(y);
    auto* pixels = reinterpret_cast<QRgb*>(row);
    switch (bits) {
      case 1: std::copy_n(dots, needed, row); break;
      case 4:
        for (int x = 0; x < shown_width; ++x) row[x] = x % 2 == 0 ? dots[x / 2] >> 4 : dots[x / 2] & 0x0F;
        break;
      case 8: std::copy_n(dots, needed, row); break;
      case 16:
        for (int x = 0; x < shown_width; ++x) {
          const uint32_t pixel = U16(line.constData() + 2 * x);
          pixels[x] = qRgb(red.Of(pixel), green.Of(pixel), blue.Of(pixel));
        }
        break;
      case 24:
        for (int x = 0; x < shown_width; ++x) pixels[x] = qRgb(dots[3 * x + 2], dots[3 * x + 1], dots[3 * x]);
        break;
      case 32:
        for (int x = 0; x < shown_width; ++x) {
          const uint32_t pixel = U32(line.constData() + 4 * x);
          pixels[x] = qRgb(red.Of(pixel), green.Of(pixel), blue.Of(pixel));
        }
        break;
    }
  }
  return corner;
}

}  // namespace tillon::driver::dialogs
