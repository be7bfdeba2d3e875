// The machine's time zone, for the system clock. Everything else asks clock.h.
#pragma once

#include <chrono>

namespace tillon {

// Local time less UTC at `moment`.
std::chrono::seconds ZoneOffsetAt(std::chrono::system_clock::time_point moment);

}  // namespace tillon
