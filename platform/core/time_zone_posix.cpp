#include <time.h>

#include "platform/core/time_zone.h"

namespace tillon {

std::chrono::seconds ZoneOffsetAt(std::chrono::system_clock::time_point moment) {
  const time_t seconds = std::chrono::system_clock::to_time_t(moment);
  tm local{};
  localtime_r(&seconds, &local);
  return std::chrono::seconds(local.tm_gmtoff);
}

}  // namespace tillon
