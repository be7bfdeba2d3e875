// Authora's transaction journal "CityNetTrans.txt": the audit number (STAN) of the last request in
// its first six bytes, then one 55-byte record for each approved purchase (authorisation code and
// RRN in 20 bytes each, the amount in kopecks in 15, all left-aligned and padded with spaces), so
// that a later refund finds its purchase. No line breaks. Every change replaces the file whole and
// durably, so that a kill leaves the old journal or the new, never a mix. A purchase that cannot be
// written loses that entry; nothing is reported, since the bank approved it.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tillon::authora {

inline constexpr QStringView kJournalFileName = u"CityNetTrans.txt";

class TransactionJournal {
 public:
  void SetPath(QString path) { path_ = std::move(path); }
  const QString& Path() const { return path_; }

  // At Init: a STAN the module has already is stepped; else the journal's is stepped ("999999" goes
  // on with "000001"); without a journal the STAN is "000001" and the journal is made with "000000".
  void SetUpStan();
  // Steps the STAN before a request and stores it as the journal's first six bytes, making the
  // journal when it is missing. Raises, with the STAN unchanged, when it cannot be stored: a
  // request must not go out with a STAN that a restart would use again.
  void StepStan();
  const QByteArray& Stan() const { return stan_; }

  void Append(QByteArrayView auth_code, QByteArrayView rrn, int64_t amount) const;
  // The amount of the first purchase with both values; nothing when neither is given, or there is
  // no journal or no such purchase.
  std::optional<int64_t> Find(QByteArrayView auth_code, QByteArrayView rrn) const;

 private:
  void WriteStan(const QByteArray& stan) const;

  QString path_;
  QByteArray stan_;  // empty until the first Init
};

}  // namespace tillon::authora
