/*
 * Serves 1C scripts the catalogues, documents, write modes and query that the shop's JSON data
 * stands in for. A script gets a manager object from one of the functions at the end, and the
 * manager makes entries, documents or queries that hold the same stand. The shop behind the stand
 * is the shared state: catalogues are read from it, and a written document goes into its list of
 * exchange documents, where the query and a reference's ПолучитьОбъект find it. A document is a
 * working copy, so its changes reach them only after Записать. References and numbers are drawn
 * from one counter in the shop.
 */
#include "stands/onec/edo_documents.h"

#include "stands/onec/global_functions.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"
#include "stands/onec/value_table.h"

namespace tillon::onec {
namespace {

using Json = Shop::Json;

// An item of a catalogue as the shop file gives it; an empty one for a code it does not know.
class CatalogEntry final : public Automated<CatalogEntry>, public Value1C {
 public:
  // The table is a function-local static, so it is built at the first call and shared by all
  // objects of the type. The other Members() below work the same way.
  static const MemberTable<CatalogEntry>& Members() {
    using Row = Member<CatalogEntry>;
    static const MemberTable<CatalogEntry> table{
        Row::Method(1, u"IsEmpty", u"Пустая", [](CatalogEntry& self) { return self.json_.is_null(); }),
        Row::Method(2, u"Code", u"Код", [](CatalogEntry& self) { return self.Field("code"); }),
        Row::Method(3, u"NumberPrefix", u"ПрефиксНомера",
                    [](CatalogEntry& self) { return self.Field("prefix"); }),
        Row::Method(4, u"RequisiteType", u"ТипРеквизита",
                    [](CatalogEntry& self) { return self.Field("type"); }),
        Row::Method(5, u"RequisiteSubtype", u"ПодтипРеквизита",
                    [](CatalogEntry& self) { return self.Field("subtype"); }),
        // The requisites of a document type: rows with КодРеквизита.
        Row::Method(6, u"Requisites", u"Реквизиты",
                    [](CatalogEntry& self) {
                      // The shop file lists bare codes. Each is wrapped in a structure with the
                      // one key КодРеквизита, so that a script can read it as it would a row of a
                      // tabular section.
                      VariantArray rows;
                      for (const Json& code : self.json_.value("requisites", Json::array()))
                        rows.push_back(
                            Structure::Make(u"КодРеквизита"_s, std::array<Variant, 1>{FromJson(code)}));
                      return Array::Make(std::move(rows));
                    }),
    };
    return table;
  }
  explicit CatalogEntry(Json json) : json_(std::move(json)) {}
  // The null test has to come first: Field raises on an empty entry, while the presentation of one
  // is just an empty text.
  QString Presentation() const override { return json_.is_null() ? QString() : Field("code").ToText(); }
  QString TypeName() const override { return u"СправочникСсылка"_s; }

 private:
  // Reads one key of the entry. An empty entry raises, but a key absent from a known entry reads
  // as an empty JSON string, so optional keys may be left out of the shop file.
  Variant Field(const char* name) const {
    if (json_.is_null()) Raise(u"Ссылка пустая");
    return FromJson(json_.value(name, Json("")));
  }

