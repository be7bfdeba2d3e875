// The settings sheet, as the till's administrator meets it through ShowProperties, and the template
// file it writes.
#include <QLabel>
#include <QTabWidget>

#include "payments/interface/payment_module.h"
#include "platform/automation/class_registry.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon {
namespace {

// The share of an image's pixels that are drawn, not left clear.
double Drawn(const QImage& image) {
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
  }
  // A null image has no pixels, so the division would be 0 by 0; it counts as 0, which fails the
  // checks that ask for more.
  return image.isNull() ? 0 : double(drawn) / (image.width() * image.height());
}

// Loads the module as a shared library and calls its exports directly, with no manager between.
// Members are initialised in the order they are declared, so library_ has to stand above the
// pointers it resolves. The destructor's body runs before the members go, so done_ can still be
// called there.
class LoyalixDialogsTest : public testing::Test {
 protected:
  // The tests pass Init a path inside pos, so the ini file has to lie in that folder. The stand
  // starts with card 42 holding 700 kopecks.
  LoyalixDialogsTest() {
    MakeFolders(TestPath(u"pos"_s));
    ReplaceFile(TestPath(u"pos/velqterm.ini"_s), "[Terminal]\r\n");
    MakeFolders(StateFolder() + u"/stands"_s);
    ReplaceFile(StateFolder() + u"/stands/loyalty.json"_s, R"({"cards": {"42": 700}})");
  }
  ~LoyalixDialogsTest() override { done_(); }

  QString TemplateFile() const { return MachineDataFolder() + u"/Midora/Loyalix.xml"; }

  ui::DialogDriver user_;
  SharedLibrary library_{u"Loyalix"_s};
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  TShowPropertiesFn show_properties_ = library_.Require<TShowPropertiesFn>("ShowProperties");
  TPayFn correct_ = library_.Require<TPayFn>("CorrectDiscountCard");
};

