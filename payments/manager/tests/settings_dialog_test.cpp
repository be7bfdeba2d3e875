// The settings dialogs as their user sees them, over a running manager.
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "payments/manager/tests/manager_fixture.h"
#include "platform/automation/class_registry.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::tendora {
namespace {

class SettingsDialogTest : public ManagerTest {
 protected:
  // The check boxes are items drawn in cells, not widgets of their own, so the click is sent to
  // the viewport at the centre of the cell in column 0. Rows count from 0: row 1 is the second pay
  // type.
  static void PressBox(ui::Window& form, int row) {
    auto& grid = form.Find<QTableWidget>(u"StringGrid1");
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(row, 0)).center());
  }
  // Reads the file anew at each call, so it shows what was stored and not what a dialog still
  // holds. The default "(none)" tells a missing entry from a stored "0".
  QString Active(int id) const {
    return IniFile(TestPath(u"Tendora_ActivePay.ini"_s)).Text(QString::number(id), u"active", u"(none)");
  }

  // What the about box says of the maker, in "Tendora_Settings.ini".
  static void WriteAbout() {
    IniFile about(TestPath(u"Tendora_Settings.ini"_s));
    for (const auto& [key, value] : {std::pair{u"maker", u"ООО \"Пример\""},
                                     {u"address", u"Москва, ул. Примерная, 1"},
                                     {u"phones", u"+7 495 000-00-00"},
                                     {u"site", u"www.example.ru"},
                                     {u"email", u"support@example.ru"}}) {
      about.SetText(u"ABOUT", QString::fromUtf16(key), QString::fromUtf16(value));
    }
    about.SaveAs(TestPath(u"Tendora_Settings.ini"_s));
  }

  // Showproperties returns only when its dialog is closed, so what the user does has to be queued
  // before the call. The queued entries are used up in the order in which the windows open.
  ui::DialogDriver user_;
};

TEST_F(SettingsDialogTest, APayTypeSwitchedOnWorksAfterANewInit) {
  // The last value, "0", switches the second pay type off in the file, so the first Init counts
  // one pay type of two.
  WritePayTypes({{1, u"Банк"_s, Probe(u"12"_s)}, {2, u"Второй"_s, Probe(u"10"_s), u"0"_s}});
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(Get(u"PayTypeCount").ToInt(), 1);
  user_.Expect([](ui::Window& form) {
    EXPECT_THAT(form.Title(), HasText(u"Параметры модуля Корвел-Т: Тровин"));
    EXPECT_EQ(form.Text(u"lblModuleName"), u"PaymentProbe12.so");
    form.Screenshot(u"tendora_settings");
    EXPECT_EQ(form.Widget().size(), QSize(556, 331));
    EXPECT_EQ(form.Widget().minimumSize(), form.Widget().maximumSize()) << "a dialog's frame";
    PressBox(form, 1);
    EXPECT_EQ(form.Find<QTableWidget>(u"StringGrid1").item(1, 0)->checkState(), Qt::Checked);
    form.Press(u"OK");
  });
  Call(u"Showproperties");
  EXPECT_EQ(LastError(), 0) << LastErrorMsg();
  EXPECT_EQ(Active(1), u"1");
  EXPECT_EQ(Active(2), u"1");
  EXPECT_EQ(Get(u"PayTypeCount").ToInt(), 2) << "it joins the running catalogue at the end";

  ASSERT_EQ(Init(), 1);
  Set(u"PayType", 2);
  Set(u"Amount", 700);
  EXPECT_EQ(Call(u"Pay").ToInt(), 1);
  // The text is the module's own; the name given in the file, "Второй", does not appear in it.
  EXPECT_EQ(Call(u"GetPayType", {2}).ToText(), u"Probe 10");
}

