#include "addins/exchange/ftp_client.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "platform/core/error.h"
#include "platform/storage/files.h"

namespace tillon::swapora {
namespace {

constexpr qint64 kBlockSize = 32768;

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
  return size * count;
}

struct Transfer {
  HeldFile* file = nullptr;
  const FtpClient::Cancelled* cancelled = nullptr;
  const FtpClient::Progress* progress = nullptr;
  int64_t size = 0;
  int64_t moved = 0;
  int64_t block = 0;
  int64_t blocks = 0;
  bool stopped = false;
  const std::function<void(const QString&)>* log = nullptr;
  QString name;
};

size_t WriteBlock(char* data, size_t size, size_t count, void* state) {
  auto& transfer = *static_cast<Transfer*>(state);
  const auto bytes = static_cast<qint64>(size * count);
  if (transfer.cancelled && (*transfer.cancelled)()) {
    transfer.stopped = true;
    return 0;
  }
  if (transfer.moved + bytes > transfer.size) {
    if (*transfer.log)
      (*transfer.log)(u"The server sends more than the "_s + QString::number(transfer.size) +
                      u" bytes it listed for " + Quoted(transfer.name));
    return 0;
  }
  try {
    transfer.file->Write(QByteArrayView(data, bytes));
  } catch (const std::exception& error) {
    // Nothing may be thrown through libcurl.
    if (*transfer.log) (*transfer.log)(u"DownloadFile Exception: "_s + ErrorText(error));
    return 0;
  }
  transfer.moved += bytes;
  if (*transfer.log) {
    (*transfer.log)(u"Read "_s + QString::number(bytes) + u" bytes from file " + Quoted(transfer.name));
  }
  if (transfer.progress && *transfer.progress) (*transfer.progress)(transfer.moved, transfer.size);
  return size * count;
}

size_t ReadBlock(char* buffer, size_t size, size_t count, void* state) {
  auto& transfer = *static_cast<Transfer*>(state);
  if (transfer.cancelled && (*transfer.cancelled)()) {
    transfer.stopped = true;
    return CURL_READFUNC_ABORT;
  }
  const qint64 room = std::min<qint64>(static_cast<qint64>(size * count), kBlockSize);
  QByteArray block;
  try {
    block = transfer.file->Read(room);
  } catch (const std::exception& error) {
    if (*transfer.log) (*transfer.log)(u"Upload: "_s + ErrorText(error));
    return CURL_READFUNC_ABORT;
  }
  const qint64 read = block.size();
  if (read <= 0) return 0;
  std::memcpy(buffer, block.constData(), static_cast<size_t>(read));
  ++transfer.block;
  if (*transfer.log) {
    (*transfer.log)(u"Write "_s + QString::number(transfer.block) + u"/" + QString::number(transfer.blocks) +
                    u" block of file " + Quoted(transfer.name) + u".");
  }
  transfer.moved += read;
  if (transfer.progress && *transfer.progress) (*transfer.progress)(transfer.moved, transfer.size);
  return static_cast<size_t>(read);
}

// libcurl calls this about once a second even while the connection stalls, so a stop is noticed
// without waiting for the next block.
int CheckStop(void* state, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(state);
  if (!transfer.cancelled || !*transfer.cancelled || !(*transfer.cancelled)()) return 0;
  transfer.stopped = true;
  return 1;
}

void WatchStop(CURL* curl, Transfer& transfer) {
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckStop);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

QByteArray Encoded(QStringView segment) { return QUrl::toPercentEncoding(segment.toString()); }

}  // namespace

