// What the document exchange uses of 1C and the configuration: the platform's HTTP connection,
// request and answer, binary data, the configuration's functions around them,
// and the signing objects of the crypto provider, which the stand makes with OpenSSL.
#pragma once

#include <map>

#include "stands/onec/values.h"

namespace tillon::onec {

class Stand;

// ДвоичныеДанные of a file, read when it is made.
class BinaryData final : public Automated<BinaryData>, public Value1C {
 public:
  static const MemberTable<BinaryData>& Members();
  explicit BinaryData(QByteArray bytes) : bytes_(std::move(bytes)) {}
  QString Presentation() const override { return u"ДвоичныеДанные"_s; }
  const QByteArray& Bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
};
// Новый ДвоичныеДанные(file).
Variant NewBinaryData(Args arguments);
// Base64Строка: the platform's Base64, broken into lines of 76 characters by CR LF.
QString Base64Lines(const Variant& data);

// The stand's peers over HTTP: the session's offset from universal time and what the exchange's
// configuration functions answer. An address that names no port takes the scheme's own, as the
// configuration's connection function does.
struct ExchangeSettings {
  int64_t session_offset = 3 * 3600;
  QString platform_version = u"8.3.22.1709"_s;
  // эдо_получитьсертификат: the certificate (Отпечаток, Пароль) of each register number.
  std::map<int, Variant> certificates;
  // The current user's store "My" of the crypto provider.
  struct StoredCertificate {
    QString certificate_file;  // PEM
    QString key_file;          // PEM
    QString chain_file;        // PEM of the issuers, root last; may be empty
    QString pin;               // the key container's PIN; empty: none asked
  };
  std::vector<StoredCertificate> store;
  // Whether the crypto provider is installed: without it its objects cannot be made.
  bool crypto_provider = true;
  // Whether the Windows HTTP request object can be made.
  bool winhttp = true;
  // получитьтокенгисмт: the marking system's API token of each key.
  std::map<QString, QString> gismt_tokens;
};

// получитьhttpсоединениетиллон(host, ..., secure, ..., error text): the platform's connection, or
// Empty with the error text.
Variant ConfigurationConnection(Args arguments);
// A JSON text as 1C values. Objects become a Соответствие when `maps` (the configuration's JSON
// reader reads so, and keeps any key), else a Структура, which refuses a key that is no 1C name.
// Raises "Ошибка чтения JSON" for a text that is not JSON.
Variant ReadJsonText(const QString& text, bool maps);
// получитьhttpзапростиллон(resource, headers, error text).
Variant ConfigurationRequest(Args arguments);
// структураurl: Схема, Логин, Пароль, ИмяСервера, Хост, Порт, ПутьНаСервере of an address.
Variant UrlStructure(const QString& url);
// encodeurlfull: every byte of the UTF-8 text but letters, digits and "-._~" as %XX.
QString EncodeUrlFull(const Variant& value);
// сравнитьверсииконфигураций: -1, 0 or 1, part by part as numbers.
int CompareVersions(const QString& a, const QString& b);
// глcomобъект: the crypto provider's objects and the Windows HTTP request by ProgID; Empty for any
// other.
Variant ComObject(const std::shared_ptr<Stand>& stand, const QString& prog_id);
// получитьобъектwinhttp: the Windows HTTP request object, or Empty.
Variant WinHttpObject(const std::shared_ptr<Stand>& stand);
// The configuration's requests with a headers correspondence, answered as the structure КодОтвета,
// ТекстОтвета, ТекстОшибки (КодОтвета 0 and the transport's text when no answer came). The key
// "fullAuthorization" is sent as Authorization; empty values are not sent.
// http_отправитьgetзапрос(WinHTTP object, URL, headers).
Variant ConfigurationGet(const Variant& winhttp, const QString& url, const Variant& headers);
// http_отправитьзапрос1с(Empty, method, scheme and host, path with query, 0, headers).
Variant ConfigurationRequest1C(const QString& method, const QString& base, const QString& path,
                               const Variant& headers);
// http_отправитьpostзапрос(connection, address, text, flag, parameters): a POST with the headers and
// the receive time-out (seconds, at least one) of the parameters.
Variant ConfigurationPost(const QString& address, const QString& text, const Variant& parameters);

}  // namespace tillon::onec
