/*
 * Turns the "layout" part of the shop file into the values that the main form's script works with.
 * AddLayoutAttributes fills the form's fields once with elements, defaults and empty tables.
 * LoadInterfaceElements later puts new tables for one graphic mode under the same field names, and
 * MakeHotKeyStructure reads a field that the first one created, so the attributes must be added
 * first. The other functions answer single questions from the same JSON or from a text and keep
 * nothing between calls. The classes at the top are the script-visible objects that these
 * functions hand out.
 */
#include "stands/onec/main_form.h"

#include "platform/core/text.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"
#include "stands/onec/value_table.h"

namespace tillon::onec {
namespace {

using Json = nlohmann::ordered_json;

// Decodes the JSON string as UTF-8. A value that is not a string makes get throw, so a wrong type
// in the shop file stops the load instead of turning into an empty text.
QString Text(const Json& json) { return QString::fromStdString(json.get<std::string>()); }

// Returns a copy, and an empty object when the shop has no "layout", so that every lookup built on
// it falls through to its own default.
Json Layout(const Json& shop) { return shop.value("layout", Json::object()); }

// The elements the main form was designed with, by kind: they outlive every rebuild.
constexpr std::pair<QStringView, QStringView> kPredefined[] = {
    {u"Панель", u"Панель"},
    {u"ТабличноеПоле", u"СоставЧека"},
    {u"ПолеВвода", u"ГлавноеПолеВвода"},
    {u"Надпись", u"Часы"},
    {u"Индикатор", u"ИндикаторЗагрузки"},
    {u"ТабличноеПоле", u"СоставЧека1"},
    {u"ПолеВвода", u"ГлавноеПолеВвода1"},
    {u"Надпись", u"Часы1"},
    {u"Надпись", u"Надпись_РежимОбучения"},
    {u"КонтекстноеМеню", u"км_Кнопка"},
    {u"КонтекстноеМеню", u"КонтекстноеМенюЭлемента"},
};

// The column tags that the designer offers for the check table, with their presentations.
constexpr std::pair<QStringView, QStringView> kColumnTags[] = {
    {u"КАРТИНКА", u"Картинка"},
    {u"НОМЕР", u"Номер"},
    {u"КОД", u"Код"},
    {u"НАИМЕНОВАНИЕ", u"Товар"},
    {u"КОЛИЧЕСТВО", u"Количество"},
    {u"ЦЕНА", u"Цена"},
    {u"ИТОГ", u"Сумма"},
    {u"ПРОЦЕНТ_СКИДКИ", u"Скидка, %"},
};

// A value tree as far as the form's trees use one: its rows, each a structure of the tree's
// columns, can be added, counted and cleared, and the tree copied.
class TreeRows final : public Automated<TreeRows>, public Value1C {
 public:
  // The table is built on the first call and shared by all instances, so the lambdas take the
  // object as `self` and must capture nothing from an instance.
  static const MemberTable<TreeRows>& Members() {
    using Row = Member<TreeRows>;
    static const MemberTable<TreeRows> table{
        Row::Method(1, u"Add", u"Добавить",
                    [](TreeRows& self) {
                      // A row has the tree's columns and rows of its own.
                      const auto row = Structure::Make(self.columns);
                      // The nested collection gets the same column list as this one, so rows can
                      // be added below rows to any depth. It sits in the row structure under
                      // Строки, beside the columns.
                      row->Insert(u"Строки"_s, std::make_shared<TreeRows>(self.columns));
                      self.rows.push_back(row);
                      // The new row is handed back so that the caller can fill in its columns.
                      return self.rows.back();
                    }),
        Row::Method(2, u"Count", u"Количество",
                    [](TreeRows& self) { return static_cast<int>(self.rows.size()); }),
        Row::Method(3, u"Clear", u"Очистить", [](TreeRows& self) { self.rows.clear(); }),
        Row::Method(4, u"Get", u"Получить",
                    [](TreeRows& self, int index) {
                      // Valid indexes run from 0 to the count less one: with three rows, 2 is
                      // accepted while 3 and -1 raise. The sign is tested before the cast because
                      // size_t cannot hold a negative number.
                      if (index < 0 || size_t(index) >= self.rows.size())
                        Raise(u"Индекс находится за границами диапазона");
                      return self.rows[index];
                    }),
    };
    return table;
  }
  explicit TreeRows(QString columns) : columns(std::move(columns)) {}
  QString Presentation() const override { return u"КоллекцияСтрокДереваЗначений"_s; }
  // The loop runs over a copy of the list, so rows added or cleared inside a For Each do not
  // disturb the enumeration already under way.
  std::unique_ptr<Enumerator> NewEnum() override {
    return EnumerateItems(VariantArray(rows.begin(), rows.end()));
  }

