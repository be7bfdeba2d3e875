// The receipt procedures: a check's lines, discounts, taxes and payments turned into print arrays
// and put on a fiscal register; a refusal of the register is handed to the closing's reversal of
// the bank payments (closing.h). Goods registration, check closing and the configuration (through
// registered methods) call them.
//
// Every argument named `form` is the registration form that holds the open check, `kkm` a register
// object of the configuration's register list and `model` the receipt template. Arguments passed as
// references are the caller's variables and are changed where the procedure says so. Errors raised
// by the configuration travel on to the caller; the register's own refusals are reported by the
// fiscal-register adapter and give false. All run on 1C's calling thread and may be re-entered: a
// refused sale asks the cashier and may close the check from inside the printing.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// Check printing.

// Numbers the check and gives it its barcode when it has no number yet, then prints the filled
// "top_block".
bool fr_printheader_бул(const Register& kkm, const QString& model, const Value& form);
// Starts the check on the register when it has not started (header, opening), prints the goods line
// and, when every line is registered on its own, registers it. `buy_block` is the line's print
// array if the caller built it (Empty or Null: built here).
bool _fr_printbuy_бул(const Value& line, const Register& kkm, bool non_fiscal, const QString& model,
                      const Value& form, const Value& buy_block);
// The same; a failure cancels the register's bank payments when алгоритмзакрытиячека is not 0.
bool fr_printbuy_бул(const Value& line, const Register& kkm, bool non_fiscal, const QString& model,
                     const Value& form, const Value& buy_block);
// Registers one sale; a refusal runs the closing's cancelonerror.
bool fr_registersale_бул(const Value& block, const Register& kkm, Currency price, Currency quantity,
                         int32_t section, const Value& taxes, int32_t& error_code, const Value& form,
                         const Value& additional_data);
// Closes the check; a refusal runs the closing's cancelonerror without asking the cashier.
bool fr_closecheck_бул(const Register& kkm, Currency sum, const Value& payments, bool flag,
                       int32_t& error_code, const Value& form);
// Cancels (mode 1) or defers (mode 2) the check in the form and cancels it on the register.
void fr_cancelcheck(const Register& kkm, int32_t mode, const Value& form);

// Plain text.

// Prints an easy string on the register, cut at code 1 into slips; false after the first failed one.
bool fr_printeasystrings_бул(const Register& kkm, const QString& text, bool cut);

// Blocks.

Value getheadercheckblock(const Register& kkm, Currency& check_discount, Currency& pay_discount,
                          const QString& model, const Value& form);
Value getbottomcheckblock(const Register& kkm, Currency& check_discount, Currency& pay_discount,
                          const QString& model, const Value& form);
Value getcashincomeblock(const QString& text, Currency sum, bool training);
Value getreportblock(const QString& text, const Value& data, bool training);

// Discounts and bonuses. `total` gets the discount: discounts add, markups subtract.

QString _getdiscount_стр(const Register& kkm, const QString& block_name, int32_t line_number, Currency& total,
                         int32_t mode, const QString& model, const Value& form, const Value& discount_table,
                         const Value& composition_quantity, const Value& ofd_row);
QString getdiscountoncheck_стр(const Register& kkm, Currency& total, const QString& model, const Value& form);
QString getbonusoncheck_стр(const Register& kkm, const QString& model, const Value& form);
QString getbonusonbuy_стр(const Register& kkm, const Value& line, const QString& model, const Value& form);
QString getbonusonbuyofd_стр(const Register& kkm, const Value& line, const Value& ofd_row,
                             const QString& model, const Value& form);
QString getbonusonbuyall_стр(const Register& kkm, const QString& model, const Value& form);
QString getdiscountonbuy_стр(const Register& kkm, const Value& line, Currency& total, const QString& model,
                             const Value& form);
QString getdiscountonbuyofd_стр(const Register& kkm, const Value& line, const Value& ofd_row, Currency& total,
                                const QString& model, const Value& form);
// The part of `amount` that falls on one fiscal-data row of a line, by the rows' rounded amounts;
// the first row takes what rounding leaves. A line whose rows are all worth 0 puts it all on its
// first row.
Currency распределитьсуммунарегистрацию(Currency amount, const Register& kkm, const Value& ofd_row);
// The "bonuses" block for the register's payments; `paid_outside` gets the sum of the payments that
// the register does not take as payments, at most what is left of the check.
QString getdiscountpay_стр(const Register& kkm, Currency& paid_outside, const QString& model,
                           const Value& form);

// Taxes. A tax table has the columns КодНалога, КодНалоговойГруппы, Ставка, НалогВККМ, Сумма,
// СуммаНалога, РасчетнаяСтавкаНДС.

// The tax included in `amount` at `rate` percent, rounded by the configuration to two decimals.
Currency calculatetaxsum(Currency amount, const Value& rate);
void lcopytable(const Value& target, const Value& group, Currency amount, Currency discount,
                const Value& section);
void calculatetaxes(const Register& kkm, const Value& form);
// Rebuilds the form's налогивчеке for every register.
void gettaxesbysection(const Value& form);
Value gettaxesstruct();
// Empty when the line has no tax group or no tax.
Value gettaxesonbuy(const Value& line);
Value gettaxesdiscount(const Register& kkm, const Value& form);
QString gettaxesoncheck_стр(const Register& kkm, const QString& model, const Value& form);
QString gettaxesonbuy_стр(const Value& line, const QString& model, const Register& kkm, const Value& form,
                          const Value& registration_data);
QString getpaysertificates_стр(const Register& kkm, const QString& model, const Value& form);

// Payments of the check as the register and the receipts see them.

// The pay types of a register as the close hands them to it: ВидОплатыВККМ and Сумма, one row a
// register payment number. Raises, naming it, when a pay type is missing from the check's cache
// of pay types, since its number in the register is then unknown.
Value getpaystructure(const Value& pay_rows, const Value& form);
// The refusal naming the first pay row whose pay type the cache lacks; nothing when all are known.
std::optional<QString> UncachedPayType(const Value& pay_rows, const Value& form);
// The bonuses of the open check on the register: Increment (earned) and PaySum (paid).
Value getbonuspaystructure(const Register& kkm);
// How much the register's part of the check changes the credit of the pay card.
Currency getpaycardchanges(const Value& form, const Register& kkm);

}  // namespace tillon::cashier
