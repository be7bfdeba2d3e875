// Incoming waybills (TTN) of format versions 1 to 4 with their certificates B: the version choice
// and the one parser family, which differs by version where the formats do.
#include <vector>

#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

using Entry = std::pair<QString, Value>;

// The suffixes of a contractor block and the keys of the organisation structure that fill them.
constexpr std::pair<QStringView, QStringView> kContractor[] = {
    {u"_ПризнакРозничногоПредприятия", u"ПризнакРозничногоПредприятия_бул"},
    {u"_ИдентификаторВнутриФайла", u"ИдентификаторВнутриФайла_стр"},
    {u"_ClientRegId", u"ClientRegId_стр"},
    {u"_НаименованиеПолное", u"НаименованиеПолное_стр"},
    {u"_НаименованиеКраткое", u"НаименованиеКраткое_стр"},
    {u"_ИНН", u"ИНН_стр"},
    {u"_КПП", u"КПП_стр"},
    {u"_УНП", u"УНП_стр"},
    {u"_РНН", u"РНН_стр"},
    {u"_Страна", u"КодСтраны_стр"},
    {u"_Индекс", u"Индекс_стр"},
    {u"_КодРегиона", u"КодРегиона_стр"},
    {u"_Область", u"Область_стр"},
    {u"_Город", u"Город_стр"},
    {u"_НаселенныйПункт", u"НаселенныйПункт_стр"},
    {u"_Улица", u"Улица_стр"},
    {u"_Дом", u"Дом_стр"},
    {u"_Строение", u"Строение_стр"},
    {u"_Буква", u"Буква_стр"},
    {u"_АдресПроизвольнойФормы", u"АдресПроизвольнойФормы_стр"},
    {u"_СтатусОрганизации", u"СтатусОрганизации_стр"},
};

// The version-2 block: what the organisation element gives, in its order.
constexpr std::pair<QStringView, QStringView> kContractorV2[] = {
    {u"_ИдентификаторВнутриФайла", u"ИдентификаторВнутриФайла_стр"},
    {u"_ClientRegId", u"ClientRegId_стр"},
    {u"_НаименованиеПолное", u"НаименованиеПолное_стр"},
    {u"_НаименованиеКраткое", u"НаименованиеКраткое_стр"},
    {u"_ИНН", u"ИНН_стр"},
    {u"_КПП", u"КПП_стр"},
    {u"_Страна", u"КодСтраны_стр"},
    {u"_КодРегиона", u"КодРегиона_стр"},
    {u"_АдресПроизвольнойФормы", u"АдресПроизвольнойФормы_стр"},
};
// ... and what it leaves empty, after _ПризнакРозничногоПредприятия.
constexpr QStringView kEmptyV2[] = {
    u"_УНП", u"_РНН",      u"_Индекс", u"_Область",          u"_Город", u"_НаселенныйПункт", u"_Улица",
    u"_Дом", u"_Строение", u"_Буква",  u"_СтатусОрганизации"};
// A version-1 contractor block of `role`: every column of kContractor in its order, the value
// `value_of(suffix, key of the organisation structure)`.
template <typename ValueOf>
std::vector<Entry> ContractorBlockV1(const QString& role, ValueOf value_of) {
  std::vector<Entry> block;
  // The suffix completes the column name and the callback supplies the value: role `Поставщик`
  // with `_ИНН` gives the column `Поставщик_ИНН`, filled from the key `ИНН_стр`. The callback also
  // allows a block of defaults when there is no organisation to read.
  for (const auto& [suffix, from] : kContractor)
    block.emplace_back(role + suffix.toString(), value_of(suffix, from));
  return block;
}

// Header keys and the XML elements that fill them. The same list produces the empty keys when
// versions 3 and 4 have no transport section, so their header has the same transport keys in both
// cases.
constexpr std::pair<QStringView, QStringView> kTransport[] = {
    {u"ТранспортныйРаздел_ТипПеревозки", u"TRAN_TYPE"},
    {u"ТранспортныйРаздел_НазваниеКомпанииПеревозчика", u"TRAN_COMPANY"},
    {u"ТранспортныйРаздел_Автомобиль", u"TRAN_CAR"},
    {u"ТранспортныйРаздел_Прицеп", u"TRAN_TRAILER"},
    {u"ТранспортныйРаздел_Заказчики", u"TRAN_CUSTOMER"},
    {u"ТранспортныйРаздел_Водитель", u"TRAN_DRIVER"},
    {u"ТранспортныйРаздел_МестоПогрузки", u"TRAN_LOADPOINT"},
    {u"ТранспортныйРаздел_МестоРазгрузки", u"TRAN_UNLOADPOINT"},
    {u"ТранспортныйРаздел_Перенаправление", u"TRAN_REDIRECT"},
    {u"ТранспортныйРаздел_Экспедитор", u"TRAN_FORWARDER"},
};

// The leading goods columns, the same for all versions. Position copies a finished row into the
// table by key name, so a key inserted by the position parsers has to exist as a column here or in
// GoodsTable.
constexpr QStringView kGoodsHead[] = {
    u"ИдентификаторВнутриФайла",
    u"ИдентификаторПозицииВнутриНакладной",
    u"НаименованиеПолное",
    u"НаименованиеКраткое",
    u"Количество",
    u"ЦенаЗаЕдиницуТовара",
    u"ЕмкостьУпаковкиЕГАИС",
    u"СодержаниеЭтиловогоСпирта",
    u"ТипПродукцииПоСодержаниюСпирта",
    u"КодПродукцииЕГАИС",
    u"КодВидаПродукции",
    u"ИдентификаторУпаковки",
    u"НомерПартии",
    u"РегистрационныйНомерРазделаА",
    u"РегистрационныйНомерРазделаБТекущейОтгрузки",
    u"РегистрационныйНомерРазделаБПредыдущейОтгрузки",
};

