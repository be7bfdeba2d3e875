// The task editor of application 3.0 terminals: the 142-character lines it writes, files from
// outside it refuses, and a task loaded into a version 3 terminal and refused by an older one.
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "devices/terminals/dialogs.h"
#include "devices/terminals/form_file.h"
#include "devices/terminals/task_form_file.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/terminals/data_terminal.h"

namespace tillon::terminals {
namespace {

using namespace Qt::StringLiterals;

// Both kinds of line are fixed at 142 bytes in the ANSI code page, where a Cyrillic letter takes
// one byte: "ФОРМА " is 6 and the 136 spaces fill the rest. Building the expected text in UTF-8
// would shift every later column.
TEST(TaskLines, NewLinesAndTheHeader) {
  EXPECT_EQ(NewTaskHeader(), ToAnsi(u"ФОРМА "_s) + QByteArray(136, ' '));
  const QByteArray field = NewTaskField();
  ASSERT_EQ(field.size(), 142);
  // The name column is 14 bytes wide: 4 letters and 10 spaces here, so "B0132" starts at offset
  // 14.
  EXPECT_EQ(field.left(19), ToAnsi(u"Поле"_s) + QByteArray(10, ' ') + "B0132");
  EXPECT_EQ(field.mid(67, 32), QByteArray(32, '\x17'));
  EXPECT_EQ(field.mid(103, 5), "())" + QByteArray(" H"));
  EXPECT_EQ(field[130], 'h');
  EXPECT_EQ(field.mid(132, 3), ")) ");

  // Numbers are stored as one character with 40 added, so form 3 is '+' (43) at offset 29 and
  // viewing form 5 is '-' (45) at offset 30. The name is padded with 0x17 to 8 bytes. The N and Y
  // at offsets 13 and 14 are from_menu and only_user, and the user name fills the 13 bytes after
  // them.
  const QByteArray header = TaskHeaderLine({.name = "GOODS",
                                            .from_menu = false,
                                            .only_user = true,
                                            .user = "IVANOV",
                                            .form_number = 3,
                                            .viewing_form = 5});
  ASSERT_EQ(header.size(), 142);
  EXPECT_EQ(header.left(31), "GOODS\x17\x17\x17     NYIVANOV\x17\x17\x17\x17\x17\x17\x17 +-");
  // Parsing has to drop the 0x17 padding, or the names would come back longer than they were
  // given.
  const TaskHeader back = ParseTaskHeader(header);
  EXPECT_EQ(back.name, "GOODS");
  EXPECT_EQ(back.user, "IVANOV");
  EXPECT_EQ(back.viewing_form, 5);
  EXPECT_FALSE(back.from_menu);
}

class TaskEditor : public testing::Test {
 protected:
  // Replaces both ends of the link, so a test can call it again for another terminal version. The
  // port number and timeout are set before the device is enabled, because the state refuses both
  // with -10 while its port is open.
  void Plug(QByteArray version) {
    terminal_.reset();
    terminal_.emplace(6, DataTerminal::Model::kOpticon, version);
    state_.emplace();
    state_->SetPortNumber(6);
    state_->SetTimeout(300);
    state_->SetDeviceEnabled(true);
  }
  // Registers the steps in the order in which the windows appear: settings form, tool chooser,
  // then the editor. Nothing runs until ShowSettingsForm. A test adds its steps for the windows
  // that the editor itself raises after this call and before that one.
  void Open(ui::DialogDriver::Step step) {
    user_.Expect([](ui::Window& form) {
      form.Press(u"Средства настройки терминальных задач");
      form.Press(u"Закрыть");
    });
    user_.Expect([](ui::Window& chooser) { chooser.Press(u"Редактор задач"); });
    user_.Expect(std::move(step));
  }
  QTableWidget& Grid(ui::Window& editor) { return editor.Find<QTableWidget>(u"StringGrid1"); }

