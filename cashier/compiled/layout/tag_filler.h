// Placeholders of receipt blocks. A block of the receipt template holds tags such as
// "<СуммаСкидки>"; a block builder lists, once, which tag takes which value in which format, and
// the filler replaces them in that order, every occurrence of each. The order is the contract: a
// value put in may itself hold a later tag, which is then replaced too, so the rows are never a
// map. Every value is asked for and formatted whether or not its tag occurs, as the configuration
// sees the calls.
//
//   constexpr TagRow<Entry> kRows[] = {
//       {u"<ТекстДляЧека>", [](const Entry& e) { return e.Get(u"dText"); }},
//       {u"<СуммаСкидки>", [](const Entry& e) { return e.Get(u"dSum"); }, kMoneyFormat},
//   };
//   text += FillTags(block, kRows, entry);
#pragma once

#include <span>

#include "cashier/runtime/library.h"

namespace tillon::cashier {

// The 1C format strings of the receipt texts, passed to the configuration's глФормат unchanged.
inline constexpr QStringView kMoneyFormat = u"ЧДЦ=2; ЧРД=.; ЧН=0.00; ЧГ=";
inline constexpr QStringView kCodeFormat = u"ЧДЦ=0; ЧН=0; ЧГ=";
inline constexpr QStringView kFlagFormat = u"БЛ=Ложь; БИ=Истина";

// The configuration's глФормат of a value.
QString FormatValue1C(const Value& value, QStringView format);
// "Истина" or "Ложь", as receipt texts write a flag that the component decides itself.
QString FlagText(bool flag);

// Replaces every `tag` in `text` by `value`, or by the value through глФормат with `format`.
inline void PutTag(QString& text, QStringView tag, const QString& value) {
  text = GenStrReplace(text, tag.toString(), value);
}
inline void PutTag(QString& text, QStringView tag, const Value& value, QStringView format) {
  PutTag(text, tag, FormatValue1C(value, format));
}

// Puts outside text (a scanned code, a card's track, the customer's own data) in for every `tag`:
// it can never open a condition block, and inside a template's condition it stands as a text
// literal, so the configuration compares it and never evaluates it.
void PutOutside(QString& text, QStringView tag, const Value& value);

// One placeholder: `tag` takes the value that `value` gives, as text through глФормат with
// `format` when one is named, else by 1C's Строка; `outside` text goes in through PutOutside.
template <class Context>
struct TagRow {
  QStringView tag;
  Value (*value)(const Context& context);
  QStringView format = {};
  bool outside = false;
};

template <class Context>
QString FillTags(QString block, std::span<const TagRow<Context>> rows, const Context& context) {
  for (const TagRow<Context>& row : rows) {
    const Value value = row.value(context);
    if (row.outside) {
      PutOutside(block, row.tag, value);
      continue;
    }
    const QString text = row.format.isEmpty() ? GenString(value) : FormatValue1C(value, row.format);
    block = GenStrReplace(block, row.tag.toString(), text);
  }
  return block;
}

template <class Context, size_t N>
QString FillTags(const QString& block, const TagRow<Context> (&rows)[N], const Context& context) {
  return FillTags(block, std::span<const TagRow<Context>>(rows), context);
}

}  // namespace tillon::cashier