// Thrown by a fatal check once the result holds its failure.
struct Fatal {};

// Parses one waybill with its certificate. Run drives Parse, which reads the waybill header, then
// the certificate, then the goods, collecting into the members. Fatal problems throw after filling
// `result_`, while lesser ones leave a code or text and parsing goes on. An object is meant for
// one Run, since the transport entries, sections and warnings add up and are not cleared.
class Parser {
 public:
  // The two file names are used in the message prefixes alone; the data comes from the trees
  // already read.
  Parser(int version, const Value& ttn, const Value& certificate, const QString& ttn_name,
         const QString& certificate_name)
      : version_(version),
        ttn_(ttn),
        certificate_(certificate),
        ttn_prefix_(u"Файл ТТН \"" + ttn_name + u"\", полученный из ЕГАИС, имеет ошибочную структуру: "),
        certificate_prefix_(u"Файл справки \"Б\" \"" + certificate_name +
                            u"\", полученный из ЕГАИС, имеет ошибочную структуру: ") {}

  Value Run() {
    result_ = egais::NewResult({{u"ШапкаДокумента", Value()},
                                {u"ТаблТовары", Value()},
                                {u"ВерсияТТН", u"V" + QString::number(version_)}});
    // Made before parsing, because the positions add their rows to it as they are read.
    goods_ = GoodsTable();
    try {
      Parse();
    } catch (const Fatal&) {
      return result_;
    }
    const Value header = NewObject(u"структура");
    for (const auto& [key, value] : header_) header.Call(u"вставить", key, value);
    egais::Put(result_, u"Выполнено", true);
    // Success may come with a code other than 0: it belongs to the last logged problem that did
    // not stop the parse. The code and the text are kept separately, so either can be present
    // without the other.
    egais::Put(result_, u"КодОшибки", pending_code_);
    egais::Put(result_, u"ОписаниеОшибки", warnings_);
    egais::Put(result_, u"ШапкаДокумента", header);
    egais::Put(result_, u"ТаблТовары", goods_);
    return result_;
  }

 private:
  enum class Prefix { kTtn, kCertificate };

  // The outcomes of a check.
  [[noreturn]] void FatalError(int32_t code, const QString& short_name, const QString& message,
                               Prefix prefix = Prefix::kTtn) {
    // The result is filled and the record written before the throw, because Run returns `result_`
    // without touching it again. Header and goods are emptied so that a failure never hands out
    // half a document.
    const QString text = PrefixOf(prefix) + message;
    egais::Fail(result_, code, text);
    egais::Put(result_, u"ШапкаДокумента", Value());
    egais::Put(result_, u"ТаблТовары", Value());
    Write(code, text, short_name, false);
    throw Fatal{};
  }
  // For checks that have a named error of their own. The overload above takes the code directly,
  // which is needed to pass on the code of a failed contractor read.
  [[noreturn]] void FatalError(const QString& name, const QString& message, Prefix prefix = Prefix::kTtn) {
    FatalError(получитькодошибкипоописанию_инт(name), name, message, prefix);
  }
  // `session_date`: in version 4 the record of most messages takes the system clock, and those
  // on a missing product, quantity or price the exchange's date stamp.
  void Logged(const QString& name, const QString& message, bool session_date = false) {
    // Sets the final code and writes a record but adds nothing to the returned description. A
    // later problem replaces the code of an earlier one.
    pending_code_ = получитькодошибкипоописанию_инт(name);
    Write(pending_code_, ttn_prefix_ + message, name, session_date);
  }
  // Reports in both places, the log with its code and the returned description.
  void Warning(const QString& name, const QString& message, bool session_date = false) {
    Logged(name, message, session_date);
    Detail(message);
  }
  void Detail(const QString& message) {
    // The prefix stands once, before the first message: `a` and then `b` give the prefix with `a`,
    // a line feed, and `b` alone. Called directly, it adds text and leaves the code as it was.
    warnings_ = warnings_.isEmpty() ? ttn_prefix_ + message : warnings_ + GenChar(10) + message;
  }

  void Write(int32_t code, const QString& text, const QString& short_name, bool session_date) {
    const Value record = egais::NewLogRecord();
    if (version_ == 4) {
      // With `session_date` set, the date stays as NewLogRecord made it.
      if (!session_date) egais::Put(record, u"ДатаВремя", AppDispatch().Call(u"текущаядата"));
      egais::Insert(record, u"УТМ", Value());
    }
    egais::Put(record, u"ЭтоОшибка", true);
    egais::Put(record, u"ОписаниеОшибки", text);
    egais::Put(record, u"КодОшибки", code);
    egais::Put(record, u"КраткоеОписаниеОшибки", short_name);
    записатьлог(record);
  }
  QString PrefixOf(Prefix prefix) const { return prefix == Prefix::kTtn ? ttn_prefix_ : certificate_prefix_; }

