/*
 * Keeps a 1C value table in memory: a list of columns, and rows whose values stand in the order of
 * those columns. The table owns both, while rows and the column list point back to it weakly, so a
 * script that holds a row does not keep the table alive. Every change of the columns must change
 * the values of every row at the same index, and every change of the rows' order must be followed
 * by Renumber, since a row stores its own place. Calls from scripts come in through the member
 * tables, which turn names, indexes and objects into checked places before they touch the data.
 */
#include "stands/onec/value_table.h"

#include "platform/core/text.h"

namespace tillon::onec {
namespace {

[[noreturn]] void RaiseNoColumn(QStringView name) { Raise(Format(u"Колонка не найдена: '%s'", name)); }

// Names are trimmed and empty parts dropped: "Код, ,Сумма" gives two names, and an empty text
// gives none, which callers can take as "no list given".
QStringList ColumnNames(const QString& list) {
  QStringList names;
  for (const QString& name : list.split(u',')) {
    if (!Trim(name).isEmpty()) names.append(Trim(name));
  }
  return names;
}

}  // namespace

const MemberTable<ValueTableColumn>& ValueTableColumn::Members() {
  using Row = Member<ValueTableColumn>;
  static const MemberTable<ValueTableColumn> table{
      Row::ReadOnly(1, u"Name", u"Имя", &ValueTableColumn::name),
      Row::Property(2, u"Title", u"Заголовок", &ValueTableColumn::title),
  };
  return table;
}

const MemberTable<ValueTableColumns>& ValueTableColumns::Members() {
  using Row = Member<ValueTableColumns>;
  static const MemberTable<ValueTableColumns> table{
      Row::Method(1, u"Add", u"Добавить",
                  [](ValueTableColumns& self, const QString& name, const std::optional<Variant>& type,
                     const std::optional<QString>& title, const std::optional<Variant>&) {
                    // A column of one simple type, described by Новый ОписаниеТипов (a structure of
                    // the one key Типы), starts its rows with that type's empty value.
                    Variant blank;
                    // A description with any other number of keys, or a type text other than the
                    // four below, leaves the new column's starting value empty.
                    if (type && type->As<Structure>() && type->As<Structure>()->Count() == 1) {
                      const QString kind = type->Get(u"Типы").ToText();
                      if (kind == u"Строка") blank = QString();
                      if (kind == u"Число") blank = 0;
                      if (kind == u"Булево") blank = false;
                      if (kind == u"Дата") blank = DateTime::Make(1, 1, 1);
                    }
                    self.Table()->AddColumn(name, title.value_or(QString()), blank);
                    // AddColumn raises on a duplicate name, so the last column is the one just
                    // added.
                    return self.Table()->columns_.back();
                  }),
      Row::Method(2, u"Find", u"Найти",
                  [](ValueTableColumns& self, const QString& name) {
                    const auto at = self.Table()->ColumnIndex(name);
                    // An unknown name is an answer here, an empty value, whereas ColumnPlace
                    // raises on it.
                    return at ? Variant(self.Table()->columns_[*at]) : Variant();
                  }),
      Row::Method(3, u"IndexOf", u"Индекс",
                  [](ValueTableColumns& self, const Variant& column) {
                    const auto& columns = self.Table()->columns_;
                    // Compared by identity. A value that is no column becomes a null pointer,
                    // which matches nothing and ends as -1.
                    const auto it = std::find(columns.begin(), columns.end(), column.As<ValueTableColumn>());
                    return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
                  }),
      Row::Method(4, u"Count", u"Количество",
                  [](ValueTableColumns& self) { return static_cast<int>(self.Table()->columns_.size()); }),
      Row::Method(5, u"Get", u"Получить",
                  [](ValueTableColumns& self, int index) {
                    if (index < 0 || size_t(index) >= self.Table()->columns_.size())
                      Raise(u"Индекс находится за границами диапазона");
                    return self.Table()->columns_[index];
                  }),
      Row::Method(7, u"Clear", u"Очистить",
                  [](ValueTableColumns& self) {
                    const auto table = self.Table();
                    table->columns_.clear();
                    // The rows stay, with no values, so the table keeps its row count.
                    for (const auto& row : table->rows_) row->values_.clear();
                  }),
      Row::Method(6, u"Delete", u"Удалить",
                  [](ValueTableColumns& self, const Variant& column) {
                    // Found before anything is erased, so an unknown column raises with the table
                    // unchanged. The column and each row's value then go at the same index, which
                    // keeps the rest in line.
                    const int at = self.Table()->ColumnPlace(column);
                    self.Table()->columns_.erase(self.Table()->columns_.begin() + at);
                    for (const auto& row : self.Table()->rows_) row->values_.erase(row->values_.begin() + at);
                  }),
  };
  return table;
}

// The returned pointer keeps the table alive while the caller uses it. A column list held longer
// than its table raises here.
std::shared_ptr<ValueTable> ValueTableColumns::Table() const {
  auto table = table_.lock();
  if (!table) Raise(u"Таблица значений удалена");
  return table;
}

std::unique_ptr<Enumerator> ValueTableColumns::NewEnum() {
  const auto table = Table();
  // The enumeration gets an array of its own, so adding or deleting columns inside the loop does
  // not disturb it.
  return EnumerateItems(VariantArray(table->columns_.begin(), table->columns_.end()));
}

const MemberTable<ValueTableRow>& ValueTableRow::Members() {
  using Row = Member<ValueTableRow>;
  static const MemberTable<ValueTableRow> table{
      Row::Method(1, u"Owner", u"Владелец",
                  [](ValueTableRow& self) { return Variant(ObjectPtr(self.owner_.lock())); }),
      Row::Method(2, u"Get", u"Получить",
                  [](ValueTableRow& self, const Variant& index) { return self.At(index); }),
      Row::Method(
          3, u"Set", u"Установить",
          [](ValueTableRow& self, const Variant& index, const Variant& value) { self.At(index) = value; }),
  };
  return table;
}

// Looks the name up through the owner. A detached row therefore finds no name and raises, although
// its values can still be reached by index through At. The reference holds until the row's values
// are added to or erased.
Variant& ValueTableRow::operator[](QStringView column) {
  const auto at = FindKey(column);
  if (!at) RaiseNoColumn(column);
  return values_[*at];
}

std::optional<int> ValueTableRow::FindKey(QStringView name) {
  const auto table = owner_.lock();
  // With no table there are no keys, and the base class goes on to the fixed members such as
  // Владелец.
  if (!table) return std::nullopt;
  return table->ColumnIndex(name);
}

QString ValueTableRow::KeyName(int key) {
  const auto table = owner_.lock();
  return table ? table->columns_[key]->name : QString();
}

Variant& ValueTableRow::At(const Variant& index) {
  const int i = index.To<int32_t>();
  if (i < 0 || size_t(i) >= values_.size()) Raise(u"Индекс находится за границами диапазона");
  return values_[i];
}

const MemberTable<ValueTable>& ValueTable::Members() {
  using Row = Member<ValueTable>;
  // Shared by Скопировать and Выгрузить. The columns are settled first, then each row is tested
  // against the filter and its chosen values are copied into a new row of the new table.
  static constexpr auto copy_rows = [](ValueTable& self, const std::optional<Variant>& filter,
                                       const std::optional<QString>& columns) {
    const auto copy = ValueTable::Make();
    std::vector<int> kept;
    for (const QString& name : ColumnNames(columns.value_or(QString())))
      kept.push_back(self.ColumnPlace(name));
    // No names, whether the list was left out or empty, means every column in the table's order.
    // Otherwise the copy takes the order of the list.
    if (kept.empty())
      for (int i = 0; i < static_cast<int>(self.columns_.size()); ++i) kept.push_back(i);
    for (const int at : kept) copy->AddColumn(self.columns_[at]->name, self.columns_[at]->title);
    // A filter left out or empty lets every row through; anything else that is no structure
    // raises.
    const auto structure = filter && !filter->IsEmpty() ? ObjectOf<Structure>(*filter, u"Структура")
                                                        : std::shared_ptr<Structure>();
    for (const auto& row : self.rows_) {
      bool agrees = true;
      if (structure) {
        for (const Variant& item : Variant(structure))
          if (!SameValue((*row)[item.Get(u"Ключ").ToText()], item.Get(u"Значение"))) agrees = false;
      }
      if (!agrees) continue;
      const auto added = copy->AddRow();
      // AddRow has already given the new row one value for each kept column, so index i exists.
      // For "Сумма" out of Код, Сумма, kept is {1} and value 1 goes to place 0.
      for (size_t i = 0; i < kept.size(); ++i) added->values_[i] = row->values_[kept[i]];
    }
    return copy;
  };
  static const MemberTable<ValueTable> table{
      Row::ReadOnly(1, u"Columns", u"Колонки", [](ValueTable& self) { return self.column_list_; }),
      Row::Method(2, u"Add", u"Добавить", [](ValueTable& self) { return self.AddRow(); }),
      Row::Method(3, u"Insert", u"Вставить",
                  [](ValueTable& self, int place) {
                    // A place equal to the count is allowed and appends; InsertRow itself does not
                    // check.
                    if (place < 0 || place > self.Count()) Raise(u"Индекс находится за границами диапазона");
                    return self.InsertRow(place);
                  }),
      Row::Method(4, u"Count", u"Количество", [](ValueTable& self) { return self.Count(); }),
      Row::Method(5, u"Get", u"Получить",
                  [](ValueTable& self, const Variant& index) { return self.rows_[self.RowPlace(index)]; }),
      Row::Method(6, u"IndexOf", u"Индекс",
                  [](ValueTable& self, const Variant& row) {
                    return self.IndexOf(*ObjectOf<ValueTableRow>(row, u"СтрокаТаблицыЗначений"));
                  }),
      Row::Method(
          7, u"Delete", u"Удалить",
          [](ValueTable& self, const Variant& row_or_index) { self.DeleteRow(self.RowPlace(row_or_index)); }),
      Row::Method(8, u"Clear", u"Очистить",
                  [](ValueTable& self) {
                    // Scripts may still hold these rows. Without an owner they answer -1 to Индекс
                    // instead of a place they no longer have.
                    for (const auto& row : self.rows_) row->owner_.reset();
                    self.rows_.clear();
                  }),
      Row::Method(9, u"Find", u"Найти",
                  [](ValueTable& self, const Variant& value, const std::optional<QString>& columns) {
                    QStringList names = ColumnNames(columns.value_or(QString()));
                    if (names.isEmpty()) {
                      for (const auto& column : self.columns_) names.append(column->name);
                    }
                    // Goes row by row, and inside a row by the names in their order: the first row
                    // with the value in any of the columns wins, even if a later row has it in the
                    // first column.
                    for (const auto& row : self.rows_) {
                      for (const QString& name : names) {
                        if (SameValue((*row)[name], value)) return Variant(row);
                      }
                    }
                    return Variant();
                  }),
      Row::Method(10, u"FindRows", u"НайтиСтроки",
                  [](ValueTable& self, const Variant& filter) {
                    const auto structure = ObjectOf<Structure>(filter, u"Структура");
                    VariantArray found;
                    for (const auto& row : self.rows_) {
                      bool all = true;
                      for (const Variant& item : Variant(structure)) {
                        const QString column = item.Get(u"Ключ").ToText();
                        if (!SameValue((*row)[column], item.Get(u"Значение"))) all = false;
                      }
                      // The array holds the table's own rows, so writing to a found row changes
                      // the table. A structure with no keys finds every row.
                      if (all) found.push_back(Variant(row));
                    }
                    return Array::Make(std::move(found));
                  }),
      Row::Method(11, u"Total", u"Итог",
                  [](ValueTable& self, const QString& column) {
                    // Starting from a currency zero makes the total of an empty table 0 and not an
                    // empty value.
                    Variant total = Currency(0);
                    for (const auto& row : self.rows_) {
                      const Variant& value = (*row)[column];
                      if (value.IsNumber()) total = total + value;
                    }
                    return total;
                  }),
      Row::Method(12, u"UnloadColumn", u"ВыгрузитьКолонку",
                  [](ValueTable& self, const Variant& column) {
                    const int at = self.ColumnPlace(column);
                    VariantArray values;
                    for (const auto& row : self.rows_) values.push_back(row->values_[at]);
                    return Array::Make(std::move(values));
                  }),
      // With a filter structure, only the rows that agree with it in each of its keys; with a list
      // of columns, only those columns.
      Row::Method(13, u"Copy", u"Скопировать", copy_rows),
      // The form's collections are the stand's value tables, so their Выгрузить is a copy.
      Row::Method(23, u"Unload", u"Выгрузить", copy_rows),
      Row::Method(22, u"CopyColumns", u"СкопироватьКолонки",
                  [](ValueTable& self) {
                    // Takes the starting values along with names and titles, so rows added to the
                    // copy begin as they would here; the rows are not copied.
                    const auto copy = ValueTable::Make();
                    for (const auto& column : self.columns_)
                      copy->AddColumn(column->name, column->title, column->blank);
                    return copy;
                  }),
      // "Колонка УБЫВ, Другая": by each column in turn, ascending unless УБЫВ; numbers as numbers,
      // anything else by its text. Equal rows keep their order.
      Row::Method(20, u"Sort", u"Сортировать",
                  [](ValueTable& self, const QString& order) {
                    // The whole order is read and checked before any row moves, so a bad word or
                    // an unknown column leaves the table as it was. In a table of Код and Сумма,
                    // "Сумма УБЫВ, Код" becomes (1, true), (0, false).
                    std::vector<std::pair<int, bool>> keys;
                    for (const QString& part : order.split(u',')) {
                      const QStringList words = part.trimmed().split(u' ', Qt::SkipEmptyParts);
                      if (words.isEmpty()) continue;
                      const bool descending = words.size() > 1 && SameText(words[1], u"УБЫВ");
                      if (words.size() > 1 && !descending && !SameText(words[1], u"ВОЗР"))
                        Raise(u"Неверный порядок сортировки: " + part);
                      keys.emplace_back(self.ColumnPlace(words[0]), descending);
                    }
                    const auto less = [&](const auto& a, const auto& b) {
                      for (const auto& [at, descending] : keys) {
                        const Variant& x = a->values_[at];
                        const Variant& y = b->values_[at];
                        int order = 0;
                        // Both must be numbers to be compared as such: 9 comes before 10 as a
                        // number, but after it as text.
                        if (x.IsNumber() && y.IsNumber()) {
                          order = x.ToCurrency() < y.ToCurrency() ? -1
                                                                  : (y.ToCurrency() < x.ToCurrency() ? 1 : 0);
                        } else {
                          order = QString::compare(x.ToText(), y.ToText());
                        }
                        // The first column that differs decides. Equal values go on to the next
                        // key, and rows equal in all keys return false whatever the direction, as
                        // the sort requires of its comparison.
                        if (order != 0) return descending ? order > 0 : order < 0;
                      }
                      return false;
                    };
                    std::stable_sort(self.rows_.begin(), self.rows_.end(), less);
                    // The rows have moved but still carry their old places.
                    self.Renumber(0);
                  }),
      // Rows that agree in the group columns become one, their sum columns added (a value that is
      // no number counts nothing); only those columns stay, in that order.
      Row::Method(14, u"GroupBy", u"Свернуть",
                  [](ValueTable& self, const QString& groups, const std::optional<QString>& sums) {
                    std::vector<int> group_at;
                    std::vector<int> sum_at;
                    for (const QString& name : ColumnNames(groups))
                      group_at.push_back(self.ColumnPlace(name));
                    for (const QString& name : ColumnNames(sums.value_or(QString())))
                      sum_at.push_back(self.ColumnPlace(name));
                    // One entry for each group, in order of first appearance: the group values
                    // first, then the totals, so total i is at group_at.size() + i. Rows (А, 2),
                    // (Б, 5), (А, 3) grouped by the first column and summed by the second fold
                    // into (А, 5), (Б, 5).
                    std::vector<VariantArray> folded;
                    for (const auto& row : self.rows_) {
                      // With no group columns there is nothing to differ in, so all rows fold into
                      // one.
                      auto same = std::find_if(folded.begin(), folded.end(), [&](const VariantArray& f) {
                        for (size_t i = 0; i < group_at.size(); ++i)
                          if (!SameValue(f[i], row->values_[group_at[i]])) return false;
                        return true;
                      });
                      if (same == folded.end()) {
                        VariantArray values;
                        for (const int at : group_at) values.push_back(row->values_[at]);
                        for (size_t i = 0; i < sum_at.size(); ++i) values.push_back(Currency(0));
                        folded.push_back(std::move(values));
                        // push_back may move the entries and invalidate iterators, so the position
                        // is taken again. The new group starts at zero, and the row that opened it
                        // is added below like any other.
                        same = folded.end() - 1;
                      }
                      for (size_t i = 0; i < sum_at.size(); ++i) {
                        const Variant& value = row->values_[sum_at[i]];
                        Variant& total = (*same)[group_at.size() + i];
                        if (value.IsNumber()) total = total + value;
                      }
                    }
                    // Collected while the old column list is still there, because the places refer
                    // to it. The same column objects are reused and keep their titles and starting
                    // values.
                    std::vector<std::shared_ptr<ValueTableColumn>> columns;
                    for (const int at : group_at) columns.push_back(self.columns_[at]);
                    for (const int at : sum_at) columns.push_back(self.columns_[at]);
                    // The old rows are detached, not rewritten: a script that holds one no longer
                    // has a row of this table.
                    for (const auto& row : self.rows_) row->owner_.reset();
                    self.rows_.clear();
                    self.columns_ = std::move(columns);
                    // AddRow needs the new columns in place; the values it starts with are
                    // replaced by the folded ones, which have the same count and order.
                    for (VariantArray& values : folded) self.AddRow()->values_ = std::move(values);
                  }),
      Row::Method(15, u"FillValues", u"ЗаполнитьЗначения",
                  [](ValueTable& self, const Variant& value, const std::optional<QString>& columns) {
                    std::vector<int> at;
                    // With the list left out every column is filled. Names are resolved before the
                    // first write, so an unknown one raises with nothing filled.
                    if (columns) {
                      for (const QString& name : ColumnNames(*columns)) at.push_back(self.ColumnPlace(name));
                    } else {
                      for (size_t i = 0; i < self.columns_.size(); ++i) at.push_back(static_cast<int>(i));
                    }
                    for (const auto& row : self.rows_)
                      for (const int i : at) row->values_[i] = value;
                  }),
  };
  return table;
}

// Two steps, because the column list points back to a table that must already be owned by a shared
// pointer. A table made in another way would have no column list, and InsertRow relies on shared
// ownership too.
std::shared_ptr<ValueTable> ValueTable::Make() {
  auto table = std::make_shared<ValueTable>();
  table->column_list_ = std::make_shared<ValueTableColumns>(table);
  return table;
}

void ValueTable::AddColumn(const QString& name, const QString& title, const Variant& blank) {
  // Checked before anything changes. Names are compared without regard to case, so lookups by name
  // stay unambiguous.
  if (ColumnIndex(name)) Raise(Format(u"Колонка с таким именем уже существует: '%s'", name));
  auto column = std::make_shared<ValueTableColumn>();
  column->name = name;
  column->title = title;
  column->blank = blank;
  columns_.push_back(column);
  // Rows that already exist get the starting value, so each has as many values as there are
  // columns.
  for (const auto& row : rows_) row->values_.push_back(blank);
}

std::optional<int> ValueTable::ColumnIndex(QStringView name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (SameText(columns_[i]->name, name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::shared_ptr<ValueTableRow> ValueTable::AddRow() { return InsertRow(Count()); }

// Expects a place from 0 to the count, which callers make sure of. The row gets its owner, one
// starting value for each column and, through Renumber, its place.
std::shared_ptr<ValueTableRow> ValueTable::InsertRow(int place) {
  auto row = std::make_shared<ValueTableRow>();
  // shared_from_this gives a pointer to a base class, hence the cast.
  row->owner_ = std::dynamic_pointer_cast<ValueTable>(shared_from_this());
  for (const auto& column : columns_) row->values_.push_back(column->blank);
  rows_.insert(rows_.begin() + place, row);
  Renumber(place);
  return row;
}

void ValueTable::DeleteRow(int place) {
  // The owner goes first, while the row can still be reached by its place; a script may hold the
  // row after it is erased.
  rows_[place]->owner_.reset();
  rows_.erase(rows_.begin() + place);
  Renumber(place);
}

// Stored places let IndexOf answer without a search. Rows before the change keep theirs, so
// renumbering starts at the changed place: after deleting row 3 of 10, rows 3 to 8 are written.
void ValueTable::Renumber(size_t from) {
  for (size_t i = from; i < rows_.size(); ++i) rows_[i]->place_ = i;
}

int ValueTable::IndexOf(const ValueTableRow& row) const {
  // The stored place means something only in the row's own table, so the owner is compared first.
  return row.owner_.lock().get() == this ? static_cast<int>(row.place_) : -1;
}

// Turns what a script may pass for a row into a valid index: a row of this table gives its place,
// a row of another table or a deleted one raises, and anything else is read as a number and
// checked against the count.
int ValueTable::RowPlace(const Variant& row_or_index) const {
  if (const auto row = row_or_index.As<ValueTableRow>()) {
    const int at = IndexOf(*row);
    if (at < 0) Raise(u"Строка не принадлежит таблице значений");
    return at;
  }
  const int i = row_or_index.To<int32_t>();
  if (i < 0 || i >= Count()) Raise(u"Индекс находится за границами диапазона");
  return i;
}

// Accepts a column object, a name or an index, tried in that order. Text is always a name, so "1"
// looks for a column called 1, while the number 1 means the second column. Whatever returns is a
// valid index into columns_ and into each row's values.
int ValueTable::ColumnPlace(const Variant& column) const {
  if (const auto object = column.As<ValueTableColumn>()) {
    const auto it = std::find(columns_.begin(), columns_.end(), object);
    if (it == columns_.end()) RaiseNoColumn(object->name);
    return static_cast<int>(it - columns_.begin());
  }
  if (column.IsText()) {
    const auto at = ColumnIndex(column.ToText());
    if (!at) RaiseNoColumn(column.ToText());
    return *at;
  }
  const int i = column.To<int32_t>();
  if (i < 0 || size_t(i) >= columns_.size()) Raise(u"Индекс находится за границами диапазона");
  return i;
}

std::unique_ptr<Enumerator> ValueTable::NewEnum() {
  // Enumerates an array of the rows taken now, so a loop that deletes rows from the table still
  // visits each row it started with.
  return EnumerateItems(VariantArray(rows_.begin(), rows_.end()));
}

}  // namespace tillon::onec
