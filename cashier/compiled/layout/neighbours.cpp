// One line a procedure whose module is not built yet; its module's own definition replaces it.
#include "cashier/compiled/layout/neighbours.h"

namespace tillon::cashier {
namespace {

[[noreturn, maybe_unused]] void NotAvailable(QStringView procedure) {
  throw Error(u"The procedure " + procedure.toString() + u" is not available in this build");
}

}  // namespace

// clang-format off
// clang-format on

}  // namespace tillon::cashier