  // Passed unchanged to Structure::Make as the keys of each new row, so it must stay in the
  // comma-separated form that Structure::Make reads.
  QString columns;  // "a, b, c"
  std::vector<Variant> rows;
};

// The tree itself holds only the root collection; adding, counting and clearing happen on the
// TreeRows behind Строки. The constructor creates that collection, so `rows` is set from the
// start, and the column list lives there too.
class Tree final : public Automated<Tree>, public Value1C {
 public:
  static const MemberTable<Tree>& Members() {
    using Row = Member<Tree>;
    static const MemberTable<Tree> table{
        Row::ReadOnly(1, u"Rows", u"Строки", [](Tree& self) { return self.rows; }),
        Row::Method(2, u"Copy", u"Скопировать",
                    [](Tree& self) {
                      auto copy = std::make_shared<Tree>(self.rows->columns);
                      // The copy starts with its own empty collection and receives the top-level
                      // list. Adding rows to the copy or clearing it therefore leaves the source's
                      // list as it was.
                      copy->rows->rows = self.rows->rows;
                      return copy;
                    }),
    };
    return table;
  }
  explicit Tree(const QString& columns) : rows(std::make_shared<TreeRows>(columns)) {}
  QString Presentation() const override { return u"ДеревоЗначений"_s; }

  std::shared_ptr<TreeRows> rows;
};

// Keeps no list of subscribers: subscribing and unsubscribing only check that the form is an
// object and record a message with the stand. The one piece of data it serves is the list of
// indicators given at construction.
class IndicatorManager final : public Automated<IndicatorManager>, public Value1C {
 public:
  static const MemberTable<IndicatorManager>& Members() {
    using Row = Member<IndicatorManager>;
    static const MemberTable<IndicatorManager> table{
        Row::Method(1, u"Unsubscribe", u"отписатьотобновления",
                    [](IndicatorManager& self, const Variant& form) {
                      if (!form.IsObject()) Raise(u"Неверный тип параметра: ожидается форма");
                      self.stand_->Record(u"Индикаторы: форма отписана"_s);
                    }),
        Row::Method(
            2, u"Subscribe", u"подписатьнаобновление",
            [](IndicatorManager& self, const Variant& form, const QString& label, const QString& name) {
              if (!form.IsObject()) Raise(u"Неверный тип параметра: ожидается форма");
              // A label Л1 subscribed to the indicator Сумма is recorded as "Индикаторы: Л1 <-
              // Сумма".
              self.stand_->Record(u"Индикаторы: " + label + u" <- " + name);
            }),
        Row::Method(3, u"Settings", u"получитьмассивнастроекиндикаторов",
                    [](IndicatorManager& self) {
                      auto items = Array::Make();
                      // Both keys are required: `at` throws for an indicator without "name" or
                      // "displayName". The array is built anew on each call, so a script that adds
                      // to or removes from its array does not alter the manager's list.
                      for (const Json& item : self.settings_) {
                        const Variant values[] = {Text(item.at("name")), Text(item.at("displayName"))};
                        items->Add(Structure::Make(u"name,displayName"_s, values));
                      }
                      return items;
                    }),
    };
    return table;
  }
  IndicatorManager(const std::shared_ptr<Stand>& stand, Json settings)
      : stand_(stand), settings_(std::move(settings)) {}
  QString Presentation() const override { return u"МенеджерИндикаторов"_s; }

