/*
 * Sends the exchange's HTTP requests and makes CMS signatures with OpenSSL, behind objects that
 * configuration code drives by member name. HttpConnectionObject and WinHttpRequest raise when
 * SendHttp fails, while the functions built on AnswerStructure give the failure back as text. For
 * a signature, CertificateStore lists the stand's certificates, Signer carries one of them with a
 * PIN, and SignedData checks both and signs. ComObject and WinHttpObject read the shop's exchange
 * settings at the call to decide whether an object is made. A WinHttpRequest has to be opened
 * before headers are set or it is sent, and a store before its certificates are read.
 */
#include "stands/onec/exchange_services.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/http.h"
#include "platform/storage/files.h"
#include "stands/onec/enumerations.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::onec {
namespace {

// A text of the HTTP objects by the encoding value (КодировкаТекста, or its name); UTF-8 when none is
// named.
QString EncodingName(const std::optional<Variant>& encoding) {
  // A parameter left out and one passed as Empty mean the same here.
  if (!encoding || encoding->IsEmpty()) return u"UTF8"_s;
  // A text is taken as the encoding's name just as it stands; windows-1251 alone is translated, so
  // that the callers have one name, ANSI, to compare with.
  if (encoding->IsText())
    return SameText(encoding->ToText(), u"windows-1251") ? u"ANSI"_s : encoding->ToText();
  return EnumerationArgument(*encoding, u"КодировкаТекста")->Name();
}

// Names other than ANSI and OEM, in exactly that spelling, end in UTF-8, written without a byte
// order mark.
QByteArray Encoded(const QString& text, const std::optional<Variant>& encoding) {
  const QString name = EncodingName(encoding);
  if (name == u"ANSI") return ToAnsi(text);
  if (name == u"OEM") return ToOem(text);
  return text.toUtf8();
}

// A 1C map holds one value for a key, so of several headers with the same name the first one with
// a value is kept and the later ones are dropped.
Variant HeadersMap(const std::vector<HttpHeader>& headers) {
  const auto map = std::make_shared<Map>();
  for (const HttpHeader& header : headers)
    if (map->Get(QString::fromLatin1(header.name)).IsEmpty())
      map->Insert(QString::fromLatin1(header.name), QString::fromUtf8(header.value));
  return map;
}

// The answer a script gets from a connection. It owns the whole response, and the header map is
// built once, so repeated reads of the headers give the same map object.
class HttpAnswer final : public Automated<HttpAnswer>, public Value1C {
 public:
  static const MemberTable<HttpAnswer>& Members() {
    using Row = Member<HttpAnswer>;
    static const MemberTable<HttpAnswer> table{
        Row::ReadOnly(1, u"StatusCode", u"КодСостояния",
                      [](HttpAnswer& self) { return self.response_.status; }),
        Row::ReadOnly(2, u"Headers", u"Заголовки", [](HttpAnswer& self) { return self.headers_; }),
        Row::Method(3, u"GetBodyAsString", u"ПолучитьТелоКакСтроку",
                    [](HttpAnswer& self, const std::optional<Variant>& encoding) {
                      const QByteArray& body = self.response_.body;
                      // An encoding that is passed decides alone; the Content-Type is consulted
                      // only when the parameter is left out.
                      const bool ansi = encoding && EncodingName(encoding) == u"ANSI";
                      // Lower case lets the search below find the charset however the server
                      // spelled it; an answer without the header gives an empty type and so reads
                      // as UTF-8.
                      const QByteArray type =
                          self.response_.Header("Content-Type").value_or(QByteArray()).toLower();
                      if (ansi || (!encoding && type.contains("windows-1251"))) return FromAnsi(body);
                      // The three bytes of a UTF-8 byte order mark are no part of the text and are
                      // cut off before decoding.
                      return QString::fromUtf8(body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body);
                    }),
    };
    return table;
  }
  explicit HttpAnswer(HttpResponse response)
      : response_(std::move(response)), headers_(HeadersMap(response_.headers)) {}
  QString Presentation() const override { return u"HTTPОтвет"_s; }

