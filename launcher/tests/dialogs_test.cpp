// The settings dialog and the status window as the user sees them, through the launcher's dialog
// library as the program loads it.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>

#include "launcher/dialogs.h"
#include "launcher/launcher_log.h"
#include "launcher/settings.h"
#include "launcher/stored_passwords.h"
#include "launcher/tests/launch_fixture.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/window.h"

namespace tillon::posgate {
namespace {

using ui::Window;

// Each test queues the user's steps with user_.Expect, calls Open, and checks the files and the
// workstation's recorded actions once it returns. Queued steps run during Open, so whatever they
// capture by reference has to live until then.
class SettingsDialogTest : public LaunchTest {
 protected:
  void Open() { LoadPosgateDialogs().EditSettings(App(), workstation_); }
  static void ToTab(Window& dialog, int index) {
    dialog.Widget().findChild<QTabWidget*>()->setCurrentIndex(index);
  }
  // A widget on a tab that is not current counts as not visible in Qt, so ToTab has to come before
  // this check.
  static bool Shown(Window& dialog, QStringView key) { return dialog.Find(key).isVisible(); }
};

TEST_F(SettingsDialogTest, PagesShowTheFileAndOkWritesItBackWithTheStartMode) {
  // The password is stored sealed, but both the dialog and the loaded settings must give back
  // kassa-1.
  Set(u"cassier"_s, u"cpass"_s, SealPassword(u"kassa-1"_s));
  Set(u"1c"_s, u"bduser"_s, u"Администратор"_s);
  MakeFolders(workstation_.DesktopFolder());
  // The desktop shortcut is there from the start, so the test can tell that changing the start
  // mode keeps it.
  ReplaceFile(workstation_.DesktopFolder() + u"/Корвел-Т Тиллон.desktop", "[Desktop Entry]\n");
  const QString startup = workstation_.StartupFolder() + u"/Корвел-Т Тиллон.desktop";
  const QString desktop = workstation_.DesktopFolder() + u"/Корвел-Т Тиллон.desktop";
  MakeFolders(TestPath(u"other db"_s));
  user_.Expect([&](Window& dialog) {
    EXPECT_THAT(dialog.Title(), HasText(u"Загрузчик Корвел-Т: Тиллон - Настройки. Версия: "_s));
    for (int tab = 0; tab < 5; ++tab) {
      ToTab(dialog, tab);
      dialog.Screenshot(u"posgate_settings_" + QString::number(tab + 1));
    }
    ToTab(dialog, 0);
    EXPECT_EQ(dialog.Text(u"cpass"), u"kassa-1");
    EXPECT_EQ(dialog.Text(u"pos"), u"2");
    dialog.Type(u"pos", u"12");
    dialog.Tick(u"Debug");
    ToTab(dialog, 1);
    EXPECT_EQ(dialog.Text(u"bduser"), u"Администратор");
    // This fails only if the path can be edited while another version is chosen; a disabled field
    // passes with whatever version is shown.
    EXPECT_FALSE(dialog.Find(u"exefile1c").isEnabled() &&
                 dialog.Text(u"1cver") != u"Укажу исполняемый файл платформы 1C");
    // The login for running as another user can be typed only after the box below is ticked.
    EXPECT_FALSE(dialog.Find(u"runlogin").isEnabled());
    dialog.Tick(u"Запускать от имени пользователя");
    dialog.Type(u"runlogin", u"kassa");
    dialog.Type(u"runpassword", u"run-secret");
    // The button opens the folder chooser, which is answered by the ExpectChooser queued after
    // these steps; its folder then stands in the field.
    dialog.Press(u"bdfolder_browse");
    EXPECT_EQ(dialog.Text(u"bdfolder"), TestPath(u"other db"_s));
    dialog.Choose(u"progruntype", u"Автозагрузка");
    // Apply takes effect while the dialog is still open, so the startup shortcut can be checked
    // before OK is pressed.
    dialog.Press(u"Применить");
    EXPECT_TRUE(FileExists(startup));
    EXPECT_TRUE(FileExists(desktop)) << "the desktop's shortcut stays";
    // Going back to the ordinary mode is what makes OK remove the startup shortcut again; the file
    // then holds progruntype 1.
    dialog.Choose(u"progruntype", u"Обычный");
    dialog.Press(u"OK");
  });
  user_.ExpectChooser(TestPath(u"other db"_s));
  Open();

  const IniFile ini(Ini());
  EXPECT_EQ(ini.Text(u"cassier", u"pos"), u"12");
  EXPECT_EQ(ini.Text(u"cassier", u"debug"), u"1");
  EXPECT_EQ(ini.Text(u"1c", u"runlogin"), u"kassa");
  EXPECT_EQ(ini.Text(u"program", u"progruntype"), u"1");
  EXPECT_EQ(ini.Text(u"1c", u"bdfolder"), TestPath(u"other db"_s));
  // The run password must not stand in the file as typed, yet GetRunPassword below has to recover
  // it.
  EXPECT_FALSE(ReadFile(Ini()).contains("run-secret"));
  CLauncherSettings settings(App());
  settings.Load();
  EXPECT_EQ(settings.GetRunPassword(), u"run-secret");
  EXPECT_EQ(settings.cpass, u"kassa-1");
  EXPECT_TRUE(FileExists(desktop));
  EXPECT_FALSE(FileExists(startup));
  // There is one entry for Apply and one for OK: saving a mode other than Shell gives the session
  // its usual shell back each time.
  EXPECT_THAT(workstation_.actions, ::testing::ElementsAre(u"shell restored"_s, u"shell restored"_s));
}

// A number setting's edit takes digits alone: letters typed there never reach the file as 0, which
// for the days that backups are kept would have the archive task remove every earlier one.
TEST_F(SettingsDialogTest, NumberEditsTakeDigitsAlone) {
  Set(u"backup"_s, u"dayssavebackup"_s, u"30"_s);
  user_.Expect([&](Window& dialog) {
    for (const auto& [tab, key] : {std::pair{0, u"pos"_s},
                                   {0, u"waittime"_s},
                                   {3, u"restorewindowtime"_s},
                                   {3, u"jrnpackcountdays"_s},
                                   {3, u"dayssavebackup"_s}}) {
      ToTab(dialog, tab);
      // The former text is the expected result, since rejected letters must leave the field
      // exactly as it was.
      const QString before = dialog.Text(key);
      dialog.Type(key, u"abc");
      EXPECT_EQ(dialog.Text(key), before) << key.toStdString();
    }
    // Typing replaces the content: the field held 30 and the file must get 7, not 307.
    dialog.Type(u"dayssavebackup", u"7");
    dialog.Press(u"OK");
  });
  Open();
  EXPECT_EQ(IniFile(Ini()).Text(u"backup", u"dayssavebackup"), u"7");
}

// A number that its setting cannot hold is refused on OK, on its own page, and stays as typed,
// rather than stored as the largest one; the largest that fits is stored as it stands.
TEST_F(SettingsDialogTest, NumbersTheSettingsCannotHoldAreRefusedAsTyped) {
  struct Number {
    QString key;
    int tab;
    QString message;
  };
  // The limit is the largest signed 32-bit number, which the eleven digits typed below exceed. The
  // order here is also the order in which the dialog refuses the fields.
  const std::vector<Number> numbers = {
      {u"pos"_s, 0, u"Pos № должен быть не больше 2147483647"_s},
      {u"waittime"_s, 1, u"Время ожидания завершения 1С должно быть не больше 2147483647"_s}};
  user_.Expect([&](Window& dialog) {
    // Both fields are too large before the first OK, yet each press reports one of them: first
    // pos, then, once that is corrected, waittime.
    for (const auto& [key, tab, message] : numbers) dialog.Type(key, u"99999999999");
    for (const auto& [key, tab, message] : numbers) {
      // Neither field is on this page, so finding the number's own page current afterwards shows
      // that the refusal switched to it.
      ToTab(dialog, 3);
      dialog.Press(u"OK");  // refused
      EXPECT_EQ(dialog.Widget().findChild<QTabWidget*>()->currentIndex(), tab);
      EXPECT_EQ(dialog.Text(key), u"99999999999");
      dialog.Type(key, u"2147483647");
    }
    dialog.Press(u"OK");
  });
  // One box is queued for each refusal, in the order of the presses above. The captured message
  // belongs to an element of numbers, which outlives Open.
  for (const auto& [key, tab, message] : numbers) {
    user_.Expect([&message](Window& box) {
      EXPECT_EQ(box.Title(), u"Posgate: Ошибка");
      EXPECT_EQ(box.Message(), message);
      if (message.startsWith(u"Pos")) box.Screenshot(u"posgate_settings_number_refused");
      box.Press(u"OK");
    });
  }
  Open();
  EXPECT_EQ(IniFile(Ini()).Text(u"cassier", u"pos"), u"2147483647");
  EXPECT_EQ(IniFile(Ini()).Text(u"cassier", u"waittime"), u"2147483647");
}

TEST_F(SettingsDialogTest, ApplyingTheStartupModeMakesAShortcutThatStartsTheLauncher) {
  user_.Expect([](Window& dialog) {
    ToTab(dialog, 1);
    dialog.Choose(u"progruntype", u"Автозагрузка");
    dialog.Press(u"Применить");
    // Cancel does not undo what Apply has done, so the shortcut checked below must still be there.
    dialog.Press(u"Отмена");
  });
  Open();
  // The session's start reads the user's autostart folder, not the till's own home folder.
  const QString entry =
      QString::fromUtf8(ReadFile(TestPath(u"home/.config/autostart/Корвел-Т Тиллон.desktop"_s)));
  // The path is quoted in Exec so that a folder with blanks in its name stays one word.
  EXPECT_THAT(entry, HasText(u"Exec=\"" + App(u"Posgate"_s) + u"\""));
  EXPECT_FALSE(FileExists(workstation_.DesktopFolder() + u"/Корвел-Т Тиллон.desktop"));
}

TEST_F(SettingsDialogTest, TheShellModeIsTheSessionFileUntilAnotherModeIsSaved) {
  // A plain Workstation is used here instead of the fixture's workstation_, so the session file is
  // really written and can be read back.
  Workstation machine;
  const auto save_mode = [&](const QString& mode) {
    user_.Expect([&](Window& dialog) {
      ToTab(dialog, 1);
      dialog.Choose(u"progruntype", mode);
      dialog.Press(u"OK");
    });
    LoadPosgateDialogs().EditSettings(App(), machine);
  };
  save_mode(u"Shell"_s);
  // The session reaches the launcher in two steps: .xsession runs the batch file in the temporary
  // folder, and that runs the launcher, handing on its arguments.
  EXPECT_EQ(ReadFile(TestPath(u".xsession"_s)),
            "#!/bin/sh\n# The launcher is this session's program; its settings give the "
            "desktop back.\nexec '" +
                JoinPath(TempFolder(), u"Posgate.sh"_s).toUtf8() + "'\n");
  EXPECT_THAT(QString::fromUtf8(ReadFile(JoinPath(TempFolder(), u"Posgate.sh"_s))),
              HasText(u"exec '" + App(u"Posgate"_s) + u"' \"$@\""));
  save_mode(u"Обычный"_s);
  // Leaving the shell mode removes the session file, which would otherwise go on starting the
  // launcher as the session's program.
  EXPECT_FALSE(FileExists(TestPath(u".xsession"_s)));
}

TEST_F(SettingsDialogTest, AShellModeThatCannotBeAppliedIsShownAndTheSettingsAreSavedAllTheSame) {
  // A folder already holding that name makes the write fail, even for root.
  MakeFolders(JoinPath(TempFolder(), u"Posgate.sh"_s));  // the launcher's batch file cannot be written
  user_.Expect([](Window& dialog) {
    ToTab(dialog, 1);
    dialog.Choose(u"progruntype", u"Shell");
    dialog.Press(u"OK");
  });
  user_.Expect([](Window& box) {
    box.Screenshot(u"posgate_shell_failed");
    EXPECT_EQ(box.Title(), u"Posgate: Ошибка");
    EXPECT_THAT(
        box.Message(),
        HasText(u"Не удалось изменить программу сеанса:\nНе удалось записать файл запуска программы"_s));
    box.Press(u"OK");
  });
  Open();
  // Shell is stored as 0. The choice is kept in the file although applying it failed, so the saved
  // mode and the session's real state differ here.
  EXPECT_EQ(IniFile(Ini()).Text(u"program", u"progruntype"), u"0");
  EXPECT_TRUE(workstation_.actions.isEmpty()) << "the session was not pointed at a file that is not there";
}

// Root's session file and shortcuts never name a launcher that another account may change: its
// program folder is the cashier's. Each start mode says so, and nothing names it.
TEST_F(SettingsDialogTest, NoStartModeNamesALauncherThatAnotherAccountMayChange) {
  // Giving the folder to another account needs root; without it the command fails and the test
  // stops here.
  ASSERT_EQ(RunProcess(u"chown"_s, {u"65534:65534"_s, App()}).exit_code, 0);
  const QString refused = u"Файл \"" + App(u"Posgate"_s) + u"\" не принят: каталог \"" + App() +
                          u"\" принадлежит другой учётной записи (uid 65534)";
  struct Case {
    QString mode, failure;
  };
  // The reason is the same for all three modes, but the first line of the message differs: the
  // shell mode speaks of the session's program, the two others of the shortcut.
  for (const Case& c : {Case{u"Shell"_s, u"Не удалось изменить программу сеанса:\n"_s},
                        Case{u"Автозагрузка"_s, u"Не удалось изменить ярлык программы:\n"_s},
                        Case{u"Обычный"_s, u"Не удалось изменить ярлык программы:\n"_s}}) {
    // Names the mode in a failure's output, since the same checks run for each of them.
    SCOPED_TRACE(c.mode.toStdString());
    user_.Expect([&](Window& dialog) {
      ToTab(dialog, 1);
      dialog.Choose(u"progruntype", c.mode);
      dialog.Press(u"OK");
    });
    user_.Expect([&](Window& box) {
      if (c.mode == u"Shell") box.Screenshot(u"posgate_shell_refused");
      EXPECT_EQ(box.Title(), u"Posgate: Ошибка");
      EXPECT_THAT(box.Message(), HasText(c.failure + refused));
      box.Press(u"OK");
    });
    Open();
  }
  // The shell mode left is given back; none is set.
  EXPECT_TRUE(workstation_.actions.filter(u"shell /"_s).isEmpty())
      << workstation_.actions.join(u'\n').toStdString();
  EXPECT_FALSE(FileExists(JoinPath(TempFolder(), u"Posgate.sh"_s)));
  EXPECT_FALSE(FileExists(workstation_.StartupFolder() + u"/Корвел-Т Тиллон.desktop"));
  EXPECT_FALSE(FileExists(workstation_.DesktopFolder() + u"/Корвел-Т Тиллон.desktop"));
}

TEST_F(SettingsDialogTest, WhatTheDialogCannotReadIsWrittenToTheLaunchersLog) {
  const QString log = TestPath(u"posgate.log"_s);
  // The log path stays set after the test's own objects are gone, so it is cleared again below;
  // otherwise later tests would write to this test's file.
  SetLauncherLogPath(log);
  RemoveFile(Ini());
  ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, Ini()));  // never followed, nor read
  user_.Expect([](Window& box) { box.Press(u"OK"); });
  Open();
  SetLauncherLogPath({});
  // The log is kept in the ANSI code page and has to be converted before its Russian text can be
  // compared.
  EXPECT_THAT(FromAnsi(ReadFile(log)), HasText(u"StarterProperties | Ошибка открытия файла \""_s + Ini()));
}

