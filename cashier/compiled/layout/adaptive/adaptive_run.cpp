#include "cashier/compiled/layout/adaptive/adaptive_run.h"

#include "cashier/compiled/layout/adaptive/layout_routines.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::adaptive {
namespace {

struct EnumerationRow {
  Value Run::*structure;
  QStringView enumeration;
  std::initializer_list<QStringView> keys;
};

const EnumerationRow kEnumerations[] = {
    {&Run::frame_types,
     u"типрамкиэлементауправления",
     {u"БезРамки", u"Вдавленная", u"Выпуклая", u"Двойная", u"ДвойноеПодчеркивание", u"Одинарная",
      u"Подчеркивание", u"Скругленная", u"ЧертаСверху"}},
    {&Run::column_places, u"положениеколонки", {u"ВТойЖеКолонке", u"НаСледующейСтроке", u"НоваяКолонка"}},
    {&Run::picture_sizes,
     u"размеркартинки",
     {u"АвтоРазмер", u"Пропорционально", u"Растянуть", u"РеальныйРазмер", u"Черепица"}},
    {&Run::horizontal, u"горизонтальноеположение", {u"Авто", u"Лево", u"ПоШирине", u"Право", u"Центр"}},
    {&Run::vertical, u"вертикальноеположение", {u"Верх", u"Низ", u"Центр"}},
    {&Run::orientations, u"ориентация", {u"Авто", u"Вертикально", u"Горизонтально"}},
    {&Run::smoothing_modes,
     u"режимсглаживанияиндикатора",
     {u"Плавный", u"Прерывистый", u"ПрерывистыйНаклонный"}},
};

}  // namespace

void Run::BuildEnumerations() {
  for (const EnumerationRow& row : kEnumerations) {
    const Value structure = NewObject(u"структура");
    const Value enumeration = PlatformEnum(row.enumeration);
    for (const QStringView key : row.keys)
      structure.Call(u"вставить", key, enumeration.Get(key.toString().toLower()));
    this->*row.structure = structure;
  }
}

void Run::TakeRow(const Value& stored_row) {
  row = stored_row;
  row_name = GenString(row.Get(u"имя"));
  caption = GenString(row.Get(u"наименование"));
  composition = GenString(row.Get(u"состав"));
  parameters = row.Get(u"параметры");
  width = GenToInteger(row.Get(u"ширина"));
  height = GenToInteger(row.Get(u"высота"));
  left = std::max(GenToInteger(row.Get(u"лево")), 0);
  top = std::max(GenToInteger(row.Get(u"верх")), 0);
}

std::optional<Value> Run::Stored(QStringView key) const {
  Value value;
  if (!GenToBoolean(parameters.Call(u"свойство", key, ByRef(value)))) return std::nullopt;
  return value;
}

QString Run::StoredText(QStringView key, const QString& otherwise) const {
  const std::optional<Value> value = Stored(key);
  return value ? GenString(*value) : otherwise;
}

bool Run::StoredBoolean(QStringView key, bool otherwise) const {
  const std::optional<Value> value = Stored(key);
  return value ? GenToBoolean(*value) : otherwise;
}

Value Run::StoredValue(QStringView key, const Value& otherwise) const {
  return Stored(key).value_or(otherwise);
}

Value Lookup(const Value& structure, const QString& text) { return GenGetItem(structure, text); }

void LogStoredDataError(const QString& text) {
  WriteLayoutLog(u"Ошибка чтения параметров из регистра. " + text, LogLevel::kError);
}

FrameSetting ReadFrame(const Run& run, QStringView type_key, QStringView thickness_key) {
  FrameSetting frame{u"Одинарная"_s, 0};
  if (const std::optional<Value> type = run.Stored(type_key)) {
    frame.type = GenString(*type);
    if (Lookup(run.frame_types, frame.type).IsEmpty()) {
      LogStoredDataError(u"Не удалось прочитать параметр «" + type_key.toString() + u"» элемента «" +
                         run.element_name + u"»!");
      frame.type = u"Одинарная"_s;
    }
  }
  const bool frameless = frame.type == u"БезРамки";
  if (const std::optional<Value> thickness = run.Stored(thickness_key)) {
    frame.thickness = общчисло_инт(*thickness);
    if (frameless) {
      frame.thickness = 0;
    } else if (frame.thickness <= 0) {
      frame = {u"БезРамки"_s, 0};
    } else if (frame.thickness > 5) {
      frame.thickness = 5;
    }
  } else {
    frame.thickness = frameless ? 0 : 1;
  }
  return frame;
}

Value NewFrame(const Run& run, const FrameSetting& frame) {
  if (frame.type == u"БезРамки") return NewObject(u"рамка", Lookup(run.frame_types, u"БезРамки"_s));
  return NewObject(u"рамка", Lookup(run.frame_types, frame.type), frame.thickness);
}

int32_t MainSize(int32_t stored) { return stored > 20 ? stored : 20; }

void RecordDesign(const Run& run, const Value& element, const Value& effective) {
  const Value record = run.form.Get(u"дереворазмещенныхэлементов").Get(u"строки").Call(u"добавить");
  record.Set(u"имя", element.Get(u"имя"));
  record.Set(u"наименование", run.caption);
  record.Set(u"параметры", effective);
}

}  // namespace tillon::cashier::adaptive