 private:
  // Must stay declared before headers_: members are initialized in this order, and headers_ is
  // built from this member because the constructor's parameter has already been moved from.
  HttpResponse response_;
  Variant headers_;
};

// A request as the script fills it in. The fields are public because ConfigurationRequest sets
// them and HttpConnectionObject::Send reads them directly; nothing goes out until a connection
// sends it.
class HttpRequestObject final : public Automated<HttpRequestObject>, public Value1C {
 public:
  static const MemberTable<HttpRequestObject>& Members() {
    using Row = Member<HttpRequestObject>;
    static const MemberTable<HttpRequestObject> table{
        Row::Property(1, u"ResourceAddress", u"АдресРесурса", &HttpRequestObject::resource),
        Row::Property(
            2, u"Headers", u"Заголовки", [](HttpRequestObject& self) { return self.headers; },
            [](HttpRequestObject& self, const Variant& headers) {
              // The result is not needed: the call is the type check, and it comes before the
              // assignment so that a refused value leaves the earlier headers in place.
              ObjectOf<Map>(headers, u"Соответствие");
              self.headers = headers;
            }),
        Row::Method(3, u"SetBodyFromString", u"УстановитьТелоИзСтроки",
                    [](HttpRequestObject& self, const QString& text, const std::optional<Variant>& encoding,
                       const std::optional<Variant>&) { self.body = Encoded(text, encoding); }),
        Row::Method(4, u"GetBodyAsString", u"ПолучитьТелоКакСтроку",
                    [](HttpRequestObject& self) { return QString::fromUtf8(self.body); }),
    };
    return table;
  }
  QString Presentation() const override { return u"HTTPЗапрос"_s; }

  QString resource;
  // A new request owns an empty map, so a script can insert headers without assigning a map first.
  Variant headers = std::make_shared<Map>();
  QByteArray body;
};

// A server address with its scheme. No socket is held between calls here: Send builds a complete
// request with a full URL and its own time-outs for every Get or Post.
class HttpConnectionObject final : public Automated<HttpConnectionObject>, public Value1C {
 public:
  static const MemberTable<HttpConnectionObject>& Members() {
    using Row = Member<HttpConnectionObject>;
    static const MemberTable<HttpConnectionObject> table{
        Row::Method(
            1, u"Get", u"Получить",
            [](HttpConnectionObject& self, const Variant& request) { return self.Send("GET", request); }),
        Row::Method(
            2, u"Post", u"ОтправитьДляОбработки",
            [](HttpConnectionObject& self, const Variant& request) { return self.Send("POST", request); }),
        Row::ReadOnly(3, u"Host", u"Сервер", [](HttpConnectionObject& self) { return self.host_; }),
        Row::ReadOnly(4, u"Port", u"Порт", [](HttpConnectionObject& self) { return self.port_; }),
    };
    return table;
  }
  HttpConnectionObject(QString host, int port, bool secure)
      : host_(std::move(host)), port_(port), secure_(secure) {}
  QString Presentation() const override { return u"HTTPСоединение"_s; }

 private:
  // Turns the script's request into an HttpRequest for SendHttp and wraps the response. The
  // request object is only read, so it can be sent again.
  Variant Send(const QByteArray& method, const Variant& value) {
    const auto request = ObjectOf<HttpRequestObject>(value, u"HTTPЗапрос");
    // The URL pattern below brings its own slash after the port, so leading ones are removed:
    // "//api/v1" becomes "api/v1", and an empty resource asks for the root.
    QString resource = request->resource;
    while (resource.startsWith(u'/')) resource.remove(0, 1);
    HttpRequest http{
        .method = method,
        .url = Format(u"%s://%s:%d/%s", secure_ ? u"https"_s : u"http"_s, host_, port_, resource),
        .body = request->body,
        .connect_timeout = 5s,
        .total_timeout = 30s};
    // Iterating a map gives items with Ключ and Значение; both go out as UTF-8 text.
    for (const Variant& item : request->headers)
      http.headers.push_back({item.Get(u"Ключ").ToText().toUtf8(), item.Get(u"Значение").ToText().toUtf8()});
    // A POST states its length even with an empty body, as 0; a GET states one only when a body
    // was set.
    if (!request->body.isEmpty() || method == "POST")
      http.headers.push_back({"Content-Length", QByteArray::number(request->body.size())});
    try {
      return std::make_shared<HttpAnswer>(SendHttp(http));
    } catch (const HttpError& error) {
      // The transport's exception must not reach the script as a C++ type, so its text is raised
      // again as a 1C error.
      Raise(error.Message());
    }
  }

