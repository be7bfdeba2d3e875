// Any text as a receipt template or a block of it, as the configuration hands it in: its sections
// found, its condition blocks resolved, its KKM string and its easy string read into print arrays
// (the first byte chooses; the rest is UTF-8). Nothing may crash, hang or read past the text; a
// condition the registration form does not know raises Error, as it does at the till.
#include <cstddef>
#include <cstdint>

#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/template_sections.h"
#include "platform/core/error.h"
#include "stands/onec/stand.h"

namespace {

const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "language": {"250": "Ошибка в строке: %п1"},
  "form": {"условия": {"Да": true, "Нет": false, "ЕстьКарта": true}}
})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::cashier;
  static const std::shared_ptr<onec::Stand> stand = [] {
    auto made = onec::Stand::FromJson(kShop);
    SetConnection(Value(made->Connection()));
    return made;
  }();
  if (size == 0) return 0;
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  try {
    switch (data[0] % 4) {
      case 0: {
        Value array = convertkkmstringtoptintarray(text);
        clearprintarray(array);
        break;
      }
      case 1: (void)converteasystringtoprintarray(text, data[0] & 4); break;
      case 2: (void)findcondition(text); break;
      default:
        for (const QString& name : {u"check"_s, u"top_block"_s, u"buttom_block"_s})
          (void)gettxtmodelpath(text, name, {}, {});
        break;
    }
  } catch (const Error&) {
  }
  return 0;
}
