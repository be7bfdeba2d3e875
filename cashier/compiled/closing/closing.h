// Opening a check, its numbers, and the writing of a closed check's transactions into the journal.
//
// `form` is the registration form that holds the open check and `kkm` a register object of the
// data module's register list (Empty for the workplace as a whole). Everything runs on 1C's calling
// thread; errors raised by the configuration travel on to the caller and end the procedure.
#pragma once

#include <vector>

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// How a check is being closed; the fiscal close's hooks may change it on the way.
enum class CloseMode : int32_t { kNormal = 0, kCancelled = 1, kDeferred = 2 };

// The sold check of a return by number: a row with ДатаТранзакции, КодКассира, КодТовара,
// Количество, Сумма, Цена, Секция, ФПД and НомерПОС, or Empty. Opening a check empties it.
Value& ЧекПродажиВозврата();

// Check numbers.

// The last check number written in the transactions (`next` 0), or the next one, which starts
// again at 1 when the data module says the numbering is reset.
Value getchecknumberfromtrans(int32_t next);
// Sets the data module's номерчека for a new check.
void setchecknumber();
// Gives the register its number for the check when it has none; register-based numbers run past
// every register's number and wrap after 9999.
void setchecknumberkkm(const Register& kkm, const Value& form);

// Opening.

// Clears the previous check from the form, the registers and the payment manager, and numbers the
// new one. False when the data module's check number is negative.
bool opencheck(const Value& parameter, const Value& form);

// Creates or changes, in the certificate store, the certificate that line `line` of the closed
// check sold or returned.
void активироватьсертификат(Value& line, Value& certificate, Value& form);

// The closed check's journal.

// What moving the temporary transactions does beyond filling the journal's table: the stock changes
// (goods code, price code, quantity) and the temporary transactions to drop. They wait for the
// journal write, so that a write that fails leaves the check's transactions and the stock as they
// were, and a close run again writes and moves them once.
struct TransferEffects {
  struct StockChange {
    Value code;
    Value price_code;
    Value quantity;
  };
  std::vector<StockChange> stock;
  std::vector<Value> dropped;

  // Changes the stock and drops the transactions, in the order they were met.
  void Apply(const Value& data) const;
};

// Moves one temporary transaction `t` of the check into `table` (when it is to be written), changes
// the stock, notes the discount that counts for the discount card, and drops it from the temporary
// transactions when the closing algorithm says so. `in_set`: `t` belongs to a goods set. With
// `after_write`, the stock change and the drop are only noted there, for the caller to apply once
// the table is written.
void перенестивременнуютранзакцию(const Value& kkm, const Value& t, bool write, int32_t mode,
                                  const Value& table, Currency& card_discount, const Value& form, bool in_set,
                                  TransferEffects* after_write = nullptr);
// Writes the register's part of the closed check into the journal inside one locked transaction:
// the link to the previous register's part, taxes a line, the return's link, the moved temporary
// transactions, their additional data, and the discount card, certificates and pay card. `header`
// carries the link from one register to the next. `done` is true once all was written.
void dowritetransonclosecheck(const Value& kkm, int32_t mode, const Value& form, Currency& card_discount,
                              Currency& bonus_increment, Value& header, bool& done);

// Closing.

// Closes the open check: mode 0 as a fiscal check, 1 cancelled, 2 deferred; the steps may change
// `mode`. On failure puts back what the attempt changed in the check's payments and certificates.
bool closecheck(int32_t& mode, const Value& form);
bool _closecheck(int32_t& mode, const Value& form);
// The registers' part of a cancelled or deferred check: the check cancelled where a register had
// begun it, the form put into its next mode. False when a bottom block could not be printed.
bool doclosechecknofiscal_бул(int32_t mode, const Value& form);

// A deferred check's number on the register and its barcode, with the EAN-13 check digit.
void setnumberofrestcheck(const Register& kkm, const Value& form);
// Whether the lines of a deferred check are printed; may ask the cashier.
bool разрешенапечатьотложенныхчеков_бул(const Value& form);

// Opens the drawers of the registers that take money in the check (of the current register when
// drawers do not go by section) and tells the video control.
void doopendrawer();
// Reports the closed check to the video control: the lines' discounts, the check's discounts, the
// subtotal and each payment, `change` going with the cash payment.
void closecheck_dovideo(Currency change, const Value& form);
// Whether a return by number may go as a fiscal return: not when returns outside the day of sale
// are forbidden and the sold check lies outside the open shift.
bool checkreturnincurrentday(const Value& form);

