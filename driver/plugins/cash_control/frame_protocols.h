// Cash-control protocols 1.31 and 2.11: the till's activity as frames, each frame type a row of
// fields over the receipt tracker. Protocol 1.31 reports only commands that succeeded; protocol
// 2.11 reports every command that reached the register, with its result as the error code.
#pragma once

#include <optional>

#include "driver/plugins/cash_control/cash_protocol.h"

namespace tillon::driver {

class TCashControlProtocol_1_31 final : public TCashProtocol {
 public:
  using TCashProtocol::TCashProtocol;
  void AfterCommand(int32_t Code) override;
  void BeforeCommand(int32_t Code) override;

  // The values of the frame being built; they stay from one frame to the next until overwritten.
  struct TCashFrame_1_31 {
    int32_t EventID = 0;
    QString UModel, Serial;
    DateTime ECRDateTime;
    int32_t OperatorNumber = 0;
    QString OperatorName;
    QString DocumentType, DocumentNumber;
    QString StringForPrinting;
    int64_t Price = 0, GoodsSumm = 0, RecSumm = 0, DiscSumm = 0;  // ten-thousandths
    double Quantity = 0;
    double Summ = 0, PaySumm = 0, ChangeSumm = 0;
    int32_t PayType = 0;
    int32_t ResultCode = 0;
  };

 private:
  void SendFrame(int32_t Event);
  void DoSendFrame(int32_t Event);
  void OpenReceipt();
  void NewDocument();
  void AddWare();
  void Payment(int32_t PayType, double Amount, double Change);

  QString FUModel, FSerialNumber;
  TCashFrame_1_31 FFrame;
  TReceiptTracker FTracker;
};

class TCashControlProtocol211 final : public TCashProtocol {
 public:
  using TCashProtocol::TCashProtocol;
  void AfterCommand(int32_t Code) override;
  void BeforeCommand(int32_t Code) override;

  // Every value a frame may carry; a frame type writes the fields its row names.
  struct TCashFrame211 {
    int32_t EventID = 0;
    QString ModelID, CashRegisterID, CashierID, CashierName, FiscalDeviceID, GoodsName, Text;
    DateTime DateTime_;
    int32_t CashierType = 1, DocumentType = -1, ShiftNumber = 0, FiscalDocNumber = 0, PayType = 0;
    double GoodsPrice = 0, GoodsQuant = 0, GoodsAmount = 0, Amount = 0, DiscountAmount = 0, Payment = 0;
    int32_t ErrorCode = 0;
  };

 private:
  // Builds and queues a frame; `Cashier` fixes the cashier fields of a Logout frame.
  TCashFrame211 Header(int32_t Event, std::optional<int32_t> Cashier);
  void SendFrame(TCashFrame211 Frame);
  void SendFrame(int32_t Event) { SendFrame(Header(Event, std::nullopt)); }
  int32_t GetOperatorNumber();
  QString GetModelID();
  QString GetCashRegisterID();
  QString GetFiscalDeviceID();
  int32_t GetShiftNumber();
  void OpenReceipt();
  void AddWare();
  void CloseCheck();

  QString FModelID, FCashRegisterID, FFiscalDeviceID;
  int32_t FDayNumber = 0;
  TReceiptTracker FTracker;
  // The receipt's subtotal, asked before its closing command, when the register can still tell it.
  std::optional<double> FClosingSubtotal;
  int32_t FClosingSubtotalResult = 0;
  bool FAskingSubtotal = false;
  int32_t FCommandResult = 0;  // of the command whose hook runs
};

}  // namespace tillon::driver
