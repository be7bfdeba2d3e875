// The module's log: lines "[LEVEL] date [thread] logger - message" in the file that the ini file
// beside the module names, section "log": "enable" = 1 turns it on, "name" is the file (by
// default the module's file name with ".log", in ModuleDataFolder of the module's folder). Set up once per
// process, at first use; any thread may write.
#pragma once

#include <QString>

#include "platform/core/text.h"

namespace tillon::portavo {

void LogInfo(QStringView logger, QStringView message);
void LogError(QStringView logger, QStringView message);

inline constexpr char16_t kAddInLogger[] = u"AddIn";
inline constexpr char16_t kTcpLogger[] = u"WorkerTCP";

}  // namespace tillon::portavo
