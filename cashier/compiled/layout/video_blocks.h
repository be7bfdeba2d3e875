// The receipt as the video-control processing of version 0 receives it: the blocks of the check
// laid out from the processing's own template, for the register on which the same check prints.
// For a processing of any other version, or none, they do nothing and ask nothing of 1C.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

void vc_printheader(const Register& kkm, const Value& form);
// The header first for the check's first line.
void vc_printbuy(const Register& kkm, const Value& line, const Value& form);
void vc_printdiscountonbuy(const Register& kkm, const Value& line, const Value& form);
void vc_printbottomcheckblock(const Register& kkm, const Value& form);

}  // namespace tillon::cashier