TEST_F(SettingsDialogTest, CancelLeavesTheFileButNotTheRunningCatalogue) {
  WritePayTypes({{1, u"Банк"_s, Probe(u"12"_s)}, {2, u"Второй"_s, Probe(u"11"_s)}});
  ASSERT_EQ(Init(), 1);
  // The whole file is compared, so a rewrite that changed anything besides the pay type's switch
  // would show as well.
  const QByteArray before = ReadFile(TestPath(u"Tendora_ActivePay.ini"_s));
  user_.Expect([](ui::Window& form) {
    PressBox(form, 0);
    form.Press(u"Отмена");
  });
  Call(u"Showproperties");
  EXPECT_EQ(ReadFile(TestPath(u"Tendora_ActivePay.ini"_s)), before);
  EXPECT_EQ(Get(u"PayTypeCount").ToInt(), 1);
  // The argument is a place in the catalogue, not a number from the file: once pay type 1 is off,
  // pay type 2 moves up to place 1.
  EXPECT_EQ(Call(u"GetPayTypeID", {1}).ToInt(), 2);
}

TEST_F(SettingsDialogTest, AModuleThatFailsToInitialiseIsSwitchedOff) {
  // The number before the colon is the error code and the rest its text; the message box below
  // shows both.
  qputenv("PROBE_INIT_ERROR", ToAnsi(u"5:Терминал не отвечает"));
  // Switched off in the file, so Init succeeds and the failure comes only when the box is ticked
  // and the module is initialised.
  WritePayTypes({{1, u"Плохой"_s, Probe(u"9"_s), u"0"_s}});
  ASSERT_EQ(Init(), 1);
  user_.Expect([](ui::Window& form) {
    PressBox(form, 0);
    form.Press(u"OK");  // refused: the error box comes first, and the dialog stays
    EXPECT_EQ(form.Find<QTableWidget>(u"StringGrid1").item(0, 0)->checkState(), Qt::Unchecked);
    form.Press(u"Отмена");
  });
  // Queued after the dialog's steps although the box appears in the midst of them, because the
  // dialog opens first and its OK then brings up the box.
  user_.ExpectMessage(u"Ошибка при инициализации модуля \"Плохой\".\r\n5: Терминал не отвечает");
  Call(u"Showproperties");
  EXPECT_EQ(Active(1), u"0");
  EXPECT_EQ(Get(u"PayTypeCount").ToInt(), 0);
}

TEST_F(SettingsDialogTest, ChangedModuleSettingsInitialiseTheModuleAgain) {
  WriteLog(u"enabled=1\r\nlevel=5\r\nfilename=%1\r\n"_s.arg(log_));
  WritePayTypes({{1, u"Банк"_s, Probe(u"12"_s)}});
  ASSERT_EQ(Init(), 1);
  user_.Expect([](ui::Window& form) {
    form.Press(u"Редактировать свойства");  // the probe's own dialog answers 1 at once
    form.Press(u"OK");
  });
  Call(u"Showproperties");
  // One line comes from Init and one from the changed settings. The manager itself is not shut
  // down before the log is read, so the Done line checked next belongs to the module's renewed
  // start.
  EXPECT_EQ(LogLines().filter(u"Probe initialised"_s).size(), 2);
  EXPECT_THAT(LogLines(), testing::Contains(u"Done module \"Probe 12\""_s));
}

