// The order in which a device search tries the baud-rate indices: the most likely speeds first.
#pragma once

#include <array>
#include <cstdint>

namespace tillon::driver {

// 115200, 4800, 19200, 9600, 38400, 57600, 230400, 460800, 921600 and 2400 baud.
inline constexpr std::array<int32_t, 10> kSearchBaudRates = {6, 1, 3, 2, 4, 5, 7, 8, 9, 0};

// The baud rate of an index 0 to 9; 0 for any other.
inline int32_t BaudRateOfIndex(int32_t index) {
  static constexpr int32_t kRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
  return index >= 0 && index < 10 ? kRates[index] : 0;
}

}  // namespace tillon::driver
