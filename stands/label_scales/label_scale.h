// What stands in for label-printing scales and their makers' software: a scale with its goods
// memory, the makers' driver objects that the configuration creates, and the loader programs that
// read the goods files the component writes. Each is strict as the real one is: a driver refuses
// a member it lacks, a value of the wrong type or a call out of order, and a loader refuses a file
// whose encoding, line ends, field count or field forms are not the maker's. Nothing here shares
// a field format with the product.
#pragma once

#include <map>
#include <memory>

#include "platform/automation/member_table.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace tillon::scales_stand {

// One goods item as the scale keeps it, under the maker's own field names.
using Record = std::map<QString, Variant>;

class LabelScale {
 public:
  explicit LabelScale(QString address, int plu_capacity = 1800)
      : address(std::move(address)), plu_capacity(plu_capacity) {}

  QString address;  // dotted, as its loaders and drivers are told it
  int plu_capacity;
  // False: the scale is switched off or off the network, and every transfer to it fails.
  bool reachable = true;
  // False: the scale answers the connection but loses the data sent to it.
  bool accepts = true;
  std::map<int, Record> plus;                        // by PLU number
  std::map<int, QStringList> messages;               // label messages by number, a line each
  std::map<std::pair<int, int>, QString> resources;  // (kind, code) → value
  int clears = 0;
};

// A dotted address as drivers take it: four numbers of 0 to 255 without leading zeros.
bool CanonicalAddress(const QString& address);
// Only decimal digits, 1 to `most` of them.
bool Digits(const QString& text, int most);

enum class CodePage { kAnsi, kOem };
// The lines of a file of the code page as the makers' programs read one: each line ended by CR LF,
// the last one too. Nothing when the file is missing or a line ends otherwise; an empty file has
// no lines.
std::optional<QStringList> ReadLines(const QString& path, CodePage code_page);

// A value of a driver's property as the driver takes it; each raises the driver's refusal.
int WholeNumber(const Variant& value, QStringView what);
Currency Amount(const Variant& value, QStringView what);
QString TextOf(const Variant& value, QStringView what);

}  // namespace tillon::scales_stand
