// The retail cheque of a sale sent to the UTM through the EGAIS retail processing, its answer kept
// with the check, and its cancellation.
#include "cashier/compiled/egais/cheque.h"

namespace tillon::cashier {
namespace {

// The identifier of one sending, which is also its boundary: 32 zeros in automatic-test mode.
QString ChequeIdentifier() {
  if (GenToBoolean(AppDispatch().Get(u"параметрысеанса").Get(u"режимавтоматическоготестирования")))
    return QString(32, u'0');
  // Without its four hyphens the 36-character identifier has 32 characters, the same length as the
  // test value.
  return GenStrReplace(GenString(NewObject(u"уникальныйидентификатор")), u"-"_s, QString());
}

struct UtmAddress {
  QString host;
  int32_t port;
};

// Host and port belong to a register, so the number must be that of the register whose cheque is
// sent. The port passes through a number conversion and loses any fraction.
UtmAddress AddressOf(const Value& processing, int32_t register_number) {
  const Value settings = processing.Call(u"получитьнастройкиутм", register_number);
  const Currency port = AppDispatch().Call(u"общчисло", settings.Get(u"port")).ToCurrency();
  return {GenString(settings.Get(u"host")), static_cast<int32_t>(port.ToScaled(0, Rounding::kTruncate))};
}

// The mark that a refusal names: a word of 68 or 150 characters once its punctuation is gone.
QString MarkInError(const QString& text) {
  // Each separator becomes a line break, so every word can be read as a line. The result is in
  // upper case, and createandsendcheque looks the mark up in that form.
  QString lines = text.toUpper();
  for (const QChar c : {u' ', u':', u'[', u'(', u'<', u','}) lines.replace(c, QChar(10));
  for (int32_t i = 1; i <= GenStrLineCount(lines); ++i) {
    QString word = GenTrimAll(GenStrGetLine(lines, i));
    // Removing punctuation can only shorten a word, so one of 67 characters or fewer cannot reach
    // 68. A 68-character mark followed by ")." has 70 here and 68 after the removal.
    if (word.size() <= 67) continue;
    for (const QChar c : {u'.', u')', u']', u'>', u'"', u'\''}) word.remove(c);
    if (word.size() == 68 || word.size() == 150) return word;
  }
  return {};
}

Value StateManager() {
  return AppDispatch()
      .Get(u"менеджеробъектов")
      .Call(u"получитьобщийобъект", u"МенеджерОбъектов.МенеджерСостоянияПОС"_s);
}

// Moves the registration form's cursor to the row, so that the cashier sees which goods were
// refused.
void MakeCurrent(const Value& row) {
  const Value form =
      AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"Регистрация.Форма"_s);
  form.Get(u"элтсоставчека").Set(u"текущаястрока", row);
}

}  // namespace

// Expects `text` with its placeholders resolved and the same `boundary` inside it. The elements of
// the UTM's reply are added to the answer under their lower-case names. Callers must judge by
// КодОшибки: ТекстОшибки stays "Неизвестная ошибка" even when the code is 0.
Value отправитьфайлвтт(const QString& text, const QString& boundary, const QString& host, int32_t port,
                       const Value& processing) {
  const Value answer = NewObject(u"соответствие");
  answer.Call(u"вставить", u"ТекстОшибки"_s, u"Неизвестная ошибка"_s);
  answer.Call(u"вставить", u"КодОшибки"_s, 0);
  // Demo mode answers with code 0 and fixed url and sign values before any request is made, so
  // callers follow their success path.
  if (GenToBoolean(processing.Call(u"деморежим"))) {
    answer.Call(
        u"вставить", u"url"_s,
        u"https://check.egais.ru?id=00000000-0000-0000-0000-000000000000&dt=2505180000&cn=DEMOMAGAZIN"_s);
    answer.Call(u"вставить", u"sign"_s, QString(256, u'0'));
    return answer;
  }
  Value error = u"Неизвестная ошибка"_s;
  // The processing takes these arguments by reference, so the constant parameters are copied into
  // local values first. `error` comes back the same way and is read when the body is empty.
  Value body_value = text, boundary_value = boundary, host_value = host, port_value = port;
  const QString body =
      GenString(processing.Call(u"отправитьфайлвутм", ByRef(body_value), ByRef(boundary_value),
                                ByRef(host_value), ByRef(port_value), u"xml"_s, ByRef(error)));
  int32_t code = 0;
  QString message = u"Неизвестная ошибка"_s;
  if (body.isEmpty()) {
    code = 1;
    message = GenString(error);
  } else {
    try {
      const Value reader = NewObject(u"чтениеxml");
      reader.Call(u"установитьстроку", body);
      const Value start = egais::NodeType(u"началоэлемента");
      const Value text_node = egais::NodeType(u"текст");
      QString name;
      while (GenToBoolean(reader.Call(u"прочитать"))) {
        const Value type = reader.Get(u"типузла");
        if (egais::SameValues(type, start)) {
          name = GenString(reader.Get(u"имя")).toLower();
        } else if (egais::SameValues(type, text_node)) {
          // Text is kept under the name of the last element opened, so a repeated element keeps
          // its last text and one without text adds no entry.
          answer.Call(u"вставить", name, reader.Get(u"значение"));
        }
      }
      reader.Call(u"закрыть");
      // A refusal is tested before the required fields: a reply with both error and url gives 9,
      // and one with a url but no sign gives 4.
      const QString failure = GenString(answer.Call(u"получить", u"error"_s));
      if (!failure.isEmpty()) {
        code = 9;
        message = failure;
      } else if (GenString(answer.Call(u"получить", u"url"_s)).isEmpty() ||
                 GenString(answer.Call(u"получить", u"sign"_s)).isEmpty()) {
        code = 4;
        message = u"Получен неверный ответ с ТТ"_s;
      }
    } catch (const Error&) {
      // Entries read before the failure remain in the answer, so url or sign may be present beside
      // code 3.
      code = 3;
      message = u"Ошибка чтения файла ответа"_s;
    }
  }
  answer.Call(u"вставить", u"ТекстОшибки"_s, message);
  answer.Call(u"вставить", u"КодОшибки"_s, code);
  return answer;
}

