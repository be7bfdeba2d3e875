/*
 * Runs a card operation on the pin pad ahead of the register's close command, gives it back ahead
 * of a cancel, and prints its slip after the close. Both paths first call Settled, which turns a
 * stored operation of unknown outcome into an approved one or none, and then compare it with the
 * receipt the register has open. The stored TPinpadOperation carries state from one command to the
 * next, and FSlip carries the slip from BeforeClose to AfterCommand. Driver calls answer in
 * FDriver's own fields, so the order of calls and copies matters.
 */
#include "driver/plugins/pinpad_plugin.h"

#include "driver/engine/fiscal_printer.h"
#include "driver/plugins/common/plugin_settings.h"
#include "platform/core/error.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

constexpr QStringView kSettingsKey = u"PinpadLurvikPlugin";
// A line is asked again while the register is busy for about ten seconds: each try is the
// engine's own five prints 50 ms apart and the pause after them.
constexpr int kSlipPrintTries = 34;

bool IsClose(int32_t Code) { return Code == 0x85 || Code == 0x8E || Code == 0xFF45; }

}  // namespace

void TPinpadLurvikParams::Load(const TLogger& Logger) {
  SetDefaults();
  try {
    const std::optional<RegistryKey> key = ReadPluginSettings(kSettingsKey);
    if (!key) return;
    Enabled = key->Bool(u"Enabled").value_or(Enabled);
    Host = key->Text(u"Host").value_or(Host);
    TransactionTimeout = key->Integer(u"TransactionTimeout").value_or(TransactionTimeout);
    PrintSlip = true;
  } catch (const std::exception& error) {
    Logger.Error(u"Ошибка чтения параметров: "_s + ErrorText(error));
  }
}

void TPinpadLurvikParams::Save(const TLogger& Logger) const {
  try {
    WritePluginSettings(kSettingsKey, [&](RegistryKey& key) {
      key.SetBool(u"Enabled", Enabled);
      key.SetText(u"Host", Host);
      key.SetInteger(u"TransactionTimeout", TransactionTimeout);
      key.SetBool(u"PrintSlip", PrintSlip);
    });
  } catch (const std::exception& error) {
    Logger.Error(u"Ошибка записи параметров: "_s + ErrorText(error));
  }
}

TPinpadLurvikPlugin::TPinpadLurvikPlugin(TFiscalPrinter& ADriver) : FDriver(ADriver) {
  FParams.Load(FLogger);
}

void TPinpadLurvikPlugin::SaveParams() { FParams.Load(FLogger); }

int32_t TPinpadLurvikPlugin::GetModel() const { return FDriver.FUModel; }

void TPinpadLurvikPlugin::BeforeCommand(int32_t Code) {
  if (!FParams.Enabled) return;
  FLogger.Debug(Format(u"BeforeCommand.begin %.2x", Code));
  if (IsClose(Code)) BeforeClose(Code);
  if (Code == 0x88) BeforeCancel();
  FLogger.Debug(Format(u"BeforeCommand.end %.2x", Code));
}

// Takes mode 8 as an open receipt. The number and kind are copied out at once, because
// ReadLastDriveDocument later puts another number into the same DocumentNumber field.
std::optional<TPinpadLurvikPlugin::OpenReceipt> TPinpadLurvikPlugin::ReadOpenReceipt() {
  FDriver.Check(FDriver.GetECRStatus());
  if (FDriver.FECRMode != 8) return std::nullopt;
  return OpenReceipt{FDriver.DocumentNumber, FDriver.FECRMode8Status};
}

void TPinpadLurvikPlugin::SetUp(TPinpadLurvik& Pinpad) const {
  Pinpad.SetHost(FParams.Host);
  Pinpad.SetAnswerTimeout(FParams.TransactionTimeout);
}

