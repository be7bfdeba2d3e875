// Acts of confirmation, refusal, cancelled shipment and discrepancy on a received waybill: the act
// file of the waybill's format version, its upload to the UTM and the UTM's signature of it.
#include "cashier/compiled/egais/outgoing.h"

namespace tillon::cashier {
namespace {

// One row describes one kind of act. The name is the string callers pass in, accept_v1 or accept
// goes into wa:IsAccept depending on the version, and the note goes into wa:Note.
struct Kind {
  QStringView name;
  QStringView accept_v1;  // empty: the first version refuses the kind
  QStringView accept;
  QStringView note;
  // Tells whether the act lists its goods. When false, WriteAct leaves wa:Content empty even if
  // the caller passed positions.
  bool positions;
};

// A discrepancy act shows why there are two accept columns: version 1 writes Accepted for it,
// versions 2 to 4 write Differences. SendFailure and SignatureFailure compare the same names, so a
// new row needs a sentence in each of them.
constexpr Kind kKinds[] = {
    {u"Подтверждение", u"Accepted", u"Accepted", u"Продукция принята", false},
    {u"Отказ", u"Rejected", u"Rejected", u"Продукция не принята", false},
    {u"ОтменаОтгрузки", u"", u"Rejected", u"Отмена отгрузки", false},
    {u"АктРасхождения", u"Accepted", u"Differences", u"Составлен акт расхождения", true},
};

// The name must match exactly, including case. A null pointer stands both for an unknown name and
// for a kind the version does not support, and the caller reports the two alike. A non-null
// pointer refers to the constant table, so it stays valid and nobody frees it.
const Kind* KindOf(const QString& name, int version) {
  for (const Kind& kind : kKinds) {
    // The conditional covers the whole return: ОтменаОтгрузки gives null in version 1 because its
    // accept_v1 is empty, and its row in versions 2 to 4.
    if (kind.name == name) return version == 1 && kind.accept_v1.isEmpty() ? nullptr : &kind;
  }
  return nullptr;
}

// Each format version has its own way of writing a number: version 3 takes the integer formatter,
// version 4 the fractional one with 3 as its precision, and versions 1 and 2 a 1C format string
// without digit grouping.
QString Quantity(const Value& quantity, int version) {
  const Value global = AppDispatch();
  switch (version) {
    case 3: return получитьчисловформатеxml_стр(форматцелогочисла_стр(quantity));
    case 4: return форматдробногочисла_стр(quantity, 3);
    default: return получитьчисловформатеxml_стр(GenString(global.Call(u"глформат", quantity, u"ЧГ=;ЧН="_s)));
  }
}

// Builds the whole multipart body in memory and writes it to disk in one go. The four public
// functions below differ only in the version they pass. The full file name enters the result only
// after the write has succeeded.
Value WriteAct(int version, const QString& kind_name, const QString& ttn_id, const QString& folder,
               const QString& boundary, const QString& fsrar_id, const QString& number,
               const Value& positions, const Value& extra) {
  const Value result = egais::NewResult({{u"ПолноеИмяФайла", QString()}});
  const Kind* kind = KindOf(kind_name, version);
  // The kind is checked before the directory is looked up or a file written, so a wrong kind
  // leaves nothing behind.
  if (!kind) {
    egais::Fail(result, получитькодошибкипоописанию_инт(u"ОшибочныйТипАкта"_s),
                u"Ошибочный тип акта: \"" + kind_name + u"\"");
    return result;
  }
  // Every version dates the act with the exchange's own date stamp, which automatic-test mode fixes.
  const DateTime act_date =
      version == 1 &&
              GenToBoolean(AppDispatch().Get(u"параметрысеанса").Get(u"режимавтоматическоготестирования"))
          ? GenTextToDate(u"20180525"_s)
          : получитьтекущуюдату_дат();
  // The fixed day, 25 May 2018, is possible in version 1 only. The && stops at the version test,
  // so versions 2 to 4 do not read the session parameter and take the current date.
  const QString date = егс_получитьдатувформатеxml_стр(act_date, false);
  // The file carries its own multipart frame, so the upload has to be given the same boundary that
  // was used here.
  const QString head = egais::MultipartHead(boundary, u"doc.xml");
  const QString tail = egais::MultipartTail(boundary);
  QString directory;
  // A blank folder means the configured exchange directory. The sending function below always
  // leaves it blank; other callers may name a folder.
  if (GenIsBlankString(folder)) {
    const Value exchange = получитькаталогфайловдляобменаданными_вар();
    // The comma operator first copies the failure into the result and then returns that result.
    if (!egais::Succeeded(exchange)) return egais::FailAs(result, exchange), result;
    directory = GenString(exchange.Get(u"КаталогФайлов"));
  } else {
    directory = егс_обработатькаталогфайлов_стр(folder);
  }
  // The suffix names both the file and the root element of the act: version 3 gives TTN_Act_v3.xml
  // and ns:WayBillAct_v3, version 1 gives TTN_Act.xml and ns:WayBillAct. The name is appended
  // straight to the directory, which must therefore end with a separator. It does not depend on
  // the waybill, so two acts of one version in one directory share a file name.
  const QString suffix = version == 1 ? QString() : u"_v" + QString::number(version);
  const QString full_name = GenTrimAll(directory) + u"TTN_Act" + suffix + u".xml";
  // Version 1 writes the number exactly as received, spaces included; the later versions trim it.
  const QString act_number = version == 1 ? number : GenTrimAll(number);
  // A trailing space that only version 4 has, after the ce namespace, the act number and the
  // closing header tag.
  const QString gap = version == 4 ? u" "_s : QString();

  // Each entry becomes one line of the document. The opening tag of ns:Documents is spread over
  // several entries and stays open until the lone ">" after the namespaces, so nothing but
  // attributes may be added in between.
  QStringList lines;
  // Version 4 gets its declaration from the XML writer further down, so adding one here would give
  // it two. The text of version 3 is written without a declaration.
  if (version <= 2) lines << u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"_s;
  lines << u"<ns:Documents Version=\"1.0\""_s << egais::NamespaceLine(u"xsi", {})
        << egais::NamespaceLine(u"ns", u"/WEGAIS/WB_DOC_SINGLE_01");
  // The prefixes declared here must cover the elements used below. In particular, ce exists only
  // from version 3 on, which is also where ce:amc stamps are written.
  if (version == 1) {
    lines << egais::NamespaceLine(u"oref", u"/WEGAIS/ClientRef")
          << egais::NamespaceLine(u"pref", u"/WEGAIS/ProductRef")
          << egais::NamespaceLine(u"wa", u"/WEGAIS/ActTTNSingle");
  } else if (version == 2) {
    lines << egais::NamespaceLine(u"oref", u"/WEGAIS/ClientRef_v2")
          << egais::NamespaceLine(u"pref", u"/WEGAIS/ProductRef_v2")
          << egais::NamespaceLine(u"wa", u"/WEGAIS/ActTTNSingle_v2");
  } else {
    lines << egais::NamespaceLine(u"ce", u"/WEGAIS/CommonV3") + gap
          << egais::NamespaceLine(u"wa",
                                  version == 3 ? u"/WEGAIS/ActTTNSingle_v3" : u"/WEGAIS/ActTTNSingle_v4");
  }
  const QString element = u"ns:WayBillAct" + suffix;
  // Values from the caller pass through XmlText, because an ampersand or angle bracket in them
  // would break the markup. The accept word and the note come from the constant table and go in
  // directly. accept_v1 cannot be empty here, since KindOf has already turned such a kind away.
  lines << u">"_s << u"<ns:Owner>"_s
        << u"<ns:FSRAR_ID>" + egais::XmlText(GenTrimAll(fsrar_id)) + u"</ns:FSRAR_ID>" << u"</ns:Owner>"_s
        << u"<ns:Document>"_s << u"<" + element + u">" << u"<wa:Header>"_s
        << u"<wa:IsAccept>" + (version == 1 ? kind->accept_v1 : kind->accept).toString() + u"</wa:IsAccept>"
        << u"<wa:ACTNUMBER>" + egais::XmlText(act_number) + u"</wa:ACTNUMBER>" + gap
        << u"<wa:ActDate>" + date + u"</wa:ActDate>"
        << u"<wa:WBRegId>" + egais::XmlText(ttn_id) + u"</wa:WBRegId>"
        << u"<wa:Note>" + kind->note.toString() + u"</wa:Note>" << u"</wa:Header>" + gap << u"<wa:Content>"_s;
  if (kind->positions) {
    // The number of certificate B comes from the same key in every version; only the name of the
    // element around it changes.
    const QString certificate = version == 1 ? u"wa:InformBRegId"_s : u"wa:InformF2RegId"_s;
    for (const Value position : positions) {
      lines << u"<wa:Position>"_s
            << u"<wa:Identity>" +
                   egais::XmlText(GenString(position.Get(u"идентификаторпозициивнутринакладной"))) +
                   u"</wa:Identity>"
            << u"<" + certificate + u">" + egais::XmlText(GenString(position.Get(u"регномерсправкиб"))) +
                   u"</" + certificate + u">"
            << u"<wa:RealQuantity>" + Quantity(position.Get(u"колвофактическое"), version) +
                   u"</wa:RealQuantity>";
      // Versions 1 and 2 do not read the list of refused stamps, so their positions need not have
      // that key.
      if (version >= 3) {
        const Value marks = position.Get(u"массивнепринимаемыхмарок");
        // wa:MarkInfo is written only around at least one stamp; a position without refused stamps
        // has no such element at all.
        if (GenToInteger(marks.Call(u"количество")) > 0) {
          lines << u"<wa:MarkInfo>"_s;
          for (const Value mark : marks)
            lines << u"<ce:amc>" + egais::XmlText(GenTrimAll(GenString(mark))) + u"</ce:amc>";
          lines << u"</wa:MarkInfo>"_s;
        }
      }
      lines << u"</wa:Position>"_s;
    }
  }
  // Closed for every kind, so a confirmation or a refusal ends up with an opened and closed
  // wa:Content and nothing inside.
  lines << u"</wa:Content>"_s;
  // The only place that reads extra, which is why the wrappers of versions 1 to 3 can pass an
  // empty value. The block follows wa:Content and still lies inside the act element.
  if (version == 4) {
    const bool changes = GenToBoolean(extra.Get(u"правособственностиизменяется"));
    lines << u"<wa:Transport>"_s
          << u"<wa:ChangeOwnership>" + (changes ? u"IsChange"_s : u"NotChange"_s) + u"</wa:ChangeOwnership>"
          << u"</wa:Transport>"_s;
  }
  lines << u"</" + element + u">" << u"</ns:Document>"_s << u"</ns:Documents>"_s;

  QString text;
  // Version 4 is assembled by the 1C XML writer, but only the declaration is really generated by
  // it. The multipart head, the lines and the tail go in raw, because the writer would otherwise
  // escape markup that is already finished. The head must come before the declaration, as it
  // belongs to the multipart frame and not to the XML.
  if (version == 4) {
    const QString separator = GenChar(10) + GenChar(13);
    const Value writer = NewObject(u"записьxml");
    writer.Call(u"установитьстроку", u"UTF-8"_s);
    writer.Call(u"записатьбезобработки", head);
    writer.Call(u"записатьобъявлениеxml");
    writer.Call(u"записатьбезобработки", separator + lines.join(separator));
    writer.Call(u"записатьбезобработки", tail);
    text = GenString(writer.Call(u"закрыть"));
  } else {
    text = head + lines.join(u"\r\n"_s) + tail;
  }
  // A failed write leaves ПолноеИмяФайла as the empty string it was created with.
  const Value written = тиллон_записатьстрокувфайл(text, full_name);
  if (egais::Succeeded(written)) {
    egais::Succeed(result);
    egais::Put(result, u"ПолноеИмяФайла", full_name);
    return result;
  }
  QString message = u"Ошибка формирования акта ТТН. Не удалось записать файл \"" + full_name +
                    u"\". Проверьте доступность для записи каталога \"" + directory + u"\"";
  // From version 2 on the text ends with the underlying 1C error; version 1 names only the file
  // and the directory.
  if (version >= 2) message += u". (описание ошибки 1С: " + egais::TextOf(written) + u")";
  egais::Fail(result, egais::CodeOf(written), message);
  return result;
}

// The sentences of a failure by the act's kind, each followed by the reason. A cancelled shipment
// is a kind of its own: its reason stands on the line under its sentence.
QString SendFailure(const QString& kind) {
  // The caller appends the reason directly to the returned text, so each sentence has to end with
  // its own space or line break.
  if (kind == u"Подтверждение")
    return u"Ошибка отправки акта подтверждения поступления товаров по ТТН в ЕГАИС. "_s;
  if (kind == u"АктРасхождения") return u"Ошибка отправки акта расхождения в ЕГАИС. "_s;
  if (kind == u"Отказ") return u"Ошибка отправки акта полного отказа от получения товара по ТТН в ЕГАИС. "_s;
  if (kind == u"ОтменаОтгрузки") return u"Ошибка отправки акта отмены отгрузки по ТТН в ЕГАИС." + GenChar(10);
  // WriteAct refuses names outside kKinds before anything is sent, so during a normal exchange
  // this line serves only a kind that was added to the table without a sentence here.
  return u"Неизвестный тип операции " + kind + GenChar(10);
}

// These texts begin with a colon because the caller puts the current date in front of them and the
// reason after them.
QString SignatureFailure(const QString& kind) {
  if (kind == u"Подтверждение")
    return u": была произведена неудачная попытка оформления акта подтверждения получения товара по ТТН. Ошибка: "_s;
  if (kind == u"АктРасхождения")
    return u": была произведена неудачная попытка оформления акта расхождения по ТТН. Ошибка: "_s;
  if (kind == u"Отказ")
    return u": была произведена неудачная попытка оформления акта полного отказа от получения товара по ТТН. "
           u"Ошибка: "_s;
  if (kind == u"ОтменаОтгрузки")
    return u": была произведена неудачная попытка оформления акта отмены отгрузки по ТТН. Ошибка: "_s;
  return u": неизвестный тип операции " + kind + GenChar(10);
}

}  // namespace

// Version 1 is the one that refuses ОтменаОтгрузки, and its result then carries the code of a
// wrong act type.
Value егс_сформироватьфайлакт_вар(const QString& kind, const QString& ttn_id, const QString& folder,
                                  const QString& boundary, const QString& fsrar_id, const QString& number,
                                  const Value& positions) {
  return WriteAct(1, kind, ttn_id, folder, boundary, fsrar_id, number, positions, Value());
}

Value егс_сформироватьфайлакт_v2_вар(const QString& kind, const QString& ttn_id, const QString& folder,
                                     const QString& boundary, const QString& fsrar_id, const QString& number,
                                     const Value& positions) {
  return WriteAct(2, kind, ttn_id, folder, boundary, fsrar_id, number, positions, Value());
}

Value егс_сформироватьфайлакт_v3_вар(const QString& kind, const QString& ttn_id, const QString& folder,
                                     const QString& boundary, const QString& fsrar_id, const QString& number,
                                     const Value& positions) {
  return WriteAct(3, kind, ttn_id, folder, boundary, fsrar_id, number, positions, Value());
}

// extra must hold the key правособственностиизменяется, which decides between IsChange and
// NotChange.
Value егс_сформироватьфайлакт_v4_вар(const QString& kind, const QString& ttn_id, const QString& folder,
                                     const QString& boundary, const QString& fsrar_id, const QString& number,
                                     const Value& positions, const Value& extra) {
  return WriteAct(4, kind, ttn_id, folder, boundary, fsrar_id, number, positions, extra);
}

// Runs the exchange in order: check the parameters, write the act file, upload it, read the
// signature from the UTM's answer. Each step needs what the one before produced, so the first
// failure ends the call with that step's code.
Value оформитьактподтвержденияотказарасхождения_вар(const QString& kind, const Value& parameters) {
  // Every key exists from the start, so a caller can read the signature fields after a failure too
  // and finds them empty.
  const Value result = egais::NewStructure({{u"Выполнено", false},
                                            {u"КодОшибки", -1},
                                            {u"ОписаниеОшибки", u"Неизвестная ошибка"_s},
                                            {u"АктПодписанНаУТМ", false},
                                            {u"ПолеSignПодписиАктаНаУТМ", QString()},
                                            {u"ПолеURLПодписиАктаНаУТМ", QString()}});
  const QString ttn_id = GenString(parameters.Get(u"идентификаторттн"));
  const QString host = GenString(parameters.Get(u"хост"));
  const int32_t port = GenToInteger(parameters.Get(u"порт"));
  const QString fsrar_id = GenString(parameters.Get(u"fsrar_id"));
  const QString number = GenString(parameters.Get(u"номерттн"));
  const Value positions = parameters.Get(u"таблтовары");
  // Upper-casing lets "v3" and "V3" select the same format. Any other value, an empty one
  // included, falls through to version 1 below.
  const QString version = GenString(parameters.Get(u"версияформатаобмена")).toUpper();
  // This array and texts are matched by index, so an entry added to one needs its partner at the
  // same place in the other.
  const std::pair<QString, QString> required[] = {
      {host, u"НеЗаданХост"_s},
      {ttn_id, u"НеЗаполненИдентификаторТТН_в_ЕГАИС"_s},
      {fsrar_id, u"НеЗаполненFSRAR_ID"_s},
      {number, u"НеЗаполненНомерТТН"_s},
  };
  const QString texts[] = {
      u"Не задано имя сервера, на котором расположен УТМ (Универсальный Транспортный Модуль)"_s,
      u"Не заполнен идентификатор ТТН в ЕГАИС"_s,
      u"Не заполнен FSRAR_ID"_s,
      u"Не заполнен номер ТТН"_s,
  };
  // Stops at the first blank value, so the order of the array decides what is reported: with both
  // host and waybill number blank, only the host is named.
  for (size_t i = 0; i < std::size(required); ++i) {
    if (!GenIsBlankString(required[i].first)) continue;
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(required[i].second), texts[i]);
    return result;
  }
  // A new identifier for every act, stripped of its hyphens: 36 characters become 32. It separates
  // the parts of the multipart body, so the file and the upload below must receive the same
  // string.
  const QString boundary = GenStrReplace(GenString(NewObject(u"уникальныйидентификатор")), u"-"_s, QString());
  // The file and the UTM path are chosen together in each branch, because the path has to name the
  // same format version as the document being sent.
  Value file;
  QString path;
  if (version == u"V2") {
    file = егс_сформироватьфайлакт_v2_вар(kind, ttn_id, {}, boundary, fsrar_id, number, positions);
    path = u"/opt/in/WayBillAct_v2"_s;
  } else if (version == u"V3") {
    file = егс_сформироватьфайлакт_v3_вар(kind, ttn_id, {}, boundary, fsrar_id, number, positions);
    path = u"/opt/in/WayBillAct_v3"_s;
  } else if (version == u"V4") {
    file = егс_сформироватьфайлакт_v4_вар(kind, ttn_id, {}, boundary, fsrar_id, number, positions,
                                          parameters.Get(u"допданные"));
    path = u"/opt/in/WayBillAct_v4"_s;
  } else {
    file = егс_сформироватьфайлакт_вар(kind, ttn_id, {}, boundary, fsrar_id, number, positions);
    path = u"/opt/in/WayBillAct"_s;
  }
  if (!egais::Succeeded(file)) return egais::FailAs(result, file), result;
  // The answer of the UTM is saved under a name of its own, and the next step reads the signature
  // from the file named in ИмяФайлаОтвета.
  const Value sent = егс_отправитьфайлвутм_вар(GenString(file.Get(u"ПолноеИмяФайла")), u"Ans_TTN_Act"_s, {},
                                               path, boundary, host, port);
  if (!egais::Succeeded(sent)) {
    egais::Fail(result, egais::CodeOf(sent), SendFailure(kind) + egais::TextOf(sent));
    return result;
  }
  const Value signature = егс_разобратьфайлподписи_вар(GenString(sent.Get(u"ИмяФайлаОтвета")));
  // The upload has already succeeded at this point. A failure concerns only reading the signature,
  // and calling the function again would upload the act a second time.
  if (!egais::Succeeded(signature)) {
    egais::Fail(
        result, egais::CodeOf(signature),
        GenString(Value(получитьтекущуюдату_дат())) + SignatureFailure(kind) + egais::TextOf(signature));
    return result;
  }
  egais::Succeed(result);
  egais::Put(result, u"ПолеSignПодписиАктаНаУТМ", signature.Get(u"SIGN"));
  egais::Put(result, u"ПолеURLПодписиАктаНаУТМ", signature.Get(u"URL"));
  return result;
}

}  // namespace tillon::cashier