TEST_F(SettingsDialogTest, TaskSlotsShowWhatTheirKindNeeds) {
  // Slots count from 0 in the file and from 1 in the dialog: regtask_opertype_0 is shown as
  // opertype_1.
  Set(u"proc_shedule"_s, u"regtask_opertype_0"_s, u"1"_s);  // file copy, which the list lacks
  Set(u"proc_shedule"_s, u"regtask_LastRunDateTime_Year_0"_s, u"2024"_s);
  Set(u"proc_shedule"_s, u"regtask_LastRunDateTime_Month_0"_s, u"3"_s);
  Set(u"proc_shedule"_s, u"regtask_LastRunDateTime_Day_0"_s, u"17"_s);
  // Sunday is day 0, so 17.03.2024 is shown with Воскресенье.
  Set(u"proc_shedule"_s, u"regtask_LastRunDateTime_DayOfWeek_0"_s, u"0"_s);
  user_.Expect([](Window& dialog) {
    ToTab(dialog, 2);
    // A kind that the list lacks is shown as absent and its schedule fields are hidden, but the
    // date of its last run and the reset button stay.
    EXPECT_EQ(dialog.Text(u"opertype_1"), u"<Отсутствует>");
    EXPECT_EQ(dialog.Text(u"lastrun_1"), u"Выполнено: 17.03.2024  (Воскресенье) ");
    EXPECT_EQ(dialog.Text(u"lastrun_2"), u"Выполнено: Никогда ");
    EXPECT_TRUE(Shown(dialog, u"reset_1"));
    EXPECT_FALSE(Shown(dialog, u"runtype_1"));
    EXPECT_FALSE(Shown(dialog, u"shedule_1"));

    // Choosing a kind brings up the fields it needs and hides the line of the last run, which said
    // "never" for this slot until now.
    dialog.Choose(u"opertype_2", u"Команда OC");
    EXPECT_TRUE(Shown(dialog, u"cmdstr_2"));
    EXPECT_EQ(dialog.Text(u"cmdlabel_2"), u"Команда:");
    EXPECT_FALSE(Shown(dialog, u"lastrun_2"));
    dialog.Type(u"cmdstr_2", u"/bin/true {db}");
    // The schedule decides which day field appears: weekly shows the day of the week, monthly, as
    // in slot 4 below, the day of the month.
    dialog.Choose(u"shedule_2", u"Еженедельно");
    EXPECT_TRUE(Shown(dialog, u"weekday_2"));
    EXPECT_FALSE(Shown(dialog, u"monthday_2"));
    dialog.Choose(u"weekday_2", u"Понедельник");
    dialog.Choose(u"opertype_3", u"Сценарий Стартера");
    EXPECT_EQ(dialog.Text(u"cmdlabel_3"), u"Скрипт:");
    // Indexing takes no command, so its slot has no command field, unlike the two kinds chosen
    // before it.
    dialog.Choose(u"opertype_4", u"Индексация");
    EXPECT_FALSE(Shown(dialog, u"cmdstr_4"));
    dialog.Choose(u"shedule_4", u"Ежемесячно");
    EXPECT_TRUE(Shown(dialog, u"monthday_4"));
    dialog.Choose(u"monthday_4", u"31");
    dialog.Screenshot(u"posgate_settings_tasks"_s);
    dialog.Press(u"OK");
  });
  Open();
  const IniFile ini(Ini());
  // Saving replaces the unlisted kind 1 by 0, because the dialog showed the slot as absent.
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_opertype_0"), u"0");
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_opertype_1"), u"2");
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_cmdstr_1"), u"/bin/true {db}");
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_shedule_1"), u"2");
  // Monday is stored as 1, which agrees with Sunday being 0.
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_weekday_1"), u"1");
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_opertype_2"), u"8");
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_opertype_3"), u"4");
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_monthday_3"), u"31");
  // The date of the last run survives the save even though the slot's kind was cleared.
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_LastRunDateTime_Day_0"), u"17");
}

