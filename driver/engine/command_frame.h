// The command frame that every engine operation builds before it sends it.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <utility>

namespace tillon::driver {

class TFiscalPrinter;
// A command frame built field by field, strictly left to right, as the operation names them.
class TFrame {
 public:
  TFrame(TFiscalPrinter& printer, QByteArray code) : printer_(printer), data_(std::move(code)) {}

  // The operator password, four bytes.
  TFrame& Password();
  TFrame& Byte(int64_t value) { return Int(value, 1); }
  TFrame& Word(int64_t value) { return Int(value, 2); }
  // `size` little-endian bytes of `value`.
  TFrame& Int(int64_t value, int size);
  TFrame& Bytes(const QByteArray& bytes) {
    data_ += bytes;
    return *this;
  }
  const QByteArray& Data() const { return data_; }

 private:
  TFiscalPrinter& printer_;
  QByteArray data_;
};

}  // namespace tillon::driver
