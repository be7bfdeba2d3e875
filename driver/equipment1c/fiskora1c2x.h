// Fiskora1C17 ("AddIn.Fiskora1C17", interface 2.x) and Fiskora1C22 ("AddIn.Fiskora1C22", interface
// 2.2): thin shells over their adapters, made on first use, so that creating an object touches no
// device. GetDescription is answered by the class itself. 1C finds every member by its English
// name or by its Russian one.
//
// Threads: apartment model; the calls of one object come one at a time.
#pragma once

#include <memory>

#include "driver/common/logger.h"
#include "driver/equipment1c/driver2x.h"
#include "platform/automation/addin_frame.h"

namespace tillon::driver::onec {

class TFiskora1C17 : public AddIn<TFiskora1C17> {
 public:
  TFiskora1C17();
  ~TFiskora1C17() override;

  static const MemberTable<TFiskora1C17>& Members();
  static AddInPolicy Policy();

  TDriver1Cst17& GetDriver();
  const TLogger& GetLogger() const { return FLogger; }

 private:
  std::unique_ptr<TDriver1Cst17> FDriver;
  TLogger FLogger;
};

class TFiskora1C22 : public AddIn<TFiskora1C22> {
 public:
  TFiskora1C22();
  ~TFiskora1C22() override;

  static const MemberTable<TFiskora1C22>& Members();
  static AddInPolicy Policy();

  TDriver1Cst22& GetDriver();
  const TLogger& GetLogger() const { return FLogger; }

 private:
  std::unique_ptr<TDriver1Cst22> FDriver;
  TLogger FLogger;
};

}  // namespace tillon::driver::onec