// An approved operation, or none, is returned without contacting the pin pad; an announced one is
// resolved from the last finish code and RRN. `Announced` tells the stage as it was loaded, even
// though the operation then comes back as kCharged.
std::optional<TPinpadOperation> TPinpadLurvikPlugin::Settled(bool& Announced) {
  std::optional<TPinpadOperation> operation = TPinpadOperation::Load();
  Announced = operation && operation->stage != TPinpadOperation::Stage::kCharged;
  if (!Announced) return operation;
  TPinpadLurvik pinpad;
  SetUp(pinpad);
  pinpad.WaitUntilIdle();
  const int64_t finish = pinpad.ReadOperationFinishCode();
  const QString rrn = pinpad.ReadRRN();
  // An operation other than a payment writes an RRN (the one it gives back, or 0) into the register
  // that shows the last one: what was written is no new operation's.
  const bool done = finish == 0 && rrn != operation->pad_rrn_before && rrn != u"0" &&
                    !(operation->stage == TPinpadOperation::Stage::kRefunding && rrn == operation->rrn);
  // Say the pin pad showed RRN 111 before a charge: finish code 0 with RRN 222 means done, while 0
  // with 111 is still the result of the operation before it, so the charge never took place.
  FLogger.Debug(Format(u"The last operation on the pin pad ended with %d, RRN %s: %s", finish, rrn,
                       done ? u"done"_s : u"not done"_s));
  if (operation->stage == TPinpadOperation::Stage::kRefunding) {
    if (done) {
      TPinpadOperation::Clear();
      return std::nullopt;
    }
    // The refund did not go through, so the payment still stands: back at kCharged, it can be
    // refunded again or used to close its receipt.
    operation->stage = TPinpadOperation::Stage::kCharged;
    operation->Save();
    return operation;
  }
  if (!done) {
    TPinpadOperation::Clear();
    return std::nullopt;
  }
  operation->stage = TPinpadOperation::Stage::kCharged;
  operation->rrn = rrn;
  // The slip is optional here: failing to read it must not stop the approved charge from being
  // saved below.
  try {
    operation->slip = pinpad.ReadSlip();
  } catch (const std::exception& error) {
    FLogger.Error(u"The slip of an approved operation could not be read: "_s + ErrorText(error));
  }
  operation->Save();
  return operation;
}

// Works on a copy, so the stage changes reach the registry but not the caller's object. A failure
// before Save leaves the record approved; one between Start and the finish code leaves it at
// kRefunding, for Settled to resolve at the next close or cancel.
void TPinpadLurvikPlugin::Refund(TPinpadOperation Operation) {
  const QString sum = Operation.sum.ToFixed(2, u'.');
  // A pay-out cannot be taken back here: the error leaves it stored, so its receipt can still be
  // closed with it.
  if (Operation.type != TPinpadLurvik::kPaymentOperation) {
    throw Error(Format(u"Pinpad: на карту выплачено %s, RRN %s; чек с этой выплатой нужно закрыть", sum,
                       Operation.rrn));
  }
  try {
    TPinpadLurvik pinpad;
    SetUp(pinpad);
    pinpad.WaitUntilIdle();
    Operation.pad_rrn_before = pinpad.ReadRRN();
    Operation.stage = TPinpadOperation::Stage::kRefunding;
    Operation.Save();
    pinpad.Start(TPinpadLurvik::kRefundOperation, Operation.sum, Operation.rrn);
    // A finish code other than 0 is a definite refusal, so the record returns to kCharged before
    // CheckFinishCode raises. The catch below adds the sum and the RRN to that text.
    if (const int64_t finish = pinpad.Finish(); finish != 0) {
      Operation.stage = TPinpadOperation::Stage::kCharged;
      Operation.Save();
      TPinpadLurvik::CheckFinishCode(finish);
    }
    TPinpadOperation::Clear();
  } catch (const std::exception& error) {
    throw Error(Format(u"Pinpad: не удалось вернуть оплату по карте на сумму %s, RRN %s: %s", sum,
                       Operation.rrn, ErrorText(error)));
  }
  FLogger.Debug(u"Refunded "_s + sum + u", RRN "_s + Operation.rrn);
}

int32_t TPinpadLurvikPlugin::ReadLastDriveDocument() {
  FDriver.Check(FDriver.FNGetStatus());
  return FDriver.DocumentNumber;
}

bool TPinpadLurvikPlugin::ClosedWithTheCard(const TPinpadOperation& Operation) {
  const int32_t last = ReadLastDriveDocument();
  // The receipt open at the charge is the drive's next document once it closes; an operation kept
  // before the drive's number was recorded has only the drive's last document to go by.
  if (Operation.drive_document >= 0 && last <= Operation.drive_document) return false;
  // DocumentNumber is also the input of FNFindDocument. With 120 recorded at the charge, a last
  // document of 120 has already returned false above, while 123 leads to a look at 121.
  FDriver.DocumentNumber = Operation.drive_document >= 0 ? Operation.drive_document + 1 : last;
  FDriver.Check(FDriver.FNFindDocument());
  // The drive's operation of the receipt kinds that take a card operation: a sale, a purchase.
  const int operation = Operation.kind == 0 ? 1 : 3;
  // The sum may be larger than the card's, since a receipt can be paid partly in cash: 500 can
  // hold a card operation of 300.
  const bool closed =
      FDriver.DocumentType == 3 && FDriver.OperationType == operation && FDriver.Summ1 >= Operation.sum;
  FLogger.Debug(Format(u"Drive document %d: type %d, operation %d, sum %s", FDriver.DocumentNumber,
                       FDriver.DocumentType, FDriver.OperationType, FDriver.Summ1.ToFixed(2, u'.')));
  return closed;
}

