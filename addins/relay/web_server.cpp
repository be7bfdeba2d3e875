/*
 * Runs a small HTTP server that answers GET with files from one folder and hands POST and HEAD
 * bodies to 1C, one at a time. A listening thread gives each accepted socket its own thread, which
 * reads one request, writes one answer and ends. For a relayed request that thread calls the sink,
 * then waits until Postresponse supplies the answer or Stop releases it. mutex_ guards the
 * listener, folder, client list and error text, answer_mutex_ the pending answer and stopping
 * flag, and relay_ queues the relayed requests.
 */
#include "addins/relay/web_server.h"

#include <zlib.h>

#include <QUrl>
#include <atomic>
#include <map>
#include <optional>

#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::relayon {
namespace {

constexpr int kMaxClients = 10;
constexpr qsizetype kLargestHead = 64 * 1024;
// The largest document served, and the system's list of types, each read whole.
constexpr qsizetype kMostDocument = 64 * 1024 * 1024;
constexpr qsizetype kMostMimeTypes = 4 * 1024 * 1024;
constexpr char kOk[] = R"({"status": "OK"})";

// The message is inserted as it stands, so it must hold nothing that JSON would need escaped.
QByteArray NotConnected(QStringView message) {
  return (u"{\"status\": \"NOT CONNECTED\", \"message\": \""_s + message + u"\"}").toUtf8();
}

struct Request {
  QByteArray method;
  QByteArray target;
  std::map<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;

  QByteArray Header(const char* name) const {
    // An absent header and an empty one read the same. The name has to be given in lower case, as
    // the keys are stored.
    const auto found = headers.find(name);
    return found == headers.end() ? QByteArray() : found->second;
  }
};

// Nothing when the client sent no whole request before it ended or went quiet for good.
std::optional<Request> ReadRequest(TcpSocket& socket, const std::stop_token& stop) {
  QByteArray head;
  qsizetype end = -1;
  while ((end = head.indexOf("\r\n\r\n")) < 0) {
    // Bounds what is held in memory for a client that keeps sending without ever reaching the
    // blank line.
    if (head.size() > kLargestHead) return {};
    const QByteArray part = socket.ReadSome(4096, Deadline::Never(), stop);
    if (part.isEmpty()) return {};
    head += part;
  }
  Request request;
  // A read may run past the blank line, so whatever follows its four bytes is already the start of
  // the body.
  request.body = head.mid(end + 4);
  const QList<QByteArray> lines = head.left(end).split('\n');
  const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
  if (words.size() != 3) return {};
  request.method = words[0];
  request.target = words[1];
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    // Lines without a colon or with nothing before it are skipped; when a header is repeated, the
    // last value wins.
    if (colon > 0)
      request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
  }
  bool ok = true;
  const QByteArray length_text = request.Header("content-length");
  // No length means an empty body, while a length that is negative or not a number drops the
  // request.
  const qsizetype length = length_text.isEmpty() ? 0 : length_text.toLongLong(&ok);
  if (!ok || length < 0) return {};
  while (request.body.size() < length) {
    const QByteArray part =
        socket.ReadSome(std::min<qsizetype>(length - request.body.size(), 65536), Deadline::Never(), stop);
    if (part.isEmpty()) return {};
    request.body += part;
  }
  // Bytes beyond the declared length are cut off: with a length of 5 and 8 bytes received, the
  // last 3 go.
  request.body.truncate(length);
  return request;
}