TEST_F(SettingsDialogTest, ResetOfTheLastRunIsWrittenOnlyBySaving) {
  // Index 1 is the dialog's slot 2. Day 3, month 5 and weekday 5 are shown as 03.05.2024 with
  // Пятница.
  Set(u"proc_shedule"_s, u"regtask_LastRunDateTime_Day_1"_s, u"3"_s);
  Set(u"proc_shedule"_s, u"regtask_LastRunDateTime_Month_1"_s, u"5"_s);
  Set(u"proc_shedule"_s, u"regtask_LastRunDateTime_Year_1"_s, u"2024"_s);
  Set(u"proc_shedule"_s, u"regtask_LastRunDateTime_DayOfWeek_1"_s, u"5"_s);
  // The whole file is kept as bytes, so that any write made before Cancel would show, not just one
  // to the date.
  const QByteArray before = ReadFile(Ini());
  const auto reset_and = [this](QStringView closing) {
    // The name of the closing button is copied into the step, which runs only in Open, after this
    // helper has returned.
    user_.Expect([closing = closing.toString()](Window& dialog) {
      ToTab(dialog, 2);
      dialog.Press(u"reset_2");  // answered No
      EXPECT_EQ(dialog.Text(u"lastrun_2"), u"Выполнено: 03.05.2024  (Пятница) ");
      dialog.Press(u"reset_2");  // answered Yes
      EXPECT_EQ(dialog.Text(u"lastrun_2"), u"Выполнено: -");
      dialog.Press(closing);
    });
    // The two answers are taken in the order of the two presses: No leaves the date standing, Yes
    // puts a dash in its place.
    user_.ExpectMessage(
        u"Будет сброшено время последнего выполнения Регламентной процедуры №2.\nПродолжить?"_s, u"Нет"_s);
    user_.ExpectMessage(u"Регламентной процедуры №2"_s, u"Да"_s);
  };
  reset_and(u"Отмена");
  Open();
  EXPECT_EQ(ReadFile(Ini()), before);
  reset_and(u"OK");
  Open();
  // The reset reaches the file with OK as a day of 0; until then it exists in the dialog alone.
  EXPECT_EQ(IniFile(Ini()).Text(u"proc_shedule", u"regtask_LastRunDateTime_Day_1"), u"0");
}

