// Any bytes, after a first byte that chooses the answer, as a POP3 server's answer to LIST (the
// byte even) or UIDL (odd). Every mail that LIST gives has a number above zero and a size that a
// fetch may take a little more than, without overflowing. UIDL is read whole or refused with its
// reason said once: what it gives is a mail per line, each number and id once, each id one word of
// printable bytes, and written out again it reads the same.
#include <QByteArray>
#include <QMap>
#include <QSet>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "addins/exchange/mail.h"

namespace {

using namespace tillon::swapora;

void List(const QByteArray& body) {
  for (const auto& [number, listed] : ReadMailboxListing(body)) {
    if (number <= 0 || listed < 0) std::abort();
    if (RetrieveLimit(listed) < listed) std::abort();
    if (!body.contains(QByteArray::number(number))) std::abort();
  }
}

void UniqueIds(const QByteArray& body) {
  int lines = 0;
  const MailLog log = [&](const QString&) { ++lines; };
  const std::optional<QMap<int, QByteArray>> ids = ReadUniqueIds(body, log);
  if (!ids) {
    if (lines != 1) std::abort();  // a refusal says why, once
    return;
  }
  if (lines != 0) std::abort();
  // A lone line break is an empty mailbox, as libcurl passes it on.
  const qsizetype breaks = body == "\r\n" || body == "\n" ? 0 : body.count('\n');
  if (ids->size() != breaks + (body.isEmpty() || body.endsWith('\n') ? 0 : 1)) std::abort();
  QSet<QByteArray> seen;
  QByteArray again;
  for (auto it = ids->cbegin(); it != ids->cend(); ++it) {
    if (it.key() <= 0 || it->isEmpty() || seen.contains(*it)) std::abort();
    for (char c : *it) {
      if (c <= ' ' || c == '\x7f') std::abort();
    }
    if (!body.contains(*it)) std::abort();
    seen.insert(*it);
    again += QByteArray::number(it.key()) + ' ' + *it + "\r\n";
  }
  if (ReadUniqueIds(again, log) != ids || lines != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray body(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  if (data[0] % 2 == 0) {
    List(body);
  } else {
    UniqueIds(body);
  }
  return 0;
}
