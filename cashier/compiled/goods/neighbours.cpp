#include "cashier/compiled/goods/neighbours.h"

namespace tillon::cashier {
namespace {

[[noreturn]] void NotBuilt(QStringView procedure, QStringView module) {
  throw Error(u"Процедура " + procedure.toString() + u" недоступна: модуль " + module.toString() +
              u" не собран");
}

}  // namespace

Value запроситьценутовара(Value&, const Value&) { NotBuilt(u"запроситьценутовара", u"закрытия чека"); }

Currency получитьсуммупосекции(const Value&, const Value&, const Value&) {
  NotBuilt(u"получитьсуммупосекции", u"закрытия чека");
}

Value storno(const Value&, const Value&, bool) { NotBuilt(u"storno", u"закрытия чека"); }

void addcheckbybarcode(const Value&, const Value&) { NotBuilt(u"addcheckbybarcode", u"действий над чеком"); }

}  // namespace tillon::cashier
