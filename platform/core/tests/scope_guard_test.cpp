/*
 * Checks that a scoped value returns when an exception leaves the scope, and that a raising action
 * is heard only if no earlier error is under way.
 */
#include "platform/core/scope_guard.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(ScopeGuard, RestoresAValueWhenTheScopeRaises) {
  int mode = 1;
  const QString text = RaisedText([&] {
    const auto restore = ScopedValue(mode, 2);
    // The text is built before unwinding, so it shows the temporary 2.
    throw Error(u"режим " + QString::number(mode));
  });
  EXPECT_EQ(text, u"режим 2");
  EXPECT_EQ(mode, 1);
}

TEST(ScopeGuard, AFailingActionNeverHidesTheFirstError) {
  const auto fail = [] { throw Error(u"second"); };
  EXPECT_EQ(RaisedText([&] { const ScopeGuard guard(fail); }), "second");
  EXPECT_EQ(RaisedText([&] {
              const ScopeGuard guard(fail);
              throw Error(u"first");
            }),
            u"first"_s);
}

}  // namespace
}  // namespace tillon
