// Any text as the cashier's slip template (UTF-8), its placeholders' printf formats included, and
// as a decimal answer of the processing. Rendering must never crash, read past the template or
// grow the slip; a format that is not one conversion of its value's type gives nothing.
#include <cstddef>
#include <cstdint>

#include "payments/modules/loyalix/slip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::loyalix;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const SlipValues values{.cheque_total = 1234567,
                          .bonus_paid = -500,
                          .bonus_accrued = 9223372036854775807LL,
                          .bonus_written_off = -9223372036854775807LL - 1,
                          .card_balance = 42,
                          .card_number = QString::fromLatin1("7788990011223344")};
  if (const std::optional<QString> slip = RenderSlip(text, values); slip && slip->size() > text.size())
    __builtin_trap();  // the slip never grows
  (void)RenderSlip(text, SlipValues{});
  (void)DecimalKopecks(text);
  return 0;
}
