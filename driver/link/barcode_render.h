// Code 128 as one line of printer dots, for registers that print barcodes only as graphics. One code
// set serves the whole text, the one the caller picks; there is no switching between sets.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tillon::driver {

// "Code128A", "Code128B", "Code128C" for 0, 1, 2.
QString GetBarcodeName(int Type);

class TBarcodeRender {
 public:
  QByteArray FLineData;     // the working line: one byte a dot, 1 a bar
  QByteArray FBarcodeLine;  // the result, 8 dots a byte, the leftmost dot the lowest bit
  int32_t FBarcodeWidth = 0;
  QByteArray Data;  // the text, in the ANSI code page
  int32_t BarWidth = 2;
  int32_t PrintWidth = 0;
  uint8_t BarcodeType = 0;       // 0 set A, 1 set B, 2 set C
  int32_t BarcodeAlignment = 0;  // 0 centre, 1 left, 2 right

  // The names of the types joined by CR LF, in type order.
  static QString GetBarcodeTypes();
  static int FindCode128A(char C);
  static int FindCode128B(char C);
  static int FindCode128C(const QByteArray& Pair);
  static QByteArray BarsToDots(const QByteArray& Widths);
  static QByteArray DotsToBin(const QByteArray& Dots);

  // Renders `Data`; on an error FBarcodeLine stays as it was.
  void CreateBarcode();

 private:
  QByteArray Encode() const;
  QByteArray MakeBarWidth(const QByteArray& Dots) const;
  QByteArray MakeAlignment(const QByteArray& Dots, int32_t Width) const;
};

}  // namespace tillon::driver
