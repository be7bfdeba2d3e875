#include "platform/automation/connection_points.h"

namespace tillon {

ConnectionPoints::~ConnectionPoints() = default;

}  // namespace tillon
