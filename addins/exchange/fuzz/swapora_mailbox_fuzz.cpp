// Any bytes as a POP3 server's answer to LIST: every mail that it gives has a number above zero
// and a size that a fetch may take a little more than, without overflowing.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "addins/exchange/mail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::swapora;
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const auto& [number, listed] : ReadMailboxListing(body)) {
    if (number <= 0 || listed < 0) std::abort();
    if (RetrieveLimit(listed) < listed) std::abort();
    if (!body.contains(QByteArray::number(number))) std::abort();
  }
  return 0;
}
