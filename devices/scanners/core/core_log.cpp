#include "devices/scanners/core/core_log.h"

#include <mutex>

namespace tillon::scanners {
namespace {

std::mutex sink_lock;
TCoreLogSink& Sink() {
  static TCoreLogSink sink;
  return sink;
}

}  // namespace

TCoreLogScope::TCoreLogScope(TCoreLogSink sink) {
  const std::lock_guard guard(sink_lock);
  previous_ = std::exchange(Sink(), std::move(sink));
}

TCoreLogScope::~TCoreLogScope() {
  const std::lock_guard guard(sink_lock);
  Sink() = std::move(previous_);
}

void CoreLog(const QString& text, TCoreLine line) {
  TCoreLogSink sink;
  {
    const std::lock_guard guard(sink_lock);
    sink = Sink();
  }
  // Outside the lock: the sink takes the logger's own.
  if (sink) sink(text, line);
}

bool CoreLogging() {
  const std::lock_guard guard(sink_lock);
  return static_cast<bool>(Sink());
}

}  // namespace tillon::scanners
