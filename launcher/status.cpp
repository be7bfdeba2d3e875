/*
 * Both show calls go through Window(), which makes the window on first need, while changing a
 * line, hiding and destruction touch only a window that already exists.
 */
#include "launcher/status.h"

#include "launcher/dialogs.h"
#include "launcher/launcher_log.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"

namespace tillon::posgate {

GuiObject::GuiObject() = default;

GuiObject::~GuiObject() {
  if (window_) window_->Hide();
}

StatusWindow* GuiObject::Window() {
  if (window_ || unavailable_) return window_.get();
  try {
    if (ui::HasDisplay()) window_ = LoadPosgateDialogs().MakeStatusWindow();
  } catch (const std::exception& error) {
    LogError(GetLauncherLogger(u"Main"_s), u"{}", {ErrorText(error)});
  }
  // One attempt is final: without a display, after an exception or on a null result, later shows
  // return at once, so the failure is logged at most once per object.
  unavailable_ = window_ == nullptr;
  return window_.get();
}

void GuiObject::ShowStatus(const QString& text) {
  if (StatusWindow* window = Window()) {
    window->SetMainText(text);
    window->ShowNow();
  }
}

void GuiObject::ShowDetail(const QString& text) {
  if (StatusWindow* window = Window()) {
    window->SetDetailText(text);
    window->ShowNow();
  }
}

void GuiObject::SetStatusLine(const QString& text, bool detail) {
  if (window_) window_->SetLineText(text, detail);
}

void GuiObject::HideStatus() {
  if (window_) window_->Hide();
}

}  // namespace tillon::posgate
