// Making the engine, with its model of every built-in parameter and register name, is most of what
// creating the driver's object costs; it must stay well under the 20 ms that a client waits.
#include "bench/figure.h"
#include "driver/engine/fiscal_printer.h"

namespace tillon::bench {
namespace {

double EngineCreation() {
  return Milliseconds(BestTime([] {
    driver::TFiscalPrinter printer;
    printer.TestMode = true;
  }));
}

TILLON_FIGURE("driver.engine-creation", AtMost(20), "ms", EngineCreation);

}  // namespace
}  // namespace tillon::bench
