#include "platform/testing/testing.h"

#include <map>
#include <string>
#include <string_view>
#include <thread>

namespace tillon {

namespace {
std::map<std::string, ChildMain>& Children() {
  static std::map<std::string, ChildMain> children;
  return children;
}
constexpr std::string_view kChildOption = "--tillon-child=";
}  // namespace

bool RegisterChild(const char* name, ChildMain main) { return Children().emplace(name, main).second; }

QStringList ChildArguments(const char* name) {
  return {QString::fromLatin1(kChildOption.data(), kChildOption.size()) + QString::fromLatin1(name)};
}

std::optional<int> RunChild(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with(kChildOption)) continue;
    const auto found = Children().find(std::string(argument.substr(kChildOption.size())));
    return found == Children().end() ? 127 : found->second();
  }
  return std::nullopt;
}

bool Eventually(const std::function<bool()>& condition) {
  using namespace std::chrono_literals;
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

}  // namespace tillon
