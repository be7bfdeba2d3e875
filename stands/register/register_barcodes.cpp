// The register's own barcodes: EAN-13 of a number, the printer's linear barcodes by type, and the
// 2D barcode made of the data blocks loaded before. Each is drawn into the tape's picture with a
// barcode writer of its own, not the driver's renderer, so a fault on either side shows.
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "platform/core/code_page.h"
#include "stands/register/register_request.h"

namespace tillon::stand {
namespace {

// The 2D barcode types of the print command that this register knows.
constexpr uint64_t kQRCode = 3;
constexpr uint64_t kDelayedPrint = 0x40;

// The printer's linear barcode types, as its command numbers them.
std::optional<ZXing::BarcodeFormat> PrinterBarcodeFormat(uint64_t type) {
  using F = ZXing::BarcodeFormat;
  static constexpr F kFormats[] = {F::UPCA, F::UPCE,    F::EAN13,  F::EAN8,   F::Code39,
                                   F::ITF,  F::Codabar, F::Code93, F::Code128};
  if (type >= std::size(kFormats)) return std::nullopt;
  return kFormats[type];
}

// The matrix of `text` in `format`, one element a module, with no quiet zone. Nothing when the
// writer refuses the text.
std::optional<ZXing::BitMatrix> Encode(ZXing::BarcodeFormat format, const QString& text, int ecc_level = -1) {
  try {
    ZXing::MultiFormatWriter writer(format);
    writer.setMargin(0);
    if (ecc_level >= 0) writer.setEccLevel(ecc_level);
    return writer.encode(text.toStdWString(), 0, 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

int FiscalRegister::PaperDots() const { return family_ == ModelFamily::kSecond ? 384 : 432; }

void FiscalRegister::DrawMatrix(const ZXing::BitMatrix& matrix, int module_dots, int height, int alignment) {
  const int width = matrix.width() * module_dots;
  int left = 0;
  if (alignment == 1) left = (PaperDots() - width) / 2;
  if (alignment == 2) left = PaperDots() - width;
  left = std::max(left, 0);
  const int rows_per_module = matrix.height() == 1 ? height : module_dots;
  for (int y = 0; y < matrix.height(); ++y) {
    QByteArray row((left + width + 7) / 8, '\0');
    for (int x = 0; x < width; ++x) {
      if (!matrix.get(x / module_dots, y)) continue;
      const int at = left + x;
      row[at / 8] = static_cast<char>(static_cast<uint8_t>(row[at / 8]) | (1u << (at % 8)));
    }
    for (int k = 0; k < rows_per_module; ++k) picture_.push_back(row);
  }
  picture_.push_back(QByteArray((PaperDots() + 7) / 8, '\0'));  // a blank line after the code
  if (draw_sink_) draw_sink_();
}

uint8_t FiscalRegister::PrintEan13(Request& request) {
  const uint64_t number = request.Take(5);
  if (number > 999999999999ull) return kBadLength;
  const auto matrix = Encode(ZXing::BarcodeFormat::EAN13, QString::number(number).rightJustified(12, u'0'));
  if (!matrix) return kBadLength;
  DrawMatrix(*matrix, 2, 60, 1);
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::PrintPrinterBarcode(Request& request) {
  const auto height = static_cast<int>(request.Take(1));
  const auto bar_width = static_cast<int>(request.Take(1));
  const auto text_position = request.Take(1);
  request.Take(1);  // the font of the text under or over the code
  const auto format = PrinterBarcodeFormat(request.Take(1));
  const QString data = FromAnsi(request.Rest());
  if (!format || data.isEmpty() || data.size() > 48 || height < 1 || bar_width < 1 || bar_width > 6 ||
      text_position > 3) {
    return kBadLength;
  }
  const auto matrix = Encode(*format, data);
  if (!matrix || matrix->width() * bar_width > PaperDots()) return kBadLength;
  if (text_position == 1 || text_position == 3) Print(data);
  DrawMatrix(*matrix, bar_width, height, 1);
  if (text_position == 2 || text_position == 3) Print(data);
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::Print2DBarcode(Request& request) {
  const uint64_t type = request.Take(1);
  const auto length = static_cast<qsizetype>(request.Take(2));
  const auto first_block = static_cast<qsizetype>(request.Take(1));
  uint64_t params[5];
  for (uint64_t& param : params) param = request.Take(1);
  const auto alignment = static_cast<int>(request.Take(1));
  // QR only; its parameters: version (0 by the data), -, dots a module, -, error correction 0 to 3.
  if ((type & ~kDelayedPrint) != kQRCode || alignment > 2 || params[0] > 40 || params[4] > 3)
    return kBadLength;
  const qsizetype from = first_block * 64;
  if (length == 0 || from + length > data_buffer_.size()) return kBadLength;
  const int module_dots = params[2] == 0 ? 3 : static_cast<int>(params[2]);
  // The writer counts error correction levels in eighths of the code: L, M, Q and H.
  static constexpr int kEccLevels[] = {2, 4, 6, 8};
  const auto matrix =
      Encode(ZXing::BarcodeFormat::QRCode, FromAnsi(data_buffer_.mid(from, length)), kEccLevels[params[4]]);
  if (!matrix || matrix->width() * module_dots > PaperDots()) return kBadLength;
  // A delayed code goes out with the document; this tape has no break between the two.
  DrawMatrix(*matrix, module_dots, 0, alignment);
  request.Put(request.operator_number, 1);
  return kOk;
}

}  // namespace tillon::stand
