#include "addins/exchange/mail.h"

#include <curl/curl.h>

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>

#include "addins/exchange/transfer_stop.h"
#include "addins/exchange/waiting_file.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/descriptor.h"
#include "platform/io/tcp.h"
#include "platform/storage/beneath.h"
#include "platform/storage/certificate_files.h"
#include "platform/storage/files.h"

namespace tillon::swapora {
namespace {

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

int WatchCommands(CURL*, curl_infotype type, char* data, size_t size, void* state);
int NoteSocket(void* state, curl_socket_t socket, curlsocktype);
int CloseSocket(void* state, curl_socket_t socket);

// One libcurl handle with the connections that it holds. libcurl ends the session of a request that
// failed with a QUIT of its own, inside that request, and waits for the answer as long as for any
// reply: a server that let a reply time out would keep the till for a second time-out. That QUIT
// still goes out, so that the server ends the session as one that was quit, but the connection is
// ended as soon as it has, and its answer is not waited for.
struct Easy {
  CURL* curl = curl_easy_init();
  char error[CURL_ERROR_SIZE] = {};
  std::set<curl_socket_t> sockets;  // opened by libcurl and not yet closed
  bool performing = false;
  int quits_asked = 0;  // the QUITs that the request under way sends as its own command
  bool listed = false;  // the request under way sent LIST
  // A reply timed out: the server has stalled, and no request of the handle goes out after it, on
  // its session or on a new one, where the stalled server would keep the till for another time-out.
  bool timed_out = false;
  // Ends the handle's connections when its task is told to stop, and no request goes out after it.
  TransferStop* stop = nullptr;
  // The authorities' file is read once for the handle's session; why it was refused, when it was,
  // fails every request of the handle before anything goes out.
  bool authorities_read = false;
  QByteArray refused;

  explicit Easy(TransferStop* told = nullptr) : stop(told) {
    if (!curl) return;
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, NoteSocket);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, WatchCommands);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  }
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;
  ~Easy() {
    if (curl) curl_easy_cleanup(curl);
  }

  // One request; `quits` is 1 when its own command is QUIT.
  CURLcode Perform(int quits = 0) {
    error[0] = 0;
    if (!refused.isEmpty()) {
      std::snprintf(error, sizeof error, "%s", refused.constData());
      return CURLE_SSL_CACERT_BADFILE;
    }
    if (timed_out) {
      std::snprintf(error, sizeof error, "no request after a reply that timed out");
      return CURLE_OPERATION_TIMEDOUT;
    }
    if (Stopped()) {
      std::snprintf(error, sizeof error, "the transfer was told to stop");
      return CURLE_ABORTED_BY_CALLBACK;
    }
    performing = true;
    quits_asked = quits;
    listed = false;
    const CURLcode code = curl_easy_perform(curl);
    performing = false;
    if (code == CURLE_OPERATION_TIMEDOUT) timed_out = true;
    return code;
  }

  bool Stopped() const { return stop && stop->Stopped(); }

  // Ends every connection of the handle without a QUIT, so that libcurl, which would end one with
  // a QUIT when the handle is cleaned up, finds it closed and waits for no answer.
  void Drop() const {
    for (const curl_socket_t socket : sockets) EndConnection(socket);
  }
};

// Only a command's first word is looked at: a PASS line holds the password.
int WatchCommands(CURL*, curl_infotype type, char* data, size_t size, void* state) {
  if (type != CURLINFO_HEADER_OUT) return 0;
  auto& easy = *static_cast<Easy*>(state);
  const QByteArrayView line(data, static_cast<qsizetype>(size));
  qsizetype end = 0;
  while (end < line.size() && line[end] > ' ') ++end;
  const QByteArrayView command = line.first(end);
  if (command.compare("LIST", Qt::CaseInsensitive) == 0) easy.listed = true;
  // libcurl tells of a command once it has sent it.
  if (command.compare("QUIT", Qt::CaseInsensitive) == 0 && easy.performing && easy.quits_asked-- <= 0)
    easy.Drop();
  return 0;
}

int NoteSocket(void* state, curl_socket_t socket, curlsocktype) {
  auto& easy = *static_cast<Easy*>(state);
  if (easy.stop && !easy.stop->Admit(socket)) return CURL_SOCKOPT_ERROR;
  easy.sockets.insert(socket);
  return CURL_SOCKOPT_OK;
}

int CloseSocket(void* state, curl_socket_t socket) {
  auto& easy = *static_cast<Easy*>(state);
  easy.sockets.erase(socket);
  if (easy.stop) {
    easy.stop->Close(socket);
  } else {
    const Descriptor closing(socket);
  }
  return 0;
}

