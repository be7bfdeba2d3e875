// A thread that runs one handler, under the device search's port threads and the engine's poll
// thread. The owner destroys it, which asks the handler to stop through its token and waits for it.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace tillon::driver {

class TNotifyThread {
 public:
  // Called on the new thread with the thread object and the token that asks it to stop.
  using Handler = std::function<void(TNotifyThread& sender, std::stop_token stop)>;
  using TerminateHandler = std::function<void(TNotifyThread& sender)>;

  // Made suspended: Start runs the handler.
  explicit TNotifyThread(Handler on_execute) : FOnExecute(std::move(on_execute)) {}
  ~TNotifyThread() {
    Terminate();
    WaitFor();
  }
  TNotifyThread(const TNotifyThread&) = delete;
  TNotifyThread& operator=(const TNotifyThread&) = delete;

  // Runs the handler, then the terminate handler, on a thread of its own. Once only.
  void Start();
  void Terminate() { thread_.request_stop(); }
  bool Terminated() const { return thread_.get_stop_token().stop_requested(); }
  // Waits for the thread to end. Not from the thread itself.
  void WaitFor();
  void SetOnTerminate(TerminateHandler handler) { FOnTerminate = std::move(handler); }

  // Makes the thread with both handlers, starts it and hands it to the caller.
  static std::unique_ptr<TNotifyThread> AsyncAwait(Handler on_execute, TerminateHandler on_terminate);

 private:
  Handler FOnExecute;
  TerminateHandler FOnTerminate;
  std::jthread thread_;
};

}  // namespace tillon::driver
