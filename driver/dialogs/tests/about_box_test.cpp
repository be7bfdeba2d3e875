// The driver's about box, from the property page and from the driver's AboutBox: the version lines,
// and what the installation says of its maker, read from the file beside the driver's module, with
// the links that open the site and a mail to support.
#include <QImage>
#include <QLabel>
#include <QListWidget>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class AboutBox : public testing::Test {
 protected:
  const QString folder_ = UseOwnDriverModule();
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

TEST_F(AboutBox, ShowsTheMakerAsTheInstallationGivesIt) {
  QImage picture(48, 32, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  ASSERT_TRUE(picture.save(folder_ + u"about.png"_s));
  ReplaceFile(
      folder_ + u"About.ini"_s,
      QByteArray("\xEF\xBB\xBF[ABOUT]\r\nmaker=ООО \"Пример\", 2026\r\naddress=Москва, ул. Примерная, 1\r\n"
                 "phones=+7 495 000-00-00\r\nsite=www.example.ru\r\nemail=support@example.ru\r\n"
                 "picture=about.png\r\n"));
  user_.Expect([](ui::Window& frame) {
    frame.Press(u"О драйвере...");
    frame.Press(u"Отмена");
  });
  user_.Expect([](ui::Window& about) {
    EXPECT_EQ(about.Title(), u"О программе");
    EXPECT_EQ(about.Text(u"lblTitle"), u"Драйвер ККТ");
    EXPECT_EQ(about.Text(u"lblMaker"), u"ООО \"Пример\", 2026");
    EXPECT_EQ(about.Text(u"lblAddress"), u"Москва, ул. Примерная, 1");
    EXPECT_EQ(about.Text(u"lblPhones"), u"+7 495 000-00-00");
    EXPECT_EQ(about.Find<QLabel>(u"imgPicture").pixmap().size(), QSize(48, 32));
    auto& site = about.Find<QLabel>(u"lblSite");
    EXPECT_TRUE(site.openExternalLinks());
    EXPECT_THAT(site.text().toStdString(), testing::HasSubstr("href=\"http://www.example.ru\""));
    EXPECT_THAT(about.Find<QLabel>(u"lblSupport").text().toStdString(),
                testing::HasSubstr("href=\"mailto:support@example.ru\""));
    EXPECT_EQ(about.Text(u"Наш Web-сайт:"), site.text());
    EXPECT_EQ(about.Text(u"Тех. поддержка:"), about.Find<QLabel>(u"lblSupport").text());
    auto& versions = about.Find<QListWidget>(u"lbVersions");
    ASSERT_EQ(versions.count(), 2);
    EXPECT_EQ(versions.item(1)->text(), u"Версия сервера: недоступна");
    EXPECT_EQ(about.Widget().size(), QSize(337, 344));
    EXPECT_EQ(about.CutTexts(), QStringList());
    about.Screenshot(u"driver_about");
    about.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
}

TEST_F(AboutBox, LeavesOutWhatTheInstallationDoesNotGive) {
  user_.Expect([](ui::Window& about) {
    EXPECT_EQ(about.Widget().findChildren<QLabel*>(u"lblMaker"_s).size(), 0);
    EXPECT_EQ(about.Widget().findChildren<QLabel*>(u"lblSite"_s).size(), 0);
    EXPECT_EQ(about.Widget().findChildren<QLabel*>(u"lblSupport"_s).size(), 0);
    // The captions of the site and of support are the box's own, shown with nothing beside them.
    for (const QStringView caption : {u"Наш Web-сайт:", u"Тех. поддержка:"}) {
      EXPECT_TRUE(about.Find<QLabel>(caption).isVisible()) << caption.toString().toStdString();
      EXPECT_EQ(about.Text(caption), u"") << caption.toString().toStdString();
    }
    EXPECT_EQ(about.Widget().findChildren<QLabel*>(u"imgPicture"_s).size(), 0);
    // The driver's own about box gives the versions alone.
    auto& versions = about.Find<QListWidget>(u"lbVersions");
    ASSERT_EQ(versions.count(), 2);
    EXPECT_FALSE(versions.item(0)->text().contains(u"-bit")) << versions.item(0)->text().toStdString();
    about.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::AboutBox), 0);
}

}  // namespace
}  // namespace tillon::driver
