// A small FTP client: connect, change folder, list, size, download, upload, rename and delete, each
// step written to a log callback. Failures are logged and come back as false, never raised. The
// password goes to the server only; no log line holds it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "addins/exchange/local_file.h"
#include "addins/exchange/transfer_limits.h"
#include "addins/exchange/transfer_stop.h"
#include "platform/core/text.h"

namespace tillon::swapora {

// When a file was last written, as the server tells it; what tells one upload from another of the
// same size. `exact` is an RFC 3659 time, UTC to the second ("20260101103000"), from MLSD's "modify"
// fact or from MDTM; `listed` is the date of a LIST line as it stands, blanks made single ("Dec 1
// 10:00", "Dec 1 2025", "12-01-26 10:00AM"), in the server's own zone and to the minute or the day.
// Either is empty when the server did not tell it.
struct FileTime {
  QString exact;
  QString listed;
  // True only when both tell a time of the same form and it is the same: an exact time is never
  // compared with a listed one, nor a listed time of day with a listed year. False when neither
  // form is known on both sides.
  bool Matches(const FileTime& other) const;
  // Whether Matches can tell: both sides know a time of one form.
  bool Comparable(const FileTime& other) const;
};

// One file of a folder's listing.
struct ListingEntry {
  QString name;
  int64_t size;
  FileTime time;
};

using LogLine = std::function<void(const QString&)>;

// What a server sends in reply to MLSD, or to LIST in the Unix form ("-rw-r--r-- 1 owner group 1234
// Dec 01 10:00 name", the group may be missing, "total" lines skipped) or the MS-DOS one ("12-01-26
// 10:00AM  1234 name", "<DIR>" for a folder), read into its files; folders and links are left out.
// Nothing, and `log` told why, when a line fits no form or an entry's name is not a plain name
// within the folder ("..", or one with a slash).
std::optional<std::vector<ListingEntry>> ReadMlsdListing(const QByteArray& body, const LogLine& log);
std::optional<std::vector<ListingEntry>> ReadListListing(const QByteArray& body, const LogLine& log);
// Whether the server's replies to FEAT offer MLSD.
bool OffersMlsd(const QByteArray& replies);

struct FtpServer {
  QString host;
  uint16_t port = 21;
  bool passive = false;
  QString user;
  QString password;
  TransferLimits limits;
};

class FtpClient {
 public:
  using LogLine = swapora::LogLine;
  using Cancelled = std::function<bool()>;
  using Progress = std::function<void(int64_t done, int64_t size)>;

  FtpClient(FtpServer server, LogLine log);
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  // Every request of the client, from now on, ends soon after `stop` is stopped, also one that
  // waits for a reply, and none is made after it. `stop` must outlive the client.
  void StopWith(TransferStop& stop);

  bool Connect();
  void Disconnect();
  bool Connected() const { return connected_; }
  bool ChangeDir(const QString& folder);
  // The size of `name` in the current folder as its listing gives it; -1 when it is not there.
  int64_t GetFileSize(const QString& name);
  // The size of `name` as SIZE gives it over the control connection, -1 when the server says there
  // is no such file, nothing when it could not be asked. A data connection cut short can make a
  // listing or a stored file look whole; this answer does not travel on one.
  std::optional<int64_t> RemoteSize(const QString& name);
  // As RemoteSize, with the time that MDTM, asked first in the same request, gives (empty when the
  // server has no MDTM or its answer is of no RFC 3659 form). Nothing when it could not be asked.
  std::optional<ListingEntry> RemoteFile(const QString& name);
  bool Delete(const QString& name);
  // An entry matches `mask` ("*" stands for any text). False when the listing fails.
  bool Exists(const QString& mask);
  // "size;name" for each file of the current folder that matches `mask`, or nothing when the
  // folder could not be listed (see Entries).
  std::optional<QStringList> List(const QString& mask);
  // The files of the current folder that match `mask`, with their sizes and times; nothing when the
  // folder could not be listed.
  std::optional<std::vector<ListingEntry>> Files(const QString& mask);
  // Appends `name` to `file`, opened for appending; true when exactly the listed size arrived. A
  // server that sends more than that is cut off and the download fails.
  bool Download(const QString& name, HeldFile& file, const Cancelled& cancelled, const Progress& progress);
  // True when every byte of the local file went out and the server holds as many. Only a regular
  // file is read, beneath the folder held.
  bool Upload(const LocalFile& local, const QString& remote_name, const Cancelled& cancelled,
              const Progress& progress);
  bool Rename(const QString& from, const QString& to);

  // Backslashes count as slashes. The folder has one leading slash and no trailing one.
  static QString FolderOf(const QString& remote_path);
  static QString NameOf(const QString& remote_path);

 private:
  using Entry = ListingEntry;
  QString Url(const QString& name = {}) const;
  // `largest_bytes` is what the request may move, for its overall deadline; `tolerated` is a code
  // that counts as success.
  bool Perform(const char* what, int64_t largest_bytes = 0, int tolerated = 0);
  // The files of the current folder, by MLSD when the server offers it, else by LIST in the Unix or
  // the MS-DOS form. Nothing when the listing fails, when a line fits no form, when an entry's name
  // is not a plain name within the folder ("..", or one with a slash) or comes twice.
  std::optional<std::vector<Entry>> Entries();
  std::optional<std::vector<Entry>> EntriesByMlsd();
  std::optional<std::vector<Entry>> EntriesByList();
  bool Command(const QStringList& commands);
  std::optional<ListingEntry> Stat(const QString& name, bool with_time);
  void Log(const QString& text) const {
    if (log_) log_(text);
  }

  struct Handle;
  FtpServer server_;
  LogLine log_;
  std::unique_ptr<Handle> handle_;
  TransferStop* stop_ = nullptr;
  QString folder_ = u"/"_s;
  bool connected_ = false;
  bool offers_mlsd_ = false;
};

// Whether `name` matches `mask`, in which "*" stands for any text.
bool MatchesMask(QStringView name, QStringView mask);

}  // namespace tillon::swapora
