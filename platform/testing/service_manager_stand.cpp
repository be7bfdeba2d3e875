/*
 * Answers D-Bus calls to the systemd manager and its units from a table in memory, while running
 * real child processes for the units' programs. A call enters at State::Answer, which takes the
 * lock and passes it to Property or Manager. There is no timer: a unit moves on when something
 * looks it up, and Advance then compares the clock and the child process with the unit's state.
 * The test's own methods share the same table under the same lock.
 */
#include "platform/testing/service_manager_stand.h"

#include <QRegularExpression>
#include <map>
#include <mutex>
#include <optional>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/process.h"

namespace tillon {

namespace {

const QString kManagerPath = u"/org/freedesktop/systemd1"_s;
const QString kUnitsPath = u"/org/freedesktop/systemd1/unit/"_s;
const QString kManagerInterface = u"org.freedesktop.systemd1.Manager"_s;
const QString kUnitInterface = u"org.freedesktop.systemd1.Unit"_s;
const QString kServiceInterface = u"org.freedesktop.systemd1.Service"_s;
const QString kProperties = u"org.freedesktop.DBus.Properties"_s;

using Steady = std::chrono::steady_clock;

BusReply NoSuchUnit(const QString& text) {
  return BusReply::Error(u"org.freedesktop.systemd1.NoSuchUnit"_s, text);
}
BusReply AccessDenied() {
  return BusReply::Error(u"org.freedesktop.DBus.Error.AccessDenied"_s, u"Access denied"_s);
}
BusReply UnitMasked(const QString& text) {
  return BusReply::Error(u"org.freedesktop.systemd1.UnitMasked"_s, text);
}
BusReply InvalidArgs(const QString& text) {
  return BusReply::Error(u"org.freedesktop.DBus.Error.InvalidArgs"_s, text);
}

// Calls check a name with this before Load can add an entry for it. At least one character must
// stand before the dot, and the ending must be one of the listed unit types.
bool ValidUnitName(const QString& name) {
  static const QRegularExpression form(
      u"^[A-Za-z0-9:_.\\\\@-]+\\.(service|socket|target|timer|mount|automount|path|slice|scope|device|swap)$"_s);
  return name.size() <= 255 && form.match(name).hasMatch();
}

// Only the low four bits count, so UnitPath can pass a whole character for the second digit: '-'
// is 0x2D and gives "d".
QString Hex(int digit) { return QString(QChar(u"0123456789abcdef"[digit & 15])); }

// The name back from a unit's object path, or nothing when the path is no escaped name.
std::optional<QString> UnescapedUnit(const QString& path) {
  if (!path.startsWith(kUnitsPath)) return std::nullopt;
  const QByteArray label = path.mid(kUnitsPath.size()).toLatin1();
  QByteArray name;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (label[i] != '_') {
      name += label[i];
      continue;
    }
    bool ok = false;
    const int byte = label.mid(i + 1, 2).toInt(&ok, 16);
    // Both digits must lie inside the label, because mid() would also hand over a single one and
    // toInt would accept it. In "a_2db" the underscore is at 1, "2d" becomes '-', and the loop
    // goes on at 'b'. The lone "_" that UnitPath makes of an empty name gives nothing.
    if (!ok || i + 2 >= label.size()) return std::nullopt;
    name += static_cast<char>(byte);
    i += 2;
  }
  return QString::fromUtf8(name);
}

// ExecStart as the manager holds it: the program without the unit file's prefixes, the argv it is
// run with, and whether its failure is ignored ("-"). Nothing for a line the manager refuses.
struct ExecCommand {
  QString path;
  // Includes argv[0]: ExecStart reports it, while BeginStart passes on only the words after it.
  QStringList argv;
  bool ignore_failure = false;
};

// Takes the flags off the first word. {"-@/bin/sh", "sh", "-c"} gives the path "/bin/sh", the argv
// {"sh", "-c"} and an ignored failure. The flags ':', '+' and '!' are taken off and have no
// further effect here.
std::optional<ExecCommand> Command(const QStringList& words) {
  if (words.isEmpty()) return std::nullopt;
  const QString& first = words.front();
  qsizetype prefix = 0;
  while (prefix < first.size() && QStringView(u"-@:+!").contains(first[prefix])) ++prefix;
  const QStringView flags = QStringView(first).left(prefix);
  ExecCommand command{first.mid(prefix), {}, flags.contains(u'-')};
  if (flags.contains(u'@')) {
    // With '@' the second word is argv[0], so a line without one is no command. Otherwise the path
    // itself becomes argv[0].
    if (words.size() < 2) return std::nullopt;
    command.argv = words.mid(1);
  } else {
    command.argv = QStringList{command.path} + words.mid(1);
  }
  return command;
}

// What a test declared of a unit, together with what has become of it since. The state runs from
// inactive through activating, active and deactivating, and ends as inactive or failed.
struct Unit {
  StandUnit declared;
  bool found = true;  // false: loaded on request, with no unit file
  QString active = u"inactive"_s;
  QString sub = u"dead"_s;
  QString freezer = u"running"_s;
  // Null when no program was started or its end has been seen. An active unit may have none, when
  // it is declared to remain without a program.
  std::unique_ptr<ChildProcess> process;
  int exit_status = 0;
  // 0 when no job is pending; the Job property then shows the path "/".
  uint32_t job = 0;
  bool start_queued = false;  // a start that waits for the stop under way
  Steady::time_point since;   // when the present "activating" or "deactivating" began
};

}  // namespace

