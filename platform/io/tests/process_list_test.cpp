/*
 * Looks for real processes in the list from RunningProcesses: the test program itself and children
 * started for the purpose. Children are matched by process id, and changes in them are polled for
 * up to five seconds, since a program replaces or ends itself in its own time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/process_list.h"
#include "platform/io/system.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

TEST(ProcessList, FindsRunningProgramsByTheirSettingsName) {
  const auto processes = RunningProcesses();
  const auto self = std::find_if(processes.begin(), processes.end(), [](const RunningProcess& process) {
    return process.id == CurrentProcessId();
  });
  ASSERT_NE(self, processes.end());
  EXPECT_EQ(self->name, FileNameOf(ProgramPath()));
  EXPECT_EQ(self->account, CurrentAccount());

  // Case and a final ".exe" are ignored, but the rest must match whole: neither the longer "1cv8x"
  // nor the shorter "1cv" is "1cv8".
  const std::vector<std::pair<const char16_t*, bool>> names = {
      {u"1cv8.exe", true}, {u"1CV8.EXE", true}, {u"1cv8", true}, {u"1cv8x.exe", false}, {u"1cv", false}};
  for (const auto& [name, found] : names) {
    EXPECT_EQ(IsProgramNamed({1, u"1cv8"_s}, name), found) << QString::fromUtf16(name).toStdString();
  }
}

// The first argument is the starter's to choose; the name is that of the program's file.
TEST(ProcessList, AProgramIsNamedByItsExecutableNotByWhatItCallsItself) {
  // exec replaces bash by sleep within the same process, so the id stays, while -a makes "1cv8"
  // its first argument.
  ChildProcess child(u"bash"_s, {u"-c"_s, u"exec -a 1cv8 sleep 30"_s});
  const auto id = static_cast<uint32_t>(child.Id());
  const auto deadline = Deadline::After(5000ms);
  std::optional<RunningProcess> found;
  while (!deadline.Passed()) {
    for (const RunningProcess& process : RunningProcesses()) {
      // An early look may still find bash under this id, so the search goes on until the name
      // changes.
      if (process.id == id && process.name != u"bash") found = process;
    }
    if (found) break;
    Sleep(10ms);
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, u"sleep");
  EXPECT_FALSE(IsProgramNamed(*found, u"1cv8.exe"));
  EXPECT_EQ(found->account, CurrentAccount());
  EXPECT_EQ(AccountNumber(u"root"_s), 0u);
  EXPECT_FALSE(AccountNumber(u"no-such-account"_s));
  EndProcess(id);
  child.Wait(Deadline::After(5000ms));
}

TEST(ProcessList, AnEndedProgramIsGone) {
  // The child is not waited for until the end, so its id cannot pass to another process while
  // listed() looks for it.
  ChildProcess child(u"sleep"_s, {u"30"_s});
  const auto id = static_cast<uint32_t>(child.Id());
  const auto listed = [&] {
    const auto processes = RunningProcesses();
    return std::any_of(processes.begin(), processes.end(),
                       [&](const RunningProcess& p) { return p.id == id; });
  };
  EXPECT_TRUE(listed());
  EXPECT_TRUE(EndProcess(id));
  const auto deadline = Deadline::After(5000ms);
  while (listed() && !deadline.Passed()) Sleep(10ms);
  EXPECT_FALSE(listed()) << "an ended child that is not reaped yet runs no more";
  // A program ended by a signal reports 128 plus the signal's number, here 9 for SIGKILL, so 137.
  EXPECT_EQ(child.Wait(Deadline::After(5000ms)), 128 + 9);
}

}  // namespace
}  // namespace tillon
