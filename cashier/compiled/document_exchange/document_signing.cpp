// Signing EDO Lite receipts and marking-system documents.

#include "cashier/compiled/document_exchange/exchange.h"
#include "platform/core/scope_guard.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Item(const Value& collection, const QString& key) { return GenGetItem(collection, key); }
void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }
// An empty Результат is the sign of failure for the server calls and for the reading of JSON
// alike.
bool Failed(const Value& result) { return Item(result, u"Результат"_s).IsEmpty(); }
void CopyErrors(const Value& to, const Value& from) {
  Put(to, u"ОписаниеОшибки"_s, Item(from, u"ОписаниеОшибки"_s));
  Put(to, u"ПолноеОписаниеОшибки"_s, Item(from, u"ПолноеОписаниеОшибки"_s));
}
// The text is built before the flag is looked at, so the outcome line that joins in the whole
// receipt stands under a check of its own instead of using this helper.
void Log(bool on, const QString& text) {
  if (on) сделатьзаписьвлог(text);
}

// The signing options of a detached signature over Base64 input.
Value SigningOptions(const Value& settings, bool whole_chain) {
  const Value options = NewObject(u"соответствие");
  if (GenValueIsFilled(Item(settings, u"ПарольСертификата"_s)))
    Put(options, u"Пароль"_s, Item(settings, u"ПарольСертификата"_s));
  Put(options, u"ОткрепитьПодпись"_s, true);
  Put(options, u"Base64НаВходе"_s, true);
  // Only the EDO Lite receipt asks for the certificate chain up to the root; the marking document
  // is signed without this option.
  if (whole_chain) Put(options, u"СохранитьВсюЦепочкуСертификатовВместеСКорневым"_s, true);
  return options;
}

}  // namespace

// Runs four steps: creating the buyer's title, fetching its receipt, signing the receipt and
// sending the signature. The first two are passed over when the request already brings an event or
// a receipt, which is how a retry resumes. The request map is changed on the way, since the steps
// send the same map with different values of ТипЗапроса.
Value подписатьдокумент_эдоlite_вар(const Value& request, const Value& settings) {
  Value result = получитьбазовыйвозвратфункции_вар();
  Log(EdoLog().ВестиПодробныйЛогЭДО, u"-> вызываю (ПодписатьДокумент_ЭДОLite)"_s);
  QString event_id = GenString(Item(request, u"ИдентификаторСобытия"_s));
  QString receipt = GenString(Item(request, u"КвитанцияДляПодписи"_s));
  // Once the buyer's title exists, its event (and the receipt, once fetched) go back with a
  // failure too: a retry signs that title instead of creating a second one.
  const auto end_with_error = [&] {
    if (!GenIsBlankString(event_id)) Put(result, u"ИдентификаторСобытия"_s, event_id);
    if (!GenIsBlankString(receipt)) Put(result, u"КвитанцияДляПодписи"_s, receipt);
    Log(EdoLog().ВестиПодробныйЛогЭДО, u"<- вызов (ПодписатьДокумент_ЭДОLite) окончен с ошибкой"_s);
    return result;
  };
  if (GenIsBlankString(event_id)) {
    // ТипЗапроса is not set before this call, so the caller must have set it for creating the
    // title; the later steps set their own.
    const Value answer = передатьданныенасервер_вар(request, settings, false);
    Put(result, u"КодСостояния"_s, Item(answer, u"КодСостояния"_s));
    if (Failed(answer)) {
      CopyErrors(result, answer);
      return end_with_error();
    }
    const Value read =
        прочитатьответjson_вар(GenString(Item(answer, u"Результат"_s).Call(u"получитьтелокакстроку")));
    if (Failed(read)) {
      Put(result, u"ОписаниеОшибки"_s, u"Ошибка получения идентификатора титула покупателя"_s);
      Put(result, u"ПолноеОписаниеОшибки"_s, Item(read, u"ПолноеОписаниеОшибки"_s));
      return end_with_error();
    }
    event_id = GenString(GenGetItem(Item(read, u"Результат"_s), u"id"_s));
    // Goes into the request as well, because fetching the receipt and sending the signature use
    // the same map.
    Put(request, u"ИдентификаторСобытия"_s, event_id);
  }
  if (GenIsBlankString(receipt)) {
    Put(request, u"ТипЗапроса"_s, u"ПолучениеКвитанции"_s);
    const Value answer = передатьданныенасервер_вар(request, settings, false);
    Put(result, u"КодСостояния"_s, Item(answer, u"КодСостояния"_s));
    if (Failed(answer)) {
      CopyErrors(result, answer);
      return end_with_error();
    }
    // The receipt is decoded as windows-1251 and written below in the same encoding, with LF
    // passed as the line separator. The signature covers the exact bytes of the file, so another
    // encoding or separator would sign different content.
    receipt = GenString(Item(answer, u"Результат"_s).Call(u"получитьтелокакстроку", u"windows-1251"_s));
    Put(request, u"КвитанцияДляПодписи"_s, receipt);
  }
  QString base64;
  // The unique name keeps two signings from sharing one file.
  const QString file = GenString(AppDispatch().Call(u"каталогвременныхфайлов")) +
                       GenString(NewObject(u"уникальныйидентификатор")) + u".xml"_s;
  // The receipt's file lives only while it is read for signing.
  const ScopeGuard remove_file([&] {
    // The guard is set up before the write, so a file left half written by an error is removed
    // too. An error from the deletion is dropped so that it cannot replace the outcome of the
    // signing.
    try {
      AppDispatch().Call(u"удалитьфайлы", file);
    } catch (const Error&) {
    }
  });
  try {
    const Value document = NewObject(u"текстовыйдокумент");
    document.Call(u"установитьтекст", receipt);
    document.Call(u"записать", file, u"windows-1251"_s, GenChar(10));
    base64 = привестистрокуbase64кформатированномузначению_стр(
        GenString(AppDispatch().Call(u"base64строка", NewObject(u"двоичныеданные", file))));
  } catch (const Error& error) {
    const QString text = u"Не удалось записать квитанцию во временный каталог"_s;
    Put(result, u"ОписаниеОшибки"_s, text);
    Put(result, u"ПолноеОписаниеОшибки"_s, text + u" по причине: "_s + GenChar(10) + error.Message());
    return end_with_error();
  }
  const Value signed_result = подписатьданные_вар(
      base64, GenString(Item(settings, u"ОтпечатокСертификата"_s)), SigningOptions(settings, true));
  const QString signature = GenString(Item(signed_result, u"Результат"_s));
  if (signature.isEmpty()) {
    CopyErrors(result, signed_result);
    return end_with_error();
  }
  Put(request, u"ТипЗапроса"_s, u"ПодписаниеКвитанции"_s);
  Put(request, u"ОткрепленнаяПодпись"_s, GenTrimAll(signature));
  result = передатьданныенасервер_вар(request, settings, false);
  // The server's answer has replaced the whole result, so both values are put in again, whether or
  // not the sending succeeded.
  Put(result, u"КвитанцияДляПодписи"_s, receipt);
  Put(result, u"ИдентификаторСобытия"_s, event_id);
  if (EdoLog().ВестиЛогЭДО) {
    сделатьзаписьвлог(Failed(result) ? u"<- вызов (ПодписатьДокумент_ЭДОLite) окончен с ошибкой"_s
                                     : u"<- вызов (ПодписатьДокумент_ЭДОLite) окончен с параметрами ("_s +
                                           u"КвитанцияДляПодписи = "_s + receipt + u"; "_s +
                                           u"ИдентификаторСобытия = "_s + event_id + u")"_s);
  }
  return result;
}

