#include <linux/capability.h>
#include <sys/prctl.h>

#include <cerrno>

#include "platform/core/error.h"
#include "platform/testing/scheduling.h"

namespace tillon {

void StartProgramsWithoutTheRightToRaisePriorities() {
  // A program started by root gets the rights of the bounding set; one started by another account
  // has none of them to begin with, which is why that account may not drop any.
  if (prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0UL, 0UL, 0UL) != 0 && errno != EPERM) {
    throw SystemError(u"Ошибка отказа от права на приоритеты", errno);
  }
}

}  // namespace tillon
