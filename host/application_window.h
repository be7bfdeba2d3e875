// The till's application in front of the cashier, for --window: a window with one text field that
// has the keyboard focus, so that keys typed on the machine's keyboards reach the process as they
// reach a 1C client's form. The window system's events are handled whenever the host waits for a
// request.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tillon::host {

class ApplicationWindow {
 public:
  // Raises Error when there is no display.
  ApplicationWindow();
  ~ApplicationWindow();

  QString Text() const;

  // The next line of `read`, which runs on a thread of its own, while the window's events are
  // handled on this one. Nothing at the end of the input.
  std::optional<std::string> NextLine(const std::function<std::optional<std::string>()>& read);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tillon::host
