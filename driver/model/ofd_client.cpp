#include "driver/model/ofd_client.h"

#include "driver/common/bin_utils.h"
#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/io/tcp.h"

namespace tillon::driver {
namespace {

constexpr Milliseconds kConnectTimeout = 5000ms;
constexpr Milliseconds kWaitStep = 10ms;
constexpr int kHeaderSize = 30;

}  // namespace

TOFDClient::TOFDClient() = default;
TOFDClient::~TOFDClient() = default;

void TOFDClient::CheckCancelled() {
  if (CheckCancel) FCancel = CheckCancel();
  if (Stop.stop_requested()) FCancel = true;
  if (FCancel) throw Error(u"TCP transer cancelled"_s);
}

QByteArray TOFDClient::SendData(const QByteArray& data) {
  FLogger.Debug(u"SendData "_s + Server + u": "_s + QString::number(Port));
  const ScopeGuard free_client([&] {
    FClient.reset();
    FPending.clear();
  });
  FClient = std::make_unique<TcpSocket>(Server, static_cast<uint16_t>(Port), Deadline::After(kConnectTimeout),
                                        Stop);
  FClient->SetNoDelay(true);
  Write(data);
  QByteArray answer = Read(kHeaderSize);
  const auto length = static_cast<int>(ReadLittleEndian(answer, 24, 2));
  if (length > 0) answer += Read(length);
  if (TLogger::Enabled()) FLogger.Debug(u"OFD recv: "_s + StrToHex(answer));
  return answer;
}

void TOFDClient::Write(const QByteArray& data) {
  try {
    FClient->Write(data, Deadline::After(Milliseconds(std::max(Timeout, 1))), Stop);
  } catch (const std::exception& error) {
    FLogger.Debug(u"Write Error: "_s + ErrorText(error));
    FClient->Close();
    throw;
  }
}

QByteArray TOFDClient::Read(int count) {
  CheckCancelled();
  const Milliseconds start = Ticks();
  while (FPending.isEmpty()) {
    FPending = FClient->ReadSome(count, Deadline::After(kWaitStep), Stop);
    CheckCancelled();
    if (FPending.isEmpty() && Ticks() - start > Milliseconds(Timeout))
      throw Error(u"No answer from server"_s);
  }
  // Byte by byte, each within the time-out, in short waits so that a cancellation ends it soon.
  QByteArray result;
  while (result.size() < count) {
    CheckCancelled();
    if (FPending.isEmpty()) {
      const Milliseconds silent_since = Ticks();
      while (FPending.isEmpty()) {
        FPending = FClient->ReadSome(count - result.size(), Deadline::After(kWaitStep), Stop);
        if (!FPending.isEmpty()) break;
        CheckCancelled();
        if (Ticks() - silent_since > Milliseconds(Timeout)) throw TimeoutError(u"Read timed out."_s);
      }
    }
    result += FPending.front();
    FPending.remove(0, 1);
  }
  return result;
}

}  // namespace tillon::driver
