// Reading the platform's parameters and writing its results. Each raises the add-in's exceptions.
#pragma once

#include <string>

#include "platform/automation/native_api.h"

namespace tillon::tcplet::MethodParams {

int32_t int32(native::tVariant* params, long count, long ordinal);
// The text up to its terminating zero, and never past the length that the variant gives.
std::string string(native::tVariant* params, long count, long ordinal);

void setBoolean(native::tVariant* result, bool value);
void setString(native::IMemoryManager& memory, native::tVariant* result, const std::string& text);
void setWString(native::IMemoryManager& memory, native::tVariant* result, const std::string& text);

}  // namespace tillon::tcplet::MethodParams