struct FtpClient::Handle {
  CURL* curl = curl_easy_init();
  char error[CURL_ERROR_SIZE] = {};
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

FtpClient::FtpClient(FtpServer server, LogLine log)
    : server_(std::move(server)), log_(std::move(log)), handle_(std::make_unique<Handle>()) {}

FtpClient::~FtpClient() = default;

void FtpClient::StopWith(TransferStop& stop) {
  stop_ = &stop;
  stop.Watch(handle_->curl);
}

QString FtpClient::FolderOf(const QString& remote_path) {
  QString path = remote_path;
  path.replace(u'\\', u'/');
  const qsizetype slash = path.lastIndexOf(u'/');
  QString folder = slash < 0 ? QString() : path.left(slash);
  while (folder.endsWith(u'/')) folder.chop(1);
  if (!folder.startsWith(u'/')) folder.prepend(u'/');
  return folder;
}

QString FtpClient::NameOf(const QString& remote_path) {
  QString path = remote_path;
  path.replace(u'\\', u'/');
  return path.mid(path.lastIndexOf(u'/') + 1);
}

bool MatchesMask(QStringView name, QStringView mask) {
  if (mask.isEmpty()) return name.isEmpty();
  if (mask.front() == u'*') {
    for (qsizetype skip = 0; skip <= name.size(); ++skip) {
      if (MatchesMask(name.mid(skip), mask.mid(1))) return true;
    }
    return false;
  }
  return !name.isEmpty() && name.front() == mask.front() && MatchesMask(name.mid(1), mask.mid(1));
}

QString FtpClient::Url(const QString& name) const {
  QByteArray url = "ftp://" + QUrl::toAce(server_.host) + ":" + QByteArray::number(server_.port) + "/";
  for (const QString& part : folder_.split(u'/', Qt::SkipEmptyParts)) url += Encoded(part) + "/";
  if (!name.isEmpty()) url += Encoded(name);
  return QString::fromLatin1(url);
}

// Sets what every request shares, runs it, and logs the failure. The handle keeps the connection
// between requests of one client; libcurl repeats no FTP command by itself.
bool FtpClient::Perform(const char* what, int64_t largest_bytes, int tolerated) {
  CURL* curl = handle_->curl;
  if (!curl) {
    Log(u"(3): no handle for the connection"_s);
    return false;
  }
  if (stop_ && stop_->Stopped()) {
    Log(QString::fromLatin1(what) + u": the transfer was told to stop");
    return false;
  }
  handle_->error[0] = 0;
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle_->error);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_USERNAME, server_.user.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, server_.password.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_FTPPORT, server_.passive ? nullptr : "-");
  server_.limits.Apply(curl, largest_bytes);
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK || (tolerated != 0 && code == tolerated)) return true;
  long response = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
  QString text = u"("_s + QString::number(code) + u"): " + QString::fromUtf8(curl_easy_strerror(code));
  if (handle_->error[0]) text += u" " + QString::fromUtf8(handle_->error).trimmed();
  if (response) text += u" [" + QString::number(response) + u"]";
  Log(QString::fromLatin1(what) + u": " + text);
  return false;
}

static void ResetRequest(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, nullptr);
  curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, nullptr);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, nullptr);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_FILETIME, 0L);
}

bool FtpClient::Connect() {
  Log(u"Connecting at"_s + Quoted(server_.host) + u" by user " + Quoted(server_.user) + u".");
  if (!handle_->curl) return false;
  // The login goes into USER and PASS lines, where a line break would start commands of its own.
  // The password is never named in the log.
  const auto one_line = [](const QString& text) {
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
  };
  if (!one_line(server_.user) || !one_line(server_.password)) {
    Log(u"Connect: a line break in the user name or the password"_s);
    return false;
  }
  ResetRequest(handle_->curl);
  folder_ = u"/"_s;
  curl_easy_setopt(handle_->curl, CURLOPT_URL, Url().toLatin1().constData());
  curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
  // The server's features tell whether it lists by MLSD; a server without FEAT still serves.
  QByteArray replies;
  curl_slist* feat = curl_slist_append(nullptr, "*FEAT");
  curl_easy_setopt(handle_->curl, CURLOPT_QUOTE, feat);
  curl_easy_setopt(handle_->curl, CURLOPT_HEADERFUNCTION, Collect);
  curl_easy_setopt(handle_->curl, CURLOPT_HEADERDATA, &replies);
  connected_ = Perform("Connect");
  ResetRequest(handle_->curl);
  curl_slist_free_all(feat);
  offers_mlsd_ = OffersMlsd(replies);
  return connected_;
}

void FtpClient::Disconnect() {
  if (!connected_) return;
  connected_ = false;
  handle_ = std::make_unique<Handle>();
  if (stop_) stop_->Watch(handle_->curl);
  Log(u"Disconnected"_s);
}

bool FtpClient::ChangeDir(const QString& folder) {
  Log(u"Changing directory to "_s + Quoted(folder));
  if (!connected_) return false;
  const QString previous = folder_;
  folder_ = folder;
  ResetRequest(handle_->curl);
  curl_easy_setopt(handle_->curl, CURLOPT_URL, Url().toLatin1().constData());
  curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
  if (Perform("ChangeDir")) return true;
  folder_ = previous;
  return false;
}

