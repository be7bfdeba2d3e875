// One line a procedure whose module is not built yet; its module's own definition replaces it.
#include "cashier/compiled/layout/neighbours.h"

namespace tillon::cashier {
namespace {

[[noreturn]] void NotAvailable(QStringView procedure) {
  throw Error(u"The procedure " + procedure.toString() + u" is not available in this build");
}

}  // namespace

// clang-format off
QString getbarcodewithcs(const QString&) { NotAvailable(u"getbarcodewithcs"); }
bool closecheck(int32_t&, const Value&) { NotAvailable(u"closecheck"); }
bool fr_printbuy_бул(const Value&, const Register&, bool, const QString&, const Value&, const Value&) { NotAvailable(u"fr_printbuy_бул"); }
// clang-format on

}  // namespace tillon::cashier