TEST_F(SettingsDialogTest, BackupListsAreEditedAndWrittenAmongTheLaunchersFiles) {
  ReplaceFile(ModuleDataPath(App(), u"posgateer_include_backuplist.lst"),
              "\xEF\xBB\xBF"
              "\xD0\x91\xD0\xB0\xD0\xB7\xD0\xB0\n");
  user_.Expect([](Window& dialog) {
    ToTab(dialog, 4);
    auto& include = dialog.Find<QListWidget>(u"include_list");
    ASSERT_EQ(include.count(), 1);
    EXPECT_EQ(include.item(0)->text(), u"База");
    dialog.Type(u"add_text", u"*.tmp");
    // Adding does not empty the text field, so the second button puts the same *.tmp into the
    // other list.
    dialog.Press(u"в список исключений");
    dialog.Press(u"в список копирования");
    dialog.Press(u"exclude_list_remove");  // nothing selected
    // Row 0 is the entry read from the file. With it removed, only the added *.tmp is left to be
    // written.
    include.setCurrentRow(0);
    dialog.Press(u"include_list_remove");
    dialog.Screenshot(u"posgate_settings_lists"_s);
    dialog.Press(u"OK");
  });
  Open();
  // The lists are written with CRLF line ends and without the leading bytes of the file read
  // above, whose line ended in LF alone. The exclude list still has its entry, since removing with
  // nothing selected did nothing.
  EXPECT_EQ(ReadFile(ModuleDataPath(App(), u"posgateer_include_backuplist.lst")), "*.tmp\r\n");
  EXPECT_EQ(ReadFile(ModuleDataPath(App(), u"posgateer_exclude_backuplist.lst")), "*.tmp\r\n");
}

