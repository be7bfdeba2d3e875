// One line a procedure whose module is not built yet; its module's own definition replaces it.
#include "cashier/compiled/layout/neighbours.h"

namespace tillon::cashier {
namespace {

[[noreturn]] void NotAvailable(QStringView procedure) {
  throw Error(u"The procedure " + procedure.toString() + u" is not available in this build");
}

}  // namespace

// clang-format off
Value replacetegsintopbottmblocks(const QString&, const Register&, Currency&, Currency&, const QString&, const Value&) { NotAvailable(u"replacetegsintopbottmblocks"); }
Value getbuyblock(const Value&, const Register&, const QString&, const Value&) { NotAvailable(u"getbuyblock"); }
Value getbuyblockofd(const Value&, const Value&, const Register&, const QString&, const Value&) { NotAvailable(u"getbuyblockofd"); }
Value getadditionaldata_вар(const Value&, const Register&, const Value&) { NotAvailable(u"getadditionaldata_вар"); }
bool closecheck(int32_t&, const Value&) { NotAvailable(u"closecheck"); }
// clang-format on

}  // namespace tillon::cashier
