// What the driver object costs over the link it drives: a status command made through the object
// against a bare loop that writes and reads the same bytes with the same kind of peer, and the
// creation of an object.
#include "bench/figure.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/io/serial_port.h"
#include "stands/register/register_stand.h"

namespace tillon::bench {
namespace {

constexpr int kCommands = 20;
constexpr int kRuns = 25;
constexpr int kObjectPort = 7;
constexpr int kBarePort = 8;

class Driver {
 public:
  explicit Driver(bool log) : object_(CreateObject(u"Addin.Fiskora")), dispatch_(Cast(object_)) {
    Put(u"ComLogFile", TestPath(u"driver.log"_s));
    Put(u"LogOn", log);
    Put(u"ConnectionType", 0);
    Put(u"ComNumber", kObjectPort);
    Put(u"Password", 30);
    Put(u"Timeout", 2000);
    if (Call(u"Connect") != 0) throw Error(u"the driver cannot reach the stand"_s);
  }
  ~Driver() { Put(u"LogOn", false); }

  int Call(QStringView method) { return Run(method, InvokeKind::kCall, {}).ValueOrRaise().ToInt(); }

 private:
  static std::shared_ptr<Dispatch> Cast(const ObjectPtr& object) {
    return std::dynamic_pointer_cast<Dispatch>(object);
  }
  void Put(QStringView name, Variant value) {
    Variant args[] = {std::move(value)};
    Run(name, InvokeKind::kPut, args).ValueOrRaise();
  }
  CallResult Run(QStringView name, InvokeKind kind, Args args) {
    return dispatch_->Invoke(*dispatch_->FindMember(name), kind, args);
  }

  ObjectPtr object_;
  std::shared_ptr<Dispatch> dispatch_;
};

// The bytes of one short-status command in link protocol 1, as the driver exchanges them: the
// enquiry and its reply, the frame and its acknowledgement, the answer and ours.
void BareStatus(SerialPort& port) {
  static const QByteArray kEnquiry("\x05", 1);
  static const QByteArray kFrame("\x02\x05\x10\x1E\x00\x00\x00\x0B", 8);
  static const QByteArray kAcknowledge("\x06", 1);
  const auto deadline = [] { return Deadline::After(tillon::Milliseconds(2000)); };
  port.Write(kEnquiry);
  port.ReadExactly(1, deadline());
  port.Write(kFrame);
  if (port.ReadExactly(1, deadline()) != kAcknowledge) throw Error(u"the stand refused the frame"_s);
  port.ReadExactly(1, deadline());
  const QByteArray length = port.ReadExactly(1, deadline());
  const QByteArray answer = port.ReadExactly(static_cast<uint8_t>(length[0]) + 1, deadline());
  if (answer[1] != 0) throw Error(u"the stand answered an error"_s);
  port.Write(kAcknowledge);
}

double StatusAgainstBareExchange(bool log) {
  stand::RegisterStand object_peer, bare_peer;
  object_peer.ServePty(kObjectPort);
  bare_peer.ServePty(kBarePort);
  Driver driver(log);
  SerialPort port(kBarePort);
  const Action through_object = Repeated(kCommands, [&] {
    if (driver.Call(u"GetShortECRStatus") != 0) throw Error(u"the status command failed"_s);
  });
  const Action bare = Repeated(kCommands, [&] { BareStatus(port); });
  return TimeRatio(through_object, bare, kRuns);
}

double ObjectCreation() {
  CreateObject(u"Addin.Fiskora");  // the module is loaded once per process, not per object
  return Milliseconds(BestTime([] { benchmark::DoNotOptimize(CreateObject(u"Addin.Fiskora")); }));
}

TILLON_FIGURE("driver.status-with-log-off", AtMost(1.5), "times",
              [] { return StatusAgainstBareExchange(false); });
TILLON_FIGURE("driver.status-with-log-on", AtMost(3), "times",
              [] { return StatusAgainstBareExchange(true); });
TILLON_FIGURE("driver.object-creation", AtMost(20), "ms", ObjectCreation);

}  // namespace
}  // namespace tillon::bench
