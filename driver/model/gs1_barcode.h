// Marking codes in their readable GS1 form, each application identifier in parentheses:
// (01)04600000000000(21)ABC. Nothing is checked against the list of identifiers.
#pragma once

#include <QString>
#include <vector>

namespace tillon::driver {

struct TGS1Token {
  QString id;
  QString Data;
};

class TGS1Tokens {
 public:
  void Decode(QStringView text);
  int Count() const { return static_cast<int>(items_.size()); }
  const TGS1Token& GetItem(int index) const { return items_.at(static_cast<size_t>(index)); }
  // The first token with exactly that identifier, or null.
  const TGS1Token* ItemByID(QStringView id) const;

 private:
  std::vector<TGS1Token> items_;
};

struct TGS1Barcode {
  QString GTIN;
  QString Serial;
};

// Raises "Тег %s не найден" for the first of GTIN(01) and SerialNumber(21) that is missing.
TGS1Barcode DecodeGS1(QStringView text);

}  // namespace tillon::driver
