#include "platform/testing/testing.h"

#include <unistd.h>

#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/io/tcp.h"
#include "platform/io/udp.h"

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

::testing::AssertionResult RunsAsRoot() {
  if (geteuid() == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the test hands files or links to another account, which "
                                          "takes root's right: run the tests as root, as ./test does in CI";
}

QStringList StraceChildOptions() {
  const QString options = qEnvironmentVariable("ASAN_OPTIONS");
  return {u"-E"_s, u"ASAN_OPTIONS="_s + options + (options.isEmpty() ? u""_s : u":"_s) + u"detect_leaks=0"_s};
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

bool AloneInItsProcess() {
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (unit.test_to_run_count() == 1) return true;
  const testing::TestInfo& test = *unit.current_test_info();
  const QString name = QString::fromLatin1(test.test_suite_name()) + u'.' + QString::fromLatin1(test.name());
  const ProcessResult alone =
      RunProcess(ProgramPath(), {u"--gtest_filter="_s + name}, {}, {.error_output = ChildStream::kPiped});
  EXPECT_EQ(alone.exit_code, 0) << "the test alone in a process of its own:\n"
                                << alone.output.toStdString() << alone.error_output.toStdString();
  return false;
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

// Free for a listener and for a receiver of datagrams alike. Another process may still take the port
// first; a caller whose peer then fails to bind starts it again on another port.
uint16_t PortForALaterListener() {
  // Below 32768, where the system's outgoing ports begin unless it was told otherwise. Each process
  // starts at a place of its own, scattered by its id, so that the tests running at once, also
  // those of other suites on the machine, seldom try the same ports.
  static std::atomic<uint32_t> next{static_cast<uint32_t>(CurrentProcessId()) * 2654435761u % 12000u};
  for (int tries = 0; tries < 1000; ++tries) {
    const auto port = static_cast<uint16_t>(20000 + next.fetch_add(1) % 12000);
    try {
      const TcpListener listener(port);
      const UdpSocket receiver(port, Interface::kLoopback);
      return port;
    } catch (const std::exception&) {
    }
  }
  throw Error(u"No free port below the outgoing range"_s);
}

}  // namespace tillon
