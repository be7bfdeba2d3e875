// The table windows through the driver's ShowTablesDlg, against the register stand: the tables
// exported, imported and written back, a refused field reported, one table edited.
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

#include "driver/automation/fiskora49_members.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class TableDialogs : public testing::Test {
 protected:
  TableDialogs() {
    stand_.ServePty(7);
    driver_.Set(fk::ComNumber, 7);
    driver_.Set(fk::Password, 30);
  }

  QString Cell(int table, int row, int field) {
    driver_.Set(fk::TableNumber, table);
    driver_.Set(fk::RowNumber, row);
    driver_.Set(fk::FieldNumber, field);
    EXPECT_EQ(driver_.Call(fk::ReadTable), 0);
    return driver_.Get(fk::ValueOfFieldString);
  }
  void SetCell(int table, int row, int field, const QString& value) {
    driver_.Set(fk::TableNumber, table);
    driver_.Set(fk::RowNumber, row);
    driver_.Set(fk::FieldNumber, field);
    driver_.Set(fk::ValueOfFieldString, value);
    EXPECT_EQ(driver_.Call(fk::WriteTable), 0);
  }

  stand::RegisterStand stand_;
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

void TickOnly(ui::Window& dialog, int number) {
  auto& list = dialog.Find<QTreeWidget>(u"ListView");
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list.topLevelItem(i);
    item->setCheckState(0, item->text(0) == QString::number(number) ? Qt::Checked : Qt::Unchecked);
  }
}

TEST_F(TableDialogs, ExportImportAndARefusedFieldInTheReport) {
  const QString ini = TestPath(u"tables.txt"_s);
  const QString original = Cell(2, 1, 2);
  user_.Expect([](ui::Window& tables) {
    EXPECT_EQ(tables.Title(), u"Таблицы");
    EXPECT_GE(tables.Find<QTreeWidget>(u"ListView").topLevelItemCount(), 2);
    tables.Screenshot(u"driver_tables");
    tables.Press(u"Импорт/Экспорт");
    tables.Press(u"Закрыть");
  });
  user_.Expect([&](ui::Window& dialog) {
    EXPECT_FALSE(dialog.Find<QWidget>(u"Записать").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"Сохранить").isEnabled());
    TickOnly(dialog, 2);
    dialog.Press(u"Прочитать");
    ASSERT_TRUE(dialog.Find<QWidget>(u"Сохранить").isEnabled());
    dialog.Press(u"Сохранить");
    EXPECT_THAT(FromAnsi(ReadFile(ini)).toStdString(), testing::HasSubstr("[2]\r\n0001.0001="));
    dialog.Screenshot(u"driver_tables_import_export");
    SetCell(2, 1, 2, u"Другое имя"_s);
    dialog.Press(u"Открыть");
    dialog.Press(u"Записать");
    EXPECT_EQ(Cell(2, 1, 2), original);
    ReplaceFile(ini, ToAnsi(u"[1]\r\n0001.0014=5\r\n"_s));
    dialog.Press(u"Открыть");
    EXPECT_EQ(dialog.Find<QTreeWidget>(u"ListView").topLevelItem(0)->checkState(0), Qt::Checked);
    dialog.Press(u"Записать");
    dialog.Press(u"Закрыть");
  });
  user_.ExpectChooser(ini);
  user_.ExpectChooser(ini);
  user_.ExpectMessage(u"Данные в таблицы были успешно загружены");
  user_.ExpectChooser(ini);
  user_.Expect([](ui::Window& warning) {
    EXPECT_EQ(warning.Title(), u"Внимание!");
    EXPECT_EQ(warning.Text(u"lblErrorCount"), u"Всего ошибок: 1");
    warning.Press(u"Показать отчет");
    warning.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& report) {
    auto& grid = report.Find<QTableWidget>(u"sgReport");
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.item(0, 2)->text(), u"14");
    EXPECT_EQ(grid.item(0, 4)->text(), u"5");
    report.Screenshot(u"driver_tables_report");
    report.Press(u"Закрыть");
  });
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0) << driver_.Get(fk::ResultCodeDescription).toStdString();
}

TEST_F(TableDialogs, ACellEditedInTheGridIsWrittenAtOnce) {
  user_.Expect([](ui::Window& tables) {
    auto& list = tables.Find<QTreeWidget>(u"ListView");
    list.setCurrentItem(list.topLevelItem(1));
    tables.Press(u"Открыть...");
    tables.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& editor) {
    auto& grid = editor.Find<QTableView>(u"Grid");
    EXPECT_EQ(editor.Widget().objectName(), u"TfmTable");
    grid.model()->setData(grid.model()->index(0, 1), u"Старший кассир"_s);
    editor.Screenshot(u"driver_table_editor");
    editor.Widget().close();
  });
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
  EXPECT_EQ(Cell(2, 1, 2), u"Старший кассир");
}

TEST_F(TableDialogs, TheResetAsksFirstAndARefusalLeavesTheDialogOpen) {
  const QString factory = Cell(2, 1, 2);
  SetCell(2, 1, 2, u"Другое имя"_s);
  user_.Expect([&](ui::Window& tables) {
    tables.Press(u"Сброс настроек");
    EXPECT_EQ(Cell(2, 1, 2), u"Другое имя");
    stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.SetMode(2); });
    tables.Press(u"Сброс настроек");
    EXPECT_EQ(Cell(2, 1, 2), u"Другое имя");
    stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.SetMode(4); });
    tables.Press(u"Сброс настроек");
    EXPECT_EQ(Cell(2, 1, 2), factory);
    tables.Press(u"Закрыть");
  });
  const auto confirm = [](QStringView button) {
    return [button = button.toString()](ui::Window& box) {
      EXPECT_EQ(box.Title(), u"Сброс настроек");
      EXPECT_THAT(box.Message(), HasText(u"Вы уверены, что хотите выполнить сброс настроек таблиц?"));
      box.Press(button);
    };
  };
  user_.Expect(confirm(u"Отмена"));
  user_.Expect(confirm(u"OK"));
  user_.ExpectMessage(u"Команда не поддерживается в данном режиме");
  user_.Expect(confirm(u"OK"));
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
  EXPECT_EQ(
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(0x24); }),
      2);
}

}  // namespace
}  // namespace tillon::driver
