// The counters of an X or Z report, gathered from the register before it prints the report, and
// the report's body made of them afterwards.
#include "driver/engine/fiscal_printer.h"
#include "driver/plugins/journal/receipt_journal.h"
#include "platform/core/format.h"

namespace tillon::driver {

// Fills FReport from scratch, and PrintXZReport later only formats it, so this must run first.
// Index k means the same in each array: sale, purchase, returned sale, returned purchase.
void TDBReceiptFilePlugin::ReadXReport() {
  ReadIdentity();
  TXReportRec& r = FReport;
  r = {};
  FDriver.Set_Password(FDriver.SysAdminPassword);
  // Summ2 holds returned sales and Summ3 purchases, an order unlike that of Receipts. If the
  // command fails, the four sums stay zero and the report is gathered all the same.
  if (FDriver.FNGetNonClearableSumm() == 0) {
    r.SalesAmountBefore = FDriver.Summ1;
    r.BuyAmountBefore = FDriver.Summ3;
    r.ReturnSalesBefore = FDriver.Summ2;
    r.ReturnBuyBefore = FDriver.Summ4;
  }
  for (int32_t k = 0; k < 4; ++k) {
    TXReportRec::TReceiptRec& kind = r.Receipts[k];
    kind.Number = GetOperationReg(148 + k);
    kind.Count = GetOperationReg(144 + k);
    // The registers are grouped by payment, four kinds to a group, so one kind's payments lie 4
    // apart: sales are in 193, 197, 201 and 205. The further twelve payments follow the same
    // pattern from 4144, up to 4144 + 3 + 44 = 4191.
    for (int32_t j = 0; j < 4; ++j) kind.Payments[j] = {GetCashReg(193 + k + 4 * j), FPaymentNames[j]};
    for (int32_t m = 0; m < 12; ++m)
      kind.Payments[4 + m] = {GetCashReg2(4144 + k + 4 * m), FPaymentNames[4 + m]};
    for (const TXReportRec::TPaymentRec& payment : kind.Payments) kind.Total = kind.Total + payment.Amount;
    r.VoidedReceipts[k] = {GetOperationReg(179 + k), GetCashReg(249 + k)};
  }
  r.CashIn = {GetOperationReg(155), GetOperationReg(153), GetCashReg(242)};
  r.CashOut = {GetOperationReg(156), GetOperationReg(154), GetCashReg(243)};
  r.VoidCount = GetOperationReg(166);
  r.DayVoidCount = GetOperationReg(157);
  r.CashInDrawer = GetCashReg(241);
  // Money from sales and returned purchases comes in, and the other two kinds go out: 1000 - 200 -
  // 50 + 10 = 760.
  r.Income = r.Receipts[0].Total - r.Receipts[1].Total - r.Receipts[2].Total + r.Receipts[3].Total;
  // The present sums are worked out from those at the start of the shift plus its receipts, not
  // read from the register.
  r.SalesAmount = r.SalesAmountBefore + r.Receipts[0].Total;
  r.BuyAmount = r.BuyAmountBefore + r.Receipts[1].Total;
  r.ReturnSalesAmount = r.ReturnSalesBefore + r.Receipts[2].Total;
  r.ReturnBuyAmount = r.ReturnBuyBefore + r.Receipts[3].Total;
}

// Counts are padded to four digits, so 7 prints as 0007.
void TDBReceiptFilePlugin::PrintXZReport() {
  const TXReportRec& r = FReport;
  static const char16_t* const kKinds[] = {u"ЧЕКОВ ПРИХОДА", u"ЧЕКОВ РАСХОДА", u"ЧЕКОВ ВОЗВРАТОВ ПРИХОДА",
                                           u"ЧЕКОВ ВОЗВРАТОВ РАСХОДА"};
  static const char16_t* const kVoided[] = {u"ПРИХОДА", u"РАСХОДА", u"ВОЗВР.ПРИХОДА", u"ВОЗВР.РАСХОДА"};
  for (int k = 0; k < 4; ++k) {
    AddLines(QString::fromUtf16(kKinds[k]), Format(u"%.4d", r.Receipts[k].Number));
    AddAmount(Format(u"%.4d", r.Receipts[k].Count), r.Receipts[k].Total);
    for (const TXReportRec::TPaymentRec& payment : r.Receipts[k].Payments)
      AddAmount(u" "_s + payment.Text, payment.Amount);
  }
  AddLines(u"ВНЕСЕНИЙ"_s, Format(u"%.4d", r.CashIn.Number));
  AddAmount(Format(u"%.4d", r.CashIn.Count), r.CashIn.Total);
  AddLines(u"ВЫПЛАТ"_s, Format(u"%.4d", r.CashOut.Number));
  AddAmount(Format(u"%.4d", r.CashOut.Count), r.CashOut.Total);
  AddLines(u"АННУЛИРОВАННЫХ ЧЕКОВ"_s, Format(u"%.4d", r.VoidCount));
  AddLine(Format(u"%.4d", r.DayVoidCount));
  for (int k = 0; k < 4; ++k) {
    AddAmount(Format(u"%.4d %s", r.VoidedReceipts[k].first, kVoided[k]), r.VoidedReceipts[k].second);
  }
  AddAmount(u"НАЛ. В КАССЕ"_s, r.CashInDrawer);
  AddAmount(u"ВЫРУЧКА"_s, r.Income);
  // The labels serve both lists of sums below, so each list must keep this order.
  const char16_t* const labels[] = {u" ПРИХОДА", u" РАСХОДА", u" ВОЗВРАТ ПРИХОДА", u" ВОЗВРАТ РАСХОДА"};
  AddLine(u"НЕОБНУЛ. СУММЫ НА НАЧ СМЕНЫ"_s);
  const Currency before[] = {r.SalesAmountBefore, r.BuyAmountBefore, r.ReturnSalesBefore, r.ReturnBuyBefore};
  for (int i = 0; i < 4; ++i) AddAmount(QString::fromUtf16(labels[i]), before[i]);
  AddLine(u"НЕОБНУЛ. СУММЫ"_s);
  const Currency now[] = {r.SalesAmount, r.BuyAmount, r.ReturnSalesAmount, r.ReturnBuyAmount};
  for (int i = 0; i < 4; ++i) AddAmount(QString::fromUtf16(labels[i]), now[i]);
}

}  // namespace tillon::driver