// The methods below expect the lock to be held already, and must not take it again, since a
// std::mutex cannot be locked twice by one thread. Answer and the public methods of the stand take
// it.
struct ServiceManagerStand::State {
  mutable std::mutex lock;  // over everything below
  std::map<QString, Unit> units;
  std::vector<Request> requests;
  // Raised before each use, so the first job is 1 and 0 stays free to mean none.
  uint32_t last_job = 0;

  QString JobPath(uint32_t job) const { return kManagerPath + u"/job/"_s + QString::number(job); }

  // Settles a unit whose program has gone or never ran: code 0 makes it inactive, any other
  // failed. It leaves start_queued alone, so that Advance can still begin the waiting start
  // afterwards.
  void Ended(Unit& unit, int code) {
    unit.process.reset();
    unit.exit_status = code;
    unit.active = code == 0 ? u"inactive"_s : u"failed"_s;
    unit.sub = code == 0 ? u"dead"_s : u"failed"_s;
    unit.freezer = u"running"_s;
    unit.job = 0;
  }

  void BeginStart(Unit& unit, uint32_t job) {
    unit.job = job;
    unit.start_queued = false;
    unit.since = Steady::now();
    const std::optional<ExecCommand> command = Command(unit.declared.exec_start);
    // Such a unit is active at once, with no process and no activating phase, and start_time does
    // not apply to it.
    if (!command && unit.declared.remains_without_program) {
      unit.active = u"active"_s;
      unit.sub = u"exited"_s;
      unit.job = 0;
      return;
    }
    try {
      // Thrown so that a unit with no command ends the same way as a program that cannot be
      // started: failed, with status 203.
      if (!command) throw Error(u"no ExecStart"_s);
      unit.process = std::make_unique<ChildProcess>(command->path, command->argv.mid(1),
                                                    ProcessOptions{.input = ChildStream::kDiscarded,
                                                                   .output = ChildStream::kDiscarded,
                                                                   .error_output = ChildStream::kDiscarded});
    } catch (const std::exception&) {
      Ended(unit, 203);  // the manager's code for a program that could not be run
      return;
    }
    // Set only once the process exists. Advance makes the unit active at the first look after
    // start_time.
    unit.active = u"activating"_s;
    unit.sub = u"start"_s;
  }

