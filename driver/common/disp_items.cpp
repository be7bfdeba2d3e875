/*
 * Keeps dispatch members in the order they were added and finds them by linear search, so the
 * first of several matches wins. The pointers returned lead into the vector and hold only until
 * the list is next changed.
 */
#include "driver/common/disp_items.h"

#include <algorithm>

#include "platform/core/text.h"

namespace tillon::driver {
namespace {

const TDispItem* FirstOf(const std::vector<TDispItem>& items, auto matches) {
  const auto found = std::ranges::find_if(items, matches);
  return found == items.end() ? nullptr : &*found;
}

}  // namespace

TDispItem& TDispItems::Add(TDispItem item) { return items_.emplace_back(std::move(item)); }

const TDispItem* TDispItems::ItemByID(int32_t id) const {
  return FirstOf(items_, [&](const TDispItem& item) { return item.MemId == id; });
}

const TDispItem* TDispItems::ItemByName(QStringView name) const {
  // Both names of an entry are tested before the next entry.
  return FirstOf(items_, [&](const TDispItem& item) {
    return SameText(item.EngName, name) || SameText(item.RusName, name);
  });
}

const TDispItem* TDispItems::ItemByEngName(QStringView name) const {
  return FirstOf(items_, [&](const TDispItem& item) { return SameText(item.EngName, name); });
}

}  // namespace tillon::driver
