// Any bytes as a fiscal document in TLV form: reading and showing it must never read past it.
#include <cstddef>
#include <cstdint>

#include "driver/model/tlv_parser.h"
#include "platform/core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::driver;
  static TTLVParser parser;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // A value that does not read raises its error; that is all a bad document may do.
  try {
    parser.Parse(bytes);
  } catch (const Error&) {
  }
  try {
    (void)parser.ItemsToText(parser.Items(), QString());
  } catch (const Error&) {
  }
  try {
    (void)parser.ParseTLV(bytes);
  } catch (const Error&) {
  }
  return 0;
}
