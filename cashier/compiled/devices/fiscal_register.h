// The fiscal-register adapter: the procedures through which the component drives a register's
// device processing. The registered methods fnkkm_* reach them, and so do the receipt printing,
// goods registration and check closing.
//
// The first argument is always the register object, an element of the configuration's register
// list. An operation on a register without a processing answers its neutral value; a processing
// that raises is reported to the cashier (message 251) and gives the operation's failure value, so
// no processing error reaches the caller. A non-fiscal register ("UnfiscalEx." and the extension of
// processings) hands most operations to the register that prints for it; one whose printers lead
// back to itself gives the failure value.
//
// Arguments named `..._out` are the caller's variables, which the processing may change. All run on
// 1C's calling thread.
#pragma once

#include "cashier/compiled/devices/device_processing.h"

namespace tillon::cashier {

// Lifecycle and parameters.

// The processing for the settings dialog (number 0) or a register; Empty when there is none.
Value getkkmform(const Value& key, const Value& number);
bool is_kkm_unfiscalex_бул(const Register& kkm);
// The processing's settings dialog; `settings` gets the text it leaves when it answers true.
bool kkm_settings_бул(const QString& file_name, int32_t number, QString& settings);
// A new register object in `list` (Null: the common list) for row `row_number` (from 1) of `table`
// (Null: the common settings table), or Empty when its processing could not be made ready.
Value kkm_init(int32_t row_number, const Value& list, const Value& table);
// Deinitialises the register at `position` (from 1) of `list` and answers it; it stays in the list.
Value kkm_done(int32_t position, const Value& list);
bool kkm_isinited_бул(const Register& kkm);
bool kkm_isready_бул(const Register& kkm, bool flag);
bool kkm_getboolparam_бул(const Register& kkm, const QString& name, bool default_value);
int32_t kkm_getintparam_инт(const Register& kkm, const QString& name, int32_t default_value);
Value kkm_getparam(const Register& kkm, const QString& name);
void kkm_setparam(const Register& kkm, const QString& name, const Value& value);
void kkm_resetparam(const Register& kkm);
// Prints a print array; an Undefined block prints nothing and succeeds.
bool kkm_printstringblock_бул(const Register& kkm, const Value& block);
// The processing's error text; with `show`, also shown (message 31).
QString kkm_geterrortext_стр(const Register& kkm, bool show);
DateTime kkm_getdate_дат(const Register& kkm);
bool kkm_setdate_бул(const Register& kkm, DateTime date);
bool kkm_connect_бул(const Register& kkm, bool show);
bool kkm_disconnect_бул(const Register& kkm, bool show);

// Checks and shifts.

bool kkm_beginprint_бул(const Register& kkm, bool fiscal, int32_t check_type);
bool kkm_finishprint_бул(const Register& kkm, bool flag);
bool kkm_opencheck_бул(const Register& kkm);
// With additional data holding КоличествоИзУпаковки, price × quantity goes as the price of one.
bool kkm_registersale_бул(const Register& kkm, const Value& block, Currency price, Currency quantity,
                          int32_t section, const Value& taxes, int32_t& error_code_out,
                          const Value& additional_data);
bool kkm_discountoncheck_бул(const Register& kkm, Currency sum, const Value& block, const Value& taxes,
                             bool show);
bool kkm_discountonbuy_бул(const Register& kkm, Currency sum, const Value& taxes, const Value& block);
bool kkm_stornodiscountonbuy_бул(const Register& kkm, Currency sum, const Value& value1, const Value& value2);
bool kkm_storno_бул(const Register& kkm, const Value& block, Currency price, Currency quantity,
                    int32_t section, const Value& taxes, bool show);
// Closes the check and adds a fiscal check to the register's accumulated figures. `payments` is a
// value table of видоплатывккм (1 is cash) and сумма; cash beyond the check sum is change.
bool kkm_closecheck_бул(const Register& kkm, Currency check_sum, const Value& payments, bool flag,
                        DateTime date, int32_t& error_code_out);
bool kkm_cancelcheck_бул(const Register& kkm);
bool kkm_correctioncheck_бул(const Register& kkm, const Value& data);
Value kkm_correctioncheck_1_2(const Register& kkm, const Value& data);
Currency kkm_getcashindrawer_дрб(const Register& kkm, bool show);
bool kkm_opendrawer_бул(const Register& kkm);
// Above 0 a cash income, otherwise a payout; with `flag` the figures stay as they are.
bool kkm_cashincome_бул(const Register& kkm, Currency sum, bool flag, bool show);
// The reports' arguments after the flag, as the processing reads and answers them.
struct ReportArguments {
  Value value;
  int32_t integer1 = 0;
  int32_t integer2 = 0;
  Currency sum1;
  Currency sum2;
};
bool kkm_xreport_бул(const Register& kkm, bool flag, ReportArguments& report);
// With a false flag, a successful Z report starts the figures of the next shift.
bool kkm_zreport_бул(const Register& kkm, bool flag, ReportArguments& report);
bool kkm_calculationstatereport_бул(const Register& kkm);
bool kkm_opensession_бул(const Register& kkm, Value& shift_parameters);
bool kkm_sessionisclosed_бул(const Register& kkm);
int32_t kkm_getchecknumber_инт(const Register& kkm, int32_t number);
Value kkm_gettax(const Register& kkm);
bool kkm_setsno_бул(const Register& kkm, int32_t tax_system);
// `error_flag_out` is 1 when the processing call failed, else 0.
Value kkm_geteklzparam(const Register& kkm, int32_t number, const Value& value, Value& error_flag_out);
void kkm_beep(const Register& kkm);
// Before a check is printed: sets `refusal_out` to false and answers true.
bool mainmodule_beforeprintcheck_бул(const Register& kkm, bool& refusal_out);

// Documents, the fiscal drive and marking codes.

int32_t kkm_getdocumentstatus_инт(const Register& kkm);
int32_t kkm_getdocumentnumber_инт(const Register& kkm, int32_t number);
int32_t kkm_getfiscaldoc_инт(const Register& kkm, int32_t number);
// The same for the check's close, where a read that raises must not pass for success: -1 then.
int32_t ReadFiscalDocument(const Register& kkm, int32_t number);
// The number printed as the check number.
int32_t kkm_getreceiptnumber_инт(const Register& kkm, int32_t number);
bool kkm_getstatusofd_бул(const Register& kkm, const Value& x1, Value& x2_out, Value& x3_out, Value& x4_out);
bool kkm_exportfn_бул(const Register& kkm, const Value& parameters);
QString getarchivefnfilename(const Register& kkm, int32_t first, int32_t last);
Value fngetfiscalizationinfo(const Register& kkm, int32_t& error_code_out);
bool fnbuildreregistrationreport_бул(const Register& kkm, const Value& data, bool show);
Value kkm_getdriverinfo(const Register& kkm);
bool kkm_opensessionregistrationmc(const Register& kkm);
bool kkm_closesessionregistrationmc(const Register& kkm, bool flag);
Value kkm_checkmarkingcodeinkkm(const Register& kkm, const Value& x1, const Value& x2, const Value& x3,
                                const Value& x4, const Value& x5, const Value& x6, const Value& x7);
bool kkm_setmarkingcodeprocessingresult(const Register& kkm, const Value& data);
bool kkm_reboot(const Register& kkm);

// The receipt-tape print mode ("РежимПечатиНаЧековойЛенте") of every initialised register: set to
// `mode` unless it is Empty; the first register's previous mode is the answer (Empty with none).
Value setprintmode(const Value& mode);
// The same with the mode that the setting отключениепечати_фискальныеотчеты gives the report kind
// ("X", "Z", "OpenSession" or another); a setting outside 0 to 5 changes nothing and answers Empty.
Value setprintmode_fiscalreports(const QString& report);

}  // namespace tillon::cashier
