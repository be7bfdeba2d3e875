#include "cashier/compiled/goods/neighbours.h"

namespace tillon::cashier {
namespace {

[[noreturn]] void NotBuilt(QStringView procedure, QStringView module) {
  throw Error(u"Процедура " + procedure.toString() + u" недоступна: модуль " + module.toString() +
              u" не собран");
}

}  // namespace

bool fr_printbuy_бул(const Value&, const Value&, const Value&, const QString&, const Value&, const Value&) {
  NotBuilt(u"fr_printbuy_бул", u"печати чека");
}

QString getdiscountonbuy_стр(const Value&, const Value&, Currency&, const QString&, const Value&) {
  NotBuilt(u"getdiscountonbuy_стр", u"печати чека");
}

Value convertkkmstringtoptintarray(const QString&) {
  NotBuilt(u"convertkkmstringtoptintarray", u"печати чека");
}

bool fr_printeasystrings_бул(const Value&, const QString&, bool) {
  NotBuilt(u"fr_printeasystrings_бул", u"печати чека");
}

// No video processing is loaded while the adapter is missing, and an event without one makes no call.
void vc_addbuy(const Value&, const Value&, const Value&, const Value&, const Value&, const Value&) {}
void vc_opencheck(const Value&, const Value&, const Value&, const Value&, const Value&) {}
void vc_printbuy(const Value&, const Value&, const Value&) {}
void vc_printdiscountonbuy(const Value&, const Value&, const Value&) {}
void vc_editquantofbuy(const Value&, const Value&) {}
void vc_editpriceofbuy(const Value&, const Value&) {}
void vc_discountcard(const Value&, const Value&, const Value&) {}

Value запроситьценутовара(Value&, const Value&) { NotBuilt(u"запроситьценутовара", u"закрытия чека"); }

Currency получитьсуммупосекции(const Value&, const Value&, const Value&) {
  NotBuilt(u"получитьсуммупосекции", u"закрытия чека");
}

Value storno(const Value&, const Value&, bool) { NotBuilt(u"storno", u"закрытия чека"); }

void addcheckbybarcode(const Value&, const Value&) { NotBuilt(u"addcheckbybarcode", u"действий над чеком"); }

}  // namespace tillon::cashier
