// The cash control: turns each device command that the engine sends into packets of the protocol
// that the parameter set in force names, and writes them to the receiver over TCP or UDP. It
// reads and writes the engine's cash-control settings. No lock of its own: the hooks come on the
// engine's command thread, inside its lock, and re-enter when a protocol sends a query.
#pragma once

#include <memory>

#include "driver/engine/cash_control.h"
#include "driver/plugins/cash_control/cash_protocol.h"
#include "driver/plugins/cash_control/output_streams.h"

namespace tillon::driver {

class TFiscalPrinter;
class TCashParams;

class TCashControl final : public ICashControl {
 public:
  explicit TCashControl(TFiscalPrinter& Driver);
  ~TCashControl() override;

  void Open() override;
  void Close() override;
  void LoadParams() override;
  // A failed save is logged; the driver's own settings are saved all the same.
  void SaveParams() override;
  void SetDefParams() override;
  // Nothing unless enabled and the engine's result is not negative. In port mode a port without a
  // set raises "Параметры не найдены, COM<n>.".
  void AfterCommand(int32_t Code) override;
  void BeforeCommand(int32_t Code) override;

  QString GetHost() override { return Common().Host; }
  QString GetPort() override { return Common().Port; }
  bool GetUseTCP() override { return Common().NetProtocol == npTCP; }
  bool GetEnabled() override;
  void SetEnabled(bool Value) override;
  int32_t GetccHeaderLineCount() override { return Common().HeaderLineCount; }
  void SetHost(const QString& Value) override { Common().Host = Value; }
  void SetPort(const QString& Value) override { Common().Port = Value; }
  bool GetccUseTextAsWareName() override { return Common().UseTextAsWareName; }
  int32_t GetccWareNameLineNumber() override { return Common().WareNameLineNumber; }
  void SetUseTCP(bool Value) override;
  int32_t GetProtocol() override { return Common().CashProtocol; }
  int32_t GetCashProtocol() override { return FCashProtocol; }
  void SetccHeaderLineCount(int32_t Value) override { Common().HeaderLineCount = Value; }
  void SetccUseTextAsWareName(bool Value) override { Common().UseTextAsWareName = Value; }
  void SetccWareNameLineNumber(int32_t Value) override { Common().WareNameLineNumber = Value; }
  void SetProtocol(int32_t Value) override { Common().CashProtocol = Value; }
  void SetCashProtocol(int32_t Value) override;
  QString GetProtocolNames() override;
  QString GetPosControlReceiptSeparator() override { return Common().PosControlReceiptSeparator; }
  void SetPosControlReceiptSeparator(const QString& Value) override {
    Common().PosControlReceiptSeparator = Value;
  }

  // The stream in use, made on first need; for tests that look at its queue.
  IOutputStream& GetStream();

 private:
  TCashParamRec& Common();
  template <class Hook>
  void Run(const Hook& hook);
  void SendPackets();

  TFiscalPrinter& FDriver;
  TCashParams& FParams;
  std::shared_ptr<TCashProtocol> FProtocol;
  int32_t FCashProtocol = 0;
  std::unique_ptr<IOutputStream> FStream;
};

}  // namespace tillon::driver
