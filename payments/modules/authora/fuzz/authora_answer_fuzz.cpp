// Any bytes as the elements of the authorisation host's approved answer (split at 0x1F into the
// message type and the data elements 2, 3 ...) and as a day-close list. Making the receipt and the
// report must never crash or read past them.
#include <cstddef>
#include <cstdint>

#include "payments/modules/authora/receipt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::authora;
  if (size == 0) return 0;
  const QByteArray text(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  AnswerElements answer;
  const QList<QByteArray> elements = text.split('\x1f');
  for (qsizetype i = 0; i < elements.size() && i < static_cast<qsizetype>(answer.size()); ++i)
    answer[i] = elements[i];
  CTerminalSettings settings;
  settings.PrintCloseDay = data[0] % 3;
  settings.Width = data[0] % 64;
  (void)MakeReceipt(answer, static_cast<int8_t>(data[0]) * 1000, settings);
  (void)DayCloseReport(text, settings);
  return 0;
}