// What every mail request shares. libcurl repeats no SMTP or POP3 command by itself.
void Prepare(Easy& easy, const MailServer& server, const char* scheme, const QString& path = {},
             int64_t largest_bytes = 0) {
  const QByteArray url = QByteArray(scheme) + (server.ssl ? "s" : "") + "://" + QUrl::toAce(server.host) +
                         ":" + QByteArray::number(server.port) + "/" + path.toUtf8();
  curl_easy_setopt(easy.curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(easy.curl, CURLOPT_ERRORBUFFER, easy.error);
  curl_easy_setopt(easy.curl, CURLOPT_PROTOCOLS_STR,
                   server.ssl ? (QByteArray(scheme) + "s").constData() : scheme);
  if (!server.user.isEmpty()) {
    curl_easy_setopt(easy.curl, CURLOPT_USERNAME, server.user.toUtf8().constData());
    curl_easy_setopt(easy.curl, CURLOPT_PASSWORD, server.password.toUtf8().constData());
  }
  curl_easy_setopt(easy.curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy.curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy.curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // This replaces only the system's bundle; the same roots still come from its folder (CAPATH). The
  // file goes to libcurl as the bytes read through the door: by its name libcurl would wait on a pipe
  // put there and follow a link that another account planted. A session without TLS reads none.
  if (server.ssl && !server.ca_file.isEmpty() && !easy.authorities_read) {
    easy.authorities_read = true;
    try {
      QByteArray bytes = ReadCertificateFile(server.ca_file);
      curl_blob blob{bytes.data(), static_cast<size_t>(bytes.size()), CURL_BLOB_COPY};
      curl_easy_setopt(easy.curl, CURLOPT_CAINFO_BLOB, &blob);
    } catch (const std::exception& error) {
      easy.refused = ErrorText(error).toUtf8();
    }
  }
  server.limits.Apply(easy.curl, largest_bytes);
}

QString Failure(const Easy& easy, CURLcode code) {
  QString text = QString::fromUtf8(curl_easy_strerror(code));
  if (easy.error[0]) text += u" " + QString::fromUtf8(easy.error).trimmed();
  return text;
}

// A server that let a reply time out is not waited for once more, on the next request or when the
// handle is cleaned up: a connection that the request left open ends without a QUIT. A POP3 session
// that ends so keeps none of its deletes, which the receive then finds the mails still there for.
void DropIfTimedOut(const Easy& easy, CURLcode code) {
  if (code == CURLE_OPERATION_TIMEDOUT) easy.Drop();
}

bool Perform(Easy& easy, const MailLog& log, const QString& prefix, int quits = 0) {
  const CURLcode code = easy.Perform(quits);
  if (code == CURLE_OK) return true;
  DropIfTimedOut(easy, code);
  log(prefix + Failure(easy, code));
  return false;
}

QString EncodedSubject(const QString& name) {
  const QString subject = kSubjectMark + name;
  bool ascii = true;
  for (QChar c : subject) ascii = ascii && c.unicode() < 128;
  if (ascii) return subject;
  return u"=?utf-8?B?"_s + QString::fromLatin1(subject.toUtf8().toBase64()) + u"?=";
}

// One part of a mail: its headers unfolded, by lower-case name, and its body.
struct Part {
  QMap<QString, QString> headers;
  QByteArray body;
};

Part SplitPart(const QByteArray& raw) {
  Part part;
  qsizetype end = raw.indexOf("\r\n\r\n");
  qsizetype skip = 4;
  if (end < 0) {
    end = raw.indexOf("\n\n");
    skip = 2;
  }
  const QByteArray head = end < 0 ? raw : raw.left(end);
  part.body = end < 0 ? QByteArray() : raw.mid(end + skip);
  QString last;
  for (QByteArray line : head.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
      if (!last.isEmpty()) part.headers[last] += u" " + QString::fromUtf8(line.trimmed());
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    last = QString::fromUtf8(line.left(colon)).trimmed().toLower();
    part.headers[last] = QString::fromUtf8(line.mid(colon + 1)).trimmed();
  }
  return part;
}

// The value of the parameter `name` of a header such as `attachment; filename="a;b.txt"`. A quoted
// value may hold ";" and backslash escapes, as the sender writes a file name that has them.
QString Parameter(const QString& header, const QString& name) {
  QStringList items;
  QString item;
  bool quoted = false;
  for (qsizetype at = 0; at < header.size(); ++at) {
    const QChar c = header[at];
    if (c == u';' && !quoted) {
      items << item;
      item.clear();
      continue;
    }
    item += c;
    if (quoted && c == u'\\' && at + 1 < header.size()) {
      item += header[++at];
    } else if (c == u'"') {
      quoted = !quoted;
    }
  }
  items << item;
  for (const QString& raw : items) {
    const QString entry = raw.trimmed();
    if (!entry.startsWith(name + u"=", Qt::CaseInsensitive)) continue;
    const QString value = entry.mid(name.size() + 1).trimmed();
    if (!value.startsWith(u'"')) return value;
    QString text;
    for (qsizetype at = 1; at < value.size() && value[at] != u'"'; ++at)
      text += value[at] == u'\\' && at + 1 < value.size() ? value[++at] : value[at];
    return text;
  }
  return {};
}

// Whether the bytes are whole Base64, line breaks aside.
std::optional<QByteArray> FromBase64(QByteArray text) {
  text = text.simplified().replace(' ', "");
  if (text.size() % 4 != 0) return std::nullopt;
  auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

// The attachments of a mail named `name`, in their order. Nothing when the mail ends before its
// closing boundary or an attachment of that name is not whole Base64: such a mail was cut short.
std::optional<QList<QByteArray>> AttachmentsNamed(const Part& mail, const QString& name) {
  QList<QByteArray> found;
  const QString boundary = Parameter(mail.headers.value(u"content-type"_s), u"boundary"_s);
  if (boundary.isEmpty()) return found;
  const QByteArray mark = "--" + boundary.toUtf8();
  const QList<QByteArray> pieces = mail.body.split('\n');
  QByteArray current;
  bool inside = false;
  bool closed = false;
  bool whole = true;
  const auto take = [&] {
    if (!inside) return;
    const Part part = SplitPart(current);
    QString file = Parameter(part.headers.value(u"content-disposition"_s), u"filename"_s);
    if (file.isEmpty()) file = Parameter(part.headers.value(u"content-type"_s), u"name"_s);
    if (DecodeWord(file) != name) return;
    if (part.headers.value(u"content-transfer-encoding"_s).compare(u"base64", Qt::CaseInsensitive) == 0) {
      const std::optional<QByteArray> bytes = FromBase64(part.body);
      if (bytes) found << *bytes;
      whole = whole && bytes.has_value();
    } else {
      QByteArray body = part.body;
      if (body.endsWith("\r\n")) body.chop(2);
      found << body;
    }
  };
  for (QByteArray line : pieces) {
    QByteArray bare = line;
    if (bare.endsWith('\r')) bare.chop(1);
    if (bare == mark || bare == mark + "--") {
      take();
      current.clear();
      inside = bare == mark;
      closed = closed || bare == mark + "--";
      if (closed) break;
      continue;
    }
    if (inside) current += line + "\n";
  }
  if (!closed || !whole) return std::nullopt;
  return found;
}

struct Listing {
  bool ok = false;
  bool connected = false;                   // the server took the login, so that what failed was the listing
  QList<std::pair<int, int64_t>> messages;  // number and size
  QByteArray body;                          // the answer as it came
};

// A body that stops growing at `limit` bytes: what a server sends beyond it ends the request.
struct Bounded {
  QByteArray bytes;
  int64_t limit = 0;
  bool exceeded = false;
  const std::function<void(int64_t)>* fetched = nullptr;  // told the bytes taken so far
};

size_t CollectBounded(char* data, size_t size, size_t count, void* target) {
  auto& body = *static_cast<Bounded*>(target);
  const auto bytes = static_cast<qsizetype>(size * count);
  if (body.bytes.size() + bytes > body.limit) {
    body.exceeded = true;
    return 0;
  }
  body.bytes.append(data, bytes);
  if (body.fetched && *body.fetched) (*body.fetched)(body.bytes.size());
  return size * count;
}

// A mailbox's listing is a line per mail; this is far beyond any that a till meets.
constexpr int64_t kListingLimit = 4 << 20;

// A failure before the server took the login is logged after `no_connection`, one after it (the
// LIST refused, cut or of no form) after `no_listing`.
Listing ListMailbox(Easy& easy, const MailServer& server, const MailLog& log, const QString& no_connection,
                    const QString& no_listing) {
  Bounded body{.limit = kListingLimit};
  Prepare(easy, server, "pop3");
  curl_easy_setopt(easy.curl, CURLOPT_WRITEFUNCTION, CollectBounded);
  curl_easy_setopt(easy.curl, CURLOPT_WRITEDATA, &body);
  Listing listing;
  const CURLcode code = easy.Perform();
  DropIfTimedOut(easy, code);
  // libcurl sends LIST only once the greeting and the login are through.
  listing.connected = code == CURLE_OK || easy.listed;
  if (body.exceeded) {
    log(no_listing + u"the listing has no end"_s);
  } else if (code != CURLE_OK) {
    log((listing.connected ? no_listing : no_connection) + Failure(easy, code));
  }
  if (code != CURLE_OK || body.exceeded) return listing;
  listing.body = body.bytes;
  listing.messages = ReadMailboxListing(body.bytes);
  // A listing that names a mail twice is out of step with the server (a reply that came twice
  // runs on into it): its mails would be collected twice.
  QSet<int> numbers;
  for (const auto& [number, size] : listing.messages) {
    if (numbers.contains(number)) {
      log(no_listing + u"the listing names message "_s + QString::number(number) + u" twice");
      listing.messages.clear();
      return listing;
    }
    numbers.insert(number);
  }
  listing.ok = true;
  return listing;
}

// A mail is taken up to a little beyond the size that the listing gave for it.
std::optional<QByteArray> Retrieve(Easy& easy, const MailServer& server, int number, int64_t size,
                                   const MailLog& log, const std::function<void(int64_t)>& fetched = {}) {
  Bounded body{.limit = RetrieveLimit(size), .fetched = &fetched};
  Prepare(easy, server, "pop3", QString::number(number), body.limit);
  curl_easy_setopt(easy.curl, CURLOPT_WRITEFUNCTION, CollectBounded);
  curl_easy_setopt(easy.curl, CURLOPT_WRITEDATA, &body);
  const bool retrieved = Perform(easy, log, u"Can not retrieve message: "_s);
  if (body.exceeded) {
    log(u"Can not retrieve message: message "_s + QString::number(number) + u" goes on past its size of " +
        QString::number(size) + u" bytes");
  }
  if (!retrieved || body.exceeded) return std::nullopt;
  return body.bytes;
}

// Whether a mail's answer ran on into the answer after it. libcurl ends a mail only at a read that
// ends on its closing dot: an answer that came in the same read (a reply that came twice, with the
// answer after it) is passed on as more of the mail, behind the line of one dot that closed it. A
// mail's own line of one dot comes the same way once libcurl has taken off the dot the server put
// before it, but a status line after it is another answer all the same.
bool RunsOn(const QByteArray& mail) {
  for (qsizetype at = 0; (at = mail.indexOf("\r\n.\r\n", at)) >= 0; ++at) {
    const QByteArrayView next = QByteArrayView(mail).sliced(at + 5);
    if (next.startsWith("+OK") || next.startsWith("-ERR")) return true;
  }
  return false;
}

// The unique id of every mail, by number (UIDL); nothing when the server gives none or its answer
// tells nothing. `out_of_step`, when given, is set when the answer that came has no end or a line
// of no "number id" form: the answer to another command. `lost`, when given, is set when no answer
// came at all (a time-out, a connection that broke): the session has ended then, and the server
// was not heard to refuse the command, as one that gives no unique ids does.
std::optional<QMap<int, QByteArray>> UniqueIds(Easy& easy, const MailServer& server, const MailLog& log,
                                               bool* out_of_step = nullptr, bool* lost = nullptr) {
  Bounded body{.limit = kListingLimit};
  Prepare(easy, server, "pop3");
  curl_easy_setopt(easy.curl, CURLOPT_CUSTOMREQUEST, "UIDL");
  curl_easy_setopt(easy.curl, CURLOPT_WRITEFUNCTION, CollectBounded);
  curl_easy_setopt(easy.curl, CURLOPT_WRITEDATA, &body);
  const CURLcode code = easy.Perform();
  curl_easy_setopt(easy.curl, CURLOPT_CUSTOMREQUEST, nullptr);
  if (code != CURLE_OK) {
    DropIfTimedOut(easy, code);
    log(u"Can not list message ids: "_s + Failure(easy, code));
  }
  if (body.exceeded) log(u"Can not list message ids: the answer has no end"_s);
  // libcurl takes an answer of -ERR for a weird reply; anything else failed before an answer came.
  if (code != CURLE_OK && code != CURLE_WEIRD_SERVER_REPLY && lost != nullptr) *lost = true;
  if (code != CURLE_OK) return std::nullopt;
  bool out_of_form = body.exceeded;
  std::optional<QMap<int, QByteArray>> ids;
  if (!body.exceeded) ids = ReadUniqueIds(body.bytes, log, &out_of_form);
  if (out_of_form && out_of_step != nullptr) *out_of_step = true;
  return ids;
}

// One command of the POP3 session that the handle keeps open.
bool Command(Easy& easy, const MailServer& server, const QByteArray& command, const MailLog& log,
             const QString& prefix) {
  Prepare(easy, server, "pop3");
  curl_easy_setopt(easy.curl, CURLOPT_CUSTOMREQUEST, command.constData());
  curl_easy_setopt(easy.curl, CURLOPT_NOBODY, 1L);
  const bool done = Perform(easy, log, prefix, command == "QUIT" ? 1 : 0);
  curl_easy_setopt(easy.curl, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(easy.curl, CURLOPT_NOBODY, 0L);
  return done;
}

// Header lines are built from these; a line break in one would start a header or command of its own.
bool OneLine(const QString& text) {
  return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
}

// The login goes into USER and PASS lines (and AUTH), where a line break would start commands of
// its own. The password is never named in the log.
bool LoginFits(const MailServer& server, const MailLog& log, const QString& prefix) {
  if (!OneLine(server.user)) {
    log(prefix + u"a line break in the user name "_s + Quoted(server.user.simplified()));
    return false;
  }
  if (!OneLine(server.password)) {
    log(prefix + u"a line break in the password"_s);
    return false;
  }
  return true;
}

bool Accepted(const Part& mail, const QString& subject) {
  const QString decoded = DecodeWord(mail.headers.value(u"subject"_s));
  return decoded.size() > 5 && decoded == subject;
}

}  // namespace

QList<std::pair<int, int64_t>> ReadMailboxListing(const QByteArray& body) {
  QList<std::pair<int, int64_t>> messages;
  for (const QByteArray& line : body.split('\n')) {
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() < 2) continue;
    bool ok = false;
    const int number = fields[0].toInt(&ok);
    bool sized = false;
    const int64_t size = fields[1].toLongLong(&sized);
    if (ok && sized && number > 0 && size >= 0) messages.append({number, size});
  }
  return messages;
}

std::optional<QMap<int, QByteArray>> ReadUniqueIds(const QByteArray& body, const MailLog& log,
                                                   bool* out_of_form) {
  const auto refuse = [&](const QString& why) {
    log(u"Can not list message ids: "_s + why);
    return std::nullopt;
  };
  const auto printable = [](char c) { return c > ' ' && c != '\x7f'; };
  QMap<int, QByteArray> ids;
  QMap<QByteArray, int> numbers;
  // libcurl passes on the line break that ends the status line when no line follows it.
  if (body == "\r\n" || body == "\n") return ids;
  QList<QByteArray> lines = body.split('\n');
  if (lines.back().isEmpty()) lines.removeLast();  // the line break that ends the last line
  for (const QByteArray& raw : lines) {
    const QByteArray line = raw.trimmed();
    const qsizetype space = line.indexOf(' ');
    const QByteArray digits = line.left(space);
    const QByteArray id = space < 0 ? QByteArray() : line.mid(space + 1);
    bool ok = !digits.isEmpty() &&
              std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int number = ok ? digits.toInt(&ok) : 0;
    if (!ok || number <= 0 || id.isEmpty() || !std::all_of(id.begin(), id.end(), printable)) {
      if (out_of_form != nullptr) *out_of_form = true;
      return refuse(u"a line of no \"number id\" form: "_s +
                    Quoted(QString::fromLatin1(raw.left(80)).simplified()));
    }
    if (ids.contains(number)) return refuse(u"message "_s + QString::number(number) + u" is listed twice");
    if (const auto other = numbers.constFind(id); other != numbers.cend()) {
      return refuse(u"messages "_s + QString::number(*other) + u" and " + QString::number(number) +
                    u" have the same id " + Quoted(QString::fromLatin1(id.left(80))));
    }
    ids.insert(number, id);
    numbers.insert(id, number);
  }
  return ids;
}

int64_t RetrieveLimit(int64_t listed) {
  // A size that a server claims may be any number; past this the sum would not fit.
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  if (listed > (kMost - 65536) / 9 * 8) return kMost;
  return listed + listed / 8 + 65536;
}

bool MailCarries(const QByteArray& mail, const QString& name) {
  return Accepted(SplitPart(mail), kSubjectMark + name);
}

std::optional<QList<QByteArray>> MailAttachments(const QByteArray& mail, const QString& name) {
  return AttachmentsNamed(SplitPart(mail), name);
}

QString MailFileName(const QString& local_path) {
  const qsizetype cut = std::max(local_path.lastIndexOf(u'\\'), local_path.lastIndexOf(u'/'));
  return local_path.mid(cut + 1);
}

QString DecodeWord(const QString& text) {
  if (text.size() < 10 || !text.left(10).toLower().startsWith(u"=?utf-8?b?") || !text.endsWith(u"?="))
    return text;
  return QString::fromUtf8(QByteArray::fromBase64(text.mid(10, text.size() - 12).toLatin1()));
}

// The bytes of the mail that went out, of all it holds.
static int ReportSent(void* state, curl_off_t, curl_off_t, curl_off_t total, curl_off_t now) {
  const auto& progress = *static_cast<const MailProgress*>(state);
  if (progress && total > 0) progress(now, total);
  return 0;
}

// The attachment's bytes, read from the open file as libcurl asks for them.
static size_t ReadAttachment(char* buffer, size_t size, size_t count, void* state) {
  try {
    const QByteArray read = static_cast<HeldFile*>(state)->Read(static_cast<qsizetype>(size * count));
    std::copy(read.begin(), read.end(), buffer);
    return static_cast<size_t>(read.size());
  } catch (const std::exception&) {
    return CURL_READFUNC_ABORT;
  }
}

bool SendFile(const MailServer& server, const QString& file, const QString& name, const QString& address,
              const MailLog& log, const MailProgress& progress, TransferStop* stop,
              const std::function<void()>& taken) {
  // A regular file only, never a pipe or a device, reached through no link that another account put
  // on the way: what goes out is the file looked at.
  HeldFile attachment;
  try {
    QString bare;
    attachment = HoldFolderOfFile(file, bare)->OpenFile(bare);
  } catch (const std::exception& error) {
    log(u"Can not send message: "_s + ErrorText(error));
    return false;
  }
  const int64_t size = attachment.Look().size;
  Easy easy(stop);
  if (!easy.curl) {
    log(u"Can not create SMPT client: no handle"_s);
    return false;
  }
  for (const QString& field : {server.mailbox, address, name}) {
    if (OneLine(field)) continue;
    log(u"Can not send message: a line break in "_s + Quoted(field.simplified()));
    return false;
  }
  if (!LoginFits(server, log, u"Can not send message: "_s)) return false;
  // Base64 makes four bytes of three.
  Prepare(easy, server, "smtp", {}, size / 3 * 4);
  curl_easy_setopt(easy.curl, CURLOPT_MAIL_FROM, ("<" + server.mailbox.toUtf8() + ">").constData());
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + address.toUtf8() + ">").constData());
  curl_easy_setopt(easy.curl, CURLOPT_MAIL_RCPT, recipients);
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("From: <" + server.mailbox.toUtf8() + ">").constData());
  headers = curl_slist_append(headers, ("To: <" + address.toUtf8() + ">").constData());
  if (!server.user.isEmpty())
    headers = curl_slist_append(headers, ("Reply-To: " + server.user.toUtf8()).constData());
  headers = curl_slist_append(headers, ("Subject: " + EncodedSubject(name).toUtf8()).constData());
  curl_easy_setopt(easy.curl, CURLOPT_HTTPHEADER, headers);
  curl_mime* mime = curl_mime_init(easy.curl);
  curl_mimepart* part = curl_mime_addpart(mime);
  curl_mime_data_cb(part, size, ReadAttachment, nullptr, nullptr, &attachment);
  curl_mime_filename(part, name.toUtf8().constData());
  curl_mime_type(part, "application/octet-stream");
  curl_mime_encoder(part, "base64");
  curl_easy_setopt(easy.curl, CURLOPT_MIMEPOST, mime);
  curl_easy_setopt(easy.curl, CURLOPT_XFERINFOFUNCTION, ReportSent);
  curl_easy_setopt(easy.curl, CURLOPT_XFERINFODATA, &progress);
  curl_easy_setopt(easy.curl, CURLOPT_NOPROGRESS, 0L);
  const bool sent = Perform(easy, log, u"Can not send message: "_s);
  // A failed send ends without the QUIT that libcurl would send, and wait for, at the cleanup.
  if (!sent) easy.Drop();
  if (sent && taken) taken();
  curl_mime_free(mime);
  curl_slist_free_all(headers);
  curl_slist_free_all(recipients);
  return sent;
}

