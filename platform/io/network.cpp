#include "platform/io/network.h"

namespace tillon {

QString Endpoint::ToString() const { return host + u':' + QString::number(port); }

ResolveError::~ResolveError() = default;

}  // namespace tillon