// True means that the cheque was accepted and its answer stored, or that there was nothing to
// send: another `kind`, or no rows. The request is recorded before sending where the processing's
// version allows it, and the answer is added to that record afterwards.
bool createandsendcheque(const Value& rows, const Value& kkm, const DateTime& check_date, int32_t kind,
                         bool sale, const Value& processing) {
  if (kind != 1) return true;
  if (GenToInteger(rows.Call(u"количество")) == 0) return true;
  const Value global = AppDispatch();
  const QString identifier = ChequeIdentifier();
  const Value cheque = создатьструктуручека(rows, kkm, sale, check_date, kind, processing);
  // Sets the processing up for this register before сформироватьфайлдляотправки reads the
  // requisites and marks from it.
  processing.Call(u"инициализироватьнастройкиккм", kkm.Get(u"номер"));
  QString error;
  // Holds 0 until a refused mark is traced to its goods, then that goods' code; `fail` chooses its
  // course by it.
  Value failed_goods = 0;
  const QString request = сформироватьфайлдляотправки(cheque, processing);
  // Captures by reference, so `error` and `failed_goods` must be set before the call. With no
  // goods known it offers to reverse the alcohol rows; otherwise it looks for the row to show.
  // Either way the result is false.
  const auto fail = [&] {
    global.Call(u"интерфошибка", error);
    if (egais::SameValues(failed_goods, 0)) {
      const Value answer = global.Call(
          u"интерфвопросданет", u"Сторнировать всю алкогольную продукцию с акцизными марками в чеке?"_s);
      if (egais::SameValues(answer, u"Да"_s)) processing.Call(u"стронироватьпозициипомассиву", rows);
      return false;
    }
    for (const Value row : rows) {
      const Value goods = row.Get(u"товар");
      if (GenToBoolean(goods.Get(u"этонабор"))) {
        for (const Value component : goods.Get(u"составнабора")) {
          const Value item = component.Get(u"товар");
          // In a set the components' codes are compared, not the set's own, because the marks are
          // kept under the components.
          if (!egais::SameValues(item.Get(u"код"), failed_goods)) continue;
          global.Call(u"интерфошибка", u"В наборе " + GenTrimAll(GenString(goods.Get(u"наименование"))) +
                                           u" марка не прошла проверку." + GenChar(10) + u"Товар \"" +
                                           GenString(item.Get(u"наименование")) + u"\"");
          MakeCurrent(row);
          break;
        }
      } else if (egais::SameValues(row.Get(u"код"), failed_goods)) {
        global.Call(u"интерфошибка", u"У товара \"" + GenTrimAll(GenString(goods.Get(u"наименование"))) +
                                         u"\" марка не прошла проверку");
        MakeCurrent(row);
        break;
      }
    }
    return false;
  };
  if (GenTrimAll(request).isEmpty()) {
    error = u"Не удалось сформировать файл для отправки в ТТ"_s;
    return fail();
  }
  const Value header = cheque.Get(u"ШапкаЧека");
  const int32_t number = GenToInteger(header.Get(u"НомерККМ"));
  const UtmAddress utm = AddressOf(processing, number);

  const Value version =
      global.Call(u"получитьструктуруверсия", processing.Call(u"получитьверсиювнешнейобработки"));
  // Versions 1.0.2, 1.1.0 and 2.0.0 turn the pending record on; 1.0.1 does not. A blank log
  // directory turns it off again below.
  bool pending = GenToInteger(version.Get(u"версия")) > 1 || GenToInteger(version.Get(u"подверсия")) > 0 ||
                 GenToInteger(version.Get(u"релиз")) >= 2;
  if (pending && GenIsBlankString(GenString(processing.Call(u"каталоглоговутм")))) pending = false;
  // The earlier cheque must be settled before the next line deletes its record.
  if (pending && !GenToBoolean(processing.Call(u"проверитьподписьчекабезответа", number))) return false;
  processing.Call(u"sqlite_удалитьтекущийчекутм", number);
  const Value send_date = global.Call(u"преобразоватьдатувформатunix", header.Get(u"ДатаЧека"));
  if (pending) {
    // Written with noanswer 1 before the request leaves, so an interrupted sending still leaves
    // its text behind. If this record cannot be stored, nothing is sent.
    const Value record = egais::NewStructure(
        {{u"querytext", request}, {u"noanswer", 1}, {u"isreturn", sale ? 0 : 1}, {u"senddate", send_date}});
    if (!GenToBoolean(processing.Call(u"sqlite_записатьтекущийчекутм", number, record))) return false;
  }
  // The resolved text goes into its own variable; `request` keeps its placeholders for the record
  // and a later cancellation. `identifier` goes both into the text and to the sending, where the
  // two must match.
  const QString text = GenString(
      processing.Call(u"обработатьтекстзапросаутм", request, false, identifier, header.Get(u"ДатаЧека")));
  const Value answer = отправитьфайлвтт(text, identifier, utm.host, utm.port, processing);
  const int32_t code = GenToInteger(answer.Call(u"получить", u"КодОшибки"_s));
  error = GenString(answer.Call(u"получить", u"ТекстОшибки"_s));
  if (code == 0) {
    const Value record = NewObject(u"структура");
    // With a pending record, querytext and isreturn are already stored, so just the answer's
    // fields are passed.
    if (!pending) {
      record.Call(u"вставить", u"querytext"_s, request);
      record.Call(u"вставить", u"isreturn"_s, sale ? 0 : 1);
    }
    record.Call(u"вставить", u"sign"_s, answer.Call(u"получить", u"sign"_s));
    record.Call(u"вставить", u"url"_s, answer.Call(u"получить", u"url"_s));
    record.Call(u"вставить", u"noanswer"_s, 0);
    record.Call(u"вставить", u"senddate"_s, send_date);
    if (!GenToBoolean(processing.Call(u"sqlite_записатьтекущийчекутм", number, record))) return false;
    const Value state = StateManager();
    state.Call(u"сброситькритическуюошибку", state.Call(u"кодгруппы_утм"));
    // Hands over the text with its placeholders, the form that cancelcheque has to receive.
    processing.Call(u"установитьпараметрыответаегаис", kkm.Get(u"номер"), u"ТекстЗапроса"_s, request);
    return true;
  }
  const QString mark = MarkInError(error);
  if (!mark.isEmpty()) {
    // Finds whose mark was refused. If no goods hold it, `failed_goods` stays 0 and `fail` asks
    // about the whole check.
    for (const Value goods : processing.Call(u"получитьмарки", false)) {
      bool found = false;
      for (const Value barcode : goods.Get(u"значение")) {
        if (!barcode.Get(u"значение").Call(u"получить", mark).IsEmpty()) found = true;
      }
      if (found) failed_goods = goods.Get(u"ключ");
      if (GenToFloat(failed_goods) > Currency()) break;
    }
  }
  error = u"[" + GenString(global.Call(u"глформат", code, u"ЧГ="_s)) + u"] Ошибка при отправке файла в УТМ" +
          GenChar(10) + error;
  const Value state = StateManager();
  const Value group = state.Call(u"кодгруппы_утм");
  // Without a mark the failure is recorded as critical for the UTM group, which a later accepted
  // cheque clears; with a mark it is recorded as an ordinary state error.
  if (mark.isEmpty()) {
    state.Call(u"записатькритическуюошибку", group, error, false);
  } else {
    state.Call(u"записатьошибкусостояния", group, 1, error);
  }
  return fail();
}

