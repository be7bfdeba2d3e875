// The graphics memory: 40-byte lines loaded by number, blocks of lines of the 512 format in two
// buffers, and the prints of a range of them, which grow the picture of the tape.
#include "stands/register/register_request.h"

namespace tillon::stand {

uint8_t FiscalRegister::LoadGraphicsLine(Request& request) {
  const auto line = static_cast<int>(request.Take(1));
  const QByteArray dots = request.Rest();
  if (dots.size() != 40) return kBadLength;
  graphics_[line] = dots;
  request.Put(request.operator_number, 1);
  return kOk;
}

// A line that was not loaded comes back as an empty array, which the caller can tell from a blank
// line of 40 zero bytes.
QByteArray FiscalRegister::GraphicsLine(int number) const {
  const auto found = graphics_.find(number);
  return found == graphics_.end() ? QByteArray() : found->second;
}

uint8_t FiscalRegister::LoadGraphicsLines(Request& request) {
  const auto first = static_cast<int>(request.Take(2));
  const QByteArray dots = request.Rest();
  // One line, or several whole lines at once.
  if (dots.isEmpty() || dots.size() % 40 != 0) return kBadLength;
  for (qsizetype i = 0; i < dots.size() / 40; ++i)
    graphics_[first + static_cast<int>(i)] = dots.mid(i * 40, 40);
  request.Put(request.operator_number, 1);
  return kOk;
}

// Lines count from 1 here. Buffer 0 takes 600 lines of up to 40 bytes, buffer 1 takes 1200 lines
// of up to 64, and each stored line keeps the length it was sent with.
uint8_t FiscalRegister::LoadGraphics512(Request& request) {
  const auto length = static_cast<int>(request.Take(1));
  const auto first = static_cast<int>(request.Take(2));
  const auto count = static_cast<int>(request.Take(2));
  const auto buffer = static_cast<int>(request.Take(1));
  const QByteArray dots = request.Rest();
  const int lines = buffer == 1 ? 1200 : 600, width = buffer == 1 ? 64 : 40;
  // The last line is first + count - 1: in buffer 1, first 1199 with count 2 ends at 1200 and
  // passes, count 3 does not. The test of buffer also guards the index into graphics512_ below.
  if (buffer > 1 || length < 1 || length > width || count < 1 || first < 1 || first + count - 1 > lines ||
      dots.size() != static_cast<qsizetype>(length) * count) {
    return kBadLength;
  }
  for (int i = 0; i < count; ++i)
    graphics512_[static_cast<size_t>(buffer)][first + i] = dots.mid(i * length, length);
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::DrawLines(Request& request) {
  const auto code = static_cast<uint8_t>(request.data[0]);
  int first = 0, last = 0, vert = 1, horiz = 1;
  const std::map<int, QByteArray>* memory = &graphics_;
  switch (code) {
    case 0xC1: first = static_cast<int>(request.Take(1)), last = static_cast<int>(request.Take(1)); break;
    case 0xC3:
      first = static_cast<int>(request.Take(2)), last = static_cast<int>(request.Take(2));
      request.Rest();  // the ribbons, when the model takes them
      break;
    case 0x4F:
      first = static_cast<int>(request.Take(1)), last = static_cast<int>(request.Take(1));
      vert = static_cast<int>(request.Take(1)), horiz = static_cast<int>(request.Take(1));
      break;
    default:  // 0x4D: the 512 buffer loaded last holds the lines
      first = static_cast<int>(request.Take(2)), last = static_cast<int>(request.Take(2));
      vert = static_cast<int>(request.Take(1)), horiz = static_cast<int>(request.Take(1));
      request.Take(1);
      memory = graphics512_[1].empty() ? &graphics512_[0] : &graphics512_[1];
      if (horiz < 1 || horiz > 6) return kBadLength;
      break;
  }
  // Both ends belong to the range, so first equal to last prints one line.
  if (first > last || vert < 1 || horiz < 1) return kBadLength;
  DrawRange(*memory, first, last, vert, horiz);
  request.Put(request.operator_number, 1);
  return kOk;
}

void FiscalRegister::DrawRange(const std::map<int, QByteArray>& memory, int first, int last, int vert,
                               int horiz) {
  // Walks the numbers, not the stored entries, so a line that was not loaded still takes its
  // height as 40 blank bytes.
  for (int line = first; line <= last; ++line) {
    const auto found = memory.find(line);
    const QByteArray dots = found == memory.end() ? QByteArray(40, '\0') : found->second;
    QByteArray row((dots.size() * 8 * horiz + 7) / 8, '\0');
    for (qsizetype x = 0; x < dots.size() * 8; ++x) {
      // The lowest bit of a byte is its leftmost dot. Dot x = 9 is bit 1 of byte 1; with horiz = 3
      // it sets dots 27 to 29, bits 3 to 5 of byte 3 in the row.
      if (!((static_cast<uint8_t>(dots[x / 8]) >> (x % 8)) & 1)) continue;
      for (int k = 0; k < horiz; ++k) {
        const qsizetype at = x * horiz + k;
        row[at / 8] = static_cast<char>(static_cast<uint8_t>(row[at / 8]) | (1u << (at % 8)));
      }
    }
    for (int k = 0; k < vert; ++k) picture_.push_back(row);
  }
  // Called once after the whole range, so a listener that redraws the picture does so once a
  // command, not once a row.
  if (draw_sink_) draw_sink_();
}

}  // namespace tillon::stand
