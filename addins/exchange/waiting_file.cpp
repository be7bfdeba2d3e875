#include "addins/exchange/waiting_file.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "addins/exchange/mail.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::swapora {
namespace {

// Far beyond the lines of the mails that wait: a waiting file beyond it is refused unread.
constexpr qsizetype kMostWaitingFile = 16 * 1024 * 1024;

QString WaitingName(const LocalFile& local) { return u"%"_s + local.Named(); }
QString ReceivingName(const LocalFile& local) { return WaitingName(local) + u".receiving"; }
QString ConfirmingName(const LocalFile& local) { return WaitingName(local) + u".confirming"; }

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

void WriteRecord(const HeldFolder& folder, const QString& name, const Record& record) {
  QByteArray text = QByteArray::number(record.before) + ' ' + QByteArray::number(record.after) + '\n';
  for (const QByteArray& digest : record.appended) text += kAppended + digest + '\n';
  for (const QByteArray& digest : record.held) text += kHeld + digest + '\n';
  ReplaceBeneath(folder, name, text);
}

std::optional<Record> ReadRecord(const HeldFolder& folder, const QString& name) {
  if (!folder.Look(name)) return std::nullopt;
  const QByteArray text = folder.OpenFile(name).ReadAll(kMostWaitingFile);
  QList<QByteArray> lines = text.split('\n');
  const QList<QByteArray> lengths = lines.isEmpty() ? QList<QByteArray>() : lines.takeFirst().split(' ');
  const auto damaged = [&] { return Error(u"the record "_s + folder.PathOf(name) + u" is damaged"); };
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

// The length of the file `name`, -1 when there is none. Anything but a file there raises.
int64_t LengthOf(const HeldFolder& folder, const QString& name) {
  const std::optional<HeldFolder::Entry> entry = folder.Look(name);
  if (!entry) return -1;
  if (entry->kind != HeldFolder::Entry::kFile)
    throw Error(u"\""_s + folder.PathOf(name) + u"\" is not a regular file");
  return entry->size;
}

// Puts the file `name` back to the length it had, or away when it had none.
void CutBack(const HeldFolder& folder, const QString& name, int64_t before) {
  if (before < 0) {
    folder.Remove(name, Durability::kSynced);
  } else if (LengthOf(folder, name) > before) {
    HeldFile file = folder.OpenForAppend(name);
    file.Resize(before);
    file.Sync();
  }
}

void Append(const HeldFolder& folder, const QString& name, QByteArrayView bytes) {
  HeldFile file = folder.OpenForAppend(name);
  file.Write(bytes);
  file.Sync();
  folder.Sync();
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
  const QString folder = FolderOf(local_path);
  return (folder.isEmpty() ? u"."_s : folder) + u"/%" + MailFileName(local_path);
}

QByteArray MailDigest(const QByteArray& mail) {
  return QCryptographicHash::hash(mail, QCryptographicHash::Sha256).toHex();
}

void SettleConfirmation(const LocalFile& local) {
  const HeldFolder& place = local.Place();
  // Under the turn: no record of this file is being replaced now, so a draft of one is a kill's.
  RemoveOwnDrafts(place, ReceivingName(local));
  RemoveOwnDrafts(place, ConfirmingName(local));
  const std::optional<Record> record = ReadRecord(place, ConfirmingName(local));
  if (!record) return;
  if (place.Look(WaitingName(local))) CutBack(local.Folder(), local.Name(), record->before);
  place.Remove(ConfirmingName(local), Durability::kSynced);
}

QList<QByteArray> SettleReceive(const LocalFile& local, const QList<QByteArray>& present) {
  const HeldFolder& place = local.Place();
  const std::optional<Record> record = ReadRecord(place, ReceivingName(local));
  if (!record) return {};
  QList<QByteArray> holds = record->held;
  if (LengthOf(place, WaitingName(local)) == record->after) {
    holds += record->appended;
  } else {
    CutBack(place, WaitingName(local), record->before);
  }
  // What the server deleted is settled; what it still has is in the waiting file once each.
  QList<QByteArray> unmatched = present;
  QList<QByteArray> still;
  for (const QByteArray& digest : holds) {
    if (unmatched.removeOne(digest)) still << digest;
  }
  KeepReceive(local, still);
  return still;
}

bool ReceiveUnsettled(const LocalFile& local) { return local.Place().Look(ReceivingName(local)).has_value(); }

int64_t WaitingLength(const LocalFile& local) { return LengthOf(local.Place(), WaitingName(local)); }

void AppendToWaiting(const LocalFile& local, QByteArrayView bytes) {
  Append(local.Place(), WaitingName(local), bytes);
}

void BeginReceive(const LocalFile& local, int64_t before, int64_t bytes, const QList<QByteArray>& appended,
                  const QList<QByteArray>& held) {
  WriteRecord(
      local.Place(), ReceivingName(local),
      {.before = before, .after = std::max<int64_t>(before, 0) + bytes, .appended = appended, .held = held});
}

void EndReceive(const LocalFile& local) { local.Place().Remove(ReceivingName(local), Durability::kSynced); }

void TakeBackReceive(const LocalFile& local) {
  const std::optional<Record> record = ReadRecord(local.Place(), ReceivingName(local));
  if (!record) return;
  CutBack(local.Place(), WaitingName(local), record->before);
  KeepReceive(local, record->held);
}

void KeepReceive(const LocalFile& local, const QList<QByteArray>& kept) {
  if (kept.isEmpty()) {
    EndReceive(local);
    return;
  }
  const int64_t length = WaitingLength(local);
  WriteRecord(local.Place(), ReceivingName(local), {.before = length, .after = length, .held = kept});
}

void ConfirmWaitingFile(const QString& local_path) {
  const QString waiting = WaitingFileOf(local_path);
  if (!TakeTurn(waiting)) throw Error(u"a receive is writing "_s + waiting);
  const auto end_turn = qScopeGuard([&] { EndTurn(waiting); });
  // Both the waiting file and the file it goes into are reached beneath the folders held now.
  const LocalFile local(local_path);
  const HeldFolder& place = local.Place();
  const HeldFolder& folder = local.Folder();
  if (ReceiveUnsettled(local))
    throw Error(u"the last receive into "_s + waiting + u" was cut short; the next receive settles it");
  SettleConfirmation(local);
  const QByteArray bytes = place.OpenFile(WaitingName(local)).ReadAll(kMostWaitingFile);
  const int64_t before = LengthOf(folder, local.Name());
  QByteArray added;
  if (before > 0) {
    HeldFile target = folder.OpenFile(local.Name());
    target.Seek(before - std::min<int64_t>(2, before));
    if (target.Read(2) != "\r\n") added = "\r\n";
  }
  added += bytes;
  const QString record = ConfirmingName(local);
  WriteRecord(place, record, {.before = before});
  const auto take_back = [&] {
    try {
      CutBack(folder, local.Name(), before);
      place.Remove(record, Durability::kSynced);
    } catch (const std::exception&) {
      // The record stays, and the next receive or confirmation takes the append back.
    }
  };
  try {
    Append(folder, local.Name(), added);
  } catch (const std::exception&) {
    take_back();
    throw;
  }
  try {
    if (!place.Remove(WaitingName(local))) throw Error(u"can not delete "_s + waiting);
  } catch (const std::exception&) {
    take_back();
    throw;
  }
  place.Remove(record);
}

}  // namespace tillon::swapora
