// The register's tax settings planned by date, kept by the configuration as one JSON text, and
// applied just before a shift is opened.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// The plan that applies to register `number` at `moment`: a structure of beginDate (01.01.0001 when
// none applies), ts, notax (set only when the plan has it: 1 or 0) and reregistration.
Value getparamsbydate(int32_t number, DateTime moment);
// The tax system of that plan; 0 when none applies.
int32_t gettaxsystembydate_инт(int32_t number, DateTime moment);
// Puts each key of `values` into the plan of register `number` dated exactly `moment`, and writes
// the document back.
void changeparamsbydate(int32_t number, const Value& values, DateTime moment);
// Applies the plan due at `moment`: the VAT switch, and a re-registration of the fiscal drive when
// the plan asks for a tax system that the drive lacks. False, with the reason in `error_text`, when
// a due change failed.
bool changekkmparamsbydate_бул(const Register& kkm, QString& error_text, DateTime moment);
// Whether the shift may be opened: the configuration's hook decides when it refuses, else the due
// plan is applied and, when that failed, the cashier is asked.
Value beforeopensession(Value& kkm);

}  // namespace tillon::cashier
