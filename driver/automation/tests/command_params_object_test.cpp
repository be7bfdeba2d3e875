// The command table through the driver object, by the names a client uses. Saving is left to the
// engine's own tests: the time-out file lives beside the module that every test loads.
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// Drives the command table by member name: each helper looks the name up, gets an id and invokes
// the object through it. An unknown name throws, which ends the test at that call.
class CommandParamsObject : public testing::Test {
 protected:
  CommandParamsObject() : dispatch_(std::dynamic_pointer_cast<Dispatch>(CreateObject(u"Addin.Fiskora"))) {}

  Variant Call(QStringView name, InvokeKind kind = InvokeKind::kCall, Args args = {}) {
    const std::optional<DispId> id = dispatch_->FindMember(name);
    if (!id) throw Error(u"no member "_s + name);
    return dispatch_->Invoke(*id, kind, args).ValueOrRaise();
  }
  // A property read and a method call both go out as kCall, so this returns either a property's
  // value or a method's result code.
  int Get(QStringView name) { return Call(name).ToInt(); }
  void Put(QStringView name, Variant value) {
    Variant args[] = {std::move(value)};
    Call(name, InvokeKind::kPut, args);
  }

  std::shared_ptr<Dispatch> dispatch_;
};

TEST_F(CommandParamsObject, ABadIndexGivesMinusNineWithItsText) {
  ASSERT_TRUE(dispatch_);
  ASSERT_EQ(Get(u"CommandCount"), 200);
  // With 200 commands, 200 is the first index past the end and -1 lies just below the start.
  for (const auto& [method, index] :
       {std::pair{u"GetCommandParams", 200}, {u"ЗаписатьПараметрыКоманды", -1}}) {
    Put(u"CommandIndex", index);
    EXPECT_EQ(Get(method), -9) << index;
    EXPECT_EQ(Get(u"ResultCode"), -9);
    EXPECT_EQ(Call(u"ResultCodeDescription").ToText(), u"Неверное значение свойства CommandIndex.");
  }
  // 199 is the last valid index; success here must also replace the -9 left by the loop.
  Put(u"ИндексКоманды", 199);
  EXPECT_EQ(Get(u"ПолучитьПараметрыКоманды"), 0);
  EXPECT_EQ(Get(u"ResultCode"), 0);
  EXPECT_EQ(Get(u"CommandCode"), 0xFF73);
}

TEST_F(CommandParamsObject, AllTimeOutsAreSetAndRestoredAndTimeoutsUsingIsKept) {
  Put(u"CommandTimeout", 777);
  EXPECT_EQ(Get(u"SetAllCommandsParams"), 0);
  // Clearing the property first proves that the 777 read below comes from the table entry, not
  // from the earlier put.
  Put(u"CommandTimeout", 0);
  Put(u"CommandIndex", 5);
  EXPECT_EQ(Get(u"GetCommandParams"), 0);
  EXPECT_EQ(Get(u"CommandTimeout"), 777);
  EXPECT_EQ(Get(u"SetDefCommandsParams"), 0);
  // The entry is loaded again because CommandTimeout still holds the 777 from the previous read.
  EXPECT_EQ(Get(u"GetCommandParams"), 0);
  EXPECT_EQ(Get(u"CommandTimeout"), Get(u"CommandDefTimeout"));

  // Written by the Russian name and read by the English one; going from 1 to 0 makes at least one
  // put a real change.
  for (const int value : {1, 0}) {
    Put(u"ИспользованиеТаймаутов", value);
    EXPECT_EQ(Get(u"TimeoutsUsing"), value);
    EXPECT_EQ(Get(u"ResultCode"), 0);
  }
}

}  // namespace
}  // namespace tillon
