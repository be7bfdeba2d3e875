#include "payments/kit/wait_window.h"

#include "platform/io/prompts.h"

namespace tillon::payments {

// A module makes its window with its object, when the manager initialises it: reaching the display
// and loading the window's style and fonts then, and not at the first payment, keeps them off the
// customer's wait.
ModuleWaitWindow::ModuleWaitWindow(QString font_family, int font_points, QSize template_size)
    : font_family_(std::move(font_family)), font_points_(font_points), template_size_(template_size) {
  ui::PrepareWaitWindow();
}
ModuleWaitWindow::~ModuleWaitWindow() = default;

void ModuleWaitWindow::Show(QStringView text) {
  text_ = text.toString();
  if (window_) return window_->SetText(text);
  window_ = std::make_unique<ui::WaitWindow>(ui::WaitOptions{.text = text_,
                                                             .font_family = font_family_,
                                                             .font_points = font_points_,
                                                             .popup = true,
                                                             .template_size = template_size_});
}

void ModuleWaitWindow::SetText(QStringView text) {
  if (!window_) return;
  text_ = text.toString();
  window_->SetText(text);
}

void ModuleWaitWindow::Close() { window_.reset(); }

}  // namespace tillon::payments
