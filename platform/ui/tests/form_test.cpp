#include "platform/ui/form.h"

#include <QLineEdit>

#include "platform/ui/testing/dialog_driver.h"

namespace tillon::ui {
namespace {

class FormTest : public testing::Test {
 protected:
  bool Edit(FormOptions options = {}) {
    const Rows rows = {
        TextRow(u"ID терминала:", terminal_, 8).Required(u"Не введён ID терминала"),
        HiddenTextRow(u"Пароль:", password_),
        RadioRow(u"Подключение:", link_, Numbered({u"Ethernet"_s, u"RS232"_s})).OnTab(u"Связь"),
        ChoiceRow(u"Скорость:", baud_, {{u"9600"_s, 9600}, {u"115200"_s, 115200}})
            .OnTab(u"Связь")
            .InGroup(u"Порт"),
        IntegerRow(u"Таймаут:", {[&] { return timeout_ / 1000; }, [&](int s) { timeout_ = s * 1000; }}, 1,
                   600)
            .OnTab(u"Связь")
            .InGroup(u"Порт"),
        CheckRow(u"Вести журнал", log_).Named(u"log").OnTab(u"Журнал"),
        SaveFileRow(u"Файл:", file_).Named(u"file").EnabledBy(u"log").Required(u"Нет файла").OnTab(u"Журнал"),
        MultiLineRow(u"Заголовок:", header_).OnTab(u"Журнал"),
    };
    return EditForm(u"Настройки", rows, std::move(options));
  }

  DialogDriver user_;
  QString terminal_ = u"1"_s, password_, file_, header_;
  int link_ = 0, baud_ = 300, timeout_ = 5000, log_ = 0;
};

TEST_F(FormTest, OkStoresEveryKindOfRow) {
  user_.Expect([](Window& form) {
    EXPECT_EQ(form.Text(u"Таймаут:"), u"5");
    EXPECT_EQ(form.Find<QLineEdit>(u"Пароль:").echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.Find(u"Файл:").isEnabled());
    form.Type(u"ID терминала:", u"1234567890");
    form.Type(u"Пароль:", u"тайна");
    form.Tick(u"RS232");
    form.Choose(u"Скорость:", u"115200");
    form.Type(u"Таймаут:", u"600");
    form.Tick(u"Вести журнал");
    form.Press(u"file_browse");
    form.Type(u"Заголовок:", u"а\nб");
    form.Screenshot(u"form");
    form.Press(u"OK");
  });
  user_.ExpectChooser(TestPath("журнал.log"));
  ASSERT_TRUE(Edit());
  EXPECT_THAT((QStringList{terminal_, password_, file_, header_}),
              testing::ElementsAre(u"12345678"_s, u"тайна"_s, TestPath("журнал.log"), u"а\r\nб"_s));
  EXPECT_THAT((std::array{link_, baud_, timeout_, log_}), testing::ElementsAre(1, 115200, 600000, 1));
}

TEST_F(FormTest, RefusedInputAndCancelStoreNothing) {
  user_.Expect([](Window& form) {
    for (const auto& [terminal, timeout] : {std::pair{u"", u"5"}, {u"2", u"x"}, {u"2", u"601"}}) {
      form.Type(u"ID терминала:", terminal);
      form.Type(u"Таймаут:", timeout);
      form.Press(u"OK");
    }
    form.Press(u"Отмена");
  });
  user_.ExpectMessage(u"Не введён ID терминала");
  user_.ExpectMessage(u"'x' is not a valid integer value");
  user_.ExpectMessage(u"от 1 до 600");
  EXPECT_FALSE(Edit());
  EXPECT_EQ(terminal_, u"1");
}

TEST_F(FormTest, FailedSaveKeepsTheDialogAndUnlistedChoiceSurvives) {
  int saves = 0;
  user_.Expect([](Window& form) {
    for (const char16_t* button : {u"OK", u"Применить", u"OK"}) form.Press(button);
  });
  user_.ExpectMessage(u"Диск полон");
  EXPECT_TRUE(Edit({.save =
                        [&] {
                          if (++saves == 1) throw Error(u"Диск полон");
                        },
                    .apply_button = true}));
  EXPECT_EQ(saves, 3);
  EXPECT_EQ(baud_, 300);
}

}  // namespace
}  // namespace tillon::ui
