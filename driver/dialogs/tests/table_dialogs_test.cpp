// The table windows through the driver's ShowTablesDlg, against the register stand: the tables
// exported, imported and written back, a refused field reported, one table edited.
#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/driver_utils.h"
#include "driver/model/storage_type.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

// Each test queues its window handlers on user_ first and calls ShowTablesDlg last, because the
// call comes back after the tables window is closed. The handlers must be queued in the order the
// windows appear: a window opened by a press is answered by the next entry in the queue while that
// press is still waiting, so an outer window's handler is queued before those of the windows it
// opens.
class TableDialogs : public testing::Test {
 protected:
  TableDialogs() {
    // The stand is served under number 7 and the driver is given the same number as its ComNumber,
    // so the two must be changed together.
    stand_.ServePty(7);
    driver_.Set(fk::ComNumber, 7);
    driver_.Set(fk::Password, 30);
  }

  // Reads the register through the driver's own ReadTable and not through a window, so a check
  // shows what the register holds. It is also called from handlers while ShowTablesDlg is still
  // running. A failed read is reported by EXPECT_EQ, and the test goes on with whatever string the
  // driver then gives.
  QString Cell(int table, int row, int field) {
    driver_.Set(fk::TableNumber, table);
    driver_.Set(fk::RowNumber, row);
    driver_.Set(fk::FieldNumber, field);
    EXPECT_EQ(driver_.Call(fk::ReadTable), 0);
    return driver_.Get(fk::ValueOfFieldString);
  }
  // Writes past the open dialogs, which lets a test change a value behind a window's back and then
  // see whether that window's own action puts it right.
  void SetCell(int table, int row, int field, const QString& value) {
    driver_.Set(fk::TableNumber, table);
    driver_.Set(fk::RowNumber, row);
    driver_.Set(fk::FieldNumber, field);
    driver_.Set(fk::ValueOfFieldString, value);
    EXPECT_EQ(driver_.Call(fk::WriteTable), 0);
  }

  // Members are built in this order and destroyed in reverse, so the stand exists before the
  // driver and outlives it. The driver is created by its initializer, before the constructor's
  // body sets its properties.
  stand::RegisterStand stand_;
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

// Sets the check state of each top-level item, so ticks left from an earlier step do not matter.
// The match is on the number shown in column 0: with 2 and rows "1" and "2", the first is unticked
// and the second ticked.
void TickOnly(ui::Window& dialog, int number) {
  auto& list = dialog.Find<QTreeWidget>(u"ListView");
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list.topLevelItem(i);
    item->setCheckState(0, item->text(0) == QString::number(number) ? Qt::Checked : Qt::Unchecked);
  }
}

