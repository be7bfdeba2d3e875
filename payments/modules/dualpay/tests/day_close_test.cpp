#include "payments/modules/dualpay/tests/dualpay_fixture.h"

namespace tillon::dualpay {
namespace {

class DualpayDayTest : public DualpayTest {
 protected:
  void SetUp() override {
    desk_.Call(u"SetTerminals", u"T1;T2");
    Start("TerminalID=;1-T1;2-T2;\r\n");
  }
  int Settlements(QStringView terminal) { return desk_.Call(u"Settlements", terminal).ToInt(); }
  int OpenOperations(QStringView terminal) { return desk_.Call(u"OpenOperations", terminal).ToInt(); }
};

TEST_F(DualpayDayTest, CloseDayFailingOnTheSecondTerminalKeepsTheJournalUntilARetry) {
  ASSERT_EQ(Pay({.amount = 1000, .kkm_number = 1}).result, 1);
  ASSERT_EQ(Pay({.amount = 2000, .kkm_number = 2}).result, 1);
  const QByteArray journal = Journal();
  ASSERT_EQ(journal.size(), 90);

  desk_.Call(u"SetFault", u"T2", u"offline");
  const Milliseconds before = Ticks();
  const PayAnswer failed = CloseDay();
  EXPECT_EQ(Ticks() - before, 4000ms);  // two seconds before each terminal
  EXPECT_EQ(failed.result, 0);
  EXPECT_EQ(failed.error, 3);
  EXPECT_EQ(failed.error_message, Ansi(u"Нет связи с терминалом"));
  // The first terminal's slip, then the failure slip of the second.
  const qsizetype failure =
      failed.slip->indexOf(Ansi(u"СВЕРКА ИТОГОВ"), failed.slip->indexOf(Ansi(u"ИТОГИ СОВПАЛИ")));
  ASSERT_GT(failure, 0);
  EXPECT_THAT(failed.slip->left(failure).toStdString(), testing::HasSubstr("T1"));
  EXPECT_THAT(failed.slip->sliced(failure).toStdString(),
              testing::HasSubstr(Ansi(u"ОПЕРАЦИЯ НЕ ВЫПОЛНЕНА!").toStdString()));
  EXPECT_EQ(Journal(), journal);
  EXPECT_EQ(Settlements(u"T1"), 1);
  EXPECT_EQ(OpenOperations(u"T2"), 1);

  // A return of the day's payment on the second terminal still finds it.
  desk_.Call(u"SetFault", u"T2", u"");
  desk_.Call(u"SetFault", u"T1", u"");
  const PayAnswer retried = CloseDay();
  EXPECT_EQ(retried.result, 1);
  EXPECT_EQ(retried.error, 0);
  EXPECT_EQ(retried.slip->count(Ansi(u"ИТОГИ СОВПАЛИ")), 4);  // two copies from each terminal
  EXPECT_LT(retried.slip->indexOf("T1"), retried.slip->indexOf("T2"));
  EXPECT_EQ(Journal(), "<none>");
  EXPECT_EQ(Settlements(u"T1"), 2);
  EXPECT_EQ(Settlements(u"T2"), 1);
  EXPECT_EQ(OpenOperations(u"T2"), 0);
  EXPECT_THAT(LogLines(), testing::Contains(std::pair{5, Ansi(u"Конец операции 'Закрытие дня'")}));
}

TEST_F(DualpayDayTest, NoTerminalsConfigured) {
  ASSERT_EQ(Pay({.amount = 1000}).result, 1);
  done_();
  Start("TerminalID=;\r\n");
  for (PayFunction* operation : {close_day_, print_report_}) {
    if (operation == print_report_) user_.Expect([](ui::Window& dialog) { dialog.Press(u"Полный отчёт"); });
    const PayAnswer answer = Call(operation, {});
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.error, 21);
    EXPECT_EQ(answer.error_message, Ansi(u"В настройках не задано ни одного терминала"));
  }
  EXPECT_EQ(Journal().size(), 45);

  // More than a close day handles: refused rather than leaving some open and the journal gone.
  QByteArray list = "TerminalID=;";
  for (int i = 1; i <= 21; ++i) list += QByteArray::number(i) + "-T" + QByteArray::number(i) + ";";
  done_();
  Start(list);
  const PayAnswer refused = CloseDay();
  EXPECT_EQ(refused.error, 21);
  EXPECT_EQ(refused.error_message, Ansi(u"В настройках задано больше 20 терминалов"));
  EXPECT_EQ(Journal().size(), 45);
}

TEST_F(DualpayDayTest, ReportsComeFromEveryTerminalOrNotAtAll) {
  ASSERT_EQ(Pay({.amount = 1000, .kkm_number = 2}).result, 1);
  user_.Expect([](ui::Window& dialog) {
    dialog.Screenshot(u"dualpay_report_choice");
    EXPECT_EQ(dialog.ShownCaption().trimmed(), u"") << "the dialog has no caption";
    dialog.Press(u"Отмена");
  });
  const PayAnswer cancelled = PrintReport();
  EXPECT_EQ(cancelled.result, 0);
  EXPECT_EQ(cancelled.error, 22);
  EXPECT_EQ(cancelled.error_message, Ansi(u"Операция отменена"));

  for (const auto& [button, title] :
       {std::pair{u"Краткий отчёт", u"КРАТКИЙ ОТЧЁТ"}, {u"Полный отчёт", u"ПОЛНЫЙ ОТЧЁТ"}}) {
    user_.Expect([button](ui::Window& dialog) { dialog.Press(button); });
    const PayAnswer report = PrintReport();
    EXPECT_EQ(report.result, 1);
    EXPECT_EQ(report.slip->count(Ansi(title)), 4);  // both copies of both terminals
    EXPECT_LT(report.slip->indexOf("T1"), report.slip->indexOf("T2"));
  }
  EXPECT_EQ(OpenOperations(u"T2"), 1);  // a report settles nothing
}

TEST_F(DualpayDayTest, ReceiptCopyRepeatsTheLastReceipt) {
  const PayAnswer none = PrintCheckCopy();
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.error, 10);
  EXPECT_EQ(none.error_message, Ansi(u"НЕТ ЧЕКА ДЛЯ КОПИИ"));
  EXPECT_THAT(none.slip->toStdString(), testing::HasSubstr(Ansi(u"СВЕРКА ИТОГОВ").toStdString()));

  const PayAnswer paid = Pay({.amount = 1000});
  const PayAnswer copy = PrintCheckCopy();
  EXPECT_EQ(copy.result, 1);
  EXPECT_EQ(copy.slip, paid.slip);
  EXPECT_EQ(copy.card_type, "VISA");
}

}  // namespace
}  // namespace tillon::dualpay
