// The programs that run on the machine, whoever started them.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tillon {

struct RunningProcess {
  uint32_t id = 0;
  // The file name of the program it runs, without a folder: that of its executable, else the
  // kernel's short name of it, cut at 15 bytes. Never the first argument, which the one who starts
  // a program chooses freely.
  QString name;
  uint32_t account = 0;  // the number of the account that runs it (its real user)
};

// A snapshot; a process that ends while it is taken may or may not be in it.
std::vector<RunningProcess> RunningProcesses();

// Whether the program `name` of a setting is that of `process`: blind to case, and "Name.exe"
// finds "Name" as "Name.dll" finds "Name.so".
bool IsProgramNamed(const RunningProcess& process, QStringView name);

// The number of the account that runs this process (its real user).
uint32_t CurrentAccount();
// The number of this machine's account `login`, or nothing when there is none.
std::optional<uint32_t> AccountNumber(const QString& login);

// Ends the process at once, giving it no chance to clean up. False when it is gone already or this
// process may not end it.
bool EndProcess(uint32_t id);

}  // namespace tillon
