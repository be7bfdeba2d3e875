// The driver on a serial line that stays silent, as a till's client meets it: through tillhost.
#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// A pseudo terminal keeps no counts of line errors: the log tells the failed look, where a port that
// counts them would list the errors that came.
TEST(FiskoraSerialLine, ALineThatCountsNoErrorsFailsTheLookInTheLog) {
  PseudoTerminal wire;
  wire.LinkAsCom(7);
  TillHost host;
  host.New("Addin.Fiskora", "d");
  host.Set("d", "LogOn", true);
  host.Set("d", "ComLogFile", TestPath(u"fiskora.log"_s).toStdString());
  host.Set("d", "ConnectionType", 0);
  host.Set("d", "ComNumber", 7);
  host.Set("d", "Timeout", 50);
  EXPECT_EQ(host.Call("d", "Connect"), -1);
  EXPECT_EQ(host.Finish(), 0);
  const QString log = FromAnsi(ReadFile(TestPath(u"fiskora.log"_s)));
  EXPECT_THAT(log, HasText(u"ClearCommError function failed"_s));
  EXPECT_THAT(log, testing::Not(HasText(u"ClearCommError function failed:"_s)));
  EXPECT_THAT(log, testing::Not(HasText(u"ClearCommError.Errors"_s)));
}

}  // namespace
}  // namespace tillon
