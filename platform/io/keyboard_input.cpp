#include "platform/io/keyboard_input.h"

#include <atomic>

#include "platform/io/prompt_widgets.h"

namespace tillon {
namespace {

std::atomic<KeyboardSource*> set_source{nullptr};

}  // namespace

KeyboardSource* ProcessKeyboards() {
  if (KeyboardSource* source = set_source.load()) return source;
  if (!ui::HasDisplay()) return nullptr;
  return ui::LoadPromptWidgets().Keyboards();
}

void SetProcessKeyboards(KeyboardSource* source) { set_source = source; }

}  // namespace tillon
