#include "driver/engine/plugin_makers.h"

namespace tillon::driver {

namespace {
TPluginMakers& Makers() {
  static TPluginMakers makers;
  return makers;
}
}  // namespace

void InstallPluginMakers(TPluginMakers Makers_) { Makers() = std::move(Makers_); }

const TPluginMakers& PluginMakers() { return Makers(); }

}  // namespace tillon::driver