TEST_F(TableDialogs, ExportImportAndARefusedFieldInTheReport) {
  const QString ini = TestPath(u"tables.txt"_s);
  // Taken before any window opens, since the test later overwrites this cell and needs the first
  // value to compare with.
  const QString original = Cell(2, 1, 2);
  user_.Expect([](ui::Window& tables) {
    EXPECT_EQ(tables.Title(), u"Таблицы");
    EXPECT_GE(tables.Find<QTreeWidget>(u"ListView").topLevelItemCount(), 2);
    tables.Screenshot(u"driver_tables");
    // This press returns after the import/export dialog has closed; the handler queued next, with
    // its choosers and messages, runs inside it.
    tables.Press(u"Импорт/Экспорт");
    tables.Press(u"Закрыть");
  });
  user_.Expect([&](ui::Window& dialog) {
    // Nothing has been read or opened yet, so there is nothing to write or save.
    EXPECT_FALSE(dialog.Find<QWidget>(u"Записать").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"Сохранить").isEnabled());
    TickOnly(dialog, 2);
    // The dialog is made the active window before the read, so that the check after it can tell
    // whether the activation came back from the progress window.
    dialog.Widget().activateWindow();
    QApplication::processEvents();
    dialog.Press(u"Прочитать");
    QApplication::processEvents();
    // The progress window has gone and given the input back to the dialog.
    EXPECT_TRUE(dialog.Widget().isEnabled());
    EXPECT_EQ(QApplication::activeWindow(), &dialog.Widget());
    ASSERT_TRUE(dialog.Find<QWidget>(u"Сохранить").isEnabled());
    dialog.Press(u"Сохранить");
    EXPECT_THAT(FromAnsi(ReadFile(ini)).toStdString(), testing::HasSubstr("[2]\r\n0001.0001="));
    dialog.Screenshot(u"driver_tables_import_export");
    // The file already holds the original name. Changing the cell now means that finding the
    // original after the write proves the value came from the file, not that it was merely left
    // alone.
    SetCell(2, 1, 2, u"Другое имя"_s);
    dialog.Press(u"Открыть");
    dialog.Press(u"Записать");
    EXPECT_EQ(Cell(2, 1, 2), original);
    // The key is the row and then the field, four digits each, under the table's number: this is
    // table 1, row 1, field 14. Its value 5 is outside the field's range of 0..1, so the register
    // refuses it.
    ReplaceFile(ini, ToAnsi(u"[1]\r\n0001.0014=5\r\n"_s));
    dialog.Press(u"Открыть");
    // Table 2 alone was ticked before, so a tick on the first item shows that opening a file sets
    // the ticks from what the file holds.
    EXPECT_EQ(dialog.Find<QTreeWidget>(u"ListView").topLevelItem(0)->checkState(0), Qt::Checked);
    dialog.Press(u"Записать");
    dialog.Press(u"Закрыть");
  });
  constexpr int kIni = 1;  // the chooser's second filter
  // The three choosers answer the save, the first open and the second open. The success message
  // stands before the third because the first write comes between the two opens; the second write
  // brings the warning instead.
  user_.ExpectChooser(ini, kIni);
  user_.ExpectChooser(ini, kIni);
  user_.ExpectMessage(u"Данные в таблицы были успешно загружены");
  user_.ExpectChooser(ini, kIni);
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
  // The handlers queued above run inside this call. It returns 0 even though a field was refused:
  // that is told to the user in the report, not in the call's result.
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0) << driver_.Get(fk::ResultCodeDescription).toStdString();
}

// A file's value for a number field that is no whole number is never written (the register would
// take it as 0): the write reports it as a refused field and writes the others, a string field
// that holds letters among them, for whether a field is a number is the register's to say.
TEST_F(TableDialogs, AFilesNumberFieldThatIsNoWholeNumberIsReportedAndNotWritten) {
  const QString ini = TestPath(u"letters.txt"_s);
  // Field 1 is a number and field 2 a string. The bad line stands first, so the two values after
  // it reach the register only if the write carries on past a refused field. The same letters are
  // refused in field 1 and taken in field 2.
  ReplaceFile(ini, ToAnsi(u"[2]\r\n0001.0001=abc\r\n0002.0001=77\r\n0001.0002=\"abc\"\r\n"_s));
  user_.Expect([](ui::Window& tables) {
    tables.Press(u"Импорт/Экспорт");
    tables.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& dialog) {
    dialog.Press(u"Открыть");
    dialog.Press(u"Записать");
    dialog.Press(u"Закрыть");
  });
  // Filter 1 has the file read in the INI form, with its [2] section.
  user_.ExpectChooser(ini, 1);
  user_.Expect([](ui::Window& warning) {
    EXPECT_EQ(warning.Text(u"lblErrorCount"), u"Всего ошибок: 1");
    warning.Press(u"Показать отчет");
    warning.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& report) {
    auto& grid = report.Find<QTableWidget>(u"sgReport");
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.item(0, 0)->text(), u"2");
    EXPECT_EQ(grid.item(0, 1)->text(), u"1");
    EXPECT_EQ(grid.item(0, 2)->text(), u"1");
    EXPECT_EQ(grid.item(0, 3)->text(), u"1");
    EXPECT_EQ(grid.item(0, 4)->text(), u"abc");
    EXPECT_THAT(grid.item(0, 5)->text().toStdString(), testing::HasSubstr("не является целым числом"));
    report.Press(u"Закрыть");
  });
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0) << driver_.Get(fk::ResultCodeDescription).toStdString();
  // The number keeps its old 1 and has not become 0, and the string arrives without the quotes it
  // has in the file.
  EXPECT_EQ(Cell(2, 1, 1), u"1");
  EXPECT_EQ(Cell(2, 2, 1), u"77");
  EXPECT_EQ(Cell(2, 1, 2), u"abc");
}

