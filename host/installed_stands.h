// The stands that an installed tree keeps apart from its modules, in lib/stands beside the host's
// bin folder. The build tree has them in lib/ with the rest, where the class lists find them.
#pragma once

#include <memory>
#include <vector>

#include "platform/automation/class_registry.h"

namespace tillon::host {

// Serves the classes of lib/stands from this process for as long as it lives: the 1C stand's
// always, the others only when `all` is set, since they take the class ids of outside components
// (the terminal vendor's connector), which a module would then create in place of the real ones.
// Each module is loaded on the first object made of one of its classes.
class InstalledStands {
 public:
  explicit InstalledStands(bool all);

 private:
  std::vector<std::unique_ptr<LocalClass>> classes_;
};

}  // namespace tillon::host
