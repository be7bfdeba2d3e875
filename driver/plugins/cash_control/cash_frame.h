// The text frame of cash-control protocols 1.31 and 2.11: fields joined by ";", closed by "*", a
// two-digit XOR checksum and CR LF, sent in code page 866. Field texts are written as they are:
// a ";", "*" or quotation mark inside one is not escaped, and a receiver splits the field there.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/core/date_time.h"

namespace tillon::driver {

class TCashControlFrame {
 public:
  void Clear() { FParams.clear(); }
  void Add(const QString& Text) { FParams.append(Text); }
  void AddInt(int64_t Value) { FParams.append(QString::number(Value)); }
  // Between two quotation marks.
  void AddStr(const QString& Text) { FParams.append(u'"' + Text + u'"'); }
  // Two and three decimals, "." as the separator.
  void AddSumm(double Value);
  void AddQuantity(double Value);
  // ddmmyyyyhhnnss.
  void AddDate(DateTime Value);
  const QString& GetParam(int Index) const { return FParams.at(Index); }
  int Count() const { return static_cast<int>(FParams.size()); }

  // The checksum is the XOR of the low bytes of the UTF-16 units from the seventh to the "*": for
  // a Cyrillic letter that is not the byte that goes on the wire, as receivers expect. The frame
  // goes out as code page 866 bytes.
  QString EncodeText() const;
  QByteArray Encode() const;

 private:
  QStringList FParams;
};

// The receipt as the protocols see it, in currency units.
struct TCashReceipt {
  double FTotal = 0;
  double FDiscountAmount = 0;  // charges count negative
  bool FOpened = false;

  void Open() { *this = {0, 0, true}; }
  void Close() { *this = {}; }
  void Discount(double Amount) { FDiscountAmount += Amount; }
  void PercentDiscount(double Percents) { FDiscountAmount += FTotal * Percents / 100; }
};

}  // namespace tillon::driver
