// Fiskora1C ("AddIn.Fiskora1C", interface 1.0) and Fiskora1C11 ("AddIn.Fiskora1C11", interface
// 1.1): thin shells over their adapters, made on first use, so that creating an object touches no
// device. 1C finds every member by its English name or by its Russian one.
//
// Threads: apartment model; the calls of one object come one at a time.
#pragma once

#include "driver/equipment1c/driver1x.h"
#include "driver/equipment1c/fiskora1c_shell.h"

namespace tillon::driver::onec {

class TFiskora1C : public TFiskoraShell<TFiskora1C, TDriver1Cst> {
 public:
  TFiskora1C();

  static const MemberTable<TFiskora1C>& Members();
  static AddInPolicy Policy();

  // The fourth payment of CloseCheck.
  double FPayType4 = 0;
};

class TFiskora1C11 : public TFiskoraShell<TFiskora1C11, TDriver1Cst11> {
 public:
  TFiskora1C11();

  static const MemberTable<TFiskora1C11>& Members();
  static AddInPolicy Policy();
};

}  // namespace tillon::driver::onec
