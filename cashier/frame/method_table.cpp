/*
 * Holds the table of properties and the lookup of methods by name. A property row pairs two names
 * with a function that yields the address of its variable, so reading and writing act on the live
 * value. Methods are found in MethodRows() by their Russian name first, then by the English one
 * or, where that is empty, by a transliteration made on the spot.
 */
#include "cashier/frame/method_table.h"

#include <unordered_map>

#include "cashier/frame/component.h"
#include "cashier/runtime/library.h"
#include "cashier/runtime/module_variables.h"
#include "platform/core/text.h"

namespace tillon::tallix {
namespace {

// The member is a template argument, so each instantiation is a plain function without captures
// and fits the same row field as the lambda for the ping timeout.
template <cashier::Value cashier::ModuleVariants::*kVariable>
Variant* ModuleSlot() {
  // The address points into the shared module variables, so a value stored through it is seen by
  // the compiled code that reads the same variable.
  return &(cashier::Modules().*kVariable);
}

// clang-format off
const PropertyRow kProperties[] = {
    {u"таймаутопросасети", u"pingtimeout", [] { return &Properties().ping_timeout; }},
    {u"checkoperation", u"_checkoperation", ModuleSlot<&cashier::ModuleVariants::checkoperation>},
    {u"modulekkm", u"_modulekkm", ModuleSlot<&cashier::ModuleVariants::modulekkm>},
    {u"kkmfunctions", u"_kkmfunctions", ModuleSlot<&cashier::ModuleVariants::kkmfunctions>},
    {u"mainformdesign", u"_mainformdesign", ModuleSlot<&cashier::ModuleVariants::mainformdesign>},
    {u"videocontrolfunctions", u"_videocontrolfunctions", ModuleSlot<&cashier::ModuleVariants::videocontrolfunctions>},
    {u"servicefunc", u"_servicefunc", ModuleSlot<&cashier::ModuleVariants::servicefunc>},
    {u"scales", u"_scales", ModuleSlot<&cashier::ModuleVariants::scales>},
    {u"scalefunctions", u"_scalefunctions", ModuleSlot<&cashier::ModuleVariants::scalefunctions>},
    {u"scannerfunctions", u"_scannerfunctions", ModuleSlot<&cashier::ModuleVariants::scannerfunctions>},
    {u"egaisfunctions", u"_egaisfunctions", ModuleSlot<&cashier::ModuleVariants::egaisfunctions>},
    {u"verification", u"_verification", ModuleSlot<&cashier::ModuleVariants::verification>},
    {u"uzbfunctions", u"_uzbfunctions", ModuleSlot<&cashier::ModuleVariants::uzbfunctions>},
    {u"edofunctions", u"_edofunctions", ModuleSlot<&cashier::ModuleVariants::edofunctions>},
    {u"ds20functions", u"_ds20functions", ModuleSlot<&cashier::ModuleVariants::ds20functions>},
    {u"specialfunctions", u"_specialfunctions", ModuleSlot<&cashier::ModuleVariants::specialfunctions>},
    {u"logtrans", u"_logtrans", nullptr},  // the journal is fed through its method alone
    {u"имядискабазы", u"_imjadiskabazy", ModuleSlot<&cashier::ModuleVariants::имядискабазы>},
    {u"epflist", u"_epflist", ModuleSlot<&cashier::ModuleVariants::epflist>},
};
// clang-format on

}  // namespace

// Builds the value from the stored kind: the number serves both kBool, where any value but 0 is
// true, and kInt, while the digits are used for kDate alone. kEmpty and kNull stay distinct, as
// methods such as LoadExternalProcessingMethod test for Null.
Variant DefaultValue::Value() const {
  switch (kind_) {
    case Kind::kEmpty: return {};
    case Kind::kNull: return kNull;
    case Kind::kBool: return number_ != 0;
    case Kind::kInt: return number_;
    case Kind::kText: return QString();
    case Kind::kDate: return cashier::GenTextToDate(QStringView(digits_).toString());
  }
  return {};
}

// The logtrans row has a null function, so a reader of the rows must test for that before calling
// it.
std::span<const PropertyRow> PropertyRows() { return kProperties; }

// Builds an underscore followed by the letters' Latin forms: имядискабазы gives _imjadiskabazy.
// The two tables run in parallel, so a letter added to one needs its counterpart at the same index
// in the other.
QString TransliteratedName(QStringView russian) {
  static constexpr std::u16string_view kLetters = u"абвгдежзийклмнопрстуфхцчшщыьэюя";
  static constexpr const char16_t* kLatin[] = {
      u"a", u"b", u"v", u"g", u"d", u"e",  u"zh", u"z",  u"i",  u"jj",  u"k", u"l",  u"m",  u"n",  u"o", u"p",
      u"r", u"s", u"t", u"u", u"f", u"kh", u"c",  u"ch", u"sh", u"shh", u"y", u"mz", u"eh", u"ju", u"ja"};
  QString name = QStringLiteral("_");
  for (const QChar letter : russian) {
    const size_t at = kLetters.find(letter.unicode());
    if (at == std::u16string_view::npos) {
      // A character outside the table, such as a digit or a Latin letter, is kept as it is.
      name += letter;
    } else {
      name += QStringView(kLatin[at]);
    }
  }
  return name;
}

// Strips the & marks from the row's kinds, leaving the other characters in their order.
QString ParameterKinds(const MethodRow& row) {
  QString kinds = row.kinds.toString();
  kinds.remove(u'&');
  return kinds;
}

// Returns null when no row matches, so the caller has to check.
const MethodRow* FindMethodRow(QStringView name) {
  for (const MethodRow& row : MethodRows()) {
    if (SameText(row.russian, name)) return &row;
  }
  // The second pass starts only after no Russian name matched in the whole table, so a Russian
  // name in a late row wins over an English one in an early row. A row with an English name is not
  // reachable by its transliteration.
  for (const MethodRow& row : MethodRows()) {
    if (row.english.isEmpty() ? SameText(TransliteratedName(row.russian), name)
                              : SameText(row.english, name)) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace tillon::tallix
