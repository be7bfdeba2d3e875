#include "driver/link/notify_thread.h"

namespace tillon::driver {

void TNotifyThread::Start() {
  if (thread_.joinable()) return;
  thread_ = std::jthread([this](std::stop_token stop) {
    if (FOnExecute) {
      try {
        FOnExecute(*this, stop);
      } catch (...) {
        // A handler's failure ends its thread, never the process.
      }
    }
    if (FOnTerminate) FOnTerminate(*this);
  });
}

void TNotifyThread::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::unique_ptr<TNotifyThread> TNotifyThread::AsyncAwait(Handler on_execute, TerminateHandler on_terminate) {
  auto thread = std::make_unique<TNotifyThread>(std::move(on_execute));
  thread->SetOnTerminate(std::move(on_terminate));
  thread->Start();
  return thread;
}

}  // namespace tillon::driver
