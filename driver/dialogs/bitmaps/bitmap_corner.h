// The top-left corner of a Windows bitmap, read without the rest of it: its lines stand at offsets
// that the headers give, so that a picture of any size shows and loads its first dots from a few
// kilobytes of the file, and holds no more than those dots. Knows no files and no widgets.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>

namespace tillon::driver::dialogs {

// Up to `size` bytes of the file from `offset`; fewer only at its end.
using ReadAt = std::function<QByteArray(int64_t offset, qsizetype size)>;

// The dots of the bitmap that lie within `most` of its top-left corner, the lines as they are shown
// whichever order the file keeps them in: one bit a pixel with the file's palette, eight with its
// palette, or RGB32. Reads the headers, the palette and, of each line wanted, the bytes of its first
// dots, and nothing else; a bitmap compressed by runs, whose lines stand at no known place, is read
// to its end a piece at a time and only the corner kept. Nothing for a bitmap holding another
// format's picture, or a file that is no bitmap, which another decoder may take; a null picture for
// a bitmap whose headers contradict themselves or the file's `file_size` bytes.
std::optional<QImage> ReadBitmapCorner(const ReadAt& read, int64_t file_size, QSize most);

}  // namespace tillon::driver::dialogs
