/*
 * Moves values between the platform's variants and C++ types. Both readers go through Param, which
 * checks the array, the index and the type before it gives out the variant, and the writers refuse
 * a null result before they touch it. Text results are blocks of the platform's memory manager,
 * and nothing here frees them.
 */
#include "addins/tcp/method_params.h"

#include "addins/tcp/errors.h"
#include "addins/tcp/strings_1c.h"

namespace tillon::tcplet::MethodParams {
namespace {

// The type must match exactly; nothing is converted. With paramsCount 2, ordinal 2 already raises
// InvalidParamIndexEx. `where` is the reader's own location, so the error points there and not at
// this helper.
native::tVariant& Param(native::tVariant* params, long paramsCount, long ordinal, uint16_t type,
                        const char* type_check, const std::source_location& where) {
  RequireNonZero(params, "params", where);
  if (!(ordinal >= 0 && ordinal < paramsCount)) {
    Throw<InvalidParamIndexEx>("actualOrdinal=" + std::to_string(ordinal),
                               "ordinal >= 0 && ordinal < paramsCount", where);
  }
  native::tVariant* tv = &params[ordinal];
  if (tv->vt != type)
    Throw<InvalidParamTypeEx>("actualParamType=" + std::to_string(tv->vt), type_check, where);
  return *tv;
}

}  // namespace

int32_t int32(native::tVariant* params, long count, long ordinal) {
  return Param(params, count, ordinal, native::VTYPE_I4, "tv->vt == VTYPE_I4",
               std::source_location::current())
      .lVal;
}

std::string string(native::tVariant* params, long count, long ordinal) {
  const native::tVariant& tv = Param(params, count, ordinal, native::VTYPE_PWSTR, "tv->vt == VTYPE_PWSTR",
                                     std::source_location::current());
  // A null text pointer reads as an empty text, not as an error.
  if (!tv.pwstrVal) return {};
  size_t length = 0;
  while (length < tv.wstrLen && tv.pwstrVal[length] != 0) ++length;
  return Utf16ToUtf8(std::u16string_view(tv.pwstrVal, length));
}

void setBoolean(native::tVariant* result, bool value) {
  native::tVariant* params = result;
  RequireNonZero(params, "params");
  result->vt = native::VTYPE_BOOL;
  result->bVal = value;
}

void setString(native::IMemoryManager& memory, native::tVariant* result, const std::string& text) {
  native::tVariant* params = result;
  RequireNonZero(params, "params");
  // Allocated before vt is set: if this raises, the variant keeps its old type and does not pass
  // for a string.
  result->pstrVal = Strings1C::allocateExportStr(memory, text);
  result->strLen = static_cast<uint32_t>(text.size());
  result->vt = native::VTYPE_PSTR;
}

void setWString(native::IMemoryManager& memory, native::tVariant* result, const std::string& text) {
  native::tVariant* params = result;
  RequireNonZero(params, "params");
  uint32_t length = 0;
  result->pwstrVal = Strings1C::allocateExportWStr(memory, text, &length);
  // Counts UTF-16 units without the terminating zero: U+1F600 takes 4 bytes in `text` but counts
  // as 2 here.
  result->wstrLen = length;
  result->vt = native::VTYPE_PWSTR;
}

}  // namespace tillon::tcplet::MethodParams
