// The settings dialog as an engineer meets it through the driver's ShowAdditionalParams: every page
// that takes part in "OK" edited, and a new driver object reading back what was saved.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/language.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

// The widget that Tab moves to from `from`.
QWidget* NextTabStop(QWidget& from) {
  // The focus chain is a ring, so the walk ends when it comes back to `from`, and the function
  // then returns null. The visibility check passes over controls on pages that are not shown,
  // which stand in the same chain.
  for (QWidget* widget = from.nextInFocusChain(); widget != &from; widget = widget->nextInFocusChain()) {
    if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) return widget;
  }
  return nullptr;
}

using SettingsDialog = SettingsDialogTest;

TEST_F(SettingsDialog, ListsTheTwentyFivePagesInOrderAndOpensOnTheStoredOne) {
  driver_.Set(fk::ParamsPageIndex, 3);
  // The handler is registered before the call below, because that call is what opens the dialog.
  // The handler must end by pressing a button that closes it, or the call would not come back to
  // the test.
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Title(), u"Дополнительные параметры");
    auto& list = dialog.Find<QListWidget>(u"lbPages");
    ASSERT_EQ(list.count(), 25);
    EXPECT_EQ(list.item(0)->text(), u"01. Лог");
    EXPECT_EQ(list.item(3)->text(), u"04. Таймауты");
    EXPECT_EQ(list.item(24)->text(), u"25. СБП");
    // ParamsPageIndex counts from zero while the captions count from one, so the stored 3 selects
    // "04. Таймауты".
    EXPECT_EQ(list.currentRow(), 3);
    // Tab leads from the list into the page shown, not past it to the buttons.
    QWidget* next = NextTabStop(list);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->objectName(), u"lvCommands");
    auto& commands = dialog.Find<QTreeWidget>(u"lvCommands");
    // An exact match on column 0, so "10" is not found inside a longer code. A size of 1 also
    // rules out a command listed twice.
    EXPECT_EQ(commands.findItems(u"FF01"_s, Qt::MatchExactly, 0).size(), 1);
    EXPECT_EQ(commands.findItems(u"10"_s, Qt::MatchExactly, 0).size(), 1);
    dialog.Screenshot(u"driver_settings_timeouts");
    dialog.Press(u"Отмена");
  });
  // Closing with "Отмена" still returns 0, so the result does not tell a cancelled dialog from an
  // accepted one.
  EXPECT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
}

