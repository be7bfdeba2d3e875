// The cloud exchange: what the workplace receives from the maker's services and what it still has
// to send lie in one database on the shared SQLite object, and a worker delivers the ticket queue,
// fetches goods and files, reports the status and downloads updates once an hour.
#pragma once

#include <set>

#include <QString>
#include <optional>
#include <stop_token>
#include <thread>

#include "cashier/frame/cloud_protocol.h"
#include "platform/automation/variant.h"

namespace tillon::tallix {

inline constexpr QStringView kCloudDatabaseName = u"cloud1c.sqlite";
inline constexpr int kFilePartSize = 65000;

// The installation's settings, under SOFTWARE\KorvelT\tillon5\Cloud of the current user. A host
// may carry its port as "host:port".
struct CloudSettings {
  QString workplace_id;   // none: the worker idles
  QString workplace_key;  // hexadecimal; signs the token parameters of the maker's services
  // The debug identifiers and keys that the token parameters take when the cashier asks for a
  // hashed token in debug mode: one pair for the payment service, one for the other services.
  QString test_pay_service_id;
  QString test_pay_service_key;
  QString test_service_id;
  QString test_service_key;
  QString goods_host = u"goods.cloud.tillon.local"_s;
  uint16_t goods_port = 4950;
  QString status_host = u"status.cloud.tillon.local"_s;
  uint16_t status_port = 4243;

  static CloudSettings Load();
};

// One connection of the SQLite object. Every parameter is bound as text.
class CloudDatabase {
 public:
  explicit CloudDatabase(Variant sqlite) : sqlite_(std::move(sqlite)) {}
  ~CloudDatabase() { Close(); }
  CloudDatabase(const CloudDatabase&) = delete;
  CloudDatabase& operator=(const CloudDatabase&) = delete;

  bool Open(const QString& path);
  void Close();
  bool IsOpen() const { return handle_ >= 0; }

  // The step code: 100 a row is ready, 101 done; anything else failed.
  int Execute(QStringView statement, const QStringList& parameters = {});
  int Next();  // the step code of the statement's next row
  int Exec(QStringView statement);
  QString Text(int column);
  int64_t Integer(int column);

  QString GetProp(QStringView key);
  int64_t GetPropInt(QStringView key);
  bool SetProp(QStringView key, QStringView value);
  int64_t TicketCount();

  // Runs `work` in one transaction, kept only when it answers true.
  template <class Work>
  bool Transaction(Work&& work) {
    if (Exec(u"BEGIN IMMEDIATE") != 0) return false;
    bool kept = false;
    try {
      kept = work();
    } catch (...) {
      Exec(u"ROLLBACK");
      throw;
    }
    if (kept && Exec(u"COMMIT") == 0) return true;
    Exec(u"ROLLBACK");
    return false;
  }

 private:
  Variant sqlite_;
  int handle_ = -1;
};

class CloudProcessor {
 public:
  // Opens the database and, with a workplace identifier, starts the worker.
  CloudProcessor(Variant sqlite, QString components_folder, QString base_folder, QString product_line,
                 int config_version_number, CloudSettings settings);
  // Stops the worker, also in the middle of an exchange, and closes the database.
  ~CloudProcessor();

  QString DatabasePath() const;
  bool InitDatabase();
  bool WorkerRunning() const { return worker_.joinable(); }

  // Queues the wire form of an item as a ticket; false when it cannot be stored or is too long for
  // a frame.
  bool QueueTicket(const QByteArray& wire);
  bool QueueTicket(const TlvItem& item) { return QueueTicket(item.Wire()); }
  // Sends at once; nothing when no whole answer came.
  std::optional<TlvItem> SendNow(const QByteArray& body, std::stop_token stop = {});

  struct UpdateInfo {
    uint32_t version;
    int32_t part, part_count;
    bool ready;
    DateTime date;
  };
  // The highest stored part of the update, or the locked version with no parts, or nothing.
  std::optional<UpdateInfo> StoredUpdate();
  // The file's parts as tickets, in one transaction; the file is deleted once they are stored.
  bool SendFile(const QString& path);
  // The id and name of the first file received whole, or nothing.
  std::optional<std::pair<QString, QString>> FileInfo();
  // Writes the parts of `id` to a new file at `path` and then drops them; false with a part
  // missing or the file already there, and the parts stay.
  bool SaveFile(const QString& id, const QString& path);
  // The first goods message's items, or nothing.
  std::optional<TlvItem> FirstGoods();
  bool DeleteGoods(const QString& message_id);
  bool SetStatus(const TlvItem& status);
  // Writes the stored update to `path` when all its parts are there and locks further downloads.
  bool SaveUpdate(const QString& path);
  void ReleaseUpdateLock();
  void SetUpdateAllow(int value) { db_.SetProp(u"update_allow", QString::number(value)); }
  void SetExchangeType(int value) { db_.SetProp(u"exchange_server_type", QString::number(value)); }
  Variant Setting(QStringView name, const Variant& value);

  // The worker's steps, on the worker's connection; each answers whether it did something.
  bool ReceiveGoods(CloudDatabase& db, std::stop_token stop);
  bool ReceiveFiles(CloudDatabase& db, std::stop_token stop);
  bool SendTicket(CloudDatabase& db, std::stop_token stop);
  std::optional<bool> SendStatus(CloudDatabase& db, std::stop_token stop);  // the update flag
  bool UpdateWanted(CloudDatabase& db);
  bool DownloadUpdate(CloudDatabase& db, std::stop_token stop);

 private:
  void Work(std::stop_token stop);
  TlvItem StatusMessage(CloudDatabase& db);

  Variant sqlite_;
  QString components_folder_;
  QString base_folder_;
  QString product_line_;
  int config_version_number_;
  CloudProtocol goods_;
  CloudProtocol status_;
  CloudDatabase db_;
  // The tickets (by rowid) that the service took and whose delete failed: deleted again before any
  // other ticket goes out, never sent twice. The worker's own.
  std::set<QString> delivered_tickets_;
  std::jthread worker_;
};

}  // namespace tillon::tallix