void TPinpadLurvikPlugin::SettleEndedReceipt(const TPinpadOperation& Operation, bool Announced) {
  // An operation that was still being settled never reached a close: its receipt ended without it.
  if (!Announced) {
    bool closed = false;
    try {
      closed = ClosedWithTheCard(Operation);
    } catch (const std::exception& error) {
      // Without the drive's answer a refund could return the money of a receipt that did close, so
      // the command fails and the record stays.
      throw Error(
          Format(u"Pinpad: не удалось узнать по фискальному накопителю, закрыт ли чек с оплатой по "
                 u"карте на сумму %s, RRN %s: %s",
                 Operation.sum.ToFixed(2, u'.'), Operation.rrn, ErrorText(error)));
    }
    if (closed) {
      FLogger.Debug(Format(u"The receipt of the card operation of %s, RRN %s, closed with it",
                           Operation.sum.ToFixed(2, u'.'), Operation.rrn));
      TPinpadOperation::Clear();
      return;
    }
  }
  Refund(Operation);
}

void TPinpadLurvikPlugin::BeforeCancel() {
  if (!TPinpadOperation::Load()) return;
  bool announced = false;
  std::optional<TPinpadOperation> operation;
  try {
    operation = Settled(announced);
  } catch (const std::exception& error) {
    throw Error(u"Pinpad: не удалось узнать, чем закончилась операция по карте: "_s + ErrorText(error));
  }
  if (!operation) return;
  const std::optional<OpenReceipt> receipt = ReadOpenReceipt();
  if (!receipt || !operation->BelongsTo(receipt->number, receipt->kind)) {
    SettleEndedReceipt(*operation, announced);
    return;
  }
  Refund(*operation);
}

