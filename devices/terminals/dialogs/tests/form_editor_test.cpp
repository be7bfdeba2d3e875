// The form and menu editors: the lines they write, byte for byte, files from outside that they
// refuse, and what they write loaded into the terminal stand and read back.
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "devices/terminals/dialogs.h"
#include "devices/terminals/form_file.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/terminals/data_terminal.h"

namespace tillon::terminals {
namespace {

using namespace Qt::StringLiterals;

TEST(FormLines, TheFieldDialogsFieldsGoToTheirPositions) {
  EXPECT_EQ(NewFieldLine().size(), 68);
  // The name takes offsets 0 to 7, the mode 9, the lengths 11 and 14, and the prompt starts at 17.
  // The 23 characters shown, 43 blanks and the last two make 68.
  EXPECT_EQ(NewFieldLine(), "New      B 01 32 Enter:" + QByteArray(43, ' ') + "6 ");

  // The lengths are given the wrong way round, 5 and 2, and the line must carry them in order, "02
  // 05".
  const QByteArray keyboard = FieldLine(
      {.name = "QTY", .mode = 'K', .min_length = 5, .max_length = 2, .prompt = "Кол", .storage = 'Y'});
  // The prompt is padded to 17 bytes, not 17 letters, so the offsets after it do not depend on its
  // text: 17 + 17 + 32 + 2 = 68.
  EXPECT_EQ(keyboard,
            "QTY      K 02 05 " + QByteArray("Кол").leftJustified(17, ' ') + QByteArray(32, ' ') + "6Y");
  EXPECT_EQ(keyboard.size(), 68);

  // A link is kept in places that are blank in an ordinary field. Each number is stored as the
  // character with code 40 plus its value, so it can't be taken for a blank, which is 32.
  const FormField linked{
      .name = "CODE", .linked = true, .linked_form = 3, .linked_field = 12, .presence = 1, .confirm = true};
  const QByteArray line = FieldLine(linked);
  // 40 + 3 for the form; the field below is 40 + 12 = 52.
  EXPECT_EQ(line[10], char(43));
  EXPECT_EQ(line[13], char(52));
  // The flags add up before the 40 is added: 2 + 4 + 40 = 46.
  EXPECT_EQ(line[8], char(46)) << "absent (2) and confirmation (4)";
  const FormField back = ParseFieldLine(line);
  EXPECT_EQ(back.linked_form, 3);
  EXPECT_EQ(back.linked_field, 12);
  EXPECT_EQ(back.presence, 1);
  EXPECT_TRUE(back.confirm);
  // A flag that was not set must not appear when the others are unpacked from the same character.
  EXPECT_FALSE(back.show_found);
}

// Returns the path so that a case can write its file and hand it to the reader in one expression.
QString WriteBytes(const QString& name, const QByteArray& content) {
  const QString path = TestPath(name);
  ReplaceFile(path, content);
  return path;
}

TEST(FormLines, AFileFromOutsideIsRefusedWithItsLine) {
  const QByteArray good = NewFieldLine() + "\r\n";
  QByteArray seventeen;
  // One line more than a form may hold, each of them good, so only the number of lines can be
  // refused.
  for (int i = 0; i < 17; ++i) seventeen += good;
  const struct {
    QByteArray content;
    const char16_t* message;
  } cases[] = {
      {good + "short\r\n", u"строка 2: 5 символов"},
      {seventeen, u"строка 17: строк больше, чем 16"},
      {good + NewFieldLine().replace(9, 1, "X") + "\r\n", u"строка 2: неизвестный способ ввода «X»"},
      {NewFieldLine().replace(20, 1, "\x01") + "\r\n", u"строка 1: символ с кодом 1"},
      {NewFieldLine().replace(20, 1, "\x98") + "\r\n", u"строка 1: символ с кодом 152"},
      {NewFieldLine().replace(11, 2, "ab") + "\r\n", u"строка 1: Длина поля не является числом"},
  };
  for (const auto& [content, message] : cases) {
    try {
      ReadFormFile(WriteBytes(u"bad.tsf"_s, content));
      // Reached only if the reader did not throw; without it an accepted file would pass
      // unnoticed. ADD_FAILURE does not return, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << content.constData();
    } catch (const FormFileError& error) {
      EXPECT_THAT(error.Message(), HasText(QString::fromUtf16(message)));
      EXPECT_THAT(error.Message(), HasText(u"Файл повреждён"));
    }
  }
}

class FormEditor : public testing::Test {
 protected:
  // The stand is built by its member initializer before this body runs, so port 5 is there when
  // the device is enabled.
  FormEditor() {
    state_.emplace();
    state_->SetPortNumber(5);
    state_->SetTimeout(300);
    state_->SetDeviceEnabled(true);
  }
  // The form opens the chooser, then the editor, which `step` drives.
  void Open(ui::DialogDriver::Step step) {
    // Three windows open one from another, and their steps are queued in that order: the settings
    // form, the chooser, then the editor.
    user_.Expect([](ui::Window& form) {
      form.Press(u"Средства настройки терминальных задач");
      form.Press(u"Закрыть");
    });
    user_.Expect([](ui::Window& chooser) {
      EXPECT_EQ(chooser.Title(), u"Средства разработки");
      chooser.Screenshot(u"terminals_tool_chooser");
      chooser.Press(u"Редактор форм");
    });
    user_.Expect(std::move(step));
  }

