// The register behind a fiscal processing of the shop file that names a driver: the equipment
// add-in of interface 3.x, created by its ProgID and attached as 1C attaches an add-in, over the
// connection of the stand. The processing keeps its bookkeeping as an in-process one does and
// sends what is fiscal to the register: the shift, each closed check as one package, the cash
// income and payout, the reports, the text documents.
//
//   "FPrinters/Fiscal.epf": {"kind": "fiscal",
//                            "driver": {"prog_id": "AddIn.Fiskora1C30",
//                                       "parameters": {"ConnectionType": 0, "Port": 1, "Timeout": 2000},
//                                       "cashier": "Иванова",
//                                       "vat_rates": {"1": "20", "2": "10"}}}
//
// "vat_rates" gives the rate of each register tax number of the check's tax tables; a line whose
// tax number has no rate goes as untaxed ("none").
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "platform/automation/variant.h"

namespace tillon::onec {

// A line of a check on its way to the register: a fiscal line, or a text line printed among them.
struct PackageLine {
  QString text;  // a text line, when `fiscal` is false
  bool fiscal = false;
  QString name;
  Currency quantity;
  Currency price;   // of a unit, discounts taken off
  Currency amount;  // the line's amount, discounts taken off
  Currency discount;
  int tax_number = 0;  // the register tax number, 0 for none
  Currency tax;        // the line's tax
  int method = 4;      // the settlement method (full settlement)
  int subject = 1;     // the subject of settlement (goods)
};

// What a check's close sends besides its lines.
struct PackagePayments {
  int operation = 1;  // 1 income, 2 its return, 3 expense, 4 its return
  Currency cash;      // with the change
  Currency electronic;
  Currency prepayment;
  Currency postpayment;
  Currency barter;
};

// What the register answers for a closed check.
struct ClosedReceipt {
  int document = 0;  // the fiscal document's number
  int number = 0;    // the check's number in the shift
  int shift = 0;
  QString sign;  // the fiscal sign
  QString date_time;
};

class RegisterDriver {
 public:
  // `connection` gives what the add-in is attached over, when it is attached: the add-in keeps it
  // only while the register is open. Raises Error for a description without a ProgID.
  RegisterDriver(std::function<ObjectPtr()> connection, const nlohmann::ordered_json& description);
  ~RegisterDriver();

  // Each answers false with Error() set to the register's own text.
  bool Open();
  void Close();
  bool IsOpen() const { return !device_id_.isEmpty(); }
  // The register's shift: 1 closed, 2 open, 3 expired; 0 when it cannot be read.
  int ShiftState();
  bool OpenShift(int& shift_number);
  bool CloseShift();
  bool XReport();
  bool SettlementsReport();
  // Above 0 an income, below a payout.
  bool CashInOut(Currency amount);
  bool PrintText(const QStringList& lines);
  bool ProcessCheck(const std::vector<PackageLine>& lines, const PackagePayments& payments,
                    ClosedReceipt& receipt);
  bool OpenDrawer();
  const QString& Error() const { return error_; }

  // The package of a check as the register takes it; for the tests of its shape.
  QString CheckPackage(const std::vector<PackageLine>& lines, const PackagePayments& payments) const;

 private:
  bool Done(const Variant& answer);
  QString CashierParameters() const;
  QString VatRate(int tax_number) const;

  std::function<ObjectPtr()> connection_;
  nlohmann::ordered_json description_;
  Variant driver_;
  QString device_id_;
  QString error_;
};

}  // namespace tillon::onec
