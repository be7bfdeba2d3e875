#include <gtest/gtest-spi.h>

#include <clocale>

#include "platform/core/clock.h"
#include "platform/core/qt_messages.h"
#include "platform/io/dialog_library.h"
#include "platform/ui/form.h"
#include "platform/ui/testing/dialog_driver.h"
#include "platform/ui/tests/sample/sample_dialogs.h"

namespace tillon::ui {
namespace {

constexpr char kInsideTests = 0;

TEST(Prompts, QuestionsGiveTheButtonPressedAndClosingDeclines) {
  DialogDriver user;
  user.ExpectMessage(u"Карта с чипом?", u"Да");
  user.ExpectMessage(u"Нет связи", u"Повторить");
  user.Expect([](Window& box) {
    box.Screenshot(u"question");
    box.Widget().close();
  });
  EXPECT_TRUE(AskYesNo(u"Оплата", u"Карта с чипом?"));
  EXPECT_TRUE(AskRetry(u"Оплата", u"Нет связи"));
  EXPECT_FALSE(AskYesNo(u"Оплата", u"Повторить <b>платёж</b>?"));
}

TEST(Prompts, ChoosersGiveThePathOrNothing) {
  DialogDriver user;
  user.ExpectChooser(TestPath("tables"));
  user.ExpectChooser(TestPath());
  user.Expect([](Window& chooser) {
    chooser.Screenshot(u"chooser");
    chooser.Press(u"Отмена");
  });
  EXPECT_EQ(ChooseFileToSave({.default_suffix = u"csv"_s}), TestPath("tables.csv"));
  EXPECT_EQ(ChooseFolder({}), QDir::cleanPath(TestPath()));
  EXPECT_EQ(ChooseFileToOpen({}), std::nullopt);
}

TEST(DialogLibrary, ShowsTheDialogsOfALoadedModule) {
  DialogDriver user;
  user.Expect([](Window& form) {
    form.Type(u"Имя:", u"Касса 1");
    form.Press(u"OK");
  });
  QString name;
  EXPECT_TRUE(LoadDialogs<SampleDialogs>(u"SampleDialogs", "GetSampleDialogs", &kInsideTests).EditName(name));
  EXPECT_EQ(name, u"Касса 1");
}

TEST(DialogLibrary, NamesWhatIsMissing) {
  EXPECT_THAT(RaisedText([] { LoadDialogs<int>(u"SampleDialogs", "GetNothing"); }), HasText(u"GetNothing"));
  EXPECT_THAT(RaisedText([] { LoadDialogs<int>(u"Absent", "Get"); }), HasText(u"Absent.so"));
}

void RunWithoutDisplay() {
  qunsetenv("QT_QPA_PLATFORM");
  qunsetenv("DISPLAY");
  qputenv("LC_ALL", "C.UTF-8");
  EXPECT_FALSE(HasDisplay());
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  EXPECT_THROW(AskYesNo(u"", u""), NoDisplayError);
  EXPECT_THROW(EditForm(u"", {}), NoDisplayError);
  RunWithWaitWindow({}, [](WaitWindow&) { ShowError(u"Till", u"no paper"); });
  std::exit(testing::Test::HasFailure());
}

TEST(PromptsDeathTest, WithNoDisplayWorkGoesOnAndQuestionsRaise) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithoutDisplay(), testing::ExitedWithCode(0), "Till: no paper");
}

TEST(WaitWindowThreads, CancelReachesTheWork) {
  DialogDriver user;
  user.ExpectWaitWindow([](Window& window) {
    EXPECT_EQ(window.Message(), u"Вставьте карту");
    window.Screenshot(u"wait");
    window.Press(u"Отмена");
  });
  RunWithWaitWindow({u"Оплата"_s, u"Вставьте карту"_s, 10, 3, true},
                    [](WaitWindow& window) { EXPECT_TRUE(window.Cancelled()); });
}

TEST(WaitWindowThreads, WorkHasNoDisplayYetMayAskAndRaise) {
  DialogDriver user;
  user.ExpectMessage(u"Подпись верна?", u"Нет");
  const auto work = [](WaitWindow& window) {
    EXPECT_FALSE(HasDisplay());
    window.SetText(u"Проверка подписи");
    if (!AskYesNo(u"Оплата", u"Подпись верна?")) throw Error(u"Отказ");
  };
  EXPECT_EQ(RaisedText([&] { RunWithWaitWindow({}, work); }), u"Отказ");
}

// Qt's own messages, a wait window's among them, go to the log named last that still lives.
TEST(QtMessages, GoToTheLogThatAModuleNamed) {
  ASSERT_TRUE(HasDisplay());
  std::vector<QString> first, second;
  const QtMessageLog first_log([&](QtMsgType, const QString& line) { first.push_back(line); });
  {
    const QtMessageLog second_log([&](QtMsgType, const QString& line) { second.push_back(line); });
    DialogDriver user;
    user.ExpectWaitWindow([](Window& window) { window.Press(u"Отмена"); });
    RunWithWaitWindow({u"Оплата"_s, u"Вставьте карту"_s, 0, 0, true}, [](WaitWindow& window) {
      while (!window.Cancelled()) Sleep(std::chrono::milliseconds(5));
    });
    qWarning("the till is out of paper");
  }
  qCritical("the drawer is open");
  EXPECT_THAT(second, testing::Contains(u"Qt warning: This plugin does not support propagateSizeHints()"_s));
  EXPECT_THAT(second, testing::Contains(u"Qt warning: the till is out of paper"_s));
  EXPECT_EQ(first, std::vector{u"Qt critical: the drawer is open"_s});
}

// A module's log may be off; a critical or fatal line still reaches the user, the fatal one just
// before Qt ends the process.
TEST(QtMessagesDeathTest, CriticalAndFatalLinesAlsoReachStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto say = [](void (*speak)()) {
    RouteQtMessages();
    const QtMessageLog log_that_is_off([](QtMsgType, const QString&) {});
    speak();
    std::exit(0);
  };
  EXPECT_EXIT(say([] { qCritical("the drawer is open"); }), testing::ExitedWithCode(0),
              "Qt critical: the drawer is open");
  EXPECT_DEATH(say([] { qFatal("the register is gone"); }), "Qt fatal: the register is gone");
}

TEST(DialogDriver, FailsTheTestInsteadOfHanging) {
  const auto ask_with = [](const std::vector<DialogDriver::Step>& steps) {
    DialogDriver user;
    for (const auto& step : steps) user.Expect(step);
    EXPECT_FALSE(AskRetry(u"Оплата", u"Нет связи"));
  };
  const DialogDriver::Step idle = [](Window&) {};
  const DialogDriver::Step wrong = [](Window& box) { box.Press(u"Да"); };
  const DialogDriver::Step cancel = [](Window& box) { box.Press(u"Отмена"); };
  EXPECT_NONFATAL_FAILURE(ask_with({}), "Unexpected dialog");
  EXPECT_NONFATAL_FAILURE(ask_with({idle}), "left open");
  EXPECT_NONFATAL_FAILURE(ask_with({wrong}), "No QAbstractButton");
  EXPECT_NONFATAL_FAILURE(ask_with({cancel, cancel}), "never opened");
}

}  // namespace
}  // namespace tillon::ui
