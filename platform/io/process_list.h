// The programs that run on the machine, whoever started them.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace tillon {

struct RunningProcess {
  uint32_t id = 0;
  QString name;  // the file name of its program, without a folder
};

// A snapshot; a process that ends while it is taken may or may not be in it.
std::vector<RunningProcess> RunningProcesses();

// Whether the program `name` of a setting is that of `process`: blind to case, and "Name.exe"
// finds "Name" as "Name.dll" finds "Name.so".
bool IsProgramNamed(const RunningProcess& process, QStringView name);

// Ends the process at once, giving it no chance to clean up. False when it is gone already or this
// process may not end it.
bool EndProcess(uint32_t id);

}  // namespace tillon
