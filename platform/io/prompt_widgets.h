// What prompts.h asks of tillon_ui. Nobody else uses it.
#pragma once

#include "platform/io/prompts.h"

namespace tillon {
class KeyboardSource;
}

namespace tillon::ui {

class WaitView {
 public:
  virtual ~WaitView() = default;

  // Shows `options` and handles the pending input.
  virtual void Update(const WaitOptions& options) = 0;
};

enum class PathKind { kFileToOpen, kFileToSave, kFolder };

// The other members may be called only on a thread for which ReachDisplay was true.
class PromptWidgets {
 public:
  virtual ~PromptWidgets() = default;

  virtual bool ReachDisplay() = 0;
  virtual Button Ask(const Message& message) = 0;
  virtual std::optional<QString> ChoosePath(PathKind kind, const PathRequest& request) = 0;
  virtual std::unique_ptr<WaitView> MakeWaitView(std::stop_source cancel) = 0;
  // Loads what the first wait view needs to show, and shows nothing.
  virtual void PrepareWaitView() = 0;
  // The keys of the application's windows; null when the window system cannot name keyboards.
  virtual KeyboardSource* Keyboards() = 0;
};

// Loads tillon_ui on first use. Raises Error when it cannot be loaded.
PromptWidgets& LoadPromptWidgets();

}  // namespace tillon::ui
