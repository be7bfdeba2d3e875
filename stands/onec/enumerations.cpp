/*
 * Provides 1C's system enumerations by name and the checks on values taken from them. One table of
 * names serves both ways to a value: a script reads a member of an Enumeration object, and C++
 * code calls EnumerationValue. Each way makes a new EnumValue, so values are compared by their
 * names and not by identity.
 */
#include "stands/onec/enumerations.h"

#include "platform/core/text.h"

namespace tillon::onec {
namespace {

// Finds the value names of an enumeration, or raises for one not in the table. The reference
// points into a static map and stays valid after the call. A new enumeration needs only a row
// here.
const QStringList& NamesOf(QStringView enumeration) {
  static const std::map<QString, QStringList> kEnumerations = {
      {u"КодировкаТекста"_s, {u"ANSI"_s, u"OEM"_s, u"UTF8"_s, u"UTF16"_s, u"Системная"_s}},
      {u"РежимДиалогаВопрос"_s,
       {u"ДаНет"_s, u"ДаНетОтмена"_s, u"ОК"_s, u"ОКОтмена"_s, u"ПовторитьОтмена"_s,
        u"ПрерватьПовторитьПропустить"_s}},
      {u"ТипУзлаXML"_s,
       {u"НачалоЭлемента"_s, u"КонецЭлемента"_s, u"Текст"_s, u"Комментарий"_s, u"ИнструкцияОбработки"_s,
        u"СекцияCDATA"_s, u"ОпределениеТипаДокумента"_s, u"Атрибут"_s, u"Ничего"_s}},
      {u"КодВозвратаДиалога"_s,
       {u"Да"_s, u"Нет"_s, u"ОК"_s, u"Отмена"_s, u"Повторить"_s, u"Прервать"_s, u"Пропустить"_s,
        u"Таймаут"_s}},
      // Those of an ordinary form's elements.
      {u"ТипРамкиЭлементаУправления"_s,
       {u"БезРамки"_s, u"Вдавленная"_s, u"Выпуклая"_s, u"Двойная"_s, u"ДвойноеПодчеркивание"_s,
        u"Одинарная"_s, u"Подчеркивание"_s, u"Скругленная"_s, u"ЧертаСверху"_s}},
      {u"ГраницаЭлементаУправления"_s, {u"Лево"_s, u"Право"_s, u"Верх"_s, u"Низ"_s, u"Центр"_s}},
      {u"Ориентация"_s, {u"Авто"_s, u"Вертикально"_s, u"Горизонтально"_s}},
      {u"ГоризонтальноеПоложение"_s, {u"Авто"_s, u"Лево"_s, u"ПоШирине"_s, u"Центр"_s, u"Право"_s}},
      {u"ВертикальноеПоложение"_s, {u"Авто"_s, u"Верх"_s, u"Центр"_s, u"Низ"_s}},
      {u"ПоложениеКартинкиНадписи"_s, {u"Нет"_s, u"Лево"_s, u"Право"_s, u"Верх"_s, u"Низ"_s, u"За"_s}},
      {u"РазмерКартинки"_s,
       {u"АвтоРазмер"_s, u"Пропорционально"_s, u"Растянуть"_s, u"РеальныйРазмер"_s, u"Черепица"_s}},
      {u"РежимСглаживанияИндикатора"_s, {u"Плавный"_s, u"Прерывистый"_s, u"ПрерывистыйНаклонный"_s}},
      {u"ПоложениеКолонки"_s, {u"ВТойЖеКолонке"_s, u"НаСледующейСтроке"_s, u"НоваяКолонка"_s}},
      {u"ИспользованиеПолосыПрокрутки"_s,
       {u"Использовать"_s, u"НеИспользовать"_s, u"ИспользоватьАвтоматически"_s}},
      {u"РежимВыделенияСтрокиТабличногоПоля"_s, {u"Ячейка"_s, u"Строка"_s}},
  };
  // Goes through the whole map because names are matched by SameText, while the map's own find
  // would compare them exactly.
  for (const auto& [name, values] : kEnumerations)
    if (SameText(name, enumeration)) return values;
  Raise(Format(u"Неизвестное системное перечисление: %s", enumeration));
}

class Enumeration final : public Dispatch, public Value1C {
 public:
  // An unknown name raises here, at construction. values_ is looked up by name_, so name_ must
  // stay declared before it.
  explicit Enumeration(QString name) : name_(std::move(name)), values_(NamesOf(name_)) {}
  // Ids are places in the list counted from 1: for Ориентация, Авто is 1, Вертикально 2 and
  // Горизонтально 3. DoInvoke takes the 1 off again, so both must change together.
  std::optional<DispId> FindMember(QStringView name) override {
    for (qsizetype i = 0; i < values_.size(); ++i)
      if (SameText(values_[i], name)) return static_cast<DispId>(i + 1);
    return std::nullopt;
  }
  QString Presentation() const override { return u"Перечисление" + name_; }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    // The values are read-only and take no arguments.
    if (kind == InvokeKind::kPut) return CallResult::Refused(hr::kMemberNotFound);
    if (!args.empty()) return CallResult::Refused(hr::kBadParamCount);
    // The id is used as an index without a range check, so it has to be one that FindMember gave.
    return Variant(std::make_shared<EnumValue>(name_, values_[id - 1]));
  }

 private:
  QString name_;
  QStringList values_;
};

}  // namespace

// A value of another type gives a null pointer and is unequal. Both names must match, as the same
// value name occurs in several enumerations: Авто is in Ориентация and in ГоризонтальноеПоложение.
bool EnumValue::SameAs(const Variant& other) const {
  const auto value = other.As<EnumValue>();
  return value && value->enumeration_ == enumeration_ && value->name_ == name_;
}

Variant NewEnumeration(QStringView name) { return std::make_shared<Enumeration>(name.toString()); }

Variant EnumerationValue(QStringView enumeration, QStringView name) {
  // The value takes its spelling from the table and not from the caller.
  for (const QString& value : NamesOf(enumeration))
    if (SameText(value, name)) return std::make_shared<EnumValue>(enumeration.toString(), value);
  Raise(Format(u"Значение %s не найдено в перечислении %s", name, enumeration));
}

// Checks an argument that must belong to the given enumeration. A value of another type or of
// another enumeration raises, so the pointer returned is never null.
std::shared_ptr<EnumValue> EnumerationArgument(const Variant& value, QStringView enumeration) {
  const auto enum_value = value.As<EnumValue>();
  if (!enum_value || !SameText(enum_value->Enumeration(), enumeration))
    Raise(Format(u"Неверный тип параметра: ожидается %s", enumeration));
  return enum_value;
}

}  // namespace tillon::onec
