// Texts between the add-in (UTF-8) and the platform (UTF-16 blocks of its memory manager).
#pragma once

#include <string>
#include <string_view>

#include "platform/automation/native_api.h"

namespace tillon::tcplet {

// Both raise std::range_error("bad conversion") on input that is not well formed.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

namespace Strings1C {

// A block of 2 × n + 2 bytes holding the n units of `text` and a zero unit, which belongs to the
// platform. `length`, when given, receives n. Raises InvalidStateEx when the block is refused.
native::WChar* allocateExportWStr(native::IMemoryManager& memory, std::string_view text,
                                  uint32_t* length = nullptr);
// A block of n + 1 bytes holding the bytes of `text` unchanged and a zero byte.
char* allocateExportStr(native::IMemoryManager& memory, std::string_view text);

}  // namespace Strings1C
}  // namespace tillon::tcplet
