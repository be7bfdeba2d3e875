// The module variables of the compiled modules. They live from load to unload, are set to their
// constants by the modules' main parts ("инициализация") and the variants among them are emptied by
// ОчиститьОбъекты. Compiled code runs on 1C's calling thread only, so none is locked.
#pragma once

#include <map>
#include <optional>
#include <set>

#include "cashier/runtime/value.h"

namespace tillon::cashier {

// The device processings created for one kind of device, by the key that initialisation gives each
// device object. An entry holds the processing and the device numbers it serves, and goes when the
// last of them is deinitialised. Nothing (1C's Undefined) until an initialisation first gets past
// creating its processing, and again once deinitialisation empties it.
struct ProcessingEntry {
  Value object;
  std::set<int32_t> counter;
};
using ProcessingCache = std::optional<std::map<QString, ProcessingEntry>>;

// A receipt that a register keeps open with the open check's sales registered, as a refused fiscal
// close leaves it: what the register's part of the check was when its registration began, whether
// the registration went to its end, and the sum to pay that it came to.
struct HeldSale {
  QString check;
  bool complete = false;
  Value to_pay;
};

// The steps of a check's completion that were done, once its registers closed, in a run that a
// later step of the completion stopped with an error.
struct CompletionSteps {
  bool display = false;  // the check's total shown on the customer display
  bool payments = false;
  bool bonus_card = false;
  bool external_card = false;
};

// The variants. A cache among them is filled on first use and rebuilt after a clear.
struct ModuleVariants {
  // Also the component's properties, through which the configuration reads and writes them.
  Value checkoperation;
  Value modulekkm;
  Value kkmfunctions;
  Value mainformdesign;
  Value videocontrolfunctions;
  Value servicefunc;
  Value scales;
  Value scalefunctions;
  Value scannerfunctions;
  Value egaisfunctions;
  Value verification;
  Value uzbfunctions;
  Value edofunctions;
  Value ds20functions;
  Value specialfunctions;
  Value имядискабазы;
  Value epflist;
  // ЧекПродажиВозврата of the check operations: the sold check of a return by number, or Empty.
  Value чекпродаживозврата;
  // The registers (by номер) that closed the open check's receipt while their part of the check is
  // not yet in the journal, each with the codes of the check's temporary transactions as they were
  // when the receipt closed. A close run again writes that part with no fiscal command, after
  // taking off what the failed run had begun to write; opening a check empties it.
  std::map<int32_t, std::set<int32_t>> registers_awaiting_transactions;
  // The registers (by номер) that closed the open check's receipt and whose fiscal data (its
  // transaction 54 and QR text) a failure kept from being recorded, each with the receipt's fiscal
  // document number once it was read (0 before). A close run again reads that document by its
  // number, whatever the register made since. Opening a check empties it.
  std::map<int32_t, int32_t> registers_owing_fiscal_data;
  // The registers (by номер) whose open receipt holds sales of the open check after a fiscal close
  // that the register refused; a close run again does not register them twice. Opening a check
  // empties it.
  std::map<int32_t, HeldSale> registers_holding_sales;
  // The lines (by номерстроки) of the open check whose sold certificate was activated: each is
  // activated once, whatever a close run again after a failed completion or a later close of the
  // rest of the check does. Opening a check empties it.
  std::set<int32_t> certificates_activated;
  // What a completion of the open check that failed had done, so that a close run again does only
  // the rest; a completion that ends, and opening a check, empty it.
  CompletionSteps completion_steps;
  // The codes of temporary transactions of a closed check that the base refused to drop. They
  // would reach the journal again with the next check, so opening one drops them first.
  std::set<int32_t> transactions_left_by_closed_check;
  // The EGAIS error codes by name: a structure built at the first lookup.
  Value egaiserrorcodes;
  // The kinds of outgoing EGAIS documents, set by the module body of egaisfunctions.
  Value ТипДокументаЗапросНаОтменуПроведения;
  Value ТипДокументаАктСписания;
  Value ТипДокументаАктПостановкиНаБаланс;
  Value ТипДокументаПеремещениеВТорговыйЗал;
  Value ТипДокументаПеремещениеИзТорговогоЗала;
  Value ТипДокументаТТН;
  Value ТипДокументаАктФиксацииМарок;
  // The loaded video-control processing; its name and protocol version outlive a clear.
  Value videocontrolprocessing;
  // The processing caches of the device kinds.
  ProcessingCache kkmprocessings;
  ProcessingCache scaleprocessings;
  ProcessingCache scannerprocessings;
  ProcessingCache verificationprocessings;
};

ModuleVariants& Modules();

// ОчиститьОбъекты: empties every module variant and tells, from the data module's
// ВыключатьКомпьютер and ПерезапуститьПО, how the workplace ends: 1 (shut down), 4 (restart) or 3
// (exit), for the run-state marker.
int ClearObjects();

// Empties the variants alone, as unloading the component does.
void ClearModuleVariants();

}  // namespace tillon::cashier