// The filter chosen decides the format, whatever the name says, and a saved name gets the format's
// extension unless it ends in it.
TEST_F(TableDialogs, TheChosenFilterDecidesTheFormatAndTheExtension) {
  const QString folder = TestPath(u"files/"_s);
  MakeFolders(folder);
  // One save: the name typed in the chooser, the index of the filter picked, the file name that
  // must result and the text that the file must begin with, which tells the two formats apart.
  struct Save {
    QString typed;
    int filter;
    QString written;
    const char* starts;
  };
  // The extension is compared without regard to case, so named.TXT is kept under filter 1. An
  // extension of the other format does not count: named.txt under filter 0 becomes named.txt.csv,
  // and tables.csv under filter 1 becomes tables.csv.txt.
  const std::vector<Save> saves = {
      {u"plain"_s, 0, u"plain.csv"_s, "/// "},
      {u"named.TXT"_s, 1, u"named.TXT"_s, "[2]"},
      {u"named.txt"_s, 0, u"named.txt.csv"_s, "/// "},
      {u"tables.csv"_s, 1, u"tables.csv.txt"_s, "[2]"},
  };
  user_.Expect([&](ui::Window& tables) {
    tables.Press(u"Импорт/Экспорт");
    tables.Press(u"Закрыть");
  });
  user_.Expect([&](ui::Window& dialog) {
    EXPECT_EQ(dialog.Title(), u"Импорт/экспорт таблиц");
    TickOnly(dialog, 2);
    dialog.Press(u"Прочитать");
    // One read serves the four saves. Each press takes the next chooser answer, which is queued
    // below in the order of the array.
    for (size_t i = 0; i < saves.size(); ++i) dialog.Press(u"Сохранить");
    // A CSV file under an INI name is read as CSV when the CSV filter is chosen.
    ReplaceFile(folder + u"csv-inside.txt"_s, ReadFile(folder + u"plain.csv"_s));
    // The ticks are put on the wrong table first, so that finding table 1 unticked and table 2
    // ticked shows they were set by the opened file.
    TickOnly(dialog, 1);
    dialog.Press(u"Открыть");
    auto& list = dialog.Find<QTreeWidget>(u"ListView");
    EXPECT_EQ(list.topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(list.topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(dialog.Text(u"StatusBar"),
              u"Данные таблиц загружены. Вы можете записать их в устройство или сохранить в файл.");
    // A file that holds nothing for this register leaves nothing to write or save.
    ReplaceFile(folder + u"other.txt"_s, ToAnsi(u"[77]\r\n0001.0001=1\r\n"_s));
    dialog.Press(u"Открыть");
    EXPECT_FALSE(dialog.Find<QWidget>(u"Записать").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"Сохранить").isEnabled());
    EXPECT_EQ(dialog.Text(u"StatusBar"),
              u"Данные таблиц не загружены. Вы можете прочитать их из устройства или загрузить из файла.");
    dialog.Press(u"Закрыть");
  });
  // These answers must stay in the order of the presses in the dialog's handler: the saves, then
  // the CSV content under a .txt name with filter 0, then the file for table 77 with filter 1.
  for (const Save& save : saves) user_.ExpectChooser(folder + save.typed, save.filter);
  user_.ExpectChooser(folder + u"csv-inside.txt"_s, 0);
  user_.ExpectChooser(folder + u"other.txt"_s, 1);
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0) << driver_.Get(fk::ResultCodeDescription).toStdString();
  for (const Save& save : saves) {
    EXPECT_TRUE(FromAnsi(ReadFile(folder + save.written)).startsWith(QLatin1StringView(save.starts)))
        << save.written.toStdString();
  }
  // The extension is added to the name before the file is written, so no file may be left under
  // the name as it was typed.
  EXPECT_FALSE(FileExists(folder + u"plain"_s));
  EXPECT_FALSE(FileExists(folder + u"named.txt"_s));
}

