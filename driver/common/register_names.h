// The names of the device's cash registers (0 to 255 and 4096 to 4426) and operation registers
// (0 to 255), in the interface language. A number without a register is "Описание недоступно".
#pragma once

#include <QString>
#include <cstdint>

namespace tillon::driver {

// `cap_fn`: the model works with a fiscal drive, which leaves some registers unused or uses them
// otherwise.
QString GetCashRegisterName(int32_t number, bool cap_fn);
QString GetOperRegisterName(int32_t number, bool cap_fn);

}  // namespace tillon::driver
