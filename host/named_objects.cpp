#include "host/named_objects.h"

namespace tillon::host {

NamedObjects::~NamedObjects() {
  while (!oldest_first_.empty()) oldest_first_.pop_back();
}

ObjectPtr NamedObjects::Get(const QString& name) const {
  const auto found = by_name_.find(name);
  if (found == by_name_.end())
    throw AutomationError(hr::kInvalidArgument, u"No object is named '"_s + name + u"'");
  return *found->second;
}

void NamedObjects::Set(const QString& name, ObjectPtr object) {
  Release(name);
  names_[object.get()].append(name);
  by_name_[name] = oldest_first_.insert(oldest_first_.end(), std::move(object));
}

void NamedObjects::Release(const QString& name) {
  const auto entry = by_name_.extract(name);
  if (!entry) return;
  const auto names = names_.find(entry.mapped()->get());
  names->second.removeOne(name);
  if (names->second.isEmpty()) names_.erase(names);
  oldest_first_.erase(entry.mapped());
}

QString NamedObjects::NameOf(const ObjectPtr& object) {
  if (const auto found = names_.find(object.get()); found != names_.end()) return found->second.first();
  QString name;
  do {
    name = u"#" + QString::number(++generated_);
  } while (by_name_.contains(name));
  Set(name, object);
  return name;
}

}  // namespace tillon::host
