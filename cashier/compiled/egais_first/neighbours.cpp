// The writers of the module's second part that are not built yet.
#include "cashier/compiled/egais_first/frame.h"

namespace tillon::cashier {

namespace {

// Common end of the three writers below: it raises instead of returning, and [[noreturn]] lets
// those Value functions close without a return statement.
[[noreturn]] void NotAvailable(QStringView procedure) {
  throw Error(u"The procedure " + procedure.toString() + u" is not available in this build");
}

}  // namespace

// The parameters are unnamed because the body reads none of them: whatever the arguments, empty
// ones included, the call raises with the procedure's own name in the text.
Value егс_сформироватьфайлзапросаакцизныхмарок_вар(const QString&, const Value&, const QString&,
                                                   const QString&, const QString&) {
  NotAvailable(u"егс_сформироватьфайлзапросаакцизныхмарок_вар");
}

Value егс_сформироватьфайлзапросасправок_v2_вар(const QString&, const Value&, const QString&, const QString&,
                                                const QString&, const QString&) {
  NotAvailable(u"егс_сформироватьфайлзапросасправок_v2_вар");
}

Value егс_сформироватьфайлдокументаегаис_вар(const Value&, const QString&, const QString&, const QString&,
                                             const Value&) {
  NotAvailable(u"егс_сформироватьфайлдокументаегаис_вар");
}

}  // namespace tillon::cashier