  // What has happened to the unit since it was last looked at.
  void Advance(Unit& unit) {
    if (unit.process) {
      // A deadline of zero asks whether the program has ended without waiting for it, as the lock
      // is held meanwhile.
      if (const std::optional<int> code = unit.process->Wait(Deadline::After(Milliseconds(0)))) {
        // A program that ends while it is being stopped has stopped.
        const std::optional<ExecCommand> command = Command(unit.declared.exec_start);
        // With a "-" command, or during a stop, exit code 1 is recorded as 0 and leaves the unit
        // inactive instead of failed.
        const bool ignored = unit.active == u"deactivating" || (command && command->ignore_failure);
        Ended(unit, ignored ? 0 : *code);
        if (unit.start_queued) BeginStart(unit, ++last_job);
      }
    }
    // Measured after the check of the process, because a queued start begun there sets `since`
    // anew.
    const auto elapsed = Steady::now() - unit.since;
    // With a start_time of 200 ms, a look after 150 ms still finds the unit activating, and one
    // after 250 ms makes it active.
    if (unit.active == u"activating" && elapsed >= unit.declared.start_time) {
      unit.active = u"active"_s;
      unit.sub = u"running"_s;
      unit.job = 0;
    } else if (unit.active == u"deactivating" && elapsed >= unit.declared.stop_time) {
      // Stop sends the program no signal. One that has not ended by itself is killed here, at the
      // first look after stop_time, and the stop counts as a success.
      if (unit.process) unit.process->Kill();
      Ended(unit, 0);
      if (unit.start_queued) BeginStart(unit, ++last_job);
    }
  }

  // The unit of `name`, loaded as the manager loads one that it does not know yet: with no unit
  // file, LoadState "not-found".
  Unit& Load(const QString& name) {
    // Leaves an entry that is already there as it is. The reference returned stays valid when
    // other units are added, since a std::map does not move its entries.
    auto [place, added] = units.try_emplace(name);
    if (added) {
      place->second.declared.name = name;
      place->second.found = false;
    }
    Advance(place->second);
    return place->second;
  }

  // Adds nothing, unlike Load: null for a name neither declared nor loaded before. The unit is
  // brought up to date first, so callers decide on its present state.
  Unit* Known(const QString& name) {
    const auto place = units.find(name);
    if (place == units.end()) return nullptr;
    Advance(place->second);
    return &place->second;
  }

  static QString LoadState(const Unit& unit) {
    if (!unit.found) return u"not-found"_s;
    return unit.declared.masked ? u"masked"_s : u"loaded"_s;
  }

  // Gives each value as a variant with its D-Bus signature, ready for both Get and GetAll. An
  // interface that it does not know gives an empty list, by which Property recognises it.
  std::vector<std::pair<QString, BusValue>> Properties(const Unit& unit, const QString& interface) const {
    if (interface == kUnitInterface) {
      const QString file = unit.found ? u"/etc/systemd/system/"_s + unit.declared.name : QString();
      return {
          {u"Id"_s, BusValue::Variant(u"s"_s, unit.declared.name)},
          {u"Names"_s, BusValue::Variant(u"as"_s, BusValue::Items{unit.declared.name})},
          {u"Description"_s, BusValue::Variant(u"s"_s, unit.declared.name)},
          {u"LoadState"_s, BusValue::Variant(u"s"_s, LoadState(unit))},
          {u"ActiveState"_s, BusValue::Variant(u"s"_s, unit.active)},
          {u"FreezerState"_s, BusValue::Variant(u"s"_s, unit.freezer)},
          {u"SubState"_s, BusValue::Variant(u"s"_s, unit.sub)},
          {u"FragmentPath"_s, BusValue::Variant(u"s"_s, file)},
          {u"UnitFileState"_s,
           BusValue::Variant(u"s"_s, !unit.found            ? QString()
                                     : unit.declared.masked ? u"masked"_s
                                                            : unit.declared.unit_file_state)},
          {u"Job"_s,
           BusValue::Variant(u"(uo)"_s,
                             BusValue::Items{unit.job, BusPath{unit.job ? JobPath(unit.job) : u"/"_s}})},
      };
    }
    if (interface == kServiceInterface) {
      // A masked unit's file is /dev/null: it has no command.
      BusValue::Items exec;
      if (const std::optional<ExecCommand> command = Command(unit.declared.exec_start);
          command && !unit.declared.masked) {
        BusValue::Items argv;
        for (const QString& word : command->argv) argv.emplace_back(word);
        const auto pid = static_cast<uint32_t>(unit.process ? unit.process->Id() : 0);
        // The order is that of the signature (sasbttttuii): path, argv, the flag, four 64-bit
        // numbers left at 0, the pid, and two integers, of which the last is the exit status.
        exec.emplace_back(BusValue::Items{command->path, argv, command->ignore_failure, uint64_t{0},
                                          uint64_t{0}, uint64_t{0}, uint64_t{0}, pid, 0, unit.exit_status});
      }
      // A unit that is ready only some time after its program began tells the manager so.
      const bool notifies = unit.declared.start_time > Milliseconds(0);
      return {
          {u"Type"_s, BusValue::Variant(u"s"_s, notifies ? u"notify"_s : u"simple"_s)},
          {u"MainPID"_s,
           BusValue::Variant(u"u"_s, static_cast<uint32_t>(unit.process ? unit.process->Id() : 0))},
          {u"ExecStart"_s, BusValue::Variant(u"a(sasbttttuii)"_s, exec)},
      };
    }
    return {};
  }