// The name is changed first, or a reset would have nothing to undo and a cancelled one could not
// be told from one carried out. The cell is read after each press, while the tables window is
// still open.
TEST_F(TableDialogs, TheResetPutsTheFactoryValuesBackOnlyAfterOk) {
  const QString factory = Cell(2, 1, 2);
  SetCell(2, 1, 2, u"Другое имя"_s);
  user_.Expect([&](ui::Window& tables) {
    tables.Press(u"Сброс настроек");
    EXPECT_EQ(Cell(2, 1, 2), u"Другое имя");
    tables.Press(u"Сброс настроек");
    EXPECT_EQ(Cell(2, 1, 2), factory);
    tables.Press(u"Закрыть");
  });
  // The boxes are queued in the order of the two presses: the first is cancelled and leaves the
  // changed name, the second is confirmed and brings the factory name back.
  for (const QString& button : {u"Отмена"_s, u"OK"_s}) {
    // The button is captured by value, because the handler runs inside ShowTablesDlg, long after
    // the loop's list of strings is gone.
    user_.Expect([button](ui::Window& box) {
      EXPECT_EQ(box.Title(), u"Сброс настроек");
      EXPECT_EQ(box.Message(), u"Вы уверены, что хотите выполнить сброс настроек таблиц?");
      box.Press(button);
    });
  }
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
}

TEST_F(TableDialogs, ACellEditedInTheGridIsWrittenAtOnce) {
  user_.Expect([](ui::Window& tables) {
    auto& list = tables.Find<QTreeWidget>(u"ListView");
    // Items count from 0, so item 1 is table 2, the table that the checks at the end read.
    list.setCurrentItem(list.topLevelItem(1));
    tables.Press(u"Открыть...");
    tables.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& editor) {
    auto& grid = editor.Find<QTableView>(u"Grid");
    EXPECT_EQ(editor.Widget().objectName(), u"TfmTable");
    // Model indexes start at 0 while the register's numbers start at 1: index(0, 1) is row 1,
    // field 2. No button is pressed afterwards, so setData itself must have written the value. The
    // 100000000 tried next is one above the field's top of 99999999.
    grid.model()->setData(grid.model()->index(0, 1), u"Старший кассир"_s);
    // A refused value is said, and the cell shows the register's again.
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(0, 0), u"100000000"_s));
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), u"1");
    // The titles are in the grid's font, as the cells are.
    for (const QHeaderView* header : {grid.horizontalHeader(), grid.verticalHeader()}) {
      EXPECT_EQ(header->font().family(), u"Courier New");
      EXPECT_EQ(header->font().pixelSize(), 16);
      // QFontInfo gives the font really used, not the one asked for. Comparing the two keeps the
      // check meaningful where Courier New is not installed and another font takes its place.
      EXPECT_EQ(QFontInfo(header->font()).family(), QFontInfo(grid.font()).family());
    }
    // Each field's column is as wide as its title and 10 pixels, the row numbers' 40.
    const QFontMetrics titles(grid.horizontalHeader()->font());
    // The loop stops one short of the end, so the width rule is checked for the columns before the
    // last and nothing is claimed about the last one.
    for (int column = 0; column + 1 < grid.model()->columnCount(); ++column) {
      const QString title = grid.model()->headerData(column, Qt::Horizontal).toString();
      EXPECT_EQ(grid.columnWidth(column), titles.horizontalAdvance(title) + 10) << title.toStdString();
    }
    EXPECT_EQ(grid.verticalHeader()->width(), 40);
    EXPECT_EQ(grid.rowHeight(0), editor.Widget().fontMetrics().height() + 10);
    editor.Screenshot(u"driver_table_editor");
    editor.Widget().close();
  });
  user_.ExpectMessage(u"Неверное значение поля (100000000)");
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
  EXPECT_EQ(Cell(2, 1, 2), u"Старший кассир");
  EXPECT_EQ(Cell(2, 1, 1), u"1");
}