// The dialogs between the cashier's order to close and the payments: the last checks on the check,
// the payment form and its change, the pay card, the discount card's messages and the main input
// field. `text_for_check` is what a discount card's message prints on the check; `service_change`
// the part of the change that pays the check's unpaid services. False: the closing stops.
bool dodialogsonclosecheck(QString& text_for_check, Currency& service_change, Currency& change,
                           const Value& form);

// The pay card of a check paid partly on credit: 1 set and accepted, 0 not needed, -1 missing,
// refused, blocked or short of credit.
int32_t selectpaycard(const Value& form);

// Tells the cashier, on a sale, of each certificate of the check that the closing redeems in full
// and whose kind asks to be told.
void NotifyRedemptions(const Value& form);

// The fiscal close on one register.

// Registers the check's sales and discount on the register, closes it with the register's
// payments and keeps the check's fiscal data as its transaction 54 and QR text. A refusal that the
// cashier answered by cancelling the check gives true with `mode` 1. `closed_after_lost_link`: the
// register reported that it had closed this check before its link was lost; only the printing is
// finished then.
bool closecheck_closefiscalcheck_бул(const Register& kkm, int32_t& mode, bool closed_after_lost_link,
                                     const Value& form);
bool closecheck_closefiscalcheckex_бул(const Register& kkm, int32_t& mode, bool closed_after_lost_link,
                                       const Value& form);
// Records the fiscal data of a receipt that the register closed while a failure of the close kept
// them from being recorded, reading the receipt's document by its number; nothing when none are
// owed, or when the receipt's number was never read. Raises what the recording raises, and the data
// stay owed then.
void RecordOwedFiscalData(const Register& kkm, const Value& form);
// Keeps the document number that the register is about to use as transaction 54 and commits the
// temporary transactions; false when the register does not give the number.
void writetransbeforeclosecheck(const Register& kkm, bool& result);
// "000123" as "123", "000" as "0".
QString убратьлидирующиенули(const QString& text);
// Ends the marking-code session of register `number` (every register for 0 or less) on the
// registers of format 1.2.
void closesessionregistration(int32_t number, bool after_fiscal_check);
// Spreads the check's tax totals over its positions, so that each carries its share in `налоги`
// and the shares add up to the totals; false when there are no totals.
bool SplitTaxesOverPositions(const Register& kkm, const Value& form);

// The sums over several registers.

// Whether the client's payment is to be spread over the registers: not for a return by number nor
// for a check already closed or paid in part.
bool требуетсяраспределитьсуммыпоккм_бул(const Value& form);

// Whether part of the check is paid: the form says so, or a register's pay row carries a bank
// payment made or awaited. The rows decide even against the form, since spreading the sums again
// or deleting the pay-type transactions of a paid check would charge the card a second time.
bool CheckIsPartlyPaid(const Value& form);
// Empties the pay rows of the initialised registers and spreads the open check's payment over them.
void mapsumonkkm(const Value& form);
// Spreads the pay types `pays` over the pay rows of the registers of `list`, which are to be empty:
// each register that carries part of the check gets a row a pay type, so that its rows add up to its
// receipt's sum; the change stays with the main register's cash. `client_sum` is the sum due; mode 4
// keeps the sums of the payments already made on the workplace's registers and checks that the
// rows add up to the payment. False when no register is in use, when the payment falls short of the
// sum due, or in mode 4 when the sums cannot be kept.
bool domapsumonkkm_бул(Value pays, Value list, Currency client_sum, Value form, int32_t mode);

// The payments of the check.

// Writes, for each register, a temporary transaction a paid pay row (type 40) with its bank,
// certificate and payment-method details (140) and the advances it uses (700, 600); `change` is
// what the check gives back. The services paid in the open check count on the register they were
// taken off.
void dowritepaytypestrans(const Value& form, Currency change);
// Deletes the pay-type transactions of every register of the list.
void dodeletepaytypestrans();
// Writes anew the shares of the payments that fall on each goods line (type 49), one transaction a
// line; `is_return` makes them negative.
void rewritebonustranspayonbuy(const Value& list, const Value& lines, bool is_return);
// The register's bonus transactions by discount scheme: "Increment" a table of КодСхемы, КодСкидки,
// Секция and Сумма, "Paysum" the bonuses paid; empty for an Undefined register.
Value getbonuspaystructurebydiscountschemes(const Value& kkm);
// The register whose sums the service payments of the open check are taken off: that of the
// services' section.
Value ServicePaymentRegister();
// Makes the bank payments still due on the registers that have not closed the check and corrects
// the discount-bonus card and the card of external processing. False: all bank payments of the
// check are cancelled.
bool closecheck_bankpay(const Value& form);
bool dobankpay(Value table, Value form);

