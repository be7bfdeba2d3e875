#pragma once

#include <exception>
#include <utility>

namespace tillon {

// Runs an action when the scope ends, unless dismissed. The action may raise; when the scope is
// already being left by an exception, that first one is the one that travels on.
template <class Action>
class [[nodiscard]] ScopeGuard {
 public:
  explicit ScopeGuard(Action action) : action_(std::move(action)) {}
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

  ~ScopeGuard() noexcept(false) {
    if (!armed_) return;
    if (std::uncaught_exceptions() == exceptions_at_start_) {
      action_();
      return;
    }
    try {
      action_();
    } catch (const std::exception&) {
    }
  }

  void Dismiss() { armed_ = false; }

 private:
  Action action_;
  const int exceptions_at_start_ = std::uncaught_exceptions();
  bool armed_ = true;
};

// Gives `variable` another value until the scope ends.
template <class T, class U>
auto ScopedValue(T& variable, U&& value) {
  return ScopeGuard(
      [&variable, saved = std::exchange(variable, std::forward<U>(value))] { variable = saved; });
}

}  // namespace tillon
