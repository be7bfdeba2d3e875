// The settings dialog, as the till's administrator meets it through ShowProperties.
#include <QApplication>
#include <QPushButton>

#include "payments/interface/payment_module.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "platform/ui/wait_dialog.h"

namespace tillon {
namespace {

class AuthoraDialogsTest : public testing::Test {
 protected:
  ~AuthoraDialogsTest() override { done_(); }

  QString Folder() const { return TestPath(u"pos"_s) + u"/"_s; }
  QString SettingsPath() const { return ModuleDataPath(Folder(), u"CityNetProperty.ini"); }

  void Start(const QByteArray& settings) {
    MakeFolders(Folder() + u"city"_s);
    ReplaceFile(Folder() + u"AuthLibIso.so"_s, ReadFile(BuildPath(u"lib/AuthLibIso.so"_s)));
    ReplaceFile(Folder() + u"city.cfg"_s, "polls=0\ncard=4276000011112222\n");
    ReplaceFile(SettingsPath(), settings);
    ASSERT_EQ(init_((Folder() + u"Authora.so"_s).toUtf8().constData(), nullptr), 1);
  }
  static bool WaitWindowShows() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (dynamic_cast<ui::WaitDialog*>(widget) && widget->isVisible()) return true;
    }
    return false;
  }

  ui::DialogDriver user_;
  SharedLibrary library_{u"Authora"_s};
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  TShowPropertiesFn show_properties_ = library_.Require<TShowPropertiesFn>("ShowProperties");
};

TEST_F(AuthoraDialogsTest, ChecksTheMandatoryFieldsPadsTheTerminalIdAndKeepsAPickedFileRelative) {
  MakeFolders(Folder() + u"city"_s);
  ReplaceFile(Folder() + u"AuthLibIso.so"_s, ReadFile(BuildPath(u"lib/AuthLibIso.so"_s)));
  ReplaceFile(Folder() + u"city.cfg"_s, "polls=0\n");
  ReplaceFile(Folder() + u"city/auth.cfg"_s, "terminal=0000000123\ncard=4276000011112222\n");
  ReplaceFile(SettingsPath(), "PathConf=city.cfg\r\nTimeoutOperation=0\r\nPrintCloseDay=1\r\n");
  ASSERT_EQ(init_((Folder() + u"Authora.so"_s).toUtf8().constData(), nullptr), 1);

  user_.Expect([&](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Настройки");
    EXPECT_EQ(form.Text(u"ID терминала:"), u"0000000001");
    EXPECT_EQ(form.Text(u"Путь к конфигурационному файлу:"), u"city.cfg");
    EXPECT_TRUE(form.IsChecked(u"Печать только общий чек при закрытии дня"));
    EXPECT_FALSE(form.IsChecked(u"Ввод карты на устройтсве"));
    // No editor is registered for plain-text files here.
    EXPECT_FALSE(form.Find<QPushButton>(u"Редактировать").isEnabled());
    form.Screenshot(u"authora_settings");
    form.Type(u"ID терминала:", u"");
    form.Press(u"OK");  // refused
    // The edit takes digits alone, and ten of them at most.
    form.Type(u"ID терминала:", u"123456789012345");
    EXPECT_EQ(form.Text(u"ID терминала:"), u"1234567890");
    form.Screenshot(u"authora_settings_terminal_id");
    form.Type(u"ID терминала:", u"12ab");
    EXPECT_EQ(form.Text(u"ID терминала:"), u"1234567890");
    form.Type(u"ID терминала:", u"123");
    form.Type(u"Путь к конфигурационному файлу:", u"");
    form.Press(u"OK");  // refused
    form.Press(u"...");
    form.Type(u"Заголовок чека:", u"ООО Ромашка\r\nКасса 1");
    form.Tick(u"Ввод карты на устройтсве");
    form.Press(u"OK");
  });
  user_.ExpectMessage(u"Не введён ID терминала");
  user_.ExpectMessage(u"Не введён путь к конфигурационному файлу");
  user_.ExpectChooser(Folder() + u"city/auth.cfg"_s);
  EXPECT_EQ(show_properties_(), 1);
  EXPECT_EQ(
      ReadFile(SettingsPath()),
      "[PARAMETRS]\r\nCurrencyCode=810\r\nTerminalID=0000000123\r\nCardEntryMode=3\r\nWidth=36\r\n"
      "PrintCloseDay=1\r\nPathConf=city/auth.cfg\r\nTimeoutOperation=0\r\nTimeoutWait=12000\r\nCaption=" +
          ToAnsi(u"ООО Ромашка\x02Касса 1\x02") + "\r\n");

  // The next operation uses the new configuration, whose host knows only the new terminal id.
  TPayStructure2 record{};
  record.Amount = 100;
  EXPECT_EQ(library_.Require<int32_t(TPayStructure2*)>("Pay")(&record), 1) << record.Error;
  user_.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Text(u"Заголовок чека:"), u"ООО Ромашка\nКасса 1\n");
    form.Press(u"Cancel");
  });
  EXPECT_EQ(show_properties_(), 0);
}

