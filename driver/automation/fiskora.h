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

#include "driver/automation/fiskora49_members.h"
#include "driver/automation/fiskora_dialogs.h"
#include "driver/automation/table_writer.h"
#include "driver/common/logger.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/automation/addin_frame.h"

namespace tillon::driver {

// Tags of the member table's rows.
inline constexpr uint32_t kSilent = 1;           // the member writes no log line at all
inline constexpr uint32_t kNameOnly = 2;         // the name line only, never the value
inline constexpr uint32_t kMaskedBySbpName = 4;  // secret unless TrovinParamName is known to be no secret
inline constexpr uint32_t kMaskedInPasswordField = 8;  // secret while the table field chosen holds passwords

// What the log shows in place of a secret value.
inline constexpr QStringView kSecretMask = u"********";

class TFiskora : public AddIn<TFiskora>, public ITableWriter {
 public:
  // Creates the engine and has it fill its member lists; a failure there is logged and the object is
  // made all the same, and each member then tries to create the engine again.
  TFiskora();
  ~TFiskora() override;

  static const MemberTable<TFiskora>& Members();
  static AddInPolicy Policy();

  // The engine, created on first use. Raises what creating it raises.
  TFiscalPrinter& Engine();

  // The work of the members that show the driver's windows (fiskora_dialogs.h). With no display, or
  // without the dialogs module, they answer the error and the driver goes on.
  int32_t DoShowAdditionalParams();
  int32_t DoAboutBox();
  int32_t DoShowProperties();
  int32_t DoShowTablesDlg();

  // ITableWriter, through the object's own members.
  int32_t GetTableNumber() override { return Own().Get(fiskora::TableNumber); }
  void SetTableNumber(int32_t value) override { Own().Set(fiskora::TableNumber, value); }
  int32_t GetFieldNumber() override { return Own().Get(fiskora::FieldNumber); }
  void SetFieldNumber(int32_t value) override { Own().Set(fiskora::FieldNumber, value); }
  int32_t GetRowNumber() override { return Own().Get(fiskora::RowNumber); }
  void SetRowNumber(int32_t value) override { Own().Set(fiskora::RowNumber, value); }
  int32_t GetResultCode() override { return Own().Get(fiskora::ResultCode); }
  QString GetResultCodeDescription() override { return Own().Get(fiskora::ResultCodeDescription); }
  QString GetTableName() override { return Own().Get(fiskora::TableName); }
  QString GetFieldName() override { return Own().Get(fiskora::FieldName); }
  int32_t GetFieldSize() override { return Own().Get(fiskora::FieldSize); }
  bool GetFieldType() override { return Own().Get(fiskora::FieldType); }
  int32_t GetMAXValueOfField() override { return Own().Get(fiskora::MAXValueOfField); }
  int32_t GetMINValueOfField() override { return Own().Get(fiskora::MINValueOfField); }
  int32_t GetValueOfFieldInteger() override { return Own().Get(fiskora::ValueOfFieldInteger); }
  void SetValueOfFieldInteger(int32_t value) override { Own().Set(fiskora::ValueOfFieldInteger, value); }
  QString GetValueOfFieldString() override { return Own().Get(fiskora::ValueOfFieldString); }
  void SetValueOfFieldString(const QString& value) override { Own().Set(fiskora::ValueOfFieldString, value); }
  QString GetSerialNumber() override { return Own().Get(fiskora::SerialNumber); }
  void SetSerialNumber(const QString& value) override { Own().Set(fiskora::SerialNumber, value); }
  DateTime GetECRSoftDate() override { return Own().Get(fiskora::ECRSoftDate); }
  QString GetECRSoftVersion() override { return Own().Get(fiskora::ECRSoftVersion); }
  int32_t GetECRBuild() override { return Own().Get(fiskora::ECRBuild); }
  QString GetUDescription() override { return Own().Get(fiskora::UDescription); }
  int32_t ReadTable() override { return Own().Call(fiskora::ReadTable); }
  int32_t WriteTable() override { return Own().Call(fiskora::WriteTable); }
  int32_t GetTableStruct() override { return Own().Call(fiskora::GetTableStruct); }
  int32_t InitTable() override { return Own().Call(fiskora::InitTable); }
  int32_t GetECRStatus() override { return Own().Call(fiskora::GetECRStatus); }
  int32_t GetDeviceMetrics() override { return Own().Call(fiskora::GetDeviceMetrics); }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override;
  void Trace(const AddInEvent& event) override;

 private:
  bool IsMasked(const MemberInfo& member);
  DialogContext Context();
  // Runs a window's work; an exception becomes the engine's result for it.
  int32_t Showing(const std::function<void()>& show);
  // This object through its own dispatch, so that a call runs the member's wrapper and log lines.
  IFiskora49 Own() { return IFiskora49(shared_from_this()); }

  TLogger FLogger{u"TFiskora"_s};
  std::unique_ptr<TFiscalPrinter> FDriver;
};

}  // namespace tillon::driver
