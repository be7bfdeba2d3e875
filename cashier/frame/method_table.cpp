#include "cashier/frame/method_table.h"

#include <unordered_map>

#include "cashier/frame/component.h"
#include "platform/core/text.h"

namespace tillon::tallix {
namespace {

DateTime DateOfDigits(QStringView digits) {
  const auto part = [&](qsizetype from, qsizetype size) {
    return from + size <= digits.size() ? digits.sliced(from, size).toInt() : 0;
  };
  return DateTime::Make(part(0, 4), part(4, 2), part(6, 2), part(8, 2), part(10, 2), part(12, 2));
}

Variant* Slot(int index) { return &Properties().module_slots[index]; }

template <int kIndex>
Variant* ModuleSlot() {
  return Slot(kIndex);
}

// clang-format off
const PropertyRow kProperties[] = {
    {u"таймаутопросасети", u"pingtimeout", [] { return &Properties().ping_timeout; }},
    {u"checkoperation", u"_checkoperation", ModuleSlot<0>},
    {u"modulekkm", u"_modulekkm", ModuleSlot<1>},
    {u"kkmfunctions", u"_kkmfunctions", ModuleSlot<2>},
    {u"mainformdesign", u"_mainformdesign", ModuleSlot<3>},
    {u"videocontrolfunctions", u"_videocontrolfunctions", ModuleSlot<4>},
    {u"servicefunc", u"_servicefunc", ModuleSlot<5>},
    {u"scales", u"_scales", ModuleSlot<6>},
    {u"scalefunctions", u"_scalefunctions", ModuleSlot<7>},
    {u"scannerfunctions", u"_scannerfunctions", ModuleSlot<8>},
    {u"egaisfunctions", u"_egaisfunctions", ModuleSlot<9>},
    {u"verification", u"_verification", ModuleSlot<10>},
    {u"uzbfunctions", u"_uzbfunctions", ModuleSlot<11>},
    {u"edofunctions", u"_edofunctions", ModuleSlot<12>},
    {u"ds20functions", u"_ds20functions", ModuleSlot<13>},
    {u"specialfunctions", u"_specialfunctions", ModuleSlot<14>},
    {u"logtrans", u"_logtrans", nullptr},  // the journal is fed through its method alone
    {u"имядискабазы", u"_imjadiskabazy", [] { return &Properties().disk_name; }},
    {u"epflist", u"_epflist", [] { return &Properties().epf_list; }},
};
// clang-format on

}  // namespace

Variant DefaultValue::Value() const {
  switch (kind_) {
    case Kind::kEmpty: return {};
    case Kind::kNull: return kNull;
    case Kind::kBool: return number_ != 0;
    case Kind::kInt: return number_;
    case Kind::kText: return QString();
    case Kind::kDate: return DateOfDigits(QStringView(digits_));
  }
  return {};
}

std::span<const PropertyRow> PropertyRows() { return kProperties; }

QString TransliteratedName(QStringView russian) {
  static constexpr std::u16string_view kLetters = u"абвгдежзийклмнопрстуфхцчшщыьэюя";
  static constexpr const char16_t* kLatin[] = {
      u"a", u"b", u"v", u"g", u"d", u"e",  u"zh", u"z",  u"i",  u"jj",  u"k", u"l",  u"m",  u"n",  u"o", u"p",
      u"r", u"s", u"t", u"u", u"f", u"kh", u"c",  u"ch", u"sh", u"shh", u"y", u"mz", u"eh", u"ju", u"ja"};
  QString name = QStringLiteral("_");
  for (const QChar letter : russian) {
    const size_t at = kLetters.find(letter.unicode());
    if (at == std::u16string_view::npos) {
      name += letter;
    } else {
      name += QStringView(kLatin[at]);
    }
  }
  return name;
}

QString ParameterKinds(const MethodRow& row) {
  QString kinds = row.kinds.toString();
  kinds.remove(u'&');
  return kinds;
}

const MethodRow* FindMethodRow(QStringView name) {
  for (const MethodRow& row : MethodRows()) {
    if (SameText(row.russian, name)) return &row;
  }
  for (const MethodRow& row : MethodRows()) {
    if (row.english.isEmpty() ? SameText(TransliteratedName(row.russian), name)
                              : SameText(row.english, name)) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace tillon::tallix
