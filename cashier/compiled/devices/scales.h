// The scales adapter: the configuration's scales processing driven for weighing at the cash desk.
// The scales object is an element of the configuration's scales list; the operations write its
// текстошибки, and the weight reading its весполучен, масса and признактары. A processing that
// raises is reported to the cashier (message 336) and gives the failure value.
#pragma once

#include "cashier/compiled/devices/device_processing.h"

namespace tillon::cashier {

Value getscaleform(const Value& key, const Value& number);
bool scale_settings_бул(const QString& file_name, int32_t number, QString& settings);
Value scale_init(int32_t row_number, const Value& list, const Value& table);
Value scale_done(int32_t position, const Value& list);
QString scale_geterrortext_стр(const Register& scales, bool show);
bool scale_connect_бул(const Register& scales, bool show);
bool scale_disconnect_бул(const Register& scales, bool show);
// `name_out` gets the name as the processing left it.
Value scale_getparam(const Register& scales, QString& name_out);
void scale_setparam(const Register& scales, const QString& name, const Value& value);
void scale_beforeoperation(const Register& scales, const QString& text);
void scale_afteroperation(const Register& scales, const QString& text);
bool scale_checkstable(const Register& scales);
bool scale_setzero(const Register& scales);
bool scale_settare(const Register& scales);
// One reading; the configuration repeats it every second while обрабатыватьежесекундно holds.
bool scale_readweight(const Register& scales, bool show);

}  // namespace tillon::cashier
