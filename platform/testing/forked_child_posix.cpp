/*
 * Runs the work in a forked copy and reduces its outcome to exit status 0 or 1, which the parent
 * collects once and keeps.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/error.h"
#include "platform/testing/forked_child.h"

namespace tillon {

ForkedChild::ForkedChild(const std::function<void()>& work) : pid_(fork()) {
  if (pid_ < 0) throw SystemError(u"fork", errno);
  if (pid_ > 0) return;
  try {
    work();
  } catch (...) {
    // _exit skips exit handlers and the flushing of buffers copied from the parent, which would
    // otherwise be written twice.
    _exit(1);
  }
  _exit(0);
}

ForkedChild::~ForkedChild() { Succeeded(); }

bool ForkedChild::Succeeded() {
  if (!succeeded_) {
    int status = 0;
    // A signal handled in the parent can interrupt the wait, which then starts again.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    succeeded_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return *succeeded_;
}

}  // namespace tillon
