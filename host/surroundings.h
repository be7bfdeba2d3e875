// What the host puts around the modules in place of 1C.
#pragma once

#include <map>

#include "host/options.h"
#include "platform/automation/variant.h"

namespace tillon::host {

struct Surroundings {
  ObjectPtr connection;                        // given to the Init of every attached add-in
  std::map<QString, ObjectPtr> named_objects;  // known to the client before its first request
};

Surroundings MakeSurroundings(const Options& options);

}  // namespace tillon::host
