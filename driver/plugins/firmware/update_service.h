// The firmware update service: a thread of its own looks, at a fixed interval, for a firmware newer
// than the register's in one of three sources (the update server, the maker's firmware server, a
// local folder), and gets its file ready on the local disk. It never writes to the register: it only
// offers the file, which the firmware-update plug-in reads after each device command.
//
// Threads: the owner sets the settings only while the service is stopped; the service's thread
// writes the offer, which the owner reads whole through Offer().
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

#include "driver/common/logger.h"
#include "driver/link/notify_thread.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

struct TUpdateServerRec {
  bool UpdateAvailable = false;
  bool Critical = false;
  int64_t Version = 0;
  QString Description, DownloadUrl, DownloadUrlOld;
};

struct TLocalFolderUpdateRec {
  bool UpdateAvailable = false;
  bool Critical = false;
  DateTime Version;
  QString FileName;
};

// What the service offers: a file is ready only when UpdateAvailable is set.
struct TUpdateOffer {
  bool UpdateAvailable = false;
  bool Critical = false;
  QString FileName;
};

// "upd_app.bin" for registers with keys, "upd_app_for_old_frs.bin" for the others.
QString FirmwareFileName(bool WithKeys);

// Posts the register's firmware date to the update server; raises on a status other than 200 and
// on an answer without the fields it must have.
void USCheckForUpdate(const QString& Url, TUpdateServerRec& Answer, const DateTime& FirmwareDate);
void ParseJson(const QString& Text, TUpdateServerRec& Answer);
// Downloads over http or https into `FileName`, which appears only once the body is whole and came
// with status 200.
void HttpDownloadFile(const QString& Url, const QString& FileName);
// Raises the texts of the folder checks; the answer says "no update" then.
void LocalFolderCheckForUpdate(const QString& Folder, bool WithKeys, TLocalFolderUpdateRec& Answer,
                               const DateTime& FirmwareDate);
// The newest dated subfolder of `Folder`: its date and path.
void GetCurrentFirmwarePath(const QString& Folder, DateTime& Date, QString& SubFolder);
bool CorrectFolderName(const QString& Name);

class TUpdateService {
 public:
  TUpdateService();
  ~TUpdateService();
  TUpdateService(const TUpdateService&) = delete;
  TUpdateService& operator=(const TUpdateService&) = delete;

  void Start();
  // Sets the stop flag and waits for the thread: the pause between checks ends within 20 ms, a
  // running check when its exchange does.
  void Stop();
  bool Started() const { return FStarted; }
  bool Cancelled() const { return FStopFlag; }

  TUpdateOffer Offer() const;
  int64_t FirmwareVersion() const { return FFirmwareVersion; }

  // Settings, changed only while stopped.
  QString ServerURL;
  QString DownloadPath;
  QString LocalPath;
  int32_t PollInterval = 5;  // in units of 30 seconds
  bool KKTWithKeys = true;
  int32_t UpdateSource = 0;
  QString Serial;
  void SetKKTFirmwareVersion(const DateTime& Value);
  DateTime KKTFirmwareVersion() const { return FKKTFirmwareVersion; }

  // One check of the chosen source, as the thread runs it; failures are logged.
  void CheckOnce();

 private:
  void Run();
  void CheckUpdateServer();
  void CheckVesko();
  void CheckFolder();
  void SetOffer(const TUpdateOffer& Offer);

  TLogger FLogger{u"TUpdateService"_s};
  mutable std::mutex FOfferLock;
  TUpdateOffer FOffer;
  DateTime FKKTFirmwareVersion;
  std::atomic<int64_t> FFirmwareVersion{0};
  std::atomic<bool> FStopFlag{false};
  std::atomic<bool> FStarted{false};
  std::unique_ptr<TNotifyThread> FThread;
};

}  // namespace tillon::driver
