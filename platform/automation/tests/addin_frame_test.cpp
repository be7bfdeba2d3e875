#include "platform/automation/addin_frame.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

using testing::ElementsAre;
using Kind = AddInEvent::Kind;

constexpr int kUnset = 77;
constexpr int kOutside = 1000;

class Till : public Automated<Till> {
 public:
  static const MemberTable<Till>& Members() {
    using Row = Member<Till>;
    static const MemberTable<Till> table{
        Row::Property(1, u"Price", u"Цена", &Till::price_),
        Row::ReadOnly(2, u"Sale", u"Продажа", [](Till&) { return true; }),
        Row::Property(3, u"Password", u"Пароль", &Till::password_).WriteOnly(),
        Row::Method(4, u"Sale", u"Продажа", [](Till&, int count, int price) { return count * price; }),
        Row::Method(5, u"SaleEx", u"Продажа", [](Till&) {}),
        Row::Method(6, u"Names", u"", &Till::Names),
        Row::Method(7, u"Spoil", u"Испортить", &Till::Spoil),
    };
    return table;
  }

 private:
  void Names(QString& first, QString& second) {
    first = u"один"_s;
    second = u"два"_s;
  }
  int Spoil(Args args) {
    args[0] = u"spoilt";
    if (args[1].ToBool()) throw Error(u"Нет бумаги");
    return 1;
  }

  Currency price_;
  QString password_;
};

class Frame : public AddInFrame {
 public:
  explicit Frame(const AddInPolicy& policy = {}) : class_(Till::Members(), policy) {}

  int Property(QStringView name) {
    int index = kUnset;
    const HResult status = FindProp(name, index);
    EXPECT_EQ(status, index < 0 ? hr::kFalse : hr::kOk);
    return index;
  }
  int Method(QStringView name) {
    int index = kUnset;
    const HResult status = FindMethod(name, index);
    EXPECT_EQ(status, index < 0 ? hr::kFalse : hr::kOk);
    return index;
  }

  std::function<void(const AddInEvent&)> on_trace = [](const AddInEvent&) {};

 protected:
  const AddInClass& Class() override { return class_; }
  Dispatch& Target() override { return till_; }
  void OnInit(const ObjectPtr&) override { throw Error(u"Нет лицензии"); }
  std::optional<Variant> ParamDefault(const MemberInfo&, int param) override {
    return param > 0 ? std::optional<Variant>(5) : std::nullopt;
  }
  void Trace(const AddInEvent& event) override { on_trace(event); }

 private:
  AddInClass class_;
  Till till_;
};

TEST(AddInFrame, KeepsTwoListsInWhichTheFirstNameWins) {
  Frame frame;
  EXPECT_EQ(frame.Property(u"ПРОДАЖА"), 1);
  EXPECT_EQ(frame.Method(u"продажа"), 0);
  EXPECT_EQ(frame.Method(u"saleex"), 1);
  EXPECT_EQ(frame.Method(u"Price"), -1);
  EXPECT_EQ(frame.Method(u""), -1);

  Frame exact({.exact_names = true});
  EXPECT_EQ(exact.Property(u"Цена"), 0);
  EXPECT_EQ(exact.Property(u"цена"), -1);
}

TEST(AddInFrame, ListsADualInterface) {
  Frame frame({.dual_interface_lists = true});
  Variant result;
  EXPECT_EQ(frame.Method(u"Sale"), 7);
  EXPECT_EQ(frame.CallAsFunc(frame.Method(u"Release"), result, {}), hr::kMemberNotFound);
  EXPECT_EQ(frame.Property(u"Password"), -1);
}

TEST(AddInFrame, GivesNamesByAliasUnlessTheyAreHidden) {
  Frame frame;
  QString name;
  EXPECT_EQ(frame.GetPropName(0, 0, name), hr::kOk);
  EXPECT_EQ(name, u"Price");
  EXPECT_EQ(frame.GetMethodName(0, 1, name), hr::kOk);
  EXPECT_EQ(name, u"Продажа");
  EXPECT_EQ(frame.GetMethodName(-1, 0, name), hr::kFalse);
  EXPECT_EQ(name, u"");

  Frame hidden({.empty_names = true});
  for (const int index : {0, kOutside}) {
    name = u"old"_s;
    EXPECT_EQ(hidden.GetPropName(index, 0, name), hr::kOk);
    EXPECT_EQ(name, u"");
  }
}

TEST(AddInFrame, ReadsPropertiesAsDeclaredOrAsPlainNumbers) {
  for (const bool plain : {false, true}) {
    Frame frame({.reads_plain_numbers = plain});
    Variant value;
    ASSERT_EQ(frame.SetPropVal(0, u"10,5"), hr::kOk);
    EXPECT_EQ(frame.SetPropVal(0, u"abc"), hr::kTypeMismatch);
    ASSERT_EQ(frame.GetPropVal(0, value), hr::kOk);
    EXPECT_EQ(value.Type(), plain ? VarType::kDouble : VarType::kCurrency);
    EXPECT_EQ(value.ToDouble(), 10.5);
    ASSERT_EQ(frame.GetPropVal(1, value), hr::kOk);
    EXPECT_EQ(value.Type(), plain ? VarType::kInt32 : VarType::kBool);
    EXPECT_EQ(value.ToInt(), plain ? 1 : -1);
  }
}

