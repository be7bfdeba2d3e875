// A non-fiscal register's work done by the register that prints for it.
#pragma once

#include <vector>

#include "cashier/compiled/devices/device_processing.h"

namespace tillon::cashier {

// The register that prints for a non-fiscal one, as its processing's строкаккмпринтера gives it;
// nothing for a fiscal register. What reading it raises is reported as message 251.
struct Printer {
  bool unfiscal = false;
  std::optional<Register> kkm;  // empty when unfiscal and the processing failed to say
};
Printer PrinterOf(const DeviceCall& device);

// The non-fiscal registers whose work is being done by a printer, outermost first.
std::vector<QString>& DelegatingRegisters();

// Runs `operation` on the printing register, or answers `failure` when the chain of printers has
// come back to a register it passed through: a cycle of non-fiscal registers would never end.
template <class R, class Operation>
R OnPrinter(const DeviceCall& device, const Printer& printer, R failure, Operation&& operation) {
  if (!printer.kkm) return failure;
  std::vector<QString>& chain = DelegatingRegisters();
  const QString target = GenString(printer.kkm->Key());
  if (std::find(chain.begin(), chain.end(), target) != chain.end()) return failure;
  chain.push_back(GenString(device.Device().Key()));
  struct Pop {
    std::vector<QString>& chain;
    ~Pop() { chain.pop_back(); }
  } pop{chain};
  return operation(*printer.kkm);
}

}  // namespace tillon::cashier
