#include "driver/common/command_table.h"

#include <atomic>
#include <thread>

#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

int IndexOf(const TPrinterCommands& commands, uint32_t code) {
  for (int i = 0; i < commands.GetCount(); ++i) {
    if (commands.GetItem(i).code == code) return i;
  }
  return -1;
}

TEST(CommandTable, HoldsTheTwoHundredCommandsInTheirFixedOrder) {
  const TPrinterCommands commands = CreateCommands();
  ASSERT_EQ(commands.GetCount(), 200);
  EXPECT_EQ(commands.GetItem(0).code, 0x01u);
  EXPECT_EQ(commands.GetItem(3).code, 0x0Du);
  EXPECT_EQ(commands.GetItem(IndexOf(commands, 0xD0) + 1).code, 0xE0u);
  EXPECT_EQ(commands.GetItem(IndexOf(commands, 0xFE) + 1).code, 0xFDu);
  EXPECT_EQ(commands.GetItem(199).code, 0xFF73u);
  EXPECT_EQ(commands.ItemByCode(0x44), nullptr);
  EXPECT_EQ(commands.ItemByCode(0xC5), nullptr);
  ASSERT_NE(commands.ItemByCode(0x6A), nullptr);
  EXPECT_EQ(commands.ItemByCode(0x6A)->name, u"");
  EXPECT_EQ(commands.ItemByCode(0xB6)->name, u"Запрос отчёта ЭКЛЗ по отделам в заданном диапазоне дат");
  EXPECT_EQ(commands.ItemByCode(0xB6)->timeout, 150000u);
  EXPECT_TRUE(GetCommandsFileName().endsWith(u"/bin/tests/Timeouts.cfg")) << GetCommandsFileName();
}

TEST(CommandTable, DefaultsRestoreEachEntrysOwnTimeOut) {
  TPrinterCommands commands = CreateCommands();
  commands.SetTimeout(777);
  EXPECT_EQ(commands.ItemByCode(0x11)->timeout, 777u);
  commands.SetDefTimeout();
  EXPECT_EQ(commands.ItemByCode(0x11)->timeout, 5000u);
  EXPECT_EQ(commands.ItemByCode(0xB6)->timeout, 150000u);
  EXPECT_EQ(commands.ItemByCode(0xFF01)->timeout, 30000u);
}

TEST(CommandTable, SavingAndLoadingKeepsEveryTimeOut) {
  const QString path = TestPath(u"Timeouts.cfg"_s);
  TPrinterCommands saved = CreateCommands();
  for (int i = 0; i < saved.GetCount(); ++i) saved.GetItem(i).timeout = 1000 + i;
  saved.SetTimeoutsUsing(1);
  saved.SaveToFile(path);

  TPrinterCommands loaded = CreateCommands();
  loaded.LoadFromFile(path);
  for (int i = 0; i < loaded.GetCount(); ++i) EXPECT_EQ(loaded.GetItem(i).timeout, 1000u + i) << i;
  EXPECT_EQ(loaded.TimeoutsUsing(), 1);

  const IniFile file(path);
  EXPECT_TRUE(file.Has(u"6A", u"Name"));
  EXPECT_EQ(file.Text(u"6A", u"Name"), u"");
  EXPECT_EQ(file.Text(u"FF01", u"Name"), u"Запрос статуса ФН");
  EXPECT_EQ(file.Text(u"0D", u"Timeout"), u"1003");
  EXPECT_EQ(file.SectionNames().size(), 201);
  EXPECT_EQ(file.SectionNames().last(), u"Params");
}

TEST(CommandTable, AFileGivesItsTimeOutsAndTheBuiltInOnesElsewhere) {
  const QString path = TestPath(u"Timeouts.cfg"_s);
  ReplaceFile(path, "[11]\r\nTimeout=1000\r\n[10]\r\nTimeout=$7D0\r\n[B6]\r\nTimeout=soon\r\n");
  TPrinterCommands commands = CreateCommands();
  commands.SetTimeout(1);
  commands.SetTimeoutsUsing(1);
  commands.LoadFromFile(path);
  EXPECT_EQ(commands.ItemByCode(0x11)->timeout, 1000u);
  EXPECT_EQ(commands.ItemByCode(0x10)->timeout, 2000u);
  EXPECT_EQ(commands.ItemByCode(0xB6)->timeout, 150000u);
  EXPECT_EQ(commands.ItemByCode(0x01)->timeout, 30000u);
  EXPECT_EQ(commands.TimeoutsUsing(), 0);

  commands.SetTimeout(5);
  commands.LoadFromFile(TestPath(u"missing/Timeouts.cfg"_s));
  EXPECT_EQ(commands.ItemByCode(0x11)->timeout, 5u);
}

TEST(CommandTable, TheTimeOutOfASendFollowsTheSettings) {
  TPrinterCommands commands = CreateCommands();
  const int index = IndexOf(commands, 0x11);
  commands.GetItem(index).timeout = 9000;
  constexpr int32_t kUnknown = 0, kKnown = 6;
  EXPECT_EQ(ChooseCommandTimeout(commands, 0x11, false, 0, kUnknown), 9000u);
  EXPECT_EQ(ChooseCommandTimeout(commands, 0x11, false, 0, kKnown), 5000u);
  commands.SetTimeoutsUsing(1);
  EXPECT_EQ(ChooseCommandTimeout(commands, 0x11, false, 0, kKnown), 9000u);
  EXPECT_EQ(ChooseCommandTimeout(commands, 0x44, false, 0, kUnknown), 30000u);
  EXPECT_EQ(ChooseCommandTimeout(commands, 0x44, true, 1234, kKnown), 1234u);
  EXPECT_EQ(ChooseCommandTimeout(commands, 0x11, true, 1234, kUnknown), 1234u);
}

// A reader of the time-out file, such as another driver process starting, sees the old table or
// the new one while it is saved, never a missing or partial file.
TEST(CommandTableThreads, AReaderNeverSeesTheFileHalfWritten) {
  const QString path = TestPath(u"Timeouts.cfg"_s);
  TPrinterCommands first = CreateCommands();
  TPrinterCommands second = CreateCommands();
  second.SetTimeout(4321);
  first.SaveToFile(path);
  const QByteArray first_bytes = ReadFile(path);
  second.SaveToFile(path);
  const QByteArray second_bytes = ReadFile(path);

  std::atomic<bool> done = false;
  std::atomic<int> torn = 0;
  std::jthread reader([&] {
    while (!done) {
      const std::optional<QByteArray> seen = TryReadFile(path);
      if (!seen || (*seen != first_bytes && *seen != second_bytes)) ++torn;
    }
  });
  for (int i = 0; i < 100; ++i) (i % 2 ? second : first).SaveToFile(path);
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace tillon::driver
