#include "driver/dialogs/picture_lines.h"

#include <algorithm>

namespace tillon::driver::dialogs {

QImage Monochrome(const QImage& picture) {
  QImage mono = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  // A palette of black first makes a 0 bit black, as a monochrome bitmap has it.
  if (mono.colorCount() == 2 && qGray(mono.color(0)) > qGray(mono.color(1))) {
    mono.invertPixels();
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(255, 255, 255));
  }
  return mono;
}

std::vector<QByteArray> PictureLines(const QImage& picture) {
  const QImage mono = Monochrome(picture);
  const int width = std::min(mono.width(), kPictureWidth);
  const int height = std::min(mono.height(), kPictureHeight);
  const int bytes = (width + 7) / 8;
  std::vector<QByteArray> lines;
  for (int y = 0; y < height; ++y) {
    const uchar* row = mono.constScanLine(y);
    QByteArray line(bytes, '\0');
    for (int i = 0; i < bytes; ++i) {
      uint8_t source = static_cast<uint8_t>(~row[i]);
      uint8_t reversed = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (source & (0x80 >> bit)) reversed |= static_cast<uint8_t>(1 << bit);
      }
      // The dots past the picture's width in its last byte are none of its own: never printed.
      if (8 * i + 8 > width) reversed &= static_cast<uint8_t>((1 << (width - 8 * i)) - 1);
      line[i] = static_cast<char>(reversed);
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tillon::driver::dialogs