  // A required child: a fatal "не найден узел" under `name` when it is absent.
  Value Need(const Value& row, QStringView child, const QString& name = u"ВФайлеТТН_НеНайденУзел"_s,
             Prefix prefix = Prefix::kTtn, const QString& shown = {}) {
    // Looks for `child` but can show another name in the message, as for DOCUMENT, which is
    // reported as `NS:DOCUMENT`. Callers use the returned row unchecked, because an absent one
    // never gets past the throw.
    const Value found = egais::Child(row, child);
    if (found.IsEmpty())
      FatalError(name, u"не найден узел " + (shown.isEmpty() ? child.toString() : shown), prefix);
    return found;
  }
  // For fields whose absence is not reported. Where a missing element must be told from an empty
  // one, the code uses egais::Child or Path.
  static QString TextIn(const Value& row, QStringView child) { return egais::ChildText(row, child); }

  // The column set depends on the version. With 16 leading columns, two blocks of 21, two presence
  // flags and the line number, versions 1 and 2 have 61 columns; the organisation kind and the
  // mark table make it 63 in versions 3 and 4.
  Value GoodsTable() const {
    QStringList columns;
    for (const QStringView column : kGoodsHead) columns << column.toString();
    const auto block = [&](QStringView role) {
      for (const auto& [suffix, from] : kContractor) columns << role.toString() + suffix.toString();
    };
    columns << u"ЕстьПроизводитель"_s;
    block(u"ПроизводительТовара");
    if (version_ >= 3) columns << u"ПроизводительТовара_ВидОрганизации"_s;
    columns << u"ЕстьИмпортер"_s;
    block(u"ИмпортерТовара");
    columns << u"УникальныйНомерСтрокиДокумента"_s;
    if (version_ >= 3) columns << u"ТаблАкцизныеМарки"_s;
    const Value table = NewObject(u"таблицазначений");
    for (const QString& column : columns) table.Get(u"колонки").Call(u"добавить", column);
    return table;
  }

  static DateTime DateOf(QString text) { return егс_преобразоватьстрокувдату_дат(text); }

  // A version-2 contractor block of `role`: the element's columns, the value `value_of(suffix, key
  // of the organisation structure)`, the organisation's `kind` in versions 3 and 4, that it is no
  // retail business, and the columns the element leaves empty. A goods row's producer leaves its
  // retail flag and its house unfilled.
  template <typename ValueOf>
  std::vector<Entry> ContractorBlockV2(const QString& role, ValueOf value_of, const Value& kind,
                                       bool in_goods_row) const {
    std::vector<Entry> block;
    // The 9 columns read here, the retail flag and the 11 empty ones give the same 21 names as a
    // version-1 block, so readers of the header find the same contractor keys in all versions.
    // Versions 3 and 4 have the kind as a 22nd.
    for (const auto& [suffix, from] : kContractorV2)
      block.emplace_back(role + suffix.toString(), value_of(suffix, from));
    if (version_ >= 3) block.emplace_back(role + u"_ВидОрганизации", kind);
    if (!in_goods_row) block.emplace_back(role + u"_ПризнакРозничногоПредприятия", false);
    for (const QStringView suffix : kEmptyV2)
      if (!in_goods_row || suffix != u"_Дом") block.emplace_back(role + suffix.toString(), QString());
    return block;
  }

  void AddContractor(const QString& role, const Value& details) {
    // Looks the value up by the organisation's key and ignores the suffix, which has already gone
    // into the column name.
    const auto by_key = [&](QStringView, QStringView from) { return details.Get(from); };
    const std::vector<Entry> block =
        version_ == 1 ? ContractorBlockV1(role, by_key)
                      : ContractorBlockV2(role, by_key, details.Get(u"ВидПроизводителя_стр"), false);
    // Appends to `header_`, so it may run only after Parse has assigned the first header entries;
    // that assignment replaces the whole vector.
    header_.insert(header_.end(), block.begin(), block.end());
  }

  Value ContractorDetails(const Value& row) const {
    // Version 1 has its own organisation layout and reader; versions 2 to 4 share the other one.
    // The block builders rely on the same split.
    return version_ == 1 ? егс_получитьструктуруинформацииоконтрагентепоузлу_вар(row)
                         : егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(row);
  }

  // A required contractor of the header: fatal when its details do not read.
  Value Contractor(const Value& header, QStringView element, const QString& short_name) {
    const Value row = Need(header, element);
    const Value details = ContractorDetails(row);
    // The code comes from the failed read itself, while `short_name` tells the log which
    // contractor it was.
    if (!egais::Succeeded(details)) FatalError(egais::CodeOf(details), short_name, egais::TextOf(details));
    return details;
  }

