#include "driver/plugins/plugin_list.h"

#include "driver/engine/plugin_makers.h"

namespace tillon::driver {

void InstallDriverPlugins() {
  TPluginMakers makers;
  InstallPluginMakers(std::move(makers));
}

}  // namespace tillon::driver