void TPinpadLurvikPlugin::BeforeClose(int32_t Code) {
  // Emptied first, so that a close without a card operation does not print an earlier receipt's
  // slip.
  FSlip.clear();
  // Copied before the first driver call, since the driver answers in its own fields. Index 0 is
  // Summ2 and index 11 is Summ13.
  const Currency summs[] = {FDriver.Summ2,  FDriver.Summ3,  FDriver.Summ4,  FDriver.Summ5,
                            FDriver.Summ6,  FDriver.Summ7,  FDriver.Summ8,  FDriver.Summ9,
                            FDriver.Summ10, FDriver.Summ11, FDriver.Summ12, FDriver.Summ13};
  bool announced = false;
  std::optional<TPinpadOperation> kept = Settled(announced);
  const std::optional<OpenReceipt> receipt = ReadOpenReceipt();
  if (kept && (!receipt || !kept->BelongsTo(receipt->number, receipt->kind))) {
    SettleEndedReceipt(*kept, announced);
    // The old operation is settled, so the receipt now open gets one of its own.
    kept.reset();
  }
  if (!receipt) return;
  // CheckSubTotal answers in Summ1, so the value found there is put aside and put back afterwards.
  const Currency saved = FDriver.Summ1;
  FDriver.Check(FDriver.CheckSubTotal());
  const Currency subtotal = FDriver.Summ1;
  FDriver.Summ1 = saved;

  int type = 0;
  QString rrn;
  switch (receipt->kind) {
    case 0: type = TPinpadLurvik::kPaymentOperation; break;
    case 1:
      type = TPinpadLurvik::kRefundOperation;
      // A pay-out refers to no earlier payment, so Start is given 0 as its RRN.
      rrn = u"0"_s;
      break;
    default: return;
  }
  Currency non_cash;
  // Command 0x85 counts Summ2 to Summ4, the other closes all twelve: with Summ2 at 100, Summ3 at
  // 50 and Summ5 at 10, the card sum is 150 or 160.
  for (int i = 0; i < (Code == 0x85 ? 3 : 12); ++i) non_cash += summs[i];

  if (kept) {
    // A stored operation of 150 does not cover a close with 200, and a second charge would come on
    // top of the first, so a difference in type or sum stops the close.
    if (kept->type != type || kept->sum != non_cash) {
      throw Error(Format(u"Pinpad: по чеку уже проведена операция по карте на сумму %s, а закрывается на %s",
                         kept->sum.ToFixed(2, u'.'), non_cash.ToFixed(2, u'.')));
    }
    FLogger.Debug(u"The card operation of this receipt is approved already, RRN "_s + kept->rrn);
    FSlip = kept->slip;
    return;
  }
  // Without non-cash sums, or with more of them than the subtotal, such as 150 against 100, the
  // close goes on and no card operation is run.
  if (subtotal < non_cash || non_cash <= Currency()) return;

  TPinpadOperation operation;
  // Read before the charge: without it, a receipt that ends out of the driver's sight could not be
  // told from one that closed with the card.
  operation.drive_document = ReadLastDriveDocument();
  TPinpadLurvik pinpad;
  SetUp(pinpad);
  pinpad.WaitUntilIdle();
  operation.type = type;
  operation.sum = non_cash;
  operation.receipt = receipt->number;
  operation.kind = receipt->kind;
  // Read while the pin pad is idle and before the new start, so that Settled can tell this
  // operation's RRN from the previous one.
  operation.pad_rrn_before = pinpad.ReadRRN();
  operation.Save();
  // From here until the pin pad's answer, a failure leaves the operation announced: the next close
  // or cancel reads how it ended.
  pinpad.Start(type, non_cash, rrn);
  // A refusal is a known outcome, so the record is dropped before CheckFinishCode raises, and the
  // next close begins a new operation.
  if (const int64_t finish = pinpad.Finish(); finish != 0) {
    TPinpadOperation::Clear();
    TPinpadLurvik::CheckFinishCode(finish);
  }
  operation.rrn = pinpad.ReadRRN();
  operation.stage = TPinpadOperation::Stage::kCharged;
  try {
    operation.slip = pinpad.ReadSlip();
    FLogger.Debug(u"Slip: "_s + operation.slip);
  } catch (const std::exception& error) {
    // The card is charged: the receipt must close, with or without its slip.
    FLogger.Error(u"The slip of an approved operation could not be read: "_s + ErrorText(error));
  }
  // Until this save the registry still says kCharging, so a failure to read the RRN is also
  // settled from the pin pad later.
  operation.Save();
  FSlip = operation.slip;
}

void TPinpadLurvikPlugin::AfterCommand(int32_t Code) {
  // A failed command leaves the stored operation alone, so that a repeated close finds it.
  if (!FParams.Enabled || FDriver.ResultCode != 0) return;
  FLogger.Debug(Format(u"AfterCommand.begin %.2x", Code));
  // The receipt closed with its card operation, or was cancelled after its refund.
  if ((IsClose(Code) || Code == 0x88) && TPinpadOperation::Load()) TPinpadOperation::Clear();
  if (IsClose(Code) && FParams.PrintSlip && !FSlip.isEmpty()) {
    FDriver.WaitForPrinting();
    PrintSlip();
  }
  FLogger.Debug(Format(u"AfterCommand.end %.2x", Code));
}

// Runs an operation directly and stores no record, so Settled cannot resolve it after a failure.
// Except for a payment, the caller's RRN is replaced by 0.
void TPinpadLurvikPlugin::Transaction(int AType, QString& RRN, QString& Slip, Currency Sum) {
  TPinpadLurvik pinpad;
  if (AType != TPinpadLurvik::kPaymentOperation) RRN = u"0"_s;
  SetUp(pinpad);
  pinpad.Transaction(AType, RRN, Slip, Sum);
}

void TPinpadLurvikPlugin::PrintSlip() {
  const QStringList lines = FSlip.split(u"\r\n"_s);
  for (const QString& line : lines) {
    FDriver.StringForPrinting = line;
    int rc = FDriver.PrintStringWithWrap();
    // The first try is made above, so the loop adds up to 33 more. Just the two busy codes are
    // tried again; another code, or a busy one after the last try, goes to Check.
    for (int tries = 1; (rc == 0x50 || rc == 0x4B) && tries < kSlipPrintTries; ++tries) {
      Sleep(FPrintRetryPause);
      rc = FDriver.PrintStringWithWrap();
    }
    FDriver.Check(rc);
  }
  FDriver.Check(FDriver.FinishDocument());
}

}  // namespace tillon::driver