// A number that its setting cannot hold is refused on OK and stays as typed, the dialog open, each
// in the order of the fields; the largest that fits is stored as it stands.
TEST_F(AuthoraDialogsTest, NumbersTheSettingsCannotHoldAreRefusedAsTyped) {
  Start("PathConf=city.cfg\r\nTimeoutOperation=0\r\n");
  const std::vector<std::pair<QString, QString>> numbers = {
      {u"Ширина ленты:"_s, u"Ширина ленты должна быть не больше 2147483647"_s},
      {u"Постоперационный таймаут(мск):"_s, u"Постоперационный таймаут должен быть не больше 2147483647"_s},
      {u"Вермя ожидания ответа(мск):"_s, u"Время ожидания ответа должно быть не больше 2147483647"_s}};
  user_.Expect([&](ui::Window& form) {
    for (const auto& [field, message] : numbers) form.Type(field, u"99999999999");
    for (const auto& [field, message] : numbers) {
      form.Press(u"OK");  // refused
      EXPECT_EQ(form.Text(field), u"99999999999");
      form.Type(field, u"2147483647");
    }
    // The currency code's edit holds no more than its setting.
    form.Type(u"Код валюты:", u"8101234567890");
    EXPECT_EQ(form.Text(u"Код валюты:"), u"810123456");
    form.Press(u"OK");
  });
  for (const auto& [field, message] : numbers) {
    user_.Expect([&message](ui::Window& box) {
      EXPECT_EQ(box.Title(), u"Ошибка");
      EXPECT_EQ(box.Message(), message);
      if (message.startsWith(u"Постоперационный")) box.Screenshot(u"authora_settings_number_refused");
      box.Press(u"OK");
    });
  }
  EXPECT_EQ(show_properties_(), 1);
  const QByteArray file = ReadFile(SettingsPath());
  for (const char* line : {"CurrencyCode=810123456\r\n", "Width=2147483647\r\n",
                           "TimeoutOperation=2147483647\r\n", "TimeoutWait=2147483647\r\n"})
    EXPECT_TRUE(file.contains(line)) << line << "\n" << file.toStdString();
}