TEST_F(SettingsDialogTest, TheLogSettingsAreWrittenAndTakeEffect) {
  WritePayTypes({});
  // Logging starts switched off, so that the enabled state of the controls and the line logged at
  // the end can come only from the dialog.
  WriteLog(u"enabled=0\r\nlevel=0\r\nmethodcall=0\r\nfilename=%1\r\n"_s.arg(log_));
  ASSERT_EQ(Init(), 1);
  user_.Expect([](ui::Window& form) {
    form.Press(u"Журнал (Log)");
    // Runs only after the log window, handled by the next entry in the queue, has been closed.
    form.Press(u"OK");
  });
  user_.Expect([this](ui::Window& log) {
    EXPECT_FALSE(log.IsChecked(u"Вести журнал"));
    EXPECT_FALSE(log.Find<QWidget>(u"edtFileName").isEnabled());
    EXPECT_EQ(log.Text(u"edtFileName"), log_);
    EXPECT_EQ(log.Find<QLineEdit>(u"edtFileName").cursorPosition(), 0) << "the path shows from its start";
    log.Tick(u"Вести журнал");
    log.Tick(u"Вызов функций Тровина");
    log.Choose(u"Период архивации журнала", u"неделя");
    EXPECT_FALSE(log.Find<QWidget>(u"edtArchCommand").isEnabled()) << "until compressing is on";
    log.Tick(u"Сжимать архивы журнала");
    log.Type(u"edtArchCommand", u"gzip %filename%");
    log.Find<QWidget>(u"medtLogLavelModules").setProperty("value", 7);
    log.Screenshot(u"tendora_log_settings");
    EXPECT_EQ(log.Widget().size(), QSize(313, 323));
    EXPECT_THAT(log.CutTexts(), testing::IsEmpty());
    const auto x = [&](QStringView button) { return log.Find<QWidget>(button).x(); };
    EXPECT_TRUE(x(u"btnOK") < x(u"btnApply") && x(u"btnApply") < x(u"btnCancel"))
        << "in the window's own order";
    // Switching the log off disables the archive controls even though compressing stays ticked. It
    // is ticked again before OK because enabled=1 is expected in the file.
    log.Tick(u"Вести журнал", false);
    EXPECT_FALSE(log.Find<QWidget>(u"edtArchCommand").isEnabled());
    EXPECT_FALSE(log.Find<QWidget>(u"chkCompressArch").isEnabled());
    log.Tick(u"Вести журнал");
    log.Press(u"btnOK");
  });
  Call(u"Showproperties");
  const IniFile settings(TestPath(u"Tendora_Settings.ini"_s));
  // Compares the lines with their order. The chosen week is stored as archperiod=2, and the value
  // 7 given to the level box as level=7.
  EXPECT_EQ(settings.SectionLines(u"LOG"),
            QStringList({u"enabled=1"_s, u"level=7"_s, u"methodcall=1"_s, u"filename="_s + log_,
                         u"archperiod=2"_s, u"compress=1"_s, u"archcommand=gzip %filename%"_s}));
  // No new Init is made, so the line can be in the log only if the running manager took over the
  // settings. The put is logged even though no pay type is configured.
  Set(u"PayType", 1);
  EXPECT_THAT(LogLines(), testing::Contains(u"  [0] (SET)\tPAYTYPE=1"_s)) << "the new settings are in force";
}

