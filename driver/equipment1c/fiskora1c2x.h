// Fiskora1C17 ("AddIn.Fiskora1C17", interface 2.x) and Fiskora1C22 ("AddIn.Fiskora1C22", interface
// 2.2): thin shells over their adapters, made on first use, so that creating an object touches no
// device. GetDescription is answered by the class itself. 1C finds every member by its English
// name or by its Russian one.
//
// Threads: apartment model; the calls of one object come one at a time.
#pragma once

#include "driver/equipment1c/driver2x.h"
#include "driver/equipment1c/fiskora1c_shell.h"

namespace tillon::driver::onec {

class TFiskora1C17 : public TFiskoraShell<TFiskora1C17, TDriver1Cst17> {
 public:
  TFiskora1C17();

  static const MemberTable<TFiskora1C17>& Members();
  static AddInPolicy Policy();
};

class TFiskora1C22 : public TFiskoraShell<TFiskora1C22, TDriver1Cst22> {
 public:
  TFiskora1C22();

  static const MemberTable<TFiskora1C22>& Members();
  static AddInPolicy Policy();
};

}  // namespace tillon::driver::onec
