// The system's service manager as the tests' bus carries it: "org.freedesktop.systemd1" with its
// Manager object and one object per unit, answering what the product asks (LoadUnit, GetUnit,
// StartUnit, StopUnit, EnableUnitFiles, Reload and the units' properties) with the names,
// signatures, state values and errors of the real one. The units are the test's; a started unit
// runs its ExecStart program for real and passes through "activating" and "deactivating" for the
// times the test gives.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/clock.h"
#include "platform/testing/bus_stand.h"

namespace tillon {

struct StandUnit {
  QString name;  // "dialvex.service"
  // The words of ExecStart as its unit file gives them: the program (an absolute path, with the
  // file's prefixes: "-" its failure ignored, "@" the next word its argv[0], ":", "+", "!") and its
  // arguments.
  QStringList exec_start;
  // With no ExecStart, a oneshot unit that remains after its (absent) program: started, it is
  // "active" at once, and its unit names no program.
  bool remains_without_program = false;
  // Its unit file is linked to /dev/null: the manager knows it and refuses to start or enable it.
  bool masked = false;
  // Starting, stopping and enabling it are refused as they are to a caller without the right.
  bool refused = false;
  Milliseconds start_time{0};  // "activating" for this long after its program started
  Milliseconds stop_time{0};   // "deactivating" for this long before its program is ended
  QString unit_file_state = QStringLiteral("disabled");
};

class ServiceManagerStand {
 public:
  using Moment = std::chrono::steady_clock::time_point;

  // A method of the manager called, with the unit it named and that unit's ActiveState then.
  struct Request {
    QString member;
    QString unit;
    QString active_state;
    Moment at;
  };

  // Starts the tests' bus if this process has none yet, and takes the manager's name on it.
  explicit ServiceManagerStand(std::vector<StandUnit> units = {});
  // Ends the programs of the units still running.
  ~ServiceManagerStand();
  ServiceManagerStand(const ServiceManagerStand&) = delete;
  ServiceManagerStand& operator=(const ServiceManagerStand&) = delete;

  void Add(const StandUnit& unit);
  // As the manager reports them now.
  QString ActiveState(const QString& unit) const;
  QString UnitFileState(const QString& unit) const;
  // Freezes a running unit's processes, as the manager's FreezeUnit does ("frozen"), or as it
  // reports a unit whose slice was frozen ("frozen-by-parent", or "freezing..." on the way).
  void Freeze(const QString& unit, const QString& freezer_state = QStringLiteral("frozen"));
  std::vector<Request> Requests() const;

  // The object path under which the manager serves a unit: its name with every character but a
  // letter (or a digit after the first) written as "_" and two hexadecimal digits.
  static QString UnitPath(const QString& unit);

 private:
  struct State;
  std::unique_ptr<State> state_;
  BusStand stand_;
};

}  // namespace tillon
