/*
 * Keeps the one connection to 1C in a function-local static, built empty on first use; while it
 * holds no object, Connection and AppDispatch throw.
 */
#include "cashier/runtime/value.h"

namespace tillon::cashier {
namespace {

Value& ConnectionVariable() {
  static Value connection;
  return connection;
}

}  // namespace

void SetConnection(const Value& connection) { ConnectionVariable() = connection; }

const Value& Connection() {
  const Value& connection = ConnectionVariable();
  if (!connection.IsObject()) throw Error(u"The cashier component is not attached to 1C");
  return connection;
}

Value AppDispatch() { return Connection().Get(u"AppDispatch"); }

}  // namespace tillon::cashier
