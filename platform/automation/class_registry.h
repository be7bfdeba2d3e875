// Creating objects by ProgID or CLSID. Any thread may call.
//
// A class is looked for among those registered in this process, then in the registry's classes
// root, then in the class lists (*.classes) that the build leaves beside the platform library.
#pragma once

#include <functional>

#include "platform/automation/variant.h"

namespace tillon {

// Takes a ProgID, blind to case, or a CLSID as "{...}". Raises AutomationError: hr::kBadClassString
// for an unknown ProgID, hr::kClassNotRegistered for an unknown CLSID, or what loading the module
// or its factory gave.
ObjectPtr CreateObject(QStringView prog_id_or_clsid);

// Serves a ProgID or CLSID from this process for as long as it lives.
class LocalClass {
 public:
  LocalClass(QStringView prog_id_or_clsid, std::function<ObjectPtr()> create);
  LocalClass(const LocalClass&) = delete;
  LocalClass& operator=(const LocalClass&) = delete;
  ~LocalClass();

 private:
  QString name_;
};

}  // namespace tillon
