#include "platform/io/process.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(Process, ArgumentsReachTheProgramUntouched) {
  EXPECT_EQ(RunProcess(u"printf"_s, {u"[%s]"_s, u"a b"_s, u"$HOME;*"_s, u""_s, u"чек"_s}).output,
            "[a b][$HOME;*][][чек]");
}

TEST(Process, GivesExitCodeAndBothOutputsFromItsFolderAndEnvironment) {
  const ProcessResult result =
      RunProcess(u"sh"_s, {u"-c"_s, u"pwd -P; echo $TILLON_HOME >&2; exit 3"_s}, {},
                 {.working_folder = u"/"_s, .environment = {{u"TILLON_HOME"_s, u"other"_s}}});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.output, "/\n");
  EXPECT_EQ(result.error_output, "other\n");
}

TEST(Process, InputLargerThanAPipeNeitherStallsNorRaisesASignal) {
  const QByteArray input(1 << 20, 'x');
  EXPECT_EQ(RunProcess(u"cat"_s, {}, input).output.size(), input.size());
  EXPECT_FALSE(ChildProcess(u"true"_s).Write(input));
}

TEST(Process, ErrorOutputJoinsTheOutputInTheOrderWritten) {
  ChildProcess child(u"sh"_s, {u"-c"_s, u"echo one; echo two >&2; echo three"_s},
                     {.output = ChildStream::kPiped, .error_output = ChildStream::kToOutput});
  EXPECT_EQ(child.ReadAll(), "one\ntwo\nthree\n");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(Process, AnIdleChildIsScheduledOnlyWhenNothingElseRuns) {
  // The policy is the 41st field of the program's own /proc/self/stat.
  const auto policy = [](bool idle) {
    const QByteArray stat = RunProcess(u"cat"_s, {u"/proc/self/stat"_s}, {}, {.idle_priority = idle}).output;
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(41 - 3).toInt();
  };
  EXPECT_EQ(policy(true), 5);
  EXPECT_EQ(policy(false), 0);
}

TEST(Process, MissingProgramRaises) { EXPECT_THROW(RunProcess(u"no-such-program"_s), SystemError); }

TEST(Process, TalksByLinesUntilKilled) {
  ChildProcess child(u"cat"_s);
  ASSERT_TRUE(child.Write("one\r\ntw"));
  EXPECT_EQ(child.ReadLine(), "one");
  EXPECT_EQ(child.ReadLine(Deadline::After(10ms)), std::nullopt);
  ASSERT_TRUE(child.Write("o\n"));
  EXPECT_EQ(child.ReadLine(), "two");
  EXPECT_EQ(child.Wait(Deadline::After(10ms)), std::nullopt);
  child.Kill();
  EXPECT_EQ(child.Wait(), 137);
  EXPECT_EQ(child.ReadLine(), std::nullopt);
}

TEST(Process, SplitsCommandLinesAsWindowsDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {" a\tb  ", "a|b"},        {R"("C:\Program Files\a.exe" /x:"b c")", R"(C:\Program Files\a.exe|/x:b c)"},
      {R"(a "" b)", "a||b"},     {R"(a\\\"b \\host\c)", R"(a\"b|\\host\c)"},
      {R"("a\\" b)", R"(a\|b)"}, {R"("a""b c)", R"(a"b c)"},
  };
  for (const auto& [line, words] : cases) {
    EXPECT_EQ(SplitCommandLine(QString::fromUtf8(line)).join(u'|').toStdString(), words);
  }
}

}  // namespace
}  // namespace tillon
