// Where the core's own lines about its ports, keyboards and hardware lists go. The second driver
// writes them into its thread logger; the first driver logs per device and writes none of them.
// So they go nowhere until the module's owner of a core names a sink: the second build's core
// names the thread logger for its life, the second driver's settings page the driver's log
// through the page's link while it is open. Any thread.
#pragma once

#include <QString>
#include <functional>

namespace tillon::scanners {

enum class TCoreLine {
  kNormal,    // needs the driver log switch
  kDetailed,  // also the detailed switch
  kKeyboard,  // a line of the key hook: only while the keyboard log is on, "KBRD: " first
};

using TCoreLogSink = std::function<void(const QString& text, TCoreLine line)>;

// Names the module's sink while it lives; the one made before comes back after it.
class TCoreLogScope {
 public:
  explicit TCoreLogScope(TCoreLogSink sink);
  ~TCoreLogScope();
  TCoreLogScope(const TCoreLogScope&) = delete;
  TCoreLogScope& operator=(const TCoreLogScope&) = delete;

 private:
  TCoreLogSink previous_;
};

// Into the module's sink, when there is one.
void CoreLog(const QString& text, TCoreLine line = TCoreLine::kNormal);
// Whether a line would go anywhere, for the callers whose line costs a lookup to make.
bool CoreLogging();

}  // namespace tillon::scanners
