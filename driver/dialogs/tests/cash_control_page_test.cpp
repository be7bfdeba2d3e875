// The page "Cash Control" of the settings dialog: the sets edited and written to their file on
// "OK", which the driver then reads; "Отмена" and "По умолчанию" leave the file alone; a file that
// cannot be written is said.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "driver/model/cash_params.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class CashControlPage : public SettingsDialogTest {
 protected:
  // Page 1 is the one that ShowAdditionalParams then opens on.
  CashControlPage() { driver_.Set(fk::ParamsPageIndex, 1); }

  // Loads the file into a fresh object, so a test compares what reached the disk and not what the
  // dialog or the driver holds in memory.
  TCashParams Stored() const {
    TCashParams params;
    params.SetFolder(folder_);
    params.Load();
    return params;
  }

  const QString file_ = ModuleDataPath(folder_, u"CashControl.cfg");
};

// Picks a set as a mouse click does: setCurrentRow alone does not emit itemClicked, so the signal
// is sent by hand. Row 0 is the common set and row n is COMn.
void Select(ui::Window& dialog, int row) {
  auto& list = dialog.Find<QListWidget>(u"ListBox");
  list.setCurrentRow(row);
  Q_EMIT list.itemClicked(list.item(row));
}

QString ShownSubPage(ui::Window& dialog) {
  return dialog.Find<QStackedWidget>(u"pnlData").currentWidget()->objectName();
}

// The steps are queued first, since the windows open, and the steps run, inside the
// ShowAdditionalParams call further down.
TEST_F(CashControlPage, OkWritesTheEditedSetsAndTheDriverReadsThem) {
  user_.Expect([](ui::Window& dialog) {
    auto& protocols = dialog.Find<QComboBox>(u"cbCashProtocol");
    ASSERT_EQ(protocols.count(), 3);
    EXPECT_EQ(protocols.itemText(0), u"Cash Control 1.31");
    EXPECT_EQ(protocols.itemText(1), u"Pos Control");
    EXPECT_EQ(protocols.itemText(2), u"Cash Control 2.11");
    EXPECT_EQ(dialog.Find<QLineEdit>(u"edtPassword").echoMode(), QLineEdit::Password);
    dialog.Tick(u"Использовать систему CashControl");
    dialog.Tick(u"Использовать различные параметры для каждого COM порта");
    Select(dialog, 0);  // the common set, which names the receiver
    dialog.Type(u"edtHost", u"10.1.1.1");
    Select(dialog, 3);  // COM3
    dialog.Type(u"edtPort", u"5003");
    dialog.Choose(u"cbNetProtocol", u"UDP");
    Select(dialog, 4);  // COM4: COM3 keeps its edits
    EXPECT_EQ(dialog.Text(u"edtPort"), u"4000");
    EXPECT_EQ(dialog.Text(u"udWareNameLineNumber"), u"1");  // stored 0, which the up-down clamps
    dialog.Choose(u"cbCashProtocol", u"Pos Control");
    EXPECT_EQ(ShownSubPage(dialog), u"TfmPosControlParams");
    dialog.Type(u"edtPosControlReceiptSeparator", u"----");
    dialog.Type(u"edtPassword", u"12a");  // pasted: refused on "OK", and the rest is stored
    dialog.Screenshot(u"driver_settings_cash_control");
    dialog.Press(u"OK");
  });
  // The box comes up for the "12a" typed into COM4's password.
  user_.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Драйвер ККТ");
    EXPECT_EQ(box.Message(), u"Неверное значение пароля");
    EXPECT_TRUE(box.ShowsIcon());
    box.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);

  TCashParams stored = Stored();
  EXPECT_TRUE(stored.Enabled);
  EXPECT_EQ(stored.Mode, cmPortParams);
  // The row selected last is stored along with the sets.
  EXPECT_EQ(stored.ItemIndex, 4);
  EXPECT_EQ(stored.ItemByCaption(u"COM3"_s).Port, u"5003");
  EXPECT_EQ(stored.ItemByCaption(u"COM3"_s).NetProtocol, npUDP);
  const TCashParamRec& com4 = stored.ItemByCaption(u"COM4"_s);
  // The protocol is stored as its index in the combo box, where "Pos Control" is item 1.
  EXPECT_EQ(com4.CashProtocol, 1);
  EXPECT_EQ(com4.PosControlReceiptSeparator, u"----");
  // The refused "12a" leaves the default of 30 in place.
  EXPECT_EQ(com4.Password, 30);
  EXPECT_EQ(com4.WareNameLineNumber, 1);
  // COM5 was never shown, so its stored 0 did not pass through the up-down, while COM4's became 1.
  EXPECT_EQ(stored.ItemByCaption(u"COM5"_s).WareNameLineNumber, 0);
  // Searches the raw bytes, so the refused text must not be anywhere in the file.
  EXPECT_FALSE(ReadFile(file_).contains("12a"));

  // The host was typed into the common set only, yet the driver reports it with separate port sets
  // on and COM4 selected.
  EXPECT_TRUE(driver_.Get(fk::CashControlEnabled));
  EXPECT_EQ(driver_.Get(fk::CashControlHost), u"10.1.1.1");
}

