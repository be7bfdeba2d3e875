// The lists that 1C sees of "AddIn.Terminals": its own order and exact names, over the members of
// the automation interface.
#include "devices/terminals/terminal_object.h"
#include "platform/testing/testing.h"

namespace tillon::terminals {
namespace {

TEST(TerminalAddIn, TheListsAreInTheirOwnOrderWithExactNames) {
  TTerminal object;
  int count = 0;
  EXPECT_EQ(object.GetNProps(count), hr::kOk);
  EXPECT_EQ(count, 49);
  EXPECT_EQ(object.GetNMethods(count), hr::kOk);
  // Counts are fixed by number because the indices below depend on the order: 49 properties take
  // the indices 0 to 48.
  EXPECT_EQ(count, 31);

  const struct {
    QStringView name;
    int index;
  } properties[] = {{u"DownFieldCol", 47}, {u"КодОшибки", 48}, {u"СкоростьОбмена", 0},
                    {u"baudrate", -1},     {u"Databits", 1},   {u"Поле16", 25}};
  for (const auto& [name, index] : properties) {
    // Starts at 0, which is a valid index, so the check of "baudrate" proves that FindProp itself
    // writes -1 for a name it does not know.
    int found = 0;
    EXPECT_EQ(object.FindProp(name, found), index < 0 ? hr::kFalse : hr::kOk) << name.toString();
    EXPECT_EQ(found, index) << name.toString();
  }
  int method = 0;
  EXPECT_EQ(object.FindMethod(u"ВыгрузитьФайл", method), hr::kOk);
  EXPECT_EQ(method, 21);
  EXPECT_EQ(object.GetNParams(21, count), hr::kOk);
  EXPECT_EQ(count, 2);

  QString name;
  EXPECT_EQ(object.GetPropName(47, 0, name), hr::kOk);
  EXPECT_EQ(name, u"DownFieldCol");
  EXPECT_EQ(object.GetPropName(48, 1, name), hr::kOk);
  EXPECT_EQ(name, u"КодОшибки");
  // One past the last property, 48: the answer is kFalse, not a name.
  EXPECT_EQ(object.GetPropName(49, 0, name), hr::kFalse);
  EXPECT_EQ(object.GetMethodName(0, 0, name), hr::kOk);
  EXPECT_EQ(name, u"GetNameForm");

  int writable = 1;
  EXPECT_EQ(object.IsPropWritable(7, writable), hr::kOk);
  EXPECT_EQ(writable, 0);
  // A read-only property refuses the write with a result code; nothing is thrown.
  EXPECT_NE(object.SetPropVal(7, Variant(u"X"_s)), hr::kOk);
  EXPECT_EQ(object.CallAsProc(1, {}), hr::kFalse);

  VariantArray info;
  info.resize(1);
  EXPECT_EQ(object.GetInfo(info), hr::kOk);
  EXPECT_EQ(info[0].ToText(), u"2000");
}

TEST(TerminalAddIn, EveryObjectSharesTheOneDriverState) {
  TTerminal first, second;
  // Written through one object and read through the other, so property 8 has to live outside both.
  // The assertions stop the test before it compares a value that was not read.
  ASSERT_EQ(first.SetPropVal(8, Variant(2)), hr::kOk);
  Variant value;
  ASSERT_EQ(second.GetPropVal(8, value), hr::kOk);
  EXPECT_EQ(value.ToInt(), 2);
}

}  // namespace
}  // namespace tillon::terminals