  // Null marks the empty entry; Пустая, Presentation and Field all test for it.
  Json json_;
};

// Finds entries in one catalogue of the shop, named by its key there. It reads the shop at each
// search and keeps no copy of the items.
class CatalogManager final : public Automated<CatalogManager>, public Value1C {
 public:
  static const MemberTable<CatalogManager>& Members() {
    using Row = Member<CatalogManager>;
    static const MemberTable<CatalogManager> table{
        Row::Method(1, u"FindByCode", u"НайтиПоКоду",
                    [](CatalogManager& self, const Variant& code) {
                      // A catalogue the shop file leaves out reads as an empty array, so a search
                      // in it ends with the empty entry and no error. value() returns a temporary,
                      // which the const reference keeps alive for the loop.
                      const Json& items =
                          self.stand_->GetShop().exchange_catalogs.value(self.name_, Json::array());
                      // The first item with an equal code wins, so a later duplicate is never
                      // reached. Each item must have "code", as at() throws without it.
                      for (const Json& item : items)
                        if (SameValue(FromJson(item.at("code")), code))
                          return Variant(std::make_shared<CatalogEntry>(item));
                      // An unknown code is no error: the script gets an entry over null JSON and
                      // is expected to ask it Пустая before reading its fields.
                      return Variant(std::make_shared<CatalogEntry>(Json()));
                    }),
    };
    return table;
  }
  CatalogManager(std::shared_ptr<Stand> stand, std::string name)
      : stand_(std::move(stand)), name_(std::move(name)) {}
  QString Presentation() const override { return u"СправочникМенеджер"_s; }

 private:
  StandLink stand_;
  std::string name_;
};

class CatalogsObject final : public Automated<CatalogsObject>, public Value1C {
 public:
  static const MemberTable<CatalogsObject>& Members() {
    using Row = Member<CatalogsObject>;
    static const MemberTable<CatalogsObject> table{
        Row::Method(1, u"DocumentTypes", u"ТипыДокумента",
                    [](CatalogsObject& self) {
                      // The second argument is the key under the shop's exchange_catalogs, so it
                      // must match the shop file's spelling.
                      return std::make_shared<CatalogManager>(self.stand_, "document_types");
                    }),
        Row::Method(2, u"RequisiteTypes", u"ТипыРеквизитовДокумента",
                    [](CatalogsObject& self) {
                      return std::make_shared<CatalogManager>(self.stand_, "requisite_types");
                    }),
    };
    return table;
  }
  explicit CatalogsObject(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"СправочникиМенеджер"_s; }

 private:
  StandLink stand_;
};

// One write mode, told by its text alone: DocumentObject::Write checks that the argument is of
// this type and then compares its presentation with the known names.
class WriteMode final : public Automated<WriteMode>, public Value1C {
 public:
  static const MemberTable<WriteMode>& Members() {
    // A mode has no members for a script to call; it is only passed on to Записать.
    static const MemberTable<WriteMode> table{};
    return table;
  }
  explicit WriteMode(QString name) : name_(std::move(name)) {}
  QString Presentation() const override { return name_; }
  QString TypeName() const override { return u"РежимЗаписиДокумента"_s; }