TEST(AddInFrame, DeniesAccessAsThePolicySays) {
  for (const bool with_false : {false, true}) {
    Frame frame({.denies_access_with_false = with_false});
    const HResult denied = with_false ? hr::kFalse : hr::kMemberNotFound;
    Variant value = kUnset;
    EXPECT_EQ(frame.SetPropVal(1, false), denied);
    EXPECT_EQ(frame.SetPropVal(2, u"secret"), hr::kOk);
    EXPECT_EQ(frame.GetPropVal(2, value), denied);
    EXPECT_TRUE(value.IsEmpty());
  }
  int flag = kUnset;
  EXPECT_EQ(Frame().IsPropWritable(1, flag), hr::kOk);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Frame().IsPropReadable(kOutside, flag), hr::kFalse);
  EXPECT_EQ(Frame({.claims_full_access = true}).IsPropReadable(kOutside, flag), hr::kOk);
  EXPECT_EQ(flag, 1);
}

TEST(AddInFrame, AnswersABadIndexAsThePolicySays) {
  using enum AddInPolicy::BadIndex;
  const struct {
    AddInPolicy::BadIndex rule;
    int stored;
    HResult has_result_status;
    Variant property;
  } cases[] = {
      {kRefused, kUnset, hr::kFalse, {}},
      {kMinusOne, -1, hr::kFalse, {}},
      {kUntouched, kUnset, hr::kOk, kUnset},
  };
  for (const auto& expected : cases) {
    Frame frame({.bad_index = expected.rule});
    int count = kUnset;
    int flag = kUnset;
    Variant value = kUnset;
    EXPECT_EQ(frame.GetNParams(kOutside, count), hr::kFalse);
    EXPECT_EQ(frame.HasRetVal(kOutside, flag), expected.has_result_status);
    EXPECT_THAT((std::array{count, flag}), testing::Each(expected.stored));
    EXPECT_EQ(frame.CallAsFunc(kOutside, value, {}), hr::kFalse);
    EXPECT_EQ(frame.SetPropVal(kOutside, value), hr::kFalse);
    EXPECT_EQ(frame.GetPropVal(kOutside, value), hr::kFalse);
    EXPECT_EQ(value, expected.property);
  }
}

TEST(AddInFrame, AnswersAMissingDefaultAsThePolicySays) {
  using enum AddInPolicy::NoDefault;
  const std::tuple<AddInPolicy::NoDefault, HResult, Variant> cases[] = {
      {kRefused, hr::kFalse, {}}, {kEmpty, hr::kOk, {}}, {kUntouched, hr::kOk, kUnset}};
  for (const auto& [rule, status, left] : cases) {
    Frame frame({.no_default = rule});
    for (const auto& [method, param] : {std::pair(0, 0), {0, 2}, {kOutside, 1}}) {
      Variant value = kUnset;
      EXPECT_EQ(frame.GetParamDefValue(method, param, value), status);
      EXPECT_EQ(value, left);
    }
    Variant value;
    EXPECT_EQ(frame.GetParamDefValue(0, 1, value), hr::kOk);
    EXPECT_EQ(value, Variant(5));
  }
}

TEST(AddInFrame, WritesParametersBack) {
  for (const bool keeps : {false, true}) {
    Frame frame({.keeps_params_on_failure = keeps});
    VariantArray names(2);
    EXPECT_EQ(frame.CallAsProc(frame.Method(u"Names"), names), hr::kOk);
    EXPECT_THAT(names, ElementsAre(Variant(u"один"), Variant(u"два")));

    VariantArray params{u"whole", true};
    Variant result = kUnset;
    EXPECT_EQ(frame.CallAsFunc(frame.Method(u"Spoil"), result, params), hr::kException);
    EXPECT_EQ(params[0], Variant(keeps ? u"whole" : u"spoilt"));
    EXPECT_EQ(result, Variant(kUnset));
  }
}

TEST(AddInFrame, DescribesOnlyTheLastFailure) {
  Frame frame;
  EXPECT_EQ(frame.Init(nullptr), hr::kException);
  EXPECT_EQ(frame.LastErrorDescription(), u"Нет лицензии");
  VariantArray params{0, true};
  frame.CallAsProc(frame.Method(u"Spoil"), params);
  EXPECT_EQ(frame.LastErrorDescription(), u"Нет бумаги");
  frame.CallAsProc(frame.Method(u"SaleEx"), {});
  EXPECT_EQ(frame.LastErrorDescription(), u"");

  Frame silent({.passes_description = false});
  EXPECT_EQ(silent.CallAsProc(silent.Method(u"Spoil"), params), hr::kException);
  EXPECT_EQ(silent.LastErrorDescription(), u"");
}

TEST(AddInFrame, TracesACallAndOutlivesABrokenLog) {
  Frame frame;
  std::vector<Kind> steps;
  Variant traced_result;
  frame.on_trace = [&](const AddInEvent& event) {
    steps.push_back(event.kind);
    if (event.result) traced_result = *event.result;
    throw Error(u"The disk is full");
  };
  VariantArray params{2, 3};
  EXPECT_EQ(frame.CallAsProc(0, params), hr::kOk);
  EXPECT_THAT(steps, ElementsAre(Kind::kCallAsFunc, Kind::kInvoking, Kind::kInvoked, Kind::kCallAsProc));
  EXPECT_EQ(traced_result, Variant(6));
}

}  // namespace
}  // namespace tillon
