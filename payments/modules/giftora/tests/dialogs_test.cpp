// The settings dialog, as the cashier's administrator meets it through ShowProperties.
#include <QLineEdit>

#include "payments/modules/giftora/settings.h"
#include "payments/modules/giftora/tests/giftora_fixture.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/ui/application.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::giftora {
namespace {

class GiftoraDialogsTest : public GiftoraTest {
 protected:
  void SetUp() override { Start({.host = "gateway.bank.example.internal"}); }
  QString SettingsPath() const { return ModuleDataPath(Folder(), u"Properties.xml"); }

  ui::DialogDriver user_;
};

TEST_F(GiftoraDialogsTest, ShowsTheSettingsAndOkWritesThemAtOnce) {
  user_.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Настройки");
    EXPECT_EQ(form.Text(u"Адрес шлюза"), u"gateway.bank.example.internal");
    EXPECT_EQ(form.Text(u"Логин"), u"kassa");
    EXPECT_EQ(form.Text(u"Пароль"), u"secret");
    EXPECT_EQ(form.Find<QLineEdit>(u"Пароль").echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.Text(u"Ширина кассовой ленты"), u"36");
    EXPECT_EQ(form.Text(u"Минимальная сумма пополнения, руб"), u"500");
    // Address and port on the left, login above password on the right.
    const auto at = [&form](QStringView edit) {
      QWidget& widget = form.Find<QLineEdit>(edit);
      return widget.mapTo(&form.Widget(), QPoint());
    };
    EXPECT_EQ(at(u"Порт").x(), at(u"Адрес шлюза").x());
    EXPECT_GT(at(u"Порт").y(), at(u"Адрес шлюза").y());
    EXPECT_EQ(at(u"Логин").y(), at(u"Адрес шлюза").y());
    EXPECT_GT(at(u"Логин").x(), at(u"Адрес шлюза").x());
    EXPECT_EQ(at(u"Пароль").x(), at(u"Логин").x());
    EXPECT_EQ(at(u"Пароль").y(), at(u"Порт").y());
    EXPECT_EQ(form.Widget().size(), ui::DialogUnitsToPixels({341, 338}, form.Widget().font()))
        << "the template's size, which its texts fit";
    EXPECT_EQ(form.CutTexts(), QStringList());
    form.Screenshot(u"giftora_settings");
    form.Type(u"Текст для кассового чека", u"ООО «Ромашка»\r\nг. Москва");
    form.Type(u"Пароль", u"новый пароль");
    form.Type(u"Максимальная сумма пополнения, руб", u"20000");
    form.Type(u"Ширина кассовой ленты", u"");
    form.Type(u"Минимальная сумма пополнения, руб", u"3000000000");  // past 32 bits
    const QString port = form.Text(u"Порт");
    form.Type(u"Порт", u"abc");  // only digits get in
    EXPECT_EQ(form.Text(u"Порт"), port);
    form.Press(u"OK");  // refused: the setting cannot hold it, and it stays as typed
    EXPECT_EQ(form.Text(u"Минимальная сумма пополнения, руб"), u"3000000000");
    form.Type(u"Минимальная сумма пополнения, руб", u"2147483647");
    form.Press(u"OK");
  });
  user_.ExpectMessage(u"Минимальная сумма пополнения должна быть не больше 2147483647");
  EXPECT_EQ(show_properties_(), 1);
  PaySettings saved;
  ReadSettings(saved, SettingsPath());
  EXPECT_EQ(saved.BillHeader, Ansi(u"ООО «Ромашка»\r\nг. Москва"));
  EXPECT_EQ(saved.Password, Ansi(u"новый пароль"));
  EXPECT_EQ(saved.MaximumPrice, 20000);
  EXPECT_EQ(saved.MinimalPrice, INT32_MAX);
  EXPECT_EQ(saved.Width, 0);  // an emptied width reads as atoi reads it
  EXPECT_EQ(saved.Host, "gateway.bank.example.internal");
  EXPECT_FALSE(ReadFile(SettingsPath()).contains(Ansi(u"новый")));

  // The module works with the new values at once: a width of 0 leaves lines as built.
  const PayAnswer slip = Confirmation({.amount = 100000});
  EXPECT_EQ(slip.error, 3);  // no such gateway here
}

