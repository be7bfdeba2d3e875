/*
 * Runs one request and answer per call with a display on a serial port. SendCommand opens the
 * port, clears old input, writes the line, lets Read collect the answer and strips its framing.
 */
#include "driver/link/qr_display.h"

#include "driver/link/com_port.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {
namespace {

constexpr uint32_t kByteTimeout = 1000;
constexpr Milliseconds kLineTimeout = 2000ms;

}  // namespace

TIkodDisplay::TIkodDisplay(int32_t APortNumber, int32_t ABaudrate)
    : FParams(std::make_unique<TConnectionParams>()) {
  FParams->ComNumber = APortNumber;
  FParams->BaudRate = ABaudrate;
  FParams->Timeout = 2000;
  FPort = std::make_shared<TComPort>(FParams.get());
}

TIkodDisplay::TIkodDisplay(SerialPortPtr Port) : FPort(std::move(Port)) {}

TIkodDisplay::~TIkodDisplay() {
  try {
    FPort->Close();
  } catch (const std::exception&) {
  }
}

QString TIkodDisplay::SendCommand(const QByteArray& Name, const QByteArray& Data) {
  if (Data.contains('\r') || Data.contains('\n')) {
    throw Error(u"Данные для дисплея QR-кода содержат перевод строки"_s);
  }
  FPort->Open();
  // Closes the port on the error paths too, when Write or Read raises.
  const ScopeGuard close([&] { FPort->Close(); });
  const QByteArray line = "[" + Name + "]" + Data + "\r\n";
  FPort->Purge();
  FLogger.WriteTxData(line);
  FPort->Write(line);
  QByteArray answer = Read();
  FLogger.WriteRxData(answer);
  const qsizetype bracket = answer.indexOf(']');
  // "[ID]123" CR LF becomes "123"; without a bracket the whole line is kept. The two bytes chopped
  // are CR LF, since Read returns only once they have come.
  if (bracket >= 0) answer.remove(0, bracket + 1);
  answer.chop(2);
  return QString::fromUtf8(answer);
}

QByteArray TIkodDisplay::Read() {
  FPort->SetCmdTimeout(kByteTimeout);
  const Milliseconds start = Ticks();
  QByteArray answer;
  while (!answer.contains("\r\n")) {
    // Single-byte reads stop right at CR LF, so nothing after the line is consumed.
    answer += FPort->Read(1);
    if (Ticks() - start > kLineTimeout) throw Error(u"Нет ответа от дисплея QR-кода"_s);
  }
  return answer;
}

}  // namespace tillon::driver
