// The barcode scanner adapter: setting up, starting and querying the configuration's scanner
// processings. A scanner processing is addressed by the scanner's номер; the scanned codes do not
// pass through here. A processing that raises is reported to the cashier and gives the failure
// value.
#pragma once

#include "cashier/compiled/devices/device_processing.h"

namespace tillon::cashier {

Value getscannerform(const Value& key, const Value& number);
bool scanner_settings_бул(const QString& file_name, QString& settings);
Value scanner_init(int32_t row_number, const Value& list, const Value& table);
Value scanner_done(int32_t position, const Value& list);
QString scanner_geterrortext_стр(const Register& scanner, bool show);
bool scanner_connect_бул(const Register& scanner, bool show);
bool scanner_disconnect_бул(const Register& scanner, bool show);
// `name_out` gets the name as the processing left it.
Value scanner_getparam(const Register& scanner, QString& name_out);
void scanner_setparam(const Register& scanner, const QString& name, const Value& value);
Value scanner_getdriverinfo(const Register& scanner);
// The text that reports a failed call of `method` on scanner `number`.
QString получитьописаниеошибкиисполнения(const Value& number, const Value& method, const Value& description);

}  // namespace tillon::cashier