  QString host_;
  int port_;
  bool secure_;
};

// The crypto provider's objects.

QByteArray ReadPem(const QString& path) {
  // The file is read anew at each call, so a replaced key or certificate file counts from the next
  // signature on.
  const std::optional<QByteArray> bytes = TryReadFile(path);
  if (!bytes) Raise(Format(u"Не удалось прочитать файл %s", path));
  return *bytes;
}

// Reads the first certificate of a PEM text and raises when there is none. The caller owns the
// result and must release it with X509_free.
X509* LoadCertificate(const QByteArray& pem) {
  // The BIO reads the caller's bytes in place without copying them, so it is freed here, while
  // `pem` is still alive.
  BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!certificate) Raise(u"Неверный сертификат");
  return certificate;
}

// The SHA-1 digest of the certificate's DER form as upper-case hex without separators: 20 bytes
// give 40 characters, and a byte 0x0a is written "0A".
QString Thumbprint(const QString& certificate_file) {
  X509* certificate = LoadCertificate(ReadPem(certificate_file));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  X509_digest(certificate, EVP_sha1(), digest, &size);
  // The digest is already in the local buffer, so the certificate can be released before the text
  // is built.
  X509_free(certificate);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), size).toHex().toUpper());
}

// One certificate of the store together with the settings it came from, which Sign uses to find
// the key, the chain and the PIN. Making it reads the certificate file, so an unreadable one
// raises at once and not at signing.
class Certificate final : public Automated<Certificate>, public Value1C {
 public:
  static const MemberTable<Certificate>& Members() {
    using Row = Member<Certificate>;
    static const MemberTable<Certificate> table{
        Row::ReadOnly(1, u"Thumbprint", u"Thumbprint", [](Certificate& self) { return self.thumbprint_; }),
    };
    return table;
  }
  explicit Certificate(ExchangeSettings::StoredCertificate stored)
      : stored_(std::move(stored)), thumbprint_(Thumbprint(stored_.certificate_file)) {}
  QString Presentation() const override { return u"CAdESCOM.Certificate"_s; }
  const ExchangeSettings::StoredCertificate& Stored() const { return stored_; }

 private:
  // Must stay declared before thumbprint_, whose initializer takes the file name from this member.
  ExchangeSettings::StoredCertificate stored_;
  QString thumbprint_;
};

// The store as a script sees it: Open fills the list from the stand's settings, Certificates hands
// it out and Close drops it. Empty in certificates_ is the mark of a closed store.
class CertificateStore final : public Automated<CertificateStore>, public Value1C {
 public:
  static const MemberTable<CertificateStore>& Members() {
    using Row = Member<CertificateStore>;
    static const MemberTable<CertificateStore> table{
        Row::Method(1, u"Open", u"Open",
                    [](CertificateStore& self, int location, const QString& name, int mode) {
                      // One combination of parameters is accepted, with the name in exactly this
                      // case; any difference raises before the list is touched.
                      if (location != 2 || name != u"My" || mode != 0)
                        Raise(u"Хранилище сертификатов не открыто: неверные параметры");
                      // Opening starts a new list, so a second Open does not double the
                      // certificates and takes in settings changed since the first.
                      self.certificates_ = Array::Make();
                      for (const auto& stored : self.stand_->GetShop().exchange.store)
                        self.certificates_.As<Array>()->Add(std::make_shared<Certificate>(stored));
                    }),
        Row::Method(2, u"Close", u"Close", [](CertificateStore& self) { self.certificates_ = Variant(); }),
        Row::ReadOnly(3, u"Certificates", u"Certificates",
                      [](CertificateStore& self) {
                        // Applies both before the first Open and after Close.
                        if (self.certificates_.IsEmpty()) Raise(u"Хранилище сертификатов не открыто");
                        return self.certificates_;
                      }),
    };
    return table;
  }
  explicit CertificateStore(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"CAdESCOM.Store"_s; }

