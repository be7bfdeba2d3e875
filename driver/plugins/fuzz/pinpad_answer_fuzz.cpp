// Any bytes as the network pin pad's answers over loopback TCP, through a whole card operation: a
// pin pad on a thread of its own answers each request with the next piece of the input (a length
// byte, then that many bytes as they go on the wire) and hangs up once the input is spent. The
// first byte chooses a payment or a refund. Nothing may crash, hang or read past what came.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>

#include "driver/plugins/pinpad_lurvik.h"
#include "platform/core/bytes.h"
#include "platform/io/tcp.h"

namespace tillon::driver {
namespace {

void Serve(TcpListener& listener, QByteArrayView input) {
  const std::unique_ptr<TcpSocket> socket = listener.Accept(Deadline::After(Milliseconds(2000)));
  if (!socket) return;
  socket->SetNoDelay(true);
  try {
    qsizetype at = 0;
    while (at < input.size()) {
      // A driver that waits for the rest of a short answer sends nothing more: its own time-out
      // ends the wait, so this one is longer.
      const QByteArray head = socket->ReadExactly(2, Deadline::After(Milliseconds(100)));
      (void)socket->ReadExactly(static_cast<qsizetype>(ReadLittleEndian(head, 0, 2)),
                                Deadline::After(Milliseconds(100)));
      const auto length = std::min<qsizetype>(static_cast<uint8_t>(input[at]), input.size() - at - 1);
      socket->Write(input.sliced(at + 1, length));
      at += 1 + length;
    }
    socket->FinishWriting();
    // Until the driver hangs up, so that nothing it has not read is lost.
    for (;;) (void)socket->ReadSome(4096, Deadline::After(Milliseconds(100)));
  } catch (const std::exception&) {
  }
}

}  // namespace
}  // namespace tillon::driver

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::driver;
  if (size == 0) return 0;
  static TcpListener listener;
  const QByteArrayView input(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  std::jthread pad([&] { Serve(listener, input); });
  TPinpadLurvik pinpad;
  pinpad.SetHost(u"127.0.0.1:"_s + QString::number(listener.Port()));
  pinpad.SetReadTimeout(30);
  pinpad.SetAnswerTimeout(30);
  QString rrn = u"123456789012"_s, slip;
  try {
    pinpad.Transaction(data[0] & 1 ? TPinpadLurvik::kRefundOperation : TPinpadLurvik::kPaymentOperation, rrn,
                       slip, Currency::FromKopecks(15000));
  } catch (const std::exception&) {
  }
  pinpad.Disconnect();
  return 0;
}