// Needs no file and no earlier request: the body text is encoded to Base64 in memory, signed, and
// sent together with its signature in one request.
Value подписатьдокумент_гисмт_вар(const Value& request, const Value& settings) {
  Value result = получитьбазовыйвозвратфункции_вар();
  Log(EdoLog().ВестиПодробныйЛогЭДО, u"-> вызываю (ПодписатьДокумент_ГИСМТ)"_s);
  const QString body = привестистрокуbase64кформатированномузначению_стр(
      GenString(AppDispatch().Call(u"получитьстрокуbase64", GenString(Item(request, u"ТелоДокумента"_s)))));
  const Value signed_result = подписатьданные_вар(body, GenString(Item(settings, u"ОтпечатокСертификата"_s)),
                                                  SigningOptions(settings, false));
  const QString signature = GenString(Item(signed_result, u"Результат"_s));
  if (GenIsBlankString(signature)) {
    CopyErrors(result, signed_result);
    Log(EdoLog().ВестиПодробныйЛогЭДО, u"<- вызов (ПодписатьДокумент_ГИСМТ) окончен с ошибкой"_s);
    return result;
  }
  // The Base64 text sent is the very one that was signed, as the detached signature holds for that
  // content only. The request is changed only once there is a signature; after a failed signing it
  // is still as the caller passed it.
  Put(request, u"ТелоДокументаBase64"_s, body);
  Put(request, u"ОткрепленнаяПодпись"_s, GenTrimAll(signature));
  Put(request, u"ТипЗапроса"_s, u"СозданиеДокумента"_s);
  result = передатьданныенасервер_вар(request, settings, false);
  Log(EdoLog().ВестиЛогЭДО, Failed(result) ? u"<- вызов (ПодписатьДокумент_ГИСМТ) окончен с ошибкой"_s
                                           : u"<- вызов (ПодписатьДокумент_ГИСМТ) окончен"_s);
  return result;
}

}  // namespace tillon::cashier
