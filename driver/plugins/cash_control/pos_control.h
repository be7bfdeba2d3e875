// Protocol number 1, "Pos Control": no frames, but the receipt as the register prints it, line by
// line, each line one packet in the ANSI code page. Only commands that succeeded give lines.
#pragma once

#include "driver/plugins/cash_control/cash_protocol.h"

namespace tillon::driver {

class TPosControlProtocol final : public TCashProtocol {
 public:
  using TCashProtocol::TCashProtocol;
  void AfterCommand(int32_t Code) override;
  void BeforeCommand(int32_t Code) override;

 private:
  // A text longer than the print width keeps its last characters.
  void AddLine(const QString& Text);
  void Line(const QString& Left, const QString& Right);
  int32_t Width() const;
  int32_t ReadOperationReg(int32_t Number);
  void PrintStamp();
  void OpenReceipt(int32_t Kind);
  QString QuantityText() const;

  bool FReceiptOpened = false;
  double FRecSumm = 0;
  int32_t FDocNumber = 0;
};

}  // namespace tillon::driver