namespace {

// A name that a listing may give: one within the folder, never one that leads out of it, and one
// that a command can name (no line break).
bool PlainName(const QString& name) {
  return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\') &&
         !name.contains(QChar(0)) && !name.contains(u'\r') && !name.contains(u'\n');
}

// One LIST line in the Unix form ("-rw-r--r-- 1 owner group 1234 Dec 01 10:00 name", the group
// may be missing) or the MS-DOS one ("12-01-26  10:00AM  1234 name", "<DIR>" for a folder).
const QRegularExpression kUnixLine(
    uR"(^([-dlcbpsD])\S{9}\S*\s+\d+\s+(?:\S+\s+){1,2}?(\d+)\s+([A-Za-z]{3}\s+\d{1,2}\s+(?:\d{1,2}:\d{2}|\d{4}))\s(.+)$)"_s);
const QRegularExpression kDosLine(
    uR"(^(\d{2}-\d{2}-\d{2,4}\s+\d{1,2}:\d{2}(?:[AaPp][Mm])?)\s+(<DIR>|\d+)\s+(.+)$)"_s);
const QRegularExpression kTotalLine(uR"(^total\s+\d+$)"_s);

// A listing is small; one this large is a server that sends without end.
constexpr qsizetype kListingLimit = 16 << 20;

// An RFC 3659 time ("YYYYMMDDHHMMSS", perhaps with a fraction) to the second; empty when it is of no
// such form.
QString ExactTime(QByteArrayView value) {
  const qsizetype point = value.indexOf('.');
  const QByteArrayView whole = point < 0 ? value : value.first(point);
  const QByteArrayView fraction = point < 0 ? QByteArrayView() : value.sliced(point + 1);
  const auto digits = [](QByteArrayView text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.size() != 14 || !digits(whole) || (point >= 0 && (fraction.isEmpty() || !digits(fraction))))
    return {};
  return QString::fromLatin1(whole);
}

void Say(const LogLine& log, const QString& text) {
  if (log) log(text);
}

size_t CollectListing(char* data, size_t size, size_t count, void* target) {
  auto& body = *static_cast<QByteArray*>(target);
  if (body.size() + static_cast<qsizetype>(size * count) > kListingLimit) return 0;
  body.append(data, static_cast<qsizetype>(size * count));
  return size * count;
}

}  // namespace

bool OffersMlsd(const QByteArray& replies) {
  bool offered = false;
  for (const QByteArray& line : replies.split('\n')) {
    const QByteArray feature = line.trimmed().toUpper();
    offered = offered || feature == "MLSD" || feature.startsWith("MLST");
  }
  return offered;
}

// Each line is "fact=value;...; name"; only entries of type "file" are files of the folder.
std::optional<std::vector<ListingEntry>> ReadMlsdListing(const QByteArray& body, const LogLine& log) {
  std::vector<ListingEntry> entries;
  for (QByteArray line : body.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    const qsizetype blank = line.indexOf(' ');
    const QString name = QString::fromUtf8(blank < 0 ? QByteArray() : line.mid(blank + 1));
    QString type;
    int64_t size = -1;
    FileTime time;
    for (const QByteArray& fact : (blank < 0 ? QByteArray() : line.left(blank)).split(';')) {
      const qsizetype equals = fact.indexOf('=');
      if (equals <= 0) continue;
      const QByteArray key = fact.left(equals).toLower();
      if (key == "type") type = QString::fromLatin1(fact.mid(equals + 1)).toLower();
      bool ok = false;
      if (key == "size") size = fact.mid(equals + 1).toLongLong(&ok);
      if (key == "size" && !ok) size = -1;
      if (key == "modify") time.exact = ExactTime(fact.mid(equals + 1));
    }
    if (blank < 0 || type.isEmpty() || (type == u"file" && size < 0)) {
      Say(log, u"List: the line "_s + Quoted(QString::fromUtf8(line)) + u" fits no listing form");
      return std::nullopt;
    }
    if (type != u"file" && !name.contains(u'/') && !name.contains(u'\\')) continue;
    if (!PlainName(name)) {
      Say(log, u"List: the entry "_s + Quoted(name) + u" is not a name within the folder");
      return std::nullopt;
    }
    entries.push_back({name, size, time});
  }
  return entries;
}