// A text longer than its field is cut by the register to the field's length, and the cell shows
// what the register holds, not what was typed.
TEST_F(TableDialogs, ATextLongerThanItsFieldShowsAsTheRegisterHoldsIt) {
  // The text has 29 characters and the field takes 21, so what must remain is "Кассир с очень
  // длинны".
  const QString typed = u"Кассир с очень длинным именем"_s;
  user_.Expect([&](ui::Window& tables) {
    auto& list = tables.Find<QTreeWidget>(u"ListView");
    list.setCurrentItem(list.topLevelItem(1));
    tables.Press(u"Открыть...");
    tables.Press(u"Закрыть");
  });
  user_.Expect([&](ui::Window& editor) {
    auto& grid = editor.Find<QTableView>(u"Grid");
    const QModelIndex name = grid.model()->index(0, 1);
    // The status labels describe the current cell, so the cell has to be made current before the
    // length is looked for there.
    grid.setCurrentIndex(name);
    EXPECT_EQ(editor.Widget().findChildren<QLabel*>().last()->text(), u"Максимальная длина: 21");
    // A text that is too long is not a refusal: setData returns true and no message is queued,
    // although the cell then holds less than was given.
    EXPECT_TRUE(grid.model()->setData(name, typed));
    EXPECT_EQ(name.data().toString(), typed.left(21));
    editor.Widget().close();
  });
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
  EXPECT_EQ(Cell(2, 1, 2), typed.left(21));
}

// A number cell takes a whole number only: letters, a number with letters after it, or nothing,
// are refused before anything is sent, in either editor, and the register keeps its value.
TEST_F(TableDialogs, ANumberCellRefusesATextThatIsNoWholeNumberAndSendsNothing) {
  const QStringList typed = {u"abc"_s, u"12a"_s, u""_s};
  const QString taxes = Cell(1, 1, 14);
  // The two editors are opened one after the other: table 2 in the grid, then table 1, which has
  // one row, in the field-by-field editor. The editor handlers and messages below are queued in
  // that order.
  user_.Expect([&](ui::Window& tables) {
    auto& list = tables.Find<QTreeWidget>(u"ListView");
    list.setCurrentItem(list.topLevelItem(1));
    tables.Press(u"Открыть...");
    list.setCurrentItem(list.topLevelItem(0));
    tables.Press(u"Открыть...");
    tables.Press(u"Закрыть");
  });
  user_.Expect([&](ui::Window& editor) {
    auto& grid = editor.Find<QTableView>(u"Grid");
    const QModelIndex password = grid.model()->index(0, 0);
    grid.setCurrentIndex(password);
    QStringList status;
    for (const QLabel* panel : editor.Widget().findChildren<QLabel*>()) status << panel->text();
    EXPECT_THAT(status.join(u'|').toStdString(), testing::HasSubstr("Тип: число|Диапазон:0..99999999"));
    // After a refusal this grid goes back to the register's 1, so each text starts from the same
    // state. The one-row editor further down keeps the refused text in the cell instead.
    for (const QString& text : typed) {
      EXPECT_FALSE(grid.model()->setData(password, text)) << text.toStdString();
      EXPECT_EQ(password.data().toString(), u"1") << "the register's value again";
    }
    editor.Widget().close();
  });
  // One message for each refused text, quoting the field's title and the text itself; for the
  // empty text the quotes stand with nothing between them.
  for (const QString& text : typed) {
    user_.ExpectMessage(u"Неверное значение поля \"Пароли кассиров и администраторов\"\r\n\""_s + text +
                        u"\" не является целым числом"_s);
  }
  user_.Expect([&](ui::Window& editor) {
    QAbstractItemModel& model = *editor.Find<QTableView>(u"Grid").model();
    EXPECT_FALSE(model.setData(model.index(13, 2), u"abc"_s));
    EXPECT_EQ(model.index(13, 2).data().toString(), u"abc") << "kept as typed, to be put right";
    editor.Widget().close();
  });
  user_.ExpectMessage(u"Неверное значение поля \"Тип и режим кассы\"\r\n\"abc\" не является целым числом");
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
  EXPECT_EQ(Cell(2, 1, 1), u"1");
  EXPECT_EQ(Cell(1, 1, 14), taxes);
  // The unchanged cells alone would not prove this, since a value that was sent and refused by the
  // register would leave them unchanged too. The stand's count of 0 shows that nothing went out.
  EXPECT_EQ(
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(0x1E); }),
      0);
}

