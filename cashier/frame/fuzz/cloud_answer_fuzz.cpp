// Any bytes as the cloud service's answer to one exchange, after which it ends the stream; the
// first byte's low bit picks the long form. An answer is taken only when its header and the whole
// announced body came, and it holds exactly that body: never a byte that came after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "cashier/frame/cloud_protocol.h"
#include "platform/core/error.h"
#include "platform/io/tcp.h"

namespace {

using namespace tillon;
using namespace tillon::tallix;
using namespace Qt::StringLiterals;

void Walk(const TlvItem& item) {
  (void)item.AsText();
  for (const TlvItem& child : item.Children()) Walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static TcpListener listener;
  const bool long_form = data[0] & 1;
  const QByteArray answer(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  std::jthread service([&] {
    const std::unique_ptr<TcpSocket> socket = listener.Accept(Deadline::After(std::chrono::seconds(10)));
    if (!socket) std::abort();
    try {
      (void)socket->ReadSome(65536, Deadline::After(std::chrono::seconds(10)));
      socket->Write(answer, Deadline::After(std::chrono::seconds(10)));
    } catch (const Error&) {
      // The client took a whole answer and closed before the rest.
    }
  });
  CloudProtocol protocol(u"127.0.0.1"_s, listener.Port());
  protocol.SetDeviceId(u"1234");
  std::optional<TlvItem> root;
  try {
    root = protocol.SendData("\x01\x02\x03", long_form);
  } catch (const Error&) {
    // An announced body that holds no items.
  }
  service.join();
  if (!root) return 0;
  const qsizetype header = HeaderSize(long_form);
  uint64_t length = 0;
  for (int i = 0; i < (long_form ? 4 : 2); ++i) length |= uint64_t(uint8_t(answer[32 + i])) << (8 * i);
  if (answer.size() < header || uint64_t(answer.size() - header) < length) std::abort();  // taken incomplete
  TlvItem body = TlvItem::Stlv(0, long_form);
  body.SetValue(QByteArrayView(answer).sliced(header, static_cast<qsizetype>(length)));
  if (body.Children().size() != root->Children().size()) std::abort();  // items from past the body
  for (size_t i = 0; i < body.Children().size(); ++i) {
    if (body.Children()[i].Wire() != root->Children()[i].Wire()) std::abort();
  }
  try {
    Walk(*root);
    (void)ValidateResponse(root, 0);
  } catch (const Error&) {
  }
  return 0;
}
