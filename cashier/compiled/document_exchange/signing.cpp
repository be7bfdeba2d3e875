// Signing through the crypto provider's CAdES objects, with a certificate of the current user's store.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// The provider's constants.
constexpr int kCurrentUserStore = 2;
constexpr int kStoreOpenReadOnly = 0;
constexpr int kCadesBes = 1;

// The caller builds the text before the setting is looked at, so a switched-off detailed log saves
// the write but not the formatting.
void Detailed(const QString& text) {
  if (EdoLog().ВестиПодробныйЛогЭДО) сделатьзаписьвлог(text);
}
void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }
// The map behind the value changes although the reference is const: вставить is called on the
// object itself, so the caller's result carries the texts.
void SetErrors(const Value& result, const QString& text, const QString& full) {
  Put(result, u"ОписаниеОшибки"_s, text);
  Put(result, u"ПолноеОписаниеОшибки"_s, full);
}
// The object is created through the application's own function. Callers take an empty value to
// mean that it could not be created.
Value ComObject(QStringView prog_id) { return AppDispatch().Call(u"глcomобъект", prog_id); }
// The format string names both words, so the log reads Истина or Ложь whatever the session's
// language.
QString YesNo(bool value) {
  return GenString(AppDispatch().Call(u"глформат", value, u"БЛ=Ложь; БИ=Истина"_s));
}

// A flag of the signing parameters: only exactly Истина sets it.
bool Exactly(const Value& parameters, const QString& key) {
  return !parameters.IsEmpty() && GenGetItem(parameters, key) == Value(true);
}
// A flag that is read as a Boolean when given.
bool Flag(const Value& parameters, const QString& key) {
  if (parameters.IsEmpty()) return false;
  const Value value = GenGetItem(parameters, key);
  return value.IsEmpty() ? false : GenToBoolean(value);
}

// Scans the current user's store for the first certificate with this thumbprint. An empty value
// means either that the store object could not be created or that nothing matched; the caller
// reports both as a certificate not found. Only the store's side is trimmed, so the thumbprint
// must come without surrounding spaces.
Value FindCertificate(const QString& thumbprint) {
  const Value store = ComObject(u"CAdESCOM.Store");
  if (store.IsEmpty()) return {};
  store.Call(u"open", kCurrentUserStore, u"My"_s, kStoreOpenReadOnly);
  Value found;
  for (const Value certificate : store.Get(u"certificates")) {
    // Letter case is levelled on both sides, so "ab12" finds "AB12".
    if (GenTrimAll(GenString(certificate.Get(u"thumbprint"))).toUpper() == thumbprint.toUpper()) {
      found = certificate;
      // Leaving the loop instead of returning lets the store be closed on a match as well.
      break;
    }
  }
  store.Call(u"close");
  return found;
}

}  // namespace

// Fills the base result map with either the signature or a short and a full error text. An
// exception from the signing call itself also ends up as these texts.
Value подписатьданные_вар(const Value& data, const QString& thumbprint, const Value& parameters) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  Detailed(u">========= вызываю (ПодписатьДанные)"_s);
  // Each early exit goes through here, so the opening log line gets its closing one on these paths
  // too.
  const auto finish_with_error = [&](const QString& text, const QString& full) {
    SetErrors(result, text, full);
    Detailed(u"<========= вызов (ПодписатьДанные) окончен с ошибкой"_s);
    return result;
  };
  const QString no_provider = u"Ошибка создания объекта КриптоПро. Возможно, КриптоПро не установлен"_s;
  // Created before the certificate search, so that a missing provider is reported as such.
  // FindCertificate would only give an empty value, which reads as a missing certificate.
  const Value signer = ComObject(u"CAdESCOM.CPSigner");
  if (signer.IsEmpty()) return finish_with_error(no_provider, no_provider);

  const QString pin = parameters.IsEmpty() ? QString() : GenString(GenGetItem(parameters, u"Пароль"_s));
  const bool detached = Flag(parameters, u"ОткрепитьПодпись"_s);
  const bool base64_input = Flag(parameters, u"Base64НаВходе"_s);
  // This value is used twice: it tells the provider how to encode the signature, and at the end it
  // decides whether the answer is returned as it came or tidied as base64 text.
  const int encoding = Exactly(parameters, u"ДвоичныеДанныеНаВыходе"_s) ? 1 : 0;
  const int chain = Exactly(parameters, u"СохранитьВсюЦепочкуСертификатовВместеСКорневым"_s) ? 1 : 0;
  // The PIN itself never reaches the log.
  Detailed(u"подписываю данные ("_s + GenString(data) + u") с параметрами ("_s + u"Отпечаток = "_s +
           thumbprint + u"; "_s + u"ПарольПередан = "_s + (GenIsBlankString(pin) ? u"Ложь"_s : u"Истина"_s) +
           u"; "_s + u"ОткрепитьПодпись = "_s + YesNo(detached) + u"; "_s + u"Base64НаВходе = "_s +
           YesNo(base64_input) + u"; "_s + u"ДвоичныеДанныеНаВыходе = "_s + YesNo(encoding == 1) + u"; "_s +
           u"СохранитьВсюЦепочкуСертификатовВместеСКорневым = "_s + YesNo(chain == 1) + u")"_s);

  const Value certificate = FindCertificate(thumbprint);
  if (certificate.IsEmpty()) {
    const QString text = u"Не удалось найти сертификат в хранилище сертификатов"_s;
    return finish_with_error(text, text + u" по отпечатку "_s + thumbprint);
  }
  signer.Set(u"certificate", certificate);
  // A PIN of nothing but spaces counts as not given, here and in the log line, and the property is
  // then left alone.
  if (!GenIsBlankString(pin)) signer.Set(u"keypin", pin);
  signer.Set(u"options", chain);

  const Value signed_data = ComObject(u"CAdESCOM.CadesSignedData");
  if (signed_data.IsEmpty()) return finish_with_error(no_provider, no_provider);
  // The encoding has to be set before the content, because the provider interprets the content by
  // it on assignment. With 1 the base64 text is decoded and the signature covers the decoded
  // bytes.
  signed_data.Set(u"contentencoding", base64_input ? 1 : 0);
  // Spaces and line ends around the data are not signed, so a detached signature has to be checked
  // against the trimmed content.
  signed_data.Set(u"content", GenTrimAll(GenString(data)));
  Value signature;
  try {
    signature = signed_data.Call(u"signcades", signer, kCadesBes, detached, encoding);
  } catch (const Error& error) {
    // The short text is fixed for the user; the provider's own message goes only into the full
    // one.
    return finish_with_error(u"Ошибка подписания данных средствами КриптоПро"_s, error.Message());
  }
  Put(result, u"Результат"_s,
      encoding == 1 ? signature
                    : Value(привестистрокуbase64кформатированномузначению_стр(GenString(signature))));
  Detailed(u"<========= вызов (ПодписатьДанные) окончен"_s);
  return result;
}

}  // namespace tillon::cashier