// Leaving a cell writes it: a value written lets the focus go where the user went; one refused keeps
// the focus on the cell, which shows the register's value again.
TEST_F(TableDialogs, ACellLeftWithARefusedValueKeepsTheFocus) {
  user_.Expect([](ui::Window& tables) {
    auto& list = tables.Find<QTreeWidget>(u"ListView");
    list.setCurrentItem(list.topLevelItem(1));
    tables.Press(u"Открыть...");
    tables.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& editor) {
    auto& grid = editor.Find<QTableView>(u"Grid");
    const QAbstractItemModel& model = *grid.model();
    // Types into the cell's own editor and leaves it with a mouse click on another cell, the way a
    // user does, where the other tests call setData directly. If no line edit opened for the cell,
    // the ASSERT ends the helper before the null pointer is used.
    const auto leave_for = [&](const QModelIndex& from, const QString& text, const QModelIndex& to) {
      grid.setCurrentIndex(from);
      grid.edit(from);
      auto* typed = qobject_cast<QLineEdit*>(grid.indexWidget(from));
      ASSERT_TRUE(typed);
      typed->setText(text);
      QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(to).center());
      // Lets waiting events run, so that the caller sees the current cell after the write or the
      // refusal has settled it.
      QApplication::processEvents();
    };
    leave_for(model.index(0, 1), u"Кассир у окна"_s, model.index(1, 1));
    EXPECT_EQ(grid.currentIndex(), model.index(1, 1));
    // The click aims at the cell below, but the refused value brings the current cell back to (0,
    // 0).
    leave_for(model.index(0, 0), u"100000000"_s, model.index(1, 0));  // refused: the box comes next
    EXPECT_EQ(grid.currentIndex(), model.index(0, 0));
    EXPECT_EQ(model.index(0, 0).data().toString(), u"1");
    editor.Widget().close();
  });
  user_.ExpectMessage(u"Неверное значение поля (100000000)");
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
  EXPECT_EQ(Cell(2, 1, 2), u"Кассир у окна");
  EXPECT_EQ(Cell(2, 1, 1), u"1");
}

// A table is read behind the progress window, of its designed 233 by 111, which keeps its size,
// centred on the screen.
TEST_F(TableDialogs, ATableIsReadBehindTheProgressWindow) {
  // Filled by the timer while ShowTablesDlg is running and checked after it returns. A default
  // QSize is invalid, so size also serves as the mark that the window has already been seen and
  // must not be measured again.
  QSize size, smallest, largest;
  QPoint centre, screen_centre;
  QString title;
  int maximum = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() != u"TfmProgress" || !window->isVisible() || size.isValid()) continue;
      size = window->size();
      smallest = window->minimumSize();
      largest = window->maximumSize();
      centre = window->geometry().center();
      screen_centre = window->screen()->geometry().center();
      title = window->windowTitle();
      maximum = window->findChild<QProgressBar*>()->maximum();
      ui::Screenshot(*window, u"driver_progress");
    }
  });
  // With an interval of 0 the timer fires whenever the event loop has nothing else to do, so even
  // a window that is shown briefly is caught.
  watch.start(0);
  user_.Expect([](ui::Window& tables) {
    auto& list = tables.Find<QTreeWidget>(u"ListView");
    list.setCurrentItem(list.topLevelItem(1));
    tables.Press(u"Открыть...");
    tables.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& editor) { editor.Widget().close(); });
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
  // This has to come before the other checks: if no window was seen, smallest and largest would
  // both be invalid sizes, and their comparison would pass.
  ASSERT_TRUE(size.isValid()) << "no progress window was seen";
  EXPECT_EQ(title, u"Прогресс операции");
  EXPECT_EQ(size.height(), 111);
  EXPECT_GE(size.width(), 233) << "the designed width, or what the caption needs on a title bar";
  EXPECT_EQ(smallest, largest) << "a dialog border";
  // Rounding may put the centre off by a pixel in each direction, which gives 1 + 1 = 2 and still
  // passes.
  EXPECT_LE((centre - screen_centre).manhattanLength(), 2);
  EXPECT_GT(maximum, 0);
}

