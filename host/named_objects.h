#pragma once

#include <list>
#include <unordered_map>

#include "platform/automation/variant.h"

namespace tillon::host {

// The objects that the client holds, by name. One object may have several names.
class NamedObjects {
 public:
  NamedObjects() = default;
  NamedObjects(const NamedObjects&) = delete;
  NamedObjects& operator=(const NamedObjects&) = delete;
  // Releases the newest first, since it may stand on an older one.
  ~NamedObjects();

  // Raises AutomationError for an unknown name.
  ObjectPtr Get(const QString& name) const;
  // Releases what the name stood for before.
  void Set(const QString& name, ObjectPtr object);
  // Does nothing for an unknown name.
  void Release(const QString& name);
  // The oldest name of the object. One that has none is kept under a new one: "#1", "#2" and so on.
  QString NameOf(const ObjectPtr& object);

 private:
  using Objects = std::list<ObjectPtr>;

  Objects oldest_first_;
  std::unordered_map<QString, Objects::iterator> by_name_;
  std::unordered_map<const Unknown*, QStringList> names_;
  int64_t generated_ = 0;
};

}  // namespace tillon::host
