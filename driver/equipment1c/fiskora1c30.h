// Fiskora1C30, "AddIn.Fiskora1C30": the register as 1C's equipment interface 3.x sees it. A thin
// shell: it empties the out strings, forwards each call to its adapter (made on first use, so that
// creating the object touches no device) and answers the adapter's boolean. 1C finds every member
// by its English name or by its Russian one.
//
// Threads: apartment model; the calls of one object come one at a time.
#pragma once

#include <memory>

#include "driver/common/logger.h"
#include "driver/equipment1c/driver30.h"
#include "platform/automation/addin_frame.h"

namespace tillon::driver::onec {

class TFiskora1C30 : public AddIn<TFiskora1C30> {
 public:
  TFiskora1C30();
  ~TFiskora1C30() override;

  static const MemberTable<TFiskora1C30>& Members();
  static AddInPolicy Policy();

  // Raises what creating the adapter raises.
  TDriver1Cst30& GetDriver();
  const TLogger& GetLogger() const { return FLogger; }

 private:
  std::unique_ptr<TDriver1Cst30> FDriver;
  TLogger FLogger;
};

}  // namespace tillon::driver::onec