// Which of the mails of `taken_ids` the mailbox still holds, in a session of its own, after deleting
// once more any that it still holds; nothing when it cannot be told.
static std::optional<QList<QByteArray>> MailsKept(const MailServer& server,
                                                  const QList<QByteArray>& taken_ids, const MailLog& log,
                                                  TransferStop* stop) {
  if (taken_ids.contains(QByteArray())) return std::nullopt;
  for (int round = 0; round < 2; ++round) {
    QList<QByteArray> kept;
    QList<int> numbers;
    {
      Easy easy(stop);
      const std::optional<QMap<int, QByteArray>> ids = UniqueIds(easy, server, log);
      if (!ids) return std::nullopt;
      for (auto it = ids->begin(); it != ids->end(); ++it) {
        if (taken_ids.contains(it.value())) kept << it.value(), numbers << it.key();
      }
      // A session that deletes nothing ends without a QUIT, whose answer a server that stalls
      // now would keep the till waiting for.
      if (kept.isEmpty() || round == 1) {
        easy.Drop();
        return kept;
      }
      bool deleted = true;
      for (int number : numbers) {
        deleted = deleted && Command(easy, server, "DELE " + QByteArray::number(number), log,
                                     u"POP3 delete message error: "_s);
      }
      if (!deleted) Command(easy, server, "RSET", log, u"POP3 reset error: "_s);
      Command(easy, server, "QUIT", log, u"POP3 quit error: "_s);
      // A stalled server is not asked again.
      if (easy.timed_out) return std::nullopt;
      easy.Drop();
    }
  }
  return std::nullopt;
}

