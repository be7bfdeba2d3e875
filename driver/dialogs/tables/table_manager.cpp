#include "driver/dialogs/tables/table_manager.h"

#include <algorithm>

#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/storage/files.h"

namespace tillon::driver::dialogs {
namespace {

constexpr int kTableNotDefined = 93;
constexpr int kLinkLost = -1;
constexpr QStringView kCaption = u"Драйвер ККТ";

bool IsBlank(QChar c) { return c.unicode() <= u' '; }

QString TrimControls(QString text) {
  qsizetype start = 0, end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.mid(start, end - start);
}

}  // namespace

QString NormalizeName(const QString& name) {
  QString text = TrimControls(name);
  if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) text.truncate(nul);
  text = text.toLower();
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

TTableManager::TTableManager(ITableWriter& driver, QString version)
    : driver_(driver), version_(std::move(version)) {
  formats_.Add(std::make_unique<TCsvPrinterTableFormat>());
  formats_.Add(std::make_unique<TIniPrinterTableFormat>());
}

bool TTableManager::WithProgress(QStringView caption, int max, const std::function<bool()>& body) {
  const bool shown = progress_ && !TestMode;
  if (shown) progress_->StartProgress(caption, max);
  struct Hide {
    TableProgress* progress;
    ~Hide() {
      if (progress) progress->StopProgress();
    }
  } hide{shown ? progress_ : nullptr};
  return body();
}

bool TTableManager::EachSelected(QStringView caption, bool (TTableManager::*each)(TPrinterTable&)) {
  const int steps = GetSelectedStepCount();
  if (steps == 0) return true;
  return WithProgress(caption, steps, [&] {
    for (int i = 0; i < tables_.Count(); ++i) {
      TPrinterTable& table = tables_.Items(i);
      if (table.Selected && !(this->*each)(table)) return false;
    }
    return true;
  });
}

void TTableManager::Step() {
  if (progress_ && !TestMode) progress_->StepProgress();
}

bool TTableManager::CheckStopFlag() {
  if (!progress_ || TestMode || !progress_->StopFlag()) return true;
  const ui::Button answer = ui::Ask({.caption = kCaption.toString(),
                                     .text = u"Прервать выполнение ?"_s,
                                     .icon = ui::Icon::kWarning,
                                     .buttons = {ui::Button::kYes, ui::Button::kNo}});
  if (answer == ui::Button::kYes) return false;
  progress_->ClearStopFlag();
  return true;
}

bool TTableManager::ShowError() {
  const QString text =
      Format(u"%s: (%d) %s", u"Ошибка", driver_.GetResultCode(), driver_.GetResultCodeDescription());
  if (TestMode) throw Error(text);
  return ui::Ask({.caption = kCaption.toString(),
                  .text = text + u"\r\n"_s + u"Продолжить выполнение ?"_s,
                  .icon = ui::Icon::kWarning,
                  .buttons = {ui::Button::kYes, ui::Button::kNo}}) == ui::Button::kYes;
}

void TTableManager::Check(int code) {
  if (code != 0) throw Error(Format(u"(%d) %s", code, driver_.GetResultCodeDescription()));
}

bool TTableManager::ReadTableDefs() {
  tables_.Clear();
  int32_t number = 1;
  while (CheckStopFlag()) {
    driver_.SetTableNumber(number);
    const int32_t result = driver_.GetTableStruct();
    if (result == 0) {
      tables_.Add({.Name = NormalizeName(driver_.GetTableName()),
                   .Number = number,
                   .RowCount = driver_.GetRowNumber(),
                   .FieldCount = driver_.GetFieldNumber()});
      ++number;
    } else if (result == kTableNotDefined) {
      return true;
    } else if (!ShowError()) {
      return false;
    }
  }
  return false;
}

bool TTableManager::ReadFields(TPrinterTable& table) {
  table.Fields().Clear();
  int32_t field = 1, row = 1;
  while (field <= table.Data().FieldCount) {
    if (!CheckStopFlag()) return false;
    driver_.SetRowNumber(row);
    driver_.SetFieldNumber(field);
    driver_.SetTableNumber(table.Data().Number);
    if (driver_.ReadTable() == 0) {
      TField& added = table.Fields().Add({.Table = table.Data().Number,
                                          .Row = row,
                                          .Number = field,
                                          .Name = NormalizeName(driver_.GetFieldName()),
                                          .Size = driver_.GetFieldSize(),
                                          .FieldType = driver_.GetFieldType() ? 1 : 0,
                                          .MinValue = static_cast<uint32_t>(driver_.GetMINValueOfField()),
                                          .MaxValue = static_cast<uint32_t>(driver_.GetMAXValueOfField())});
      added.SetValue(driver_.GetValueOfFieldString());
      if (++row > table.Data().RowCount) {
        row = 1;
        ++field;
      }
    } else if (!ShowError()) {
      Step();
      return false;
    }
    Step();
  }
  return true;
}

bool TTableManager::ReadTable(TPrinterTable& table) {
  return WithProgress(u"Чтение таблицы", table.Data().RowCount * table.Data().FieldCount,
                      [&] { return ReadFields(table); });
}

bool TTableManager::ReadSelected() {
  tables_.Header() = ReadTablesHeader();
  return EachSelected(u"Чтение таблиц", &TTableManager::ReadFields);
}

std::optional<QString> TTableManager::NoWholeNumber(const TField& field) const {
  const TPrinterTable* table = tables_.ItemByNumber(field.Data().Table);
  if (!table) return std::nullopt;
  try {
    table->CheckIntValue(field.Value());
  } catch (const std::exception& error) {
    return ErrorText(error).replace(u"\r\n"_s, u" "_s);
  }
  return std::nullopt;
}

bool TTableManager::WriteFields(TPrinterTable& table) {
  for (int i = 0; i < table.Fields().Count();) {
    if (!CheckStopFlag()) return false;
    const TField& field = table.Fields().Items(i);
    driver_.SetTableNumber(field.Data().Table);
    driver_.SetRowNumber(field.Data().Row);
    driver_.SetFieldNumber(field.Data().Number);
    // A value that could not be read is never taken as equal: the cell is written.
    std::optional<QString> current;
    const int32_t read = driver_.ReadTable();
    if (read == 0) {
      current = driver_.GetValueOfFieldString();
    } else if (read > 0) {
      current =
          Format(u"%s %d %s", u"Ошибка чтения", driver_.GetResultCode(), driver_.GetResultCodeDescription());
    } else if (!ShowError()) {
      return false;
    }
    if (current && *current == field.Value()) {
      Step();
      ++i;
      continue;
    }
    // The register would take the digits a text begins with, none as 0: a value of a field that the
    // register calls a number is written only when it is a whole number, else it is a refused field.
    if (read == 0 && !driver_.GetFieldType()) {
      if (const std::optional<QString> refused = NoWholeNumber(field)) {
        Step();
        report_.Add(
            {field.Data().Table, field.Data().Row, field.Data().Number, *current, field.Value(), *refused});
        ++i;
        continue;
      }
    }
    driver_.SetValueOfFieldString(field.Value());
    const int32_t written = driver_.WriteTable();
    if (written == kLinkLost) {
      if (!ShowError()) return false;
      continue;
    }
    Step();
    if (written != 0) {
      report_.Add({field.Data().Table, field.Data().Row, field.Data().Number, current.value_or(QString()),
                   field.Value(), Format(u"%s (%d)", driver_.GetResultCodeDescription(), written)});
    }
    ++i;
  }
  return true;
}

bool TTableManager::WriteSelected() {
  report_.Clear();
  return EachSelected(u"Запись таблиц", &TTableManager::WriteFields);
}

void TTableManager::ReadField(TField& field) {
  driver_.SetRowNumber(field.Data().Row);
  driver_.SetTableNumber(field.Data().Table);
  driver_.SetFieldNumber(field.Data().Number);
  Check(driver_.ReadTable());
  field.SetValue(TrimControls(driver_.GetValueOfFieldString()));
}

void TTableManager::WriteField(TField& field, const QString& text) {
  // The register would take the digits a text begins with, none as 0: a number field is written
  // only with a whole number, and its range is the register's to check.
  if (field.IsInteger()) {
    if (const TPrinterTable* table = tables_.ItemByNumber(field.Data().Table)) table->CheckIntValue(text);
  }
  driver_.SetRowNumber(field.Data().Row);
  driver_.SetTableNumber(field.Data().Table);
  driver_.SetFieldNumber(field.Data().Number);
  driver_.SetValueOfFieldString(text);
  Check(driver_.WriteTable());
  // The register takes as many characters of a string as its field holds: the cell shows those.
  field.SetValue(field.IsString() && field.Data().Size > 0 ? text.left(field.Data().Size) : text);
}

void TTableManager::InitTables() { Check(driver_.InitTable()); }

void TTableManager::LoadFromFile(const QString& file_name, int format) {
  formats_.Items(format).LoadFromFile(file_name, tables_);
  FileName = file_name;
}

void TTableManager::SaveToFile(const QString& file_name, int format) {
  formats_.Items(format).SaveToFile(file_name, tables_);
  FileName = file_name;
}

QString TTableManager::GetFileFilter() const {
  QString filter;
  for (int i = 0; i < formats_.Count(); ++i) filter += formats_.Items(i).FilterString();
  return filter;
}

QString TTableManager::GetExtension(int format) const { return formats_.Items(format).Extension(); }

bool TTableManager::GetIsEmpty() const {
  for (int i = 0; i < tables_.Count(); ++i) {
    if (tables_.Items(i).Fields().Count() > 0) return false;
  }
  return true;
}

void TTableManager::ClearFields() {
  for (int i = 0; i < tables_.Count(); ++i) tables_.Items(i).Fields().Clear();
}

QStringList TTableManager::ReadTablesHeader() {
  Check(driver_.GetDeviceMetrics());
  Check(driver_.GetECRStatus());
  const QString model = driver_.GetUDescription();
  const QString serial = driver_.GetSerialNumber();
  FileName = model + u"_№"_s + serial;
  const DateTime now = Now();
  return {
      Format(u"%s: %s", u"Драйвер ККТ", version_), Format(u"%s: %s; №%s", u"Модель", model, serial),
      Format(u"%s: %s.%d (%s)", u"Версия ПО", driver_.GetECRSoftVersion(), driver_.GetECRBuild(),
             driver_.GetECRSoftDate().DateText()),
      Format(u"%s: %s %s", u"Текущая дата", now.DateText(), now.Format(u"h:nn")),  // the short formats
  };
}

int TTableManager::GetSelectedStepCount() const {
  int steps = 0;
  for (int i = 0; i < tables_.Count(); ++i) {
    const TPrinterTable& table = tables_.Items(i);
    if (table.Selected) steps += table.Data().RowCount * table.Data().FieldCount;
  }
  return steps;
}

QString TTableReport::Text() const {
  const QStringList titles = {u"Таблица "_s,        u"Ряд "_s,   u"Поле "_s, u"Текущее значение "_s,
                              u"Новое значение "_s, u"Ошибка "_s};
  std::vector<qsizetype> widths;
  for (const QString& title : titles) widths.push_back(title.size());
  for (const TTableReportItem& item : items_) {
    widths[3] = std::max(widths[3], item.CurrentValue.size());
    widths[4] = std::max(widths[4], item.NewValue.size());
    widths[5] = std::max(widths[5], item.ErrorText.size());
  }
  const auto line = [&](const QStringList& cells) {
    QString text = u"|"_s;
    for (int i = 0; i < cells.size(); ++i) text += cells[i].leftJustified(widths[i]) + u'|';
    return text;
  };
  const QString header = line(titles);
  const QString rule(header.size(), u'-');
  QStringList lines = {rule, header, rule};
  for (const TTableReportItem& item : items_) {
    lines << line({QString::number(item.TableNumber), QString::number(item.RowNumber),
                   QString::number(item.FieldNumber), item.CurrentValue, item.NewValue, item.ErrorText});
  }
  lines << rule;
  return lines.join(u"\r\n"_s) + u"\r\n"_s;
}

void TTableReport::SaveToFile(const QString& file_name) const { ReplaceFile(file_name, ToAnsi(Text())); }

namespace {

QString Unquoted(const QString& text) {
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') return text.mid(1, text.size() - 2);
  return text;
}

std::optional<int> WholeNumber(QStringView text) {
  if (text.isEmpty() || !std::ranges::all_of(text, [](QChar c) { return c.isDigit(); })) return std::nullopt;
  return TryStrToInt(text);
}

}  // namespace

void TIniPrinterTableFormat::SaveToFile(const QString& file_name, const TPrinterTables& tables) const {
  QString text;
  QStringList structure;
  for (int t = 0; t < tables.Count(); ++t) {
    const TPrinterTable& table = tables.Items(t);
    if (!table.Selected) continue;
    text += Format(u"[%d]\r\n", table.Data().Number);
    structure << Format(u"%.4d=%s", table.Data().Number, table.Data().Name);
    QStringList keys;
    for (int i = 0; i < table.Fields().Count(); ++i) {
      const TField& field = table.Fields().Items(i);
      const QString value = field.IsString() ? u"\""_s + field.Value() + u"\""_s : field.Value();
      text += Format(u"%.4d.%.4d=%s\r\n", field.Data().Row, field.Data().Number, value);
      const TFieldRec& f = field.Data();
      const QString key = Format(u"%.4d.%.4d", table.Data().Number, f.Number);
      const QString described = field.IsString()
                                    ? Format(u"\"%s\".1.%d", f.Name, f.Size)
                                    : Format(u"\"%s\".0.%d.%s.%s", f.Name, f.Size,
                                             QString::number(f.MinValue), QString::number(f.MaxValue));
      // A field of several rows has one key, and its last row's description stands.
      if (const qsizetype at = keys.indexOf(key); at >= 0) {
        structure[structure.size() - keys.size() + at] = key + u'=' + described;
      } else {
        keys << key;
        structure << key + u'=' + described;
      }
    }
    text += u"\r\n"_s;
  }
  text += u"[Структура]\r\n"_s;
  for (const QString& line : structure) text += line + u"\r\n"_s;
  ReplaceFile(file_name, ToAnsi(text));
}

void TIniPrinterTableFormat::LoadFromFile(const QString& file_name, TPrinterTables& tables) const {
  if (!FileExists(file_name)) return;
  const QStringList lines = FromAnsi(ReadFile(file_name, kMostTableFile)).split(u'\n');
  for (int t = 0; t < tables.Count(); ++t) {
    tables.Items(t).Fields().Clear();
    tables.Items(t).Selected = false;
  }
  TPrinterTable* table = nullptr;
  for (QString line : lines) {
    line = Trim(line);
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      const std::optional<int> number = WholeNumber(QStringView(line).mid(1, line.size() - 2));
      table = number ? tables.ItemByNumber(*number) : nullptr;
      continue;
    }
    const qsizetype equals = line.indexOf(u'=');
    if (!table || equals < 0) continue;
    const QString key = Trim(line.left(equals));
    const std::optional<int> row = WholeNumber(QStringView(key).mid(0, 4));
    const std::optional<int> field = key.size() >= 9 ? WholeNumber(QStringView(key).mid(5, 4)) : std::nullopt;
    if (!row || !field) continue;
    table->Selected = true;
    table->Fields()
        .Add({.Table = table->Data().Number, .Row = *row, .Number = *field})
        .SetValue(Unquoted(Trim(line.mid(equals + 1))));
  }
}

}  // namespace tillon::driver::dialogs