 private:
  QString name_;
};

// Hands out the write modes as read-only properties, with a new object for each read. The texts
// given here must stay equal to those DocumentObject::Write compares with, or posting would
// silently act as a plain write.
class WriteModesObject final : public Automated<WriteModesObject>, public Value1C {
 public:
  static const MemberTable<WriteModesObject>& Members() {
    using Row = Member<WriteModesObject>;
    static const MemberTable<WriteModesObject> table{
        Row::ReadOnly(1, u"Write", u"Запись",
                      [](WriteModesObject&) { return std::make_shared<WriteMode>(u"Запись"_s); }),
        Row::ReadOnly(2, u"Posting", u"Проведение",
                      [](WriteModesObject&) { return std::make_shared<WriteMode>(u"Проведение"_s); }),
        Row::ReadOnly(3, u"UndoPosting", u"ОтменаПроведения",
                      [](WriteModesObject&) { return std::make_shared<WriteMode>(u"ОтменаПроведения"_s); }),
    };
    return table;
  }
  QString Presentation() const override { return u"ПеречислениеРежимЗаписиДокумента"_s; }
};

// A tabular section of a document: its rows as a value table, unloaded and loaded as a whole.
class TabularSection final : public Automated<TabularSection>, public Value1C {
 public:
  static const MemberTable<TabularSection>& Members() {
    using Row = Member<TabularSection>;
    static const MemberTable<TabularSection> table{
        Row::Method(1, u"Add", u"Добавить", [](TabularSection& self) { return self.rows_->AddRow(); }),
        Row::Method(2, u"Count", u"Количество",
                    [](TabularSection& self) { return Variant(self.rows_).Call(u"Количество"); }),
        Row::Method(3, u"Unload", u"Выгрузить",
                    [](TabularSection& self) { return Variant(self.rows_).Call(u"Скопировать"); }),
        Row::Method(4, u"Load", u"Загрузить",
                    [](TabularSection& self, const Variant& rows) {
                      // The argument must be a value table, and a copy of it is kept, so later
                      // changes to the caller's table do not reach the document. Скопировать comes
                      // back as a Variant, which is why ObjectOf is needed a second time. This
                      // replaces the pointer in rows_, so a table taken earlier from Rows() is no
                      // longer the section's.
                      self.rows_ = ObjectOf<ValueTable>(
                          Variant(ObjectOf<ValueTable>(rows, u"ТаблицаЗначений")).Call(u"Скопировать"),
                          u"ТаблицаЗначений");
                    }),
        Row::Method(5, u"Clear", u"Очистить",
                    [](TabularSection& self) { Variant(self.rows_).Call(u"Очистить"); }),
    };
    return table;
  }
  // Sets up the table and columns_ together from one list. The names matter beyond the script,
  // since Stored uses them as JSON keys and Restore finds the columns by those keys.
  explicit TabularSection(std::initializer_list<QStringView> columns) : rows_(ValueTable::Make()) {
    for (const QStringView column : columns) {
      columns_.append(column.toString());
      rows_->AddColumn(column.toString());
    }
  }
  QString Presentation() const override { return u"ТабличнаяЧасть"_s; }
  // Lets a script loop over the section itself and get the rows of the table beneath.
  std::unique_ptr<Enumerator> NewEnum() override { return rows_->NewEnum(); }
  const std::shared_ptr<ValueTable>& Rows() const { return rows_; }
  // The rows as the shop keeps them: one object a row, a key a column.
  Json Stored() const {
    Json rows = Json::array();
    for (const auto& row : rows_->Rows()) {
      Json stored = Json::object();
      // Only the columns named at construction are stored, even if Загрузить brought in a table
      // with more. Values are kept as text: a Количество of 2 is stored as the string "2".
      for (const QString& column : columns_)
        stored[column.toStdString()] = (*row)[column].ToText().toStdString();
      rows.push_back(stored);
    }
    return rows;
  }
  // The reverse of Stored, with each key naming a column. It appends to the rows already there, so
  // it is meant for a section just made, as in DocumentObject::Load.
  void Restore(const Json& rows) {
    for (const Json& stored : rows) {
      const auto row = rows_->AddRow();
      for (const auto& [column, value] : stored.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
  }

 private:
  // The columns given at construction, in that order. Загрузить changes rows_ but never this list,
  // which keeps the stored form the same.
  QStringList columns_;
  std::shared_ptr<ValueTable> rows_;
};

// Reference and object need each other: a reference loads an object and an object gives out its
// reference. The declaration here, with DocumentReference::Members() defined after DocumentObject,
// breaks the circle.
class DocumentObject;

// A stored document's reference: equal to another of the same text; the empty one has none.
class DocumentReference final : public Automated<DocumentReference>, public Value1C {
 public:
  static const MemberTable<DocumentReference>& Members();
  DocumentReference(std::shared_ptr<Stand> stand, QString text)
      : stand_(std::move(stand)), text_(std::move(text)) {}
  QString Presentation() const override { return text_; }
  QString TypeName() const override { return u"ДокументСсылка.Документ"_s; }
  bool SameAs(const Variant& other) const override {
    // A value of another type gives a null pointer and so compares unequal. Two empty references
    // are equal, as both texts are empty.
    const auto reference = other.As<DocumentReference>();
    return reference && reference->text_ == text_;
  }

 private:
  StandLink stand_;
  QString text_;
};

// A document of the kind Документ. Written, it replaces its entry among the shop's stored documents;
// each write is recorded as "Документ: <ref> <mode>".
class DocumentObject final : public Automated<DocumentObject>, public Value1C {
 public:
  static const MemberTable<DocumentObject>& Members() {
    using Row = Member<DocumentObject>;
    static const MemberTable<DocumentObject> table{
        Row::Property(1, u"DocumentType", u"ТипДокумента", &DocumentObject::type_),
        Row::Property(2, u"Date", u"Дата", &DocumentObject::date_),
        Row::Property(3, u"Cashier", u"Кассир", &DocumentObject::cashier_),
        Row::ReadOnly(4, u"Number", u"Номер", [](DocumentObject& self) { return self.number_; }),
        Row::Method(5, u"SetNewObjectRef", u"УстановитьСсылкуНового",
                    [](DocumentObject& self, const Variant& reference) {
                      // Both tests are needed: an empty value has no presentation to ask for, and
                      // a reference object may be there and still have an empty text. In either
                      // case a new reference is made from the counter; otherwise the given text is
                      // taken as it is.
                      const QString text = reference.IsEmpty() ? QString() : PresentationOf(reference);
                      self.ref_ =
                          text.isEmpty() ? Format(u"Д-%d", ++self.stand_->GetShop().exchange_numbers) : text;
                    }),
        Row::Method(6, u"SetNewNumber", u"УстановитьНовыйНомер",
                    [](DocumentObject& self, const QString& prefix) {
                      // References and numbers share one counter. With it at 4, a new reference
                      // becomes Д-5, and a number set next with the prefix "А" becomes А000006.
                      self.number_ = prefix + Format(u"%.6d", ++self.stand_->GetShop().exchange_numbers);
                    }),
        Row::Method(7, u"Requisites", u"Реквизиты", [](DocumentObject& self) { return self.requisites_; }),
        Row::Method(8, u"Lines", u"СоставДокумента", [](DocumentObject& self) { return self.lines_; }),
        Row::Method(9, u"LinesMore", u"СоставДокументаДополнительно",
                    [](DocumentObject& self) { return self.more_; }),
        Row::Method(10, u"Posted", u"Проведен", [](DocumentObject& self) { return self.posted_; }),
        Row::Method(11, u"Write", u"Записать",
                    [](DocumentObject& self, const std::optional<Variant>& mode) { self.Write(mode); }),
        Row::ReadOnly(
            12, u"Ref", u"Ссылка",
            [](DocumentObject& self) { return std::make_shared<DocumentReference>(self.stand_, self.ref_); }),
    };
    return table;
  }
  // Makes an unwritten document with no reference and three empty sections. The column names are
  // the ones Write, Load and the scripts use, so a renamed column has to be changed in all of
  // them.
  explicit DocumentObject(std::shared_ptr<Stand> stand)
      : stand_(std::move(stand)),
        requisites_(std::make_shared<TabularSection>(
            std::initializer_list<QStringView>{u"КодРеквизита", u"ЗначениеРеквизита"})),
        lines_(std::make_shared<TabularSection>(std::initializer_list<QStringView>{
            u"Идентификатор", u"КодТовара", u"КодРазрезаХарактеристики", u"Количество"})),
        more_(std::make_shared<TabularSection>(
            std::initializer_list<QStringView>{u"Идентификатор", u"КодРеквизита", u"ЗначениеРеквизита"})) {}
  // The object of a stored document.
  static std::shared_ptr<DocumentObject> Load(const std::shared_ptr<Stand>& stand, const Json& stored) {
    // Builds a separate object from the stored entry, so changes to it stay out of the shop until
    // it is written. "ref" and "type" must be there, as at() throws without them; the other keys
    // may be absent and then leave the document unposted or the section empty.
    auto document = std::make_shared<DocumentObject>(stand);
    document->ref_ = QString::fromStdString(stored.at("ref"));
    document->type_ = FromJson(stored.at("type"));
    document->posted_ = stored.value("posted", false);
    // Requisites are stored under "code" and "value" and not under their column names, so Restore
    // cannot be used and the rows are filled by hand.
    for (const Json& requisite : stored.value("requisites", Json::array())) {
      const auto row = document->requisites_->Rows()->AddRow();
      (*row)[u"КодРеквизита"] = FromJson(requisite.at("code"));
      (*row)[u"ЗначениеРеквизита"] = FromJson(requisite.at("value"));
    }
    document->lines_->Restore(stored.value("composition", Json::array()));
    document->more_->Restore(stored.value("additional", Json::array()));
    return document;
  }
  QString Presentation() const override { return u"ДокументОбъект.Документ"_s; }

 private:
  // Stores the document in the shop. The checks come before any change, then the reference and the
  // posted flag are settled, then the entry is built and put in place, and the message is recorded
  // last.
  void Write(const std::optional<Variant>& mode) {
    Shop& shop = stand_->GetShop();
    // Without a mode the write is a plain Запись.
    const QString kind = mode ? PresentationOf(*mode) : u"Запись"_s;
    // A mode given as text is refused even when the text is right: the string "Проведение" is not
    // a WriteMode.
    if (mode && !mode->As<WriteMode>()) Raise(u"Неверный тип параметра: ожидается РежимЗаписиДокумента");
    // Raised before a number is drawn or posted_ is changed, so a refused write leaves the
    // document and the counter as they were.
    if (shop.exchange_refuse_write) Raise(u"Не удалось записать документ: запись запрещена");
    // A reference is drawn only once. Later writes keep it, and that is how they find the entry to
    // replace.
    if (ref_.isEmpty()) ref_ = Format(u"Д-%d", ++shop.exchange_numbers);
    // Запись matches neither test and leaves the flag alone, so a posted document written plainly
    // stays posted.
    if (kind == u"Проведение") posted_ = true;
    if (kind == u"ОтменаПроведения") posted_ = false;
    // "lines" and "more" are only row counts. Load ignores them and rebuilds the sections from
    // "composition" and "additional". Number, date and cashier are not part of the entry, so an
    // object loaded from it starts without them.
    Json stored = {{"ref", ref_.toStdString()},
                   {"type", type_.ToInt()},
                   {"posted", posted_},
                   {"lines", Variant(lines_->Rows()).Call(u"Количество").ToInt()},
                   {"more", Variant(more_->Rows()).Call(u"Количество").ToInt()},
                   {"composition", lines_->Stored()},
                   {"additional", more_->Stored()}};
    // The code is stored as an integer and the value as text, whatever type the script put in the
    // row. Rows keep their order, from which the query numbers them.
    Json requisites = Json::array();
    for (const auto& row : requisites_->Rows()->Rows())
      requisites.push_back({{"code", (*row)[u"КодРеквизита"].ToInt()},
                            {"value", (*row)[u"ЗначениеРеквизита"].ToText().toStdString()}});
    stored["requisites"] = requisites;
    auto& documents = shop.exchange_documents;
    // Entries are matched by reference. One without "ref" reads as an empty text and cannot match,
    // since ref_ is no longer empty at this point.
    const auto it = std::find_if(documents.begin(), documents.end(), [&](const Json& each) {
      return each.value("ref", "") == ref_.toStdString();
    });
    // An unknown reference adds an entry at the end; a known one has its entry replaced whole, not
    // merged, in its old place in the list.
    if (it == documents.end()) {
      documents.push_back(stored);
    } else {
      *it = stored;
    }
    // Recorded only after the entry is in the shop, so a write that raised leaves no message.
    stand_->Record(u"Документ: "_s + ref_ + u" " + kind);
  }

  StandLink stand_;
  // Empty until УстановитьСсылкуНового, Write or Load sets it.
  QString ref_;
  QString number_;
  // Starts as the number 0 so that Write can turn it into an integer even if the script never set
  // a type.
  Variant type_ = 0;
  Variant date_;
  Variant cashier_;
  bool posted_ = false;
  // Shared with the script: Реквизиты() and its siblings return these very sections, so rows added
  // through them land in the document without being set back.
  std::shared_ptr<TabularSection> requisites_, lines_, more_;
};

const MemberTable<DocumentReference>& DocumentReference::Members() {
  using Row = Member<DocumentReference>;
  static const MemberTable<DocumentReference> table{
      Row::Method(1, u"IsEmpty", u"Пустая", [](DocumentReference& self) { return self.text_.isEmpty(); }),
      Row::Method(2, u"GetObject", u"ПолучитьОбъект",
                  [](DocumentReference& self) -> Variant {
                    // The shop is searched at each call, so the object shows the last write, and
                    // two calls give two independent objects. A reference whose entry is not in
                    // the shop raises.
                    for (const Json& stored : self.stand_->GetShop().exchange_documents)
                      if (stored.value("ref", "") == self.text_.toStdString())
                        return DocumentObject::Load(self.stand_, stored);
                    Raise(u"Объект не найден: " + self.text_);
                  }),
  };
  return table;
}

// The manager of the document kind. СоздатьДокумент gives an object that the shop does not know of
// until its first Записать.
class DocumentKind final : public Automated<DocumentKind>, public Value1C {
 public:
  static const MemberTable<DocumentKind>& Members() {
    using Row = Member<DocumentKind>;
    static const MemberTable<DocumentKind> table{
        Row::Method(1, u"CreateDocument", u"СоздатьДокумент",
                    [](DocumentKind& self) { return std::make_shared<DocumentObject>(self.stand_); }),
    };
    return table;
  }
  explicit DocumentKind(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"ДокументМенеджер.Документ"_s; }

 private:
  StandLink stand_;
};

class DocumentsObject final : public Automated<DocumentsObject>, public Value1C {
 public:
  static const MemberTable<DocumentsObject>& Members() {
    using Row = Member<DocumentsObject>;
    static const MemberTable<DocumentsObject> table{
        Row::Method(1, u"Document", u"Документ",
                    [](DocumentsObject& self) { return std::make_shared<DocumentKind>(self.stand_); }),
    };
    return table;
  }
  explicit DocumentsObject(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"ДокументыМенеджер"_s; }

 private:
  StandLink stand_;
};

// Holds the table that Query::Execute has already filled. Документы written after that do not
// appear in it; the query has to be executed again.
class QueryResult final : public Automated<QueryResult>, public Value1C {
 public:
  static const MemberTable<QueryResult>& Members() {
    using Row = Member<QueryResult>;
    static const MemberTable<QueryResult> table{
        Row::Method(1, u"Unload", u"Выгрузить", [](QueryResult& self) { return self.table_; }),
    };
    return table;
  }
  explicit QueryResult(Variant table) : table_(std::move(table)) {}
  QString Presentation() const override { return u"РезультатЗапроса"_s; }

 private:
  Variant table_;
};

class Query final : public Automated<Query>, public Value1C {
 public:
  static const MemberTable<Query>& Members() {
    using Row = Member<Query>;
    static const MemberTable<Query> table{
        Row::Property(1, u"Text", u"Текст", &Query::text_),
        Row::Method(
            2, u"SetParameter", u"УстановитьПараметр",
            [](Query& self, const QString& name, const Variant& value) { self.parameters_[name] = value; }),
        Row::Method(3, u"Execute", u"Выполнить", [](Query& self) { return self.Execute(); }),
    };
    return table;
  }
  explicit Query(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"Запрос"_s; }

 private:
  Variant Execute() {
    // The text is not parsed. It is recognised by these four fragments, compared with case and
    // spacing as written, and the selection they describe is done by the code below. A changed
    // query in the scripts therefore needs a change here too.
    if (!text_.contains(u"Документ.Документ") || !text_.contains(u"Реквизиты") ||
        !text_.contains(u"&ТипДокумента") || !text_.contains(u"ПометкаУдаления = ЛОЖЬ"))
      Raise(u"Ошибка при вызове метода контекста (Выполнить): неизвестный запрос");
    // The parameter is looked up by its exact name, without the ampersand it has in the query
    // text.
    const auto type = parameters_.find(u"ТипДокумента"_s);
    if (type == parameters_.end()) Raise(u"Не установлено значение параметра \"ТипДокумента\"");
    const auto documents = ValueTable::Make();
    documents->AddColumn(u"Ссылка"_s);
    documents->AddColumn(u"Реквизиты"_s);
    for (const Json& stored : stand_->GetShop().exchange_documents) {
      // An entry without "deleted" counts as not deleted. The type is compared by SameValue, since
      // the parameter comes from a script and the stored one from JSON.
      if (stored.value("deleted", false) || !SameValue(FromJson(stored.at("type")), type->second)) continue;
      // One reference object serves the document's row and all its nested rows.
      const Variant reference =
          std::make_shared<DocumentReference>(stand_, QString::fromStdString(stored.at("ref")));
      // Each document gets a nested table of its own, as the query's Реквизиты is a table within
      // the row.
      const auto requisites = ValueTable::Make();
      for (const QStringView column : {u"Ссылка", u"НомерСтроки", u"КодРеквизита", u"ЗначениеРеквизита"})
        requisites->AddColumn(column.toString());
      // Numbering starts again for each document: two requisites get НомерСтроки 1 and 2, in
      // stored order.
      int line = 0;
      for (const Json& requisite : stored.value("requisites", Json::array())) {
        const auto row = requisites->AddRow();
        (*row)[u"Ссылка"] = reference;
        (*row)[u"НомерСтроки"] = ++line;
        (*row)[u"КодРеквизита"] = FromJson(requisite.at("code"));
        (*row)[u"ЗначениеРеквизита"] = FromJson(requisite.at("value"));
      }
      // Added whether or not there were requisites, so a document without them still appears, with
      // an empty nested table.
      const auto row = documents->AddRow();
      (*row)[u"Ссылка"] = reference;
      (*row)[u"Реквизиты"] = Variant(requisites);
    }
    return std::make_shared<QueryResult>(Variant(documents));
  }

  StandLink stand_;
  QString text_;
  // By name; setting a parameter again replaces its value, and values last from one Выполнить to
  // the next.
  std::map<QString, Variant> parameters_;
};

}  // namespace

Variant Catalogs(const std::shared_ptr<Stand>& stand) { return std::make_shared<CatalogsObject>(stand); }

Variant NewQuery(const std::shared_ptr<Stand>& stand, Args arguments) {
  if (!arguments.empty()) Raise(u"Неверное количество параметров конструктора: Запрос");
  return std::make_shared<Query>(stand);
}

Variant Documents(const std::shared_ptr<Stand>& stand) { return std::make_shared<DocumentsObject>(stand); }

Variant WriteModes() { return std::make_shared<WriteModesObject>(); }

QString FormattedRequisite(const Variant& value) {
  // In this pattern mm is the month and nn the minutes: 5 March 2024, 14:07:09 gives
  // 20240305140709.
  if (value.IsDate()) return value.ToDate().Format(u"yyyymmddhhnnss");
  if (value.IsBool()) return value.ToBool() ? u"true"_s : u"false"_s;
  if (value.IsNumber()) return value.ToCurrency().ToString(u'.');
  // An empty value gives an empty text and is not asked for its presentation; anything else is
  // kept as it is presented.
  return value.IsEmpty() ? QString() : PresentationOf(value);
}

}  // namespace tillon::onec