  // Collects into `transport_` instead of `header_`, because versions 2 to 4 call it before the
  // header is assembled and version 1 after the supplier. Parse appends the entries at one place
  // for all of them.
  void Transport(const Value& header) {
    const Value transport = egais::Child(header, u"TRANSPORT");
    if (transport.IsEmpty()) {
      // In versions 1 and 2 a missing section is logged and leaves no transport keys in the header
      // at all. Versions 3 and 4 treat it as normal and give a false flag with empty keys.
      if (version_ <= 2) {
        Logged(u"ВФайлеТТН_НеНайденУзел"_s, u"не найден узел TRANSPORT"_s);
        return;
      }
      transport_.emplace_back(u"ЕстьТранспортныйРаздел"_s, false);
      for (const auto& [key, element] : kTransport) transport_.emplace_back(key.toString(), QString());
    } else {
      if (version_ >= 3) transport_.emplace_back(u"ЕстьТранспортныйРаздел"_s, true);
      for (const auto& [key, element] : kTransport)
        transport_.emplace_back(key.toString(), TextIn(transport, element));
    }
    if (version_ == 4) {
      // Without a transport section the answer is false. Case does not matter: `IsChange` counts
      // as true, and any other text as false.
      const bool changes =
          !transport.IsEmpty() && TextIn(transport, u"CHANGEOWNERSHIP").toUpper() == u"ISCHANGE";
      transport_.emplace_back(u"ПравоСобственностиИзменяется"_s, changes);
    }
  }

  // The checks run in document order and the first fatal one ends the parse, so their order
  // decides which error is reported. Both contractors are read before `header_` is filled, and the
  // certificate before the goods.
  void Parse() {
    const QString missing = u"ВФайлеТТН_НеНайденУзел"_s;
    // The last argument keeps the search on the top level: DOCUMENTS has to be a root row. From
    // there each step goes down to a direct child.
    const Value documents = RowsOf(ttn_).Call(u"найти", u"DOCUMENTS"_s, u"НаименованиеБезПеремВРег"_s, false);
    if (documents.IsEmpty()) FatalError(missing, u"не найден узел DOCUMENTS"_s);
    const Value owner = Need(documents, u"OWNER");
    const QString fsrar_id = egais::ValueText(Need(owner, u"FSRAR_ID"));
    if (fsrar_id.isEmpty())
      FatalError(u"ВФайлеТТН_НеУказанFSRAR_Отправителя"_s, u"не указан FSRAR_ID отправителя ТТН"_s);
    const Value document = Need(documents, u"DOCUMENT", missing, Prefix::kTtn, u"NS:DOCUMENT"_s);
    // Version 1 has no suffix, so it looks for `WAYBILL`, while version 3 looks for `WAYBILL_V3`.
    const QString element = version_ == 1 ? u"WAYBILL"_s : u"WAYBILL_V" + QString::number(version_);
    const Value waybill = Need(document, element);
    const QString identity = TextIn(waybill, u"IDENTITY");
    const Value header = Need(waybill, u"HEADER");
    const QString type = egais::ValueText(Need(header, u"TYPE"));
    QString unit_type;
    if (version_ == 1) unit_type = egais::ValueText(Need(header, u"UNITTYPE"));
    const QString number = egais::ValueText(Need(header, u"NUMBER"));
    if (number.isEmpty()) FatalError(u"ВФайлеТТН_ПустойНомерТТН"_s, u"В файле пустой номер ТТН"_s);
    const QString date_text = egais::ValueText(Need(header, u"DATE"));
    if (date_text.isEmpty())
      FatalError(u"ВФайлеТТН_ПустаяДатаСоставленияТТН"_s, u"пустая дата составления ТТН"_s);
    const DateTime date = DateOf(date_text);
    const Value empty_date = AppDispatch().Call(u"получитьпустуюдату");
    // Only an absent or blank date is fatal. Text that converts to the platform's empty date
    // brings a warning, and the header then carries that empty date.
    if (egais::SameValues(date, empty_date))
      Warning(u"НекритичнаяОшибкаФайлаТТН"_s, u"В файле ошибочный формат даты составления ТТН"_s);
    const Value shipping = egais::Child(header, u"SHIPPINGDATE");
    QString shipping_text;
    // The shipping date may be absent or blank. Either case is logged and sets the code, but the
    // returned description does not mention it, and the empty text still goes through the date
    // conversion.
    if (shipping.IsEmpty()) {
      Logged(missing, u"не найден узел SHIPPINGDATE"_s);
    } else {
      shipping_text = egais::ValueText(shipping);
      if (shipping_text.isEmpty())
        Logged(u"ВФайлеТТН_ПустаяДатаОтгрузкиПродукции"_s, u"пустая дата отгрузки продукции"_s);
    }
    const DateTime shipping_date = DateOf(shipping_text);
    const QString base = TextIn(header, u"BASE");
    const QString note = TextIn(header, u"NOTE");
    if (version_ >= 2) Transport(header);
    const Value shipper = Contractor(header, u"SHIPPER", u"ОшибкаПолученияИнформацииОГрузоотправителе"_s);
    const Value consignee = Contractor(header, u"CONSIGNEE", u"ОшибкаПолученияИнформацииОГрузополучателе"_s);

    // This assignment replaces whatever the vector holds, so all other header entries have to be
    // added after it.
    header_ = {{u"НомерТТН"_s, number},
               {u"FSRAR_ID"_s, fsrar_id},
               {u"ИдентификаторНакладной"_s, identity},
               {u"ДатаСоставленияТТН"_s, date},
               {u"ДатаОтгрузкиПродукции"_s, shipping_date}};
    if (version_ == 1) header_.emplace_back(u"ТипПродукцииПоУпаковке"_s, unit_type);
    header_.insert(header_.end(), {{u"ТипНакладной"_s, type}, {u"Основание"_s, base}, {u"Заметки"_s, note}});
    // Later formats have no unit type in the header. The key is still added with an empty value,
    // so that readers find it in all versions.
    if (version_ >= 2) header_.emplace_back(u"ТипПродукцииПоУпаковке"_s, Value());
    AddContractor(u"Грузоотправитель"_s, shipper);
    AddContractor(u"Грузополучатель"_s, consignee);
    // Only version 1 reads a supplier. In the others the flag is false and the header has no
    // supplier columns.
    if (version_ == 1) {
      const Value supplier = egais::Child(header, u"SUPPLIER");
      header_.emplace_back(u"ЕстьПоставщик"_s, !supplier.IsEmpty());
      if (!supplier.IsEmpty()) {
        const Value details = ContractorDetails(supplier);
        if (egais::Succeeded(details)) {
          AddContractor(u"Поставщик"_s, details);
        } else {
          // An unreadable supplier does not stop the parse and sets no code. The presence flag
          // stays true, and the block is filled with false for the retail flag and empty strings
          // for the rest, so the keys promised by the flag exist.
          Detail(u"ошибка получения информации о поставщике:" + egais::TextOf(details));
          const std::vector<Entry> block =
              ContractorBlockV1(u"Поставщик"_s, [](QStringView suffix, QStringView) {
                return suffix == u"_ПризнакРозничногоПредприятия" ? Value(false) : Value(QString());
              });
          header_.insert(header_.end(), block.begin(), block.end());
        }
      }
      Transport(header);
    } else {
      header_.emplace_back(u"ЕстьПоставщик"_s, false);
    }
    // Joined here for all versions, so the transport keys follow the supplier flag or block no
    // matter when Transport ran.
    header_.insert(header_.end(), transport_.begin(), transport_.end());
    const Value content = egais::Child(waybill, u"CONTENT");
    if (content.IsEmpty())
      FatalError(u"ФайлТТН_НеСодержитИнформацию_о_Товарах"_s, u"файл не содержит информацию о товарах"_s);

    // Has to come before the positions: it fills `sections_`, from which each goods row takes its
    // current section B number.
    Certificate();
    for (const Value position : egais::RowsOf(content)) Position(position);
  }

