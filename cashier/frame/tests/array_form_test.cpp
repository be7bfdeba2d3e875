// The handler frame over rows of its own, against a scripted configuration.
#include "cashier/frame/array_form.h"

#include <gtest/gtest.h>

#include "cashier/frame/component.h"
#include "cashier/frame/frame_methods.h"
#include "cashier/frame/tests/fake_onec.h"
#include "cashier/runtime/value.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

// Points the run time at the scripted configuration for one test. The destructor's body runs
// before `onec_` is destroyed, so the connection is cleared while its object still exists and is
// not left for the next test.
class Frame : public testing::Test {
 protected:
  Frame() { cashier::SetConnection(Variant(onec_.connection)); }
  ~Frame() override { cashier::SetConnection({}); }

  FakeOneC onec_{TestPath()};
};

// The accessors give references, so a change made through them is what Run writes back.
void Doubles(ArrayForm& call) {
  call.Integer(1) *= 2;
  call.Fixed(2) = call.Fixed(2) + Currency::FromDouble(0.5);
  call.Result() = call.Text(0) + u"!";
}

void Raises(ArrayForm& call) {
  // Changed before the error, so that a write-back after a failure would show as 99.
  call.Integer(0) = 99;
  throw Error(u"refused");
}

void ReadsTheWrongKind(ArrayForm& call) { call.Result() = call.Text(0); }

// Incoming gives the parameter as 1C sent it, before the registration form took the place of a
// Null.
void KeepsTheContext(ArrayForm& call) { call.Result() = call.Incoming(1).IsNull(); }

TEST_F(Frame, ConvertsEachParameterByItsKindAndWritesEveryOneBack) {
  // The number 12 becomes the text "12" and the result "12!"; the text "21" becomes 21 and is
  // doubled to 42; 1.25 becomes fixed-point and grows to 1.75. Parameters 0 and 2 have no "&", yet
  // they are written back in their converted types as well.
  const MethodRow row{u"проба", {}, u"TI&F", u'T', {}, &Doubles};
  VariantArray params{12, u"21"_s, 1.25};
  EXPECT_EQ(ArrayForm::Run(row, params), Variant(u"12!"_s));
  ASSERT_TRUE(params[0].IsText());
  EXPECT_EQ(params[0], Variant(u"12"_s));
  ASSERT_EQ(params[1].Type(), VarType::kInt32);
  EXPECT_EQ(params[1], Variant(42));
  ASSERT_EQ(params[2].Type(), VarType::kCurrency);
  EXPECT_EQ(params[2].ToCurrency(), Currency::FromDouble(1.75));
}

TEST_F(Frame, LeavesTheParametersAsTheyCameWhenTheProcedureRaises) {
  const MethodRow row{u"проба", {}, u"I", u'-', {}, &Raises};
  VariantArray params{u"5"_s};
  EXPECT_THAT(RaisedText([&] { ArrayForm::Run(row, params); }), HasText(u"refused"));
  // Still the text: neither the converted 5 nor the procedure's 99 has reached the array.
  EXPECT_EQ(params[0], Variant(u"5"_s));

  const MethodRow wrong{u"проба", {}, u"I", u'T', {}, &ReadsTheWrongKind};
  EXPECT_THAT(RaisedText([&] { ArrayForm::Run(wrong, params); }), HasText(u"no text parameter 0"));

  // A row without a procedure raises an error of its own instead of calling a null pointer.
  const MethodRow unbound{u"проба", {}, u"I", u'T', {}, nullptr};
  EXPECT_THAT(RaisedText([&] { ArrayForm::Run(unbound, params); }), HasText(u"not available"));
}

TEST_F(Frame, PutsTheRegistrationFormInPlaceOfANullContext) {
  const MethodRow row{u"проба", {}, u"VC", u'V', {}, &KeepsTheContext};
  VariantArray null_context{1, kNull};
  // The result tells that the procedure could still see the Null, while the array now holds the
  // form.
  EXPECT_EQ(ArrayForm::Run(row, null_context), Variant(true));
  EXPECT_EQ(null_context[1].ToObject(), onec_.form);

  // Only Null stands for the form; an Empty context stays Empty.
  VariantArray empty_context{1, Variant()};
  ArrayForm::Run(row, empty_context);
  EXPECT_TRUE(empty_context[1].IsEmpty());
  // Two runs so far, and the second fetched the form although its context was not Null.
  EXPECT_EQ(onec_.manager->Calls(u"получитьобщийобъект"), 2);  // fetched on every call

  VariantArray short_array{};  // what 1C's array lacks reads as Empty and is not written
  ArrayForm::Run(row, short_array);
  EXPECT_TRUE(short_array.empty());
}

TEST_F(Frame, TestsTheDigestAgainstTheConfigurationsOwnHex) {
  // First the configuration answers with the true UTF-8 bytes in hexadecimal, and the check
  // returns an empty text, meaning no error. Then the method is replaced by one that answers "00"
  // to everything, and the mismatch gives the error text.
  onec_.global->Method(u"получитьhexстрокуutf8представленияunicodeстроки"_s, [](Args args) {
    return Variant(QString::fromLatin1(args[0].ToText().toUtf8().toHex()));
  });
  VariantArray none;
  EXPECT_EQ(ArrayForm::Run(*FindMethodRow(u"testsha256"), none), Variant(u""_s));
  onec_.global->Method(u"получитьhexстрокуutf8представленияunicodeстроки"_s,
                       [](Args) { return Variant(u"00"_s); });
  EXPECT_EQ(ArrayForm::Run(*FindMethodRow(u"testsha256"), none),
            Variant(u"Ошибка в результате формирования SHA256"_s));
}

