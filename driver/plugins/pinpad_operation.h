// The card operation that an open receipt waits on, kept in the driver's registry beside the
// plug-in's settings ("PinpadLurvikPlugin\Operation"), so that a till that stops or loses its link
// in the middle of one finds it again and never charges the card twice.
//
// Each change is stored before the step that it announces: `kCharging` before the pin pad is told
// to start a payment, `kRefunding` before a refund; `kCharged` once the pin pad reported the payment
// approved. A stage that announces an operation is settled by reading how the pin pad's last
// operation ended; `PadRRNBefore` is the RRN that the pin pad showed before it, so that an operation
// that never started is not taken for one that did. `DriveDocument` is the number of the fiscal
// drive's last document when the charge began: the receipt that closes with the charge is the
// drive's next one, which settles a charge whose receipt ended out of the driver's sight.
#pragma once

#include <QString>
#include <optional>

#include "platform/core/currency.h"

namespace tillon::driver {

struct TPinpadOperation {
  enum class Stage { kCharging = 1, kCharged = 2, kRefunding = 3 };

  Stage stage = Stage::kCharging;
  int type = 0;                 // the pin pad's operation type of the charge: 1 payment, 3 pay-out
  Currency sum;                 // the non-cash sum of the receipt
  int32_t receipt;              // the register's document number while the receipt is open
  int kind = 0;                 // the open document's kind
  int32_t drive_document = -1;  // the drive's last document before the receipt; -1 unknown
  QString rrn;                  // the charge's RRN, once it is approved
  QString slip;
  QString pad_rrn_before;

  // Whether the receipt that the register has open is this operation's.
  bool BelongsTo(int32_t Receipt, int Kind) const { return receipt == Receipt && kind == Kind; }

  // Nothing when no operation is kept. Raises what the registry raises.
  static std::optional<TPinpadOperation> Load();
  // Stores at once. Raises what the registry raises: the step that the stage announces must not
  // be taken then.
  void Save() const;
  static void Clear();
};

}  // namespace tillon::driver
