// An engine over a device that lives in memory: each command code has the answers the device gives,
// in turn, and every command that reaches the device is recorded. The real link and the register
// stand replace it where a test needs the wire.
#pragma once

#include <deque>
#include <functional>
#include <map>

#include "driver/common/driver_error.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/testing/testing.h"

namespace tillon::driver {

struct MemoryDevice {
  // Answers by command code; the last one repeats. An empty answer makes the device stay silent.
  std::map<uint16_t, std::deque<QByteArray>> answers;
  std::vector<QByteArray> received;
  std::map<uint16_t, int32_t> timeouts;  // the last answer time-out each code was sent with
  bool open = false;
  // Told of each command as it reaches the device, on the thread that sends it.
  std::function<void(uint16_t code)> on_send;

  void Answer(uint16_t code, QByteArray answer) { answers[code] = {std::move(answer)}; }
  void AnswerInTurn(uint16_t code, std::deque<QByteArray> list) { answers[code] = std::move(list); }
  int Count(uint16_t code) const {
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [&](const QByteArray& data) { return CommandCode(data) == code; }));
  }
  std::vector<uint16_t> Codes() const {
    std::vector<uint16_t> codes;
    for (const QByteArray& data : received) codes.push_back(CommandCode(data));
    return codes;
  }
};

class MemoryDriver final : public IPrinterDriver {
 public:
  explicit MemoryDriver(MemoryDevice& device) : device_(device) {}
  void Connect() override {}
  void Disconnect() override {}
  void Send(TCommandRec& command) override {
    if (device_.on_send) device_.on_send(command.Code);
    device_.received.push_back(command.Command);
    device_.timeouts[command.Code] = command.Timeout;
    command.TxData = QByteArray(1, 0x02) + command.Command;
    auto found = device_.answers.find(command.Code);
    if (found == device_.answers.end() || found->second.empty()) NoHardwareError();
    QByteArray answer = found->second.front();
    if (found->second.size() > 1) found->second.pop_front();
    if (answer.isEmpty()) NoHardwareError();
    command.Answer = answer;
    command.RxData = QByteArray(1, 0x02) + answer;
  }
  QString ServerVersion() override { return {}; }
  void OpenCheck(int, int) override {}
  void CloseCheck(int) override {}
  void LockPort() override {}
  void OpenPort() override { device_.open = true; }
  void ClosePort() override { device_.open = false; }
  void UnlockPort() override {}
  void AdminUnlockPorts() override {}
  void Sync() override {}
  QString GetPortName() override { return {}; }
  QString GetPortNames() override { return {}; }
  bool GetPortOpened() override { return device_.open; }
  bool GetPortLocked() override { return false; }
  bool IsCommandBuffered() override { return false; }
  void AdminUnlockPort(int) override {}

 private:
  MemoryDevice& device_;
};

// The device-type answer: types 0 0, protocol `major`.`minor`, model `model`, code page 0, a name.
inline QByteArray MetricsAnswer(uint8_t major = 1, uint8_t minor = 12, uint8_t model = 16) {
  QByteArray answer = Hex("fc000000");
  answer.append(static_cast<char>(major)).append(static_cast<char>(minor)).append(static_cast<char>(model));
  return answer + Hex("00") + QByteArray("TEST-01");
}

// The long-status answer with serial number `serial`, flags `flags` (bit 4: amounts in kopecks),
// mode `mode`, date 05.03.24 and time 10:20:30.
inline QByteArray LongStatusAnswer(uint32_t serial = 123, uint16_t flags = 0x0010, uint8_t mode = 4) {
  QByteArray data(46, '\0');
  data[0] = 30;                  // operator
  data[1] = 'A', data[2] = '2';  // version
  data[9] = 7;                   // document number
  data[11] = static_cast<char>(flags & 0xFF), data[12] = static_cast<char>(flags >> 8);
  data[13] = static_cast<char>(mode);
  data[23] = 5, data[24] = 3, data[25] = 24;
  data[26] = 10, data[27] = 20, data[28] = 30;
  for (int i = 0; i < 4; ++i) data[30 + i] = static_cast<char>((serial >> (8 * i)) & 0xFF);
  data[34] = 2;                                                     // session 2
  for (int i = 40; i < 46; ++i) data[i] = static_cast<char>(0xFF);  // no taxpayer number
  return Hex("1100") + data;
}

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    printer.SetModelsFolder(TestPath());
    printer.SetDriverFactory([this](int32_t, TConnectionParams*) -> PrinterDriverPtr {
      return std::make_unique<MemoryDriver>(device);
    });
    device.Answer(0xFC, MetricsAnswer());
  }

  MemoryDevice device;
  TFiscalPrinter printer;
};

}  // namespace tillon::driver