// The selected row black with white text in a dotted frame, the others white; the check box of
// column 0 on a white face with a dark tick, whatever the row's colours.
TEST_F(SettingsDialogTest, TheGridDrawsTheSelectedRowInvertedInAFocusFrameWithClearCheckBoxes) {
  WritePayTypes({{1, u"Банк"_s, Probe(u"12"_s)}, {2, u"Второй"_s, Probe(u"10"_s), u"0"_s}});
  ASSERT_EQ(Init(), 1);
  user_.Expect([](ui::Window& form) {
    auto& grid = form.Find<QTableWidget>(u"StringGrid1");
    // Taken from the viewport, because visualRect gives its rectangles in the viewport's
    // coordinates and they can then be used on the image as they are.
    const QImage image = grid.viewport()->grab().toImage();
    const auto count = [&](const QRect& area, const std::function<bool(QColor)>& holds) {
      int n = 0;
      // bottom() and right() of a QRect are the last row and column inside it, hence the <= in
      // both loops.
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += holds(image.pixelColor(x, y)) ? 1 : 0;
      return n;
    };
    // Lightness runs from 0 to 255. The smoothed edges of letters fall between the two limits and
    // count as neither white nor dark.
    const auto white = [](QColor c) { return c.lightness() > 230; };
    const auto dark = [](QColor c) { return c.lightness() < 60; };
    const QRect name = grid.visualRect(grid.model()->index(0, 1));
    // Leaves out the edge of the cell, where the dotted frame runs, so that only the fill and the
    // text are counted.
    const QRect inside = name.adjusted(1, 1, -2, -2);
    EXPECT_GT(count(inside, dark), inside.width() * inside.height() * 8 / 10) << "filled black";
    EXPECT_GT(count(inside, white), 20) << "white text";
    // A strip one pixel high along the top edge: a dotted frame must show both white and dark
    // pixels in it.
    const QRect top(name.left(), name.top(), name.width(), 1);
    EXPECT_GT(count(top, white), name.width() / 4) << "the dotted frame along the row's edge";
    EXPECT_EQ(count(top, [](QColor c) { return c.lightness() < 60; }) > 0, true) << "dotted, not solid";
    const QRect other = grid.visualRect(grid.model()->index(1, 1)).adjusted(1, 1, -2, -2);
    EXPECT_GT(count(other, white), other.width() * other.height() * 8 / 10) << "other rows white";

    // The selected row's box, ticked: a white face with the tick on it.
    const QRect ticked = grid.visualRect(grid.model()->index(0, 0)).adjusted(8, 3, -8, -3);
    // The second pay type is off, so its empty box serves as the measure: the dark pixels of its
    // outline are taken off the count for the ticked one.
    const QRect unticked = grid.visualRect(grid.model()->index(1, 0)).adjusted(8, 3, -8, -3);
    EXPECT_GT(count(ticked, white), 40) << "the box's face shows on the black row";
    EXPECT_GT(count(ticked, dark) - count(unticked, dark), 8) << "a dark tick that can be seen";
    form.Press(u"Отмена");
  });
  Call(u"Showproperties");
}

// Through the built module, as the cashier's configuration opens it: the about box gives the
// version that the module carries.
TEST_F(SettingsDialogTest, TheAboutBoxShowsTheModulesVersionAndTheMaker) {
  WritePayTypes({});
  // Has to be written before the about box opens, since its labels are filled from this section.
  WriteAbout();
  const Variant manager(CreateObject(u"Tendora.Trovin"));
  ASSERT_EQ(manager.Call(u"Init", TestPath()).ToInt(), 1);
  user_.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Параметры модуля Корвел-Т: Тровин 1.0.0.1");
    // Opens the about box, which the second entry in the queue handles; the Cancel below is
    // pressed once that box is closed.
    form.Press(u"О программе...");
    form.Press(u"Отмена");
  });
  user_.Expect([](ui::Window& about) {
    about.Screenshot(u"tendora_about");
    EXPECT_EQ(about.Text(u"lblFileVersion"), u"1.0.0.1");
    // The part after the dot is the highest protocol version a module may be given, 12.
    EXPECT_EQ(about.Text(u"lblProtocolVersion"), u"1.12");
    EXPECT_EQ(about.Text(u"lblMaker"), u"ООО \"Пример\"");
    const auto& picture = about.Find<QLabel>(u"imgProduct");
    EXPECT_TRUE(picture.isVisible() && !picture.pixmap().isNull());
    EXPECT_EQ(about.Widget().size(), QSize(386, 177));
    EXPECT_THAT(about.CutTexts(), testing::IsEmpty());
    // The file holds the site and the mail address bare; the links in the labels have the http and
    // mailto prefixes added.
    EXPECT_THAT(about.Text(u"lbl7").toStdString(), testing::HasSubstr("href=\"http://www.example.ru\""));
    EXPECT_THAT(about.Text(u"lbl8").toStdString(), testing::HasSubstr("href=\"mailto:support@example.ru\""));
    about.Press(u"OK");
  });
  manager.Call(u"Showproperties");
  EXPECT_EQ(manager.Get(u"LastError").ToInt(), 0);
}

}  // namespace
}  // namespace tillon::tendora