// A settings file that cannot be written is said, the dialog stays open with what was entered,
// and nothing of the save is applied: neither the start mode nor the backup lists. A name that a
// folder holds refuses root as well.
TEST_F(SettingsDialogTest, ASaveThatCannotWriteTheSettingsIsShownAndAppliesNothing) {
  RemoveFile(Ini());
  // With a folder in the file's place, reading finds no settings and the dialog opens, but the
  // save cannot succeed.
  MakeFolders(Ini());
  user_.Expect([](Window& dialog) {
    dialog.Type(u"pos", u"7");
    ToTab(dialog, 1);
    dialog.Choose(u"progruntype", u"Автозагрузка");
    ToTab(dialog, 4);
    dialog.Type(u"add_text", u"*.tmp");
    dialog.Press(u"в список копирования");
    dialog.Press(u"OK");  // refused: the box goes to the next step
    EXPECT_EQ(dialog.Text(u"pos"), u"7");
    // The dialog is still open after the refusal, so the steps have to close it, or Open would not
    // return.
    dialog.Press(u"Отмена");
  });
  user_.Expect([&](Window& box) {
    EXPECT_EQ(box.Title(), u"Posgate: Ошибка");
    EXPECT_THAT(box.Message(), HasText(u"Не удалось сохранить настройки:\n"_s));
    EXPECT_THAT(box.Message(), HasText(Ini()));
    box.Press(u"OK");
  });
  Open();
  // Both the start mode and the list entry were chosen before OK, so their absence shows that
  // nothing is applied once the settings file has failed.
  EXPECT_FALSE(FileExists(workstation_.StartupFolder() + u"/Корвел-Т Тиллон.desktop"));
  EXPECT_FALSE(FileExists(App(u"posgateer_include_backuplist.lst"_s)));
  EXPECT_TRUE(workstation_.actions.isEmpty());
}

