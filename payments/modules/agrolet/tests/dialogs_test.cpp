// The settings dialog, as the till's administrator meets it through ShowProperties.
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "payments/interface/payment_module.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon {
namespace {

// Drives the built library through its exported functions, as the manager does, and judges the
// result by the form, the return code and the file.
class AgroletDialogsTest : public testing::Test {
 protected:
  // The body runs before any member is destroyed, so done_ still points into a loaded library.
  ~AgroletDialogsTest() override { done_(); }

  QString SettingsPath() const { return ModuleDataPath(TestPath(u"pos"_s), u"AgroletProperty.ini"); }
  // The settings file is put in place before init_, so the module starts with it. ASSERT_EQ leaves
  // only this function when it fails; the test body goes on.
  void Start(const QByteArray& settings) {
    MakeFolders(TestPath(u"pos"_s));
    ReplaceFile(SettingsPath(), settings);
    ASSERT_EQ(init_(TestPath(u"pos/Agrolet.so"_s).toUtf8().constData(), nullptr), 1);
  }

  ui::DialogDriver user_;
  // Must stay declared above the function pointers: members are initialised in this order, and
  // each pointer is looked up in library_.
  SharedLibrary library_{u"Agrolet"_s};
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  TShowPropertiesFn show_properties_ = library_.Require<TShowPropertiesFn>("ShowProperties");
};

TEST_F(AgroletDialogsTest, OpensOnTheFileChecksTheMandatoryFieldsAndSavesOnOk) {
  // The file gives four keys only, so the data bits, stop bits and port checked below are the
  // defaults. UseComPort=2 is a value that neither radio stands for.
  Start("BaudRate=19200\r\nUseComPort=2\r\nnCom=3\r\nTerminalID=T42\r\n");
  // The script is handed over before show_properties_ is called, because that call does not return
  // until the form has closed.
  user_.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Настройки");
    EXPECT_EQ(form.Text(u"ID терминала:"), u"T42");
    EXPECT_EQ(form.Text(u"Скорость:"), u"CBR_19200");
    EXPECT_EQ(form.Text(u"COM-порт:"), u"3");
    EXPECT_EQ(form.Text(u"Биты данных:"), u"8");
    EXPECT_EQ(form.Text(u"Стоп биты:"), u"один стоп-бит");
    EXPECT_EQ(form.Text(u"IP порт:"), u"8888");
    EXPECT_FALSE(form.IsChecked(u"RS232"));
    EXPECT_FALSE(form.IsChecked(u"Ethernet"));
    // The radios stand in their group box, which names them; no label repeats its title.
    const auto* box =
        qobject_cast<QGroupBox*>(form.Find<QRadioButton>(u"RS232").parentWidget()->parentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), u"Тип подключения");
    for (const QLabel* label : form.Widget().findChildren<QLabel*>())
      EXPECT_NE(label->text(), u"Тип подключения");
    form.Screenshot(u"agrolet_settings");
    // Both fields are emptied at once to prove the order of the checks: the first OK complains of
    // the address alone, and the time-out is reported only once the address is filled in.
    form.Type(u"IP адрес:", u"");
    form.Type(u"Время ожидания ответа от терминала, сек:", u"");
    form.Press(u"OK");  // refused
    form.Type(u"IP адрес:", u"192.168.7.20");
    form.Press(u"OK");  // refused
    form.Type(u"Время ожидания ответа от терминала, сек:", u"30");
    form.Choose(u"Скорость:", u"CBR_115200");
    form.Choose(u"Чётность:", u"Even");
    form.Press(u"OK");
  });
  user_.ExpectMessage(u"Не введён IP адрес канала управления");
  user_.ExpectMessage(u"Не введён таймоут канала управления");
  // Init has run by now and has left the existing file byte for byte as it was.
  EXPECT_EQ(ReadFile(SettingsPath()), "BaudRate=19200\r\nUseComPort=2\r\nnCom=3\r\nTerminalID=T42\r\n");
  EXPECT_EQ(show_properties_(), 1);
  // The save writes all ten keys in table order, not just the four that were there. Even is the
  // third parity caption counted from 0, hence 2, and UseComPort went from 2 to 0 because no radio
  // was ticked.
  EXPECT_EQ(
      ReadFile(SettingsPath()),
      "\r\nCC_IPAddress=192.168.7.20\r\nCC_IPPort=8888\r\nCC_Timeout=30\r\nnCom=3\r\nBaudRate=115200\r\n"
      "ByteSize=8\r\nParity=2\r\nStopBits=0\r\nTerminalID=T42\r\nUseComPort=0\r\n");

  // The second opening in the same session shows what the first one stored.
  user_.Expect([](ui::Window& form) {
    EXPECT_TRUE(form.IsChecked(u"Ethernet"));
    form.Tick(u"RS232");
    form.Type(u"ID терминала:", u"");
    form.Press(u"OK");  // refused
    form.Press(u"Cancel");
  });
  user_.ExpectMessage(u"Не введён ID терминала");
  EXPECT_EQ(show_properties_(), 0);
  // RS232 was ticked before the refused OK and the Cancel, so a save by either would have left
  // UseComPort=1 here.
  EXPECT_THAT(ReadFile(SettingsPath()).toStdString(), testing::HasSubstr("UseComPort=0"));
}

// Each text's edit holds no more than its setting keeps, so that OK stores what the dialog shows.
TEST_F(AgroletDialogsTest, EditsHoldNoMoreThanTheSettingsKeep) {
  Start("");
  // At 49 characters this is longer than both limits, so each edit has to cut it.
  const QString typed = u"1234567890123456789012345678901234567890123456789"_s;
  user_.Expect([&](ui::Window& form) {
    form.Type(u"ID терминала:", typed);
    EXPECT_EQ(form.Text(u"ID терминала:"), typed.left(19));
    form.Type(u"IP адрес:", typed);
    EXPECT_EQ(form.Text(u"IP адрес:"), typed.left(39));
    form.Press(u"OK");
  });
  EXPECT_EQ(show_properties_(), 1);
  const QByteArray file = ReadFile(SettingsPath());
  // The line breaks on both sides make the match exact: a value one character longer or shorter
  // would not be found.
  for (const char* line : {"\r\nCC_IPAddress=123456789012345678901234567890123456789\r\n",
                           "\r\nTerminalID=1234567890123456789\r\n"})
    EXPECT_TRUE(file.contains(line)) << line << "\n" << file.toStdString();
}

}  // namespace
}  // namespace tillon