 private:
  StandLink stand_;
  Variant certificates_;
};

// Who signs: the certificate, the PIN and the chain option. It checks nothing but the
// certificate's type; the PIN is compared in SignedData::Sign.
class Signer final : public Automated<Signer>, public Value1C {
 public:
  static const MemberTable<Signer>& Members() {
    using Row = Member<Signer>;
    static const MemberTable<Signer> table{
        Row::Property(
            1, u"Certificate", u"Certificate", [](Signer& self) { return self.certificate; },
            [](Signer& self, const Variant& certificate) {
              // Refuses objects of another type on assignment, so Sign has to tell apart only a
              // certificate that is set from one that is not.
              ObjectOf<Certificate>(certificate, u"Certificate");
              self.certificate = certificate;
            }),
        Row::Property(2, u"KeyPin", u"KeyPin", &Signer::key_pin),
        Row::Property(3, u"Options", u"Options", &Signer::options),
    };
    return table;
  }
  QString Presentation() const override { return u"CAdESCOM.CPSigner"_s; }

  Variant certificate;
  Variant key_pin;  // Empty until set
  // Sign asks only whether this is 0: then the last certificate of the chain file is left out of
  // the signature; with other values the whole file goes in.
  int options = 0;
};

// Holds the content to be signed and makes the CMS signature from it. ContentEncoding tells how
// Content is to be read and is looked at in Sign, so it and Content may be set in either order.
class SignedData final : public Automated<SignedData>, public Value1C {
 public:
  static const MemberTable<SignedData>& Members() {
    using Row = Member<SignedData>;
    static const MemberTable<SignedData> table{
        Row::Property(1, u"ContentEncoding", u"ContentEncoding", &SignedData::content_encoding),
        Row::Property(2, u"Content", u"Content", &SignedData::content),
        Row::Method(3, u"SignCades", u"SignCades",
                    [](SignedData& self, const Variant& signer, int type, bool detached, int encoding) {
                      return self.Sign(*ObjectOf<Signer>(signer, u"CPSigner"), type, detached, encoding);
                    }),
    };
    return table;
  }
  QString Presentation() const override { return u"CAdESCOM.CadesSignedData"_s; }

  // With 1, Content is Base64 of the bytes to sign; with other values the text itself is signed.
  int content_encoding = 0;
  QString content;

