// Any bytes as the processing host's answer to each of its requests (the first byte chooses which),
// and as an entry of a payment template. Reading must never crash or read past the text.
#include <cstddef>
#include <cstdint>

#include "payments/modules/servora/packets.h"
#include "payments/modules/servora/pay_logic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::servora;
  if (size == 0) return 0;
  const QByteArray text(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  BalanceAnswer balance;
  ServiceList services;
  CheckAnswer check;
  ResultAnswer result;
  PayAnswer pay;
  TemplateEntry entry;
  switch (data[0] % 10) {
    case 0: (void)ParseBalance(text, balance); break;
    case 1: (void)ParseServices(text, services); break;
    case 2: (void)ParseCheck(text, check); break;
    case 3: (void)ParseCreditSelect(text, result); break;
    case 4: (void)ParseClientReg(text, result); break;
    case 5: (void)ParseCheckParams(text, result); break;
    case 6: (void)ParseTemplateReg(text, result); break;
    case 7: (void)ParsePay(text, pay); break;
    case 8: (void)ParseApprove(text, pay); break;
    default: ParseTemplateEntry(text, entry); break;
  }
  return 0;
}
