#include "platform/io/http.h"

#include <curl/curl.h>

#include <QUrl>
#include <array>
#include <memory>

#include "platform/core/system_reason.h"
#include "platform/core/text.h"
#include "platform/storage/certificate_files.h"

namespace tillon {
namespace {

constexpr long kMostRedirects = 15;
constexpr int kProgressPeriodMs = 100;

template <auto Free>
struct FreeWith {
  void operator()(auto* pointer) const { Free(pointer); }
};

// Every failure is told under the one head that reaches the cashier and 1C, the reason after it.
const QString kSendFailed = u"Ошибка отправки HTTP-запроса: "_s;

[[noreturn]] void Refuse(const QString& reason) {
  throw HttpError(kSendFailed + reason, HttpStage::kRequest, false);
}

// Raises when `text` could end its line of the request and start another.
const QByteArray& OneLine(const QByteArray& text) {
  if (text.contains('\r') || text.contains('\n') || text.contains('\0')) {
    Refuse(u"перевод строки в строке запроса или в заголовке"_s);
  }
  return text;
}

const HttpHeader* FindHeader(const std::vector<HttpHeader>& headers, QByteArrayView name) {
  const auto found = std::ranges::find_if(
      headers, [&](const HttpHeader& header) { return header.name.compare(name, Qt::CaseInsensitive) == 0; });
  return found == headers.end() ? nullptr : &*found;
}

HttpStage StageOf(CURLcode code, bool sending_began) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return sending_began ? HttpStage::kReceive : HttpStage::kRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpStage::kResolve;
    case CURLE_COULDNT_CONNECT: return HttpStage::kConnect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CLIENTCERT: return HttpStage::kTls;
    case CURLE_OPERATION_TIMEDOUT: return HttpStage::kTimeout;
    case CURLE_SEND_ERROR: return sending_began ? HttpStage::kSend : HttpStage::kConnect;
    default: return sending_began ? HttpStage::kReceive : HttpStage::kConnect;
  }
}

// One request and its answer.
class Transfer {
 public:
  explicit Transfer(const HttpRequest& request) : request_(request) {
    if (!easy_ || !multi_) Refuse(u"не удалось запустить клиент HTTP"_s);
    SetConnection();
    SetTls();
    SetMethodAndBody();
    SetHeaders();
    SetRedirects();
    SetCallbacks();
  }
  ~Transfer() { curl_multi_remove_handle(multi_.get(), easy_.get()); }

  HttpResponse Run(const std::stop_token& stop) {
    const std::stop_callback wake(stop, [this] { curl_multi_wakeup(multi_.get()); });
    Check(curl_multi_add_handle(multi_.get(), easy_.get()));
    while (!stop.stop_requested()) {
      int count = 0;
      Check(curl_multi_perform(multi_.get(), &count));
      if (const CURLMsg* done = curl_multi_info_read(multi_.get(), &count)) return Finish(done->data.result);
      if (request_.on_progress) request_.on_progress(Progress());
      Check(curl_multi_poll(multi_.get(), nullptr, 0, kProgressPeriodMs, nullptr));
    }
    Fail(u"запрос отменён"_s, HttpStage::kCancelled);
  }

 private:
  template <class Value>
  void Set(CURLoption option, Value value) {
    const CURLcode code = curl_easy_setopt(easy_.get(), option, value);
    if (code != CURLE_OK) Fail(curl_easy_strerror(code), HttpStage::kRequest);
  }
  void Set(CURLoption option, const QByteArray& text) { Set(option, text.constData()); }
  // A certificate, key or authorities' file goes to libcurl as the bytes read through the door, never
  // by its name: libcurl would wait on a pipe put at the name and follow a link that another account
  // planted there.
  void SetFile(CURLoption blob_option, const QString& path) {
    if (path.isEmpty()) return;
    QByteArray bytes;
    try {
      bytes = ReadCertificateFile(path);
    } catch (const Error& error) {
      Refuse(ErrorText(error));
    }
    curl_blob blob{bytes.data(), static_cast<size_t>(bytes.size()), CURL_BLOB_COPY};
    Set(blob_option, &blob);
  }

  void SetConnection() {
    Set(CURLOPT_URL, OneLine(request_.url.toUtf8()));
    Set(CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl sends a request again when a reused connection dies or an HTTP/2 stream is refused.
    Set(CURLOPT_FRESH_CONNECT, 1L);
    Set(CURLOPT_FORBID_REUSE, 1L);
    Set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
    Set(CURLOPT_NOSIGNAL, 1L);
    Set(CURLOPT_QUICK_EXIT, 1L);  // an interrupted request does not wait for a slow name server
    Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.connect_timeout.count()));
    Set(CURLOPT_TIMEOUT_MS, static_cast<long>(request_.total_timeout.count()));