QByteArray ReasonOf(int status) {
  static const std::map<int, QByteArray> reasons = {
      {200, "OK"},
      {201, "Created"},
      {204, "No Content"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {411, "Length Required"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {503, "Service Unavailable"},
  };
  // The status may come from 1C, so a code outside the list still needs a phrase.
  const auto found = reasons.find(status);
  return found == reasons.end() ? QByteArray("Unknown") : found->second;
}

// The system's registered types by extension, and three of the relay's own.
const std::map<QString, QByteArray>& MimeTypes() {
  // Built on first use; C++ runs this initialization once even when several connection threads
  // arrive together, and the table is not changed afterwards.
  static const std::map<QString, QByteArray> types = [] {
    std::map<QString, QByteArray> table;
    std::optional<QByteArray> list;
    try {
      // A list that cannot be read is tolerated, which leaves just the three types set below.
      list = TryReadFile(u"/etc/mime.types", kMostMimeTypes);
    } catch (const std::exception&) {
    }
    if (list) {
      for (const QByteArray& read : list->split('\n')) {
        const QByteArray line = read.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        // Word 0 is the type and the rest are its extensions: "text/html html htm" makes two
        // entries, a type without extensions none.
        for (qsizetype i = 1; i < words.size(); ++i)
          table[QString::fromLatin1(words[i]).toLower()] = words[0];
      }
    }
    // Set after the system's list, so that these three replace whatever it says.
    table[u"json"_s] = "application/json";
    table[u"manifest"_s] = "text/cache-manifest";
    table[u"js"_s] = "application/javascript";
    return table;
  }();
  return types;
}

// window_bits also chooses the wrapper: 15 produces a zlib stream, and 31, which is 15 + 16, a
// gzip one.
QByteArray Deflated(const QByteArray& content, int level, int window_bits, int memory_level) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, window_bits, memory_level, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw Error(u"zlib refused to start"_s);
  }
  // deflateBound gives the worst-case size, which lets the single deflate call below finish
  // without a loop to enlarge the buffer.
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(content.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.truncate(static_cast<qsizetype>(stream.total_out));
  // Comes before the result is tested, so that the throw does not leak zlib's state.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw Error(u"zlib could not compress the answer"_s);
  return out;
}

}  // namespace

uint16_t ListenPort() {
  bool ok = false;
  const int port = qEnvironmentVariable("TILLON_RELAYON_PORT").toInt(&ok);
  // An unset, non-numeric or out-of-range value falls back to 80; 65535 is the highest port
  // accepted.
  return ok && port > 0 && port < 65536 ? static_cast<uint16_t>(port) : 80;
}

Interface ListenInterface() {
  return qEnvironmentVariable("TILLON_RELAYON_INTERFACE") == u"loopback" ? Interface::kLoopback
                                                                         : Interface::kAny;
}

RelayonServer::RelayonServer(EventSink sink) : sink_(std::move(sink)) {}

// The threads use this object's members, so they have to be joined before those are destroyed.
RelayonServer::~RelayonServer() { Stop(); }

bool RelayonServer::Active() const {
  const std::lock_guard lock(mutex_);
  return listener_ != nullptr;
}

QString RelayonServer::Connections() const {
  const std::lock_guard lock(mutex_);
  // Copied under the lock, because a connection thread may be rewriting the text.
  return connections_;
}

QString RelayonServer::LastError() const {
  const std::lock_guard lock(mutex_);
  return last_error_;
}

bool RelayonServer::Start(const QString& folder, const QString& document) {
  {
    const std::lock_guard lock(mutex_);
    // A repeated start reports success and leaves the folder and document in use unchanged.
    if (listener_) return true;
    try {
      listener_ = std::make_unique<TcpListener>(ListenPort(), ListenInterface());
    } catch (const std::exception& error) {
      last_error_ = ErrorText(error);
      return false;
    }
    root_ = folder;
    document_ = document;
  }
  // The listener has to be in place by now, since Listen fetches its pointer once, at the
  // beginning.
  listen_thread_ = std::jthread([this](std::stop_token stop) { Listen(stop); });
  return true;
}

