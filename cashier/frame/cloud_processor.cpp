#include "cashier/frame/cloud_processor.h"

#include <QUuid>

#include "cashier/frame/component_log.h"
#include "cashier/frame/hex_digests.h"
#include "platform/core/format.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"
#include "platform/storage/secrets.h"

namespace tillon::tallix {
namespace {

constexpr int kRow = 100;
constexpr int kDone = 101;
constexpr Milliseconds kStepPause = 500ms;
constexpr Milliseconds kCycle = 3600000ms;
// The most rounds of one receiving or downloading step in a cycle: an update has at most 255 parts
// (its part number is one byte), and a service that keeps answering cannot hold the worker.
constexpr int kMaxRounds = 255;
// The most that one file sent in parts may hold: each part is stored twice its size as text until
// the worker delivers it, so that a file past this is refused unread rather than filling the disk
// and the memory.
constexpr qsizetype kMostFileToSend = 64 * 1024 * 1024;

constexpr QStringView kCreates[] = {
    u"CREATE TABLE IF NOT EXISTS `files` (`id` TEXT NOT NULL, `name` TEXT NOT NULL, `part` INT NOT NULL, "
    u"`part_count` INT NOT NULL, `data` TEXT)",
    u"CREATE TABLE IF NOT EXISTS `goods` (`date` TEXT NOT NULL, `msg` TEXT NOT NULL, `tlv` TEXT NOT NULL)",
    u"CREATE TABLE IF NOT EXISTS `tickets` (`date` TEXT NOT NULL, `tlv` TEXT NOT NULL)",
    u"CREATE TABLE IF NOT EXISTS `updates` (`date` TEXT NOT NULL, `vertype` TEXT NOT NULL, `vernum` INT NOT NULL, "
    u"`part` INT NOT NULL, `part_count` INT NOT NULL, `data` TEXT)",
    u"CREATE TABLE IF NOT EXISTS `ping_info` (`id` INT NOT NULL, `data` TEXT NOT NULL, PRIMARY KEY(`id`))",
    u"CREATE TABLE IF NOT EXISTS `props` (`key` TEXT NOT NULL, `val` TEXT NOT NULL, PRIMARY KEY(`key`))",
};

void Log(int level, QStringView text) { LogMessage(level, text, kCloudCategory); }

// The database holds what the configuration sends, files included, so it and its journals are their
// owner's alone: a new one is made so before SQLite opens it, and one that an earlier version left
// open to others is closed to them.
void KeepDatabaseOwnersOnly(const QString& path) {
  try {
    if (CreateNewFile(path, {}, FileAccess::kOwnerOnly)) return;
    QString name;
    const std::unique_ptr<HeldFolder> folder = HoldFolderOfFile(path, name);
    for (const QString& each : QStringList{name, name + u"-wal", name + u"-shm", name + u"-journal"}) {
      const std::optional<HeldFolder::Entry> entry = folder->Look(each);
      if (!entry || entry->kind != HeldFolder::Entry::kFile || (entry->mode & 077) == 0) continue;
      folder->OpenFile(each).SetMode(entry->mode & 07700);
    }
  } catch (const Error& error) {
    Log(1, Format(u"initDataBase: the database cannot be kept from others: %s", error.Message()));
  }
}

QString Today() { return Now().DateText(); }

// "host" or "host:port".
void SplitHost(QString& host, uint16_t& port) {
  const qsizetype colon = host.lastIndexOf(u':');
  if (colon < 0) return;
  bool ok = false;
  const uint value = host.mid(colon + 1).toUInt(&ok);
  if (!ok || value == 0 || value > 0xFFFF) return;
  port = static_cast<uint16_t>(value);
  host.truncate(colon);
}

// Pauses in steps, so that a stop is seen at once; false when stopped.
bool Pause(Milliseconds span, std::stop_token stop) { return Sleep(span, stop) && !stop.stop_requested(); }

}  // namespace

CloudSettings CloudSettings::Load() {
  CloudSettings settings;
  const std::optional<RegistryKey> key =
      ReadRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\tillon5\\Cloud"_s);
  if (!key) return settings;
  settings.workplace_id = key->Text(u"WorkplaceId").value_or(QString()).trimmed();
  const auto secret = [&](QStringView name) {
    return QString::fromUtf8(UnsealSetting(key->Text(name).value_or(QString()).trimmed().toUtf8()));
  };
  settings.workplace_key = secret(u"WorkplaceKey");
  settings.test_pay_service_id = key->Text(u"TestPayServiceId").value_or(QString()).trimmed();
  settings.test_pay_service_key = secret(u"TestPayServiceKey");
  settings.test_service_id = key->Text(u"TestServiceId").value_or(QString()).trimmed();
  settings.test_service_key = secret(u"TestServiceKey");
  if (const std::optional<QString> host = key->Text(u"GoodsHost"); host && !host->isEmpty()) {
    settings.goods_host = *host;
    SplitHost(settings.goods_host, settings.goods_port);
  }
  if (const std::optional<QString> host = key->Text(u"StatusHost"); host && !host->isEmpty()) {
    settings.status_host = *host;
    SplitHost(settings.status_host, settings.status_port);
  }
  return settings;
}

bool CloudDatabase::Open(const QString& path) {
  if (IsOpen()) return true;
  if (sqlite_.IsEmpty()) return false;
  try {
    handle_ = sqlite_.Call(u"Open", path).ToInt();
  } catch (const Error& error) {
    Log(1, Format(u"initDataBase: Exception  %s", error.Message()));
    handle_ = -1;
  }
  if (handle_ < 0) handle_ = -1;
  return IsOpen();
}

void CloudDatabase::Close() {
  if (!IsOpen()) return;
  try {
    sqlite_.Call(u"Close", handle_);
  } catch (const Error&) {
  }
  handle_ = -1;
}

int CloudDatabase::Execute(QStringView statement, const QStringList& parameters) {
  if (sqlite_.IsEmpty()) {
    Log(1, u"ExecuteQuery: VarIsEmpty");
    return -1001;
  }
  try {
    const int prepared = sqlite_.Call(u"PrepareStatement", handle_, statement.toString()).ToInt();
    if (prepared != 0) return prepared;
    for (int i = 0; i < parameters.size(); ++i) {
      const int bound = sqlite_.Call(u"BindText", handle_, i + 1, parameters[i]).ToInt();
      if (bound != 0) return bound;
    }
    return sqlite_.Call(u"Step", handle_).ToInt();
  } catch (const Error& error) {
    Log(1, Format(u"ExecuteQuery: Exception  %s", error.Message()));
    return -1000;
  }
}

int CloudDatabase::Next() {
  try {
    return sqlite_.Call(u"Step", handle_).ToInt();
  } catch (const Error&) {
    return -1000;
  }
}

int CloudDatabase::Exec(QStringView statement) {
  if (sqlite_.IsEmpty()) return -1001;
  try {
    return sqlite_.Call(u"Exec", handle_, statement.toString()).ToInt();
  } catch (const Error&) {
    return -1000;
  }
}

QString CloudDatabase::Text(int column) { return sqlite_.Call(u"ColumnText", handle_, column).ToText(); }
int64_t CloudDatabase::Integer(int column) { return sqlite_.Call(u"ColumnInt64", handle_, column).ToInt64(); }

QString CloudDatabase::GetProp(QStringView key) {
  if (Execute(u"SELECT `val` FROM `props` WHERE (`key` = ?) LIMIT 1", {key.toString()}) != kRow) return {};
  return Text(0);
}

int64_t CloudDatabase::GetPropInt(QStringView key) {
  if (Execute(u"SELECT `val` FROM `props` WHERE (`key` = ?) LIMIT 1", {key.toString()}) != kRow) return 0;
  return Integer(0);
}

bool CloudDatabase::SetProp(QStringView key, QStringView value) {
  if (value.isEmpty()) return Execute(u"DELETE FROM `props` WHERE (`key` = ?)", {key.toString()}) == kDone;
  return Execute(u"INSERT OR REPLACE INTO `props` (`key`, `val`) VALUES (?, ?)",
                 {key.toString(), value.toString()}) == kDone;
}

int64_t CloudDatabase::TicketCount() {
  if (Execute(u"SELECT COUNT(`tlv`) FROM `tickets`") != kRow) return 0;
  bool ok = false;
  const int64_t count = Text(0).toLongLong(&ok);
  return ok ? count : 0;
}

CloudProcessor::CloudProcessor(Variant sqlite, QString components_folder, QString base_folder,
                               QString product_line, int config_version_number, CloudSettings settings)
    : sqlite_(std::move(sqlite)),
      components_folder_(std::move(components_folder)),
      base_folder_(std::move(base_folder)),
      product_line_(std::move(product_line)),
      config_version_number_(config_version_number),
      goods_(settings.goods_host, settings.goods_port),
      status_(settings.status_host, settings.status_port),
      db_(sqlite_) {
  if (!base_folder_.isEmpty() && !base_folder_.endsWith(u'/')) base_folder_ += u'/';
  if (!components_folder_.isEmpty() && !components_folder_.endsWith(u'/')) components_folder_ += u'/';
  Log(1, u"Create: " + product_line_);
  InitDatabase();
  if (db_.GetPropInt(u"update_lock") < config_version_number_) db_.SetProp(u"update_lock", u"");
  if (!db_.IsOpen()) {
    Log(1, u"reload: Error Handle is nil ");
    return;
  }
  goods_.SetDeviceId(settings.workplace_id);
  status_.SetDeviceId(settings.workplace_id);
  if (settings.workplace_id.isEmpty()) return;  // nothing to exchange without a workplace
  worker_ = std::jthread([this](std::stop_token stop) { Work(stop); });
  Log(1, u"reload: Thread start ");
}

CloudProcessor::~CloudProcessor() {
  Log(1, u"Destroy: Start ");
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
  db_.Close();
  Log(1, u"Destroy: Final ");
}

QString CloudProcessor::DatabasePath() const {
  const QString in_components = components_folder_ + kCloudDatabaseName;
  if (FileExists(in_components)) return in_components;
  const QString in_base = base_folder_ + kCloudDatabaseName;
  if (!base_folder_.isEmpty() && FileExists(in_base)) return in_base;
  return components_folder_.isEmpty() ? in_base : in_components;
}

bool CloudProcessor::InitDatabase() {
  // Without a folder the database has no place.
  if (sqlite_.IsEmpty() || (components_folder_.isEmpty() && base_folder_.isEmpty())) return false;
  if (!db_.IsOpen()) {
    const QString path = DatabasePath();
    KeepDatabaseOwnersOnly(path);
    if (!db_.Open(path)) return false;
  }
  db_.Exec(u"PRAGMA journal_mode=WAL;");
  for (QStringView create : kCreates) {
    if (db_.Execute(create) != kDone) {
      db_.Close();
      return false;
    }
  }
  if (db_.GetProp(u"version").isEmpty()) db_.SetProp(u"version", u"1");
  // Compacting renumbers the rowids that the worker holds, so it runs only while there is none.
  if (!worker_.joinable()) db_.Execute(u"vacuum");
  return true;
}

bool CloudProcessor::QueueTicket(const QByteArray& wire) {
  if (wire.size() > 0xFFFF) {
    Log(1, Format(u"QueueTicket: the message of %d bytes is too long", wire.size()));
    return false;
  }
  return db_.Execute(u"INSERT INTO `tickets` (`date`, `tlv`) VALUES (?, ?)", {Today(), BytesToHex(wire)}) ==
         kDone;
}

std::optional<TlvItem> CloudProcessor::SendNow(const QByteArray& body, std::stop_token stop) {
  try {
    return goods_.SendData(body, false, stop);
  } catch (const Error& error) {
    Log(3, u"SendTLV(II): Exception " + error.Message());
    return std::nullopt;
  }
}

std::optional<CloudProcessor::UpdateInfo> CloudProcessor::StoredUpdate() {
  if (db_.Execute(
          u"SELECT `date`, `vertype`, `vernum`, `part`, `part_count` FROM `updates` WHERE (`vertype` = ?) "
          u"ORDER BY `part` DESC LIMIT 1",
          {product_line_}) == kRow) {
    bool ok = false;
    const int64_t stamp = db_.Text(0).toLongLong(&ok);
    const auto part = static_cast<int32_t>(db_.Integer(3)), count = static_cast<int32_t>(db_.Integer(4));
    return UpdateInfo{static_cast<uint32_t>(db_.Integer(2)), part, count, part == count && part != 0,
                      ok ? DateTime::FromUnix(stamp) : DateTime()};
  }
  const int64_t lock = db_.GetPropInt(u"update_lock");
  if (lock > 0) return UpdateInfo{static_cast<uint32_t>(lock), 0, 0, false, Now()};
  return std::nullopt;
}

bool CloudProcessor::SendFile(const QString& path) {
  // The file is read beneath its folder, held once: never through a link that another account could
  // have put on the way or at its name, never a pipe or a device, and no more than a file to send may
  // hold. What is removed afterwards is that very file, or nothing.
  QString name;
  std::unique_ptr<HeldFolder> folder;
  HeldFolder::Entry read;
  QByteArray data;
  try {
    folder = HoldFolderOfFile(path, name);
    HeldFile file = folder->OpenFile(name);
    data = file.ReadAll(kMostFileToSend);
    read = file.Look();
  } catch (const Error& error) {
    Log(1, Format(u"SendFileTLV: Exception  %s", error.Message()));
    return false;
  }
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  Log(3, u"SendFileTLV: Uid " + id);
  const QString shown_name = FileNameOf(path);
  const int count = static_cast<int>((data.size() + kFilePartSize - 1) / kFilePartSize);
  const DateTime now = Now();
  const bool stored = db_.Transaction([&] {
    for (int part = 1; part <= count; ++part) {
      TlvItem ticket = TlvItem::Stlv(2860);
      ticket.AddChild(TlvItem::UnixTime(1012, now));
      ticket.AddChild(TlvItem::Ascii(1037, goods_.DeviceId()));
      ticket.AddChild(TlvItem::Ascii(2853, id));
      ticket.AddChild(TlvItem::Ascii(2854, shown_name));
      ticket.AddChild(TlvItem::Int(2855, 4, part));
      ticket.AddChild(TlvItem::Int(2856, 4, count));
      ticket.AddChild(TlvItem::Binary(2857, data.mid(qsizetype(part - 1) * kFilePartSize, kFilePartSize)));
      if (!QueueTicket(ticket)) return false;
    }
    return true;
  });
  // The source goes only once every part is safely queued. The parts go out whether or not it
  // can be removed, so the call has succeeded either way: a false here would have it sent again.
  if (!stored) return false;
  bool removed = false;
  try {
    const std::optional<HeldFolder::Entry> there = folder->Look(name);
    removed = there && there->device == read.device && there->inode == read.inode && folder->Remove(name);
  } catch (const Error&) {
  }
  if (!removed) Log(1, u"SendFileTLV: the file could not be deleted " + path);
  return true;
}

std::optional<std::pair<QString, QString>> CloudProcessor::FileInfo() {
  if (db_.Execute(u"SELECT `id`, `name` FROM `files` WHERE (`part` = `part_count`) LIMIT 1") != kRow)
    return std::nullopt;
  return std::pair{db_.Text(0), db_.Text(1)};
}

bool CloudProcessor::SaveFile(const QString& id, const QString& path) {
  if (sqlite_.IsEmpty()) {
    Log(1, u"GetFileFromTLV: Sqlite handle is Empty");
    return false;
  }
  if (FileExists(path)) {
    Log(1, u"GetFileFromTLV: not File Exists " + path);
    return false;
  }
  if (db_.Execute(u"SELECT `data`, `part`, `part_count` FROM `files` WHERE (`id` = ?) ORDER BY `part`",
                  {id}) != kRow) {
    Log(1, u"GetFileFromTLV: data empty " + id);
    return false;
  }
  QByteArray data;
  int64_t next = 1, count = 0;
  for (int step = kRow; step == kRow; step = db_.Next()) {
    const int64_t part = db_.Integer(1);
    count = db_.Integer(2);
    if (part != next) {
      if (part < next) continue;  // a part received twice is taken once
      break;
    }
    data.append(HexToBytes(db_.Text(0)));
    ++next;
  }
  if (next - 1 != count) {
    Log(1, Format(u"GetFileFromTLV: parts missing %s", id));
    return false;
  }
  // Under its name only once it is whole, so that a crash leaves no torn file that would be read,
  // and stop this one from ever being saved.
  try {
    if (!CreateNewFile(path, data)) return false;
  } catch (const std::exception& error) {
    Log(1, Format(u"GetFileFromTLV: %s", ErrorText(error)));
    return false;
  }
  Log(1, u"GetFileFromTLV: success ");
  return db_.Execute(u"DELETE FROM `files` WHERE (`id` = ?)", {id}) == kDone;
}

std::optional<TlvItem> CloudProcessor::FirstGoods() {
  if (db_.Execute(u"SELECT `tlv` FROM `goods` LIMIT 1") != kRow) return std::nullopt;
  TlvItem message = TlvItem::Stlv(2804);
  message.SetValue(HexToBytes(db_.Text(0)));
  return message;
}

bool CloudProcessor::DeleteGoods(const QString& message_id) {
  return db_.Execute(u"DELETE FROM `goods` WHERE (`msg` = ?)", {message_id}) == kDone;
}

bool CloudProcessor::SetStatus(const TlvItem& status) {
  return db_.Execute(u"INSERT OR REPLACE INTO `ping_info` (`id`, `data`) VALUES (?, ?)",
                     {u"8223"_s, BytesToHex(status.Wire())}) == kDone;
}

bool CloudProcessor::SaveUpdate(const QString& path) {
  // Whatever stood at the target goes first: a false answer leaves no file there. It is removed
  // beneath its folder, so that a folder on the way that another account made a link removes nothing
  // of the link's target.
  try {
    RemoveFile(path);
  } catch (const Error& error) {
    Log(1, Format(u"The update cannot be written: %s", error.Message()));
    return false;
  }
  if (db_.Execute(
          u"SELECT `vernum`, `part`, `part_count`, `data` FROM `updates` WHERE (`vertype` = ?) ORDER BY "
          u"`part`",
          {product_line_}) != kRow)
    return false;
  QByteArray data;
  const int64_t version = db_.Integer(0);
  int64_t next = 1, count = 0;
  for (int step = kRow; step == kRow; step = db_.Next()) {
    // Another version or a part out of turn stops the join.
    if (db_.Integer(0) != version || db_.Integer(1) != next) return false;
    count = db_.Integer(2);
    data.append(HexToBytes(db_.Text(3)));
    ++next;
  }
  if (next - 1 != count || count == 0) return false;
  // The parts go only once the file is whole on the disk.
  try {
    ReplaceFile(path, data);
  } catch (const std::exception& error) {
    Log(1, Format(u"The update cannot be written: %s", ErrorText(error)));
    return false;
  }
  if (db_.Execute(u"DELETE FROM `updates`") != kDone) return false;
  return db_.SetProp(u"update_lock", QString::number(config_version_number_));
}

void CloudProcessor::ReleaseUpdateLock() {
  if (!db_.GetProp(u"update_lock").isEmpty()) {
    db_.Execute(u"DELETE FROM `updates`");
    db_.SetProp(u"update_lock", u"");
    return;
  }
  if (db_.Execute(
          u"SELECT `date`, `vertype`, `vernum`, `part`, `part_count` FROM `updates` WHERE (`vertype` = ?) "
          u"ORDER BY `part` DESC LIMIT 1",
          {product_line_}) == kRow) {
    const int64_t part = db_.Integer(3);
    if (part > 0 && part == db_.Integer(4)) {
      db_.Execute(u"DELETE FROM `updates`");
      db_.SetProp(u"update_lock", u"");
    }
  }
}

Variant CloudProcessor::Setting(QStringView name, const Variant& value) {
  const QString key = name.toString().toLower();
  if (key == u"logdir") {
    if (value.ToText() != u"?") {
      goods_.SetLogFolder(value.ToText());
      status_.SetLogFolder(value.ToText());
    }
    return Variant(goods_.LogFolder());
  }
  if (key == u"host") return Variant(goods_.Host());
  if (key == u"port") return Variant(int32_t(goods_.Port()));
  if (key == u"ticket_qeue") return Variant(db_.TicketCount());
  return {};
}

void CloudProcessor::Work(std::stop_token stop) {
  CloudDatabase db(sqlite_);
  db.Open(DatabasePath());
  Log(1, u"Execute: Start");
  while (!stop.stop_requested()) {
    const Milliseconds next = Ticks() + kCycle;
    const int64_t type = db.GetPropInt(u"exchange_server_type");
    if (type == 1 || type == 3)
      for (int round = 0; round < kMaxRounds && ReceiveGoods(db, stop) && Pause(kStepPause, stop); ++round) {
      }
    if (type == 2 || type == 3)
      for (int round = 0; round < kMaxRounds && ReceiveFiles(db, stop) && Pause(kStepPause, stop); ++round) {
      }
    while (!stop.stop_requested() && db.TicketCount() > 0) {
      SendTicket(db, stop);
      if (!Pause(kStepPause, stop)) break;
    }
    if (stop.stop_requested()) break;
    if (const std::optional<bool> update = SendStatus(db, stop)) {
      if (!*update) {
        db.Execute(u"DELETE FROM `updates`");
      } else if (UpdateWanted(db)) {
        for (int round = 0; round < kMaxRounds && DownloadUpdate(db, stop) && Pause(kStepPause, stop);
             ++round) {
        }
      }
    }
    while (Ticks() < next && Pause(kStepPause, stop)) {
    }
  }
  Log(1, u"Execute: Finish");
}

bool CloudProcessor::SendTicket(CloudDatabase& db, std::stop_token stop) {
  while (!delivered_tickets_.empty()) {
    const QString delivered = *delivered_tickets_.begin();
    if (db.Execute(u"delete from `tickets` where `rowid` = ?", {delivered}) != kDone) {
      Log(1, u"sendTicket: Error the delivered ticket could not be deleted");
      return false;
    }
    delivered_tickets_.erase(delivered);
  }
  if (db.Execute(u"SELECT `rowid`, `tlv` FROM `tickets` LIMIT 1") != kRow) return false;
  const QString rowid = db.Text(0);
  std::optional<TlvItem> answer;
  try {
    answer = goods_.SendData(HexToBytes(db.Text(1)), false, stop);
  } catch (const Error& error) {
    Log(1, Format(u"sendTicket: Exception %s", error.Message()));
    return false;
  }
  if (!answer) {
    Log(1, u"sendTicket: Error response is nil");
    return false;
  }
  // Any whole answer delivers the ticket; its result code is not read.
  if (db.Execute(u"delete from `tickets` where `rowid` = ?", {rowid}) == kDone) return true;
  delivered_tickets_.insert(rowid);
  Log(1, u"sendTicket: Error the delivered ticket could not be deleted");
  return false;
}

bool CloudProcessor::ReceiveGoods(CloudDatabase& db, std::stop_token stop) {
  const DateTime asked = Now();
  TlvItem request = TlvItem::Stlv(2803);
  request.AddChild(TlvItem::Int(1042, 2, 0));
  request.AddChild(TlvItem::UnixTime(1012, asked));
  request.AddChild(TlvItem::Ascii(1037, goods_.DeviceId()));
  std::optional<TlvItem> answer;
  try {
    answer = goods_.SendItem(request, false, stop);
  } catch (const Error& error) {
    Log(1, Format(u"receiveGoods: Exception III  %s", error.Message()));
    return false;
  }
  if (!answer) {
    Log(3, u"receiveGoods: Response is nil");
    return false;
  }
  if (!ValidateResponse(answer, 0)) {
    Log(3, u"receiveGoods: not validate ");
    return false;
  }
  bool done = false;
  try {
    DateTime date = asked;
    for (const TlvItem& message : answer->Children()) {
      if (message.Tag() != 2804 || message.Children().empty()) continue;
      const TlvItem* id = message.Find(2600);
      const QString message_id = id ? id->Text() : QString();
      if (const TlvItem* stamp = message.Find(2601)) date = stamp->Time();
      // Only a stored message is acknowledged: the service then forgets it. A message stored
      // before, whose acknowledgement the service never got, is acknowledged again and not stored
      // twice; it does not count as new, so a service that keeps offering it ends the step.
      const int stored = db.Execute(u"SELECT 1 FROM `goods` WHERE (`msg` = ?) LIMIT 1", {message_id});
      if (stored != kRow && stored != kDone) {
        Log(1, u"receiveGoods: Exception II  the message could not be looked up");
        return done;
      }
      const bool known = stored == kRow;
      if (!known && db.Execute(u"INSERT INTO `goods` (`date`, `msg`, `tlv`) VALUES (?, ?, ?)",
                               {date.DateText(), message_id, BytesToHex(message.Value())}) != kDone) {
        Log(1, u"receiveGoods: Exception II  the message could not be stored");
        return done;
      }
      TlvItem ack = TlvItem::Stlv(2805);
      ack.AddChild(TlvItem::Int(1042, 4, 0));
      ack.AddChild(TlvItem::UnixTime(1012, Now()));
      ack.AddChild(TlvItem::Ascii(1037, goods_.DeviceId()));
      ack.AddChild(TlvItem::Ascii(2600, message_id));
      ack.AddChild(TlvItem::UnixTime(2601, date));
      try {
        goods_.SendItem(ack, false, stop);
      } catch (const Error& error) {
        Log(1, Format(u"receiveGoods: Exception I  %s", error.Message()));
        return done || !known;
      }
      if (!known) done = true;
    }
  } catch (const Error& error) {
    Log(1, Format(u"receiveGoods: Exception II  %s", error.Message()));
  }
  return done;
}

bool CloudProcessor::ReceiveFiles(CloudDatabase& db, std::stop_token stop) {
  Log(2, u"receiveFiles start ");
  TlvItem request = TlvItem::Stlv(2858);
  request.AddChild(TlvItem::UnixTime(1012, Now()));
  request.AddChild(TlvItem::Ascii(1037, goods_.DeviceId()));
  std::optional<TlvItem> answer;
  try {
    answer = goods_.SendItem(request, false, stop);
  } catch (const Error& error) {
    Log(1, Format(u"receiveFiles: Exception SendTlv  %s", error.Message()));
    return false;
  }
  if (!answer) return false;
  if (!ValidateResponse(answer, 0)) {
    Log(2, u"receiveFiles: Error validate response");
    return false;
  }
  bool done = false;
  try {
    for (const TlvItem& part : answer->Children()) {
      if (part.Tag() != 2859 || part.Children().empty()) continue;
      auto text = [&](int tag) {
        const TlvItem* i = part.Find(tag);
        return i ? i->Text() : QString();
      };
      auto number = [&](int tag) {
        const TlvItem* i = part.Find(tag);
        return i ? QString::number(i->Integer()) : u"0"_s;
      };
      const TlvItem* bytes = part.Find(2857);
      if (db.Execute(
              u"INSERT INTO `files` (`id`, `name`, `part`, `part_count`, `data`) VALUES (?, ?, ?, ?, ?)",
              {text(2853), text(2854), number(2855), number(2856),
               BytesToHex(bytes ? bytes->Bytes() : QByteArray())}) != kDone) {
        Log(1, u"receiveFiles: Exception II  the part could not be stored");
        return done;
      }
      TlvItem ack = TlvItem::Stlv(2805);
      ack.AddChild(TlvItem::Int(1042, 4, 1));
      ack.AddChild(TlvItem::UnixTime(1012, Now()));
      ack.AddChild(TlvItem::Ascii(1037, goods_.DeviceId()));
      ack.AddChild(TlvItem::Ascii(2600, text(2600)));
      try {
        goods_.SendItem(ack, false, stop);
      } catch (const Error& error) {
        Log(1, Format(u"receiveFiles: Exception I  %s", error.Message()));
        return true;
      }
      done = true;
    }
  } catch (const Error& error) {
    Log(1, Format(u"receiveFiles: Exception II  %s", error.Message()));
  }
  return done;
}

TlvItem CloudProcessor::StatusMessage(CloudDatabase& db) {
  TlvItem message = TlvItem::Stlv(8007);
  message.AddChild(TlvItem::Int(8200, 2, 1));
  message.AddChild(TlvItem::UnixTime(7000, Now()));
  TlvItem& status = message.AddChild(TlvItem::Stlv(8223));
  status.AddChild(TlvItem::Int(8219, 4, config_version_number_));
  status.AddChild(TlvItem::Ascii(8324, product_line_));
  if (db.Execute(u"SELECT `id`, `data` FROM `ping_info` WHERE (`id` = ?)", {u"8223"_s}) == kRow) {
    for (TlvItem& stored : ParseItems(HexToBytes(db.Text(1)), false, false))
      for (const TlvItem& child : stored.Children())
        if (child.Tag() != 8219 && child.Tag() != 8324) status.AddChild(child);
  }
  return message;
}

std::optional<bool> CloudProcessor::SendStatus(CloudDatabase& db, std::stop_token stop) {
  std::optional<TlvItem> answer;
  try {
    answer = status_.SendItem(StatusMessage(db), false, stop);
  } catch (const Error& error) {
    Log(1, Format(u"sendStatus: Exception  %s", error.Message()));
    return std::nullopt;
  }
  if (!answer) {
    Log(2, u"sendStatus: Error not response. ");
    return std::nullopt;
  }
  if (!ValidateResponse(answer, 0)) {
    Log(2, u"sendStatus: Error validate response. ");
    return std::nullopt;
  }
  try {
    for (const TlvItem& child : answer->Children()) {
      if (child.Tag() != 8101 || child.Children().empty()) continue;
      const TlvItem* flags = child.Find(8215);
      return flags && (flags->Integer() & 64) != 0;
    }
  } catch (const std::exception& error) {
    Log(1, Format(u"SendStatusError: Exception After Validate  %s", QString::fromUtf8(error.what())));
  }
  return std::nullopt;
}

bool CloudProcessor::UpdateWanted(CloudDatabase& db) {
  const int64_t allow = db.GetPropInt(u"update_allow");
  if ((allow != 1 && allow != 2) || !db.GetProp(u"update_lock").isEmpty()) return false;
  if (db.Execute(
          u"SELECT `date`, `vertype`, `vernum`, `part`, `part_count` FROM `updates` WHERE (`vertype` = ?) "
          u"ORDER BY `part` DESC LIMIT 1",
          {product_line_}) != kRow)
    return true;
  return db.Integer(3) < db.Integer(4);
}

bool CloudProcessor::DownloadUpdate(CloudDatabase& db, std::stop_token stop) {
  Log(1, u"downloadUpdate: Start");
  int64_t version = 0, part = 0;
  if (db.Execute(
          u"SELECT `date`, `vertype`, `vernum`, `part`, `part_count` FROM `updates` WHERE (`vertype` = ?) "
          u"ORDER BY `part` DESC LIMIT 1",
          {product_line_}) == kRow) {
    version = db.Integer(2);
    part = db.Integer(3);
    if (part == db.Integer(4)) return false;
  }
  TlvItem request = TlvItem::Stlv(8003, true);
  request.AddChild(TlvItem::Int(8219, 4, version));
  request.AddChild(TlvItem::UnixTime(7000, Now()));
  request.AddChild(TlvItem::Int(8220, 1, part + 1));
  request.AddChild(TlvItem::Ascii(8324, product_line_));
  std::optional<TlvItem> answer;
  try {
    answer = status_.SendItem(request, true, stop);
  } catch (const Error& error) {
    Log(1, Format(u"downloadUpdate: Exception  %s", error.Message()));
    return false;
  }
  if (!answer) {
    Log(1, u"downloadUpdate: Error not response");
    return false;
  }
  if (!ValidateResponse(answer, 0)) {
    Log(1, u"downloadUpdate: Error validate response");
    return false;
  }
  const TlvItem* update = answer->Find(8103);
  if (!update) return false;
  auto number = [&](int tag) {
    const TlvItem* i = update->Find(tag);
    return QString::number(i ? i->Integer() : 0);
  };
  // Only the part asked for, of the version being downloaded, is stored: another would be asked
  // for again at once, for ever, or mix two versions in one file.
  if (number(8220) != QString::number(part + 1) ||
      (version != 0 && number(8219) != QString::number(version))) {
    Log(1, Format(u"downloadUpdate: Error part %s of version %s where part %s of version %s was asked for",
                  number(8220), number(8219), QString::number(part + 1), QString::number(version)));
    return false;
  }
  const TlvItem* bytes = update->Find(8222);
  return db.Execute(
             u"INSERT INTO `updates` (`date`, `vertype`, `vernum`, `part`, `part_count`, `data`) VALUES "
             u"(?, ?, ?, ?, ?, ?)",
             {QString::number(NowUtc().ToUnix()), product_line_, number(8219), number(8220), number(8221),
              BytesToHex(bytes ? bytes->Bytes() : QByteArray())}) == kDone;
}

}  // namespace tillon::tallix