  std::optional<BusReply> Property(const BusCall& call) {
    const std::optional<QString> name = UnescapedUnit(call.path);
    if (!name || !ValidUnitName(*name)) return std::nullopt;
    // Load, not Known: asking for a property of an unknown unit adds an entry with no unit file,
    // which GetUnit finds from then on.
    const Unit& unit = Load(*name);
    const QString interface = call.arguments.at(0).Text();
    const auto properties = Properties(unit, interface);
    if (call.member == u"GetAll") {
      BusValue::Items all;
      for (const auto& [key, value] : properties) all.emplace_back(BusValue::Items{key, value});
      // An empty interface name is no error and gets an empty dictionary.
      if (properties.empty() && !interface.isEmpty())
        return BusReply::Error(u"org.freedesktop.DBus.Error.UnknownInterface"_s, u"Unknown interface."_s);
      return BusReply{.signature = u"a{sv}"_s, .values = {all}};
    }
    if (call.member == u"Get") {
      const QString wanted = call.arguments.at(1).Text();
      for (const auto& [key, value] : properties) {
        if (key == wanted) return BusReply{.signature = u"v"_s, .values = {value}};
      }
      return BusReply::Error(u"org.freedesktop.DBus.Error.UnknownProperty"_s,
                             u"Unknown property or interface."_s);
    }
    if (call.member == u"Set")
      return BusReply::Error(u"org.freedesktop.DBus.Error.PropertyReadOnly"_s, u"Property is read-only."_s);
    return std::nullopt;
  }

  BusReply JobReply(uint32_t job) const {
    return BusReply{.signature = u"o"_s, .values = {BusPath{JobPath(job)}}};
  }

  // The manager asks for the caller's right first, then whether the unit can be started.
  BusReply Start(Unit* unit, const QString& name) {
    if (unit && unit->declared.refused) return AccessDenied();
    if (!unit || !unit->found) return NoSuchUnit(u"Unit "_s + name + u" not found."_s);
    if (unit->declared.masked) return UnitMasked(u"Unit "_s + name + u" is masked."_s);
    // A unit that is already activating or active gets a new job number in the reply too, but no
    // second program.
    const uint32_t job = ++last_job;
    if (unit->active == u"deactivating") {
      // The stop under way cannot be undone: the start follows it.
      unit->start_queued = true;
      unit->job = job;
    } else if (unit->active == u"inactive" || unit->active == u"failed") {
      BeginStart(*unit, job);
      // A start_time of 0 has passed by now, so the unit is already active when the caller gets
      // its reply, unless its program has ended.
      Advance(*unit);
    }
    return JobReply(job);
  }

