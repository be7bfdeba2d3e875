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

bool addbybarcode(const QString&, bool, bool, Currency, const Value&, bool, int32_t) {
  NotBuilt(u"addbybarcode", u"регистрации по штрихкоду");
}

}  // namespace tillon::cashier
