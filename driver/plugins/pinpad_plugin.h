// The pin pad beside the register: before a receipt with non-cash payments is closed, the card
// operation runs on the network pin pad, and a declined or failed one keeps the closing command
// from being sent, so the receipt stays open. After the close, the pin pad's slip is printed.
//
// An approved card operation is remembered until its receipt is closed or cancelled: a close that
// is tried again (the register busy, a failed close, a slip that could not be read) with the same
// non-cash sum reuses it and charges nothing more, and one with another sum fails without a new
// charge. The engine's calling thread only.
#pragma once

#include <QString>
#include <optional>

#include "driver/common/logger.h"
#include "driver/model/driver_plugins.h"
#include "platform/core/clock.h"
#include "platform/core/currency.h"

namespace tillon::driver {

class TFiscalPrinter;

struct TPinpadLurvikParams {
  bool Enabled = false;
  QString Host;
  int32_t TransactionTimeout = 300000;
  bool PrintSlip = true;

  void SetDefaults() { *this = {}; }
  // The defaults, then what the key holds; the slip is printed whenever the key exists.
  void Load(const TLogger& Logger);
  void Save(const TLogger& Logger) const;
};

class TPinpadLurvikPlugin final : public IDriverPlugin {
 public:
  explicit TPinpadLurvikPlugin(TFiscalPrinter& ADriver);

  void SaveParams() override;
  void LoadParams() override {}
  void Connect() override {}
  void Disconnect() override {}
  void AfterCommand(int32_t Code) override;
  void BeforeCommand(int32_t Code) override;
  bool Active() const override { return FParams.Enabled; }

  int32_t GetModel() const;
  TPinpadLurvikParams& Params() { return FParams; }
  const QString& Slip() const { return FSlip; }
  // The pause between tries of a slip line while the register is still printing.
  void SetPrintRetryPause(Milliseconds Pause) { FPrintRetryPause = Pause; }

  void Transaction(int AType, QString& RRN, QString& Slip, Currency Sum, bool* Approved = nullptr);
  void PrintSlip();

 private:
  struct Approved {
    int type;
    Currency sum;
    QString slip;
  };
  void BeforeClose(int32_t Code);

  QString FSlip;
  TFiscalPrinter& FDriver;
  TPinpadLurvikParams FParams;
  TLogger FLogger{u"TPinpadLurvikPlugin"_s};
  std::optional<Approved> FApproved;
  Milliseconds FPrintRetryPause = 50ms;
};

}  // namespace tillon::driver