bool RelayonServer::Stop() {
  if (!Active()) return true;
  {
    const std::lock_guard lock(answer_mutex_);
    // Set under answer_mutex_, so that a waiting request cannot miss it between testing its
    // condition and going to sleep.
    stopping_ = true;
  }
  answer_ready_.notify_all();
  // This thread holds a plain pointer to the listener and adds to the worker list, so it has to
  // end before either is taken away.
  listen_thread_ = {};  // asks the thread to stop and joins it
  std::list<Worker> threads;
  {
    const std::lock_guard lock(mutex_);
    // The list is swapped out so that the joins happen without mutex_, which a worker may still
    // need in Relay or File before it can end.
    threads.swap(connections_threads_);
    listener_.reset();
  }
  threads.clear();
  const std::lock_guard lock(answer_mutex_);
  // Lowered once the workers are gone, so that a later start can relay again. clients_ is left
  // alone, and its clients need not connect anew.
  stopping_ = false;
  answer_.reset();
  return true;
}

void RelayonServer::Postresponse(int code, const QString& content_type, const QString& body) {
  {
    const std::lock_guard lock(answer_mutex_);
    // Replaces any answer already pending. One given while no request waits is thrown away when
    // the next request is relayed.
    answer_ = Answer{.status = code, .content_type = content_type.toUtf8(), .body = body.toUtf8()};
  }
  // Waking one thread is enough, as relay_ lets a single request wait at a time.
  answer_ready_.notify_one();
}