std::optional<std::vector<ListingEntry>> ReadListListing(const QByteArray& body, const LogLine& log) {
  std::vector<ListingEntry> entries;
  for (const QString& raw : QString::fromUtf8(body).split(u'\n')) {
    const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
    if (line.trimmed().isEmpty() || kTotalLine.match(line).hasMatch()) continue;
    QString name;
    bool file = false;
    int64_t size = -1;
    FileTime time;
    if (const QRegularExpressionMatch unix = kUnixLine.match(line); unix.hasMatch()) {
      file = unix.captured(1) == u"-";
      size = unix.captured(2).toLongLong();
      time.listed = unix.captured(3).simplified();
      name = unix.captured(4);
    } else if (const QRegularExpressionMatch dos = kDosLine.match(line); dos.hasMatch()) {
      file = dos.captured(2) != u"<DIR>";
      size = file ? dos.captured(2).toLongLong() : 0;
      time.listed = dos.captured(1).simplified();
      name = dos.captured(3);
    } else {
      Say(log, u"List: the line "_s + Quoted(line) + u" fits no listing form");
      return std::nullopt;
    }
    if (!file) continue;
    if (!PlainName(name)) {
      Say(log, u"List: the entry "_s + Quoted(name) + u" is not a name within the folder");
      return std::nullopt;
    }
    entries.push_back({name, size, time});
  }
  return entries;
}

// A LIST line gives the time of day for a file of the last half year and the year for an older one,
// so that the same file, listed again once it is half a year old, shows another date: two dates of
// these two forms tell nothing of each other.
static bool ListedAlike(const QString& one, const QString& other) {
  return !one.isEmpty() && !other.isEmpty() && one.contains(u':') == other.contains(u':');
}

bool FileTime::Comparable(const FileTime& other) const {
  return (!exact.isEmpty() && !other.exact.isEmpty()) || ListedAlike(listed, other.listed);
}

bool FileTime::Matches(const FileTime& other) const {
  if (!exact.isEmpty() && !other.exact.isEmpty()) return exact == other.exact;
  if (ListedAlike(listed, other.listed)) return listed == other.listed;
  return false;
}

std::optional<std::vector<FtpClient::Entry>> FtpClient::Entries() {
  if (!connected_) return std::nullopt;
  std::optional<std::vector<Entry>> entries = offers_mlsd_ ? EntriesByMlsd() : EntriesByList();
  if (!entries) return std::nullopt;
  // A name that comes twice is a listing sent twice or mixed up on its way: trusted, it would have
  // a version fetched twice.
  QSet<QString> names;
  for (const Entry& entry : *entries) {
    if (names.contains(entry.name)) {
      Log(u"List: the entry "_s + Quoted(entry.name) + u" is listed twice");
      return std::nullopt;
    }
    names.insert(entry.name);
  }
  return entries;
}

std::optional<std::vector<FtpClient::Entry>> FtpClient::EntriesByMlsd() {
  QByteArray body;
  ResetRequest(handle_->curl);
  const QString url = Url();
  curl_easy_setopt(handle_->curl, CURLOPT_URL,
                   (url.endsWith(u'/') ? url : url + u'/').toLatin1().constData());
  curl_easy_setopt(handle_->curl, CURLOPT_CUSTOMREQUEST, "MLSD");
  curl_easy_setopt(handle_->curl, CURLOPT_WRITEFUNCTION, CollectListing);
  curl_easy_setopt(handle_->curl, CURLOPT_WRITEDATA, &body);
  if (!Perform("List")) return std::nullopt;
  return ReadMlsdListing(body, log_);
}

std::optional<std::vector<FtpClient::Entry>> FtpClient::EntriesByList() {
  QByteArray body;
  ResetRequest(handle_->curl);
  const QString url = Url();
  curl_easy_setopt(handle_->curl, CURLOPT_URL,
                   (url.endsWith(u'/') ? url : url + u'/').toLatin1().constData());
  curl_easy_setopt(handle_->curl, CURLOPT_WRITEFUNCTION, CollectListing);
  curl_easy_setopt(handle_->curl, CURLOPT_WRITEDATA, &body);
  if (!Perform("List")) return std::nullopt;
  return ReadListListing(body, log_);
}