  std::optional<DataTerminal> terminal_{std::in_place, 5, DataTerminal::Model::kZebex};
  std::optional<TTerminals> state_;
  ui::DialogDriver user_;
};

TEST_F(FormEditor, AFormBuiltSavedAndLoadedIsFilledAndReadBack) {
  const QString path = TestPath(u"goods.tsf"_s);
  Open([&](ui::Window& editor) {
    EXPECT_EQ(editor.Title(), u"Редактор форм");
    // The form's slot in the terminal and its name; both are looked up on the stand at the end
    // through FormAt(2).
    editor.Type(u"SpinEdit1", u"2");
    editor.Type(u"Edit1", u"GOODS");
    // Each of the two presses opens the field dialog, which the two steps queued after Open drive
    // in turn.
    editor.Press(u"Добавить поле");
    editor.Press(u"Добавить поле");
    editor.Screenshot(u"terminals_form_editor");
    // The headings are a header control whose sections stand over the list's columns, each title
    // whole in its section.
    const auto& header = editor.Find<QHeaderView>(u"HeaderControl1");
    const auto& list = editor.Find<QListWidget>(u"ListBox1");
    const char16_t* titles[] = {u"Имя поля", u"Реж", u"Мин",   u"Макс", u"Приглашение", u"Маска ввода",
                                u"Ред.",     u"Инд", u"Форма", u"Поле", u"Флаги"};
    ASSERT_EQ(header.count(), static_cast<int>(std::size(titles)));
    // A header section keeps this margin on both sides of its title, so a title fits only if its
    // width plus twice the margin does.
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int i = 0; i < header.count(); ++i) {
      const QString title = QString::fromUtf16(titles[i]);
      EXPECT_EQ(header.model()->headerData(i, Qt::Horizontal).toString(), title);
      EXPECT_LE(header.fontMetrics().horizontalAdvance(title) + 2 * margin, header.sectionSize(i))
          << "cut: " << title.toStdString();
      if (i > 0) {
        EXPECT_GT(header.sectionPosition(i), header.sectionPosition(i - 1));
      }
    }
    // The name's and the mode's sections start where their values do in a row.
    const int advance = list.fontMetrics().horizontalAdvance(u' ');
    EXPECT_EQ(header.sectionPosition(0), 0);
    // In a row the name and the blank after it take 9 characters, so the mode stands at offset 9.
    // Measuring in widths of a blank works for a list font whose characters are equally wide.
    EXPECT_EQ(header.sectionPosition(1), 9 * advance);
    EXPECT_EQ(list.item(0)->text().mid(9, 1), u"S");
    editor.Press(u"Сохранить в файле");
    editor.Press(u"Записать в терминал");
    editor.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& field) {
    EXPECT_EQ(field.Title(), u"Редактирование формы");
    field.Type(u"Наименование (или файла меню) :", u"BARCODE");
    field.Choose(u"Способ ввода:", u"Сканер");
    // The minimum is typed larger than the maximum on purpose: the saved line must read "08 13".
    field.Type(u"Минимальная длина вводимых данных:", u"13");
    field.Type(u"Максимальная длина вводимых данных:", u"8");
    field.Type(u"Приглашение:", u"Штрихкод");
    field.Screenshot(u"terminals_field_dialog");
    field.Press(u"Ok");
  });
  user_.Expect([](ui::Window& field) {
    EXPECT_EQ(field.Text(u"Наименование (или файла меню) :"), u"BARCODE") << "a copy of the field selected";
    // The caret stands after the name's first letter, nothing selected: a letter typed goes in there.
    auto& name = field.Find<QLineEdit>(u"Наименование (или файла меню) :");
    EXPECT_EQ(name.cursorPosition(), 1);
    EXPECT_FALSE(name.hasSelectedText()) << name.selectedText().toStdString();
    // A key click without a modifier types a lower-case letter, hence the small x after the B.
    QTest::keyClick(&name, Qt::Key_X);
    EXPECT_EQ(name.text(), u"BxARCODE");
    field.Type(u"Наименование (или файла меню) :", u"UNITS");
    field.Choose(u"Способ ввода:", u"Файл-меню (только OPTICON)");
    field.Press(u"Ok");
  });
  // Answers the file chooser of "Сохранить в файле"; the message after it belongs to "Записать в
  // терминал".
  user_.ExpectChooser(path);
  user_.ExpectMessage(u"Форма успешно загружена.");
  ShowSettingsForm(*state_);