// The reversal of the bank payments.

// After a refused registration or close: marks the register, asks the cashier whether to close the
// check (unless запретитьотменуприошибке), and cancels the register's payments where the closing
// rules say so. `closing_flag` becomes 1 when the cashier chose to close; `error_code` 1 when the
// error was only reported, -1 when the chosen close failed.
void cancelonerror(const Register& kkm, int32_t& closing_flag, int32_t& error_code, const Value& form);
// Reverses every payment of the check on the register, prints the slips, and drops the register's
// payment transactions. Nothing for a closed check.
void docancelbankpay(const Register& kkm, const Value& form);
// The same on every register, when алгоритмзакрытиячека is not 0 or `force`.
void docancelallbankpay(const Value& form, bool force);
// Prints the register's waiting slip text and forgets it.
void fr_printbankcheck(const Register& kkm, bool cut);

// Fills the closing's rows of the upward calls, through which the receipt printing reaches
// cancelonerror and docancelbankpay.
void FillClosingCalls();

// Pays the service that the change pays, or drops it from the check when it cannot be paid, and
// takes the services' sums off the pay types and the register of the services' section. False
// when the service would cost more than the change.
bool doservicepayonchange(Currency& change, Currency& service_change, const Value& form);
// A sale's pay rows that a register counts as credit become that register's credit (type 500).
void dowriteadditionaltrans(const Value& form);
// The hook before the check is printed and the video event of its totals; `mode` may change.
bool beforeprintcheque_бул(int32_t& mode, const Value& form);
// Lets the cashier choose the seller of the current line (and its temporary transaction) or of the
// whole check, as the workplace chooses sellers; nothing changes when none is chosen.
void setassistant(const Value& form);
// Before a sale is returned in cash: whether each register's drawer holds its cash part.
bool проверитьсуммуналичныхвккм_бул(const Value& form);
// In the prepayment and credit-repayment modes, each register's amount spread over its lines as
// their sums in the check mode and in the temporary transactions.
void пересчитатьсуммыпорежимучека(const Value& form);
// The register's discount of the check's discount transactions: of the discounts (`kind` 0) or of
// the other kind; types ending in 5 or 7 add, the others take off.
Currency получитьсуммускидкиккм(const Value& kkm, int32_t kind, const Value& form);
// The sum of the register's pay rows that it does not record as payments, at most its check's sum.
Currency получитьсуммуоплатыскидкойккм(const Value& kkm);

// A return by number whose register has a pay row of the bonus processing that answers the
// payment manager's maximum-amount query.
bool требуетсяперерастпределитьсуммыво(const Value& form);
// Gives the bonus pay type what the payment manager allows and spreads the rest of the return over
// the other pay types, the last first. False when the manager's query fails.
bool перераспределитьсуммыво(const Value& form);
// Lowers the certificates of each pay-type row by as much as the row fell below its sold sum.
bool корректироватьсуммыоплатысертификатами(const Value& form);

// The goods picture cache.

// Shows the goods picture of `row` (a check contents row, or Empty) in every field of the form's
// элементыотображениякартинки; the empty picture when the row has none. Nothing at all happens when
// the form has no such field.
void приактивизациистрокитаблицы(const Value& form, const Value& row);
// The picture at `location` for the goods `code`, or the empty picture when it cannot be read. A
// picture on a share ("\\server\...") or at a "/"-style address is copied once into the cache under
// the code's name and opened from there; a local path is opened in place. The extension handler
// may take over or change both arguments, which are the procedure's own.
void получитькартинку(QString location, Value code, Value& picture);
// Sets every element's картинка, in the collection's order.
void установитькартинку(const Value& picture, const Value& elements);
// The folder below the client's temporary files where pictures from shares are kept.
QString получитьпутьвкаталогкэш();
// Empties the cache folder; the folder stays.
void очиститькэшкартинок();

}  // namespace tillon::cashier