// `text` is the saved request with its placeholders, not the text that was sent. It goes out under
// a new identifier with the signs reversed. Another `kind` or an empty text leaves nothing to
// cancel and counts as success.
bool cancelcheque(int32_t kind, int32_t register_number, const QString& text, const Value& processing) {
  if (kind != 1 || text.isEmpty()) return true;
  const QString identifier = ChequeIdentifier();
  int32_t number = register_number;
  // A register number of 0 means the one configured in использоватьккм.
  if (number == 0) number = GenToInteger(AppDispatch().Get(u"тиллон5_dataaccess").Get(u"использоватьккм"));
  processing.Call(u"инициализироватьнастройкиккм", number);
  const QString cancellation = обработатьтекстзапроса_стр(text, true, identifier);
  const UtmAddress utm = AddressOf(processing, number);
  const Value answer = отправитьфайлвтт(cancellation, identifier, utm.host, utm.port, processing);
  if (GenToInteger(answer.Call(u"получить", u"КодОшибки"_s)) == 0) return true;
  AppDispatch().Call(u"интерфошибка", u"Не удалось выполнить отмену чека в ЕГАИС." + GenChar(10) +
                                          GenString(answer.Call(u"получить", u"ТекстОшибки"_s)));
  return false;
}

}  // namespace tillon::cashier
