// Any bytes as what the TCP/IP scanner terminal sends on one connection. Each packet cut out of
// them starts with STX, ends with EOT and parses as an answer and as a request, and the packets
// are the same whether the bytes come at once or one by one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devices/scanners/core/tcp_scanner.h"

namespace {

using namespace tillon::scanners;

void Check(const QByteArray& packet) {
  if (packet.size() < 11 || packet.front() != '\x02' || packet.back() != '\x04') std::abort();
  TKorvelPacket answer, request;
  if (!answer.ParsePacket(packet, true) || !request.ParsePacket(packet, false)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::vector<QByteArray> at_once, one_by_one;
  QByteArray received = bytes;
  while (const std::optional<QByteArray> packet = TakeKorvelPacket(received)) at_once.push_back(*packet);
  received.clear();
  for (const char byte : bytes) {
    received += byte;
    while (const std::optional<QByteArray> packet = TakeKorvelPacket(received)) one_by_one.push_back(*packet);
  }
  for (const QByteArray& packet : at_once) Check(packet);
  if (at_once != one_by_one) std::abort();
  TKorvelPacket any;
  (void)any.ParsePacket(bytes, data != nullptr && size > 0 && (data[0] & 1));
  return 0;
}
