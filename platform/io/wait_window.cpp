/*
 * Runs work on a worker thread while the calling thread keeps the wait window painted. The worker
 * changes the window's options under a mutex, and the calling thread copies them to the view at
 * least about every 20 ms between requests. Actions meant for the window's thread travel back
 * through a Mailbox, which blocks the worker until they are done. Without a display the work runs
 * directly on the caller.
 */
#include <condition_variable>
#include <exception>

#include "platform/io/prompt_widgets.h"
#include "platform/io/prompts.h"

namespace tillon::ui {
namespace {

constexpr std::chrono::milliseconds kRepaintPeriod{20};

std::exception_ptr FailureOf(const std::function<void()>& action) {
  try {
    action();
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

// Carries a worker's requests, one at a time, and the news of its end to the window's thread.
class Mailbox {
 public:
  // Only a pointer to `action` is kept, which holds because the caller stays blocked here until
  // Serve has run it and cleared request_.
  void Call(const std::function<void()>& action) {
    std::unique_lock lock(mutex_);
    request_ = &action;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !request_; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // Waits briefly for a request and runs it. False once the worker has ended.
  bool Serve() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kRepaintPeriod, [&] { return request_ || closed_; });
    if (request_) {
      // A failure is stored, not thrown here, so that it surfaces in Call, on the worker that
      // asked.
      failure_ = FailureOf(*request_);
      request_ = nullptr;
      changed_.notify_all();
    }
    return !closed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* request_ = nullptr;
  std::exception_ptr failure_;
  bool closed_ = false;
};

thread_local Mailbox* worker_mailbox = nullptr;

}  // namespace

WaitWindow::WaitWindow(WaitOptions options) : options_(std::move(options)) {
  if (HasDisplay()) view_ = LoadPromptWidgets().MakeWaitView(cancel_);
  Refresh();
}

WaitWindow::~WaitWindow() = default;

void PrepareWaitWindow() {
  if (HasDisplay()) LoadPromptWidgets().PrepareWaitView();
}

void WaitWindow::SetText(QStringView text) {
  Change([&](WaitOptions& options) { options.text = text.toString(); });
}

void WaitWindow::SetProgress(int position) {
  Change([&](WaitOptions& options) { options.progress = position; });
}

void WaitWindow::SetProgress(int position, int maximum) {
  Change([&](WaitOptions& options) {
    options.progress = position;
    options.progress_maximum = maximum;
  });
}

void WaitWindow::Refresh() {
  // From the worker this does nothing: its change shows at the window thread's next pass.
  if (!view_ || std::this_thread::get_id() != window_thread_) return;
  std::unique_lock lock(mutex_);
  WaitOptions options = options_;
  options.text.detach();  // the widgets must not share a buffer that the worker frees
  // Updating the view unlocked lets the worker go on changing options meanwhile.
  lock.unlock();
  view_->Update(options);
}

bool WaitWindow::Cancelled() {
  Refresh();
  return cancel_.stop_requested();
}

void WaitWindow::Change(const std::function<void(WaitOptions&)>& change) {
  {
    const std::lock_guard lock(mutex_);
    change(options_);
  }
  Refresh();
}

void RunWithWaitWindow(const WaitOptions& options, const std::function<void(WaitWindow&)>& work) {
  WaitWindow window(options);
  if (!HasDisplay()) return work(window);

  Mailbox mailbox;
  std::exception_ptr failure;
  std::jthread worker([&] {
    worker_mailbox = &mailbox;
    // Caught here because an exception leaving the thread would end the program; Close then still
    // runs and ends the Serve loop.
    failure = FailureOf([&] { work(window); });
    mailbox.Close();
  });
  while (mailbox.Serve()) window.Refresh();
  // Joined before `failure` is read, which no lock guards.
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

void RunOnWindowThread(const std::function<void()>& action) {
  // Set only on the worker, so an action that calls this again on the window's thread runs at once
  // instead of waiting for itself.
  if (worker_mailbox) return worker_mailbox->Call(action);
  action();
}

}  // namespace tillon::ui
