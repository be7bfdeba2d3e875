#include "cashier/compiled/goods/neighbours.h"

namespace tillon::cashier {
namespace {

[[noreturn]] void NotBuilt(QStringView procedure, QStringView module) {
  throw Error(u"Процедура " + procedure.toString() + u" недоступна: модуль " + module.toString() +
              u" не собран");
}

}  // namespace

Value getchecktransactionsbyonetrans(const Value&) {
  NotBuilt(u"getchecktransactionsbyonetrans", u"транзакций чека");
}

void prepaymentshipment(const QString&, const Value&) { NotBuilt(u"prepaymentshipment", u"предоплат"); }

void loanpayment(const QString&, const Value&) { NotBuilt(u"loanpayment", u"кредитов"); }

}  // namespace tillon::cashier