    const HttpProxy& proxy = request_.proxy;
    Set(CURLOPT_PROXY, proxy.host.toUtf8());
    Set(CURLOPT_PROXYPORT, long{proxy.port});
    Set(CURLOPT_NOPROXY, "");
    if (proxy.credentials) {
      Set(CURLOPT_PROXYUSERNAME, proxy.credentials->user);
      Set(CURLOPT_PROXYPASSWORD, proxy.credentials->password);
    }
  }

  void SetTls() {
    Set(CURLOPT_SSL_VERIFYPEER, 1L);
    Set(CURLOPT_SSL_VERIFYHOST, 2L);
    // A plain request that is led nowhere speaks no TLS, and reads none of its files.
    if (!request_.url.startsWith(u"https:", Qt::CaseInsensitive) && !request_.follow_redirects) return;
    // This replaces only the system's bundle; the same roots still come from its folder (CAPATH).
    SetFile(CURLOPT_CAINFO_BLOB,
            request_.ca_file.isEmpty() ? qEnvironmentVariable("TILLON_CA_FILE") : request_.ca_file);

    const auto& [file, key_file, password] = request_.client_certificate;
    if (file.isEmpty()) return;
    SetFile(CURLOPT_SSLCERT_BLOB, file);
    SetFile(CURLOPT_SSLKEY_BLOB, key_file);
    Set(CURLOPT_KEYPASSWD, password.toUtf8());  // even when empty, or OpenSSL asks on the terminal
    if (file.endsWith(u".p12", Qt::CaseInsensitive) || file.endsWith(u".pfx", Qt::CaseInsensitive)) {
      Set(CURLOPT_SSLCERTTYPE, "P12");
    }
  }

  void SetMethodAndBody() {
    const QByteArray& method = OneLine(request_.method);
    const bool has_body = !request_.body.isEmpty() || method == "POST" || method == "PUT";
    if (has_body) {
      Set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{request_.body.size()});
      Set(CURLOPT_POSTFIELDS, request_.body.constData());
    }
    if (method == "HEAD") {
      Set(CURLOPT_NOBODY, 1L);
    } else if (method != (has_body ? "POST" : "GET")) {
      Set(CURLOPT_CUSTOMREQUEST, method);
    }
  }

  void SetHeaders() {
    for (const auto& [name, value] : request_.headers) {
      AddHeaderLine(value.isEmpty() ? QByteArray(name + ';') : QByteArray(name + ": " + value));
    }
    // A bare name keeps libcurl from adding that header itself.
    for (const QByteArray name : {"Content-Type", "Expect"}) {
      if (!FindHeader(request_.headers, name)) AddHeaderLine(name + ':');
    }
    Set(CURLOPT_HTTPHEADER, header_lines_.get());
    if (request_.basic_authentication) {
      Set(CURLOPT_USERNAME, request_.basic_authentication->user);
      Set(CURLOPT_PASSWORD, request_.basic_authentication->password);
    }
  }

  void AddHeaderLine(const QByteArray& line) {
    curl_slist* const head = curl_slist_append(header_lines_.get(), OneLine(line).constData());
    if (!head) throw std::bad_alloc();
    if (!header_lines_) header_lines_.reset(head);
  }

  void SetRedirects() {
    if (!request_.follow_redirects) return;
    Set(CURLOPT_FOLLOWLOCATION, 1L);
    Set(CURLOPT_MAXREDIRS, kMostRedirects);
    Set(CURLOPT_REDIR_PROTOCOLS_STR,
        request_.url.startsWith(u"https:", Qt::CaseInsensitive) ? "https" : "http,https");
    Set(CURLOPT_COOKIEFILE, "");
  }

  void SetCallbacks() {
    Set(CURLOPT_ERRORBUFFER, error_text_.data());
    Set(CURLOPT_PREREQFUNCTION, &OnConnected);
    Set(CURLOPT_PREREQDATA, this);
    Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    Set(CURLOPT_HEADERFUNCTION, &Receive<&Transfer::TakeHeaderLine>);
    Set(CURLOPT_HEADERDATA, this);
    Set(CURLOPT_WRITEFUNCTION, &Receive<&Transfer::TakeBody>);
    Set(CURLOPT_WRITEDATA, this);
  }

  static int OnConnected(void* self, char*, char*, int, int) {
    static_cast<Transfer*>(self)->sending_began_ = true;
    return CURL_PREREQFUNC_OK;
  }

  template <auto Take>
  static size_t Receive(char* data, size_t, size_t size, void* self) {
    try {
      (static_cast<Transfer*>(self)->*Take)(QByteArray(data, static_cast<qsizetype>(size)));
      return size;
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }

  void TakeHeaderLine(const QByteArray& line) {
    if (line.startsWith("HTTP/")) {
      response_ = {};  // what came before was a redirect or an interim answer
      response_.status_line = QString::fromUtf8(line.trimmed());
      response_.reason = response_.status_line.section(u' ', 2);
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
      response_.headers.push_back({line.first(colon), line.sliced(colon + 1).trimmed()});
    }
  }

  void TakeBody(const QByteArray& bytes) { response_.body += bytes; }

  template <class Value>
  Value Info(CURLINFO what) const {
    Value value = 0;
    curl_easy_getinfo(easy_.get(), what, &value);
    return std::max<Value>(value, 0);
  }

  HttpProgress Progress() const {
    return {Info<curl_off_t>(CURLINFO_SIZE_UPLOAD_T), request_.body.size(), response_.body.size(),
            Info<curl_off_t>(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T)};
  }

  HttpResponse Finish(CURLcode code) {
    if (code != CURLE_OK) Fail(ReasonOf(code), StageOf(code, sending_began_));
    if (request_.on_progress) request_.on_progress(Progress());
    response_.status = static_cast<int>(Info<long>(CURLINFO_RESPONSE_CODE));
    return std::move(response_);
  }

  // Where the name, the link or the time failed, the reason is told as the platform's sockets tell
  // it, with the system's own; the rest in libcurl's words, which name what the protocol refused.
  QString ReasonOf(CURLcode code) const {
    switch (code) {
      case CURLE_COULDNT_RESOLVE_HOST:
        return u"Нет связи с "_s + QUrl(request_.url).host() + u": хост не найден";
      case CURLE_COULDNT_RESOLVE_PROXY: return u"Нет связи с "_s + request_.proxy.host + u": хост не найден";
      case CURLE_COULDNT_CONNECT: {
        const long system_code = Info<long>(CURLINFO_OS_ERRNO);
        const QString text = u"Нет связи с "_s + Peer();
        return system_code == 0 ? text : text + u": " + SystemReason(static_cast<int>(system_code));
      }
      case CURLE_OPERATION_TIMEDOUT:
        return (sending_began_ ? u"Таймаут ожидания ответа от "_s : u"Таймаут подключения к "_s) + Peer();
      default: return QString::fromUtf8(error_text_[0] ? error_text_.data() : curl_easy_strerror(code));
    }
  }

  // The host and port that the request goes to first: the proxy's when there is one.
  QString Peer() const {
    if (!request_.proxy.host.isEmpty())
      return request_.proxy.host + u':' + QString::number(request_.proxy.port);
    const QUrl url(request_.url);
    return url.host() + u':' + QString::number(url.port(url.scheme() == u"https" ? 443 : 80));
  }

  void Check(CURLMcode code) const {
    if (code != CURLM_OK) Fail(curl_multi_strerror(code), StageOf(CURLE_FAILED_INIT, sending_began_));
  }

  [[noreturn]] void Fail(const char* text, HttpStage stage) const { Fail(QString::fromUtf8(text), stage); }
  [[noreturn]] void Fail(const QString& reason, HttpStage stage) const {
    throw HttpError(kSendFailed + reason, stage, sending_began_);
  }

  const HttpRequest& request_;
  HttpResponse response_;
  bool sending_began_ = false;
  std::array<char, CURL_ERROR_SIZE> error_text_{};
  std::unique_ptr<curl_slist, FreeWith<curl_slist_free_all>> header_lines_;
  std::unique_ptr<CURLM, FreeWith<curl_multi_cleanup>> multi_{curl_multi_init()};
  std::unique_ptr<CURL, FreeWith<curl_easy_cleanup>> easy_{curl_easy_init()};
};

}  // namespace

std::optional<QByteArray> HttpResponse::Header(QByteArrayView name) const {
  const HttpHeader* header = FindHeader(headers, name);
  return header ? std::optional(header->value) : std::nullopt;
}

HttpError::HttpError(QStringView message, HttpStage stage, bool may_have_reached_server)
    : Error(message), stage_(stage), may_have_reached_server_(may_have_reached_server) {}

HttpError::~HttpError() = default;

HttpResponse SendHttp(const HttpRequest& request, std::stop_token stop) {
  static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (started != CURLE_OK) Refuse(QString::fromUtf8(curl_easy_strerror(started)));
  return Transfer(request).Run(stop);
}

QString PercentEncode(QByteArrayView bytes) {
  return QString::fromLatin1(bytes.toByteArray().toPercentEncoding());
}

QByteArray PercentDecode(QByteArrayView text) {
  if (text.isEmpty()) return {};
  int size = 0;
  const std::unique_ptr<char, FreeWith<curl_free>> bytes(
      curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &size));
  return QByteArray(bytes.get(), size);
}

}  // namespace tillon
