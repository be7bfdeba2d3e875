// The elements of an ordinary 1C form: the collection ЭлементыФормы, its elements by kind (Надпись,
// ПолеКартинки, Индикатор, ТабличноеПоле with its columns, ПолеВвода, Разделитель, РамкаГруппы,
// Панель with its pages, КонтекстноеМеню), their properties and their bindings.
//
// Strict as 1C: an element has only the properties of its kind, a property takes only a value of
// its type (a number for a position, a Цвет for a colour ...), a second element of a name already
// on the form is refused, and deleting an element that is not on the form raises.
#pragma once

#include "stands/onec/form_values.h"

namespace tillon::onec {

// One element. Its properties are rows of its kind; a new element holds the kind's defaults.
class FormElement final : public Dispatch, public Value1C {
 public:
  // A binding made by УстановитьПривязку: this element's `border` follows `target`'s `target_border`.
  struct Binding {
    QString border;
    QString target;
    QString target_border;
  };

  // Raises for a kind the stand does not know.
  FormElement(const QString& kind, const QString& name);

  std::optional<DispId> FindMember(QStringView name) override;
  QString Presentation() const override { return kind_; }
  std::unique_ptr<Enumerator> NewEnum() override { return nullptr; }

  const QString& Kind() const { return kind_; }
  const QString& Name() const { return name_; }
  // The property of that name, blind to case; raises for one the kind lacks.
  const Variant& Property(QStringView name) const;
  // Raises as a put from 1C would.
  void SetProperty(QStringView name, const Variant& value);
  int Number(QStringView name) const { return static_cast<int>(Property(name).ToDouble()); }
  const std::vector<Binding>& Bindings() const { return bindings_; }
  // The actions set by УстановитьДействие, by event.
  const std::map<QString, QString>& Actions() const { return actions_; }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override;

 private:
  int RowOf(QStringView name) const;

  QString kind_;
  QString name_;
  // The rows of the kind and their values, in the same order.
  std::vector<std::pair<const struct PropertyRow*, Variant>> properties_;
  std::vector<Binding> bindings_;
  std::map<QString, QString> actions_;
};

// ЭлементыФормы: the form's elements in the order they were added; each also a property of its name.
class FormElements final : public KeyedObject<FormElements>, public Value1C {
 public:
  static const MemberTable<FormElements>& Members();
  QString Presentation() const override { return u"ЭлементыФормы"_s; }
  std::unique_ptr<Enumerator> NewEnum() override;

  // Raises for a name already on the form or one that is no name.
  std::shared_ptr<FormElement> Add(const QString& kind, const QString& name);
  std::shared_ptr<FormElement> Find(QStringView name) const;
  const std::vector<std::shared_ptr<FormElement>>& Items() const { return items_; }

 private:
  std::optional<int> FindKey(QStringView name) override;
  QString KeyName(int key) override { return items_[key]->Name(); }
  Variant GetKey(int key) override { return Variant(items_[key]); }
  void SetKey(int, const Variant&) override { Raise(u"Поле объекта недоступно для записи"); }

  std::vector<std::shared_ptr<FormElement>> items_;
};

// A column of a table field.
class TableColumn final : public Automated<TableColumn>, public Value1C {
 public:
  static const MemberTable<TableColumn>& Members();
  explicit TableColumn(QString name) : name(std::move(name)) {}
  QString Presentation() const override { return u"КолонкаТабличногоПоля"_s; }

  QString name;
  QString title;
  int width = 0;
  bool enabled = true;
  bool visible = true;
  QString data;
  QString format;
  bool auto_height = false;
  int cell_height = 1;
  Variant location = std::make_shared<EnumValue>(u"ПоложениеКолонки"_s, u"НоваяКолонка"_s);
  Variant align = std::make_shared<EnumValue>(u"ГоризонтальноеПоложение"_s, u"Лево"_s);
  Variant header_align = std::make_shared<EnumValue>(u"ГоризонтальноеПоложение"_s, u"Лево"_s);
};

// Колонки of a table field; each column also a property of its name.
class TableColumns final : public KeyedObject<TableColumns>, public Value1C {
 public:
  static const MemberTable<TableColumns>& Members();
  QString Presentation() const override { return u"КолонкиТабличногоПоля"_s; }
  std::unique_ptr<Enumerator> NewEnum() override;
  const std::vector<std::shared_ptr<TableColumn>>& Items() const { return items_; }

 private:
  std::optional<int> FindKey(QStringView name) override;
  QString KeyName(int key) override { return items_[key]->name; }
  Variant GetKey(int key) override { return Variant(items_[key]); }
  void SetKey(int, const Variant&) override { Raise(u"Поле объекта недоступно для записи"); }

  std::vector<std::shared_ptr<TableColumn>> items_;
};

// The type of a form element that ПолучитьТипПоИмени gives: whether the stand makes elements of it.
bool IsElementKind(QStringView name);

}  // namespace tillon::onec