int64_t FtpClient::GetFileSize(const QString& name) {
  Log(u"Requesting size of file "_s + Quoted(name));
  const std::optional<std::vector<Entry>> entries = Entries();
  if (!entries) {
    Log(u"File "_s + Quoted(name + u" not found"));
    return -1;
  }
  for (const Entry& entry : *entries) {
    Log(u"File "_s + Quoted(entry.name));
    if (entry.name == name) {
      Log(u"Size of file details "_s + QString::number(entry.size, 16) + u" 0 ");
      return entry.size;
    }
  }
  return -1;
}

std::optional<int64_t> FtpClient::RemoteSize(const QString& name) {
  const std::optional<ListingEntry> file = Stat(name, false);
  if (!file) return std::nullopt;
  return file->size;
}

std::optional<ListingEntry> FtpClient::RemoteFile(const QString& name) { return Stat(name, true); }

// libcurl sends MDTM before SIZE and checks each answer's code, so that MDTM's answer read one
// behind fails the request rather than pass for a size.
std::optional<ListingEntry> FtpClient::Stat(const QString& name, bool with_time) {
  if (!connected_) return std::nullopt;
  if (name.contains(u'\r') || name.contains(u'\n') || name.contains(QChar(0))) return std::nullopt;
  ResetRequest(handle_->curl);
  curl_easy_setopt(handle_->curl, CURLOPT_URL, Url(name).toLatin1().constData());
  curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle_->curl, CURLOPT_FILETIME, with_time ? 1L : 0L);
  const bool known = Perform("Size", 0, CURLE_REMOTE_FILE_NOT_FOUND);
  long response = 0;
  curl_easy_getinfo(handle_->curl, CURLINFO_RESPONSE_CODE, &response);
  curl_off_t size = -1;
  curl_easy_getinfo(handle_->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
  curl_off_t time = -1;
  if (with_time) curl_easy_getinfo(handle_->curl, CURLINFO_FILETIME_T, &time);
  if (!known) return std::nullopt;
  if (response == 550) return ListingEntry{name, -1, {}};
  if (size < 0) return std::nullopt;  // a server without SIZE
  ListingEntry file{name, static_cast<int64_t>(size), {}};
  if (time >= 0) {
    file.time.exact = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time), QTimeZone::utc())
                          .toString(u"yyyyMMddHHmmss"_s);
  }
  return file;
}

// A line break or NUL in a command, which a name from 1C may carry, would end it there and send
// what follows as a command of its own.
bool FtpClient::Command(const QStringList& commands) {
  if (!connected_) return false;
  for (const QString& command : commands) {
    if (!command.contains(u'\r') && !command.contains(u'\n') && !command.contains(QChar(0))) continue;
    Log(command.section(u' ', 0, 0) + u": a line break in " + Quoted(command.simplified()));
    return false;
  }
  curl_slist* list = nullptr;
  for (const QString& command : commands) list = curl_slist_append(list, command.toUtf8().constData());
  ResetRequest(handle_->curl);
  curl_easy_setopt(handle_->curl, CURLOPT_URL, Url().toLatin1().constData());
  curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle_->curl, CURLOPT_QUOTE, list);
  const bool done = Perform(commands.front().section(u' ', 0, 0).toLatin1().constData());
  curl_easy_setopt(handle_->curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(list);
  return done;
}

// The quoted commands run before libcurl enters the folder, so they name the file by its full path.
bool FtpClient::Delete(const QString& name) {
  Log(u"Deleting file "_s + Quoted(name));
  const QString folder = folder_ == u"/" ? QString() : folder_;
  return Command({u"DELE "_s + folder + u"/" + name});
}

bool FtpClient::Rename(const QString& from, const QString& to) {
  Log(u"Rename file "_s + Quoted(from) + u" to " + Quoted(to));
  const QString folder = folder_ == u"/" ? QString() : folder_;
  return Command({u"RNFR "_s + folder + u"/" + from, u"RNTO "_s + folder + u"/" + to});
}

bool FtpClient::Exists(const QString& mask) {
  Log(u"Check for the file "_s + Quoted(mask));
  const std::optional<std::vector<Entry>> entries = Entries();
  if (!entries) return false;
  return std::ranges::any_of(*entries, [&](const Entry& entry) { return MatchesMask(entry.name, mask); });
}

std::optional<QStringList> FtpClient::List(const QString& mask) {
  const std::optional<std::vector<Entry>> entries = Files(mask);
  if (!entries) return std::nullopt;
  QStringList list;
  for (const Entry& entry : *entries) list << QString::number(entry.size) + u";" + entry.name;
  return list;
}

