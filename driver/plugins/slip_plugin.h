// The electronic slip of each receipt: the lines the register prints from a receipt's opening,
// through its close, until the next document begins, sent to the operator's slip service with the
// number and date of the receipt's fiscal document. The text goes out when the next receipt opens,
// or at the next X or Z report, cash-in or cash-out. The sender's thread runs for the plug-in's
// life, enabled or not; the hooks run on the engine's calling thread.
#pragma once

#include <QString>

#include "driver/common/logger.h"
#include "driver/model/driver_plugins.h"
#include "driver/plugins/slip_sender.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

class TFiscalPrinter;

struct TOFDYaSlipPluginParams {
  bool Enabled = false;
  QString Host;
  uint32_t Port = 7779;
  int32_t Timeout = 20000;

  void SetDefaults();
  void Load(const TLogger& Logger);
  void Save(const TLogger& Logger) const;
};

class TOFDYaSlipPlugin final : public IDriverPlugin {
 public:
  explicit TOFDYaSlipPlugin(TFiscalPrinter& ADriver);
  ~TOFDYaSlipPlugin() override;

  void SaveParams() override;
  void LoadParams() override {}
  void Connect() override;
  void Disconnect() override;
  void AfterCommand(int32_t Code) override;
  void BeforeCommand(int32_t) override {}
  bool Active() const override { return FParams.Enabled; }

  int32_t GetModel() const;
  TOFDYaSlipPluginParams& Params() { return FParams; }
  TOFDYaSlipSender& Sender() { return FSlipSender; }

 private:
  void PrintString();
  void OpenDoc();
  void SendDoc();
  void CloseCheck();
  void CancelCheck();
  void OpenSession();
  void ReadIdentifiers();
  int32_t ReadTableInt(int32_t Table, int32_t Row, int32_t Field);

  TFiscalPrinter& FDriver;
  TOFDYaSlipPluginParams FParams;
  int32_t FSessionNumber = 0;
  QString FFNSerialNumber;
  QString FRNM;
  QString FINN;
  QString FRecText;
  int32_t FFDNumber = 0;
  DateTime FDateTime;
  bool FCheckOpened = false;
  TLogger FLogger{u"TOFDYaSlipPlugin"_s};
  TOFDYaSlipSender FSlipSender;
  int32_t FFFDVersion = 0;
};

}  // namespace tillon::driver
