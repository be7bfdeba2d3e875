// Finding a member by name must not grow dearer with the size of its table.
#include "bench/figure.h"
#include "platform/automation/dispatch.h"

namespace tillon::bench {
namespace {

constexpr int kMembers = 1200;
constexpr int kLookups = 20'000;
constexpr int kRuns = 50;

double LastOfManyAgainstOnlyOne() {
  QStringList names;
  std::vector<MemberInfo> members;
  for (DispId id = 1; id <= kMembers; ++id) {
    // The views point at characters that each QString keeps on the heap, so they stay valid when
    // the list grows and moves its strings. The list itself must live as long as the views are
    // used.
    const QStringView name = names.emplace_back(u"Property" + QString::number(id));
    const QStringView russian_name = names.emplace_back(u"Свойство" + QString::number(id));
    members.push_back({.id = id, .name = name, .russian_name = russian_name});
  }
  const TypeInfo many(members);
  // The same member closes both tables, so the two actions search for the same text and differ
  // only in the size of the table.
  const TypeInfo one({members.back()});

  const QString wanted = u"Свойство" + QString::number(kMembers);
  const auto lookups = [&](const TypeInfo& table) {
    if (table.Find(wanted) != &table.Members().back()) throw Error(u"the last member is not found"_s);
    // The action refers to the table without owning it, so it must run while the table lives.
    return Repeated(kLookups, [&] { return table.Find(wanted); });
  };
  return TimeRatio(lookups(many), lookups(one), kRuns);
}

TILLON_FIGURE("platform.name-lookup", AtMost(1.5), "times", LastOfManyAgainstOnlyOne);

}  // namespace
}  // namespace tillon::bench
