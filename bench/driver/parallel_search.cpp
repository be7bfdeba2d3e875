// The device search looks at every port at once: eight silent ports, each tried at every speed
// until its search time-out passes, must take little longer than one.
#include "bench/figure.h"
#include "driver/device_search/device_search.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/storage/registry.h"

namespace tillon::bench {
namespace {

void SearchOnce(driver::TDeviceSearch& search) {
  search.Start();
  while (!search.GetCompleted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  for (int i = 0; i < search.Ports().GetCount(); ++i) {
    if (search.Ports().GetItem(i).FDeviceFound) throw Error(u"a silent port answered"_s);
  }
}

double EightSilentPortsAgainstOne() {
  UpdateRegistry(RegistryRoot::kCurrentUser, u"\\SOFTWARE\\KorvelT\\Fiskora\\Param",
                 [](RegistryKey& key) { key.SetInteger(u"SearchTimeout", 50); });
  std::vector<std::unique_ptr<PseudoTerminal>> lines;
  for (int com = 11; com <= 18; ++com) {
    lines.push_back(std::make_unique<PseudoTerminal>());
    lines.back()->LinkAsCom(com);
  }
  driver::TDeviceSearch eight(false, false);
  driver::TDeviceSearch one(false, false);
  for (int i = 0; i < one.Ports().GetCount(); ++i) {
    driver::TSearchPort& port = one.Ports().GetItem(i);
    port.FSelected = port.GetData().PortNumber == 11;
  }
  if (eight.Ports().GetCount() < 8) throw Error(u"the silent ports are not listed"_s);
  return TimeRatio([&] { SearchOnce(eight); }, [&] { SearchOnce(one); }, 3);
}

TILLON_FIGURE("driver.search-eight-silent-ports", AtMost(1.5), "x one port", EightSilentPortsAgainstOne);

}  // namespace
}  // namespace tillon::bench
