// The settings dialog, as the till's administrator meets it through ShowProperties.
#include <QApplication>
#include <QPushButton>

#include "payments/interface/payment_module.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "platform/ui/wait_dialog.h"

namespace tillon {
namespace {

// The tests go through the library's exported functions, as the till does, and never touch the
// module's classes. The library is declared before the function pointers because members are
// initialised in that order and the pointers are looked up in it.
class ProcomoDialogsTest : public testing::Test {
 protected:
  // The destructor's body runs before the members are destroyed, so Done is called while the
  // library is still held, even when an ASSERT ended the test early.
  ~ProcomoDialogsTest() override { done_(); }

  QString SettingsPath() const { return ModuleDataPath(TestPath(u"pos"_s), u"InpasProperty.ini"); }

  ui::DialogDriver user_;
  SharedLibrary library_{u"Procomo"_s};
  TInitFn init_ = library_.Require<TInitFn>("Init");
  TDoneFn done_ = library_.Require<TDoneFn>("Done");
  TShowPropertiesFn show_properties_ = library_.Require<TShowPropertiesFn>("ShowProperties");
};

TEST_F(ProcomoDialogsTest, ChecksTheMandatoryFieldsAndKeepsTheX25Script) {
  MakeFolders(TestPath(u"pos"_s));
  // The file must be in place before Init for its values to reach the dialog. It names three
  // settings only; the others are expected at their defaults, such as port 3030.
  ReplaceFile(SettingsPath(), "Ch_X25Script=dial 7\r\nBaudRate=38400\r\nnCom=2\r\n");
  ASSERT_EQ(init_(TestPath(u"pos/Procomo.so"_s).toUtf8().constData(), nullptr), 1);
  // The steps are registered first, because ShowProperties does not return until the dialog is
  // closed.
  user_.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Настройки");
    EXPECT_EQ(form.Text(u"Ch_IPPort"), u"3030");
    EXPECT_EQ(form.Text(u"CC_IPPort"), u"3131");
    EXPECT_EQ(form.Text(u"Скорость:"), u"CBR_38400");
    EXPECT_EQ(form.Text(u"COM-порт:"), u"2");
    EXPECT_EQ(form.Text(u"Поток:"), u"None");
    EXPECT_TRUE(form.IsChecked(u"Печать подробный чек при закрытии дня"));
    EXPECT_TRUE(form.Find<QPushButton>(u"Cancel").isVisible()) << "the template's text, not a translation";
    form.Screenshot(u"procomo_settings");
    form.Type(u"Ch_IPPort", u"");
    // The empty port stops this OK with the message expected below, and the form stays open, so
    // the script can correct the field and press OK again.
    form.Press(u"OK");  // refused
    form.Type(u"Ch_IPPort", u"3033");
    form.Choose(u"Поток:", u"Hardware");
    form.Tick(u"Не печать чек при закрытии дня");
    form.Press(u"OK");
  });
  user_.ExpectMessage(u"Не введён IP порт канала для авторизации");
  EXPECT_EQ(show_properties_(), 1);
  // The whole file is compared, which also fixes the order of the lines. "Hardware" is stored as 1
  // and the no-receipt choice as 0, while the script, which the dialog does not show, comes
  // through unchanged.
  EXPECT_EQ(
      ReadFile(SettingsPath()),
      "[PARAMETRS]\r\nCh_IPAddress=127.0.0.1\r\nCh_IPPort=3033\r\nCh_X25Script=dial 7\r\n"
      "CC_IPAddress=127.0.0.1\r\nCC_IPPort=3131\r\nCC_Timeout=15000\r\nnCom=2\r\nBaudRate=38400\r\n"
      "ByteSize=8\r\nParity=0\r\nStopBits=0\r\nFlowCtrl=1\r\nCurrencyCode=810\r\nTerminalID=00000001\r\n"
      "CardEntryMode=2\r\nWidth=36\r\nPrintCloseDay=0\r\nCaption=\r\n");
}

// Each text's edit holds no more than its setting keeps, so that OK stores what the dialog shows.
TEST_F(ProcomoDialogsTest, EditsHoldNoMoreThanTheSettingsKeep) {
  MakeFolders(TestPath(u"pos"_s));
  ASSERT_EQ(init_(TestPath(u"pos/Procomo.so"_s).toUtf8().constData(), nullptr), 1);
  // The text has 49 digits, more than the longest limit of 39, so every field has to cut it.
  const QString typed = u"1234567890123456789012345678901234567890123456789"_s;
  const std::vector<std::pair<QString, qsizetype>> texts = {
      {u"ID терминала:"_s, 19}, {u"Код валюты:"_s, 9}, {u"Ch_IPAddress"_s, 39}, {u"CC_IPAddress"_s, 39}};
  user_.Expect([&](ui::Window& form) {
    for (const auto& [field, longest] : texts) {
      form.Type(field, typed);
      EXPECT_EQ(form.Text(field), typed.left(longest)) << field.toStdString();
    }
    form.Press(u"OK");
  });
  EXPECT_EQ(show_properties_(), 1);
  const QByteArray file = ReadFile(SettingsPath());
  // The line breaks on both sides are part of the match, so a value stored one digit too long
  // would fail.
  for (const char* line : {"\r\nCh_IPAddress=123456789012345678901234567890123456789\r\n",
                           "\r\nCC_IPAddress=123456789012345678901234567890123456789\r\n",
                           "\r\nCurrencyCode=123456789\r\n", "\r\nTerminalID=1234567890123456789\r\n"})
    EXPECT_TRUE(file.contains(line)) << line << "\n" << file.toStdString();
}

TEST_F(ProcomoDialogsTest, TheWaitWindowShowsForAnOperationAndClosesAfterIt) {
  MakeFolders(TestPath(u"pos"_s));
  ASSERT_EQ(init_(TestPath(u"pos/Procomo.so"_s).toUtf8().constData(), nullptr), 1);
  // The window exists only while Pay runs, so its check has to be registered before the call.
  user_.ExpectWaitWindow([](ui::Window& wait) {
    EXPECT_EQ(wait.Message(), u"Пожалуста, подождите...");
    wait.Screenshot(u"procomo_wait");
  });
  TPayStructure0 record{};
  record.Amount = 100;
  // The default CardEntryMode 2 means the till supplies the card number, so the record must carry
  // one.
  record.CardNumber = "4276000011112222";
  EXPECT_EQ(library_.Require<int32_t(TPayStructure0*)>("Pay")(&record), 1) << record.Error;
  // A hidden wait dialog may remain; only a visible one fails the test. The cast gives null for
  // other widgets, which pass.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(dynamic_cast<ui::WaitDialog*>(widget) && widget->isVisible());
  }
}

}  // namespace
}  // namespace tillon
