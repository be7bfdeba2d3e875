#include "driver/plugins/cash_control/cash_protocol.h"

#include <cmath>

#include "driver/common/bin_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/clock.h"

namespace tillon::driver {

TCashProtocol::~TCashProtocol() = default;

void TCashProtocol::BeforeCommand(int32_t) {}

void TCashProtocol::AfterCommand(int32_t Code) {
  if (Driver.ResultCode == 0 && Code == 0x1E && Driver.TableNumber == 2 && Driver.FieldNumber == 2)
    SetOperatorName(Driver.RowNumber, Driver.ValueOfFieldString);
}

void TCashProtocol::SetOperatorName(int32_t Number, const QString& Name) { FOperatorNames[Number] = Name; }

QString TCashProtocol::GetOperatorName() {
  const int32_t number = Driver.OperatorNumber;
  if (const auto found = FOperatorNames.find(number); found != FOperatorNames.end()) return found->second;
  QString name;
  if (ReadOperatorName(number, name)) SetOperatorName(number, name);
  return name;
}

bool TCashProtocol::ReadOperatorName(int32_t Number, QString& Name) {
  const int32_t password = Driver.FPassword;
  Driver.Set_Password(Params.Password);
  bool ok = false;
  if (Driver.OperatorNumber >= 1 && Driver.OperatorNumber <= 30) {
    Driver.TableNumber = 2;
    Driver.FieldNumber = 2;
    Driver.RowNumber = Number;
    ok = Driver.ReadTable() == 0;
    if (ok) Name = Driver.ValueOfFieldString;
  }
  Driver.Set_Password(password);
  return ok;
}

int32_t TCashProtocol::GetDocumentType() const {
  switch (Driver.FECRMode8Status) {
    case 0:
    case 3: return 1;
    case 1:
    case 2: return 2;
    default: return -1;
  }
}

DateTime TReceiptTracker::GetDateTime() const { return ECRBeginTime + (Now() - PCBeginTime); }

std::optional<QString> TReceiptTracker::WareNameLine(const TCashParamRec& Params) const {
  if (!Params.UseTextAsWareName) return std::nullopt;
  const int32_t line = Params.WareNameLineNumber + (Receipt.FOpened ? 0 : Params.HeaderLineCount);
  if (line <= 0 || line > PrintedLines.size()) return std::nullopt;
  return PrintedLines[line - 1];
}

int64_t GetFRSumm(TFiscalPrinter& Driver, int64_t Value) {
  if (Driver.GetSummFactor() == 1) return Round2(static_cast<double>(Value) / 10000) * 10000;
  return Round2(static_cast<double>(Value) / 100) * 100;
}

int64_t PriceOf(TFiscalPrinter& Driver) { return static_cast<int64_t>(std::nearbyint(Driver.Price * 10000)); }

double QuantityOf(TFiscalPrinter& Driver) {
  int32_t factor = Driver.GetQuantityFactor();
  if (factor <= 0) factor = 1000;
  return static_cast<double>(Round2(Driver.Quantity * 1000000 / factor)) / 1000;
}

}  // namespace tillon::driver