// What a setting cannot hold is never cut or dropped on OK: the login and password edits hold no
// more than their settings, and a port past 32 bits or a header past its 300 characters is refused
// and stays as typed.
TEST_F(GiftoraDialogsTest, NothingTypedIsStoredOtherThanShown) {
  // 300 characters with the CR LF between its lines, as the setting keeps them.
  const QString header = QString(149, u'Ш') + u"\r\n"_s + QString(148, u'к') + u"к"_s;
  const QString shown = QString(header).replace(u"\r\n"_s, u"\n"_s);
  user_.Expect([&](ui::Window& form) {
    form.Type(u"Логин", u"kassa-1234567890");
    EXPECT_EQ(form.Text(u"Логин"), u"kassa-12345678");
    form.Type(u"Пароль", u"пароль-1234567890");
    EXPECT_EQ(form.Text(u"Пароль"), u"пароль-1234567");
    form.Type(u"Порт", u"99999999999");
    form.Press(u"OK");  // refused
    EXPECT_EQ(form.Text(u"Порт"), u"99999999999");
    form.Type(u"Порт", u"8443");
    form.Type(u"Текст для кассового чека", header + u"к"_s);
    form.Press(u"OK");  // refused: 301 characters
    EXPECT_EQ(form.Text(u"Текст для кассового чека"), shown + u"к"_s);
    form.Type(u"Текст для кассового чека", header);
    form.Press(u"OK");
  });
  user_.ExpectMessage(u"Порт должен быть не больше 2147483647");
  user_.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Message(), u"Текст для кассового чека: не больше 300 символов");
    box.Screenshot(u"giftora_settings_header_refused");
    box.Press(u"OK");
  });
  EXPECT_EQ(show_properties_(), 1);
  PaySettings saved;
  ReadSettings(saved, SettingsPath());
  EXPECT_EQ(saved.Login, "kassa-12345678");
  EXPECT_EQ(saved.Password, Ansi(u"пароль-1234567"));
  EXPECT_EQ(saved.Port, 8443);
  EXPECT_EQ(saved.BillHeader, Ansi(header));
}

TEST_F(GiftoraDialogsTest, ASettingsFileThatCannotBeWrittenKeepsTheDialogOpen) {
  RemoveFile(SettingsPath());
  MakeFolders(SettingsPath());  // a folder where the file should be
  user_.Expect([](ui::Window& form) {
    form.Type(u"Логин", u"12345678901234567890");
    form.Press(u"OK");  // refused: the message box, and the dialog stays
    form.Press(u"Cancel");
  });
  user_.Expect([this](ui::Window& box) {
    EXPECT_EQ(box.Message(), u"Невозможно сохранить настройки: " + SettingsPath());
    box.Screenshot(u"giftora_settings_not_saved");
    box.Press(u"OK");
  });
  EXPECT_EQ(show_properties_(), 0);
  // The values were stored before the file was refused, cut to their fields.
  user_.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Text(u"Логин"), u"12345678901234");
    form.Press(u"Cancel");
  });
  EXPECT_EQ(show_properties_(), 0);
}

TEST_F(GiftoraDialogsTest, WithoutThePasswordKeyTheStoredPasswordIsNeitherLostNorReplaced) {
  qunsetenv("TILLON_GIFTORA_PASSWORD_KEY");
  TErrorStruct error{};
  ASSERT_EQ(init_(ToAnsi(Folder() + u"Giftora.so"_s).constData(), &error), 1);
  const QByteArray file = ReadFile(SettingsPath());
  user_.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Text(u"Пароль"), u"");
    form.Type(u"Ширина кассовой ленты", u"40");
    form.Press(u"OK");  // refused: the message box, and the dialog stays
    form.Press(u"Cancel");
  });
  user_.Expect([](ui::Window& box) {
    EXPECT_THAT(box.Message(), HasText(u"TILLON_GIFTORA_PASSWORD_KEY"));
    box.Press(u"OK");
  });
  EXPECT_EQ(show_properties_(), 0);
  EXPECT_EQ(ReadFile(SettingsPath()), file);
}

}  // namespace
}  // namespace tillon::giftora