// Settings that are there but cannot be read are not opened as the defaults, which a save would
// write over them: the dialog says so and does not open. The memory of a process reads back as
// an input-output error, for root too.
TEST_F(SettingsDialogTest, SettingsThatCannotBeReadAreShownAsSuchAndNotOpened) {
  const QString ini = Ini();
  RemoveFile(ini);
  ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, ini));
  // This box is the one step queued: the test expects no dialog to follow it.
  user_.Expect([&](Window& box) {
    EXPECT_EQ(box.Title(), u"Posgate: Ошибка");
    EXPECT_THAT(box.Message(), HasText(u"Не удалось прочитать настройки:\n"_s));
    EXPECT_THAT(box.Message(), HasText(ini));
    box.Press(u"OK");
  });
  Open();
  // The link still stands, so the file was not replaced by a new one with default values.
  EXPECT_EQ(QFile::symLinkTarget(ini), u"/proc/self/mem");
}

// A backup list that is there but cannot be read is not shown empty, which OK would write over it:
// the dialog says so and does not open.
TEST_F(SettingsDialogTest, ABackupListThatCannotBeReadIsShownAsSuchAndNotOpened) {
  const QString list = ModuleDataPath(App(), u"posgateer_exclude_backuplist.lst");
  // The settings themselves can be read here; the unreadable list alone must keep the dialog from
  // opening.
  ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, list));
  user_.Expect([&](Window& box) {
    EXPECT_EQ(box.Title(), u"Posgate: Ошибка");
    EXPECT_THAT(box.Message(), HasText(u"Не удалось прочитать список резервного копирования:\n"_s));
    EXPECT_THAT(box.Message(), HasText(list));
    box.Press(u"OK");
  });
  Open();
  EXPECT_EQ(QFile::symLinkTarget(list), u"/proc/self/mem");
}