 private:
  StandLink stand_;
  Json settings_;
};

// An enumeration of the configuration (Перечисления.ПоляФормыРегистрации_Шапка ...): its values
// as read-only members, in order for For Each, and Индекс(value).
class ConfigurationEnumeration final : public Dispatch, public Value1C {
 public:
  ConfigurationEnumeration(QString name, QStringList values)
      : name_(std::move(name)), values_(std::move(values)) {}
  // A value's id is its position plus one. For the values А and Б, the name Б is found at i = 1
  // and gets id 2, which DoInvoke turns back into values_[1]. Индекс is tested first, so it takes
  // precedence over a value of the same name.
  std::optional<DispId> FindMember(QStringView name) override {
    if (SameText(name, u"Индекс") || SameText(name, u"IndexOf")) return kIndexOf;
    for (qsizetype i = 0; i < values_.size(); ++i)
      if (SameText(values_[i], name)) return static_cast<DispId>(i + 1);
    return std::nullopt;
  }
  QString Presentation() const override { return u"ПеречислениеМенеджер." + name_; }
  std::unique_ptr<Enumerator> NewEnum() override {
    VariantArray items;
    for (const QString& value : values_) items.push_back(Variant(std::make_shared<EnumValue>(name_, value)));
    return EnumerateItems(std::move(items));
  }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    // The values are constants of the configuration, so assignment is refused whichever member it
    // names.
    if (kind == InvokeKind::kPut) return CallResult::Refused(hr::kMemberNotFound);
    if (id == kIndexOf) {
      if (args.size() != 1) return CallResult::Refused(hr::kBadParamCount);
      const auto value = EnumerationArgument(args[0], name_);
      // Positions count from 0 in the order of the shop file, and a name that is not in the list
      // gives -1. The comparison here is an exact one, by the name that the EnumValue carries.
      return Variant(static_cast<int32_t>(values_.indexOf(value->Name())));
    }
    if (!args.empty()) return CallResult::Refused(hr::kBadParamCount);
    return Variant(std::make_shared<EnumValue>(name_, values_[id - 1]));
  }

 private:
  // Must stay above the number of values, since ids from 1 up to that number belong to the values
  // themselves.
  static constexpr DispId kIndexOf = 10000;
  QString name_;
  QStringList values_;
};

// Gives an empty table with the columns in the order listed; rows are the caller's business.
std::shared_ptr<ValueTable> Table(std::initializer_list<QStringView> columns) {
  auto table = ValueTable::Make();
  for (const QStringView column : columns) table->AddColumn(column.toString());
  return table;
}

// A row of the file into a table whose columns are given: numbers default to 0, texts to "".
void FillRow(ValueTable& table, const Json& row, const Json& shop) {
  const auto added = table.AddRow();
  for (const auto& [key, value] : row.items()) {
    const QString column = QString::fromStdString(key);
    // A key that matches no column stops the load with its name in the message, so a misspelt key
    // in the shop file is noticed rather than dropped.
    if (!table.ColumnIndex(column)) throw Error(u"Shop file: the layout's table has no column " + column);
    Variant cell = FromJson(value);
    // The prefix covers Картинка, Картинка_н and Картинка_нд alike. A text there names a picture
    // and becomes a Picture object; a value that is not a text stays as FromJson made it.
    if (column.startsWith(u"Картинка") && value.is_string()) {
      const Json size = Layout(shop).value("pictures", Json::object()).value(key, Json::array({0, 0}));
      cell = Variant(std::make_shared<Picture>(Text(value), size.at(0).get<int>(), size.at(1).get<int>()));
    }
    (*added)[column] = cell;
  }
}

// The form's buttons: a row a function button, in the columns the form's table has.
std::shared_ptr<ValueTable> Buttons(const Json& rows, const Json& shop) {
  // These columns are also the full set of keys that a button in the shop file may use, because
  // FillRow throws on others. A new button attribute has to be added here first.
  auto buttons = Table({u"Элемент", u"Код", u"Имя", u"Лево", u"Верх", u"Доступность", u"НомерПОС", u"Функция",
                        u"Ширина", u"Высота", u"Картинка", u"Картинка_н", u"Картинка_нд"});
  for (const Json& row : rows) FillRow(*buttons, row, shop);
  return buttons;
}

// The keys are EnumValue objects, not texts, made with the enumeration name that the caller
// passes. That name has to agree with the one in ConfigurationEnumerations for a script to look up
// a caption by its enumeration value.
std::shared_ptr<Map> Captions(const Json& captions, QStringView enumeration) {
  auto map = std::make_shared<Map>();
  for (const auto& [field, caption] : captions.items())
    map->Insert(Variant(std::make_shared<EnumValue>(enumeration.toString(), QString::fromStdString(field))),
                Text(caption));
  return map;
}

QStringList Names(const Json& list) {
  QStringList names;
  for (const Json& name : list) names << Text(name);
  return names;
}

}  // namespace

