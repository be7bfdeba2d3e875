// A picture as the register's graphics lines, with no widget: at most 320 dots by 200 lines, each
// line ceil(width / 8) bytes, a printed dot a 1 bit and the leftmost dot of each byte its bit 0.
#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

namespace tillon::driver::dialogs {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;

// The picture in one bit a pixel, black 0 and white 1, as it will be printed: each pixel black or
// white by its brightness, with no dithering.
QImage Monochrome(const QImage& picture);

// Converts a picture of any pixel format to one bit a pixel first.
std::vector<QByteArray> PictureLines(const QImage& picture);

}  // namespace tillon::driver::dialogs
