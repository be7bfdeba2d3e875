// The four maintenance task slots: when a slot is due and what it runs.
#pragma once

#include <QString>
#include <memory>

#include "platform/core/date_time.h"

namespace tillon::posgate {

struct CLauncherPaths;
struct RegTask;
class ScriptCommand;
class Workstation;

enum TaskKind : int {
  kNoTask = 0,
  kFileCopy = 1,
  kSystemCommand = 2,
  kClientRun = 3,
  kReindex = 4,
  kCompression = 5,
  kEventLogReduction = 6,
  kArchive = 7,
  kStarterScript = 8,
  kTestAndRepair = 9,
  kReserved = 10,
};

// The name that the status window shows while a task of the kind runs; empty for the others.
QString TaskKindName(int kind);

// Whether the slot is due in `phase` (0 before the client starts, 1 after it ended) on the day of
// `today`, by its schedule and the date of its last run.
bool IsDue(const RegTask& task, int phase, DateTime today);

// The command that carries out the slot at `now`, or null for a kind that has none.
std::unique_ptr<ScriptCommand> BuildTaskCommand(const CLauncherPaths& paths, Workstation& workstation,
                                                const RegTask& task, DateTime now);

}  // namespace tillon::posgate
