// The identification probe: the wake-up bytes, then the system record read far enough to name the
// terminal. The settings form's link check and the terminal search run it on a port of their own,
// never on the driver's.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

#include "platform/io/stream.h"

namespace tillon::terminals {

struct ProbeOptions {
  std::chrono::milliseconds input_timeout{80};
  std::chrono::milliseconds output_timeout{150};
  // The search's variant: after the first answer the time-outs become 800 and 1500 ms, the later
  // answers are read with retries, and lost bytes among the 200 skipped are not held against it.
  bool searching = false;
  // The link check of the page, like the search, reads on over lost bytes among the 200 skipped.
  bool lenient_skip = false;
};

struct ProbeResult {
  bool found = false;
  // The first ENQ could not be written: the port is not usable at all.
  bool port_failed = false;
  // " " + name + "  версия " + version + " ID:" + ID, the search with three blanks before the word
  // and " _ " for an empty ID.
  QString text;
};

ProbeResult Identify(Stream& port, const ProbeOptions& options);

}  // namespace tillon::terminals
