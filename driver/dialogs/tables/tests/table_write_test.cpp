// Long table operations when a step fails or the user presses the progress window's "Отмена": the
// user is asked, and a value is never taken as the register's when it could not be read. The
// register here is a scripted one, since the failures are single answers that a real line gives only
// by chance.
#include <deque>
#include <map>

#include "driver/dialogs/tables/table_manager.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::driver::dialogs {
namespace {

// One table of the register: a text per (row, field), and the results of the next reads and writes,
// given in turn (0 once they run out).
class ScriptedRegister : public ITableWriter {
 public:
  std::map<std::pair<int32_t, int32_t>, QString> cells;
  std::deque<int32_t> reads, writes;
  int written = 0;

  int32_t GetTableNumber() override { return table_; }
  void SetTableNumber(int32_t value) override { table_ = value; }
  int32_t GetFieldNumber() override { return field_; }
  void SetFieldNumber(int32_t value) override { field_ = value; }
  int32_t GetRowNumber() override { return row_; }
  void SetRowNumber(int32_t value) override { row_ = value; }
  int32_t GetResultCode() override { return result_; }
  QString GetResultCodeDescription() override { return result_ == 0 ? u"Ошибок нет"_s : u"Нет связи"_s; }
  QString GetTableName() override { return {}; }
  QString GetFieldName() override { return {}; }
  int32_t GetFieldSize() override { return 4; }
  bool GetFieldType() override { return false; }
  int32_t GetMAXValueOfField() override { return 99; }
  int32_t GetMINValueOfField() override { return 0; }
  int32_t GetValueOfFieldInteger() override { return value_.toInt(); }
  void SetValueOfFieldInteger(int32_t value) override { value_ = QString::number(value); }
  QString GetValueOfFieldString() override { return value_; }
  void SetValueOfFieldString(const QString& value) override { value_ = value; }
  QString GetSerialNumber() override { return {}; }
  void SetSerialNumber(const QString&) override {}
  DateTime GetECRSoftDate() override { return {}; }
  QString GetECRSoftVersion() override { return {}; }
  int32_t GetECRBuild() override { return 0; }
  QString GetUDescription() override { return {}; }
  int32_t ReadTable() override {
    result_ = Next(reads);
    value_ = result_ == 0 ? cells.at({row_, field_}) : QString();
    return result_;
  }
  int32_t WriteTable() override {
    result_ = Next(writes);
    if (result_ == 0) {
      cells[{row_, field_}] = value_;
      ++written;
    }
    return result_;
  }
  int32_t GetTableStruct() override { return 93; }
  int32_t InitTable() override { return 0; }
  int32_t GetECRStatus() override { return 0; }
  int32_t GetDeviceMetrics() override { return 0; }

 private:
  static int32_t Next(std::deque<int32_t>& results) {
    if (results.empty()) return 0;
    const int32_t result = results.front();
    results.pop_front();
    return result;
  }

  int32_t table_ = 0, row_ = 0, field_ = 0, result_ = 0;
  QString value_;
};

// A progress window whose "Отмена" is pressed at the given step.
class StoppedProgress : public TableProgress {
 public:
  explicit StoppedProgress(int stop_at) : stop_at_(stop_at) {}
  void StartProgress(QStringView caption, int max) override {
    caption_ = caption.toString();
    max_ = max;
  }
  void StepProgress() override {
    if (++steps_ == stop_at_) flag_ = true;
  }
  void StopProgress() override { hidden_ = true; }
  bool StopFlag() const override { return flag_; }
  void ClearStopFlag() override { flag_ = false; }

  QString caption_;
  int max_ = 0, steps_ = 0, stop_at_;
  bool flag_ = false, hidden_ = false;
};

class TableWrite : public testing::Test {
 protected:
  // Table 1 of two rows and one field, to be written with `values`.
  void Load(const QStringList& values) {
    TPrinterTable& table =
        manager_.Tables().Add({.Name = u"Тест"_s, .Number = 1, .RowCount = 2, .FieldCount = 1});
    for (int row = 1; row <= values.size(); ++row) {
      table.Fields().Add({.Table = 1, .Row = row, .Number = 1}).SetValue(values[row - 1]);
    }
  }

  ui::DialogDriver user_;
  ScriptedRegister register_;
  TTableManager manager_{register_, u"1.0.0.0"_s};
};

TEST_F(TableWrite, AValueThatCouldNotBeReadIsWrittenAndNotTakenFromTheCellBefore) {
  register_.cells = {{{1, 1}, u"5"_s}, {{2, 1}, u"5"_s}};
  register_.reads = {0, -1};  // row 1 is read; row 2 is not
  Load({u"5"_s, u"5"_s});
  user_.ExpectMessage(u"Ошибка: (-1) Нет связи\r\nПродолжить выполнение ?", u"Да");
  ASSERT_TRUE(manager_.WriteSelected());
  EXPECT_EQ(register_.written, 1);
  EXPECT_EQ(manager_.TableReport().GetCount(), 0);
}

TEST_F(TableWrite, ALinkLostOnAWriteIsTriedAgainOrStopsTheWrite) {
  for (const bool again : {true, false}) {
    SCOPED_TRACE(again);
    register_.cells = {{{1, 1}, u"1"_s}, {{2, 1}, u"2"_s}};
    register_.writes = {-1};
    register_.written = 0;
    manager_.Tables().Clear();
    Load({u"7"_s, u"2"_s});
    user_.ExpectMessage(u"Ошибка: (-1) Нет связи", again ? u"Да" : u"Нет");
    EXPECT_EQ(manager_.WriteSelected(), again);
    EXPECT_EQ(register_.cells.at({1, 1}), again ? u"7" : u"1");
    EXPECT_EQ(register_.written, again ? 1 : 0);
    EXPECT_EQ(manager_.TableReport().GetCount(), 0);
  }
}

TEST_F(TableWrite, TheStopButtonIsAskedAboutAndNoLeavesTheReadGoingOn) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop);
    register_.cells = {{{1, 1}, u"1"_s}, {{2, 1}, u"2"_s}};
    manager_.Tables().Clear();
    Load({});
    StoppedProgress progress(1);
    manager_.SetProgress(&progress);
    user_.ExpectMessage(u"Прервать выполнение ?", stop ? u"Да" : u"Нет");
    EXPECT_EQ(manager_.ReadTable(manager_.Tables().Items(0)), !stop);
    EXPECT_EQ(progress.caption_, u"Чтение таблицы");
    EXPECT_EQ(progress.max_, 2);
    EXPECT_TRUE(progress.hidden_);
    // What was read before the stop is kept.
    EXPECT_EQ(manager_.Tables().Items(0).Fields().Count(), stop ? 1 : 2);
  }
}

}  // namespace
}  // namespace tillon::driver::dialogs
