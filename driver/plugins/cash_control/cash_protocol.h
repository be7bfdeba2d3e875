// What the three cash-control protocols share: the packets waiting to go, the parameter set in
// force, the cache of operator names read from the register, and the receipt tracker of the two
// frame protocols. A protocol watches the engine's commands through the hooks and reads what it
// needs from the engine's properties; the queries it sends itself pass through the hooks again.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "driver/model/cash_params.h"
#include "driver/plugins/cash_control/cash_frame.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

class TFiscalPrinter;

class TCashProtocol {
 public:
  explicit TCashProtocol(TFiscalPrinter& Driver) : Driver(Driver) {}
  virtual ~TCashProtocol();
  TCashProtocol(const TCashProtocol&) = delete;
  TCashProtocol& operator=(const TCashProtocol&) = delete;

  // A successful write of the operators' name field refreshes the cache.
  virtual void AfterCommand(int32_t Code);
  virtual void BeforeCommand(int32_t Code);

  // The name of the engine's operator: cached, or read from the register with the set's password;
  // a failed read gives an empty name and is tried again next time.
  QString GetOperatorName();
  void SetOperatorName(int32_t Number, const QString& Name);

  // In the order they are to go: single-byte text, each without its line end.
  std::vector<QByteArray> Packets;
  TCashParamRec Params;

 protected:
  bool ReadOperatorName(int32_t Number, QString& Name);
  // The kind of the open document: 1 for sale and return of purchase, 2 for purchase and return of
  // sale, -1 for any other, from the status's document kind.
  int32_t GetDocumentType() const;

  TFiscalPrinter& Driver;

 private:
  std::map<int32_t, QString> FOperatorNames;
};

// The till's activity as the two frame protocols follow it: the receipt, the lines printed since
// the last item, the clocks at the document's start and the operator last entered.
struct TReceiptTracker {
  static constexpr int kMaxPrintedLines = 100;

  TCashReceipt Receipt;
  QStringList PrintedLines;
  DateTime PCBeginTime, ECRBeginTime;
  int32_t OperatorNumber = 0;

  void AddPrintedLine(const QString& Line) {
    if (PrintedLines.size() < kMaxPrintedLines) PrintedLines.append(Line);
  }
  // The register's clock at the document's start advanced by the PC's time since; the PC's clock
  // before the first document.
  DateTime GetDateTime() const;
  // The printed line that names the goods when the set says so: WareNameLineNumber, plus
  // HeaderLineCount while no receipt is open, counted from 1; nothing when that many are not held.
  std::optional<QString> WareNameLine(const TCashParamRec& Params) const;
  // Operators 29 and 30 are administrators.
  static int32_t OperatorType(int32_t Number) { return Number == 29 || Number == 30 ? 99 : 1; }
};

// Amounts in the register's own precision, in ten-thousandths: whole units when it keeps amounts
// without a decimal point, else hundredths.
int64_t GetFRSumm(TFiscalPrinter& Driver, int64_t Value);
// The engine's Price in ten-thousandths, ties to even; its Quantity to thousandths by the model's
// quantity factor.
int64_t PriceOf(TFiscalPrinter& Driver);
double QuantityOf(TFiscalPrinter& Driver);

}  // namespace tillon::driver