 private:
  // Checks the type, the certificate and the PIN first, then decodes the content, loads key,
  // certificate and chain, and signs. The OpenSSL objects are released on one common path below,
  // and a failure to sign is raised after it.
  Variant Sign(const Signer& signer, int type, bool detached, int encoding) {
    if (type != 1) Raise(u"Неподдерживаемый тип подписи");
    // Gives null for a signer whose certificate was never set.
    const auto certificate = signer.certificate.As<Certificate>();
    if (!certificate) Raise(u"Не задан сертификат подписанта");
    const ExchangeSettings::StoredCertificate& stored = certificate->Stored();
    // A certificate stored without a PIN skips the comparison. Otherwise a PIN that was not set
    // counts as an empty text and is refused like a wrong one; a PIN given as a number is compared
    // by its text.
    if (!stored.pin.isEmpty() &&
        (signer.key_pin.IsEmpty() ? QString() : signer.key_pin.ToText()) != stored.pin)
      Raise(u"Неправильный PIN-код контейнера закрытого ключа (0x8010006B)");
    QByteArray data;
    if (content_encoding == 1) {
      // Without this option Qt skips characters outside the alphabet, and a damaged text would be
      // signed as other bytes instead of being refused.
      const auto decoded =
          QByteArray::fromBase64Encoding(content.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) Raise(u"Неверные данные Base64 (0x80093101)");
      data = *decoded;
    } else {
      // The text is signed as its UTF-16 code units, two bytes each in the machine's order, with
      // no byte order mark or terminator: on a little-endian machine "AB" gives 41 00 42 00.
      data = QByteArray(reinterpret_cast<const char*>(content.utf16()), content.size() * 2);
    }
    const QByteArray key_pem = ReadPem(stored.key_file);
    BIO* key_bio = BIO_new_mem_buf(key_pem.constData(), static_cast<int>(key_pem.size()));
    // A key that cannot be parsed is null here. It is not raised on the spot: the null skips
    // CMS_sign below, leaves `der` empty and so is reported after the cleanup.
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    BIO_free(key_bio);
    X509* signing = LoadCertificate(ReadPem(stored.certificate_file));
    // Stays an empty stack when there is no chain file; the signature then carries the signer's
    // certificate alone.
    STACK_OF(X509)* chain = sk_X509_new_null();
    if (!stored.chain_file.isEmpty()) {
      const QByteArray pem = ReadPem(stored.chain_file);
      // PEM_read_bio_X509 takes one certificate per call and gives null at the end of the text,
      // which ends the loop. The stack owns what is pushed. Of a file with two issuers, option 0
      // then keeps the first.
      BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
      while (X509* issuer = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) sk_X509_push(chain, issuer);
      BIO_free(bio);
      // The root is the last; without the whole chain it stays out.
      if (signer.options == 0 && sk_X509_num(chain) > 0) X509_free(sk_X509_pop(chain));
    }
    // Refers to the bytes of `data` without a copy, so `data` must live until CMS_sign has read
    // them.
    BIO* in = BIO_new_mem_buf(data.constData(), static_cast<int>(data.size()));
    // CMS_BINARY keeps OpenSSL from converting line ends, which would change the signed bytes.
    // CMS_DETACHED leaves the content out of the result, so whoever verifies it needs the content
    // separately.
    CMS_ContentInfo* cms =
        key ? CMS_sign(signing, key, chain, in, CMS_BINARY | (detached ? CMS_DETACHED : 0)) : nullptr;
    QByteArray der;
    if (cms) {
      // The first call only measures. The second writes and moves the pointer it is given past the
      // end, which is why it gets the copy `out`.
      const int size = i2d_CMS_ContentInfo(cms, nullptr);
      der.resize(size);
      auto* out = reinterpret_cast<unsigned char*>(der.data());
      i2d_CMS_ContentInfo(cms, &out);
      CMS_ContentInfo_free(cms);
    }
    // CMS_sign holds its own references to the certificates and the key, so these are released
    // whether it succeeded or not. EVP_PKEY_free accepts a null key.
    BIO_free(in);
    sk_X509_pop_free(chain, X509_free);
    X509_free(signing);
    EVP_PKEY_free(key);
    // Raised only now, since raising leaves the method and would pass over the releases above.
    if (der.isEmpty()) Raise(u"Не удалось создать подпись (0x80090008)");
    // The raw DER bytes for encoding 1; other values get Base64 text.
    if (encoding == 1) return Variant(der);
    // The provider breaks its Base64 into lines.
    const QByteArray base64 = der.toBase64();
    QByteArray lines;
    // The last line ends in CR LF too: 100 characters give lines of 64 and 36, both terminated.
    // Base64Lines differs in the length and puts no break at the end.
    for (qsizetype at = 0; at < base64.size(); at += 64) lines += base64.mid(at, 64) + "\r\n";
    return QString::fromLatin1(lines);
  }
};

