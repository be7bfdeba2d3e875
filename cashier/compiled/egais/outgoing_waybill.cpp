// The outgoing waybill that returns goods to a supplier, in the four EGAIS format versions. The
// third version is the model; the others differ in the points that `Layout` names.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/writing.h"

namespace tillon::cashier {
namespace {

using egais::Trimmed;
using egais::WriteFilled;
using egais::WriteXml;

// Pairs of element name and document member; WriteTransport goes through them in this order, so
// the order here is the order in the document.
constexpr QStringView kTransport[][2] = {
    {u"wb:TRAN_COMPANY", u"транспортныйраздел_названиекомпанииперевозчика"},
    {u"wb:TRAN_CAR", u"транспортныйраздел_автомобиль"},
    {u"wb:TRAN_TRAILER", u"транспортныйраздел_прицеп"},
    {u"wb:TRAN_CUSTOMER", u"транспортныйраздел_заказчик"},
    {u"wb:TRAN_DRIVER", u"транспортныйраздел_водитель"},
    {u"wb:TRAN_LOADPOINT", u"транспортныйраздел_местопогрузки"},
    {u"wb:TRAN_UNLOADPOINT", u"транспортныйраздел_месторазгрузки"},
    {u"wb:TRAN_REDIRECT", u"транспортныйраздел_перенаправление"},
    {u"wb:TRAN_FORWARDER", u"транспортныйраздел_экспедитор"},
};

// Transport codes and their kind names, used by version 4 only.
constexpr QStringView kTransportKinds[][2] = {
    {u"410", u"aircraft"}, {u"411", u"ship"}, {u"412", u"railway"}, {u"413", u"car"}};

// The versions differ at both ends of the element: version 4 always writes a type code, a kind and
// the ownership flag, while the others write the type only when it is not blank and have no flag.
void WriteTransport(const Value& writer, const Value& document, int version) {
  egais::Start(writer, u"wb:Transport");
  const Value type = document.Get(u"транспортныйраздел_типперевозки");
  if (version == 4) {
    // These defaults stand for whatever the table lacks: "413" gives 413 and car, while a blank or
    // "500" gives 419 and other. The comparison is exact, so a code with a blank beside it also
    // falls to the default.
    QStringView code = u"419", kind = u"other";
    for (const auto& [known, name] : kTransportKinds) {
      if (GenString(type) == known) code = known, kind = name;
    }
    WriteXml(writer, u"wb:TRAN_TYPE", code.toString());
    WriteXml(writer, u"wb:TRANSPORT_TYPE", kind.toString());
  } else if (!GenIsBlankString(GenString(type))) {
    WriteXml(writer, u"wb:TRAN_TYPE", type);
  }
  for (const auto& [name, member] : kTransport) WriteFilled(writer, name, document, member);
  if (version == 4) {
    WriteXml(writer, u"wb:ChangeOwnership",
             GenToBoolean(document.Get(u"правособственностиизменяется")) ? u"IsChange"_s : u"NotChange"_s);
  }
  egais::End(writer);
}

// Shipper or consignee; false with `result` failed as the organisation writer says.
bool WriteParty(const Value& writer, QStringView element, const Value& organisation, int version,
                const Value& result) {
  // The version 1 writer puts its fields straight into this element, while the later one nests an
  // oref element named after the kind of organisation. On failure the element stays open and
  // WriteWaybill returns at once.
  egais::Start(writer, element);
  const Value written = version == 1
                            ? егс_записатьорганизациюxml_вар(organisation, writer)
                            : егс_записатьорганизациюегаиспоузлу_orginfo_v2_вар(organisation, writer);
  if (!egais::Succeeded(written)) return egais::FailAs(result, written), false;
  egais::End(writer);
  return true;
}

// The product of the first version, written inside wb:Product.
Value WriteProductV1(const Value& product, const Value& writer) {
  // The two early returns set only the description. They rely on a new result not counting as
  // succeeded until Succeed is called, which is what WriteWaybill tests.
  const Value result = egais::NewResult();
  const QString name = GenString(product.Get(u"наименование"));
  if (Trimmed(product, u"кодпродукцииегаис").isEmpty()) {
    egais::Put(result, u"ОписаниеОшибки",
               u"У товара ЕГАИС <" + name + u"> не указан код продукции по базе ЕГАИС");
    return result;
  }
  if (Trimmed(product, u"кодвидапродукции").isEmpty()) {
    egais::Put(result, u"ОписаниеОшибки", u"У товара ЕГАИС <" + name + u"> не указан вид продукции");
    return result;
  }
  // Unlike the version 2 product writer, this one neither upper-cases the type nor puts АП for a
  // blank one, and it does not refuse a blank full name.
  WriteFilled(writer, u"pref:Type", product, u"типпродукциипосодержаниюспирта");
  WriteFilled(writer, u"pref:FullName", product, u"наименованиеполное");
  WriteFilled(writer, u"pref:ShortName", product, u"наименованиекраткое");
  WriteXml(writer, u"pref:AlcCode", Trimmed(product, u"кодпродукцииегаис"));
  const Value capacity = product.Get(u"емкостьупаковкиегаис");
  if (GenToFloat(capacity) > Currency())
    WriteXml(writer, u"pref:Capacity", форматдробногочисла_стр(capacity, 4));
  const Value volume = product.Get(u"содержаниеэтиловогоспирта");
  if (GenToFloat(volume) > Currency())
    WriteXml(writer, u"pref:AlcVolume", форматдробногочисла_стр(volume, 3));
  WriteXml(writer, u"pref:ProductVCode", Trimmed(product, u"кодвидапродукции"));
  // Both organisations are optional and are skipped when empty. A failure of either ends the
  // product with the organisation writer's own code and text, without the product's name.
  for (const auto& [element, member] :
       {std::pair{u"pref:Producer", u"производительегаис"}, std::pair{u"pref:Importer", u"импортерегаис"}}) {
    const Value organisation = product.Get(member);
    if (GenToBoolean(organisation.Call(u"пустая"))) continue;
    egais::Start(writer, element);
    const Value written = егс_записатьорганизациюxml_вар(organisation, writer);
    if (!egais::Succeeded(written)) return egais::FailAs(result, written), result;
    egais::End(writer);
  }
  egais::Succeed(result);
  return result;
}

// The marks of a row as a tree of one box named after the owner.
Value MarkTree(const Value& document, const Value& row) {
  // Builds the shape that егс_записатьмарки_v3 reads: one top row for the box and one child row
  // per mark. A row without marks still gets its box.
  const Value tree = NewObject(u"деревозначений");
  tree.Get(u"колонки").Call(u"добавить", u"boxnumber"_s);
  tree.Get(u"колонки").Call(u"добавить", u"Марка"_s);
  const QString fsrar_id = GenString(document.Get(u"fsrar_id"));
  // The box number is the owner's id filled up to 18 characters with the tail of a zero-padded 1.
  // An id of 12 characters takes the last 6, 000001. All rows of a document therefore share one
  // box number.
  const QString padded = GenString(AppDispatch().Call(u"дополнитьстрокуслева", u"1"_s, 18, u"0"_s));
  const QString box = fsrar_id + GenRight(padded, 18 - GenStrLen(fsrar_id));
  const Value top = egais::RowsOf(tree).Call(u"добавить");
  egais::Put(top, u"boxnumber", box);
  for (const Value mark : row.Get(u"акцизныемарки")) {
    const Value child = egais::RowsOf(top).Call(u"добавить");
    egais::Put(child, u"boxnumber", box);
    egais::Put(child, u"Марка", GenTrimAll(GenString(mark)));
  }
  return tree;
}

// Versions 1 and 2 give each certificate its own wrapper. Versions 3 and 4 share the default
// branch, where the first certificate is a bare element and the marks go inside wb:InformF2, next
// to the second certificate's number.
void WriteCertificates(const Value& writer, const Value& document, const Value& row, int version) {
  switch (version) {
    case 1:
      egais::Start(writer, u"wb:InformA");
      WriteXml(writer, u"pref:RegId", Trimmed(row, u"раздела"));
      egais::End(writer);
      egais::Start(writer, u"wb:InformB");
      egais::Start(writer, u"pref:InformBItem");
      WriteXml(writer, u"pref:BRegId", Trimmed(row, u"разделб"));
      egais::End(writer);
      egais::End(writer);
      return;
    case 2:
      egais::Start(writer, u"wb:InformF1");
      егс_записатьраздел1поузлуinformf1type_v2(GenString(row.Get(u"раздела")), writer);
      egais::End(writer);
      egais::Start(writer, u"wb:InformF2");
      егс_записатьраздел2поузлуinformf2type_v2(GenString(row.Get(u"разделб")), writer);
      egais::End(writer);
      return;
    default: {
      WriteXml(writer, u"wb:FARegId", Trimmed(row, u"раздела"));
      egais::Start(writer, u"wb:InformF2");
      // In version 4 the member разделб is an object that holds the number; in version 3 the
      // member itself is converted to text.
      const Value certificate =
          version == 4 ? row.Get(u"разделб").Get(u"регистрационныйномер") : row.Get(u"разделб");
      егс_записатьраздел2поузлуinformf2type_v3(GenString(certificate), writer);
      егс_записатьмарки_v3(MarkTree(document, row), writer);
      egais::End(writer);
    }
  }
}

// Writes the header, then one wb:Position per row with a quantity, and stops at the first party or
// product that fails. Start and End calls must stay paired on the success path; a failure returns
// with elements still open, so the writer's content is usable only if the result succeeded.
Value WriteWaybill(const Value& writer, const Value& document, int version) {
  const Value result = egais::NewResult();
  // Version 1 has no suffix, so 1 gives ns:WayBill and 3 gives ns:WayBill_v3.
  egais::Start(writer, version == 1 ? u"ns:WayBill"_s : u"ns:WayBill_v" + QString::number(version));
  WriteFilled(writer, u"wb:Identity", document, u"идентификаторнакладной");
  egais::Start(writer, u"wb:Header");
  WriteXml(writer, u"wb:Type", u"WBReturnFromMe"_s);
  if (version == 1) {
    // Any text but "unpacked" in whatever case, a blank included, counts as Packed.
    const bool unpacked = Trimmed(document, u"типпродукциипоупаковке").toLower() == u"unpacked";
    WriteXml(writer, u"wb:UnitType", unpacked ? u"Unpacked"_s : u"Packed"_s);
  }
  WriteXml(writer, u"wb:NUMBER", Trimmed(document, u"номер"));
  // Versions 1 and 4 take the date of the document itself, versions 2 and 3 that of its base
  // document, документоснование. The one text then serves as both waybill date and shipping date.
  QString date;
  if (version == 4)
    date = egais::Formatted(document.Get(u"дата"), u"ДФ = гггг-ММ-дд"_s);
  else if (version == 1)
    date = egais::Formatted(document.Get(u"дата"), u"ДФ=\"гггг-ММ-дд\""_s);
  else
    date = egais::Formatted(document.Get(u"документоснование").Get(u"дата"), u"ДФ=\"гггг-ММ-дд\""_s);
  WriteXml(writer, u"wb:Date", date);
  WriteXml(writer, u"wb:ShippingDate", date);
  // The transport block precedes the parties in versions 2 to 4 and follows them in version 1. The
  // two conditions exclude each other, so it is written once.
  if (version != 1) WriteTransport(writer, document, version);
  // Version 4 reads the parties from other members of the document, so a document prepared for
  // version 3 needs these two filled as well.
  const QStringView shipper = version == 4 ? u"утм" : u"грузоотправитель";
  const QStringView consignee = version == 4 ? u"контрагентегаис" : u"грузополучатель";
  if (!WriteParty(writer, u"wb:Shipper", document.Get(shipper), version, result)) return result;
  if (!WriteParty(writer, u"wb:Consignee", document.Get(consignee), version, result)) return result;
  if (version == 1) WriteTransport(writer, document, version);
  egais::End(writer);

  egais::Start(writer, u"wb:Content");
  for (const Value row : document.Get(u"товары")) {
    // The row prefix is used only in the error text, to show which row failed; version 1 reports
    // without it.
    const QString prefix = version == 1 ? QString() : egais::RowPrefix(row);
    // The test stands before wb:Position so that a row with zero quantity leaves no trace. If all
    // rows are zero, wb:Content has no positions and the waybill still succeeds. A negative
    // quantity is not skipped.
    if (GenToFloat(row.Get(u"количествопоегаис")) == Currency()) continue;
    egais::Start(writer, u"wb:Position");
    egais::Start(writer, u"wb:Product");
    const Value product = row.Get(u"номенклатураегаис");
    const Value written = version == 1
                              ? WriteProductV1(product, writer)
                              : егс_записатьноменклатуруегаиспоузлу_productinfo_v2_вар(product, writer);
    // The product writer's code is passed on unchanged, while its text gets the row prefix in
    // front.
    if (!egais::Succeeded(written)) {
      egais::Put(result, u"КодОшибки", egais::CodeOf(written));
      egais::Put(result, u"ОписаниеОшибки", prefix + egais::TextOf(written));
      return result;
    }
    egais::End(writer);
    WriteXml(writer, u"wb:Quantity", форматдробногочисла_стр(row.Get(u"количествопоегаис"), 3));
    WriteXml(writer, u"wb:Price", форматдробногочисла_стр(row.Get(u"ценазаединицутовара"), 2));
    const QString identity = GenString(row.Get(u"идентификаторпозицииегаис"));
    // Versions 1 and 2 send the position's identifier exactly as stored; 3 and 4 trim it.
    WriteXml(writer, u"wb:Identity", version <= 2 ? identity : GenTrimAll(identity));
    WriteCertificates(writer, document, row, version);
    egais::End(writer);
  }
  egais::End(writer);
  egais::End(writer);
  egais::Succeed(result);
  return result;
}

}  // namespace

// This and the next three entry points only fix the version number; every difference between the
// formats is decided below them in WriteWaybill and its helpers.
Value егс_сформироватьттнрасходаxml_вар(const Value& writer, const Value& document) {
  return WriteWaybill(writer, document, 1);
}
Value егс_сформироватьттнрасходаxml_v2_вар(const Value& writer, const Value& document) {
  return WriteWaybill(writer, document, 2);
}
Value егс_сформироватьттнрасходаxml_v3_вар(const Value& writer, const Value& document) {
  return WriteWaybill(writer, document, 3);
}
Value егс_сформироватьттнрасходаxml_v4_вар(const Value& writer, const Value& document) {
  return WriteWaybill(writer, document, 4);
}

// The version 1 organisation, used for the parties and for a product's producer and importer. It
// writes no element of its own around the fields, so the caller must have one open. The EGAIS code
// is checked first, so a refused organisation writes nothing.
Value егс_записатьорганизациюxml_вар(const Value& organisation, const Value& writer) {
  const Value result = egais::NewResult();
  if (Trimmed(organisation, u"кодегаис").isEmpty()) {
    egais::Fail(result, получитькодошибкипоописанию_инт(u"НеЗаданРеквизит"_s),
                u"У клиента \"" + GenString(organisation.Get(u"наименование")) + u"\" не указан код ЕГАИС");
    return result;
  }
  WriteXml(writer, u"oref:ClientRegId", Trimmed(organisation, u"кодегаис"));
  WriteXml(writer, u"oref:FullName", Trimmed(organisation, u"наименованиеполное"));
  constexpr QStringView kOptional[][2] = {{u"oref:ShortName", u"наименованиекраткое"},
                                          {u"oref:INN", u"инн"},
                                          {u"oref:KPP", u"кпп"},
                                          {u"oref:UNP", u"унп"},
                                          {u"oref:RNN", u"рнн"}};
  for (const auto& [element, member] : kOptional) WriteFilled(writer, element, organisation, member);
  egais::Start(writer, u"oref:address");
  // No kind of organisation is looked at here, so a blank country becomes 643 for everyone, and no
  // region code is written.
  const QString country = Trimmed(organisation, u"страна");
  WriteXml(writer, u"oref:Country", country.isEmpty() ? u"643"_s : country);
  WriteXml(writer, u"oref:description", Trimmed(organisation, u"адреспроизвольнойформы"));
  egais::End(writer);
  egais::Succeed(result);
  return result;
}

void егс_записатьраздел1поузлуinformf1type_v2(const QString& text, const Value& writer) {
  WriteXml(writer, u"pref:RegId", GenTrimAll(text));
}

// The number sits one level deeper than in the first certificate: the caller opens wb:InformF2,
// and the item element is added here.
void егс_записатьраздел2поузлуinformf2type_v2(const QString& text, const Value& writer) {
  egais::Start(writer, u"pref:InformF2Item");
  WriteXml(writer, u"pref:F2RegId", GenTrimAll(text));
  egais::End(writer);
}

// Version 3 has no item element, so the number goes directly into the caller's wb:InformF2, under
// the prefix cev.
void егс_записатьраздел2поузлуinformf2type_v3(const QString& text, const Value& writer) {
  WriteXml(writer, u"cev:F2RegId", GenTrimAll(text));
}

// Expects a tree with boxes as top rows and marks as their children, such as MarkTree builds. A
// tree without boxes writes nothing, not even cev:MarkInfo.
void егс_записатьмарки_v3(const Value& marks, const Value& writer) {
  const Value boxes = egais::RowsOf(marks);
  if (GenToInteger(boxes.Call(u"количество")) == 0) return;
  egais::Start(writer, u"cev:MarkInfo");
  for (const Value box : boxes) {
    egais::Start(writer, u"cev:boxpos");
    WriteXml(writer, u"cev:boxnumber", GenTrimAll(GenString(box.Get(u"boxnumber"))));
    const Value children = egais::RowsOf(box);
    // A box without marks still gets its cev:boxpos and number, but no empty cev:amclist.
    if (GenToInteger(children.Call(u"количество")) > 0) {
      egais::Start(writer, u"cev:amclist");
      for (const Value mark : children)
        WriteXml(writer, u"cev:amc", GenTrimAll(GenString(mark.Get(u"Марка"))));
      egais::End(writer);
    }
    egais::End(writer);
  }
  egais::End(writer);
}

}  // namespace tillon::cashier