// A receive whose mails the server has deleted: its record ends, and it is done.
static int EndTaken(const LocalFile& local, const MailLog& log) {
  try {
    EndReceive(local);
  } catch (const std::exception& error) {
    log(u"Lock error: "_s + QString::fromUtf8(error.what()));
  }
  log(u"Status: Завершено"_s);
  return 1;
}

static int Collect(const MailServer& server, const QString& local_path, const MailLog& log,
                   const MailProgress& progress, TransferStop* stop) {
  const QString name = MailFileName(local_path);
  const QString waiting = WaitingFileOf(local_path);
  // The waiting file and the records are reached beneath the local folder held now: a folder that
  // its owner swaps for a link meanwhile never has them written elsewhere, and a pipe put at a name
  // is never waited on.
  const LocalFile local(local_path);
  {
    QString refused;
    try {
      const HeldFolder& place = local.Place();
      const QString name = u"%"_s + local.Named();
      const bool existed = place.Look(name).has_value();
      place.OpenForAppend(name);
      if (!existed) place.Remove(name);
    } catch (const std::exception& error) {
      refused = ErrorText(error);
    }
    if (!refused.isEmpty()) {
      log(u"Lock error: "_s + refused);
      log(u"Ошибка открытия временного файла"_s + Quoted(waiting) + u".");
      return -6;
    }
  }
  // A confirmation cut short is taken back before the waiting file grows.
  try {
    const WaitingFileTurn turn(local_path);
    SettleConfirmation(local);
  } catch (const std::exception& error) {
    log(u"Lock error: "_s + QString::fromUtf8(error.what()));
    return -6;
  }
  if (!LoginFits(server, log, u"Can not connect to POP3 server: "_s)) return -3;
  Easy easy(stop);
  // Every marked mail is fetched whole before the waiting file is touched.
  struct Marked {
    int number = 0;
    QByteArray digest;
    QList<QByteArray> files;
  };
  QList<Marked> marked;
  const auto out_of_step = [&] {
    log(u"Can not check messages: the answers of the session are out of step with its commands"_s);
    return -4;
  };
  std::optional<QMap<int, QByteArray>> ids;
  // A server that gives no unique ids ends the session at its refusal: its mails are read once more
  // in a session of their own, which deletes them by the numbers that it read them by. A number
  // names one mail for as long as its session lasts, but in another session, after another client
  // took a mail or one came, it may name a mail that this receive never stored.
  for (bool by_number = false;; by_number = true) {
    const Listing listing =
        ListMailbox(easy, server, log, u"Can not connect to POP3 server: "_s, u"Can not check messages: "_s);
    if (!listing.ok) return listing.connected ? -4 : -3;
    if (!by_number) log(u"Status: Передача данных"_s);
    if (listing.messages.isEmpty()) {
      log(u"No messages in mail box."_s);
      // No mail of a receive cut short stayed: what it appended is whole.
      try {
        const WaitingFileTurn turn(local_path);
        SettleReceive(local, {});
      } catch (const std::exception& error) {
        log(u"Lock error: "_s + QString::fromUtf8(error.what()));
      }
      return -5;
    }
    log(u"Messages in mail box: "_s + QString::number(listing.messages.size()) + u".");
    marked.clear();
    // A reply that came twice puts each later answer one behind its command, until libcurl happens
    // to drop what it holds beyond an answer's end: a RETR then brings the answer before it once
    // more, the listing or the mail before, and a delete by its number would take a mail that never
    // reached the waiting file. When the repeat comes in one read with the answer after it, libcurl
    // takes both as one mail and the session is back in step: RETR 2 brings the first mail with the
    // second's answer behind it. Nothing is appended or deleted then; the next receive takes them.
    QByteArray previous = listing.body;
    // The progress is of the bytes fetched against the sizes that the listing gives: a mail counts
    // up to its listed size while it comes, and whole once it has.
    int64_t total = 0;
    for (const auto& [number, size] : listing.messages) total += std::max<int64_t>(size, 0);
    int64_t fetched = 0;
    const auto report = [&](int64_t done) {
      if (progress && total > 0) progress(std::min(done, total), total);
    };
    report(0);  // the size, before the first mail comes
    for (const auto& [number, size] : listing.messages) {
      const int64_t listed = std::max<int64_t>(size, 0);
      const std::optional<QByteArray> raw = Retrieve(
          easy, server, number, size, log, [&](int64_t bytes) { report(fetched + std::min(bytes, listed)); });
      if (!raw) return -4;
      if (*raw == previous || RunsOn(*raw)) return out_of_step();
      previous = *raw;
      fetched += listed;
      report(fetched);
      if (!MailCarries(*raw, name)) continue;
      const std::optional<QList<QByteArray>> files = MailAttachments(*raw, name);
      if (!files) {
        log(u"Message "_s + QString::number(number) + u" is cut short: its attachment " + Quoted(name) +
            u" is not whole.");
        return -8;
      }
      // A mail of the subject without the file stays on the server for a later run, and does not
      // hold back the mails that carry it.
      if (files->isEmpty()) {
        log(u"Message "_s + QString::number(number) + u" has no attachment " + Quoted(name) +
            u"; it stays on the server.");
        continue;
      }
      marked << Marked{.number = number, .digest = MailDigest(*raw), .files = *files};
    }
    if (marked.isEmpty()) break;
    if (by_number) {
      // The listing once more, before anything is appended or deleted: an answer out of step
      // brings the last mail here, and no delete goes out in such a session.
      const Listing again = ListMailbox(easy, server, log, u"Can not connect to POP3 server: "_s,
                                        u"Can not check messages: "_s);
      if (!again.ok) return -4;
      if (again.body != listing.body) return out_of_step();
      break;
    }
    // The unique ids are asked for before anything is appended or deleted: an answer of no form is
    // the last mail once more, and no delete goes out in a session whose answers are out of step.
    bool unread = false;
    bool lost = false;
    ids = UniqueIds(easy, server, log, &unread, &lost);
    if (unread) return out_of_step();
    // Without an answer the server was not heard to refuse the command, and the session has ended:
    // nothing is appended or deleted, and the next receive takes them.
    if (lost) {
      log(u"Can not check messages: the session ended before the server told the unique ids of the mails"_s);
      return -4;
    }
    if (ids) break;
    log(u"The server gives no unique ids: the mails are read again in the session that deletes them"_s);
  }
  // An append that a receive cut short did not end whole is cut back; the mails of an earlier
  // receive that the waiting file holds and the server still has are deleted without being
  // appended again.
  const WaitingFileTurn turn(local_path);
  QList<QByteArray> held;
  try {
    QList<QByteArray> present;
    for (const Marked& mail : marked) present << mail.digest;
    held = SettleReceive(local, present);
  } catch (const std::exception& error) {
    log(u"Lock error: "_s + QString::fromUtf8(error.what()));
    return -6;
  }
  if (marked.isEmpty()) {
    log(u"Status: Завершено"_s);
    return 0;
  }
  // The attachments are gathered in memory and reach the waiting file together, so that the file
  // never holds a part of what this run took; the mails are deleted only once it holds all of it.
  QByteArray gathered;
  QList<QByteArray> appended;
  QList<QByteArray> unmatched = held;
  for (const Marked& mail : marked) {
    if (unmatched.removeOne(mail.digest)) continue;
    for (const QByteArray& bytes : mail.files) gathered += bytes;
    appended << mail.digest;
  }
  if (!held.isEmpty()) {
    log(u"Messages already in the waiting file: "_s + QString::number(held.size()) + u".");
  }
  // Nothing is appended once the receive was told to stop; the mails stay on the server.
  if (easy.Stopped()) return -10;
  try {
    BeginReceive(local, WaitingLength(local), gathered.size(), appended, held);
    if (!appended.isEmpty()) AppendToWaiting(local, gathered);
  } catch (const std::exception& error) {
    log(u"Lock error: "_s + QString::fromUtf8(error.what()));
    try {
      TakeBackReceive(local);
    } catch (const std::exception& again) {
      log(u"Lock error: "_s + QString::fromUtf8(again.what()));
    }
    Command(easy, server, "RSET", log, u"POP3 reset error: "_s);
    return -6;
  }
  // The server deletes the marked mails only when the session ends well. A mail that stays would
  // be collected again: one refused delete unmarks them all.
  bool deleted = true;
  for (const Marked& mail : marked) {
    if (Command(easy, server, "DELE " + QByteArray::number(mail.number), log,
                u"POP3 delete message error: "_s))
      continue;
    Command(easy, server, "RSET", log, u"POP3 reset error: "_s);
    deleted = false;
    break;
  }
  // The session ends here, so that its answer tells whether the server deleted them. A server that
  // gives no unique ids can not be looked at again, and its QUIT is trusted.
  const bool quit = deleted && Command(easy, server, "QUIT", log, u"POP3 quit error: "_s);
  if (quit && !ids) return EndTaken(local, log);
  // A delete or a QUIT whose answer was lost may be done all the same, and libcurl ends the session
  // of a request that failed with a QUIT, which makes the server keep the deletes marked before. A
  // QUIT answered +OK tells no more: a reply that came twice puts libcurl's replies out of step, so
  // that the deletes may not have been kept. What the mailbox holds once this session has ended
  // decides what the waiting file keeps.
  // A server that let a reply time out is not asked again: whatever its answer, it keeps the mails
  // or has deleted them, and the next receive, which finds out, appends none of them again.
  const bool stalled = easy.timed_out;
  // What the session still holds has nothing to keep (a reset, after a refused delete, is all it
  // did), and it ends without a QUIT, whose answer a server that stalls now would keep it for.
  easy.Drop();
  curl_easy_cleanup(std::exchange(easy.curl, nullptr));
  std::optional<QList<QByteArray>> kept;
  if (ids && !stalled) {
    QList<QByteArray> taken_ids;
    for (const Marked& mail : marked) taken_ids << ids->value(mail.number);
    kept = MailsKept(server, taken_ids, log, stop);
  }
  try {
    if (!kept) {
      log(u"POP3 delete message error: the server can not tell which of the collected mails it deleted; "
          u"the waiting file keeps them, and the next receive settles them"_s);
      return -9;
    }
    if (kept->isEmpty()) {
      if (!quit) log(u"POP3 delete message error: the mails were deleted all the same"_s);
      return EndTaken(local, log);
    }
    if (quit) log(u"POP3 delete message error: the server answered QUIT but kept the collected mails"_s);
    if (kept->size() == marked.size()) {
      TakeBackReceive(local);
      return -9;
    }
    QList<QByteArray> kept_digests;
    for (const Marked& mail : marked) {
      if (kept->contains(ids->value(mail.number))) kept_digests << mail.digest;
    }
    KeepReceive(local, kept_digests);
    log(u"POP3 delete message error: only some of the collected mails were deleted; the waiting file "
        u"keeps them all, and the next receive deletes the mails "_s +
        QString::fromLatin1(kept->join(", ")) + u" that stay on the server");
  } catch (const std::exception& error) {
    // The record stays as it was, and the next receive settles it.
    log(u"Lock error: "_s + QString::fromUtf8(error.what()));
  }
  return -9;
}