// WinHttp.WinHttpRequest.5.1, synchronous only.
class WinHttpRequest final : public Automated<WinHttpRequest>, public Value1C {
 public:
  static const MemberTable<WinHttpRequest>& Members() {
    using Row = Member<WinHttpRequest>;
    static const MemberTable<WinHttpRequest> table{
        Row::Method(1, u"Open", u"Open",
                    [](WinHttpRequest& self, const QString& method, const QString& url,
                       const std::optional<bool>& async) {
                      // Leaving the parameter out means a synchronous request.
                      if (async.value_or(false)) Raise(u"Асинхронные запросы не поддерживаются");
                      // Replaces the whole request, so headers and body of the previous one do not
                      // leak into the new one. The time-outs are kept apart in timeouts_ and
                      // outlast Open.
                      self.request_ = HttpRequest{.method = method.toLatin1(), .url = url};
                      self.opened_ = true;
                      // Status and ResponseText raise again until the new request is answered.
                      self.response_.reset();
                    }),
        Row::Method(2, u"SetRequestHeader", u"SetRequestHeader",
                    [](WinHttpRequest& self, const QString& name, const QString& value) {
                      // Open would discard headers set earlier, so setting them before it is
                      // refused.
                      if (!self.opened_) Raise(u"Запрос не открыт (0x80072F76)");
                      self.request_.headers.push_back({name.toUtf8(), value.toUtf8()});
                    }),
        Row::Method(3, u"SetTimeouts", u"SetTimeouts",
                    [](WinHttpRequest& self, int resolve, int connect, int send, int receive) {
                      // Just remembered; Send applies them, so the call may come before or after
                      // Open.
                      self.timeouts_ = {resolve, connect, send, receive};
                    }),
        Row::Method(4, u"Send", u"Send",
                    [](WinHttpRequest& self, const std::optional<QString>& body) {
                      if (!self.opened_) Raise(u"Запрос не открыт (0x80072F76)");
                      self.request_.body = body.value_or(QString()).toUtf8();
                      self.request_.connect_timeout = std::chrono::milliseconds(self.timeouts_[1]);
                      // SendHttp takes one limit for the whole exchange, so sending and receiving
                      // are added: the defaults give 30000 + 30000 = 60000 ms. A zero in WinHttp
                      // means no limit, so a zero in either makes the total 0 and not the other's
                      // value.
                      self.request_.total_timeout =
                          std::chrono::milliseconds(self.timeouts_[2] == 0 || self.timeouts_[3] == 0
                                                        ? 0
                                                        : self.timeouts_[2] + self.timeouts_[3]);
                      try {
                        self.response_ = SendHttp(self.request_);
                      } catch (const HttpError& error) {
                        Raise(error.Message());
                      }
                      // Reached only after an answer, since Raise leaves the method: a request
                      // that failed in transport is not recorded in the shop.
                      self.stand_->GetShop().exchange_requests.push_back(self.request_);
                    }),
        Row::ReadOnly(5, u"Status", u"Status", [](WinHttpRequest& self) { return self.Answer().status; }),
        Row::ReadOnly(6, u"ResponseText", u"ResponseText",
                      [](WinHttpRequest& self) { return QString::fromUtf8(self.Answer().body); }),
    };
    return table;
  }
  explicit WinHttpRequest(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"WinHttp.WinHttpRequest.5.1"_s; }

 private:
  // The one way to the response for the reading members, so that reading before an answer is a 1C
  // error and not access to an empty optional.
  const HttpResponse& Answer() const {
    if (!response_) Raise(u"Ответ еще не получен (0x80072F8F)");
    return *response_;
  }

  StandLink stand_;
  HttpRequest request_;
  bool opened_ = false;
  // Milliseconds in the order of SetTimeouts: resolve, connect, send, receive.
  std::array<int, 4> timeouts_{0, 60000, 30000, 30000};
  std::optional<HttpResponse> response_;
};

// Turns a headers correspondence into the transport's list in the map's order; Empty gives no
// headers. Values go by their presentation, so a number or a date may stand in the map as well as
// a text.
std::vector<HttpHeader> HeadersOf(const Variant& headers) {
  std::vector<HttpHeader> list;
  if (headers.IsEmpty()) return list;
  for (const Variant& item : headers) {
    QString name = item.Get(u"Ключ").ToText();
    const QString value = PresentationOf(item.Get(u"Значение"));
    if (value.isEmpty()) continue;
    if (name == u"fullAuthorization") name = u"Authorization"_s;
    list.push_back({name.toUtf8(), value.toUtf8()});
  }
  return list;
}

// Sends and answers with a structure in either case. Only HttpError becomes text; other exceptions
// pass through to the caller. The body is read as UTF-8 whatever its Content-Type says.
Variant AnswerStructure(HttpRequest request) {
  int code = 0;
  QString text, error;
  try {
    const HttpResponse response = SendHttp(request);
    code = response.status;
    text = QString::fromUtf8(response.body);
  } catch (const HttpError& failure) {
    error = failure.Message();
  }
  // The values are matched to the names by position, so both lists have to change together.
  return Structure::Make(u"КодОтвета, ТекстОтвета, ТекстОшибки"_s, std::array<Variant, 3>{code, text, error});
}

}  // namespace

