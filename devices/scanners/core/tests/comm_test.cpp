#include "devices/scanners/core/comm.h"

#include "platform/io/pseudo_terminal.h"
#include "platform/testing/testing.h"

namespace tillon::scanners {
namespace {

TEST(ScannerComm, TheQueuesAndLinesOfAClosedAndAnOpenPort) {
  TComm comm;
  comm.PortNumber = 211;
  EXPECT_EQ(comm.InQueCount(), -1);
  EXPECT_EQ(comm.OutQueCount(), -1);
  EXPECT_FALSE(comm.CTS());
  comm.PurgeIn();  // nothing on a closed port
  comm.SetBREAKState(true);

  PseudoTerminal device;
  device.LinkAsCom(211);
  QByteArray received;
  std::mutex mutex;
  comm.OnRxChar = [&](const QByteArray& bytes) {
    const std::lock_guard guard(mutex);
    received += bytes;
  };
  comm.Open();
  EXPECT_EQ(comm.OutQueCount(), 0);
  EXPECT_GE(comm.InQueCount(), 0);
  EXPECT_FALSE(comm.CTS() || comm.DSR() || comm.RING() || comm.RLSD());  // a virtual cable has none
  comm.SetXONState(false);
  comm.SetXONState(true);
  comm.SetBREAKState(true);
  comm.SetBREAKState(false);
  device.Write("46");
  EXPECT_TRUE(Eventually([&] {
    const std::lock_guard guard(mutex);
    return received == "46";
  }));
  comm.Close();
  EXPECT_EQ(comm.InQueCount(), -1);
}

}  // namespace
}  // namespace tillon::scanners
