/*
 * Forwards four cashier procedures through one table of function pointers that is filled at run
 * time. The table is a function-local static, so it is built on first use, whichever library asks
 * for it first.
 */
#include "cashier/runtime/upward_calls.h"

#include "platform/core/error.h"

namespace tillon::cashier {
namespace {

template <class Row>
Row Filled(Row row, QStringView name) {
  // Tested on each call, so a row filled late still works; the name serves the message alone.
  if (row == nullptr) throw Error(u"Процедура " + name.toString() + u" не подключена");
  return row;
}

}  // namespace

UpwardCalls& Upward() {
  static UpwardCalls calls;
  return calls;
}

void CancelOnError(const Register& kkm, int32_t& closing_flag, int32_t& error_code, const Value& form) {
  Filled(Upward().cancelonerror, u"cancelonerror")(kkm, closing_flag, error_code, form);
}

void CancelBankPayments(const Register& kkm, const Value& form) {
  Filled(Upward().docancelbankpay, u"docancelbankpay")(kkm, form);
}

bool Storno(const Value& line, const Value& form, bool check_right) {
  return Filled(Upward().storno, u"storno")(line, form, check_right);
}

bool ReturnOneCheckByNumber(const Value& form, Value& first, Value& last, int32_t number, Value& pos) {
  return Filled(Upward().returnonecheckbynumber, u"returnonecheckbynumber")(form, first, last, number, pos);
}

}  // namespace tillon::cashier
