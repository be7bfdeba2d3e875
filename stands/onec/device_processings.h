// The configuration's device processings of the stand, as внешниеобработки creates them from a
// file of the external-components folder. The shop file says which files exist and what each one
// is:
//
//   "processings": {"FPrinters/Fiscal.epf": {"kind": "fiscal", "name": "Fiscal",
//                                            "synonym": "Фискальный регистратор", "version": "1.0.2"},
//                   "FPrinters/UnfiscalEx.epf": {"kind": "unfiscal"},
//                   "FPrinters/Broken.epf": {"kind": "fiscal", "raises": "Нет связи с ККМ"}}
//
// A fiscal processing is a register with a shift, a drawer, a check and a paper roll; it refuses
// what a register refuses (a sale with no open check, a close short of the sum, a payout beyond the
// drawer) with a false answer and its error text. A sale with registration data costs its price
// times its quantity; a sale without it, and a storno, take the price as the amount of the whole
// line. A cancelled check ends its document and its "ЧекНачалПечататься"; after a closed one that
// waits for ОкончаниеПечати. A non-fiscal processing prints through the
// register whose number its settings give under "ККМПринтера", and keeps its own device totals. One
// with "raises" raises that text from every device method.
#pragma once

#include "stands/onec/stand.h"

namespace tillon::onec {

// What a fiscal processing has done, for tests and the console to read.
// A fiscal document of a closed check as the fiscal drive keeps it: its sign and its time
// ("yyyyMMddThhmm"), the register's own or, with a driver, the register's answer.
struct FiscalDocument {
  QString sign;
  QString time;
};

struct RegisterState {
  bool shift_open = false;
  int shift_number = 0;
  int check_number = 0;
  bool printing = false;  // between началопечати and окончаниепечати or the close
  bool check_open = false;
  int check_type = 0;
  bool fiscal = false;
  Currency check_sum;                  // what the open check's registrations come to
  Currency drawer;                     // cash in the drawer
  std::map<int, Currency> shift_sums;  // closed checks of the shift, by check type
  // fiscal documents: shift openings, checks, settlement state reports, Z reports, re-registrations
  int documents = 0;
  int tax_type = 1;  // the tax systems the fiscal drive is registered for, a bit each
  int reregistrations = 0;
  QString marking_session;               // the marking-code check run that is open
  std::vector<Variant> marking_results;  // the decisions on checked marking codes
  std::map<int, Currency> check_taxes;   // the open check's taxes, by register tax number
  std::map<int, Currency> check_taxed;   // the open check's taxed sums, by register tax number
  Currency corrections;                  // what the correction checks came to
  std::map<int, QString> settings;       // the settings texts agreed in the dialog, by number
  int x_reports = 0;
  int z_reports = 0;
  QStringList paper;                               // every printed line, in order
  std::map<int, FiscalDocument> fiscal_documents;  // the signed documents, by document number
};

// A new processing of the kind that the shop file gives `description`.
Variant NewDeviceProcessing(const std::shared_ptr<Stand>& stand, const nlohmann::ordered_json& description);

// The state of a fiscal processing; null for any other value.
RegisterState* FiscalStateOf(const Variant& processing);

}  // namespace tillon::onec