void RelayonServer::Listen(std::stop_token stop) {
  TcpListener* listener = nullptr;
  {
    const std::lock_guard lock(mutex_);
    listener = listener_.get();
  }
  while (!stop.stop_requested()) {
    std::unique_ptr<TcpSocket> socket = listener->Accept(Deadline::Never(), stop);
    if (!socket) continue;
    const std::lock_guard lock(mutex_);
    // Finished workers are dropped when the next client is accepted. Destroying a jthread joins
    // it, but done is set as the thread's last step, so the join is brief.
    connections_threads_.remove_if([](const Worker& worker) { return worker.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    connections_threads_.push_back({.thread = std::jthread([this, done, socket = std::move(socket)](
                                                               std::stop_token connection_stop) mutable {
                                      Serve(std::move(socket), connection_stop);
                                      done->store(true);
                                    }),
                                    .done = done});
  }
}

void RelayonServer::Serve(std::unique_ptr<TcpSocket> socket, std::stop_token stop) {
  try {
    const std::optional<Request> request = ReadRequest(*socket, stop);
    if (!request) return;
    Answer answer;
    if (request->method == "GET") {
      answer = File(request->target);
    } else if (request->method == "POST" && (request->Header("content-length").isEmpty() ||
                                             !request->Header("transfer-encoding").isEmpty())) {
      // Its body cannot be told whole (chunks are not read here): 1C would get an empty one.
      answer = {.status = 411, .content_type = "text/html", .body = {}};
    } else if (request->method == "POST" || request->method == "HEAD") {
      answer = Relay(socket->Peer().host, QString::fromUtf8(request->body));
      answer.content_encoding = "utf-8";
    } else {
      answer = {.status = 501, .content_type = "text/html", .body = {}};
    }
    // Has to come before the head is built, because Content-Length must count the bytes after
    // compression.
    Compress(answer, request->Header("accept-encoding"));
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + ReasonOf(answer.status) + "\r\n";
    head += "Connection: close\r\nContent-Type: " + answer.content_type + "\r\n";
    if (!answer.content_encoding.isEmpty()) head += "Content-Encoding: " + answer.content_encoding + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
    socket->Write(head, Deadline::After(30s), stop);
    // A HEAD request is relayed like a POST, but its answer carries only the head, with the length
    // the body would have.
    if (request->method != "HEAD") socket->Write(answer.body, Deadline::After(30s), stop);
    socket->FinishWriting();
  } catch (const std::exception&) {
    // The client went away or was too slow; nobody else waits for this answer.
  }
}

RelayonServer::Answer RelayonServer::Relay(const QString& client, const QString& body) {
  {
    const std::lock_guard lock(mutex_);
    const auto count_text = [&] {
      connections_ = QString::number(clients_.size()) + u'/' + QString::number(kMaxClients);
    };
    if (!clients_.contains(client)) {
      // Fullness is tested before the body: with 10 clients listed, an eleventh address is refused
      // even if it sends "CONNECT".
      if (clients_.size() >= kMaxClients) return {.body = NotConnected(u"Достигнут максимум подключений")};
      // The 9 characters include both quotation marks; the 12 for "DISCONNECT" below do too.
      if (body.left(9) != u"\"CONNECT\"") return {.body = NotConnected(u"Не установлено соединение")};
      clients_.append(client);
      count_text();
      return {.body = kOk};
    }
    if (body.left(12) == u"\"DISCONNECT\"") {
      clients_.removeAll(client);
      count_text();
      return {.body = kOk};
    }
  }
  // Taken after mutex_ is released, since a request may queue here for as long as 1C takes while
  // other threads still need mutex_.
  const std::lock_guard one_at_a_time(relay_);
  {
    const std::lock_guard lock(answer_mutex_);
    // Clears an answer left over from earlier, which would otherwise go to this client. It must
    // precede the event, because 1C may reply before the wait begins.
    answer_.reset();
    if (stopping_) return {.body = NotConnected(u"Сервер остановлен")};
  }
  // Called without answer_mutex_, because the sink may answer at once through Postresponse, which
  // takes that mutex.
  sink_(u"WebServer"_s, client, body);
  std::unique_lock lock(answer_mutex_);
  answer_ready_.wait(lock, [&] { return answer_.has_value() || stopping_; });
  // An answer that has already arrived is still delivered, even if the server is stopping.
  if (!answer_) return {.body = NotConnected(u"Сервер остановлен")};
  return *std::exchange(answer_, std::nullopt);
}

RelayonServer::Answer RelayonServer::File(const QByteArray& target) const {
  // The query is cut off before decoding, so "%3F" stays part of the name. Decoding comes before
  // the test for "..", so "%2e%2e" is recognised too.
  QString document =
      QUrl::fromPercentEncoding(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
  QString root;
  {
    const std::lock_guard lock(mutex_);
    root = root_;
    if (document == u"/") document = document_;
  }
  const Answer missing{.status = 404, .content_type = "text/html", .body = {}};
  // A target is a path from the folder's root: without its leading "/" it would run on into the
  // folder's own name and reach its neighbours ("GET x" served the file "<folder>x").
  if (!target.startsWith('/') || document.contains(u"..")) return missing;
  const QString path = NativePath(root + QString(document).replace(u'/', u'\\'));
  // A regular file only, never a pipe or a device, reached through no link that another account put
  // on the way, and no larger than a page is sent whole.
  std::optional<QByteArray> body;
  try {
    body = TryReadFile(path, kMostDocument);
  } catch (const std::exception&) {
  }
  // A file that could not be read gets the same 404 as one that does not exist.
  if (!body) return missing;
  const auto type = MimeTypes().find(ExtensionOf(path).mid(1).toLower());
  return {.status = 200,
          .content_type = type == MimeTypes().end() ? QByteArray("application/octet-stream") : type->second,
          .body = *std::move(body)};
}

void RelayonServer::Compress(Answer& answer, const QByteArray& accept_encoding) const {
  if (answer.content_type.contains("image")) return;
  // Tried first, so a client that sends "gzip, deflate" gets gzip. Either choice replaces the
  // encoding set for a relayed answer.
  if (accept_encoding.contains("gzip")) {
    answer.body = Deflated(answer.body, 9, 31, 9);
    answer.content_encoding = "gzip";
  } else if (accept_encoding.contains("deflate")) {
    answer.body = Deflated(answer.body, 4, 15, 8);
    answer.content_encoding = "deflate";
  }
}

}  // namespace tillon::relayon
