// The receipt journal: a copy of every document the register completes, rendered as the register
// prints it at the receipt's width, into a text file per fiscal drive, day and shift and into the
// receipt database of the fiscal drive. Both outputs are off by default, and then no hook sends
// anything to the register. Every hook runs inside a state snapshot of its own, so the commands'
// properties and the client's SaveState slot are as without the journal.
#pragma once

#include <QStringList>
#include <array>

#include "driver/model/driver_plugins.h"
#include "driver/model/receipt_db.h"
#include "driver/plugins/journal/journal_params.h"
#include "driver/plugins/journal/text_file.h"

namespace tillon::driver {

class TFiscalPrinter;

// The shift's counters, gathered before an X or Z report.
struct TXReportRec {
  struct TPaymentRec {
    Currency Amount;
    QString Text;
  };
  struct TReceiptRec {
    int32_t Number = 0, Count = 0;
    Currency Total;
    std::array<TPaymentRec, 16> Payments;
  };
  struct TCashRec {
    int32_t Number = 0, Count = 0;
    Currency Total;
  };
  Currency SalesAmountBefore, BuyAmountBefore, ReturnSalesBefore, ReturnBuyBefore;
  std::array<TReceiptRec, 4> Receipts;
  std::array<std::pair<int32_t, Currency>, 4> VoidedReceipts;
  TCashRec CashIn, CashOut;
  int32_t VoidCount = 0, DayVoidCount = 0;
  Currency CashInDrawer, Income, SalesAmount, BuyAmount, ReturnSalesAmount, ReturnBuyAmount;
};

class TDBReceiptFilePlugin final : public IDriverPlugin {
 public:
  explicit TDBReceiptFilePlugin(TFiscalPrinter& Driver);
  ~TDBReceiptFilePlugin() override;

  // Reads the settings again: the settings page has just written them.
  void SaveParams() override;
  void LoadParams() override {}
  // Reads the register's identity and texts, when an output is on.
  void Connect() override;
  void Disconnect() override { FConnected = false; }
  void AfterCommand(int32_t Code) override;
  void BeforeCommand(int32_t Code) override;
  bool Active() const override { return Enabled(); }

  const TDBReceiptFileParams& Params() const { return FParams; }
  // The text file of the document being written now; for tests.
  QString GetFileNameTxt();
  QString GetFileNameDB();

 private:
  bool Enabled() const { return FParams.EnabledDB || FParams.EnabledTxt; }
  void ReadIdentity();
  void Dispatch(int32_t Code);
  int32_t GetPrintWidth();
  void WriteLine(const QString& Line) { FRecText += Line + u"\r\n"; }
  void AddLine(const QString& Text);
  void AddLines(const QString& Left, const QString& Right);
  void AddAmount(const QString& Text, Currency Amount);
  QString FormatLine(const QString& Left, const QString& Right);
  int32_t GetOperationReg(int32_t Number);
  Currency GetCashReg(int32_t Number);
  Currency GetCashReg2(int32_t Number);

  void BeginDocument();
  void PrintHeader(bool Next);
  void PrintReceiptHeader(bool Next);
  void PrintTrailer();
  void PrintEndDocument(bool ShowTaxSystem, bool TaxFromTable);
  void SendNonFiscalRec();
  void PrintString();
  void OpenReceipt(int32_t Kind);
  void OpenReceiptByCheckType();
  void NewDocument();
  void PrintItem(bool AmountFromSumm1);
  void DiscountOperation();
  void DelWare();
  void CloseCheck();
  void FNCloseCheckEx();
  void PrintPayments();
  void CashDocument(bool In);
  void OpenSession();
  void PrintXReport();
  void PrintZReport();
  void ReadXReport();
  void PrintXZReport();
  void WriteDB();

  TFiscalPrinter& FDriver;
  TLogger FLogger{u"TDBReceiptFilePlugin"_s};
  TRecDB FDB;
  double FRecSumm = 0;
  int32_t FRecNumber = 0;
  int32_t FRecInSessionNumber = 0;
  TTextFile FTextFile;
  QString FOperatorName;
  bool FReceiptOpened = false;
  QStringList FHeaderLines, FTrailerLines;
  TDBReceiptFileParams FParams;
  bool FNonFiscalRec = false;
  bool FConnected = false;
  std::array<QString, 16> FPaymentNames;
  TXReportRec FReport;
  int32_t FPrintWidth = 0;
  int32_t FSessionNumber = 0;
  QString FFNSerialNumber, FSerialNumber, FRNM, FINN;
  int32_t FFFD = 0;
  QString FRecText;
  int32_t FTaxType = 0;
  uint32_t FFDNumber = 0, FFiscalSign = 0;
  DateTime FDateTime;
  DateTime FHeaderDateTime;  // the register's clock when the last header was printed
  QString FSiteFNS;
  int32_t FDocType = 0;
  QString FKKTUserName, FKKTAddress, FKKTPlace;
};

// The fiscal drive's serial number as it goes into the journal's file names; one that could lead
// out of the journal's folder raises.
QString DriveFileNamePart(const QString& Serial);
// Tax-system bits to a name: the highest of bits 0 to 5 set names it; with none the number stays.
QString TaxSystemToStr(int32_t Value);
// The short name of a measure unit code; empty for a code without one.
QString MeasureUnitToStr(int32_t Code);

}  // namespace tillon::driver
