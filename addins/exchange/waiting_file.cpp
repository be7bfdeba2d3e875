#include "addins/exchange/waiting_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <condition_variable>
#include <mutex>

#include "addins/exchange/mail.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"

namespace tillon::swapora {
namespace {

QString ReceivingOf(const QString& local_path) { return WaitingFileOf(local_path) + u".receiving"; }
QString ConfirmingOf(const QString& local_path) { return WaitingFileOf(local_path) + u".confirming"; }

// A record: the length that the changed file had, -1 when there was none, on the first line, and
// then the digests of the mails, a line each. It is replaced whole, so it is never read in part.
struct Record {
  int64_t before = -1;
  QList<QByteArray> digests;
};

void WriteRecord(const QString& path, const Record& record) {
  QByteArray text = QByteArray::number(record.before) + '\n';
  for (const QByteArray& digest : record.digests) text += digest + '\n';
  ReplaceFile(path, text);
}

std::optional<Record> ReadRecord(const QString& path) {
  const std::optional<QByteArray> text = TryReadFile(path);
  if (!text) return std::nullopt;
  QList<QByteArray> lines = text->split('\n');
  bool ok = false;
  Record record{.before = lines.isEmpty() ? -1 : lines.takeFirst().toLongLong(&ok)};
  if (!ok || record.before < -1) throw Error(u"the record "_s + path + u" is damaged");
  for (const QByteArray& line : lines) {
    if (!line.isEmpty()) record.digests << line;
  }
  return record;
}

// Puts `path` back to the length it had, or away when it had none.
void CutBack(const QString& path, int64_t before) {
  if (before < 0) {
    RemoveFile(path);
  } else if (FileExists(path) && FileSize(path) > before) {
    TruncateFile(path, before);
  }
}

// The waiting files whose turn is taken.
std::mutex turns_mutex;
std::condition_variable turn_ended;
QSet<QString> taken_turns;

// Takes the turn on `waiting` when no one has it.
bool TakeTurn(const QString& waiting) {
  const std::lock_guard lock(turns_mutex);
  if (taken_turns.contains(waiting)) return false;
  taken_turns.insert(waiting);
  return true;
}

void EndTurn(const QString& waiting) {
  {
    const std::lock_guard lock(turns_mutex);
    taken_turns.remove(waiting);
  }
  turn_ended.notify_all();
}

}  // namespace

WaitingFileTurn::WaitingFileTurn(const QString& local_path) : waiting_(WaitingFileOf(local_path)) {
  std::unique_lock lock(turns_mutex);
  turn_ended.wait(lock, [&] { return !taken_turns.contains(waiting_); });
  taken_turns.insert(waiting_);
}

WaitingFileTurn::~WaitingFileTurn() { EndTurn(waiting_); }

QString WaitingFileOf(const QString& local_path) {
  return QFileInfo(local_path).path() + u"/%" + MailFileName(local_path);
}

QByteArray MailDigest(const QByteArray& mail) {
  return QCryptographicHash::hash(mail, QCryptographicHash::Sha256).toHex();
}

void SettleConfirmation(const QString& local_path) {
  const QString record_path = ConfirmingOf(local_path);
  const std::optional<Record> record = ReadRecord(record_path);
  if (!record) return;
  if (FileExists(WaitingFileOf(local_path))) CutBack(local_path, record->before);
  RemoveFile(record_path);
}

void SettleReceive(const QString& local_path, const QSet<QByteArray>& present) {
  const QString record_path = ReceivingOf(local_path);
  const std::optional<Record> record = ReadRecord(record_path);
  if (!record) return;
  const bool kept = std::ranges::any_of(record->digests,
                                        [&](const QByteArray& digest) { return present.contains(digest); });
  if (kept) CutBack(WaitingFileOf(local_path), record->before);
  RemoveFile(record_path);
}

bool ReceiveUnsettled(const QString& local_path) { return FileExists(ReceivingOf(local_path)); }

void BeginReceive(const QString& local_path, int64_t before, const QList<QByteArray>& digests) {
  WriteRecord(ReceivingOf(local_path), {before, digests});
}

void EndReceive(const QString& local_path) { RemoveFile(ReceivingOf(local_path)); }

void ConfirmWaitingFile(const QString& local_path) {
  const QString waiting = WaitingFileOf(local_path);
  if (!TakeTurn(waiting)) throw Error(u"a receive is writing "_s + waiting);
  const auto end_turn = qScopeGuard([&] { EndTurn(waiting); });
  if (ReceiveUnsettled(local_path))
    throw Error(u"the last receive into "_s + waiting + u" was cut short; the next receive settles it");
  SettleConfirmation(local_path);
  QFile source(waiting);
  if (!source.open(QIODevice::ReadOnly)) throw Error(source.errorString());
  const QByteArray bytes = source.readAll();
  if (source.error() != QFileDevice::NoError) throw Error(source.errorString());
  source.close();
  const bool existed = QFile::exists(local_path);
  int64_t before = -1;
  QByteArray added;
  if (existed) {
    QFile target(local_path);
    if (!target.open(QIODevice::ReadOnly)) throw Error(target.errorString());
    before = target.size();
    if (before > 0 && (!target.seek(before - std::min<int64_t>(2, before)) || target.read(2) != "\r\n"))
      added = "\r\n";
  }
  added += bytes;
  const QString record_path = ConfirmingOf(local_path);
  WriteRecord(record_path, {before, {}});
  const auto take_back = [&] {
    try {
      CutBack(local_path, before);
      RemoveFile(record_path);
    } catch (const std::exception&) {
      // The record stays, and the next receive or confirmation takes the append back.
    }
  };
  try {
    AppendToFile(local_path, added, Durability::kSynced);
  } catch (const std::exception&) {
    take_back();
    throw;
  }
  if (!QFile::remove(waiting)) {
    take_back();
    throw Error(u"can not delete "_s + waiting);
  }
  RemoveFile(record_path);
}

}  // namespace tillon::swapora
