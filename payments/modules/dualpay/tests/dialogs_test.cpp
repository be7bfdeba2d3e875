#include <QComboBox>
#include <QListWidget>
#include "platform/storage/folders.h"

#include "payments/modules/dualpay/tests/dualpay_fixture.h"

namespace tillon::dualpay {
namespace {

class DualpayDialogsTest : public DualpayTest {
 protected:
  void SetUp() override {
    desk_.Call(u"SetTerminals", u"T1;T2");
    Start("TerminalID=;1-T1;2-T2;\r\nBaudRate=115200\r\n");
  }

  QString SettingsPath() const { return ModuleDataPath(Folder(), u"InpasDualConnectorProperty.ini"); }
  static QListWidget& Terminals(ui::Window& form) { return *form.Widget().findChild<QListWidget*>(); }
  static QStringList Lines(ui::Window& form) {
    QStringList lines;
    for (int i = 0; i < Terminals(form).count(); ++i) lines += Terminals(form).item(i)->text();
    return lines;
  }
  std::optional<QByteArray> Setting(const char* key) const {
    for (const QByteArray& line : ReadFile(SettingsPath()).split('\n')) {
      if (line.startsWith(QByteArray(key) + '=')) return line.mid(qstrlen(key) + 1).chopped(1);
    }
    return std::nullopt;
  }
};

TEST_F(DualpayDialogsTest, ShowsTheSettingsAndOkWritesThemBack) {
  user_.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Настройки");
    EXPECT_EQ(Lines(form), (QStringList{u"1-T1"_s, u"2-T2"_s}));
    EXPECT_EQ(form.Text(u"Код валюты:"), u"810");
    EXPECT_EQ(form.Text(u"Ширина ленты:"), u"36");
    EXPECT_EQ(form.Text(u"Скорость:"), u"CBR_115200");
    EXPECT_EQ(form.Text(u"COM-порт:"), u"1");
    EXPECT_EQ(form.Text(u"Поток:"), u"None");
    EXPECT_TRUE(form.IsChecked(u"Редактировать слип"));
    EXPECT_FALSE(form.IsChecked(u"Ввод карты на устройстве"));
    EXPECT_TRUE(form.Find(u"Скорость:").isEnabled());
    form.Screenshot(u"dualpay_settings");
    form.Press(u"OK");
  });
  ReplaceFile(SettingsPath(), "");  // OK writes the whole file
  EXPECT_EQ(show_properties_(), 1);
  EXPECT_EQ(Setting("TerminalID"), ";1-T1;2-T2;");
  EXPECT_EQ(Setting("BaudRate"), "115200");
  EXPECT_EQ(Setting("Width"), "36");
}

TEST_F(DualpayDialogsTest, EditedSettingsTakeEffectAtOnce) {
  user_.Expect([](ui::Window& form) {
    form.Press(u"Удалить");  // nothing selected: refused
    Terminals(form).setCurrentRow(0);
    form.Press(u"Удалить");
    form.Press(u"Добавить");
    EXPECT_EQ(Lines(form), (QStringList{u"2-T2"_s, u"7-T7"_s}));
    form.Tick(u"Ввод карты на устройстве");
    form.Tick(u"Разрешить Consumer-Presented-QR");
    form.Tick(u"Редактировать слип", false);
    form.Type(u"Код валюты:", u"6431234567890");
    form.Type(u"Ширина ленты:", u"48");
    form.Choose(u"Чётность:", u"Even");
    form.Choose(u"Стоп биты:", u"два стоп-бита");
    form.Tick(u"Получать настройки из xml-файла");
    EXPECT_FALSE(form.Find(u"Скорость:").isEnabled());
    EXPECT_FALSE(form.Find(u"COM-порт:").isEnabled());
    form.Press(u"OK");
  });
  user_.ExpectMessage(u"Не выбрана строка для удаления");
  user_.Expect([](ui::Window& add) {
    EXPECT_EQ(add.ShownCaption().trimmed(), u"") << "the dialog has no caption";
    add.Type(u"ID терминала:", u"T7");
    add.Screenshot(u"dualpay_add_terminal");
    add.Press(u"OK");                        // no number yet
    add.Type(u"Номер организации:", u"7x");  // only digits get in
    EXPECT_EQ(add.Text(u"Номер организации:"), u"");
    add.Type(u"Номер организации:", u"7");
    add.Press(u"OK");
  });
  user_.ExpectMessage(u"Не введён номер организации");
  EXPECT_EQ(show_properties_(), 1);
  EXPECT_EQ(Setting("TerminalID"), ";2-T2;7-T7;");
  EXPECT_EQ(Setting("CurrencyCode"), "643123456");
  EXPECT_EQ(Setting("Width"), "48");
  EXPECT_EQ(Setting("CardEntryMode"), "3");
  EXPECT_EQ(Setting("UseQRCode"), "1");
  EXPECT_EQ(Setting("RebuildCheck"), "0");
  EXPECT_EQ(Setting("Parity"), "2");
  EXPECT_EQ(Setting("StopBits"), "2");
  EXPECT_EQ(Setting("FromXml"), "1");
  EXPECT_EQ(Setting("BaudRate"), "115200");  // greyed out, still stored

  TInfo info{};
  get_info_(&info);
  EXPECT_EQ(static_cast<const TAddInfo12*>(info.AddInfo)->ReadCardOnCash, 0);
  EXPECT_EQ(static_cast<const TAddInfo12*>(info.AddInfo)->QRPresented, 1);
  EXPECT_EQ(Pay({.amount = 100, .kkm_number = 1}).error, 114);  // terminal 1 is gone
}

