// The component through the real tillhost, as a client program drives it.
#include <gtest/gtest.h>

#include "host/testing/till_host.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(TallixInTillhost, RefusesAHostThatIsNoCashierConfigurationAndLivesOn) {
  TillHost host;
  const TillHost::Json refused = host.Send({{"attach", "AddIn.Tallix"}, {"as", "till"}});
  EXPECT_EQ(refused["ok"], false) << refused.dump();
  EXPECT_EQ(refused["hresult"], "0x80004005") << refused.dump();

  // Created without 1C, the digests work and a method of a module not built yet fails alone.
  host.New("AddIn.Tallix", "till");
  EXPECT_EQ(host.Call("till", "getsha256", {"616263"}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const TillHost::Json failed =
      host.Send({{"on", "till"}, {"call", "fnkkm_getparam"}, {"args", {"kkm", "Подключен"}}});
  EXPECT_EQ(failed["ok"], false);
  EXPECT_THAT(failed["error"].get<std::string>(), testing::HasSubstr("fnkkm_getparam"));
  EXPECT_EQ(host.Call("till", "каталог", {"C:\\A\\B.txt"}), "C:\\A");
  EXPECT_EQ(host.Finish(), 0);
}

}  // namespace
}  // namespace tillon