TEST_F(CashControlPage, TheKeyboardMovesBetweenTheSetsAndOutOfThePassword) {
  user_.Expect([](ui::Window& dialog) {
    Select(dialog, 3);
    dialog.Type(u"edtPort", u"5003");
    auto& list = dialog.Find<QListWidget>(u"ListBox");
    QTest::keyClick(&list, Qt::Key_Down);  // COM4, whose set now shows
    EXPECT_EQ(dialog.Text(u"edtPort"), u"4000");
    QTest::keyClick(&list, Qt::Key_Up);  // COM3 kept its edit
    EXPECT_EQ(dialog.Text(u"edtPort"), u"5003");
    auto& password = dialog.Find<QLineEdit>(u"edtPassword");
    password.setFocus();
    // The field holds 30 at first: "7" is appended and "a" is rejected as it is typed, which gives
    // 307. Typing key by key matters here, as the other test's Type puts "12a" in whole.
    QTest::keyClicks(&password, "7a");
    EXPECT_EQ(password.text(), u"307");
    QTest::keyClick(&password, Qt::Key_Tab);
    EXPECT_EQ(dialog.Widget().focusWidget(), &dialog.Find<QWidget>(u"cbCashProtocol"));
    dialog.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  TCashParams stored = Stored();
  EXPECT_EQ(stored.ItemByCaption(u"COM3"_s).Port, u"5003");
  EXPECT_EQ(stored.ItemByCaption(u"COM3"_s).Password, 307);
}

TEST_F(CashControlPage, DefaultsAndCancelLeaveTheFileAlone) {
  // Each value set here differs from the defaults, so a file overwritten by "По умолчанию" would
  // show in the byte comparison at the end.
  TCashParams before;
  before.SetFolder(folder_);
  before.SetDefaults();
  before.Enabled = true;
  before.Mode = cmPortParams;
  before.GetItem(2).Host = u"10.0.0.2"_s;
  before.SaveToFile(file_);
  const QByteArray bytes = ReadFile(file_);
  user_.Expect([](ui::Window& dialog) {
    EXPECT_TRUE(dialog.IsChecked(u"chbCashControl"));
    Select(dialog, 2);
    EXPECT_EQ(dialog.Text(u"edtHost"), u"10.0.0.2");
    // Resets only what the dialog shows; the file must stay as it was until "OK", which this test
    // never presses.
    dialog.Press(u"btnSetDefault");
    EXPECT_FALSE(dialog.IsChecked(u"chbCashControl"));
    EXPECT_TRUE(dialog.IsChecked(u"rbCommonParams"));
    // The common set and 256 port sets.
    EXPECT_EQ(dialog.Find<QListWidget>(u"ListBox").count(), 257);
    EXPECT_EQ(ShownSubPage(dialog), u"TfmCashControlParams");
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(ReadFile(file_), bytes);
}

TEST_F(CashControlPage, AFileThatCannotBeWrittenIsSaidAndTheOtherSettingsAreSaved) {
  MakeFolders(file_);  // a folder where the file should be
  user_.Expect([](ui::Window& dialog) {
    dialog.Tick(u"Использовать систему CashControl");
    dialog.Press(u"OK");  // refused: the driver's save, which writes the file too, fails with it
    dialog.Press(u"Отмена");
  });
  // This box and the next open while the first step is still inside its press of "OK"; that step
  // goes on to "Отмена" once both are closed.
  user_.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Драйвер ККТ");
    EXPECT_THAT(box.Message().toStdString(), testing::HasSubstr("Настройки CashControl не сохранены"));
    box.Press(u"OK");
  });
  // The second box carries the driver's own result code, -8, and the path that could not be
  // written.
  user_.Expect([&](ui::Window& box) {
    EXPECT_THAT(box.Message().toStdString(), testing::HasSubstr("(-8) Ошибка записи параметров: "));
    EXPECT_THAT(box.Message().toStdString(), testing::HasSubstr(file_.toStdString()));
    box.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  // The tick never reached the file, so the driver still has the system switched off.
  EXPECT_FALSE(driver_.Get(fk::CashControlEnabled));
}

// Only the password is lost when there is no key: the tick and the host typed in the same dialog
// must still be stored.
TEST_F(CashControlPage, APasswordThatCannotBeSealedIsSaidAndTheOtherSettingsAreSaved) {
  TCashParams before;
  before.SetFolder(folder_);
  before.SetDefaults();
  before.GetItem(3).Password = 4711;
  // Saved while the key is still set, so that COM3's password is in the file before the key goes.
  // SaveToFile returns an error text, empty on success.
  ASSERT_EQ(before.SaveToFile(file_), u"");
  qunsetenv("TILLON_FISKORA_PASSWORD_KEY");
  user_.Expect([](ui::Window& dialog) {
    dialog.Tick(u"Использовать систему CashControl");
    Select(dialog, 0);
    dialog.Type(u"edtHost", u"10.1.1.1");
    Select(dialog, 4);
    // COM4's is the only password edited, and the message names COM4 alone although COM3 has one
    // too.
    dialog.Type(u"edtPassword", u"77");
    dialog.Press(u"OK");
  });
  user_.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Драйвер ККТ");
    EXPECT_EQ(
        box.Message(),
        u"Пароль ФР не сохранён: CashControl.cfg Password (COM4): TILLON_FISKORA_PASSWORD_KEY не задан: "
        u"здесь нужен ключ этой установки");
    box.Screenshot(u"driver_settings_cash_control_unsealed");
    box.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_TRUE(driver_.Get(fk::CashControlEnabled));
  EXPECT_EQ(driver_.Get(fk::CashControlHost), u"10.1.1.1");

  // The key has to be back before Stored() loads the file, or COM3's 4711 could not be read from
  // it.
  qputenv("TILLON_FISKORA_PASSWORD_KEY", "00112233445566778899AABBCCDDEEFF");
  TCashParams stored = Stored();
  EXPECT_TRUE(stored.Enabled);
  EXPECT_EQ(stored.GetItem(0).Host, u"10.1.1.1");
  EXPECT_EQ(stored.GetItem(3).Password, 4711) << "kept as the file held it";
  // The 77 that could not be sealed is not stored, and the set reads back with the default.
  EXPECT_EQ(stored.GetItem(4).Password, 30);
}

}  // namespace
}  // namespace tillon::driver