std::optional<std::vector<ListingEntry>> FtpClient::Files(const QString& mask) {
  std::optional<std::vector<Entry>> entries = Entries();
  if (!entries) return std::nullopt;
  std::erase_if(*entries, [&](const Entry& entry) { return !MatchesMask(entry.name, mask); });
  if (entries->empty()) Log(u"No file matches "_s + Quoted(mask));
  return entries;
}

bool FtpClient::Download(const QString& name, HeldFile& file, const Cancelled& cancelled,
                         const Progress& progress) {
  Log(u"Start download file: "_s + Quoted(name));
  const int64_t size = GetFileSize(name);
  Log(u"GetFileSize Ret: "_s + QString::number(size, 16) + u" ");
  if (size < 0) return false;
  Log(u"Before indicator pont"_s);
  if (progress) progress(0, size);
  Log(u"Get handle of file: "_s + Quoted(name));
  if (cancelled && cancelled()) return false;
  if (const int64_t held = file.Look().size; held > 0) {
    Log(u"Open destination file "_s + Quoted(file.Path()) + u" (size=" + QString::number(held));
  } else {
    Log(u"Creating destination file "_s + Quoted(file.Path()));
  }
  Log(u"Block size = 32768; Size of file = "_s + QString::number(size));
  Transfer transfer{.file = &file,
                    .cancelled = &cancelled,
                    .progress = &progress,
                    .size = size,
                    .log = &log_,
                    .name = name};
  ResetRequest(handle_->curl);
  curl_easy_setopt(handle_->curl, CURLOPT_URL, Url(name).toLatin1().constData());
  curl_easy_setopt(handle_->curl, CURLOPT_WRITEFUNCTION, WriteBlock);
  curl_easy_setopt(handle_->curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle_->curl, CURLOPT_BUFFERSIZE, static_cast<long>(kBlockSize));
  WatchStop(handle_->curl, transfer);
  const bool done = Perform("Download", size);
  if (transfer.stopped || (cancelled && cancelled())) return false;
  if (done && transfer.moved == size) return true;
  Log(u"File size check is failed: Read "_s + QString::number(transfer.moved) + u" bytes");
  return false;
}

bool FtpClient::Upload(const LocalFile& local, const QString& remote_name, const Cancelled& cancelled,
                       const Progress& progress) {
  Log(u"Start upload file "_s + Quoted(local.Path()) + u" to " + Quoted(remote_name));
  // A pipe or a device put at the name is neither read nor waited on, nor a file that another
  // account linked there, nor one that its folder, swapped for a link, leads to.
  HeldFile file;
  try {
    file = local.Open();
  } catch (const std::exception& error) {
    Log(ErrorText(error));
    Log(u"Can not lock file "_s + Quoted(local.Path()));
    return false;
  }
  const int64_t size = file.Look().size;
  if (size == 0) {
    Log(u"Error: empty file "_s + Quoted(local.Path()));
    return false;
  }
  if (!connected_) return false;
  Log(u"Block size = 32768"_s);
  Transfer transfer{.file = &file,
                    .cancelled = &cancelled,
                    .progress = &progress,
                    .size = size,
                    .blocks = (size + kBlockSize - 1) / kBlockSize,
                    .log = &log_,
                    .name = remote_name};
  if (progress) progress(0, size);
  ResetRequest(handle_->curl);
  curl_easy_setopt(handle_->curl, CURLOPT_URL, Url(remote_name).toLatin1().constData());
  curl_easy_setopt(handle_->curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle_->curl, CURLOPT_READFUNCTION, ReadBlock);
  curl_easy_setopt(handle_->curl, CURLOPT_READDATA, &transfer);
  curl_easy_setopt(handle_->curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(handle_->curl, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(kBlockSize));
  WatchStop(handle_->curl, transfer);
  const bool done = Perform("Upload", size);
  if (transfer.stopped || (cancelled && cancelled())) return false;
  if (!done || transfer.moved != size) {
    Log(u"File size check is failed"_s);
    return false;
  }
  // A data connection cut short, or sent twice, ends as a stored file all the same.
  const std::optional<int64_t> stored = RemoteSize(remote_name);
  if (stored == size) return true;
  Log(u"File size check is failed: the server holds "_s +
      (stored ? QString::number(*stored) : u"an unknown number of"_s) + u" bytes of " +
      QString::number(size));
  return false;
}

}  // namespace tillon::swapora
