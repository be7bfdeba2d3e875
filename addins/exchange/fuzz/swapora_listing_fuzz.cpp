// Any bytes as what an FTP server sends for a listing, the first byte choosing MLSD, LIST or the
// replies to FEAT: a listing is read or refused, never taken in part, and every file that it gives
// is a plain name within the folder, of a size that its line states.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "addins/exchange/ftp_client.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::swapora;
  if (size == 0) return 0;
  const QByteArray body(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  int lines = 0;
  const LogLine log = [&](const QString&) { ++lines; };
  std::optional<std::vector<ListingEntry>> entries;
  switch (data[0] % 3) {
    case 0: entries = ReadMlsdListing(body, log); break;
    case 1: entries = ReadListListing(body, log); break;
    default: (void)OffersMlsd(body); return 0;
  }
  if (!entries && lines != 1) std::abort();  // a refusal says why, once
  if (!entries) return 0;
  if (lines != 0) std::abort();
  const QString text = QString::fromUtf8(body);
  for (const ListingEntry& entry : *entries) {
    const QString& name = entry.name;
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(QChar(0)) || name.contains(u'\n') || name.contains(u'\r'))
      std::abort();
    if (entry.size < 0 || !text.contains(name)) std::abort();
    if (!text.contains(QString::number(entry.size))) std::abort();
  }
  return 0;
}
