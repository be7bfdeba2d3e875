// A local connection driver over the in-memory port to the register stand, which can keep each
// command that it was given and each that came back with its answer.
#pragma once

#include <memory>
#include <vector>

#include "driver/engine/fiscal_printer.h"
#include "driver/link/printer_protocol.h"
#include "driver/link/tests/memory_register_port.h"

namespace tillon::driver {

class LineDriver final : public IPrinterDriver {
 public:
  struct Taken {
    QByteArray command, answer;
  };

  // `sent` and `taken`, when given, receive each command before it goes and each that came back.
  LineDriver(std::shared_ptr<MemoryRegisterPort> port, TConnectionParams* params,
             std::vector<QByteArray>* sent = nullptr, std::vector<Taken>* taken = nullptr)
      : port_(port),
        protocol_(ProtocolFactoryClassByType(params->ProtocolType)(port, params)),
        sent_(sent),
        taken_(taken) {}

  void Connect() override {}
  void Disconnect() override {}
  void Send(TCommandRec& command) override {
    if (sent_) sent_->push_back(command.Command);
    protocol_->Send(command);
    if (taken_) taken_->push_back({command.Command, command.Answer});
  }
  QString ServerVersion() override { return {}; }
  void OpenCheck(int, int) override {}
  void CloseCheck(int) override {}
  void LockPort() override {}
  void OpenPort() override { port_->Open(); }
  void ClosePort() override { port_->Close(); }
  void UnlockPort() override {}
  void AdminUnlockPorts() override {}
  void Sync() override { protocol_->Sync(); }
  QString GetPortName() override { return {}; }
  QString GetPortNames() override { return {}; }
  bool GetPortOpened() override { return port_->GetOpened(); }
  bool GetPortLocked() override { return false; }
  bool IsCommandBuffered() override { return false; }
  void AdminUnlockPort(int) override {}

 private:
  std::shared_ptr<MemoryRegisterPort> port_;
  PrinterProtocolPtr protocol_;
  std::vector<QByteArray>* sent_;
  std::vector<Taken>* taken_;
};

}  // namespace tillon::driver