// The dialog opens large enough for its largest page and cannot be made smaller: no page scrolls or
// cuts a control, no entry of the list is cut, and showing another page does not change its size.
// Only where the screen is smaller than a page does that page scroll, the dialog standing as large as
// the screen lets it.
TEST_F(SettingsDialog, OpensLargeEnoughForItsLargestPageAndNoSmaller) {
  user_.Expect([](ui::Window& dialog) {
    QWidget& window = dialog.Widget();
    const QSize opened = window.size();
    // The opening size is also the minimum, which is what keeps the user from shrinking the dialog
    // below its largest page.
    EXPECT_EQ(window.minimumSize(), opened);
    EXPECT_GE(opened.width(), 498);
    EXPECT_GE(opened.height(), 344);
    // As large as the screen lets it, the window's frame aside.
    const QSize screen = window.screen()->availableSize();
    // 40 pixels are allowed for the frame. With 1024 available, a dialog wider than 984 counts as
    // held back by the screen; one of exactly 984 does not.
    const bool screen_wide = opened.width() > screen.width() - 40;
    const bool screen_tall = opened.height() > screen.height() - 40;
    auto& list = dialog.Find<QListWidget>(u"lbPages");
    EXPECT_GE(list.width(), 160);
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    for (int index = 0; index < list.count(); ++index) {
      const QString entry = list.item(index)->text();
      // The viewport is measured rather than the list, since the frame and any vertical scroll bar
      // take width that the text cannot use.
      EXPECT_LE(list.fontMetrics().horizontalAdvance(entry), list.viewport()->width()) << entry.toStdString();
    }
    int fitted = 0;
    for (int index = 0; index < list.count(); ++index) {
      const std::string entry = list.item(index)->text().toStdString();
      list.setCurrentRow(index);
      // Lets the pending show and layout events run, so the sizes and scroll bars read below
      // belong to the page just selected and not to the one before.
      QApplication::processEvents();
      EXPECT_EQ(window.size(), opened) << entry;
      const QScrollArea* holder = nullptr;
      // The page's holder is the visible scroll area sitting directly in the stacked widget.
      // Checking the parent keeps out a scroll area nested within a page.
      for (const QScrollArea* area : window.findChildren<QScrollArea*>()) {
        if (area->isVisible() && qobject_cast<QStackedWidget*>(area->parentWidget())) holder = area;
      }
      ASSERT_NE(holder, nullptr) << entry;
      QWidget& page = *holder->widget();
      const QSize needed = page.sizeHint();
      // A page is excused only in a direction where it overflows and the dialog has already
      // reached the screen's limit. If the page overflows while the dialog still had room to grow,
      // it falls through and fails the checks below.
      if ((needed.width() > holder->width() && screen_wide) ||
          (needed.height() > holder->height() && screen_tall))
        continue;
      ++fitted;
      EXPECT_FALSE(holder->verticalScrollBar()->isVisible()) << entry;
      EXPECT_FALSE(holder->horizontalScrollBar()->isVisible()) << entry;
      EXPECT_GE(page.width(), needed.width()) << entry;
      EXPECT_GE(page.height(), needed.height()) << entry;
      EXPECT_EQ(ui::Window(page).CutTexts(), QStringList()) << entry;
      for (const QWidget* control : page.findChildren<QWidget*>()) {
        // Visibility is asked relative to the page, so controls that the page itself hides are
        // left out; they may have no useful size.
        if (!control->isVisibleTo(&page)) continue;
        const std::string name = entry + " " + control->objectName().toStdString();
        // A short value shows whole; a path may scroll in its field.
        if (const auto* edit = qobject_cast<const QLineEdit*>(control);
            edit && edit->displayText().size() <= 12) {
          // The room for text is the field's width less its text margins and 8 pixels more. A
          // field 80 wide with no margins must show its value within 72.
          const int room = edit->width() - edit->textMargins().left() - edit->textMargins().right() - 8;
          EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->displayText()), room) << name;
        } else if (!edit && (qobject_cast<const QAbstractButton*>(control) ||
                             qobject_cast<const QComboBox*>(control))) {
          // The size hint allows for the caption or the entries, so a control narrower than its
          // hint could cut them.
          EXPECT_GE(control->width(), control->sizeHint().width()) << name;
        }
      }
    }
    // Of the 25 pages at most one may have been skipped above. Without this count, a small screen
    // could excuse every page and the test would pass having checked nothing.
    EXPECT_GE(fitted, 24) << "only the tallest page may be larger than a small screen";
    dialog.Press(u"Отмена");
  });
  EXPECT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

// Selecting the row is what brings the page up. The index counts from zero, and several pages have
// a button named btnSetDefault, so the row selected decides which of them a later press reaches.
void ShowEntry(ui::Window& dialog, int index) { dialog.Find<QListWidget>(u"lbPages").setCurrentRow(index); }