  // A masked unit may be stopped; one with no unit file only while it runs.
  BusReply Stop(Unit* unit, const QString& name) {
    if (unit && unit->declared.refused) return AccessDenied();
    if (!unit || (!unit->found && unit->active == u"inactive"))
      return NoSuchUnit(u"Unit "_s + name + u" not loaded."_s);
    const uint32_t job = ++last_job;
    // A stop also withdraws a start that was waiting for an earlier stop to finish.
    unit->start_queued = false;
    if (unit->active == u"activating" || unit->active == u"active") {
      unit->active = u"deactivating"_s;
      unit->sub = u"stop-sigterm"_s;
      unit->freezer = u"running"_s;
      unit->job = job;
      // stop_time counts from here. With 0, the Advance below ends the unit before the reply.
      unit->since = Steady::now();
      Advance(*unit);
    } else if (unit->active == u"deactivating") {
      // A second stop takes over the job but leaves `since` alone, so stop_time still counts from
      // the first.
      unit->job = job;
    }
    return JobReply(job);
  }

  BusReply Enable(const BusValue& files) {
    BusValue::Items changes;
    bool install_info = false;
    for (const BusValue& file : files.List()) {
      // A file may be given by its path: "/etc/systemd/system/a.service" gives "a.service", and a
      // bare name stays as it is.
      const QString name = file.Text().section(u'/', -1);
      Unit* unit = Known(name);
      if (unit && unit->declared.refused) return AccessDenied();
      if (!unit || !unit->found) return NoSuchUnit(u"Unit file "_s + name + u" does not exist."_s);
      if (unit->declared.masked) return UnitMasked(u"Unit file "_s + name + u" is masked."_s);
      const QString& state = unit->declared.unit_file_state;
      // A static unit has nothing to install. Alone it gives false and no changes; an enabled one
      // gives true and no changes; a disabled one gives true and one link.
      if (state == u"static") continue;
      install_info = true;
      if (state == u"disabled") {
        unit->declared.unit_file_state = u"enabled"_s;
        changes.emplace_back(BusValue::Items{u"symlink"_s,
                                             u"/etc/systemd/system/multi-user.target.wants/"_s + name,
                                             u"/etc/systemd/system/"_s + name});
      }
    }
    return BusReply{.signature = u"ba(sss)"_s, .values = {install_info, changes}};
  }

  std::optional<BusReply> Manager(const BusCall& call) {
    // The first argument is not always a name: EnableUnitFiles begins with a list, and a call may
    // have no arguments.
    const bool named = !call.arguments.empty() && std::holds_alternative<QString>(call.arguments[0].value);
    const QString name = named ? call.arguments[0].Text() : QString();
    // Records the unit's state at the time of the call. It looks in the table without adding a
    // unit or bringing it up to date, so an unknown one is noted with an empty state.
    const auto note = [&](const QString& unit) {
      const auto place = units.find(unit);
      requests.push_back(
          {call.member, unit, place == units.end() ? QString() : place->second.active, Steady::now()});
    };
    const auto check_mode = [&]() -> std::optional<BusReply> {
      static const QStringList modes = {u"replace"_s, u"fail"_s, u"isolate"_s, u"ignore-dependencies"_s,
                                        u"ignore-requirements"_s};
      if (!modes.contains(call.arguments.at(1).Text()))
        return InvalidArgs(u"Job mode "_s + call.arguments.at(1).Text() + u" invalid."_s);
      return std::nullopt;
    };
    if (call.member == u"LoadUnit" || call.member == u"GetUnit") {
      if (!ValidUnitName(name)) return InvalidArgs(u"Unit name "_s + name + u" is not valid."_s);
      // GetUnit fails for a unit that is not in the table, where LoadUnit goes on and adds it.
      if (call.member == u"GetUnit" && !Known(name)) return NoSuchUnit(u"Unit "_s + name + u" not loaded."_s);
      Load(name);
      note(name);
      return BusReply{.signature = u"o"_s, .values = {BusPath{UnitPath(name)}}};
    }
    if (call.member == u"StartUnit" || call.member == u"StopUnit") {
      if (!ValidUnitName(name)) return InvalidArgs(u"Unit name "_s + name + u" is not valid."_s);
      if (auto refused = check_mode()) return refused;
      Unit* unit = Known(name);
      // Noted before Start or Stop acts, so the request shows the state that the caller found. A
      // request refused for its unit is noted as well; one with a bad name or job mode is not.
      note(name);
      return call.member == u"StartUnit" ? Start(unit, name) : Stop(unit, name);
    }
    if (call.member == u"EnableUnitFiles") {
      for (const BusValue& file : call.arguments.at(0).List()) note(file.Text());
      return Enable(call.arguments.at(0));
    }
    if (call.member == u"Reload") {
      note({});
      return BusReply{};
    }
    return std::nullopt;
  }

