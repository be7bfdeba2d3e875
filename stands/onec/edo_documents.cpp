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
  QString Presentation() const override { return json_.is_null() ? QString() : Field("code").ToText(); }
  QString TypeName() const override { return u"СправочникСсылка"_s; }

 private:
  Variant Field(const char* name) const {
    if (json_.is_null()) Raise(u"Ссылка пустая");
    return FromJson(json_.value(name, Json("")));
  }

  Json json_;
};

class CatalogManager final : public Automated<CatalogManager>, public Value1C {
 public:
  static const MemberTable<CatalogManager>& Members() {
    using Row = Member<CatalogManager>;
    static const MemberTable<CatalogManager> table{
        Row::Method(1, u"FindByCode", u"НайтиПоКоду",
                    [](CatalogManager& self, const Variant& code) {
                      const Json& items =
                          self.stand_->GetShop().exchange_catalogs.value(self.name_, Json::array());
                      for (const Json& item : items)
                        if (SameValue(FromJson(item.at("code")), code))
                          return Variant(std::make_shared<CatalogEntry>(item));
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

// A stored document's reference: equal to another of the same text.
class DocumentReference final : public Automated<DocumentReference>, public Value1C {
 public:
  static const MemberTable<DocumentReference>& Members() {
    using Row = Member<DocumentReference>;
    static const MemberTable<DocumentReference> table{
        Row::Method(1, u"IsEmpty", u"Пустая", [](DocumentReference& self) { return self.text_.isEmpty(); }),
    };
    return table;
  }
  explicit DocumentReference(QString text) : text_(std::move(text)) {}
  QString Presentation() const override { return text_; }
  QString TypeName() const override { return u"ДокументСсылка.Документ"_s; }
  bool SameAs(const Variant& other) const override {
    const auto reference = other.As<DocumentReference>();
    return reference && reference->text_ == text_;
  }

 private:
  QString text_;
};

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
    if (!text_.contains(u"Документ.Документ") || !text_.contains(u"Реквизиты") ||
        !text_.contains(u"&ТипДокумента") || !text_.contains(u"ПометкаУдаления = ЛОЖЬ"))
      Raise(u"Ошибка при вызове метода контекста (Выполнить): неизвестный запрос");
    const auto type = parameters_.find(u"ТипДокумента"_s);
    if (type == parameters_.end()) Raise(u"Не установлено значение параметра \"ТипДокумента\"");
    const auto documents = ValueTable::Make();
    documents->AddColumn(u"Ссылка"_s);
    documents->AddColumn(u"Реквизиты"_s);
    for (const Json& stored : stand_->GetShop().exchange_documents) {
      if (stored.value("deleted", false) || !SameValue(FromJson(stored.at("type")), type->second)) continue;
      const Variant reference = std::make_shared<DocumentReference>(QString::fromStdString(stored.at("ref")));
      const auto requisites = ValueTable::Make();
      for (const QStringView column : {u"Ссылка", u"НомерСтроки", u"КодРеквизита", u"ЗначениеРеквизита"})
        requisites->AddColumn(column.toString());
      int line = 0;
      for (const Json& requisite : stored.value("requisites", Json::array())) {
        const auto row = requisites->AddRow();
        (*row)[u"Ссылка"] = reference;
        (*row)[u"НомерСтроки"] = ++line;
        (*row)[u"КодРеквизита"] = FromJson(requisite.at("code"));
        (*row)[u"ЗначениеРеквизита"] = FromJson(requisite.at("value"));
      }
      const auto row = documents->AddRow();
      (*row)[u"Ссылка"] = reference;
      (*row)[u"Реквизиты"] = Variant(requisites);
    }
    return std::make_shared<QueryResult>(Variant(documents));
  }

  StandLink stand_;
  QString text_;
  std::map<QString, Variant> parameters_;
};

}  // namespace

Variant Catalogs(const std::shared_ptr<Stand>& stand) { return std::make_shared<CatalogsObject>(stand); }

Variant NewQuery(const std::shared_ptr<Stand>& stand, Args arguments) {
  if (!arguments.empty()) Raise(u"Неверное количество параметров конструктора: Запрос");
  return std::make_shared<Query>(stand);
}

Variant TypedRequisite(const Variant& text, const QString& type) {
  if (type == u"Число") return CommonNumber(text, Variant(0));
  if (type == u"Булево") return text.ToText() == u"true" || text.ToText() == u"1";
  return text.IsEmpty() ? Variant(QString()) : Variant(text.ToText());
}

}  // namespace tillon::onec
