// Views of the logical devices' working properties for the member table: each reads or writes the
// field of the same name in the engine's device list, without checks.
#pragma once

#include <type_traits>

#include "driver/engine/fiscal_printer.h"

namespace tillon::driver::views {

template <auto kField>
using LDFieldType = std::remove_cvref_t<decltype(std::declval<TLogicDeviceData&>().*kField)>;

template <auto kField>
LDFieldType<kField> LDGet(TFiscalPrinter& engine) {
  return engine.GetDevices().LD.*kField;
}

template <auto kField>
void LDSet(TFiscalPrinter& engine, LDFieldType<kField> value) {
  engine.GetDevices().LD.*kField = std::move(value);
}

inline int32_t LDIndexGet(TFiscalPrinter& engine) { return engine.GetDevices().LDIndex; }
inline void LDIndexSet(TFiscalPrinter& engine, int32_t value) { engine.GetDevices().LDIndex = value; }
inline int32_t LDCountGet(TFiscalPrinter& engine) { return engine.GetDevices().Count(); }

}  // namespace tillon::driver::views