// The elements come first, since the fields after them are filled by finding elements by name.
// Each name given to Find here has to be in kPredefined, because the result is used without a
// check.
void AddLayoutAttributes(Structure& fields, const Json& shop) {
  const Json layout = Layout(shop);
  auto elements = std::make_shared<FormElements>();
  auto predefined = std::make_shared<ValueList>();
  for (const auto& [kind, name] : kPredefined)
    predefined->Add(Variant(elements->Add(kind.toString(), name.toString())));
  // The second check table, input field and clock are the form's spares, which no layout places.
  for (const QStringView spare : {u"СоставЧека1", u"ГлавноеПолеВвода1", u"Часы1"})
    elements->Find(spare)->SetProperty(u"Видимость", false);
  fields.Insert(u"элементыформы"_s, elements);
  fields.Insert(u"предопределённыеэлементы"_s, predefined);
  fields.Insert(u"панель"_s, elements->Find(u"Панель"));
  fields.Insert(u"элтсоставчека"_s, elements->Find(u"СоставЧека"));
  fields.Insert(u"элтглавноеполеввода"_s, elements->Find(u"ГлавноеПолеВвода"));
  fields.Insert(u"элтчасы"_s, elements->Find(u"Часы"));
  fields.Insert(u"элтиндикаторзагрузки"_s, elements->Find(u"ИндикаторЗагрузки"));
  fields.Insert(u"элтнадпись_режимобучения"_s, elements->Find(u"Надпись_РежимОбучения"));

  for (const QString& flag : {u"перегружатьэлементы"_s, u"перегружатьменю"_s, u"отображаютсягк"_s})
    fields.Insert(flag, true);
  fields.Insert(u"перегружатьфункциикнопок"_s, false);
  fields.Insert(u"таблицарежимов"_s, std::make_shared<Map>());
  // The values pair up with the keys by position: ИндикаторЗагрузки starts at 0 and ТекстСообщения
  // as an empty text.
  const Variant progress[] = {0, QString()};
  fields.Insert(u"формапрогресса"_s, Structure::Make(u"ИндикаторЗагрузки,ТекстСообщения"_s, progress));
  // MakeHotKeyStructure walks this table and reads its Кнопка column, so the field and column
  // names must match there. It starts with no rows.
  fields.Insert(u"текгорячиеклавиши"_s, Table({u"Кнопка"}));
  fields.Insert(u"структураменю"_s, std::make_shared<Tree>(u"Кнопка"_s));
  // What the form designer shows of the elements it placed, and its flags of the main elements.
  fields.Insert(u"дереворазмещенныхэлементов"_s, std::make_shared<Tree>(u"Имя, Наименование, Параметры"_s));
  for (const QString& flag : {u"индикаторзагрузкинаформе"_s, u"часынаформе"_s, u"полевводанаформе"_s,
                              u"составчеканаформе"_s, u"горячиеклавишинаформе"_s})
    fields.Insert(flag, false);
  // The designer's sample table of the check, its line icons and the column tags it offers.
  fields.Insert(u"составчекатабзнач"_s, Variant());
  for (const QString& icon : {u"значокпродажи"_s, u"значоксторно"_s, u"значоквозврата"_s})
    fields.Insert(icon, Variant());
  auto tags = std::make_shared<ValueList>();
  for (const auto& [tag, presentation] : kColumnTags) tags->Add(tag.toString(), presentation.toString());
  fields.Insert(u"списокзначенийколонок"_s, tags);
  // Holds the layout's own buttons until LoadInterfaceElements puts the chosen mode's table under
  // the same name.
  fields.Insert(u"кнопки"_s, Buttons(layout.value("buttons", Json::array()), shop));
  fields.Insert(u"кнопкинапанели"_s, std::make_shared<ValueList>());
  // The columns here and in the next table are repeated in LoadInterfaceElements, which replaces
  // both tables. The two places must change together, or the form would see different columns
  // before and after a mode is loaded.
  fields.Insert(u"координаты"_s,
                Table({u"ИД", u"ИмяЭлемента", u"Лево", u"Право", u"Верх", u"Высота", u"Наименование"}));
  fields.Insert(u"колонкисоставачека"_s, Table({u"ИмяЭлемента", u"Наименование", u"Ширина"}));
  fields.Insert(u"элементыотображениякартинки"_s, Array::Make());
  // Fields without a starting value are still inserted, as Undefined, so that the name exists on
  // the form before a script assigns it.
  fields.Insert(u"кэшпараметровоформлениягк"_s, Variant());
  fields.Insert(u"числоколонок_гк"_s, 0);
  fields.Insert(u"числострок_гк"_s, 0);
  fields.Insert(u"рамкавогнутая"_s, Variant());
  fields.Insert(u"рамкавыпуклая"_s, Variant());
  fields.Insert(u"альтернативныйэлемент"_s, Variant());
  fields.Insert(u"приактивизациистрокисоставачека"_s,
                std::make_shared<Action>(u"СоставЧекаПриАктивизацииСтроки"_s));
  fields.Insert(u"привыводестрокисоставачека"_s, std::make_shared<Action>(u"СоставЧекаПриВыводеСтроки"_s));
  fields.Insert(u"структурасвойствкнопки"_s, Structure::Make());
  fields.Insert(u"списокполейшапки"_s,
                Captions(layout.value("header_captions", Json::object()), u"ПоляФормыРегистрации_Шапка"));
  fields.Insert(u"списокполейсостава"_s,
                Captions(layout.value("content_captions", Json::object()), u"ПоляФормыРегистрации_Состав"));
  fields.Insert(u"цветчетныхгк"_s, std::make_shared<Color>(255, 250, 205));
  fields.Insert(u"цветнечетныхгк"_s, std::make_shared<Color>(224, 238, 255));
  fields.Insert(u"картиказакрытьгк"_s, std::make_shared<Picture>(u"ЗакрытьГК"_s, 16, 16));
  // The look that the layout editor changes directly.
  fields.Insert(u"цветполя"_s, std::make_shared<Color>(255, 255, 255));
  fields.Insert(u"цветтекста"_s, std::make_shared<Color>(0, 0, 0));
  fields.Insert(u"цветфонашапки"_s, std::make_shared<Color>(204, 204, 213));
  fields.Insert(u"цветтексташапки"_s, std::make_shared<Color>(0, 0, 0));
  fields.Insert(u"цветфонавыделения"_s, std::make_shared<Color>(128, 154, 194));
  fields.Insert(u"цветтекставыделения"_s, std::make_shared<Color>(255, 255, 255));
  for (const QString& font : {u"шрифт"_s, u"шрифтшапки"_s}) {
    // A new argument array is made for each font, name first and size second, so шрифт and
    // шрифтшапки each get a Font::Make call of their own.
    Variant look[] = {u"Arial"_s, 10};
    fields.Insert(font, Variant(Font::Make(look)));
  }
  fields.Insert(u"автовысотаячейки"_s, false);
  fields.Insert(u"высотаячейки"_s, 1);
  // What the layout leaves for the rows of storno and returns.
  for (const QString& name :
       {u"цветтекстасторно"_s, u"шрифтсторно"_s, u"цветтекставозврата"_s, u"шрифтвозврата"_s})
    fields.Insert(name, Variant());
  fields.Insert(u"персональныенастройкивозврата"_s, false);
  fields.Insert(u"персональныенастройкисторно"_s, false);
  fields.Insert(u"ширина"_s, layout.value("width", 1024));
}

