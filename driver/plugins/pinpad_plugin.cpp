#include "driver/plugins/pinpad_plugin.h"

#include "driver/engine/fiscal_printer.h"
#include "driver/plugins/common/plugin_settings.h"
#include "driver/plugins/pinpad_lurvik.h"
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
  FLogger.Debug(Format(u"BeforeCommand.end %.2x", Code));
}

void TPinpadLurvikPlugin::BeforeClose(int32_t Code) {
  FSlip.clear();
  const Currency summs[] = {FDriver.Summ2,  FDriver.Summ3,  FDriver.Summ4,  FDriver.Summ5,
                            FDriver.Summ6,  FDriver.Summ7,  FDriver.Summ8,  FDriver.Summ9,
                            FDriver.Summ10, FDriver.Summ11, FDriver.Summ12, FDriver.Summ13};
  FDriver.Check(FDriver.GetECRStatus());
  if (FDriver.FECRMode != 8) {
    // No receipt is open: whatever was approved belonged to one that has ended.
    FApproved.reset();
    return;
  }
  const Currency kept = FDriver.Summ1;
  FDriver.Check(FDriver.CheckSubTotal());
  const Currency subtotal = FDriver.Summ1;
  FDriver.Summ1 = kept;

  int type = 0;
  QString rrn;
  switch (FDriver.FECRMode8Status) {
    case 0: type = TPinpadLurvik::kPaymentOperation; break;
    case 1:
      type = TPinpadLurvik::kRefundOperation;
      rrn = u"0"_s;
      break;
    default: return;
  }
  Currency non_cash;
  for (int i = 0; i < (Code == 0x85 ? 3 : 12); ++i) non_cash += summs[i];
  if (subtotal < non_cash || non_cash <= Currency()) return;

  if (FApproved) {
    if (FApproved->type != type || FApproved->sum != non_cash) {
      throw Error(Format(u"Pinpad: по чеку уже проведена операция по карте на сумму %s, а закрывается на %s",
                         FApproved->sum.ToFixed(2, u'.'), non_cash.ToFixed(2, u'.')));
    }
    FLogger.Debug(u"The card operation of this receipt is approved already");
    FSlip = FApproved->slip;
    return;
  }
  bool approved = false;
  QString slip;
  try {
    Transaction(type, rrn, slip, non_cash, &approved);
  } catch (const std::exception& error) {
    if (!approved) throw;
    // The card is charged: the receipt must close, with or without its slip.
    FLogger.Error(u"The slip of an approved operation could not be read: "_s + ErrorText(error));
  }
  FApproved = Approved{type, non_cash, slip};
  FSlip = slip;
}

void TPinpadLurvikPlugin::AfterCommand(int32_t Code) {
  if (!FParams.Enabled || FDriver.ResultCode != 0) return;
  FLogger.Debug(Format(u"AfterCommand.begin %.2x", Code));
  if (IsClose(Code) || Code == 0x88) FApproved.reset();
  if (IsClose(Code) && FParams.PrintSlip && !FSlip.isEmpty()) {
    FDriver.WaitForPrinting();
    PrintSlip();
  }
  FLogger.Debug(Format(u"AfterCommand.end %.2x", Code));
}

void TPinpadLurvikPlugin::Transaction(int AType, QString& RRN, QString& Slip, Currency Sum, bool* Approved) {
  TPinpadLurvik pinpad;
  if (AType != TPinpadLurvik::kPaymentOperation) RRN = u"0"_s;
  pinpad.SetHost(FParams.Host);
  pinpad.SetAnswerTimeout(FParams.TransactionTimeout);
  pinpad.Transaction(AType, RRN, Slip, Sum, Approved);
}

void TPinpadLurvikPlugin::PrintSlip() {
  const QStringList lines = FSlip.split(u"\r\n"_s);
  for (const QString& line : lines) {
    FDriver.StringForPrinting = line;
    int rc = FDriver.PrintStringWithWrap();
    for (int tries = 1; (rc == 0x50 || rc == 0x4B) && tries < kSlipPrintTries; ++tries) {
      Sleep(FPrintRetryPause);
      rc = FDriver.PrintStringWithWrap();
    }
    FDriver.Check(rc);
  }
  FDriver.Check(FDriver.FinishDocument());
}

}  // namespace tillon::driver
