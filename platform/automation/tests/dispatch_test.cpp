#include "platform/automation/member_table.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

class Drawer : public Automated<Drawer> {
 public:
  static const MemberTable<Drawer>& Members() {
    using Row = Member<Drawer>;
    static const MemberTable<Drawer> table{
        Row::Property(7, u"Cash", u"Наличные", &Drawer::cash_),
        Row::ReadOnly(8, u"Roubles", u"Наличные",
                      [](Drawer& self) { return self.cash_.ToScaled(0, Rounding::kTruncate); }),
        Row::Method(1, u"Take", u"Изъять", &Drawer::Take),
        Row::Method(2, u"Spoil", u"",
                    [](Drawer&, Args args) {
                      args[0] = u"испорчено";
                      throw Error(u"Ящик заперт");
                    }),
    };
    return table;
  }
  std::unique_ptr<Enumerator> NewEnum() override { return EnumerateItems({50, 100}); }

 private:
  bool Take(Currency sum, QString& left, std::optional<int> times) {
    cash_ -= sum * times.value_or(1);
    left = cash_.ToString();
    return cash_ >= 0;
  }

  Currency cash_ = 100;
};

class DispatchTest : public testing::Test {
 protected:
  const Variant drawer = std::make_shared<Drawer>();
};

TEST_F(DispatchTest, FindsEitherNameBlindToCaseAndTheFirstRowWins) {
  drawer.Set(u"CASH", u"12,5");
  EXPECT_EQ(drawer.Get(u"наличные"), Variant(12.5_cur));
  EXPECT_EQ(drawer.Get(u"roubles"), Variant(12));
  EXPECT_EQ(RaisedText([&] { drawer.Get(u"Нет"); }), u"Method 'Нет' not supported by automation object"_s);
  EXPECT_FALSE(drawer.TryCall(u""));
  EXPECT_FALSE(Variant().TryCall(u"Cash"));
}

TEST(TypeInfoTest, TwoMembersUnderOneDispIdAreATableFault) {
  const auto info = [](QStringView second) {
    return TypeInfo({MemberInfo{.id = 3, .name = u"Take"}, MemberInfo{.id = 3, .name = second}});
  };
  EXPECT_NO_THROW(info(u"TAKE"));  // the same member repeated, as an interface chain lists it
  EXPECT_THROW(info(u"Spoil"), std::logic_error);
}

TEST_F(DispatchTest, OnlyArgumentsPassedByReferenceComeBack) {
  QString left = u"?"_s;
  EXPECT_TRUE(drawer.Call(u"Take", 10, left, kOmitted).ToBool());
  EXPECT_EQ(left, u"?"_s);
  drawer.Call(u"Изъять", 0.25, ByRef(left), 2);
  EXPECT_EQ(left, u"89,5"_s);

  Variant any;
  EXPECT_EQ(RaisedText([&] { drawer.Call(u"Spoil", ByRef(any)); }), u"Ящик заперт"_s);
  EXPECT_EQ(any, Variant(u"испорчено"));
}

TEST_F(DispatchTest, ABadCallIsRefusedBeforeTheMemberRuns) {
  struct {
    DispId id;
    InvokeKind kind;
    VariantArray args;
    HResult status;
  } cases[] = {
      {1, InvokeKind::kCall, {1}, hr::kBadParamCount},
      {1, InvokeKind::kCall, {1, u"", 1, 1}, hr::kBadParamCount},
      {1, InvokeKind::kCall, {kOmitted, u""}, hr::kParamNotOptional},
      {1, InvokeKind::kCall, {1, u"", u"дважды"}, hr::kTypeMismatch},
      {8, InvokeKind::kPut, {1}, hr::kMemberNotFound},
      {99, InvokeKind::kCall, {}, hr::kMemberNotFound},
  };
  for (auto& bad : cases)
    EXPECT_EQ(drawer.As<Dispatch>()->Invoke(bad.id, bad.kind, bad.args).status, bad.status);
  EXPECT_EQ(drawer.Get(u"Cash"), Variant(100));
}

TEST_F(DispatchTest, ListsItsMembersInOrderAndItsItems) {
  const auto members = drawer.As<Dispatch>()->GetTypeInfo()->Members();
  ASSERT_EQ(members.size(), 4);
  EXPECT_TRUE(members[0].writable && members[0].type == VarType::kCurrency);
  EXPECT_FALSE(members[1].writable);
  EXPECT_TRUE(members[2].is_method && members[2].params[1].out && members[2].params[2].optional);

  int total = 0;
  for (const Variant& note : drawer) total += note.ToInt();
  EXPECT_EQ(total, 150);
  EXPECT_THROW(Variant(5).begin(), AutomationError);
}

}  // namespace
}  // namespace tillon