  void Certificate() {
    const QString missing = u"ВФайлеСправкиБ_НеНайденУзел"_s;
    const Prefix prefix = Prefix::kCertificate;
    const Value documents =
        RowsOf(certificate_).Call(u"найти", u"DOCUMENTS"_s, u"НаименованиеБезПеремВРег"_s, false);
    if (documents.IsEmpty()) FatalError(missing, u"не найден узел NS:DOCUMENTS"_s, prefix);
    const Value document = Need(documents, u"DOCUMENT", missing, prefix, u"NS:DOCUMENT"_s);
    // The later formats renamed this element and the section number below it, so both names are
    // chosen by version.
    const Value registration =
        Need(document, version_ == 1 ? u"TTNINFORMBREG" : u"TTNINFORMF2REG", missing, prefix);
    const Value header = Need(registration, u"HEADER", missing, prefix);
    const QString registered = egais::ValueText(Need(header, u"WBREGID", missing, prefix));
    const QString fix_number = TextIn(header, u"EGAISFIXNUMBER");
    // The empty platform date stands in when the element is absent, so the header always gets a
    // date value here.
    Value fix_date = AppDispatch().Call(u"получитьпустуюдату");
    if (const Value date = egais::Child(header, u"EGAISFIXDATE"); !date.IsEmpty())
      fix_date = DateOf(egais::ValueText(date));
    header_.insert(header_.end(), {{u"ИдентификаторНакладной_в_ЕГАИС"_s, registered},
                                   {u"НомерФиксацииТТН_в_ЕГАИС"_s, fix_number},
                                   {u"ДатаФиксацииТТН_В_ЕГАИС"_s, fix_date}});
    const Value content = Need(registration, u"CONTENT", missing, prefix);
    for (const Value position : egais::RowsOf(content)) {
      const Value identity = egais::Child(position, u"IDENTITY");
      // A certificate line without an identity or a section number is reported and skipped. The
      // matching goods row is still made, with an empty current section number.
      if (identity.IsEmpty()) {
        Warning(u"НекритичнаяОшибкаФайлаСправкиБ"_s, u"в справке Б не найден идентификатор позиии"_s);
        continue;
      }
      const Value section = egais::Child(position, version_ == 1 ? u"INFORMBREGID" : u"INFORMF2REGID");
      if (section.IsEmpty()) {
        Warning(u"НекритичнаяОшибкаФайлаСправкиБ"_s,
                u"в справке Б не найден идентификатор раздела Б для позиции " + egais::ValueText(identity));
        continue;
      }
      sections_.emplace_back(egais::ValueText(identity), egais::ValueText(section));
    }
  }

  // Matches a goods row to the certificate by position identity. When an identity occurs twice the
  // first entry wins, and an unknown one gives an empty string, which does not reject the row.
  QString CurrentSection(const QString& identity) const {
    for (const auto& [position, section] : sections_)
      if (position == identity) return section;
    return {};
  }

