// Any bytes as the bank's tagged receipt text and the fields of an approved answer, and as a
// day-close list. Merging them into the module's receipt must never crash or read past them.
#include <cstddef>
#include <cstdint>

#include "payments/modules/procomo/receipt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::procomo;
  if (size == 0) return 0;
  const QByteArray text(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  const int width = data[0] % 64;
  (void)BankText(text, width);
  // The answer's fields cut from the input at the first bytes' positions.
  const QList<QByteArray> fields = text.split('\x1f');
  const auto field = [&](qsizetype i) { return i < fields.size() ? fields[i] : QByteArray(); };
  const ApprovedAnswer answer{.date = field(0),
                              .operation = data[0] % 8,
                              .card = field(1),
                              .auth_code = field(2),
                              .rrn = field(3),
                              .bank_text = field(4),
                              .amount = field(5),
                              .pin_flag = data[0] & 1};
  CTerminalSettings settings;
  (void)MakeReceipt(answer, settings);
  (void)DayCloseReport(text, settings);
  return 0;
}
