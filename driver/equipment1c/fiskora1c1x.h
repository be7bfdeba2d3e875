// Fiskora1C ("AddIn.Fiskora1C", interface 1.0) and Fiskora1C11 ("AddIn.Fiskora1C11", interface
// 1.1): thin shells over their adapters, made on first use, so that creating an object touches no
// device. 1C finds every member by its English name or by its Russian one.
//
// Threads: apartment model; the calls of one object come one at a time.
#pragma once

#include <memory>

#include "driver/common/logger.h"
#include "driver/equipment1c/driver1x.h"
#include "platform/automation/addin_frame.h"

namespace tillon::driver::onec {

class TFiskora1C : public AddIn<TFiskora1C> {
 public:
  TFiskora1C();
  ~TFiskora1C() override;

  static const MemberTable<TFiskora1C>& Members();
  static AddInPolicy Policy();

  TDriver1Cst& GetDriver();
  const TLogger& GetLogger() const { return FLogger; }

  // The fourth payment of CloseCheck.
  double FPayType4 = 0;

 private:
  std::unique_ptr<TDriver1Cst> FDriver;
  TLogger FLogger;
};

class TFiskora1C11 : public AddIn<TFiskora1C11> {
 public:
  TFiskora1C11();
  ~TFiskora1C11() override;

  static const MemberTable<TFiskora1C11>& Members();
  static AddInPolicy Policy();

  TDriver1Cst11& GetDriver();
  const TLogger& GetLogger() const { return FLogger; }

 private:
  std::unique_ptr<TDriver1Cst11> FDriver;
  TLogger FLogger;
};

}  // namespace tillon::driver::onec