// The longest path and header that the settings keep are written whole and open again as typed, with
// the settings after them; a header longer than the file keeps is refused and stays as typed.
TEST_F(AuthoraDialogsTest, TheLongestTextsTheSettingsKeepOpenAgainAsTyped) {
  Start("PathConf=city.cfg\r\nTimeoutOperation=0\r\n");
  const QString path = u"city/"_s + QString(1990, u'п') + u".cfg"_s;
  const QString header = QString(500, u'Ш') + u"\n"_s + QString(497, u'к');
  user_.Expect([&](ui::Window& form) {
    form.Type(u"Путь к конфигурационному файлу:", path + u"xyz"_s);
    EXPECT_EQ(form.Text(u"Путь к конфигурационному файлу:"), path);
    form.Type(u"Заголовок чека:", header + u"ab"_s);
    form.Type(u"Вермя ожидания ответа(мск):", u"4321");
    form.Press(u"OK");  // refused: 1000 characters
    EXPECT_EQ(form.Text(u"Заголовок чека:"), header + u"ab"_s);
    form.Type(u"Заголовок чека:", header + u"a"_s);
    form.Press(u"OK");
  });
  user_.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Message(), u"Заголовок чека должен быть не длиннее 999 символов");
    box.Screenshot(u"authora_settings_header_refused");
    box.Press(u"OK");
  });
  EXPECT_EQ(show_properties_(), 1);
  done_();
  ASSERT_EQ(init_((Folder() + u"Authora.so"_s).toUtf8().constData(), nullptr), 1);
  user_.Expect([&](ui::Window& form) {
    EXPECT_EQ(form.Text(u"Путь к конфигурационному файлу:"), path);
    EXPECT_EQ(form.Text(u"Заголовок чека:"), header + u"a"_s);
    EXPECT_EQ(form.Text(u"Вермя ожидания ответа(мск):"), u"4321");
    form.Press(u"Cancel");
  });
  EXPECT_EQ(show_properties_(), 0);
}

TEST_F(AuthoraDialogsTest, TheEditButtonOpensTheConfigurationWithTheRegisteredEditor) {
  Start("PathConf=city/new.cfg\r\nTimeoutOperation=0\r\n");
  // An editor command without a place for the file cannot open it.
  UpdateRegistry(RegistryRoot::kClasses, u"txtfile\\shell\\open\\command",
                 [](RegistryKey& key) { key.SetText(u"", u"/usr/bin/touch"); });
  user_.Expect([](ui::Window& form) {
    form.Press(u"Редактировать");
    form.Press(u"Cancel");
  });
  user_.ExpectMessage(u"Невозможно открыть файл конфигурации");
  EXPECT_EQ(show_properties_(), 0);

  UpdateRegistry(RegistryRoot::kClasses, u"txtfile\\shell\\open\\command",
                 [](RegistryKey& key) { key.SetText(u"", u"/usr/bin/touch %1"); });
  user_.Expect([](ui::Window& form) {
    form.Press(u"Редактировать");
    form.Press(u"Cancel");
  });
  EXPECT_EQ(show_properties_(), 0);
  // The editor runs on its own; it is given the file's full path as one word.
  const Deadline deadline = Deadline::After(20s);
  while (!FileExists(Folder() + u"city/new.cfg"_s) && !deadline.Passed()) QApplication::processEvents();
  EXPECT_TRUE(FileExists(Folder() + u"city/new.cfg"_s));
}

TEST_F(AuthoraDialogsTest, TheWaitWindowShowsForAnOperationAndClosesAfterIt) {
  Start("PathConf=city.cfg\r\nTimeoutOperation=0\r\n");
  user_.ExpectWaitWindow([](ui::Window& wait) {
    EXPECT_EQ(wait.Message(), u"Пожалуйста, подождите...");
    wait.Screenshot(u"authora_wait");
  });
  TPayStructure2 record{};
  record.Amount = 100;
  record.CardNumber = "4276000011112222";
  EXPECT_EQ(library_.Require<int32_t(TPayStructure2*)>("Pay")(&record), 1) << record.Error;
  EXPECT_FALSE(WaitWindowShows());
  ReplaceFile(Folder() + u"city.cfg"_s, "decline=051\n");
  EXPECT_EQ(library_.Require<int32_t(TPayStructure2*)>("Pay")(&record), 0);
  EXPECT_FALSE(WaitWindowShows());
}

}  // namespace
}  // namespace tillon
