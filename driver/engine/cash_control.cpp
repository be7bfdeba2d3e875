// The engine's side of the cash control: the module made on first use, and the automation members
// that forward to it.
#include "driver/engine/cash_control.h"

#include "driver/engine/fiscal_printer.h"
#include "driver/engine/plugin_makers.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {

// Defined here and not in the header, so that the interface's virtual table has one home.
ICashControl::~ICashControl() = default;

// Returns null when no maker is installed, for callers to whom the cash control is optional;
// GetCashControl is for those that cannot go on without it.
ICashControl* TFiscalPrinter::CashControlIfAny() {
  if (!FCashControlMade) {
    // Set before the maker is called, so there is one attempt per engine. The maker receives this
    // engine, and a call back into here meanwhile returns null instead of starting a second
    // module. If there was no maker on the first call, one installed later is not picked up.
    FCashControlMade = true;
    if (PluginMakers().CashControl) FCashControl = PluginMakers().CashControl(*this);
  }
  return FCashControl.get();
}

// Gives a usable reference or raises, so the members below forward without testing for null.
ICashControl& TFiscalPrinter::GetCashControl() {
  ICashControl* cash_control = CashControlIfAny();
  if (cash_control == nullptr) {
    NotSupported();  // the client reads -12 in ResultCode as well
    RaiseNotSupported();
  }
  return *cash_control;
}

// The result is cleared only after the forwarded call has returned; a raise skips ClearResult and
// leaves its handling to Guarded. The other methods of this kind follow the same pattern.
int TFiscalPrinter::CashControlOpen() {
  return Guarded([&] {
    GetCashControl().Open();
    return ClearResult();
  });
}

int TFiscalPrinter::CashControlClose() {
  return Guarded([&] {
    GetCashControl().Close();
    return ClearResult();
  });
}

int TFiscalPrinter::CashControlLoadParams() {
  return Guarded([&] {
    GetCashControl().LoadParams();
    return ClearResult();
  });
}

// Does the same as CashControlLoadParams, but holds the global lock while the settings are read.
int TFiscalPrinter::LoadCashControlParams() {
  return Guarded([&] {
    // Fetched before locking, so that an unsupported cash control raises with no lock held.
    ICashControl& cash_control = GetCashControl();
    GlobalLock();
    // Made right after the lock is taken, so it is released on a normal return and also when
    // LoadParams raises.
    const ScopeGuard unlock([&] { GlobalUnlock(); });
    cash_control.LoadParams();
    return ClearResult();
  });
}

// These properties run outside Guarded, so without a cash control both reading and writing raise
// to the caller. The first access to any of them may also be what makes the module.
bool TFiscalPrinter::GetCashControlEnabled() { return GetCashControl().GetEnabled(); }
void TFiscalPrinter::SetCashControlEnabled(bool Value) { GetCashControl().SetEnabled(Value); }
QString TFiscalPrinter::GetCashControlHost() { return GetCashControl().GetHost(); }
void TFiscalPrinter::SetCashControlHost(const QString& Value) { GetCashControl().SetHost(Value); }
QString TFiscalPrinter::GetCashControlPort() { return GetCashControl().GetPort(); }
void TFiscalPrinter::SetCashControlPort(const QString& Value) { GetCashControl().SetPort(Value); }
bool TFiscalPrinter::GetCashControlUseTCP() { return GetCashControl().GetUseTCP(); }
void TFiscalPrinter::SetCashControlUseTCP(bool Value) { GetCashControl().SetUseTCP(Value); }
// This pair carries the protocol number of the common settings, not that of the protocol object in
// use, which the interface offers separately as GetCashProtocol.
int32_t TFiscalPrinter::GetccProtocol() { return GetCashControl().GetProtocol(); }
void TFiscalPrinter::SetccProtocol(int32_t Value) { GetCashControl().SetProtocol(Value); }
int32_t TFiscalPrinter::GetccHeaderLineCount() { return GetCashControl().GetccHeaderLineCount(); }
void TFiscalPrinter::SetccHeaderLineCount(int32_t Value) { GetCashControl().SetccHeaderLineCount(Value); }
bool TFiscalPrinter::GetccUseTextAsWareName() { return GetCashControl().GetccUseTextAsWareName(); }
void TFiscalPrinter::SetccUseTextAsWareName(bool Value) { GetCashControl().SetccUseTextAsWareName(Value); }
int32_t TFiscalPrinter::GetccWareNameLineNumber() { return GetCashControl().GetccWareNameLineNumber(); }
void TFiscalPrinter::SetccWareNameLineNumber(int32_t Value) {
  GetCashControl().SetccWareNameLineNumber(Value);
}
QString TFiscalPrinter::GetPosControlReceiptSeparator() {
  return GetCashControl().GetPosControlReceiptSeparator();
}
void TFiscalPrinter::SetPosControlReceiptSeparator(const QString& Value) {
  GetCashControl().SetPosControlReceiptSeparator(Value);
}
QString TFiscalPrinter::GetCashControlProtocols() { return GetCashControl().GetProtocolNames(); }

}  // namespace tillon::driver