TEST_F(DualpayDialogsTest, RefusedOrCancelledEditsChangeNothing) {
  const QByteArray before = ReadFile(SettingsPath());
  user_.Expect([](ui::Window& form) {
    form.Type(u"Ширина ленты:", u"abc");  // only digits get in
    EXPECT_EQ(form.Text(u"Ширина ленты:"), u"36");
    form.Type(u"Ширина ленты:", u"");
    form.Press(u"OK");
    form.Type(u"Ширина ленты:", u"40");
    form.Type(u"Код валюты:", u"");
    form.Press(u"OK");
    form.Press(u"Отмена");
  });
  user_.ExpectPlainMessage(u"Не введена ширина ленты");
  user_.ExpectPlainMessage(u"Не введён код валюты");
  EXPECT_EQ(show_properties_(), 0);
  EXPECT_EQ(ReadFile(SettingsPath()), before);
  EXPECT_EQ(Pay({.amount = 100, .kkm_number = 2}).result, 1);
}

// A settings file that cannot be written is said and the dialog stays open; nothing of the edit
// takes effect. A name that a folder holds refuses root as well.
TEST_F(DualpayDialogsTest, ASaveThatCannotWriteIsShownAndChangesNothing) {
  RemoveFile(SettingsPath());
  MakeFolders(SettingsPath());
  user_.Expect([](ui::Window& form) {
    form.Tick(u"Ввод карты на устройстве");
    form.Press(u"OK");  // refused: the form stays
    form.Press(u"Отмена");
  });
  user_.Expect([&](ui::Window& box) {
    EXPECT_THAT(box.Message(), HasText(SettingsPath()));
    box.Press(u"OK");
  });
  EXPECT_EQ(show_properties_(), 0);
  TInfo info{};
  get_info_(&info);
  EXPECT_EQ(static_cast<const TAddInfo12*>(info.AddInfo)->ReadCardOnCash, 1)
      << "the card is still read on the till";
}

TEST_F(DualpayDialogsTest, AnEmptyListMeansNoTerminalAndAnUnknownRateNoSelection) {
  done_();
  Start("TerminalID=;1-T1;\r\nBaudRate=12345\r\n");
  user_.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Find<QComboBox>(u"Скорость:").currentIndex(), -1);
    Terminals(form).setCurrentRow(0);
    form.Press(u"Удалить");
    form.Press(u"OK");
  });
  EXPECT_EQ(show_properties_(), 1);
  EXPECT_EQ(Setting("TerminalID"), ";");
  EXPECT_EQ(Setting("BaudRate"), "12345");
  EXPECT_EQ(CloseDay().error, 21);
}

}  // namespace
}  // namespace tillon::dualpay
