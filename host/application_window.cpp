#include "host/application_window.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"

namespace tillon::host {

struct ApplicationWindow::State {
  QLineEdit field;
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<std::optional<std::string>> line;  // a line read and not yet taken
  std::jthread reader;
};

ApplicationWindow::ApplicationWindow() {
  if (!ui::HasDisplay()) throw Error(u"--window needs a display"_s);
  state_ = std::make_unique<State>();
  state_->field.setWindowTitle(u"tillhost"_s);
  state_->field.setGeometry(0, 0, 400, 60);
  state_->field.show();
  state_->field.activateWindow();
  state_->field.setFocus();
}

ApplicationWindow::~ApplicationWindow() = default;

QString ApplicationWindow::Text() const { return state_->field.text(); }

std::optional<std::string> ApplicationWindow::NextLine(
    const std::function<std::optional<std::string>()>& read) {
  State& state = *state_;
  // One line is read ahead at most, so that the reader never runs past the end of a request.
  state.reader = std::jthread([&state, read] {
    std::optional<std::string> line = read();
    const std::lock_guard guard(state.mutex);
    state.line = std::move(line);
    state.ready.notify_one();
  });
  std::unique_lock lock(state.mutex);
  while (!state.line) {
    lock.unlock();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    lock.lock();
    state.ready.wait_for(lock, std::chrono::milliseconds(2), [&] { return state.line.has_value(); });
  }
  std::optional<std::string> line = std::move(*state.line);
  state.line.reset();
  lock.unlock();
  state.reader.join();
  return line;
}

}  // namespace tillon::host
