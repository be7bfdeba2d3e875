// The dispatch members of the automation object by identifier and by English or Russian name,
// which the engine asks when a client wants to know whether a method or property is supported.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/automation/variant.h"

namespace tillon::driver {

struct TDispItem {
  int32_t MemId = 0;
  QString EngName;
  QString RusName;
  bool IsReadable = false;  // properties only
  bool IsWritable = false;
  VarType vt = VarType::kEmpty;
};

class TDispItems {
 public:
  TDispItem& Add(TDispItem item);
  void Clear() { items_.clear(); }
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  const TDispItem& GetItem(int32_t index) const { return items_.at(static_cast<size_t>(index)); }

  // Null when none matches. Names are compared blind to case, in both alphabets.
  const TDispItem* ItemByID(int32_t id) const;
  const TDispItem* ItemByName(QStringView name) const;  // English or Russian
  const TDispItem* ItemByEngName(QStringView name) const;

 private:
  std::vector<TDispItem> items_;
};

}  // namespace tillon::driver