  // Members are destroyed in reverse order, so state_ saves its devices and closes its port while
  // the terminal at the other end still exists.
  std::optional<DataTerminal> terminal_;
  std::optional<TTerminals> state_;
  ui::DialogDriver user_;
};

TEST_F(TaskEditor, ATaskMadeHereLoadsIntoAVersion3TerminalAndNotAnOlderOne) {
  Plug("3.10");
  const QString path = TestPath(u"goods.otf"_s);
  Open([&](ui::Window& editor) {
    EXPECT_EQ(editor.Title(), u"Редактор задач");
    editor.Type(u"Номер формы:", u"4");
    EXPECT_EQ(editor.Text(u"Форма для просмотра"), u"4") << "it follows the form number";
    editor.Type(u"Имя формы:", u"STOCK");
    // Opens the field dialog, whose step is registered further down. By the next line that step
    // has run, and its name stands in the grid's first field column.
    editor.Press(u"Установка параметров");
    EXPECT_EQ(Grid(editor).item(1, 1)->text(), u"CODE");
    editor.Press(u"Добавить поле");
    EXPECT_EQ(Grid(editor).item(1, 2)->text(), u"Поле");
    editor.Screenshot(u"terminals_task_editor");
    editor.Press(u"Сохранить");
    editor.Press(u"Загрузить в ТСД");
    editor.Press(u"Закрыть");
  });
  // These expectations follow the order of events inside the editor step above: the field dialog,
  // the two help messages raised from it, the file chooser of "Сохранить", then the message that
  // ends the load into the terminal.
  user_.Expect([](ui::Window& field) {
    EXPECT_EQ(field.Title(), u"Параметры поля формы");
    field.Type(u"Наименование (или  имя файла меню) :", u"CODE");
    field.Choose(u"Тип поля", u"число");
    field.Tick(u"RefuseFound");
    field.Tick(u"ShowFound");
    field.Type(u"LinkedForm", u"3");
    field.Type(u"LinkedField", u"12");
    field.Screenshot(u"terminals_task_field_dialog");
    // Help is for the page in front: "Справка" on the first, F1 on the conditions' page.
    field.Press(u"Справка");
    field.Find<QTabWidget>(u"PageControl1").setCurrentIndex(4);
    QTest::keyClick(&field.Widget(), Qt::Key_F1);
    field.Press(u"ok");
  });
  user_.ExpectMessage(u"(раздел 36)");
  user_.ExpectMessage(u"(раздел 41)");
  user_.ExpectChooser(path);
  user_.ExpectMessage(u"Форма успешно загружена.");
  ShowSettingsForm(*state_);

  const QByteArray file = ReadFile(path);
  const QByteArrayList lines = file.split('\n');
  // The lines are the header and two fields. Splitting at LF leaves the CR on each of them, hence
  // 143 below.
  ASSERT_EQ(lines.size(), 4);  // three lines and what follows the last CR LF
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i].size(), 143) << "142 characters and CR";
  const QByteArray code = lines[1];
  EXPECT_EQ(code.left(15), "CODE          B");
  // Field options are packed as sums of bits on the same base of 40: 40 + 64 + 16 = 120, the
  // character 'x'.
  EXPECT_EQ(code[101], char(40 + 64 + 16)) << "refuse when found, show the found value";
  EXPECT_EQ(code[102], char(40 + 8)) << "numeric";
  // One character for each number again: 40 + 3 is '+', 40 + 12 is '4' and 40 + 1 is ')'.
  EXPECT_EQ(code.mid(103, 3), "+4)") << "linked form 3, linked field 12, owner field 1";
  EXPECT_EQ(lines[0].left(8), "STOCK\x17\x17\x17");
  EXPECT_EQ(lines[0][29], char(44));
  EXPECT_EQ(terminal_->FormAt(4).name, "STOCK");
  EXPECT_EQ(terminal_->FormAt(4).fields, 2);
  EXPECT_EQ(terminal_->Refused(), 0);

  // An application 2 terminal takes lines of 68 characters: the task is refused, and said so,
  // before any form command reaches it.
  Plug("2.10");
  Open([&](ui::Window& editor) {
    editor.Press(u"Открыть");
    editor.Press(u"Загрузить в ТСД");
    editor.Press(u"Закрыть");
  });
  user_.ExpectChooser(path);
  user_.ExpectMessage(u"Терминал PHL2700 версии 2.10 не работает с задачами приложений версии 3.0.");
  user_.ExpectMessage(u"Форма не загружена.");
  ShowSettingsForm(*state_);
  EXPECT_TRUE(terminal_->FormAt(4).name.isEmpty());
  EXPECT_EQ(terminal_->Refused(), 0);
  // Sent all the same, the terminal itself refuses the wide lines.
  TProtocolTerminals& link = state_->Protocol();
  ASSERT_EQ(link.WakeUp(), 0);
  ASSERT_EQ(link.ReadSystemInfo(), 0);
  // The write goes straight through the protocol object here, past the editor's own version check,
  // so the refusal counted below comes from the terminal.
  link.slots[4].name = "STOCK";
  EXPECT_EQ(link.WriteFormEx(ReadTaskFile(path), 4), -1);
  link.EndExchange();
  EXPECT_TRUE(terminal_->FormAt(4).name.isEmpty());
  EXPECT_GT(terminal_->Refused(), 0);
}

