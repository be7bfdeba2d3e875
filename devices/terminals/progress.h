// The progress window of the long exchanges: shown only when the caller asked for it, advanced
// per block, and closed when the exchange ends, however it ends.
#pragma once

#include <optional>

#include "platform/io/prompts.h"

namespace tillon::terminals {

class Progress {
 public:
  Progress(bool show, QStringView text, int maximum) {
    if (show) window_.emplace(ui::WaitOptions{.text = text.toString(), .progress_maximum = maximum});
  }
  void Step() { Set(position_ + 1); }
  void Set(int position) {
    position_ = position;
    if (window_) window_->SetProgress(position);
  }

 private:
  std::optional<ui::WaitWindow> window_;
  int position_ = 0;
};

}  // namespace tillon::terminals
