// A copy of the test process, made by fork, that runs one piece of work beside the test and ends.
// Nothing of the test framework runs in the copy: its only outcome is whether the work returned.
#pragma once

#include <functional>
#include <optional>

namespace tillon {

class ForkedChild {
 public:
  // Raises SystemError when no process can be made.
  explicit ForkedChild(const std::function<void()>& work);
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;
  // Waits for the copy unless Succeeded already has.
  ~ForkedChild();

  // Waits for the copy to end. True when `work` returned; false when it raised or the copy was
  // ended by a signal.
  bool Succeeded();

 private:
  int pid_ = -1;
  std::optional<bool> succeeded_;
};

}  // namespace tillon
