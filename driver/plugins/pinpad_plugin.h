// The pin pad beside the register: before a receipt with non-cash payments is closed, the card
// operation runs on the network pin pad, and a declined or failed one keeps the closing command
// from being sent, so the receipt stays open. After the close, the pin pad's slip is printed.
//
// A card operation belongs to the receipt that the register had open when it began (its document
// number and kind), and is kept durably (TPinpadOperation) until that receipt closes with it: a
// close that is tried again, even by a till started anew, reuses it and charges nothing more, and
// one with another non-cash sum fails without a new charge. A close after a link that dropped
// mid-operation first reads how the pin pad's last operation ended. A cancel of the receipt first
// refunds an approved payment, and fails, naming the sum and the RRN, when the refund does. A kept
// operation whose receipt is no longer open is settled from the register's own record before
// anything else: when the fiscal drive's document after the one that was last at the charge is a
// receipt of the charge's kind that holds its sum, the receipt closed with it (its answer was
// lost) and the charge is kept as paid; otherwise the receipt ended without it (a cancel out of the
// driver's sight) and it is refunded. A refund that fails, or a drive that cannot be read, fails the
// command with a text naming the sum and the RRN, and the operation stays kept. The engine's
// calling thread only.
#pragma once

#include <QString>
#include <optional>

#include "driver/common/logger.h"
#include "driver/model/driver_plugins.h"
#include "driver/plugins/pinpad_lurvik.h"
#include "driver/plugins/pinpad_operation.h"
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

  void Transaction(int AType, QString& RRN, QString& Slip, Currency Sum);
  void PrintSlip();

 private:
  // The receipt that the register has open: its document number and kind; nothing when none is.
  struct OpenReceipt {
    int32_t number;
    int kind;
  };
  std::optional<OpenReceipt> ReadOpenReceipt();
  void BeforeClose(int32_t Code);
  void BeforeCancel();
  // The kept operation, with an announced one settled on the pin pad; nothing when none is left.
  // `Announced`: it was, which means that no close was sent with it.
  std::optional<TPinpadOperation> Settled(bool& Announced);
  // The payment of a receipt that is gone or being cancelled is given back; raises, naming the sum
  // and the RRN, when that fails.
  void Refund(TPinpadOperation Operation);
  // A kept operation whose receipt the register no longer has open: kept as paid when the drive
  // holds that receipt closed with it, refunded otherwise.
  void SettleEndedReceipt(const TPinpadOperation& Operation, bool Announced);
  int32_t ReadLastDriveDocument();
  // Whether the drive's record shows the operation's receipt closed with its sum. Raises the
  // register's error when the drive cannot be read.
  bool ClosedWithTheCard(const TPinpadOperation& Operation);
  void SetUp(TPinpadLurvik& Pinpad) const;

  QString FSlip;
  TFiscalPrinter& FDriver;
  TPinpadLurvikParams FParams;
  TLogger FLogger{u"TPinpadLurvikPlugin"_s};
  Milliseconds FPrintRetryPause = 50ms;
};

}  // namespace tillon::driver
