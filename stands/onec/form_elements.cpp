#include "stands/onec/form_elements.h"

#include "platform/core/text.h"
#include "stands/onec/value_table.h"

namespace tillon::onec {

enum class PropertyType {
  kNumber,
  kBoolean,
  kText,
  kColor,
  kFont,
  kFrame,
  kPicture,
  kEnum,
  kAny,
  kColumns,
  kPages
};

struct PropertyRow {
  QStringView name;
  PropertyType type;
  QStringView enumeration = {};
};

namespace {

using enum PropertyType;

// What every element has.
constexpr PropertyRow kCommon[] = {
    {u"Лево", kNumber},
    {u"Верх", kNumber},
    {u"Ширина", kNumber},
    {u"Высота", kNumber},
    {u"Видимость", kBoolean},
    {u"Доступность", kBoolean},
    {u"ПорядокОтображения", kNumber},
    {u"КонтекстноеМеню", kAny},
    {u"АвтоКонтекстноеМеню", kBoolean},
};

constexpr PropertyRow kLabel[] = {
    {u"Заголовок", kText},
    {u"Шрифт", kFont},
    {u"ЦветФона", kColor},
    {u"ЦветТекста", kColor},
    {u"ПрозрачныйФон", kBoolean},
    {u"Рамка", kFrame},
    {u"Картинка", kPicture},
    {u"ГоризонтальноеПоложение", kEnum, u"ГоризонтальноеПоложение"},
    {u"ВертикальноеПоложение", kEnum, u"ВертикальноеПоложение"},
    {u"ПоложениеКартинкиНадписи", kEnum, u"ПоложениеКартинкиНадписи"},
    {u"Данные", kText},
    {u"Гиперссылка", kBoolean},
};

constexpr PropertyRow kPictureField[] = {
    {u"Картинка", kPicture},
    {u"ПрозрачныйФон", kBoolean},
    {u"Масштабировать", kBoolean},
    {u"Гиперссылка", kBoolean},
    {u"ЦветФона", kColor},
    {u"Рамка", kFrame},
    {u"РазмерКартинки", kEnum, u"РазмерКартинки"},
    {u"ТекстНевыбраннойКартинки", kText},
    {u"Данные", kText},
};

constexpr PropertyRow kIndicator[] = {
    {u"Значение", kNumber},
    {u"ОтображатьПроценты", kBoolean},
    {u"Ориентация", kEnum, u"Ориентация"},
    {u"СтильОтображения", kEnum, u"РежимСглаживанияИндикатора"},
    {u"ЦветРамки", kColor},
    {u"ЦветФона", kColor},
    {u"Шрифт", kFont},
    {u"ПрозрачныйФон", kBoolean},
    {u"Рамка", kFrame},
};

constexpr PropertyRow kTableField[] = {
    {u"Данные", kText},
    {u"Колонки", kColumns},
    {u"ЦветФонаПоля", kColor},
    {u"ЦветТекстаПоля", kColor},
    {u"Шрифт", kFont},
    {u"ЦветФонаШапки", kColor},
    {u"ЦветТекстаШапки", kColor},
    {u"ЦветФонаВыделения", kColor},
    {u"ЦветТекстаВыделения", kColor},
    {u"ШрифтШапки", kFont},
    {u"ТекущаяСтрока", kAny},
    {u"Рамка", kFrame},
    {u"ЦветРамки", kColor},
    {u"ЧередованиеЦветовСтрок", kBoolean},
    {u"ЦветФонаЧередованияСтрок", kColor},
    {u"ГоризонтальнаяПолосаПрокрутки", kEnum, u"ИспользованиеПолосыПрокрутки"},
    {u"ВертикальнаяПолосаПрокрутки", kEnum, u"ИспользованиеПолосыПрокрутки"},
    {u"ВертикальныеЛинии", kBoolean},
    {u"ИзменятьНастройкуКолонок", kBoolean},
    {u"ИзменятьПозициюКолонок", kBoolean},
    {u"ИзменятьСоставСтрок", kBoolean},
    {u"РежимВыделенияСтроки", kEnum, u"РежимВыделенияСтрокиТабличногоПоля"},
    {u"Значение", kAny},
};

constexpr PropertyRow kInputField[] = {
    {u"Шрифт", kFont},  {u"ЦветФона", kColor},        {u"ЦветТекста", kColor},
    {u"Данные", kText}, {u"ПрозрачныйФон", kBoolean}, {u"Рамка", kFrame},
};

constexpr PropertyRow kSeparator[] = {{u"Ориентация", kEnum, u"Ориентация"}};

constexpr PropertyRow kGroupFrame[] = {
    {u"Заголовок", kText},
    {u"Шрифт", kFont},
    {u"ЦветТекста", kColor},
    {u"ПрозрачныйФон", kBoolean},
};

constexpr PropertyRow kPanel[] = {
    {u"Страницы", kPages},
    {u"ТекущаяСтраница", kAny},
    {u"Картинка", kPicture},
    {u"ЦветФона", kColor},
    {u"РазмерКартинки", kEnum, u"РазмерКартинки"},
};

struct KindRow {
  QStringView name;
  std::span<const PropertyRow> rows;
  int width;  // the size of a new element of the kind
  int height;
};

const KindRow kKinds[] = {
    {u"Надпись", kLabel, 100, 19},          {u"ПолеКартинки", kPictureField, 40, 40},
    {u"Индикатор", kIndicator, 100, 20},    {u"ТабличноеПоле", kTableField, 240, 120},
    {u"ПолеВвода", kInputField, 120, 19},   {u"Разделитель", kSeparator, 6, 40},
    {u"РамкаГруппы", kGroupFrame, 120, 60}, {u"Панель", kPanel, 800, 600},
    {u"КонтекстноеМеню", {}, 0, 0},
};

const KindRow* FindKind(QStringView name) {
  for (const KindRow& kind : kKinds) {
    if (SameText(kind.name, name)) return &kind;
  }
  return nullptr;
}

bool IsName(QStringView name) {
  if (name.isEmpty() || name[0].isDigit()) return false;
  return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
}

// A page of a panel.
class PanelPage final : public Automated<PanelPage>, public Value1C {
 public:
  static const MemberTable<PanelPage>& Members() {
    using Row = Member<PanelPage>;
    static const MemberTable<PanelPage> table{Row::ReadOnly(1, u"Name", u"Имя", &PanelPage::name)};
    return table;
  }
  explicit PanelPage(QString name) : name(std::move(name)) {}
  QString Presentation() const override { return u"СтраницаПанели"_s; }
  QString name;
};

Variant Default(const PropertyRow& row, const KindRow& kind) {
  switch (row.type) {
    case kNumber:
      if (row.name == u"Ширина") return kind.width;
      if (row.name == u"Высота") return kind.height;
      return 0;
    case kBoolean:
      return row.name == u"Видимость" || row.name == u"Доступность" || row.name == u"АвтоКонтекстноеМеню" ||
             row.name == u"ВертикальныеЛинии" || row.name.startsWith(u"Изменять");
    case kText: return QString();
    case kColor:
      return row.name.startsWith(u"ЦветТекста") ? std::make_shared<Color>(0, 0, 0)
                                                : std::make_shared<Color>(240, 240, 240);
    case kFont: {
      auto font = std::make_shared<Font>();
      font->name = u"MS Shell Dlg"_s;
      font->size = 8;
      return font;
    }
    case kFrame:
      return std::make_shared<Frame>(
          Variant(std::make_shared<EnumValue>(u"ТипРамкиЭлементаУправления"_s, u"БезРамки"_s)), 0);
    case kPicture: return std::make_shared<Picture>();
    case kEnum: {
      QStringView value = u"Авто";
      if (row.enumeration == u"ГоризонтальноеПоложение") value = u"Лево";
      if (row.enumeration == u"ВертикальноеПоложение") value = u"Центр";
      if (row.enumeration == u"ПоложениеКартинкиНадписи") value = u"Лево";
      if (row.enumeration == u"РазмерКартинки") value = u"АвтоРазмер";
      if (row.enumeration == u"РежимСглаживанияИндикатора") value = u"Плавный";
      if (row.enumeration == u"ИспользованиеПолосыПрокрутки") value = u"ИспользоватьАвтоматически";
      if (row.enumeration == u"РежимВыделенияСтрокиТабличногоПоля") value = u"Ячейка";
      return std::make_shared<EnumValue>(row.enumeration.toString(), value.toString());
    }
    case kAny: return {};
    case kColumns: return std::make_shared<TableColumns>();
    case kPages: return Array::Make({Variant(std::make_shared<PanelPage>(u"Страница1"_s))});
  }
  return {};
}

// 1C's refusal of a value of the wrong type for the property.
void Check(const PropertyRow& row, const Variant& value) {
  const auto expect = [&](bool ok, QStringView what) {
    if (!ok) Raise(Format(u"Неверный тип значения свойства %s: ожидается %s", row.name, what));
  };
  switch (row.type) {
    case kNumber: return expect(value.IsNumber(), u"число");
    case kBoolean: return expect(value.IsBool(), u"булево");
    case kText: return expect(value.IsText(), u"строка");
    case kColor: return expect(value.As<Color>() != nullptr, u"Цвет");
    case kFont: return expect(value.As<Font>() != nullptr, u"Шрифт");
    case kFrame: return expect(value.As<Frame>() != nullptr, u"Рамка");
    case kPicture: return expect(value.IsEmpty() || value.As<Picture>() != nullptr, u"Картинка");
    // An empty value leaves the platform's own choice.
    case kEnum: return expect(value.IsEmpty() || IsEnumValue(value, row.enumeration), row.enumeration);
    case kAny: return;
    case kColumns:
    case kPages: Raise(Format(u"Свойство %s только для чтения", row.name));
  }
}

constexpr DispId kSetBinding = 1000;
constexpr DispId kSetAction = 1001;
constexpr DispId kName = 1002;

}  // namespace

bool IsElementKind(QStringView name) { return FindKind(name) != nullptr; }

FormElement::FormElement(const QString& kind, const QString& name) : name_(name) {
  const KindRow* row = FindKind(kind);
  if (!row) Raise(Format(u"Неверный тип элемента формы: %s", kind));
  kind_ = row->name.toString();
  for (const PropertyRow& common : kCommon) properties_.emplace_back(&common, Default(common, *row));
  for (const PropertyRow& own : row->rows) properties_.emplace_back(&own, Default(own, *row));
}

int FormElement::RowOf(QStringView name) const {
  for (size_t i = 0; i < properties_.size(); ++i) {
    if (SameText(properties_[i].first->name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::optional<DispId> FormElement::FindMember(QStringView name) {
  if (SameText(name, u"УстановитьПривязку") || SameText(name, u"SetLink")) return kSetBinding;
  if (SameText(name, u"УстановитьДействие") || SameText(name, u"SetAction")) return kSetAction;
  if (SameText(name, u"Имя") || SameText(name, u"Name")) return kName;
  const int row = RowOf(name);
  if (row < 0) return std::nullopt;
  return static_cast<DispId>(row + 1);
}

const Variant& FormElement::Property(QStringView name) const {
  const int row = RowOf(name);
  if (row < 0) Raise(Format(u"Поле объекта не обнаружено (%s)", name));
  return properties_[row].second;
}

void FormElement::SetProperty(QStringView name, const Variant& value) {
  const int row = RowOf(name);
  if (row < 0) Raise(Format(u"Поле объекта не обнаружено (%s)", name));
  Check(*properties_[row].first, value);
  properties_[row].second = value.IsNumber() && properties_[row].first->type == kNumber
                                ? Variant(static_cast<int32_t>(std::lround(value.ToDouble())))
                                : value;
}

CallResult FormElement::DoInvoke(DispId id, InvokeKind kind, Args args) {
  if (id == kSetBinding) {
    if (kind != InvokeKind::kCall) return CallResult::Refused(hr::kMemberNotFound);
    if (args.size() != 3) return CallResult::Refused(hr::kBadParamCount);
    if (!IsEnumValue(args[0], u"ГраницаЭлементаУправления") ||
        !IsEnumValue(args[2], u"ГраницаЭлементаУправления"))
      Raise(u"Неверный тип параметра: ожидается ГраницаЭлементаУправления");
    const auto target = ObjectOf<FormElement>(args[1], u"ЭлементФормы");
    bindings_.push_back({args[0].As<EnumValue>()->Name(), target->Name(), args[2].As<EnumValue>()->Name()});
    return {};
  }
  if (id == kSetAction) {
    if (kind != InvokeKind::kCall) return CallResult::Refused(hr::kMemberNotFound);
    if (args.size() != 2) return CallResult::Refused(hr::kBadParamCount);
    if (!args[0].IsText()) Raise(u"Неверный тип параметра: ожидается строка");
    actions_[args[0].ToText()] = ObjectOf<Action>(args[1], u"Действие")->name;
    return {};
  }
  if (id == kName) {
    if (kind == InvokeKind::kPut) Raise(u"Поле объекта недоступно для записи (Имя)");
    return Variant(name_);
  }
  auto& [row, value] = properties_.at(id - 1);
  if (kind == InvokeKind::kPut) {
    if (args.size() != 1) return CallResult::Refused(hr::kBadParamCount);
    SetProperty(row->name, args[0]);
    return {};
  }
  if (!args.empty()) return CallResult::Refused(hr::kBadParamCount);
  if (row->name == u"ТекущаяСтрока") {
    const auto current = value.As<ValueTableRow>();
    if (current && !current->InTable()) return Variant();
  }
  return value;
}

// ЭлементыФормы

const MemberTable<FormElements>& FormElements::Members() {
  using Row = Member<FormElements>;
  static const MemberTable<FormElements> table{
      // Добавить(type, name, visible): the element, placed on the form.
      Row::Method(1, u"Add", u"Добавить",
                  [](FormElements& self, const Variant& type, const QString& name,
                     const std::optional<bool>& visible, const std::optional<Variant>&) {
                    const auto kind = type.As<Value1C>();
                    if (!kind || kind->TypeName() != u"Тип") Raise(u"Неверный тип параметра: ожидается Тип");
                    const auto element = self.Add(kind->Presentation(), name);
                    if (visible) element->SetProperty(u"Видимость", *visible);
                    return element;
                  }),
      Row::Method(2, u"Find", u"Найти",
                  [](FormElements& self, const QString& name) {
                    const auto element = self.Find(name);
                    return element ? Variant(element) : Variant();
                  }),
      Row::Method(3, u"Delete", u"Удалить",
                  [](FormElements& self, const Variant& element) {
                    const auto item = ObjectOf<FormElement>(element, u"ЭлементФормы");
                    const auto it = std::find(self.items_.begin(), self.items_.end(), item);
                    if (it == self.items_.end()) Raise(u"Элемент не принадлежит коллекции элементов формы");
                    self.items_.erase(it);
                  }),
      Row::Method(4, u"Count", u"Количество",
                  [](FormElements& self) { return static_cast<int>(self.items_.size()); }),
      Row::Method(5, u"Get", u"Получить",
                  [](FormElements& self, int index) {
                    if (index < 0 || size_t(index) >= self.items_.size())
                      Raise(u"Индекс находится за границами диапазона");
                    return self.items_[index];
                  }),
      Row::Method(6, u"IndexOf", u"Индекс",
                  [](FormElements& self, const Variant& element) {
                    const auto item = element.As<FormElement>();
                    const auto it = std::find(self.items_.begin(), self.items_.end(), item);
                    return it == self.items_.end() ? -1 : static_cast<int>(it - self.items_.begin());
                  }),
  };
  return table;
}

std::shared_ptr<FormElement> FormElements::Add(const QString& kind, const QString& name) {
  if (!IsName(name)) Raise(Format(u"Неверное имя элемента формы: '%s'", name));
  if (Find(name)) Raise(Format(u"Элемент формы с именем '%s' уже существует", name));
  auto element = std::make_shared<FormElement>(kind, name);
  items_.push_back(element);
  return element;
}

std::shared_ptr<FormElement> FormElements::Find(QStringView name) const {
  for (const auto& item : items_) {
    if (SameText(item->Name(), name)) return item;
  }
  return nullptr;
}

std::optional<int> FormElements::FindKey(QStringView name) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (SameText(items_[i]->Name(), name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::unique_ptr<Enumerator> FormElements::NewEnum() {
  return EnumerateItems(VariantArray(items_.begin(), items_.end()));
}

// Колонки

namespace {

// A value of that system enumeration, or the refusal of 1C.
Variant Enumerated(const Variant& value, QStringView enumeration) {
  if (!IsEnumValue(value, enumeration))
    Raise(Format(u"Неверный тип значения свойства: ожидается %s", enumeration));
  return value;
}

}  // namespace

const MemberTable<TableColumn>& TableColumn::Members() {
  using Row = Member<TableColumn>;
  static const MemberTable<TableColumn> table{
      Row::ReadOnly(1, u"Name", u"Имя", &TableColumn::name),
      Row::Property(2, u"HeaderText", u"ТекстШапки", &TableColumn::title),
      Row::Property(3, u"Width", u"Ширина", &TableColumn::width),
      Row::Property(4, u"Enabled", u"Доступность", &TableColumn::enabled),
      Row::Property(5, u"Visible", u"Видимость", &TableColumn::visible),
      Row::Property(6, u"Data", u"Данные", &TableColumn::data),
      Row::Property(7, u"Format", u"Формат", &TableColumn::format),
      Row::Property(8, u"AutoCellHeight", u"АвтоВысотаЯчейки", &TableColumn::auto_height),
      Row::Property(9, u"CellHeight", u"ВысотаЯчейки", &TableColumn::cell_height),
      Row::Property(
          10, u"Location", u"Положение", [](TableColumn& self) { return self.location; },
          [](TableColumn& self, const Variant& value) {
            self.location = Enumerated(value, u"ПоложениеКолонки");
          }),
      Row::Property(
          11, u"HorizontalAlignInColumn", u"ГоризонтальноеПоложениеВКолонке",
          [](TableColumn& self) { return self.align; },
          [](TableColumn& self, const Variant& value) {
            self.align = Enumerated(value, u"ГоризонтальноеПоложение");
          }),
      Row::Property(
          12, u"HorizontalAlignInHeader", u"ГоризонтальноеПоложениеВШапке",
          [](TableColumn& self) { return self.header_align; },
          [](TableColumn& self, const Variant& value) {
            self.header_align = Enumerated(value, u"ГоризонтальноеПоложение");
          }),
  };
  return table;
}

const MemberTable<TableColumns>& TableColumns::Members() {
  using Row = Member<TableColumns>;
  static const MemberTable<TableColumns> table{
      Row::Method(1, u"Add", u"Добавить",
                  [](TableColumns& self, const QString& name, const std::optional<QString>& title) {
                    if (!IsName(name)) Raise(Format(u"Неверное имя колонки: '%s'", name));
                    if (self.FindKey(name)) Raise(Format(u"Колонка с именем '%s' уже существует", name));
                    auto column = std::make_shared<TableColumn>(name);
                    column->title = title.value_or(QString());
                    self.items_.push_back(column);
                    return column;
                  }),
      Row::Method(2, u"Find", u"Найти",
                  [](TableColumns& self, const QString& name) {
                    const auto at = self.FindKey(name);
                    return at ? Variant(self.items_[*at]) : Variant();
                  }),
      Row::Method(3, u"Clear", u"Очистить", [](TableColumns& self) { self.items_.clear(); }),
      Row::Method(4, u"Count", u"Количество",
                  [](TableColumns& self) { return static_cast<int>(self.items_.size()); }),
      Row::Method(5, u"Get", u"Получить",
                  [](TableColumns& self, int index) {
                    if (index < 0 || size_t(index) >= self.items_.size())
                      Raise(u"Индекс находится за границами диапазона");
                    return self.items_[index];
                  }),
  };
  return table;
}

std::optional<int> TableColumns::FindKey(QStringView name) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (SameText(items_[i]->name, name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::unique_ptr<Enumerator> TableColumns::NewEnum() {
  return EnumerateItems(VariantArray(items_.begin(), items_.end()));
}

}  // namespace tillon::onec
