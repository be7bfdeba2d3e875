// The settings dialogs as their user sees them, over a running manager.
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include "payments/manager/tests/manager_fixture.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::tendora {
namespace {

class SettingsDialogTest : public ManagerTest {
 protected:
  static void PressBox(ui::Window& form, int row) {
    auto& grid = form.Find<QTableWidget>(u"StringGrid1");
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(row, 0)).center());
  }
  QString Active(int id) const {
    return IniFile(TestPath(u"Tendora_ActivePay.ini"_s)).Text(QString::number(id), u"active", u"(none)");
  }

  ui::DialogDriver user_;
};

TEST_F(SettingsDialogTest, APayTypeSwitchedOnWorksAfterANewInit) {
  WritePayTypes({{1, u"Банк"_s, Probe(u"12"_s)}, {2, u"Второй"_s, Probe(u"10"_s), u"0"_s}});
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(Get(u"PayTypeCount").ToInt(), 1);
  user_.Expect([](ui::Window& form) {
    EXPECT_THAT(form.Title(), HasText(u"Параметры модуля Корвел-Т: Тровин"));
    EXPECT_EQ(form.Text(u"lblModuleName"), u"PaymentProbe12.so");
    form.Screenshot(u"tendora_settings");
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
  EXPECT_EQ(Call(u"GetPayType", {2}).ToText(), u"Probe 10");
}

TEST_F(SettingsDialogTest, CancelLeavesTheFileButNotTheRunningCatalogue) {
  WritePayTypes({{1, u"Банк"_s, Probe(u"12"_s)}, {2, u"Второй"_s, Probe(u"11"_s)}});
  ASSERT_EQ(Init(), 1);
  const QByteArray before = ReadFile(TestPath(u"Tendora_ActivePay.ini"_s));
  user_.Expect([](ui::Window& form) {
    PressBox(form, 0);
    form.Press(u"Отмена");
  });
  Call(u"Showproperties");
  EXPECT_EQ(ReadFile(TestPath(u"Tendora_ActivePay.ini"_s)), before);
  EXPECT_EQ(Get(u"PayTypeCount").ToInt(), 1);
  EXPECT_EQ(Call(u"GetPayTypeID", {1}).ToInt(), 2);
}

TEST_F(SettingsDialogTest, AModuleThatFailsToInitialiseIsSwitchedOff) {
  qputenv("PROBE_INIT_ERROR", ToAnsi(u"5:Терминал не отвечает"));
  WritePayTypes({{1, u"Плохой"_s, Probe(u"9"_s), u"0"_s}});
  ASSERT_EQ(Init(), 1);
  user_.Expect([](ui::Window& form) {
    PressBox(form, 0);
    form.Press(u"OK");  // refused: the error box comes first, and the dialog stays
    EXPECT_EQ(form.Find<QTableWidget>(u"StringGrid1").item(0, 0)->checkState(), Qt::Unchecked);
    form.Press(u"Отмена");
  });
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
  EXPECT_EQ(LogLines().filter(u"Probe initialised"_s).size(), 2);
  EXPECT_THAT(LogLines(), testing::Contains(u"Done module \"Probe 12\""_s));
}

TEST_F(SettingsDialogTest, TheLogSettingsAreWrittenAndTakeEffect) {
  WritePayTypes({});
  {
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
  ASSERT_EQ(Init(), 1);
  user_.Expect([](ui::Window& form) {
    form.Press(u"Журнал (Log)");
    form.Press(u"О программе...");
    form.Press(u"OK");
  });
  user_.Expect([this](ui::Window& log) {
    EXPECT_FALSE(log.IsChecked(u"Вести журнал"));
    EXPECT_FALSE(log.Find<QWidget>(u"edtFileName").isEnabled());
    log.Tick(u"Вести журнал");
    log.Tick(u"Вызов функций Тровина");
    log.Type(u"edtFileName", log_);
    log.Choose(u"Период архивации журнала", u"неделя");
    EXPECT_FALSE(log.Find<QWidget>(u"edtArchCommand").isEnabled()) << "until compressing is on";
    log.Tick(u"Сжимать архивы журнала");
    log.Type(u"edtArchCommand", u"gzip %filename%");
    log.Find<QWidget>(u"medtLogLavelModules").setProperty("value", 7);
    log.Screenshot(u"tendora_log_settings");
    const auto x = [&](QStringView button) { return log.Find<QWidget>(button).x(); };
    EXPECT_TRUE(x(u"btnOK") < x(u"btnApply") && x(u"btnApply") < x(u"btnCancel"))
        << "in the window's own order";
    log.Tick(u"Вести журнал", false);
    EXPECT_FALSE(log.Find<QWidget>(u"edtArchCommand").isEnabled());
    EXPECT_FALSE(log.Find<QWidget>(u"chkCompressArch").isEnabled());
    log.Tick(u"Вести журнал");
    log.Press(u"btnOK");
  });
  user_.Expect([](ui::Window& about) {
    EXPECT_EQ(about.Text(u"lblProtocolVersion"), u"1.12");
    const auto& picture = about.Find<QLabel>(u"imgProduct");
    EXPECT_TRUE(picture.isVisible() && !picture.pixmap().isNull());
    EXPECT_THAT(about.CutTexts(), testing::IsEmpty());
    EXPECT_THAT(about.Text(u"lbl8").toStdString(), testing::HasSubstr("href=\"mailto:support@example.ru\""));
    about.Screenshot(u"tendora_about");
    about.Press(u"OK");
  });
  Call(u"Showproperties");
  const IniFile settings(TestPath(u"Tendora_Settings.ini"_s));
  EXPECT_EQ(settings.SectionLines(u"LOG"),
            QStringList({u"enabled=1"_s, u"level=7"_s, u"methodcall=1"_s, u"filename="_s + log_,
                         u"archperiod=2"_s, u"compress=1"_s, u"archcommand=gzip %filename%"_s}));
  Set(u"PayType", 1);
  EXPECT_THAT(LogLines(), testing::Contains(u"  [0] (SET)\tPAYTYPE=1"_s)) << "the new settings are in force";
}

}  // namespace
}  // namespace tillon::tendora
