#include "cashier/compiled/goods/neighbours.h"

namespace tillon::cashier {
namespace {

[[noreturn]] void NotBuilt(QStringView procedure, QStringView module) {
  throw Error(u"Процедура " + procedure.toString() + u" недоступна: модуль " + module.toString() +
              u" не собран");
}

}  // namespace

// No video processing is loaded while the adapter is missing, and an event without one makes no call.
void vc_addbuy(const Value&, const Value&, const Value&, const Value&, const Value&, const Value&) {}
void vc_opencheck(const Value&, const Value&, const Value&, const Value&, const Value&) {}
void vc_printbuy(const Value&, const Value&, const Value&) {}
void vc_printdiscountonbuy(const Value&, const Value&, const Value&) {}
void vc_editquantofbuy(const Value&, const Value&) {}
void vc_editpriceofbuy(const Value&, const Value&) {}

Value запроситьценутовара(Value&, const Value&) { NotBuilt(u"запроситьценутовара", u"закрытия чека"); }

Currency получитьсуммупосекции(const Value&, const Value&, const Value&) {
  NotBuilt(u"получитьсуммупосекции", u"закрытия чека");
}

bool addbybarcode(const QString&, bool, bool, Currency, const Value&, bool, int32_t) {
  NotBuilt(u"addbybarcode", u"регистрации по штрихкоду");
}

}  // namespace tillon::cashier