// Escape and the close button of the progress window's title bar ask, as "Отмена" does, whether
// to stop the read, and leave the window shown while they ask: "Нет" lets the read go on to the
// editor, "Да" stops it, and no editor opens. The tables dialog takes input again either way.
TEST_F(TableDialogs, EscapeOrClosingTheProgressWindowAsksWhetherToStopTheRead) {
  struct Way {
    const char* name;
    std::function<void(QWidget&)> close;
  };
  const std::vector<Way> ways = {
      {"Escape", [](QWidget& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
      {"the title bar's close button", [](QWidget& window) { window.close(); }},
  };
  for (const Way& way : ways) {
    // Both ways of closing are tried with both answers, "Нет" first, which makes four runs of the
    // dialog.
    for (const bool stop : {false, true}) {
      SCOPED_TRACE(way.name);
      bool closed = false, shown_while_asked = false;
      QTimer watch;
      // A QPointer turns null if the window is deleted, so the checks below can test it first and
      // never touch a window that is gone.
      QPointer<QWidget> progress;
      QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
          if (closed || window->objectName() != u"TfmProgress" || !window->isVisible()) continue;
          // Set before the window is closed, because the window stays visible while the question
          // is asked and, after "Нет", until the read ends; later ticks must not close it again.
          closed = true;
          progress = window;
          way.close(*window);
        }
      });
      watch.start(0);
      QTreeWidget* list = nullptr;
      user_.Expect([&](ui::Window& tables) {
        list = &tables.Find<QTreeWidget>(u"ListView");
        list->setCurrentItem(list->topLevelItem(1));
        tables.Press(u"Открыть...");
        // The press has returned, so the read is over, finished or stopped. The progress window
        // must now be hidden but not yet deleted, since a null pointer fails the check as well.
        EXPECT_TRUE(tables.Widget().isEnabled());
        EXPECT_TRUE(progress && progress->isHidden());
        tables.Press(u"Закрыть");
      });
      user_.Expect([&](ui::Window& question) {
        EXPECT_EQ(question.Message(), u"Прервать выполнение ?");
        // Noted while the question is open and checked after the call, when the progress window is
        // already hidden.
        shown_while_asked = progress && progress->isVisible();
        question.Press(stop ? u"Да" : u"Нет");
      });
      // An editor is expected only when the read was allowed to go on; after "Да" none is queued
      // because none may open.
      if (!stop) user_.Expect([](ui::Window& editor) { editor.Widget().close(); });
      ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
      EXPECT_TRUE(closed) << "no progress window was seen";
      EXPECT_TRUE(shown_while_asked);
    }
  }
}

// A table with one row opens in a different editor, turned on its side: each field is a row of the
// model, with its number in column 0, its name in column 1 and its value in column 2. Field 14 is
// therefore model row 13.
TEST_F(TableDialogs, AOneRowTableIsEditedFieldByFieldAndARefusedValueIsSaid) {
  user_.Expect([](ui::Window& tables) {
    tables.Press(u"Открыть...");  // table 1, selected first, has one row
    tables.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& editor) {
    EXPECT_EQ(editor.Widget().objectName(), u"TfmVTable");
    auto& grid = editor.Find<QTableView>(u"Grid");
    QAbstractItemModel& model = *grid.model();
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), u"Значение");
    EXPECT_EQ(model.index(13, 0).data().toInt(), 14);
    EXPECT_EQ(model.index(13, 1).data().toString(), u"Начисление налогов");
    // The number column is 55 wide, the name column as wide as the widest name and 10 pixels.
    const QFontMetrics names(grid.font());
    int widest = 0;
    for (int row = 0; row < model.rowCount(); ++row)
      widest = std::max(widest, names.horizontalAdvance(model.index(row, 1).data().toString()));
    EXPECT_EQ(grid.columnWidth(0), 55);
    EXPECT_EQ(grid.columnWidth(1), widest + 10);
    grid.setCurrentIndex(model.index(13, 1));  // the name describes its field too
    QStringList status;
    for (const QLabel* panel : editor.Widget().findChildren<QLabel*>()) status << panel->text();
    EXPECT_THAT(status.join(u'|').toStdString(),
                testing::HasSubstr("Тип: число|Диапазон:0..1|Размер, байт: 1"));
    EXPECT_TRUE(model.setData(model.index(13, 2), u"1"_s));
    EXPECT_FALSE(model.setData(model.index(13, 2), u"5"_s));  // refused: the box below
    EXPECT_EQ(model.index(13, 2).data().toString(), u"5");    // kept, to be put right
    // False here does not mean a refusal. The register already holds the 1 written two steps
    // before, so the cell drops the refused 5 and nothing is sent; that is why a single message is
    // queued for the three calls.
    EXPECT_FALSE(model.setData(model.index(13, 2), u"1"_s));  // the register's value: nothing to write
    EXPECT_EQ(model.index(13, 2).data().toString(), u"1");
    editor.Widget().close();
  });
  user_.ExpectMessage(u"Неверное значение поля (5)");
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
  EXPECT_EQ(Cell(1, 1, 14), u"1");
}