  std::optional<BusReply> Answer(const BusCall& call) {
    // Held for the whole call, so that a unit cannot change between the look at its state and the
    // action taken on it.
    const std::lock_guard guard(lock);
    if (call.interface == kProperties) return Property(call);
    if (call.path == kManagerPath && call.interface == kManagerInterface) return Manager(call);
    return std::nullopt;
  }
};

// The reverse of UnescapedUnit. "my-app.service" becomes "my_2dapp_2eservice". A digit is escaped
// only in first place, so "1a.service" begins with "_31a", and an empty name becomes "_".
QString ServiceManagerStand::UnitPath(const QString& unit) {
  const QByteArray name = unit.toUtf8();
  QString label;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && c >= '0' && c <= '9')) {
      label += QChar(c);
    } else {
      label += u'_' + Hex(static_cast<unsigned char>(c) >> 4) + Hex(c);
    }
  }
  return kUnitsPath + (label.isEmpty() ? u"_"_s : label);
}

// The handler keeps a bare pointer to the state, so state_ must be made before stand_ and outlive
// it. The units are added once the handler is in place, under the lock that Answer also takes.
ServiceManagerStand::ServiceManagerStand(std::vector<StandUnit> units)
    : state_(std::make_unique<State>()),
      stand_(u"org.freedesktop.systemd1"_s,
             [state = state_.get()](const BusCall& call) { return state->Answer(call); }) {
  for (const StandUnit& unit : units) Add(unit);
}

// Defined here, where State is a complete type, as destroying the unique_ptr to it requires.
ServiceManagerStand::~ServiceManagerStand() = default;

// For a name already in the table this replaces the declaration and keeps the state and any
// running program. A unit loaded as "not-found" gains its unit file this way.
void ServiceManagerStand::Add(const StandUnit& unit) {
  const std::lock_guard guard(state_->lock);
  Unit& entry = state_->units[unit.name];
  entry.declared = unit;
  entry.found = true;
}

// Looking the unit up also moves it on, so a test that polls this sees a start or stop come to its
// end. An unknown unit counts as inactive.
QString ServiceManagerStand::ActiveState(const QString& unit) const {
  const std::lock_guard guard(state_->lock);
  Unit* entry = state_->Known(unit);
  return entry ? entry->active : u"inactive"_s;
}

QString ServiceManagerStand::UnitFileState(const QString& unit) const {
  const std::lock_guard guard(state_->lock);
  const auto place = state_->units.find(unit);
  return place == state_->units.end() ? QString() : place->second.declared.unit_file_state;
}

// Has no effect unless the unit is active. The state set here lasts until it is set again, or the
// unit is stopped or its program ends.
void ServiceManagerStand::Freeze(const QString& unit, const QString& freezer_state) {
  const std::lock_guard guard(state_->lock);
  if (Unit* entry = state_->Known(unit); entry && entry->active == u"active") entry->freezer = freezer_state;
}

// Returns a copy made under the lock, so calls that arrive later do not change the list that the
// test holds.
std::vector<ServiceManagerStand::Request> ServiceManagerStand::Requests() const {
  const std::lock_guard guard(state_->lock);
  return state_->requests;
}

}  // namespace tillon
