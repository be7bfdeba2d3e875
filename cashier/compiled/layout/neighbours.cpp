// One line a procedure whose module is not built yet; its module's own definition replaces it.
#include "cashier/compiled/layout/neighbours.h"

namespace tillon::cashier {
namespace {

[[noreturn]] void NotAvailable(QStringView procedure) {
  throw Error(u"The procedure " + procedure.toString() + u" is not available in this build");
}

}  // namespace

// clang-format off
bool closecheck(int32_t&, const Value&) { NotAvailable(u"closecheck"); }
// clang-format on

}  // namespace tillon::cashier