// Finds the status window by its object name among the application's top-level windows, and gives
// nullptr while there is none.
QWidget* StatusWidget() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == u"WaitDialog") return widget;
  }
  return nullptr;
}

// The window must exist and have a label of this name, since neither result is checked; tests call
// it after ShowStatus or ShowDetail.
QString Line(const char* name) {
  return StatusWidget()->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

// The template's 166 by 88 dialog units of its font, 20 points bold, with the detail line in two
// thirds of that font's pixel height, and the warning in red on white.
TEST(StatusWindow, SizeAndFontsOfTheTemplate) {
  GuiObject status;
  status.ShowStatus(u"Регламентная процедура  Архивация"_s);
  QWidget& window = *StatusWidget();
  const QFont font = window.font();
  EXPECT_EQ(font.family(), u"Microsoft Sans Serif");
  EXPECT_EQ(font.pointSize(), 20);
  EXPECT_TRUE(font.bold());
  const QFontMetrics metrics(font);
  // The average letter width is taken from the 52 Latin letters and rounded in whole numbers: a
  // total of 520 pixels gives (520 / 26 + 1) / 2 = 10.
  const int across =
      (metrics.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s) / 26 + 1) / 2;
  // A horizontal unit is a quarter of the average width and a vertical one an eighth of the
  // height. The added 2 and 4 round to the nearest pixel: width 10 gives (1660 + 2) / 4 = 415,
  // height 20 gives (1760 + 4) / 8 = 220.
  EXPECT_EQ(window.size(), QSize((166 * across + 2) / 4, (88 * metrics.height() + 4) / 8));
  const QFont detail = window.findChild<QLabel*>(u"detail"_s)->font();
  EXPECT_TRUE(detail.bold());
  // QFontInfo reports the font really used, so the ratio is checked on resolved pixel sizes in
  // whole numbers: 27 gives 18.
  EXPECT_EQ(QFontInfo(detail).pixelSize(), QFontInfo(font).pixelSize() * 2 / 3);
  const QImage picture = window.grab().toImage();
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, 8), QColor(Qt::white));
  EXPECT_EQ(window.findChild<QLabel*>(u"warning"_s)->palette().color(QPalette::WindowText),
            QColor(255, 0, 0));
}

// The width that a label's text takes, wrapped as the label draws it: wider than the label where
// the window cuts it at both ends.
int DrawnWidth(const QLabel& label) {
  // The rectangle is as wide as the label but practically without limit in height, so only the
  // width governs wrapping. A word that cannot be broken then makes the result wider than the
  // label.
  return label.fontMetrics()
      .boundingRect(QRect(0, 0, label.width(), 1 << 20), Qt::AlignCenter | Qt::TextWordWrap, label.text())
      .width();
}