const MemberTable<BinaryData>& BinaryData::Members() {
  using Row = Member<BinaryData>;
  static const MemberTable<BinaryData> table{
      Row::Method(1, u"Size", u"Размер",
                  [](BinaryData& self) { return static_cast<int>(self.bytes_.size()); }),
  };
  return table;
}

// Takes exactly one parameter, the path. An unreadable file raises, so no object exists without
// its bytes, while an empty file gives an object of size 0.
Variant NewBinaryData(Args arguments) {
  if (arguments.size() != 1) Raise(u"Неверное количество параметров конструктора: ДвоичныеДанные");
  const QString path = arguments[0].To<QString>();
  const std::optional<QByteArray> bytes = TryReadFile(path);
  if (!bytes) Raise(Format(u"Ошибка при открытии файла: '%s'", path));
  return std::make_shared<BinaryData>(*bytes);
}

// The breaks stand between lines, with none after the last: 114 bytes give 152 characters, so two
// full lines and one CR LF. Empty data gives an empty text.
QString Base64Lines(const Variant& data) {
  const QByteArray base64 = ObjectOf<BinaryData>(data, u"ДвоичныеДанные")->Bytes().toBase64();
  QStringList lines;
  for (qsizetype at = 0; at < base64.size(); at += 76) lines << QString::fromLatin1(base64.mid(at, 76));
  return lines.join(u"\r\n"_s);
}

// Parameters go by position: the server is 0, the secure flag 5 and the error text 7; the others
// are not read. Nothing is connected yet, that happens when a request is sent.
Variant ConfigurationConnection(Args arguments) {
  if (arguments.size() != 8) Raise(u"Неверное количество параметров: получитьhttpсоединениетиллон");
  QString host = arguments[0].To<QString>();
  const bool secure = arguments[5].ToBool();
  if (Trim(host).isEmpty()) {
    // The last parameter is the caller's variable for the error text: a blank server is reported
    // there with an Empty result and is not raised.
    arguments[7] = u"Не указан адрес сервера"_s;
    return {};
  }
  int port = 0;
  // The port is read before the host is cut at the colon, because both come from the same text.
  if (const qsizetype colon = host.indexOf(u':'); colon >= 0) {
    port = host.mid(colon + 1).toInt();
    host = host.left(colon);
  }
  // Zero stands both for an address without a port and for one whose port is no number: "srv:abc"
  // over a secure connection gets 443.
  if (port == 0) port = secure ? 443 : 80;
  return std::make_shared<HttpConnectionObject>(host, port, secure);
}

Variant ConfigurationRequest(Args arguments) {
  if (arguments.size() != 3) Raise(u"Неверное количество параметров: получитьhttpзапростиллон");
  const auto request = std::make_shared<HttpRequestObject>();
  request->resource = arguments[0].To<QString>();
  if (!arguments[1].IsEmpty()) {
    ObjectOf<Map>(arguments[1], u"Соответствие");
    const auto headers = std::make_shared<Map>();
    // The pairs are copied into a new map, so later changes of the caller's map do not reach this
    // request. Assigning the Headers property, by contrast, stores the value it is given.
    for (const Variant& item : arguments[1]) headers->Insert(item.Get(u"Ключ"), item.Get(u"Значение"));
    request->headers = headers;
  }
  return request;
}

// Cuts the address from the left: scheme, then everything up to the first slash, then the path.
// Parts that are absent come out as empty texts, an absent port as Empty.
Variant UrlStructure(const QString& url) {
  QString rest = Trim(url);
  QString scheme;
  if (const qsizetype at = rest.indexOf(u"://"); at >= 0) {
    scheme = rest.left(at).toLower();
    rest = rest.mid(at + 3);
  }
  // Searched after the scheme is cut off, otherwise the slashes of "://" would be found. The path
  // keeps its leading slash.
  const qsizetype slash = rest.indexOf(u'/');
  const QString authority = slash < 0 ? rest : rest.left(slash);
  const QString path = slash < 0 ? QString() : rest.mid(slash);
  // The last "@" divides, so a password that contains one stays whole.
  const qsizetype at = authority.lastIndexOf(u'@');
  const QString credentials = at < 0 ? QString() : authority.left(at);
  const QString server = at < 0 ? authority : authority.mid(at + 1);
  const qsizetype colon = server.indexOf(u':');
  // An address without a port does not get the scheme's default here; the caller has to supply it.
  const Variant port = colon < 0 ? Variant() : Variant(server.mid(colon + 1).toInt());
  // Login and password part at the first colon: "u:p:q" gives login "u" and password "p:q".
  // ИмяСервера keeps the port, Хост does not.
  return Structure::Make(
      u"Схема, Логин, Пароль, ИмяСервера, Хост, Порт, ПутьНаСервере"_s,
      std::array<Variant, 7>{scheme, credentials.section(u':', 0, 0), credentials.section(u':', 1), server,
                             colon < 0 ? server : server.left(colon), port, path});
}