  // Quantity, price, pack and party, as every version reads them.
  bool Amounts(const Value& position, const QString& full_name, const Value& row) {
    const QString about = u"\"для товара \"" + full_name + u"\"";
    const QString warning = u"НекритичнаяОшибкаФайлаТТН"_s;
    Currency quantity;
    if (const Value text = egais::Child(position, u"QUANTITY"); text.IsEmpty()) {
      Warning(warning, about + u" не указано количество", true);
    } else if (const auto number = egais::XmlNumber(egais::ValueText(text))) {
      quantity = *number;
    } else {
      Warning(warning, about + u" задано ошибочное количество", true);
    }
    // Starting from `0` keeps a missing price to one warning. With PRICE absent the text stays `0`
    // and converts without complaint, so the second message about a wrong price is not added.
    QString price_text = u"0"_s;
    if (const Value text = egais::Child(position, u"PRICE"); text.IsEmpty()) {
      Warning(warning, about + u" не задана цена", true);
    } else {
      price_text = egais::ValueText(text);
    }
    Currency price;
    if (const auto number = egais::XmlNumber(price_text)) {
      price = *number;
    } else {
      Warning(warning, about + u" задана ошибочная цена", true);
    }
    egais::Insert(row, u"Количество", quantity);
    egais::Insert(row, u"ЦенаЗаЕдиницуТовара", price);
    egais::Insert(row, u"ИдентификаторУпаковки", TextIn(position, u"PACK_ID"));
    egais::Insert(row, u"НомерПартии", TextIn(position, u"PARTY"));
    return true;
  }

  // The value of a chain of children, or nothing when one of them is absent.
  static std::optional<QString> Path(const Value& row, std::initializer_list<QStringView> names) {
    Value at = row;
    for (const QStringView name : names) {
      at = egais::Child(at, name);
      if (at.IsEmpty()) return std::nullopt;
    }
    return egais::ValueText(at);
  }

  // Turns one CONTENT row into one goods row. A missing identity is a warning and the row goes on
  // with an empty one; a missing PRODUCT drops the row, as do the required elements checked in the
  // version parsers.
  void Position(const Value& position) {
    const QString warning = u"НекритичнаяОшибкаФайлаТТН"_s;
    const Value identity_row = egais::Child(position, u"IDENTITY");
    if (identity_row.IsEmpty())
      Warning(warning, u"для товара не указан идентификатор позиии внутри накладной"_s);
    const QString identity = identity_row.IsEmpty() ? QString() : egais::ValueText(identity_row);
    const Value product = egais::Child(position, u"PRODUCT");
    if (product.IsEmpty()) {
      Warning(warning,
              u"для товара с идентификатором внутри накладной \"" + identity +
                  u"\"  не указано описание товара. Товар не добавлен в ТТН",
              true);
      return;
    }
    // The row is made first and dropped when a required element is missing.
    Value row = NewObject(u"структура");
    if (version_ == 1) {
      if (!PositionV1(position, product, identity, row)) return;
    } else if (!PositionV2(position, product, identity, row)) {
      return;
    }
    const Value added = goods_.Call(u"добавить");
    // Each key of the structure must be the name of a goods column. Columns the structure does not
    // mention keep the value a new table row has.
    for (const Value item : row) egais::Put(added, GenString(item.Get(u"ключ")), item.Get(u"значение"));
  }

  // Returns false when the row has to be dropped: no section A number, no previous section B
  // number or no product code. Other gaps bring at most a warning. Amounts runs before these
  // checks, so a dropped row may also have left warnings about its quantity or price.
  bool PositionV1(const Value& position, const Value& product, const QString& identity, const Value& row) {
    const QString warning = u"НекритичнаяОшибкаФайлаТТН"_s;
    const Value full_row = egais::Child(product, u"FULLNAME");
    if (full_row.IsEmpty()) Warning(warning, u"для товара не задано полное наименование"_s);
    const QString full_name = full_row.IsEmpty() ? QString() : egais::ValueText(full_row);
    const QString about = u"\"для товара \"" + full_name + u"\"";
    egais::Insert(row, u"ИдентификаторВнутриФайла", TextIn(product, u"IDENTITY"));
    egais::Insert(row, u"ИдентификаторПозицииВнутриНакладной", identity);
    egais::Insert(row, u"НаименованиеПолное", full_name);
    Amounts(position, full_name, row);
    const std::optional<QString> section_a = Path(position, {u"INFORMA", u"REGID"});
    // The comma expression records the warning first and then returns false, which makes Position
    // discard the row.
    if (!section_a) return Warning(warning, about + u" не задан рег. номер справки А"), false;
    const std::optional<QString> previous = Path(position, {u"INFORMB", u"INFORMBITEM", u"BREGID"});
    if (!previous)
      return Warning(warning, about + u" не задан рег. номер справки Б предыдущей отгрузки"), false;
    egais::Insert(row, u"РегистрационныйНомерРазделаА", *section_a);
    egais::Insert(row, u"РегистрационныйНомерРазделаБПредыдущейОтгрузки", *previous);
    egais::Insert(row, u"РегистрационныйНомерРазделаБТекущейОтгрузки", CurrentSection(identity));
    QString product_type = TextIn(product, u"PRODUCTTYPE").toUpper();
    // An absent or empty type becomes `АП`; a given one is stored in upper case.
    egais::Insert(row, u"ТипПродукцииПоСодержаниюСпирта", product_type.isEmpty() ? u"АП"_s : product_type);
    egais::Insert(row, u"НаименованиеКраткое", TextIn(product, u"SHORTNAME"));
    const Value alc_code = egais::Child(product, u"ALCCODE");
    if (alc_code.IsEmpty()) return Warning(warning, about + u" не задан код продукции ЕГАИС"), false;
    egais::Insert(row, u"КодПродукцииЕГАИС", egais::ValueText(alc_code));
    const Value kind = egais::Child(product, u"PRODUCTVCODE");
    // Unlike the product code just above, a missing kind code keeps the row and stores an empty
    // string.
    if (kind.IsEmpty()) Warning(warning, about + u" не задан код вида продукции");
    egais::Insert(row, u"КодВидаПродукции", kind.IsEmpty() ? QString() : egais::ValueText(kind));
    // A capacity or alcohol content that does not read as a number becomes the default Currency
    // without a message.
    egais::Insert(row, u"ЕмкостьУпаковкиЕГАИС",
                  egais::XmlNumber(TextIn(product, u"CAPACITY")).value_or(Currency()));
    // The percent sign is removed before the conversion, so `40%` is read as 40.
    egais::Insert(row, u"СодержаниеЭтиловогоСпирта",
                  egais::XmlNumber(GenStrReplace(TextIn(product, u"ALCVOLUME"), u"%"_s, QString()))
                      .value_or(Currency()));
    // Serves producer and importer alike. If the element is absent or its details do not read, the
    // flag is false and no organisation columns are filled; a failed read also adds its text to
    // the description but sets no code. This differs from the supplier in the header, whose flag
    // stays true.
    const auto organisation = [&](QStringView element, const QString& role, const QString& flag,
                                  const QString& what) {
      bool present = false;
      if (const Value found = egais::Child(product, element); !found.IsEmpty()) {
        const Value details = егс_получитьструктуруинформацииоконтрагентепоузлу_вар(found);
        if (egais::Succeeded(details)) {
          present = true;
          const auto by_key = [&](QStringView, QStringView from) { return details.Get(from); };
          for (const auto& [key, value] : ContractorBlockV1(role, by_key)) egais::Insert(row, key, value);
        } else {
          Detail(what + egais::TextOf(details));
        }
      }
      egais::Insert(row, flag, present);
    };
    organisation(u"PRODUCER", u"ПроизводительТовара"_s, u"ЕстьПроизводитель"_s,
                 u"ошибка получения информации о производителе:"_s);
    organisation(u"IMPORTER", u"ИмпортерТовара"_s, u"ЕстьИмпортер"_s,
                 u"ошибка получения информации об импортере:"_s);
    return true;
  }

