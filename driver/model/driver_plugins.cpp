#include "driver/model/driver_plugins.h"

#include "driver/common/log_file.h"
#include "platform/core/error.h"

namespace tillon::driver {
namespace {

// Runs `call` on every plug-in; an exception of one is logged and the next is called.
template <class Call>
void CallEach(const std::vector<std::shared_ptr<IDriverPlugin>>& list, Call call) {
  for (const std::shared_ptr<IDriverPlugin>& plugin : list) {
    try {
      call(*plugin);
    } catch (const std::exception& error) {
      GlobalLogger().Error(ErrorText(error));
    }
  }
}

}  // namespace

IDriverPlugin::~IDriverPlugin() = default;

void TDriverPlugins::BeforeCommand(int32_t Code) {
  for (const std::shared_ptr<IDriverPlugin>& plugin : FList) plugin->BeforeCommand(Code);
}

void TDriverPlugins::AfterCommand(int32_t Code) {
  CallEach(FList, [&](IDriverPlugin& plugin) { plugin.AfterCommand(Code); });
}

void TDriverPlugins::Connect() {
  CallEach(FList, [](IDriverPlugin& plugin) { plugin.Connect(); });
}

void TDriverPlugins::Disconnect() {
  CallEach(FList, [](IDriverPlugin& plugin) { plugin.Disconnect(); });
}

void TDriverPlugins::SaveParams() {
  CallEach(FList, [](IDriverPlugin& plugin) { plugin.SaveParams(); });
}

void TDriverPlugins::LoadParams() {
  CallEach(FList, [](IDriverPlugin& plugin) { plugin.LoadParams(); });
}

}  // namespace tillon::driver