int CollectFiles(const MailServer& server, const QString& local_path, const MailLog& log,
                 const MailProgress& progress, TransferStop* stop) {
  const int result = Collect(server, local_path, log, progress, stop);
  if (!stop || !stop->Stopped() || result == 1) return result;
  log(u"Terminated"_s);
  // A request that the stop cut short failed for it; a mailbox that held nothing to take was seen.
  return result == -3 || result == -4 ? -10 : result;
}

bool MailWaits(const MailServer& server, const QString& local_path, const MailLog& log, TransferStop* stop) {
  try {
    const QString subject = kSubjectMark + MailFileName(local_path);
    log(u"EMailMonitoring "_s);
    Easy easy(stop);
    log(Format(u"EMailMonitoring  pop3=%d", easy.curl ? 1 : 0));
    log(u"Монитор проверяет почту. Тема "_s + subject);
    if (!easy.curl || !LoginFits(server, log, u"Ошибка подключения: "_s)) return false;
    const Listing listing = ListMailbox(easy, server, log, u"Ошибка подключения: "_s,
                                        u"Ошибка получения содержимого почтового ящика: "_s);
    if (!listing.ok) return false;
    if (listing.messages.isEmpty()) {
      log(u"Ошибка. Ящик пуст."_s);
      return false;
    }
    log(u"В ящике "_s + QString::number(listing.messages.size()) + u" писем.");
    for (const auto& [number, size] : listing.messages) {
      const std::optional<QByteArray> raw = Retrieve(easy, server, number, size, log);
      if (raw && MailCarries(*raw, MailFileName(local_path))) return true;
    }
  } catch (const std::exception& error) {
    log(u"EMailMonitoring Exception: "_s + QString::fromUtf8(error.what()));
  }
  return false;
}

}  // namespace tillon::swapora