// All three tables are complete before the first Insert, so a bad row that throws while they are
// built leaves the form with its previous tables.
void LoadInterfaceElements(Structure& fields, const Json& shop, const Variant& mode) {
  if (!mode.IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
  auto coordinates = Table({u"ИД", u"ИмяЭлемента", u"Лево", u"Право", u"Верх", u"Высота", u"Наименование"});
  auto columns = Table({u"ИмяЭлемента", u"Наименование", u"Ширина"});
  const Json modes = Layout(shop).value("modes", Json::object());
  // JSON object keys are texts, so the mode number is turned into one: mode 2 looks for "2".
  const std::string key = std::to_string(mode.To<int32_t>());
  // The test is needed before modes[key], because operator[] on a const JSON object requires the
  // key to exist.
  if (modes.contains(key)) {
    for (const Json& row : modes[key].value("coordinates", Json::array())) {
      const auto added = coordinates->AddRow();
      (*added)[u"ИмяЭлемента"] = QString();
      (*added)[u"Наименование"] = QString();
      // Defaults go in before the row's own values, which then overwrite them. A row {"ИД": 7,
      // "Лево": 40} ends with Право, Верх and Высота at 0 and both texts empty.
      for (const QStringView column : {u"ИД", u"Лево", u"Право", u"Верх", u"Высота"}) (*added)[column] = 0;
      for (const auto& [name, value] : row.items()) (*added)[QString::fromStdString(name)] = FromJson(value);
    }
    for (const Json& row : modes[key].value("columns", Json::array())) FillRow(*columns, row, shop);
  }
  // A "buttons" key in the mode wins even when its list is empty, which gives the mode no buttons.
  // The layout's list serves only when the key or the whole mode is absent.
  fields.Insert(
      u"кнопки"_s,
      Buttons(modes.value(key, Json::object()).value("buttons", Layout(shop).value("buttons", Json::array())),
              shop));
  fields.Insert(u"координаты"_s, coordinates);
  fields.Insert(u"колонкисоставачека"_s, columns);
}

// Rows are appended to whatever the collection already holds, so a second call with the same
// collection adds the keys again unless the script clears it first.
void MakeHotKeyStructure(Structure& fields, const Variant& rows) {
  const auto menu = ObjectOf<TreeRows>(rows, u"КоллекцияСтрокДереваЗначений");
  const Variant keys = fields.Find(u"текгорячиеклавиши").value_or(Variant());
  for (const Variant& key : keys)
    menu->rows.push_back(Structure::Make(u"Кнопка"_s, std::array{key.Get(u"Кнопка")}));
}

// The value lists keep the order of "header_fields" and "content_fields", and that order decides
// both what Индекс returns and how For Each runs. A missing list gives an enumeration without
// values.
Variant ConfigurationEnumerations(const Json& shop) {
  const Json layout = Layout(shop);
  auto enumerations = Structure::Make();
  enumerations->Insert(
      u"ПоляФормыРегистрации_Шапка"_s,
      std::make_shared<ConfigurationEnumeration>(u"ПоляФормыРегистрации_Шапка"_s,
                                                 Names(layout.value("header_fields", Json::array()))));
  enumerations->Insert(
      u"ПоляФормыРегистрации_Состав"_s,
      std::make_shared<ConfigurationEnumeration>(u"ПоляФормыРегистрации_Состав"_s,
                                                 Names(layout.value("content_fields", Json::array()))));
  return enumerations;
}

// Reads the same two lists as ConfigurationEnumerations, so the n-th entry of ЗначенияПеречисления
// describes the n-th value there. Each entry is a structure with the single key Имя.
Variant EnumerationMetadata(const Json& shop) {
  const Json layout = Layout(shop);
  auto metadata = Structure::Make();
  for (const auto& [name, list] : {std::pair{u"ПоляФормыРегистрации_Шапка"_s, "header_fields"},
                                   std::pair{u"ПоляФормыРегистрации_Состав"_s, "content_fields"}}) {
    auto values = Array::Make();
    for (const QString& value : Names(layout.value(list, Json::array())))
      values->Add(Structure::Make(u"Имя"_s, std::array{Variant(value)}));
    metadata->Insert(name, Structure::Make(u"ЗначенияПеречисления"_s, std::array{Variant(values)}));
  }
  return metadata;
}

Variant PictureByResolution(const Json& shop, Args arguments) {
  // The name and the second argument are required, though the second is only counted and not read:
  // the size comes from the shop file by name alone.
  if (arguments.size() < 2 || arguments.size() > 4) Raise(u"Неверное количество параметров");
  if (!arguments[0].IsText()) Raise(u"Неверный тип параметра: ожидается строка");
  const Json pictures = Layout(shop).value("pictures", Json::object());
  const std::string name = arguments[0].ToText().toStdString();
  // Returns before the output arguments are touched, so for an unknown picture the caller's width
  // and height keep their values.
  if (!pictures.contains(name)) return {};
  const int width = pictures[name].at(0).get<int>();
  const int height = pictures[name].at(1).get<int>();
  // Assigning to the argument passes the size back to the caller. For a picture listed as [1024,
  // 768], a call with three arguments receives only 1024, and one with four receives both; an
  // argument left out by the caller is skipped.
  if (arguments.size() > 2 && !arguments[2].IsOmitted()) arguments[2] = width;
  if (arguments.size() > 3 && !arguments[3].IsOmitted()) arguments[3] = height;
  return std::make_shared<Picture>(arguments[0].ToText(), width, height);
}

Variant StoredFormParameters(const Json& shop) {
  const Json layout = Layout(shop);
  if (!layout.contains("adaptive_parameters")) return {};
  // The stored value is wrapped in an object with the one key "table", which is the form in which
  // FromJson is given a table.
  return FromJson(Json{{"table", layout["adaptive_parameters"]}});
}

void ScreenSize(const Json& shop, Variant& width, Variant& height) {
  const Json screen = Layout(shop).value("screen", Json::array({1024, 768}));
  width = screen.at(0).get<int>();
  height = screen.at(1).get<int>();
}

// Accepts exactly three whole numbers from 0 to 255, with spaces allowed around each. "255, 250,
// 205" gives a colour, while "1,2", "0,0,256" and "1,2,3," do not; the last splits into four parts
// because the empty one counts.
Variant ColourOfText(const QString& text) {
  const QStringList parts = text.split(u',');
  if (parts.size() != 3) return {};
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    rgb[i] = parts[i].trimmed().toInt(&ok);
    if (!ok || rgb[i] < 0 || rgb[i] > 255) return {};
  }
  return std::make_shared<Color>(rgb[0], rgb[1], rgb[2]);
}

