// What the driver object costs over the link it drives: a status command made through the object,
// log off and on, against a bare loop that exchanges the same bytes with the same register on the
// same pseudo terminal, each exchange weighed alone (StepTimeRatio); and the creation of an object.
#include "bench/figure.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/io/process.h"
#include "platform/io/serial_port.h"

namespace tillon::bench {
namespace {

constexpr int kComNumber = 6;
constexpr int kExchanges = 200;
constexpr char kEnq = 0x05, kAck = 0x06;

class Driver {
 public:
  explicit Driver(bool log) : object_(CreateObject(u"Addin.Fiskora")), dispatch_(Cast(object_)) {
    Put(u"ComLogFile", TestPath(u"Fiskora.log"_s));
    Put(u"LogOn", log);
    Put(u"ConnectionType", 0);
    Put(u"ComNumber", kComNumber);
    if (Call(u"Connect") != 0) throw Error(u"the driver cannot reach the stand"_s);
    Call(u"Disconnect");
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

double StatusAgainstBareLoop(bool log) {
  ChildProcess stand(BuildPath(u"bin/register-stand"_s),
                     {u"--pty"_s, u"COM"_s + QString::number(kComNumber)});
  const std::optional<QByteArray> ready = stand.ReadLine(Deadline::After(10s));
  if (!ready || !ready->startsWith("serving")) throw Error(u"the register stand did not start"_s);

  Driver driver(log);
  const auto through_object = [&](const StepTimer& time) {
    for (int i = 0; i < kExchanges; ++i) {
      time([&] {
        if (driver.Call(u"GetShortECRStatus") != 0) throw Error(u"the status command failed"_s);
      });
    }
    driver.Call(u"Disconnect");  // the bare loop takes the port next
  };
  // The bytes of one short-status command in link protocol 1, as the driver exchanges them.
  const QByteArray command("\x02\x05\x10\x1E\x00\x00\x00\x0B", 8);
  const auto bare = [&](const StepTimer& time) {
    SerialPort port(kComNumber);
    for (int i = 0; i < kExchanges; ++i) {
      time([&] {
        const Deadline deadline = Deadline::After(2s);
        port.Write(QByteArray(1, kEnq), deadline);
        port.ReadExactly(1, deadline);  // NAK: the register is idle
        port.Write(command, deadline);
        const QByteArray head = port.ReadExactly(3, deadline);  // ACK, STX, length
        port.ReadExactly(static_cast<uint8_t>(head[2]) + 1, deadline);
        port.Write(QByteArray(1, kAck), deadline);
      });
    }
  };
  return StepTimeRatio(through_object, bare);
}

double ObjectCreation() {
  CreateObject(u"Addin.Fiskora");  // the module is loaded once a process, not once an object
  return Milliseconds(BestTime([] { benchmark::DoNotOptimize(CreateObject(u"Addin.Fiskora")); }));
}

// The purges and the polled reads that the protocol demands are most of what the object adds; with
// the log on, the lines of a call are made on its thread and written in one call at its end.
TILLON_FIGURE("driver.status-with-log-off", AtMost(1.3), "times",
              [] { return StatusAgainstBareLoop(false); });
TILLON_FIGURE("driver.status-with-log-on", AtMost(1.5), "times", [] { return StatusAgainstBareLoop(true); });
TILLON_FIGURE("driver.object-creation", AtMost(20), "ms", ObjectCreation);

}  // namespace
}  // namespace tillon::bench
