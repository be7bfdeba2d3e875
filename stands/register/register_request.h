// The command that the register is running, shared by the files of its command handlers.
#pragma once

#include "stands/register/fiscal_register.h"

namespace tillon::stand {

// The command being run: its data read left to right, and the answer fields written after the
// code and the error byte.
struct FiscalRegister::Request {
  const QByteArray& data;
  qsizetype at;
  uint8_t operator_number = 0;
  QByteArray answer;

  // A number of at most 8 bytes, little-endian.
  uint64_t Take(int size) {
    Q_ASSERT(size <= 8);
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= uint64_t(static_cast<uint8_t>(data[at + i])) << (8 * i);
    at += size;
    return value;
  }
  // Passes over a field that the register does not read.
  void Skip(int size) { at += size; }
  QByteArray Rest() { return data.mid(std::exchange(at, data.size())); }
  qsizetype Left() const { return data.size() - at; }
  void Put(uint64_t value, int size) {
    for (int i = 0; i < size; ++i) answer += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  void Put(const QByteArray& bytes) { answer += bytes; }
};

// The drive's sign of a receipt of `type` (0 sale, 1 purchase, 2 return of a sale, 3 return of a
// purchase): 1 income, 2 return of income, 3 expense, 4 return of expense.
inline uint8_t OperationOf(int type) {
  static constexpr uint8_t kOperations[] = {1, 3, 2, 4};
  return kOperations[type & 3];
}

}  // namespace tillon::stand