  // One call reads the whole product with its producer, and its failure drops the row, as does a
  // missing section number. The product code and kind are not checked here as they are in version
  // 1; they are taken from the details as given.
  bool PositionV2(const Value& position, const Value& product, const QString& identity, const Value& row) {
    const QString warning = u"НекритичнаяОшибкаФайлаТТН"_s;
    const Value details =
        егс_получитьструктуруинформацииономенклатурепоузлу_v2_вар(product, u"PRODUCTINFO_V2"_s);
    if (!egais::Succeeded(details)) return Warning(warning, egais::TextOf(details)), false;
    const QString full_name = GenString(details.Get(u"НаименованиеПолное"));
    const QString about = u"\"для товара \"" + full_name + u"\"";
    // The details and the goods row use the same names for these keys, so they are copied one to
    // one.
    for (const QStringView key : {u"ИдентификаторВнутриФайла", u"НаименованиеПолное", u"НаименованиеКраткое",
                                  u"ТипПродукцииПоСодержаниюСпирта", u"КодПродукцииЕГАИС",
                                  u"КодВидаПродукции", u"ЕмкостьУпаковкиЕГАИС", u"СодержаниеЭтиловогоСпирта"})
      egais::Insert(row, key, details.Get(key));
    egais::Insert(row, u"ИдентификаторПозицииВнутриНакладной", identity);
    Amounts(position, full_name, row);
    // Version 2 nests the section A number in INFORMF1, while versions 3 and 4 have it directly in
    // the position as FAREGID.
    const std::optional<QString> section_a =
        version_ == 2 ? Path(position, {u"INFORMF1", u"REGID"}) : Path(position, {u"FAREGID"});
    if (!section_a) return Warning(warning, about + u" не задан рег. номер справки А"), false;
    // Version 2 has one more level, INFORMF2ITEM, between INFORMF2 and the number.
    const std::optional<QString> previous = version_ == 2
                                                ? Path(position, {u"INFORMF2", u"INFORMF2ITEM", u"F2REGID"})
                                                : Path(position, {u"INFORMF2", u"F2REGID"});
    if (!previous)
      return Warning(warning, about + u" не задан рег. номер справки Б предыдущей отгрузки"), false;
    egais::Insert(row, u"РегистрационныйНомерРазделаА", *section_a);
    egais::Insert(row, u"РегистрационныйНомерРазделаБПредыдущейОтгрузки", *previous);
    egais::Insert(row, u"РегистрационныйНомерРазделаБТекущейОтгрузки", CurrentSection(identity));
    const bool producer = GenToBoolean(details.Get(u"ЕстьПроизводитель"));
    egais::Insert(row, u"ЕстьПроизводитель", producer);
    if (producer) {
      // The product's details carry the producer's columns under the row's own names.
      const QString role = u"ПроизводительТовара"_s;
      // Here the suffix forms the key and the organisation key is ignored, the reverse of the
      // lookup for header contractors: `_ИНН` reads `ПроизводительТовара_ИНН`.
      const auto by_column = [&](QStringView suffix, QStringView) {
        return details.Get(role + suffix.toString());
      };
      for (const auto& [key, value] :
           ContractorBlockV2(role, by_column, details.Get(u"ПроизводительТовара_ВидПроизводителя"), true))
        egais::Insert(row, key, value);
    }
    // These versions read no importer, so the flag is false and the importer columns remain
    // unfilled.
    egais::Insert(row, u"ЕстьИмпортер", false);
    // The key may be inserted from version 3 on only, since GoodsTable makes the column for those
    // versions alone.
    if (version_ >= 3) egais::Insert(row, u"ТаблАкцизныеМарки", Marks(position));
    return true;
  }

