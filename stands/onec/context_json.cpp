// The configuration's JSON texts and the internal strings of values.

#include "stands/onec/exchange_services.h"
#include "stands/onec/global_context.h"

namespace tillon::onec {
namespace {

// The configuration's JSON texts: objects are structures, arrays are arrays, and a text in the form
// "yyyy-mm-ddThh:nn:ss" is a date, both ways.
// `maps`: objects become a Соответствие, as the configuration's JSON reader reads them (the
// platform's reader told to read into a Соответствие), so any key is kept; otherwise a Структура,
// whose keys must be 1C names.
Variant ValueOfJson(const Shop::Json& json, bool maps) {
  if (json.is_string()) {
    const QString text = QString::fromStdString(json.get<std::string>());
    if (const auto moment = DateTime::TryParse(text, u"yyyy-mm-ddThh:nn:ss")) return *moment;
    return text;
  }
  if (json.is_array()) {
    VariantArray items;
    for (const auto& item : json) items.push_back(ValueOfJson(item, maps));
    return Array::Make(std::move(items));
  }
  if (json.is_object() && maps) {
    const auto map = std::make_shared<Map>();
    for (const auto& [key, value] : json.items())
      map->Insert(QString::fromStdString(key), ValueOfJson(value, maps));
    return map;
  }
  if (json.is_object()) {
    const auto structure = Structure::Make();
    for (const auto& [key, value] : json.items())
      structure->Insert(QString::fromStdString(key), ValueOfJson(value, maps));
    return structure;
  }
  return FromJson(json);
}

Shop::Json JsonOfValue(const Variant& value) {
  switch (value.Type()) {
    case VarType::kEmpty:
    case VarType::kNull: return nullptr;
    case VarType::kBool: return value.ToBool();
    case VarType::kText: return value.ToText().toStdString();
    case VarType::kDate: return value.ToDate().Format(u"yyyy-mm-ddThh:nn:ss").toStdString();
    case VarType::kCurrency:
    case VarType::kDouble: return value.ToDouble();
    default: break;
  }
  if (value.IsNumber()) return static_cast<int64_t>(value.ToDouble());
  if (value.As<Array>()) {
    Shop::Json items = Shop::Json::array();
    for (const Variant& item : value) items.push_back(JsonOfValue(item));
    return items;
  }
  if (value.As<Map>()) {
    Shop::Json object = Shop::Json::object();
    for (const Variant& item : value) {
      const Variant key = item.Get(u"Ключ");
      if (!key.IsText()) Raise(u"Недопустимый тип ключа соответствия для JSON");
      object[key.ToText().toStdString()] = JsonOfValue(item.Get(u"Значение"));
    }
    return object;
  }
  if (value.As<Structure>()) {
    Shop::Json object = Shop::Json::object();
    for (const Variant& item : value)
      object[item.Get(u"Ключ").ToText().toStdString()] = JsonOfValue(item.Get(u"Значение"));
    return object;
  }
  Raise(u"Недопустимый тип значения для JSON");
}

// The internal string of a value: a value table as {"table": [rows]} with its amounts as
// {"currency": text}, everything else as JSON.
Shop::Json InternalOf(const Variant& value) {
  const auto table = value.As<ValueTable>();
  if (!table) return JsonOfValue(value);
  Shop::Json rows = Shop::Json::array();
  for (const auto& row : table->Rows()) {
    Shop::Json cells = Shop::Json::object();
    for (const Variant& column : value.Get(u"Колонки")) {
      const QString name = column.Get(u"Имя").ToText();
      const Variant& cell = (*row)[name];
      cells[name.toStdString()] =
          cell.Type() == VarType::kCurrency
              ? Shop::Json{{"currency", cell.ToCurrency().ToString(u'.').toStdString()}}
              : JsonOfValue(cell);
    }
    rows.push_back(cells);
  }
  return {{"table", rows}};
}

class JsonModule final : public Automated<JsonModule>, public Value1C {
 public:
  static const MemberTable<JsonModule>& Members() {
    using Row = Member<JsonModule>;
    static const MemberTable<JsonModule> table{
        Row::Method(1, u"ReadJson", u"ПрочитатьТекстВФорматеJSON",
                    [](JsonModule&, const QString& text) { return ReadJsonText(text, true); }),
        // The configuration's further arguments (formatting flags) change nothing here.
        Row::Method(
            2, u"WriteJson", u"ЗаписатьТекстВФорматеJSON",
            [](JsonModule&, const Variant& value, const std::optional<bool>&, const std::optional<bool>&,
               const std::optional<bool>&) { return QString::fromStdString(JsonOfValue(value).dump()); }),
    };
    return table;
  }
  QString Presentation() const override { return u"ОбщийМодуль"_s; }
};

}  // namespace

Variant ReadJsonText(const QString& text, bool maps) {
  try {
    return ValueOfJson(Shop::Json::parse(text.toStdString()), maps);
  } catch (const Shop::Json::exception&) {
    Raise(u"Ошибка чтения JSON");
  }
}

std::vector<Member<GlobalContext>> GlobalContext::JsonRows() {
  using Row = Member<GlobalContext>;
  return {
      Row::ReadOnly(23, u"Json", u"json", [](Self&) { return std::make_shared<JsonModule>(); }),
      Row::Method(24, u"ValueFromStringInternal", u"значениестрокивнутр",
                  [](Self&, const QString& text) {
                    if (text.isEmpty()) return Variant();
                    if (text.startsWith(u"{\"table\":"_s))
                      return FromJson(Shop::Json::parse(text.toStdString()));
                    return ReadJsonText(text, false);
                  }),
      Row::Method(
          25, u"ValueToStringInternal", u"значениевстрокувнутр",
          [](Self&, const Variant& value) { return QString::fromStdString(InternalOf(value).dump()); }),
  };
}

}  // namespace tillon::onec