Variant FontOfText(const QString& text, const Variant& size) {
  // Trimming serves only this test; a name with spaces around it goes to Font::Make as written.
  if (text.trimmed().isEmpty()) return {};
  Variant arguments[] = {text, size};
  return Font::Make(arguments);
}

Variant ButtonProperties(const Variant& own) {
  const auto frame = [](QStringView type, int thickness) {
    return Variant(std::make_shared<Frame>(
        Variant(std::make_shared<EnumValue>(u"ТипРамкиЭлементаУправления"_s, type.toString())), thickness));
  };
  // The order follows the key list in the next statement: raised for Рамка, sunken for Рамка_н and
  // no frame, with thickness 0, for Рамка_нд.
  const Variant frames[] = {frame(u"Выпуклая", 1), frame(u"Вдавленная", 1), frame(u"БезРамки", 0)};
  auto look = Structure::Make(u"Рамка, Рамка_н, Рамка_нд"_s, frames);
  // The caller's entries go in after the defaults, so a given Рамка takes the place of the raised
  // one and other keys are added. Anything that is not a structure leaves just the three default
  // frames.
  if (const auto given = own.As<Structure>()) {
    for (int i = 0; i < given->Count(); ++i) look->Insert(given->KeyAt(i), given->ValueAt(i));
  }
  return look;
}

