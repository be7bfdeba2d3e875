// Any text as a scanned code (UTF-8, 0x1D as the group separator): parsed by the configuration's
// identifier description and an override table, its separators put back, its barcode kind told.
// Nothing may crash, hang or read past the code; what the configuration refuses raises Error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "cashier/compiled/marking/gs1.h"
#include "cashier/runtime/module_variables.h"
#include "platform/core/error.h"
#include "stands/onec/overrides.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"идентификаторместаосуществлениядеятельности": "00000000-0007", "дополнятьштрихкод": false},
  "session": {"linux": true, "тиллон5управляемыеформы": true, "режимотладки": false}
})";

// The stand's global context with the marking functions that the configuration gives.
std::shared_ptr<onec::Overrides> NewConfiguration(const Variant& stand_global) {
  auto config = std::make_shared<onec::Overrides>(stand_global);
  // Twenty characters, "RU-" in front and a dash at index 9, as in "RU-430302-AAA1234567". The
  // length is tested first, so indexing the dash cannot run past a shorter code.
  config->Add(u"общэтокизмеховогоизделия"_s, [](Args a) {
    const QString code = a[0].ToText();
    return Variant(code.size() == 20 && code.startsWith(u"RU-") && code[9] == u'-');
  });
  config->Add(u"этотехническийкм"_s, [](Args) { return Variant(false); });
  // An empty text answers '?', which keeps text[0] from being read when there is no character.
  // Characters above 127 answer '?' as well.
  config->Add(u"strtoansi"_s, [](Args a) {
    const QString text = a[0].ToText();
    return Variant(text.isEmpty() || text[0].unicode() > 127 ? int('?') : int(text[0].unicode()));
  });
  config->Add(u"dectohex"_s, [](Args a) {
    // A text that is no number counts as 0. The padding only widens: 15 at width 2 gives "0F",
    // while a longer result keeps all its digits.
    const qlonglong n = a[0].IsText() ? a[0].ToText().toLongLong() : a[0].ToInt64();
    return Variant(QString::number(n, 16).toUpper().rightJustified(a[1].ToInt(), u'0'));
  });
  config->Add(u"глвозвестивстепень"_s,
              [](Args a) { return Variant(std::pow(a[0].ToDouble(), a[1].ToDouble())); });
  config->Add(u"общдата"_s, [](Args a) {
    // Reads "dd.mm.yy" by position, the order convertvalueai builds, so "01.12.25" is 1 December
    // 2025. A time after the date is ignored.
    const QString t = a[0].ToText();
    return Variant(DateTime::Make(t.mid(6, 2).toInt() + 2000, t.mid(3, 2).toInt(), t.left(2).toInt()));
  });
  return config;
}

// A `point` above 0 means that one digit after the identifier tells the number of decimals.
// `data_type` is the number convertvalueai switches on.
struct Element {
  const char16_t* ai;
  int point, max_length, min_length, data_type;
};

// "94" carries type 9, which convertvalueai does not know, so an element that fits by length and
// is still refused can be reached too.
const Element kDescription[] = {
    {u"00", 0, 18, 18, 0}, {u"01", 0, 14, 14, 1}, {u"02", 0, 14, 14, 1}, {u"10", 0, 20, 1, 0},
    {u"17", 0, 6, 6, 2},   {u"21", 0, 20, 1, 0},  {u"310", 1, 6, 6, 1},  {u"8005", 0, 6, 6, 1},
    {u"91", 0, 90, 1, 0},  {u"92", 0, 90, 1, 0},  {u"93", 0, 90, 1, 0},  {u"94", 0, 4, 4, 9},
};
// Exact lengths let a code without separators be split: seven characters after "21", then four
// after "93".
const Element kOverride[] = {{u"21", 0, 7, 7, 0}, {u"93", 0, 4, 4, 0}};

template <size_t N>
Value Table(const Element (&elements)[N]) {
  const Value table = NewObject(u"таблицазначений");
  for (const QStringView column : {u"AI", u"name", u"point", u"maxlength", u"minlength", u"datatype"})
    table.Call(u"колонки").Call(u"добавить", column);
  for (const Element& e : elements) {
    const Value row = table.Call(u"добавить");
    row.Set(u"AI", QString::fromUtf16(e.ai));
    row.Set(u"name", QString::fromUtf16(e.ai));
    row.Set(u"point", e.point);
    row.Set(u"maxlength", e.max_length);
    row.Set(u"minlength", e.min_length);
    row.Set(u"datatype", e.data_type);
  }
  return table;
}

// The stand comes from its member initializer, so it exists before the constructor body asks it
// for its global context. The two tables go into the shop's settings, where the parser's data
// module finds them.
struct Till {
  Till() {
    config = NewConfiguration(stand->Global());
    SetConnection(Value(ObjectPtr(std::make_shared<onec::ConnectionTo>(config))));
    const Value settings(Variant(stand->GetShop().settings));
    settings.Call(u"вставить", u"получитьтаблицуописанияип", Table(kDescription));
    const Value overrides = NewObject(u"массив");
    overrides.Call(u"добавить", Table(kOverride));
    settings.Call(u"вставить", u"получитьмассивтаблицпереопределенияописанияип", overrides);
  }
  std::shared_ptr<onec::Stand> stand = onec::Stand::FromJson(kShop);
  std::shared_ptr<onec::Overrides> config;
};

}  // namespace
}  // namespace tillon::cashier

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::cashier;
  // Built at the first input and kept for the rest of the process, so all inputs share one
  // configuration.
  static Till till;
  // The explicit length keeps zero bytes inside the code instead of ending it there.
  const QString code = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Only Error counts as a refusal; another exception leaves the function and stops the run. An
  // Error in one call also skips the calls after it for that input.
  try {
    (void)parsegs1(code);
    (void)adddelimitermc(code);
    (void)getbarcodetype_стр(Value(code), Value());
  } catch (const Error&) {
  }
  return 0;
}