TEST_F(Frame, CompletesAShortBarcodeAndLeavesALongOneThatDoesNotParse) {
  onec_.data->Value(u"дополнятьштрихкод"_s, true);
  // Stands for the configuration's own padding function: the text, the width and the fill
  // character come from the component.
  onec_.global->Method(u"дополнитьстрокуслева"_s, [](Args args) {
    return Variant(args[0].ToText().rightJustified(args[1].ToInt(), args[2].ToText()[0]));
  });
  const MethodRow& row = *FindMethodRow(u"извлечьштрихкодизgs1");
  // " 46000017 " loses its spaces and its 8 digits are filled with five zeros to 13,
  // "0000046000017"; the literal has 14 characters, hence right(13). A code that already has 13
  // digits stays as it is.
  const std::pair<QString, QString> cases[] = {
      {u" 46000017 "_s, u"00000046000017"_s.right(13)},
      {u"4600000000017"_s, u"4600000000017"_s},
  };
  for (const auto& [code, expected] : cases) {
    VariantArray params{code};
    EXPECT_EQ(ArrayForm::Run(row, params), Variant(expected)) << code;
    // Only the result is trimmed and filled; the parameter keeps its spaces.
    EXPECT_EQ(params[0], Variant(code));
  }
  // With the setting off, the short code comes back without zeros.
  onec_.data->Value(u"дополнятьштрихкод"_s, false);
  VariantArray short_code{u"46000017"_s};
  EXPECT_EQ(ArrayForm::Run(row, short_code), Variant(u"46000017"_s));
  // Without the configuration's description of the identifiers nothing parses.
  onec_.data->Value(u"получитьтаблицуописанияип"_s, {});
  VariantArray gs1{u"010460000000001721ABC"_s};
  EXPECT_EQ(ArrayForm::Run(row, gs1), Variant(u"010460000000001721ABC"_s));

  // The description of the identifiers is still missing here, so a mark comes back unchanged
  // whether it has a separator or not.
  const MethodRow& separators = *FindMethodRow(u"добавитьразделителикм");
  VariantArray marked{u"0104600000000017215abc\u001D93ab"_s};
  EXPECT_EQ(ArrayForm::Run(separators, marked), marked[0]);
  VariantArray bare{u"0104600000000017215abc93ab"_s};
  EXPECT_EQ(ArrayForm::Run(separators, bare), bare[0]);
}

// A check whose lines hold `units` of the goods "A", and other lines that do not count.
std::shared_ptr<FakeObject> CheckWith(int units) {
  VariantArray lines;
  const auto line = [&](QString code, int type, int quantity) {
    auto goods = NewFake();
    goods->Value(u"код"_s, code);
    auto row = NewFake();
    row->Value(u"товар"_s, goods).Value(u"тип"_s, type).Value(u"количествосостава_коэф"_s, quantity);
    lines.push_back(row);
  };
  // With no units the check has no goods line for "A" at all, rather than one with a quantity of
  // 0.
  if (units > 0) line(u"A"_s, 0, units);
  line(u"B"_s, 0, 10);
  line(u"A"_s, 1, 10);  // not a goods line
  auto check = NewFake();
  check->Value(u"текущийрежимчека"_s, 0)
      .Value(u"типчека_продажа"_s, true)
      .Value(u"составчека"_s, Variant(lines));
  return check;
}

TEST_F(Frame, TellsHowMuchMoreOfAGoodsTheCheckMayHold) {
  onec_.data->Value(u"проверятьограничениемаксимальногоколичестватоваравчеке"_s, true);
  onec_.global->Method(u"общчисло"_s, [](Args args) { return args[0]; })
      .Method(u"СравнитьДваЗначения"_s, [](Args args) { return Variant(args[0] == args[1]); });
  auto attribute = NewFake();
  attribute->Value(u"значение"_s, 5);
  auto attributes = NewFake();
  // The limit of 5 is found under 43 only; a search for another key gives Empty.
  attributes->Method(u"найти"_s,
                     [&](Args args) { return args[0] == Variant(43) ? Variant(attribute) : Variant(); });
  auto goods = NewFake();
  goods->Value(u"допреквизиты"_s, attributes).Value(u"код"_s, u"A"_s);

  const MethodRow row{u"условие", {}, u"VVVVV", u'B', {}, &MaxQuantityHoldsMethod};
  // The rest is the limit of 5 less the units in the check, never below 0, and the answer tells
  // whether the quantity asked for fits in it. With 3 in the check 2 remain, so 2 fit and 3 do
  // not; with 6 the rest is 0, not -1. Counting the lines of 10 that CheckWith adds would break
  // each case.
  const std::tuple<int, int, bool, int> cases[] = {
      // units in the check, asked for, answer, rest
      {3, 2, true, 2},
      {3, 3, false, 2},
      {6, 1, false, 0},
      {0, 5, true, 5},
  };
  for (const auto& [units, asked, holds, rest] : cases) {
    VariantArray params{goods, asked, CheckWith(units), {}, {}};
    EXPECT_EQ(ArrayForm::Run(row, params), Variant(holds)) << units << " " << asked;
    EXPECT_EQ(params[3], Variant(rest)) << units << " " << asked;
    EXPECT_EQ(params[4], Variant(5));
  }
  // Without goods there is nothing to limit: the answer is true although the check holds 9, and
  // the parameter for the rest is left alone.
  VariantArray no_goods{Variant(), 1, CheckWith(9), u"kept"_s, {}};
  EXPECT_EQ(ArrayForm::Run(row, no_goods), Variant(true));
  EXPECT_EQ(no_goods[3], Variant(u"kept"_s));
}

}  // namespace
}  // namespace tillon::tallix