  // Returns a one-column table in any case. Without INFORMF2 or MARKINFO it has no rows, so a
  // reader can loop over it without a check.
  Value Marks(const Value& position) const {
    const Value marks = NewObject(u"таблицазначений");
    marks.Get(u"колонки").Call(u"добавить", u"АкцизнаяМарка"_s);
    const Value informf2 = egais::Child(position, u"INFORMF2");
    const Value mark_info = informf2.IsEmpty() ? Value() : egais::Child(informf2, u"MARKINFO");
    if (mark_info.IsEmpty()) return marks;
    const auto add = [&](const Value& row) {
      egais::Put(marks.Call(u"добавить"), u"АкцизнаяМарка", egais::ValueText(row));
    };
    // Version 3 collects the AMC elements at any depth below MARKINFO. Version 4 groups marks by
    // box: each child of MARKINFO may hold an AMCLIST, and all rows of that list count as marks
    // whatever their names.
    if (version_ == 3) {
      const Value filter = NewObject(u"структура");
      filter.Call(u"вставить", u"НаименованиеБезПеремВРег"_s, u"AMC"_s);
      for (const Value row : найтивстрокахпоструктуре_вар(egais::RowsOf(mark_info), filter)) add(row);
    } else {
      for (const Value box : egais::RowsOf(mark_info)) {
        const Value list = egais::Child(box, u"AMCLIST");
        if (list.IsEmpty()) continue;
        for (const Value mark : egais::RowsOf(list)) add(mark);
      }
    }
    return marks;
  }

  static Value RowsOf(const Value& tree) { return egais::RowsOf(tree); }

  int version_;
  Value ttn_, certificate_;
  QString ttn_prefix_, certificate_prefix_;
  Value result_, goods_;
  // Kept as ordered lists and not as a platform structure until Run builds one, so that blocks can
  // be appended whole and the keys enter the structure in this order.
  std::vector<Entry> header_, transport_;
  // Position identity and current section B number, in certificate order.
  std::vector<std::pair<QString, QString>> sections_;
  // Stays 0 as long as nothing was logged.
  int32_t pending_code_ = 0;
  QString warnings_;
};

}  // namespace

// Chooses the parser by the waybill element found in the tree, trying the newest version first.
// The names are compared whole and without their prefix, so `WAYBILL` is not taken for
// `WAYBILL_V2`. A tree with none of the three later names goes to version 1, whose own checks then
// report a missing WAYBILL.
Value разобратьфайлттн_вар(const Value& ttn_tree, const Value& certificate_tree, const QString& ttn_name,
                           const QString& certificate_name) {
  const Value rows = egais::RowsOf(ttn_tree);
  const QString column = u"НаименованиеБезПеремВРег"_s;
  // The last argument makes the platform search nested rows too, so this one needs no recursive
  // helper.
  if (!rows.Call(u"найти", u"WAYBILL_V4"_s, column, true).IsEmpty())
    return разобратьфайлттн_v4_вар(ttn_tree, certificate_tree, ttn_name, certificate_name);
  if (!найтивстроках_вар(rows, u"WAYBILL_V3"_s, column).IsEmpty())
    return разобратьфайлттн_v3_вар(ttn_tree, certificate_tree, ttn_name, certificate_name);
  if (!найтивстроках_вар(rows, u"WAYBILL_V2"_s, column).IsEmpty())
    return разобратьфайлттн_v2_вар(ttn_tree, certificate_tree, ttn_name, certificate_name);
  return разобратьфайлттн_v1_вар(ttn_tree, certificate_tree, ttn_name, certificate_name);
}

// Like the three functions after it, builds a fresh Parser for the call, so no state passes from
// one document to the next. Calling one directly skips the version choice; a file of another
// version then fails on its missing waybill element.
Value разобратьфайлттн_v1_вар(const Value& ttn_tree, const Value& certificate_tree, const QString& ttn_name,
                              const QString& certificate_name) {
  return Parser(1, ttn_tree, certificate_tree, ttn_name, certificate_name).Run();
}

Value разобратьфайлттн_v2_вар(const Value& ttn_tree, const Value& certificate_tree, const QString& ttn_name,
                              const QString& certificate_name) {
  return Parser(2, ttn_tree, certificate_tree, ttn_name, certificate_name).Run();
}

Value разобратьфайлттн_v3_вар(const Value& ttn_tree, const Value& certificate_tree, const QString& ttn_name,
                              const QString& certificate_name) {
  return Parser(3, ttn_tree, certificate_tree, ttn_name, certificate_name).Run();
}

Value разобратьфайлттн_v4_вар(const Value& ttn_tree, const Value& certificate_tree, const QString& ttn_name,
                              const QString& certificate_name) {
  return Parser(4, ttn_tree, certificate_tree, ttn_name, certificate_name).Run();
}

}  // namespace tillon::cashier