  // The prompt is "Штрихкод" in Windows-1251, one byte a letter: 8 bytes padded to 17.
  const QByteArray barcode = "BARCODE  S 08 13 " +
                             QByteArray("\xd8\xf2\xf0\xe8\xf5\xea\xee\xe4").leftJustified(17, ' ') +
                             QByteArray(32, ' ') + "6 ";
  QByteArray units = barcode;
  // The second field began as a copy of the first, so only its name and mode differ. Both
  // replacements keep the length, and the lengths and the prompt stay where they were.
  units.replace(0, 9, "UNITS    ").replace(9, 1, "F");
  EXPECT_EQ(ReadFile(path), barcode + "\r\n" + units + "\r\n") << "Windows-1251, CR LF";
  EXPECT_EQ(terminal_->FormAt(2).name, "GOODS");
  EXPECT_EQ(terminal_->FormAt(2).fields, 2);

  // The same file through the driver, into another slot; the terminal fills it and the driver
  // reads it back record by record.
  state_->SetFormNumber(2);
  ASSERT_EQ(state_->LoadFormFromFile(path), 0);
  DataTerminal::Form form = terminal_->FormAt(2);
  EXPECT_EQ(form.fields, 2);
  // Each record has two values because the form has two fields. They are put in as Windows-1251
  // bytes and must come back from the driver as Unicode.
  form.records = {{"4600001", "\xf8\xf2"}, {"4600002", "\xea\xe3"}};  // "шт", "кг" in Windows-1251
  terminal_->SetForm(2, form);
  ASSERT_EQ(state_->BeginReport(ReportKind::kAll), 0);
  // The loop ends at the first code other than 0, whether that is the end of the data or a
  // failure; the comparison below catches a reading that stopped early. Fields are numbered from
  // 1.
  QList<QStringList> read;
  while (state_->GetRecord() == 0) read << QStringList{state_->Field(1), state_->Field(2)};
  EXPECT_EQ(read, (QList<QStringList>{{u"4600001"_s, u"шт"_s}, {u"4600002"_s, u"кг"_s}}));
  EXPECT_EQ(terminal_->Refused(), 0);
}

TEST_F(FormEditor, AMalformedFileOpensWithItsLineAndChangesNothing) {
  const QByteArray content = NewFieldLine() + "\r\n" + NewFieldLine().left(40) + "\r\n";
  const QString path = WriteBytes(u"broken.tsf"_s, content);
  Open([&](ui::Window& editor) {
    // A new form starts with one field, which gives the failed load something to leave alone.
    editor.Press(u"Новая форма");
    editor.Press(u"Загрузить из файла");
    EXPECT_EQ(editor.Find<QListWidget>(u"ListBox1").count(), 1) << "the form is as it was";
    editor.Press(u"Закрыть");
  });
  user_.ExpectChooser(path);
  user_.ExpectMessage(u"Файл повреждён: строка 2: 40 символов");
  ShowSettingsForm(*state_);
  EXPECT_EQ(ReadFile(path), content);
}

TEST_F(FormEditor, CancellingANewFieldLeavesTheFormAndSixteenIsTheMost) {
  Open([&](ui::Window& editor) {
    auto& list = editor.Find<QListWidget>(u"ListBox1");
    // The field dialog opened here is left with "Закрыть" instead of "Ok", so no field may be
    // added.
    editor.Press(u"Добавить поле");
    EXPECT_EQ(list.count(), 0);
    editor.Press(u"Новая форма");
    list.setCurrentRow(0);
    editor.Press(u"Копировать");
    // One field and 15 pasted copies make 16. The next paste must change nothing and bring up the
    // message queued below.
    for (int i = 0; i < 15; ++i) editor.Press(u"Вставить");
    EXPECT_EQ(list.count(), 16);
    editor.Press(u"Вставить");
    EXPECT_EQ(list.count(), 16);
    editor.Press(u"Закрыть");
  });
  user_.Expect([](ui::Window& field) { field.Press(u"Закрыть"); });
  user_.ExpectMessage(u"Максимальное количество полей не может превышать 16.");
  ShowSettingsForm(*state_);
}

TEST_F(FormEditor, MenusAreCheckedBeforeTheyGoOut) {
  terminal_.reset();
  // An Opticon terminal takes the place of the Zebex one on the same port; the old stand has to
  // let go of port 5 first.
  terminal_.emplace(5, DataTerminal::Model::kOpticon);
  Open([&](ui::Window& editor) {
    editor.Press(u"Редактор меню");
    editor.Press(u"Закрыть");
  });
  user_.Expect([&](ui::Window& menu) {
    EXPECT_EQ(menu.Title(), u"Редактор меню");
    auto& grid = menu.Find<QTableWidget>(u"StringGrid1");
    // One column under its heading, the items not numbered.
    EXPECT_EQ(grid.columnCount(), 1);
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), u" Пункты меню");
    EXPECT_TRUE(grid.verticalHeader()->isHidden());
    // The table takes ownership of the item, so it is not deleted here.
    grid.setItem(0, 0, new QTableWidgetItem(u"Хлеб"_s));
    // This name has 13 characters, one too many. The second attempt has a good name but a single
    // item, and the third has two items and goes out. The three messages below are queued in the
    // order of these attempts.
    menu.Type(u"Имя файла-меню  :", u"ABCDEFGHI.OMN");
    menu.Press(u"Загрузить в терминал сбора данных");
    menu.Type(u"Имя файла-меню  :", u"GOODS.OMN");
    menu.Press(u"Загрузить в терминал сбора данных");
    menu.Press(u"Добавить строку");
    grid.setItem(1, 0, new QTableWidgetItem(u"Молоко"_s));
    menu.Screenshot(u"terminals_menu_editor");
    menu.Press(u"Загрузить в терминал сбора данных");
    menu.Press(u"Закрыть");
  });
  user_.ExpectMessage(u"Длина имени файла не должна превышать 12 символов");
  user_.ExpectMessage(u"Меню не может содержать менее 2-х пунктов");
  user_.ExpectMessage(u"Операция выполнена");
  ShowSettingsForm(*state_);
  const QByteArrayList menu = terminal_->Menu();
  // One header record and one record for each of the two items.
  ASSERT_EQ(menu.size(), 3);
  // The header carries the file name and the number of items, 00002.
  EXPECT_EQ(menu[0], "\x29GOODS.OMN    00002");
  // "Хлеб" is 4 bytes in code page 866, filled up to 14 with 10 bytes of 0x17, not with blanks.
  EXPECT_EQ(menu[1], QByteArray("\x95\xab\xa5\xa1").leftJustified(14, '\x17')) << "code page 866";
}

}  // namespace
}  // namespace tillon::terminals
