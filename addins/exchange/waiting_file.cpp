#include "addins/exchange/waiting_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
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

// A record: on its first line the length that the changed file had, -1 when there was none, and
// for a receive, after a space, the length that its append makes; then a line for each mail:
// "appended" and its digest for a mail that the append adds, "held" and its digest for one that the
// file held before it. It is replaced whole, so it is never read in part.
struct Record {
  int64_t before = -1;
  int64_t after = -1;
  QList<QByteArray> appended;
  QList<QByteArray> held;
};

constexpr char kAppended[] = "appended ";
constexpr char kHeld[] = "held ";

void WriteRecord(const QString& path, const Record& record) {
  QByteArray text = QByteArray::number(record.before) + ' ' + QByteArray::number(record.after) + '\n';
  for (const QByteArray& digest : record.appended) text += kAppended + digest + '\n';
  for (const QByteArray& digest : record.held) text += kHeld + digest + '\n';
  ReplaceFile(path, text);
}

std::optional<Record> ReadRecord(const QString& path) {
  const std::optional<QByteArray> text = TryReadFile(path);
  if (!text) return std::nullopt;
  QList<QByteArray> lines = text->split('\n');
  const QList<QByteArray> lengths = lines.isEmpty() ? QList<QByteArray>() : lines.takeFirst().split(' ');
  const auto damaged = [&] { return Error(u"the record "_s + path + u" is damaged"); };
  if (lengths.size() != 1 && lengths.size() != 2) throw damaged();
  bool before_ok = false;
  bool after_ok = lengths.size() == 1;  // a confirmation's record may give the length before alone
  Record record{.before = lengths[0].toLongLong(&before_ok),
                .after = after_ok ? -1 : lengths[1].toLongLong(&after_ok)};
  if (!before_ok || !after_ok || record.before < -1 || record.after < -1) throw damaged();
  for (const QByteArray& line : lines) {
    if (line.startsWith(kAppended)) {
      record.appended << line.mid(sizeof kAppended - 1);
    } else if (line.startsWith(kHeld)) {
      record.held << line.mid(sizeof kHeld - 1);
    } else if (!line.isEmpty()) {
      throw damaged();
    }
  }
  return record;
}

// The length of `path`, -1 when there is none.
int64_t LengthOf(const QString& path) { return FileExists(path) ? FileSize(path) : -1; }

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

QList<QByteArray> SettleReceive(const QString& local_path, const QList<QByteArray>& present) {
  const std::optional<Record> record = ReadRecord(ReceivingOf(local_path));
  if (!record) return {};
  const QString waiting = WaitingFileOf(local_path);
  QList<QByteArray> holds = record->held;
  if (LengthOf(waiting) == record->after) {
    holds += record->appended;
  } else {
    CutBack(waiting, record->before);
  }
  // What the server deleted is settled; what it still has is in the waiting file once each.
  QList<QByteArray> unmatched = present;
  QList<QByteArray> still;
  for (const QByteArray& digest : holds) {
    if (unmatched.removeOne(digest)) still << digest;
  }
  KeepReceive(local_path, still);
  return still;
}

bool ReceiveUnsettled(const QString& local_path) { return FileExists(ReceivingOf(local_path)); }

void BeginReceive(const QString& local_path, int64_t before, int64_t bytes, const QList<QByteArray>& appended,
                  const QList<QByteArray>& held) {
  WriteRecord(
      ReceivingOf(local_path),
      {.before = before, .after = std::max<int64_t>(before, 0) + bytes, .appended = appended, .held = held});
}

void EndReceive(const QString& local_path) { RemoveFile(ReceivingOf(local_path)); }

void TakeBackReceive(const QString& local_path) {
  const std::optional<Record> record = ReadRecord(ReceivingOf(local_path));
  if (!record) return;
  CutBack(WaitingFileOf(local_path), record->before);
  KeepReceive(local_path, record->held);
}

void KeepReceive(const QString& local_path, const QList<QByteArray>& kept) {
  if (kept.isEmpty()) {
    EndReceive(local_path);
    return;
  }
  const int64_t length = LengthOf(WaitingFileOf(local_path));
  WriteRecord(ReceivingOf(local_path), {.before = length, .after = length, .held = kept});
}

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
  WriteRecord(record_path, {.before = before});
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
