// The module ds20functions: goods descriptions by barcode from Data Service 2.0, over GETs signed
// with a pavox-hmac-sha256 authorisation header.
#pragma once

#include <functional>

#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {

// What the component knows of the workplace: its identification number, its HMAC key in
// hexadecimal, and the run time's digests over hexadecimal texts (lower-case hexadecimal, empty on
// failure).
struct Workplace {
  QString uin;
  QString key;
  Sha256OfHex sha256;
  std::function<QString(const QString& key, const QString& data)> hmac_sha256;
};

// The module result: a new Соответствие of Результат (Empty: failure), КодСостояния 0,
// ОписаниеОшибки and ПолноеОписаниеОшибки "".
Value получитьбазовыйвозвратфункциидс_вар();

// The header "pavox-hmac-sha256 uin=...,nonce=...,timestamp=...,mac=..." of one request, with a
// fresh nonce; "sn" beside "uin" when asked. Empty when the MAC cannot be made.
QString gethmacauthorization_стр(const Workplace& workplace, const QString& host, const QString& path,
                                 const QString& method, const QString& query, const QString& body,
                                 bool add_sn);

// The header of a request without the sn part.
QString сформироватьзаголовокавторизации_стр(const Workplace& workplace, const QString& host,
                                             const QString& path, const QString& method, const QString& query,
                                             const QString& body);
// The address without each "https://" and then each "http://".
QString получитьадрессерверабезпротокола_стр(const QString& address);
// The text between two double quotes.
QString ограничитьдвойнымикавычками_стр(const QString& text);

// The goods of a barcode from the address's service: Результат the service's "goods" array.
Value получитьмассивтоваров_вар(const Workplace& workplace, const Value& winhttp, bool use_platform,
                                const QString& address, const QString& barcode, const QString& marking_type);
// The module result of the configuration's answer structure (КодОтвета, ТекстОтвета, ТекстОшибки).
Value разобратьответ_вар(const Value& answer);
// The configuration's goods data of one description of the service.
Value преобразоватьописаниетовара_вар(const Value& description);

// The registered methods: the link check with a test barcode (Результат Истина), the goods array of
// a barcode at the configured service, and the first goods of a barcode as goods data.
Value проверитьсвязь_вар(const Workplace& workplace, bool use_platform, const QString& address,
                         const QString& test_barcode);
Value получитьмассивтоваровпоштрихкоду_вар(const Workplace& workplace, const QString& barcode,
                                           const QString& marking_type);
bool получитьданныепоштрихкоду_вар(const Workplace& workplace, const QString& barcode, Value& goods,
                                   QString& error);

}  // namespace tillon::cashier
