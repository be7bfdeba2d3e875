// Fiskora1C30, "AddIn.Fiskora1C30": the register as 1C's equipment interface 3.x sees it. A thin
// shell: it empties the out strings, forwards each call to its adapter (made on first use, so that
// creating the object touches no device) and answers the adapter's boolean. 1C finds every member
// by its English name or by its Russian one.
//
// Threads: apartment model; the calls of one object come one at a time.
#pragma once

#include "driver/equipment1c/driver30.h"
#include "driver/equipment1c/fiskora1c_shell.h"

namespace tillon::driver::onec {

class TFiskora1C30 : public TFiskoraShell<TFiskora1C30, TDriver1Cst30> {
 public:
  TFiskora1C30();

  static const MemberTable<TFiskora1C30>& Members();
  static AddInPolicy Policy();
};

}  // namespace tillon::driver::onec