TEST_F(TaskEditor, RadioAndWeightExcludeEachOtherAndColumnsMove) {
  Plug("3.10");
  terminal_->SetTypeName("PHL2700RF");
  Open([&](ui::Window& editor) {
    editor.Press(u"Установка параметров");
    editor.Press(u"Добавить поле");
    editor.Press(u"Добавить поле");
    // QHeaderView::moveSection changes the visual order, while item() addresses logical columns.
    // The texts expected below therefore hold only if the editor carries the move into the grid's
    // contents and the field numbers in row 0.
    Grid(editor).horizontalHeader()->moveSection(3, 1);
    EXPECT_EQ(Grid(editor).item(1, 1)->text(), u"Поле");
    EXPECT_EQ(Grid(editor).item(1, 2)->text(), u"RADIO") << "the third field went before the first";
    EXPECT_EQ(Grid(editor).item(0, 3)->text(), u"3");
    EXPECT_EQ(Grid(editor).item(14, 2)->text(), u"Транзакция по радиоканалу");
    editor.Press(u"Справка");
    editor.Press(u"Сохранить");
    editor.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& field) {
    field.Type(u"Наименование (или  имя файла меню) :", u"RADIO");
    field.Tick(u"Radio");
    field.Choose(u"Назначение:", u"Замена введенного значения");
    // Ticking this while Radio is on raises the "Внимание !" question. It is answered "Нет", and
    // the saved line below still carries the radio transaction.
    field.Tick(u"Weighted");
    field.Find<QTabWidget>(u"PageControl1").setCurrentIndex(6);
    QTest::keyClick(&field.Widget(), Qt::Key_F1);
    field.Press(u"ok");
  });
  user_.Expect([](ui::Window& confirm) {
    EXPECT_EQ(confirm.Title(), u"Внимание !");
    confirm.Press(u"Нет");
  });
  user_.ExpectMessage(u"(раздел 67)");
  user_.ExpectMessage(u"(раздел 35)");
  const QString path = TestPath(u"radio.otf"_s);
  user_.ExpectChooser(path);
  ShowSettingsForm(*state_);
  const QByteArrayList lines = ReadTaskFile(path);
  // The header and three fields. ReadTaskFile gives no empty element for the end of the file,
  // unlike the split in the test above. Index 2 is the second field, where RADIO stands after the
  // move.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[2].mid(108, 8), "R)NNNNN ") << "the radio transaction replacing the value; no answer flag";
  EXPECT_EQ(lines[2].left(5), "RADIO");
}

// On opening, the editor names the form as the terminal's slot of the form number does, and a task
// saved at once carries that name; a slot with no form gives no name, and a terminal that does not
// answer leaves the new task's.
TEST_F(TaskEditor, OpensWithTheNameOfTheTerminalsSlot) {
  struct Case {
    QByteArray slot;
    bool answers;
    QString shown;
    QByteArray saved;
  };
  const Case cases[] = {
      {"SKLAD", true, u"SKLAD"_s, "SKLAD\x17\x17\x17"},
      {"", true, u""_s, QByteArray(8, '\x17')},
      {"SKLAD", false, u"ФОРМА"_s, ToAnsi(u"ФОРМА"_s) + "\x17\x17\x17"},
  };
  int saved = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.shown.toStdString());
    Plug("3.10");
    // Plug has just made a new terminal, so the case without a name finds slot 0 empty. The other
    // cases fill that slot, including the one where the link is cut and the stored name must not
    // show.
    if (!test.slot.isEmpty()) terminal_->SetForm(0, {.name = test.slot, .fields = 2});
    const QString path = TestPath(u"named%1.otf"_s.arg(++saved));
    user_.Expect([](ui::Window& form) {
      form.Press(u"Средства настройки терминальных задач");
      form.Press(u"Закрыть");
    });
    user_.Expect([&](ui::Window& chooser) {
      // The link is set here, after the settings form has opened and just before the editor does,
      // so the silence meets the editor's own reading of the slot.
      terminal_->CutLink(!test.answers);
      chooser.Press(u"Редактор задач");
    });
    user_.Expect([&](ui::Window& editor) {
      EXPECT_EQ(editor.Text(u"Имя формы:"), test.shown);
      editor.Press(u"Сохранить");
      editor.Press(u"Закрыть");
    });
    user_.ExpectChooser(path);
    ShowSettingsForm(*state_);
    const QByteArrayList lines = ReadTaskFile(path);
    // Saved untouched, the task is its header line alone.
    ASSERT_EQ(lines.size(), 1);
    // 8 bytes of padded name, 5 spaces and the flag at offset 13 make the 14 compared.
    EXPECT_EQ(lines[0].left(14), test.saved + "     Y");
  }
}

TEST_F(TaskEditor, AMalformedTaskFileOpensWithItsLineAndChangesNothing) {
  Plug("3.10");
  const QByteArray content = NewTaskHeader() + "\r\n" + NewTaskField().left(100) + "\r\n";
  const QString path = TestPath(u"broken.otf"_s);
  ReplaceFile(path, content);
  Open([&](ui::Window& editor) {
    editor.Press(u"Открыть");
    editor.Press(u"Закрыть");
  });
  user_.ExpectChooser(path);
  user_.ExpectMessage(u"Файл повреждён: строка 2: 100 символов вместо 142");
  ShowSettingsForm(*state_);
  EXPECT_EQ(ReadFile(path), content);
}

}  // namespace
}  // namespace tillon::terminals
