#include "platform/io/services.h"

#include <chrono>
#include <optional>
#include <thread>

#include "platform/core/text.h"
#include "platform/io/message_bus.h"

namespace tillon {

namespace {

const QString kManager = u"org.freedesktop.systemd1"_s;
const QString kManagerPath = u"/org/freedesktop/systemd1"_s;
const QString kManagerInterface = u"org.freedesktop.systemd1.Manager"_s;
const QString kUnitInterface = u"org.freedesktop.systemd1.Unit"_s;
const QString kServiceInterface = u"org.freedesktop.systemd1.Service"_s;

// How often a wait asks the unit's state again.
constexpr std::chrono::milliseconds kPoll{50};
// The longest wait for the manager's answer to a question of state: the settings pages ask twice a
// second, and a manager that hangs must not hang them for long.
constexpr Milliseconds kQueryAnswer = 2s;

QString UnitName(const QString& name) { return name + u".service"_s; }

// What the manager says of a unit.
struct UnitView {
  QString load_state;
  QString active_state;
  QString sub_state;
  QString freezer_state;
  bool job_pending = false;
};

// A unit that the manager knows, opened for its state.
struct OpenUnit {
  MessageBus bus;
  QString path;
};

// The unit, loaded by the manager if it was not; nothing when the bus or the manager cannot be
// reached, the manager does not answer, or it has no unit file by this name.
std::optional<OpenUnit> Open(const QString& name) {
  try {
    MessageBus bus = MessageBus::System();
    const std::vector<BusValue> answer = bus.Call(kManager, kManagerPath, kManagerInterface, u"LoadUnit"_s,
                                                  {{u"s"_s, UnitName(name)}}, kQueryAnswer);
    if (answer.size() != 1) return std::nullopt;
    OpenUnit unit{std::move(bus), answer[0].Text()};
    if (unit.bus.Property(kManager, unit.path, kUnitInterface, u"LoadState"_s, kQueryAnswer).Text() ==
        u"not-found")
      return std::nullopt;
    return unit;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

UnitView Read(OpenUnit& unit) {
  const std::vector<BusValue> answer =
      unit.bus.Call(kManager, unit.path, u"org.freedesktop.DBus.Properties"_s, u"GetAll"_s,
                    {{u"s"_s, kUnitInterface}}, kQueryAnswer);
  if (answer.size() != 1) throw Error(u"Менеджер служб не вернул свойств "_s + unit.path);
  const BusValue& all = answer[0];
  const auto text = [&](QStringView key) {
    const BusValue* value = all.Find(key);
    return value ? value->Text() : QString();
  };
  UnitView view{text(u"LoadState"), text(u"ActiveState"), text(u"SubState"), text(u"FreezerState")};
  // Job is (uo): the pending job's number, 0 when there is none.
  if (const BusValue* job = all.Find(u"Job")) view.job_pending = job->List().at(0).Int() != 0;
  return view;
}

ServiceState StateOf(const UnitView& view) {
  const QString& active = view.active_state;
  if (active == u"active" || active == u"reloading" || active == u"refreshing") {
    // Frozen itself or with its slice ("frozen-by-parent"), and on its way there.
    if (view.freezer_state.startsWith(u"freezing")) return ServiceState::kPausePending;
    if (view.freezer_state.startsWith(u"frozen")) return ServiceState::kPaused;
    if (view.freezer_state == u"thawing") return ServiceState::kContinuePending;
    return ServiceState::kRunning;
  }
  // A unit that waits to be started again after its program ended is stopped until then.
  if (active == u"activating") {
    return view.sub_state == u"auto-restart" ? ServiceState::kStopped : ServiceState::kStartPending;
  }
  if (active == u"deactivating") return ServiceState::kStopPending;
  return ServiceState::kStopped;
}

bool Pending(ServiceState state) {
  return state == ServiceState::kStartPending || state == ServiceState::kStopPending ||
         state == ServiceState::kContinuePending || state == ServiceState::kPausePending;
}

// Waits for the unit to reach `target`, while the manager has a job for it or its state is a pending
// one, and for kServiceWaitSeconds at most. Real time: the unit changes in its own time, whatever
// this process's clock says. The last state read; nothing when it cannot be read.
std::optional<ServiceState> WaitFor(OpenUnit& unit, ServiceState target) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kServiceWaitSeconds);
  for (;;) {
    UnitView view;
    try {
      view = Read(unit);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    const ServiceState state = StateOf(view);
    if (state == target || (!view.job_pending && !Pending(state))) return state;
    if (std::chrono::steady_clock::now() >= end) return state;
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace

QString UnQuotedStr(const QString& text, QChar quote) {
  if (text.size() > 1 && text.front() == quote && text.back() == quote) return text.mid(1, text.size() - 2);
  return text;
}

bool ServiceInstalled(const QString& name) { return Open(name).has_value(); }

ServiceState ServiceGetStatus(const QString& name) {
  std::optional<OpenUnit> unit = Open(name);
  if (!unit) return ServiceState::kStopped;
  try {
    return StateOf(Read(*unit));
  } catch (const std::exception&) {
    return ServiceState::kStopped;
  }
}

bool ServiceStart(const QString& name) {
  std::optional<OpenUnit> unit = Open(name);
  if (!unit) return false;
  const QString unit_name = UnitName(name);
  unit->bus.Call(kManager, kManagerPath, kManagerInterface, u"StartUnit"_s,
                 {{u"s"_s, unit_name}, {u"s"_s, u"replace"_s}});
  const std::optional<ServiceState> state = WaitFor(*unit, ServiceState::kRunning);
  // Enabled, with the manager told of the new links, as its own tool does: the unit starts with the
  // system from now on.
  unit->bus.Call(kManager, kManagerPath, kManagerInterface, u"EnableUnitFiles"_s,
                 {{u"as"_s, BusValue(BusValue::Items{unit_name})}, {u"b"_s, false}, {u"b"_s, false}});
  unit->bus.Call(kManager, kManagerPath, kManagerInterface, u"Reload"_s);
  return state == ServiceState::kRunning;
}

bool ServiceStop(const QString& name) {
  std::optional<OpenUnit> unit = Open(name);
  if (!unit) return false;
  unit->bus.Call(kManager, kManagerPath, kManagerInterface, u"StopUnit"_s,
                 {{u"s"_s, UnitName(name)}, {u"s"_s, u"replace"_s}});
  return WaitFor(*unit, ServiceState::kStopped) == ServiceState::kStopped;
}

QString GetServiceExecutablePath(const QString& name) {
  std::optional<OpenUnit> unit = Open(name);
  if (!unit) return {};
  try {
    // a(sasbttttuii): the program, its arguments, whether its failure is ignored, then what its
    // last run left (times, process, exit code and status).
    const BusValue exec =
        unit->bus.Property(kManager, unit->path, kServiceInterface, u"ExecStart"_s, kQueryAnswer);
    if (exec.List().empty()) return {};
    return UnQuotedStr(exec.List().front().List().at(0).Text(), u'"');
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tillon