TEST_F(TableDialogs, AnEditorReopensWhereItWasClosedIfThatIsOnTheScreen) {
  const QRect moved(30, 40, 700, 500);
  // Opened first, then again where it was left, then after a place off the screen was stored.
  for (const int pass : {0, 1, 2}) {
    // Overwrites the place that the previous pass left for table 2. It must go to the root key of
    // the current storage type, where the editor looks for it. The size of 700 by 500 differs from
    // the default 640 by 420, so the check shows that the whole stored place is dropped, not just
    // its position.
    if (pass == 2) SaveTableWindowParams(2, {-5000, -5000, 700, 500}, GetRegRootKey(GetStorageType()));
    user_.Expect([](ui::Window& tables) {
      auto& list = tables.Find<QTreeWidget>(u"ListView");
      list.setCurrentItem(list.topLevelItem(1));
      tables.Press(u"Открыть...");
      tables.Press(u"Закрыть");
    });
    user_.Expect([&](ui::Window& editor) {
      QWidget& window = editor.Widget();
      if (pass == 1) {
        EXPECT_EQ(window.geometry(), moved);
      } else {
        EXPECT_EQ(window.size(), QSize(640, 420));
        EXPECT_TRUE(window.screen()->availableGeometry().contains(window.geometry()));
      }
      // The first pass moves the window just before closing it, and the second must find it at
      // exactly that place and size.
      if (pass == 0) window.setGeometry(moved);
      window.close();
    });
    ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
  }
}

TEST_F(TableDialogs, ADoubleClickOrEnterOpensTheTableOnce) {
  user_.Expect([](ui::Window& tables) {
    auto& list = tables.Find<QTreeWidget>(u"ListView");
    const QRect row = list.visualItemRect(list.topLevelItem(1));
    // The single click must open nothing. The double click and the Return key then open the same
    // table once each, which uses up the two editor handlers queued below.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row.center());
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Return);
    tables.Press(u"Закрыть");
  });
  for (int times = 0; times < 2; ++times) {
    user_.Expect([](ui::Window& editor) {
      EXPECT_EQ(editor.Widget().objectName(), u"TfmTable");
      editor.Widget().close();
    });
  }
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
}

// Three presses: the first is cancelled, the second confirmed while the stand is in mode 2 and
// refused by the register, the third confirmed in mode 4 and carried out. The third press is
// possible only if the refusal left the tables window open.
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
  // Makes a handler that keeps its own copy of the button's name, since it runs later, inside
  // ShowTablesDlg.
  const auto confirm = [](QStringView button) {
    return [button = button.toString()](ui::Window& box) {
      EXPECT_EQ(box.Title(), u"Сброс настроек");
      EXPECT_THAT(box.Message(), HasText(u"Вы уверены, что хотите выполнить сброс настроек таблиц?"));
      box.Press(button);
    };
  };
  user_.Expect(confirm(u"Отмена"));
  user_.Expect(confirm(u"OK"));
  // The refusal's message stands between the two OK boxes, because it appears before the second
  // press returns and so before the third press asks again.
  user_.ExpectMessage(u"Команда не поддерживается в данном режиме");
  user_.Expect(confirm(u"OK"));
  ASSERT_EQ(driver_.Call(fk::ShowTablesDlg), 0);
  // The count of 2 fits the two presses answered with OK; the cancelled one sent nothing.
  EXPECT_EQ(
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(0x24); }),
      2);
}

}  // namespace
}  // namespace tillon::driver