// Looks up in two steps: code 5 becomes the key "5", which gives a name, and the name gives the
// size in "pictures". A name without a size there still yields a picture, of size 0 by 0, whereas
// PictureByResolution returns Undefined for it.
Variant PictureByCode(const Json& shop, const Variant& code) {
  if (!code.IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
  const Json layout = Layout(shop);
  const std::string key = std::to_string(code.To<int32_t>());
  const Json codes = layout.value("pictures_by_code", Json::object());
  if (!codes.contains(key)) return {};
  const std::string name = codes[key].get<std::string>();
  const Json size = layout.value("pictures", Json::object()).value(name, Json::array({0, 0}));
  return std::make_shared<Picture>(QString::fromStdString(name), size.at(0).get<int>(),
                                   size.at(1).get<int>());
}

Variant NewIndicatorManager(const std::shared_ptr<Stand>& stand, const Json& shop) {
  return std::make_shared<IndicatorManager>(stand, Layout(shop).value("indicators", Json::array()));
}

std::optional<Variant> FormValueOfJson(const Json& json) {
  // Exactly one key is required, so an ordinary object that happens to have a цвет field among
  // others is not taken for a colour. An empty result tells the caller that the JSON is neither a
  // colour nor a font.
  if (!json.is_object() || json.size() != 1) return std::nullopt;
  if (json.contains("цвет")) {
    const Json& rgb = json["цвет"];
    return Variant(std::make_shared<Color>(rgb.at(0).get<int>(), rgb.at(1).get<int>(), rgb.at(2).get<int>()));
  }
  if (json.contains("шрифт")) {
    VariantArray arguments;
    // The list's items become the arguments of Font::Make in the order written, so their number
    // and order in the shop file matter.
    for (const Json& argument : json["шрифт"]) arguments.push_back(FromJson(argument));
    return Variant(Font::Make(arguments));
  }
  return std::nullopt;
}

}  // namespace tillon::onec