// A database folder of 100 letters with no blank, a task name of 300, or a line wrapped many times
// leaves the window at its template's size, with the warning in sight: what is too long for the
// window is cut in its middle, and its beginning and its end are shown.
TEST(StatusWindow, LongLinesAreCutInTheirMiddleWithinTheWindow) {
  GuiObject status;
  // A short line comes first to give the size that the long ones must not change.
  status.ShowStatus(u"Регламентная процедура  Архивация"_s);
  const QSize size = StatusWidget()->size();
  const QString folder = u"Начало_" + QString(u"База_торгового_зала_"_s).repeated(4) + u"конец_папки12";
  // 7 letters, four times 20 and 13 make 100; the check guards the length the case depends on.
  ASSERT_EQ(folder.size(), 100);
  // A long line with the beginning and the end that must still be readable after the cut.
  struct Case {
    QString line, begins, ends;
  };
  // The cases differ in how they overflow: a path with no blank, a single word of 300 letters
  // whose last letter differs so that its true end can be recognised, and many short words that
  // wrap into too many lines.
  for (const Case& c :
       std::vector<Case>{{u"Выполнение: /var/lib/tillon/" + folder + u"/script.txt",
                          u"Выполнение: /var/lib/tillon/Начало_"_s, u"конец_папки12/script.txt"_s},
                         {u"Регламентная процедура  "_s + QString(300, u'Ж') + u"Я",
                          u"Регламентная процедура  ЖЖЖ"_s, u"ЖЖЯ"_s},
                         {u"Начало "_s + QString(u"Архивация "_s).repeated(40) + u"конец",
                          u"Начало Архивация"_s, u"Архивация конец"_s}}) {
    // ShowStatus has to come first, because it empties the detail line.
    status.ShowStatus(c.line);
    status.ShowDetail(c.line);
    ASSERT_EQ(StatusWidget()->size(), size) << c.line;
    for (const char* name : {"main", "detail"}) {
      const QLabel& label = *StatusWidget()->findChild<QLabel*>(QString::fromLatin1(name));
      EXPECT_TRUE(label.text().startsWith(c.begins)) << name << ": " << label.text();
      EXPECT_TRUE(label.text().endsWith(c.ends)) << name << ": " << label.text();
      // The ellipsis is looked for in the label's own text, so the line is shortened before it is
      // set and not merely clipped when drawn.
      EXPECT_TRUE(label.text().contains(u'\u2026')) << name << ": " << label.text();
      EXPECT_LE(DrawnWidth(label), label.width()) << name << ": " << label.text();
      // Fitting in width is not enough: the wrapped lines must also fit the label's height.
      EXPECT_LE(label.heightForWidth(label.width()), label.height()) << name << ": " << label.text();
    }
    const QLabel& warning = *StatusWidget()->findChild<QLabel*>(u"warning"_s);
    // The warning has to keep its full height, whatever the lines around it hold.
    EXPECT_LE(warning.heightForWidth(warning.width()), warning.height());
    if (c.line.startsWith(u"Выполнение")) ui::Screenshot(*StatusWidget(), u"posgate_status_long_path");
  }
  ui::Screenshot(*StatusWidget(), u"posgate_status_long_lines");
  // A line that fits is shown as it stands.
  status.ShowStatus(u"Выполнение: /var/lib/tillon/база/script.txt"_s);
  // Exact equality shows that a path which fits gets no ellipsis.
  EXPECT_EQ(Line("main"), u"Выполнение: /var/lib/tillon/база/script.txt");
}

TEST(StatusWindow, LinesAndVisibility) {
  {
    GuiObject status;
    // Neither call needs a window. ShowDetail is what creates it, and the line set before is not
    // kept: the main label then reads Static.
    status.SetStatusLine(u"before any window"_s, false);
    status.HideStatus();
    status.ShowDetail(u"архив 1 из 3"_s);
    ASSERT_NE(StatusWidget(), nullptr);
    EXPECT_EQ(Line("main"), u"Static");
    EXPECT_EQ(Line("detail"), u"архив 1 из 3");
    status.ShowStatus(u"Регламентная процедура  Архивация"_s);
    // A new status clears the detail of the previous one, so an old archive count does not stand
    // under a new procedure.
    EXPECT_TRUE(Line("detail").isEmpty());
    status.ShowDetail(u"1Cv8.1CD"_s);
    EXPECT_TRUE(StatusWidget()->isVisible());
    ui::Screenshot(*StatusWidget(), u"posgate_status");
    status.HideStatus();
    // On a hidden window the line changes but the window stays hidden; ShowStatus below brings it
    // back.
    status.SetStatusLine(u"D"_s, false);
    EXPECT_EQ(Line("main"), u"D");
    EXPECT_FALSE(StatusWidget()->isVisible());
    status.ShowStatus(u"Проверка наличия регламентных процедур"_s);
    EXPECT_TRUE(StatusWidget()->isVisible());
  }
  // The block above ended the life of status while its window was visible. The window may be gone
  // or merely hidden afterwards, and both are accepted.
  EXPECT_TRUE(StatusWidget() == nullptr || !StatusWidget()->isVisible());
}

}  // namespace
}  // namespace tillon::posgate