// Each page gets a value through the dialog of one driver object, and a second object then reads
// them back, so a value that reached only the first object's memory is caught.
TEST_F(SettingsDialog, OkWritesEveryPageAndSavesThemForTheNextProcess) {
  user_.Expect([](ui::Window& dialog) {
    ShowEntry(dialog, 0);
    dialog.Tick(u"Вести лог");
    dialog.Type(u"Имя файла:", TestPath(u"driver.log"_s));
    dialog.Type(u"Максимальный размер файла, Мб:", u"7");
    ShowEntry(dialog, 2);
    dialog.Type(u"Таймаут блокировки порта, мс:", u"1500");
    ShowEntry(dialog, 3);
    auto& commands = dialog.Find<QTreeWidget>(u"lvCommands");
    // "Установить" applies edtTimeout to the current row, so a row has to be selected first. Row 1
    // becomes 5000 and row 0 keeps its 30000, which shows that the button leaves the other
    // commands alone.
    commands.setCurrentItem(commands.topLevelItem(1));
    dialog.Type(u"edtTimeout", u"5000");
    dialog.Press(u"Установить");
    EXPECT_EQ(commands.topLevelItem(1)->text(2), u"5000");
    EXPECT_EQ(commands.topLevelItem(0)->text(2), u"30000");
    // This choice is stored as TimeoutsUsing 1 in the table below.
    dialog.Tick(u"для всех моделей");
    ShowEntry(dialog, 4);
    dialog.Type(u"Масимальное количество повторов:", u"4");
    ShowEntry(dialog, 5);
    dialog.Tick(u"Проматывать чековую ленту после отрезки");
    dialog.Type(u"Количество строк промотки:", u"6");
    ShowEntry(dialog, 6);
    dialog.Type(u"Таймаут ожидания подключения, мс:", u"2500");
    ShowEntry(dialog, 7);
    dialog.Choose(u"Команда запроса состояния:", u"Полный запрос состояния, 11h");
    ShowEntry(dialog, 9);
    dialog.Tick(u"Автоматически открывать смену при открытии чека");
    ShowEntry(dialog, 10);
    dialog.Tick(u"Разрешить перевод названий таблиц и полей ФР");
    ShowEntry(dialog, 11);
    dialog.Type(u"Номер строки для загрузки штрихкода графикой:", u"2");
    ShowEntry(dialog, 12);
    dialog.Choose(u"Кодовая страница:", u"Русская");
    ShowEntry(dialog, 13);
    dialog.Type(u"Таймаут поиска, мс:", u"300");
    ShowEntry(dialog, 14);
    dialog.Tick(u"Запрашивать описание ошибки из ФР отдельной командой");
    ShowEntry(dialog, 16);
    dialog.Type(u"Период опроса, сек.:", u"7");
    dialog.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  // The page shown when "OK" was pressed is remembered: the last ShowEntry selected row 16.
  EXPECT_EQ(driver_.Get(fk::ParamsPageIndex), 16);

  TillHost next;
  next.New("Addin.Fiskora", "d");
  EXPECT_TRUE(FileExists(ModuleDataPath(folder_, u"Timeouts.cfg")));
  // Boxes come back as booleans, numeric fields as numbers and lists as the number of the choice:
  // the 11h status request is StatusCommand 2 and "Русская" is CodePage 1.
  const std::vector<std::pair<std::string, TillHost::Json>> stored = {
      {"LogOn", true},           {"LogMaxFileSize", 7},        {"LockTimeout", 1500},
      {"CommandRetryCount", 4},  {"TimeoutsUsing", 1},         {"FeedAfterCut", true},
      {"FeedLineCount", 6},      {"ConnectionTimeout", 2500},  {"StatusCommand", 2},
      {"AutoOpenSession", true}, {"TranslationEnabled", true}, {"BarcodeFirstLine", 2},
      {"CodePage", 1},           {"SearchTimeout", 300},       {"RequestErrorDescription", true},
      {"OFDPollPeriod", 7},      {"ParamsPageIndex", 16},
  };
  for (const auto& [name, value] : stored) EXPECT_EQ(next.Get("d", name), value) << name;
  // Command timeouts are read one at a time: CommandIndex picks the command, GetCommandParams
  // fetches its values, and only then does CommandTimeout hold the right number. The index matches
  // the row in lvCommands.
  next.Set("d", "CommandIndex", 1);
  ASSERT_EQ(next.Call("d", "GetCommandParams"), 0);
  EXPECT_EQ(next.Get("d", "CommandTimeout"), 5000);
  next.Set("d", "CommandIndex", 0);
  ASSERT_EQ(next.Call("d", "GetCommandParams"), 0);
  EXPECT_EQ(next.Get("d", "CommandTimeout"), 30000);
  // "OK" switched logging on in this object as well as in the saved settings, so it is switched
  // off again before the test ends.
  driver_.Set(fk::LogOn, false);
}

TEST_F(SettingsDialog, CancelStoresNothingButWhatThePageButtonsWroteAtOnce) {
  // The starting values differ from both the typed 1500 and the defaults 10 and 3, so each final
  // value shows whether the dialog wrote it. LockTimeout stays 100 and CommandRetryCount stays 9,
  // while LogMaxFileSize goes from 3 to 10 despite the cancel.
  driver_.Set(fk::LockTimeout, 100);
  driver_.Set(fk::LogMaxFileSize, 3);
  driver_.Set(fk::CommandRetryCount, 9);
  user_.Expect([](ui::Window& dialog) {
    ShowEntry(dialog, 2);
    dialog.Type(u"Таймаут блокировки порта, мс:", u"1500");
    ShowEntry(dialog, 0);
    dialog.Press(u"btnSetDefault");  // into the driver at once
    EXPECT_EQ(dialog.Text(u"Максимальный размер файла, Мб:"), u"10");
    ShowEntry(dialog, 4);
    dialog.Press(u"btnSetDefault");  // into the controls only
    EXPECT_EQ(dialog.Text(u"Масимальное количество повторов:"), u"3");
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(driver_.Get(fk::LockTimeout), 100);
  EXPECT_EQ(driver_.Get(fk::CommandRetryCount), 9);
  EXPECT_EQ(driver_.Get(fk::LogMaxFileSize), 10);
}

TEST_F(SettingsDialog, ANonIntegerIsRefusedNamingItsFieldAndTheDialogStaysOpen) {
  driver_.Set(fk::LockTimeout, 100);
  struct Case {
    int entry;
    const char16_t *field, *typed, *refusal;
  };
  // Static storage lets the handler below use the table without capturing it. The refusal names
  // the field without its colon and quotes the typed text as it stands, so an empty field is
  // reported as a pair of empty quotes.
  static constexpr Case kCases[] = {
      {2, u"Таймаут блокировки порта, мс:", u"12a",
       u"Неверное значение поля 'Таймаут блокировки порта, мс'.\r\n\"12a\" не является целым числом."},
      {2, u"Таймаут блокировки порта, мс:", u"",
       u"Неверное значение поля 'Таймаут блокировки порта, мс'.\r\n\"\" не является целым числом."},
  };
  user_.Expect([](ui::Window& dialog) {
    for (const Case& refused : kCases) {
      ShowEntry(dialog, refused.entry);
      dialog.Type(refused.field, refused.typed);
      dialog.Press(u"OK");  // refused: the box comes next
      // Reaching this line shows that the dialog outlived the refusal. The valid 120 replaces the
      // refused text, and after the last case it is what the final "OK" stores.
      dialog.Type(refused.field, u"120");
    }
    dialog.Press(u"OK");
  });
  // Windows are expected in the order they open: the dialog first, then one box for each refused
  // press.
  for (const Case& refused : kCases) user_.ExpectMessage(refused.refusal);
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(driver_.Get(fk::LockTimeout), 120);
}

TEST_F(SettingsDialog, LoadingFromTheOtherRootShowsItsValuesAndOkMovesThemThere) {
  // SaveSettingsType 1 stands for HKEY_CURRENT_USER and 0 for HKEY_LOCAL_MACHINE. Each root is
  // given its own LockTimeout, 111 and 222, so the value shown later tells which root it came
  // from.
  driver_.Set(fk::SaveSettingsType, 1);
  driver_.Set(fk::LockTimeout, 111);
  ASSERT_EQ(driver_.Call(fk::SaveParams), 0);
  driver_.Set(fk::SaveSettingsType, 0);
  driver_.Set(fk::LockTimeout, 222);
  ASSERT_EQ(driver_.Call(fk::SaveParams), 0);
  driver_.Set(fk::ParamsPageIndex, 8);
  // Captures by reference because the handler also asks driver_ for its state while the dialog is
  // still open.
  user_.Expect([&](ui::Window& dialog) {
    EXPECT_TRUE(dialog.IsChecked(u"HKEY_LOCAL_MACHINE"));
    dialog.Tick(u"HKEY_CURRENT_USER");
    dialog.Press(u"Загрузить настройки из выбранного ключа реестра");
    EXPECT_TRUE(dialog.IsChecked(u"HKEY_CURRENT_USER"));
    EXPECT_EQ(driver_.Get(fk::SaveSettingsType), 0);  // until "OK"
    ShowEntry(dialog, 2);
    EXPECT_EQ(dialog.Text(u"Таймаут блокировки порта, мс:"), u"111");
    dialog.Type(u"Таймаут блокировки порта, мс:", u"333");
    dialog.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(driver_.Get(fk::SaveSettingsType), 1);
  // ReadParams reads from the root that SaveSettingsType names, so the type is set before each
  // read. The first read finds the 333 that "OK" saved under the user's root.
  driver_.Set(fk::SaveSettingsType, 1);
  ASSERT_EQ(driver_.Call(fk::ReadParams), 0);
  EXPECT_EQ(driver_.Get(fk::LockTimeout), 333);
  driver_.Set(fk::SaveSettingsType, 0);
  ASSERT_EQ(driver_.Call(fk::ReadParams), 0);
  EXPECT_EQ(driver_.Get(fk::LockTimeout), 222);  // the machine's root as it was
}

TEST_F(SettingsDialog, AStoredPageBeyondTheListShowsNoPageUntilOneIsPicked) {
  driver_.Set(fk::ParamsPageIndex, 40);
  driver_.Set(fk::LogMaxFileSize, 3);
  user_.Expect([](ui::Window& dialog) {
    auto& list = dialog.Find<QListWidget>(u"lbPages");
    // 40 is past the last row, 24. The dialog selects nothing instead of falling back to the first
    // or last page.
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_FALSE(dialog.Find<QWidget>(u"LogOn").isVisible());
    const QRect without_page = list.geometry();
    dialog.Press(u"btnSetDefault");  // no page: nothing
    list.setCurrentRow(0);
    EXPECT_TRUE(dialog.Find<QWidget>(u"LogOn").isVisible());
    EXPECT_EQ(list.geometry(), without_page) << "the list stands on the left with or without a page";
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  // The button on the log page would have made this 10; with no page shown, the press left the 3
  // alone.
  EXPECT_EQ(driver_.Get(fk::LogMaxFileSize), 3);
  // The page index is kept even on "Отмена", unlike the values typed into the pages: picking row 0
  // replaced the stored 40.
  EXPECT_EQ(driver_.Get(fk::ParamsPageIndex), 0);
}

TEST_F(SettingsDialog, TimeoutsOfNeitherKindCheckNeitherButtonAndOkWritesOne) {
  // The two buttons stand for other values than 2, so neither is checked at first. "OK" does not
  // keep the 2 but writes 1, the value of "для всех моделей".
  driver_.Set(fk::TimeoutsUsing, 2);
  driver_.Set(fk::ParamsPageIndex, 3);
  user_.Expect([](ui::Window& dialog) {
    EXPECT_FALSE(dialog.IsChecked(u"для неизвестных моделей"));
    EXPECT_FALSE(dialog.IsChecked(u"для всех моделей"));
    dialog.Type(u"edtTimeout", u"x");
    dialog.Press(u"Установить");  // refused: the box comes next
    // "OK" goes through with the refused "x" still in edtTimeout, as that field is checked by
    // "Установить" and not by "OK".
    dialog.Press(u"OK");
  });
  user_.ExpectMessage(u"x");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(driver_.Get(fk::TimeoutsUsing), 1);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST_F(SettingsDialog, AnAuthorisationKeyIsSavedOnlyWhenWholeAndSuccessFollowsOnlyASave) {
  driver_.Set(fk::ParamsPageIndex, 19);
  // Cleared first so that the second press fails whatever the test was started with. The variable
  // is set between two presses while the dialog is open, so the driver has to look it up at the
  // time of saving.
  qunsetenv("TILLON_FISKORA_AUTH_FILE_KEY");
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Find<QLineEdit>(u"edtAuthKey").echoMode(), QLineEdit::Password);
    dialog.Type(u"edtAuthKey", u"00 11 22");
    dialog.Press(u"Сохранить ключ авторизации средствами драйвера");  // too short
    dialog.Type(u"edtAuthKey", u"00112233445566778899AABBCCDDEEFF");
    dialog.Press(u"Сохранить ключ авторизации средствами драйвера");  // the key file has no key
    qputenv("TILLON_FISKORA_AUTH_FILE_KEY", "000102030405060708090A0B0C0D0E0F");
    dialog.Press(u"Сохранить ключ авторизации средствами драйвера");
    // A successful save empties the field, so the key does not stay in the dialog.
    EXPECT_EQ(dialog.Text(u"edtAuthKey"), u"");
    dialog.Tick(u"Хранить ключ средствами драйвера (не рекомендуется)");
    dialog.Press(u"OK");
  });
  user_.ExpectMessage(u"Ключ введен некорректно");
  // The boxes follow the three presses: malformed key, failed save, success. For the failed save
  // only the title and the opening bracket of the text are checked, not its wording.
  user_.Expect([](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Драйвер ККТ");
    EXPECT_TRUE(box.Message().startsWith(u"(")) << box.Message().toStdString();
    box.Press(u"OK");
  });
  user_.ExpectMessage(u"Ключ успешно сохранен!");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  // The environment belongs to the whole process, so the variable is removed to keep it from later
  // tests.
  qunsetenv("TILLON_FISKORA_AUTH_FILE_KEY");
  EXPECT_EQ(driver_.Get(fk::AuthKeyStorageType), 1);
  EXPECT_TRUE(FileExists(TestPath(u"user-data/KORVEL-T/Fiskora/Bin/ak.dat"_s)));
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST_F(SettingsDialog, TheScannerPageStoresItsPortAndSaysWhenNoScannerAnswers) {
  driver_.Set(fk::ParamsPageIndex, 23);
  user_.Expect([](ui::Window& dialog) {
    dialog.Choose(u"COM порт сканера:", u"COM5");
    dialog.Tick(u"Автоматически управлять индикацией сканера ЗНАК ID при проверке КМ");
    dialog.Press(u"Провериь связь со сканером");
    // A missing scanner is reported in the page's own field and not in a message box, which is why
    // no box is expected here.
    EXPECT_EQ(dialog.Text(u"edtInfo"), u"Нет связи");
    dialog.Screenshot(u"driver_settings_znak_id");
    dialog.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  TillHost next;
  next.New("Addin.Fiskora", "d");
  // The list offers port names but the number alone is stored: "COM5" becomes 5.
  EXPECT_EQ(next.Get("d", "MCScannerComNumber"), 5);
  EXPECT_EQ(next.Get("d", "MCScannerAutoSendMCStatus"), true);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

// With no scanner and no register every step of the agreement fails: each is said, and the code is
// never said to be printed.
TEST_F(SettingsDialog, TheScannersQrCodeIsSaidPrintedOnlyWhenEveryStepSucceeded) {
  driver_.Set(fk::ParamsPageIndex, 23);
  driver_.Set(fk::ComNumber, 99);
  user_.Expect([](ui::Window& dialog) {
    dialog.Press(u"Распечатать QR код для согласования со сканером");
    dialog.Press(u"Отмена");
  });
  // One press leads to four boxes, one for each failed step, so a failure does not stop the steps
  // after it. Each text must begin with a bracket, which a plain message of success would not.
  for (int step = 0; step < 4; ++step) {
    user_.Expect([](ui::Window& box) {
      EXPECT_EQ(box.Title(), u"Драйвер ККТ");
      EXPECT_TRUE(box.Message().startsWith(u"(")) << box.Message().toStdString();
      box.Press(u"OK");
    });
  }
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
}

TEST_F(SettingsDialog, TheLanguageIsWrittenAtOnceAndStaysAfterCancel) {
  driver_.Set(fk::ParamsPageIndex, 12);
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"Language:"), u"Russian");
    auto& list = dialog.Find<QComboBox>(u"Language:");
    list.setCurrentIndex(1);
    // Qt emits activated only when the user picks an entry, not when code sets the index, so the
    // test emits it by hand. The index is set first so that the combo box already shows the new
    // language when the signal arrives.
    Q_EMIT list.activated(1);
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"Restart application to apply language changes");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  // The dialog was cancelled, so the "EN" in the file can only come from the moment the language
  // was picked.
  EXPECT_THAT(ReadFile(GetLanguageParamsFileName()).toStdString(), testing::HasSubstr("EN"));
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

// The driver's language and its catalogue are chosen when its module is loaded, so both are in place
// before the test's copy of the module is.
QString UseDriverModuleInEnglish() {
  const QString folder = TestPath(u"driver/"_s);
  MakeFolders(folder + u"locale/EN/LC_MESSAGES"_s);
  // The catalogue covers three texts and leaves out "Таймауты" on purpose for the test below,
  // which expects that page to keep its own name.
  ReplaceFile(folder + u"locale/EN/LC_MESSAGES/Fiskora.po"_s,
              "msgid \"Лог\"\nmsgstr \"Log\"\n\n"
              "msgid \"Вести лог\"\nmsgstr \"Keep a log\"\n\n"
              "msgid \"Дополнительные параметры\"\nmsgstr \"Additional parameters\"\n");
  SetLanguage(u"EN"_s);
  return UseOwnDriverModule();
}

TEST(SettingsDialogInEnglish, TheListNamesThePagesInTheDriversLanguage) {
  const QString folder = UseDriverModuleInEnglish();
  ui::DialogDriver user;
  // Created only after the English module is in place, which is why this test makes its own driver
  // and does not use the fixture's.
  IFiskora49 driver = Fiskora_create();
  driver.Set(fk::ParamsPageIndex, 0);
  user.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Title(), u"Additional parameters");
    auto& list = dialog.Find<QListWidget>(u"lbPages");
    // The catalogue translates "Лог" without a number, so the "01. " is put in front after
    // translation.
    EXPECT_EQ(list.item(0)->text(), u"01. Log");
    EXPECT_EQ(list.item(1)->text(), u"02. Cash Control");
    EXPECT_EQ(list.item(3)->text(), u"04. Таймауты");  // no translation in the catalogue
    EXPECT_TRUE(dialog.Find<QWidget>(u"LogOn").isVisible());
    // Looking the box up by its translated caption and by its object name must give the same
    // widget, which proves that the caption on the page was translated and not just the list
    // entry.
    EXPECT_EQ(&dialog.Find<QWidget>(u"Keep a log"), &dialog.Find<QWidget>(u"LogOn")) << "the box's caption";
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver.Call(fk::ShowAdditionalParams), 0);
}

}  // namespace
}  // namespace tillon::driver