// Works on bytes, so a Cyrillic letter becomes two groups: "Я" gives %D0%AF. A slash is encoded as
// well, which makes this fit for a parameter's value and not for a whole address.
QString EncodeUrlFull(const Variant& value) { return PercentEncode(PresentationOf(value).toUtf8()); }

// Parts are compared as numbers, so 8.3.9 is below 8.3.10. QStringList::value gives an empty text
// past the end, which reads as 0: 8.3 equals 8.3.0. A part that is no number counts as 0 too.
int CompareVersions(const QString& a, const QString& b) {
  const QStringList x = a.split(u'.');
  const QStringList y = b.split(u'.');
  for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
    const int p = x.value(i).toInt();
    const int q = y.value(i).toInt();
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

// Makes a new object at each call; ProgIDs are compared without regard to case, and an unknown one
// gives Empty and does not raise.
Variant ComObject(const std::shared_ptr<Stand>& stand, const QString& prog_id) {
  if (!stand->GetShop().exchange.crypto_provider) return {};
  if (SameText(prog_id, u"CAdESCOM.CPSigner")) return std::make_shared<Signer>();
  if (SameText(prog_id, u"CAdESCOM.Store")) return std::make_shared<CertificateStore>(stand);
  if (SameText(prog_id, u"CAdESCOM.CadesSignedData")) return std::make_shared<SignedData>();
  // Goes through WinHttpObject so that the winhttp setting is applied here as well.
  if (SameText(prog_id, u"WinHttp.WinHttpRequest.5.1")) return WinHttpObject(stand);
  return {};
}

Variant WinHttpObject(const std::shared_ptr<Stand>& stand) {
  if (!stand->GetShop().exchange.winhttp) return {};
  return std::make_shared<WinHttpRequest>(stand);
}

Variant ConfigurationGet(const Variant& winhttp, const QString& url, const Variant& headers) {
  // The object is checked for its type and then left alone: the request goes out through
  // AnswerStructure with the time-outs below, so the object's own request, time-outs and last
  // answer do not change.
  ObjectOf<WinHttpRequest>(winhttp, u"WinHttp.WinHttpRequest.5.1");
  return AnswerStructure({.method = "GET",
                          .url = url,
                          .headers = HeadersOf(headers),
                          .connect_timeout = 5s,
                          .total_timeout = 30s});
}

Variant ConfigurationRequest1C(const QString& method, const QString& base, const QString& path,
                               const Variant& headers) {
  // Base and path are joined as they are, so one of them has to bring the slash between them.
  return AnswerStructure({.method = method.toLatin1(),
                          .url = base + path,
                          .headers = HeadersOf(headers),
                          .connect_timeout = 5s,
                          .total_timeout = 30s});
}

Variant ConfigurationPost(const QString& address, const QString& text, const Variant& parameters) {
  const Variant headers = parameters.Call(u"Получить", u"headers"_s);
  // In seconds: Empty gives 30, and 0 or a negative number is raised to 1, so the total limit is
  // never zero.
  const Variant receive = parameters.Call(u"Получить", u"receiveTO"_s);
  return AnswerStructure(
      {.method = "POST",
       .url = address,
       .headers = HeadersOf(headers),
       .body = text.toUtf8(),
       .connect_timeout = 5s,
       .total_timeout = std::chrono::seconds(receive.IsEmpty() ? 30 : std::max(1, receive.ToInt()))});
}

}  // namespace tillon::onec