TEST_F(LoyalixDialogsTest, ATemplateEditedInTheSheetShowsInTheNextSlip) {
  ASSERT_EQ(init_(TestPath(u"pos/Loyalix.so"_s).toUtf8().constData(), nullptr), 1);
  // The steps are queued before the call that opens the sheet, since the test cannot go on until
  // that call returns.
  user_.Expect([](ui::Window& sheet) {
    EXPECT_EQ(sheet.Title(), u"Настройки модуля компании \"Мидора\"");
    EXPECT_THAT(sheet.Text(u"1001").toStdString(),
                testing::HasSubstr("* К оплате:    &SU%0.2f   & руб.       *\n"));
    sheet.Screenshot(u"loyalix_slip_page");
    // The first line holds the sequence that closes a CDATA section in XML, so a template written
    // to the file raw would come back cut or unreadable.
    sheet.Type(u"1001", u"Итог ]]> &SU%8.2f&\nКарта &CN%s&\nБонусы: &BC%0.2f&");
    sheet.Press(u"OK");
  });
  EXPECT_EQ(show_properties_(), 1);
  const QString file = FromAnsi(ReadFile(TemplateFile()));
  EXPECT_THAT(file.toStdString(), testing::StartsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
  EXPECT_THAT(file.toStdString(), testing::Not(testing::HasSubstr("\r")));

  TPayStructure7 sale{};
  // The stand accrues 5%: 2000 kopecks give 100, printed as 1.00. A value is right-aligned in the
  // length of its whole placeholder: &SU%8.2f& is 9 characters, so 20.00 gets 4 blanks in front,
  // besides the space the template already has.
  sale.Amount = 2000;
  sale.CardNumber = "42";
  ASSERT_EQ(correct_(&sale), 1) << sale.ErrorMsg;
  EXPECT_EQ(FromAnsi(sale.StringFoPrint), u"Итог ]]>     20.00\nКарта     42\nБонусы:      1.00");

  // Reopened, the sheet shows the same text, "]]>" and all; Cancel keeps the file.
  user_.Expect([](ui::Window& sheet) {
    EXPECT_EQ(sheet.Text(u"1001"), u"Итог ]]> &SU%8.2f&\nКарта &CN%s&\nБонусы: &BC%0.2f&");
    sheet.Type(u"1001", u"другой");
    sheet.Press(u"Отмена");
  });
  EXPECT_EQ(show_properties_(), 0);
  // Whole files are compared, so a Cancel that rewrote any part of the template would show.
  EXPECT_EQ(FromAnsi(ReadFile(TemplateFile())), file);
}

TEST_F(LoyalixDialogsTest, TheAboutPageShowsItsPictureAndTellsTheVersionAndBuild) {
  user_.Expect([](ui::Window& sheet) {
    // Labels on a page that is not current are not visible, and the loop below takes visible ones,
    // so the second page has to be chosen first.
    sheet.Widget().findChild<QTabWidget*>()->setCurrentIndex(1);
    QStringList lines;
    for (const QLabel* label : sheet.Widget().findChildren<QLabel*>()) {
      if (label->isVisible()) lines << label->text();
    }
    EXPECT_THAT(lines.join(u'\n').toStdString(),
                testing::HasSubstr("Модуль оплат ООО СПК \"Мидора\"\nВерсия: "));
    EXPECT_THAT(lines.join(u'\n').toStdString(),
                testing::ContainsRegex("Дата сборки: [0-9]{2}\\.[0-9]{2}\\.[0-9]{4}  "));
    const auto* picture = sheet.Widget().findChild<QLabel*>(u"108"_s);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_GT(Drawn(picture->pixmap().toImage()), 0.9) << "the card fills its picture";

    // Each tab shows an icon of its own, and the sheet one of its own.
    const auto* pages = sheet.Widget().findChild<QTabWidget*>();
    EXPECT_EQ(pages->iconSize(), QSize(16, 16));
    const QImage slip = pages->tabIcon(0).pixmap(16).toImage();
    const QImage about = pages->tabIcon(1).pixmap(16).toImage();
    EXPECT_GT(Drawn(slip), 0.4);
    EXPECT_GT(Drawn(about), 0.4);
    EXPECT_NE(slip, about);
    EXPECT_GT(Drawn(sheet.Widget().windowIcon().pixmap(16).toImage()), 0.9);
    sheet.Screenshot(u"loyalix_about_page");
    sheet.Press(u"Отмена");
  });
  EXPECT_EQ(show_properties_(), 0);
  // Nothing was saved here, so Cancel must leave no file behind, not even one with the default
  // template.
  EXPECT_FALSE(FileExists(TemplateFile()));
}

TEST(LoyalixThroughTheManager, ATemplateEditedFromTheManagersSettingsShowsInTheNextSlip) {
  const QString till = TestPath(u"till"_s);
  MakeFolders(till);
  ReplaceFile(till + u"/Loyalix.so"_s, ReadFile(BuildPath(u"lib/Loyalix.so"_s)));
  // This test opens the sheet, so the dialogs library is copied next to the module; the test
  // through tillhost opens none and copies Loyalix.so alone.
  ReplaceFile(till + u"/LoyalixDialogs.so"_s, ReadFile(BuildPath(u"lib/LoyalixDialogs.so"_s)));
  ReplaceFile(till + u"/velqterm.ini"_s, "[Terminal]\r\n");
  ReplaceFile(till + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Бонусы\r\nDll=%1/Loyalix.so\r\n"_s.arg(till)));
  ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  MakeFolders(StateFolder() + u"/stands"_s);
  ReplaceFile(StateFolder() + u"/stands/loyalty.json"_s, R"({"cards": {"42": 700}})");

  ui::DialogDriver user;
  const Variant manager(CreateObject(u"Tendora.Trovin"));
  ASSERT_EQ(manager.Call(u"Init", till).ToInt(), 1);
  // Two windows are expected in turn: the manager's settings, then the module's sheet that the
  // button there opens. Both are queued before ShowProperties is called.
  user.Expect([](ui::Window& settings) {
    settings.Press(u"Редактировать свойства");
    settings.Press(u"OK");
  });
  user.Expect([](ui::Window& sheet) {
    sheet.Type(u"1001", u"Начислено: &BC%0.2f&");
    sheet.Screenshot(u"loyalix_from_manager");
    sheet.Press(u"OK");
  });
  manager.Call(u"ShowProperties");
  EXPECT_EQ(manager.Get(u"LastError").ToInt(), 0) << manager.Get(u"LastErrorMsg").ToText();
  // PayType 1 stands for section [1] of the two ini files, where the module is named and made
  // active.
  manager.Set(u"PayType", 1);
  manager.Set(u"CardNumber", u"42"_s);
  manager.Set(u"Amount", 2000);
  ASSERT_EQ(manager.Call(u"CorrectDiscountCard").ToInt(), 1) << manager.Get(u"LastErrorMsg").ToText();
  EXPECT_EQ(manager.Get(u"StringForPrint").ToText(), u"Начислено:      1.00");
  manager.Call(u"Done");
}

}  // namespace
}  // namespace tillon
