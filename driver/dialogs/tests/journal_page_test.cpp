// The page "БД чеков": the journal's settings stored in its key on "OK", its folders made one level
// deep, and nothing stored after "По умолчанию" and "Отмена" or after a width that is no number.
#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "driver/plugins/journal/journal_params.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class JournalPage : public SettingsDialogTest {
 protected:
  JournalPage() { driver_.Set(fk::ParamsPageIndex, 15); }

  TDBReceiptFileParams Stored() const {
    TDBReceiptFileParams params;
    params.Load(folder_);
    return params;
  }
};

TEST_F(JournalPage, OkStoresTheSettingsAndMakesTheLastLevelOfEachFolder) {
  const QString db = TestPath(u"journal/db"_s), txt = TestPath(u"missing/journal/txt"_s);
  MakeFolders(TestPath(u"journal"_s));
  user_.Expect([&](ui::Window& dialog) {
    EXPECT_EQ(NativePath(dialog.Text(u"edtFilePathDB")), ModuleDataFolder(folder_) + u"/Documents/DB/");
    EXPECT_EQ(NativePath(dialog.Text(u"edtFilePathTxt")), ModuleDataFolder(folder_) + u"/Documents/TXT/");
    EXPECT_TRUE(dialog.IsChecked(u"chkAutoPrintWidth"));
    EXPECT_EQ(dialog.Text(u"edtCustomPrintWidth"), u"48");
    dialog.Tick(u"Записывать данные чеков в базу данных");
    dialog.Type(u"edtFilePathDB", db);
    dialog.Tick(u"Дублировать данные чеков в текстовые файлы");
    dialog.Type(u"edtFilePathTxt", txt);
    dialog.Tick(u"Автоматически определять ширину печати", false);
    dialog.Type(u"edtCustomPrintWidth", u"32");
    dialog.Screenshot(u"driver_settings_journal");
    dialog.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  const TDBReceiptFileParams stored = Stored();
  EXPECT_TRUE(stored.EnabledDB);
  EXPECT_TRUE(stored.EnabledTxt);
  EXPECT_EQ(stored.FilePathDB, db);
  EXPECT_EQ(stored.FilePathTxt, txt);
  EXPECT_FALSE(stored.AutoPrintWidth);
  EXPECT_EQ(stored.CustomPrintWidth, 32);
  EXPECT_TRUE(FolderExists(db));
  EXPECT_FALSE(FolderExists(txt));  // its parent is missing: left so, without a word
}

TEST_F(JournalPage, NothingIsStoredAfterDefaultsAndCancelOrAfterAWidthThatIsNoNumber) {
  TDBReceiptFileParams before;
  before.SetDefaults(folder_);
  before.EnabledTxt = true;
  before.CustomPrintWidth = 40;
  before.Save();
  user_.Expect([](ui::Window& dialog) {
    EXPECT_TRUE(dialog.IsChecked(u"chkEnabledTxt"));
    dialog.Press(u"btnSetDefault");
    EXPECT_FALSE(dialog.IsChecked(u"chkEnabledTxt"));
    EXPECT_EQ(dialog.Text(u"edtCustomPrintWidth"), u"48");
    dialog.Press(u"Отмена");
  });
  user_.Expect([](ui::Window& dialog) {
    dialog.Tick(u"chkEnabledDB");
    dialog.Type(u"edtCustomPrintWidth", u"4x");
    dialog.Press(u"OK");  // refused: the box comes next, and the dialog stays open
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"4x");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  const TDBReceiptFileParams stored = Stored();
  EXPECT_TRUE(stored.EnabledTxt);
  EXPECT_FALSE(stored.EnabledDB);
  EXPECT_EQ(stored.CustomPrintWidth, 40);
}

}  // namespace
}  // namespace tillon::driver
