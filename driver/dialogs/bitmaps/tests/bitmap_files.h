// Windows bitmaps written for the tests from their layout, with nothing of the reader's code: the
// headers, the palette or the colour masks, then the lines, bottom-up unless said otherwise, each
// padded to four bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <functional>

namespace tillon::testing_bitmaps {

struct Bitmap {
  int header = 40;  // 12, 40, 108 or 124 bytes
  int bits = 1;
  int width = 0;
  int height = 0;
  bool top_down = false;
  int runs = 0;             // compressed by runs: 1 of bytes (8 bits), 2 of half-bytes (4 bits)
  bool bit_fields = false;  // 16 and 32 bits: the masks below
  uint32_t masks[3] = {0xFF0000, 0x00FF00, 0x0000FF};  // red, green, blue
  QList<QRgb> palette;                                 // up to eight bits
  // A palette index up to eight bits, a colour above; y counts from the top.
  std::function<uint32_t(int x, int y)> pixel;

  int64_t Stride() const { return (int64_t(width) * bits + 31) / 32 * 4; }
  QRgb Colour(int x, int y) const { return bits <= 8 ? palette.value(int(pixel(x, y))) : QRgb(pixel(x, y)); }

  QByteArray Headers() const {
    QByteArray info;
    const auto put16 = [](QByteArray& to, uint32_t value) {
      to.append(char(value & 0xFF));
      to.append(char((value >> 8) & 0xFF));
    };
    const auto put32 = [&](QByteArray& to, uint32_t value) {
      put16(to, value & 0xFFFF);
      put16(to, value >> 16);
    };
    put32(info, uint32_t(header));
    if (header == 12) {
      put16(info, uint32_t(width));
      put16(info, uint32_t(height));
      put16(info, 1);
      put16(info, uint32_t(bits));
    } else {
      put32(info, uint32_t(width));
      put32(info, uint32_t(top_down ? -height : height));
      put16(info, 1);
      put16(info, uint32_t(bits));
      put32(info, runs ? uint32_t(runs) : bit_fields ? 3 : 0);
      put32(info, 0);
      put32(info, 2835);
      put32(info, 2835);
      put32(info, uint32_t(palette.size()));
      put32(info, 0);
      if (header > 40) {
        for (uint32_t mask : masks) put32(info, bit_fields ? mask : 0);
        while (info.size() < header) put32(info, 0);
      } else if (bit_fields) {
        for (uint32_t mask : masks) put32(info, mask);
      }
    }
    for (QRgb colour : palette) {
      info.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
      if (header != 12) info.append('\0');
    }
    QByteArray file("BM");
    const int64_t size = 14 + info.size() + Stride() * height;
    put32(file, uint32_t(size));
    put32(file, 0);
    put32(file, uint32_t(14 + info.size()));
    return file + info;
  }

  // The line that the file holds as its `row`th, or only its first `bytes`.
  QByteArray Row(int row, int64_t bytes_wanted = -1) const {
    const int y = top_down ? row : height - 1 - row;
    const int64_t size = bytes_wanted < 0 ? Stride() : std::min(bytes_wanted, Stride());
    const int dots = int(std::min<int64_t>(width, (size * 8 + bits - 1) / bits));
    QByteArray line(size + 4, '\0');
    auto* bytes = reinterpret_cast<uchar*>(line.data());
    const auto pack = [](uint32_t mask, int value) {
      if (mask == 0) return 0u;
      const int shift = std::countr_zero(mask);
      const uint32_t most = mask >> shift;
      return ((uint32_t(value) * most + 127) / 255) << shift;
    };
    for (int x = 0; x < dots; ++x) {
      const uint32_t value = pixel(x, y);
      switch (bits) {
        case 1: bytes[x / 8] |= uchar((value & 1) << (7 - x % 8)); break;
        case 4: bytes[x / 2] |= uchar((value & 15) << (x % 2 ? 0 : 4)); break;
        case 8: bytes[x] = uchar(value); break;
        case 16:
        case 32: {
          const uint32_t dot =
              pack(masks[0], qRed(value)) | pack(masks[1], qGreen(value)) | pack(masks[2], qBlue(value));
          if (bits == 16)
            qToLittleEndian<uint16_t>(uint16_t(dot), bytes + 2 * x);
          else
            qToLittleEndian<uint32_t>(dot, bytes + 4 * x);
          break;
        }
        case 24:
          bytes[3 * x] = uchar(qBlue(value));
          bytes[3 * x + 1] = uchar(qGreen(value));
          bytes[3 * x + 2] = uchar(qRed(value));
          break;
      }
    }
    line.truncate(size);
    return line;
  }

  // The lines compressed by runs, bottom-up: each begins with its first three dots as they are, then
  // runs of one value, and ends with the end of a line; the last with the end of the picture.
  QByteArray Runs() const {
    QByteArray data;
    const auto add = [&data](uint32_t byte) { data.append(char(byte & 0xFF)); };
    for (int y = height - 1; y >= 0; --y) {
      int x = 0;
      if (width >= 4) {
        add(0);
        add(3);
        if (runs == 1) {
          for (; x < 3; ++x) add(pixel(x, y));
          add(0);  // to a whole word
        } else {
          add(pixel(0, y) << 4 | pixel(1, y));
          add(pixel(2, y) << 4);
          x = 3;
        }
      }
      while (x < width) {
        const uint32_t value = pixel(x, y);
        int count = 1;
        while (x + count < width && count < 255 && pixel(x + count, y) == value) ++count;
        add(uint32_t(count));
        add(runs == 1 ? value : value << 4 | value);
        x += count;
      }
      add(0);
      add(y == 0 ? 1 : 0);
    }
    return data;
  }

  QByteArray File() const {
    if (runs) return Headers() + Runs();
    QByteArray file = Headers();
    file.reserve(file.size() + Stride() * height);
    for (int row = 0; row < height; ++row) file += Row(row);
    return file;
  }
};

}  // namespace tillon::testing_bitmaps
