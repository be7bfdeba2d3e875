// The driver's automation object, ProgID "Addin.Fiskora". It does no fiscal work of its own: it owns
// one engine, and each of its members, found by name or DISPID by a COM client or attached as a 1C
// add-in, is one row of its member table that reads, writes or calls the engine member of the same
// name. Every call is logged here, in one place: the name line, then the value line, with the value
// of a secret member masked; nothing is formatted while the log is off.
//
// Threads: apartment model. Calls come one at a time on the creating thread; the object takes no
// lock of its own, and the engine guards its device exchange itself.
#pragma once

#include <memory>

#include "driver/common/logger.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/automation/addin_frame.h"

namespace tillon::driver {

// Tags of the member table's rows.
inline constexpr uint32_t kSilent = 1;           // the member writes no log line at all
inline constexpr uint32_t kNameOnly = 2;         // the name line only, never the value
inline constexpr uint32_t kMaskedBySbpName = 4;  // secret unless TrovinParamName is known to be no secret

// What the log shows in place of a secret value.
inline constexpr QStringView kSecretMask = u"********";

class TFiskora : public AddIn<TFiskora> {
 public:
  // Creates the engine and has it fill its member lists; a failure there is logged and the object is
  // made all the same, and each member then tries to create the engine again.
  TFiskora();
  ~TFiskora() override;

  static const MemberTable<TFiskora>& Members();
  static AddInPolicy Policy();

  // The engine, created on first use. Raises what creating it raises.
  TFiscalPrinter& Engine();

  // The work of ShowProperties and ShowTablesDlg.
  int32_t DoShowProperties();
  int32_t DoShowTablesDlg();

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override;
  void Trace(const AddInEvent& event) override;

 private:
  bool IsMasked(const MemberInfo& member);

  TLogger FLogger{u"TFiskora"_s};
  std::unique_ptr<TFiscalPrinter> FDriver;
};

}  // namespace tillon::driver
