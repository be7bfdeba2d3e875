#pragma once

#include <QDialog>

#include "platform/io/prompt_widgets.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tillon::ui {

// The face of WaitWindow, in the middle of the screen. The user cannot close it; Cancel and Escape
// only ask the work to stop.
class WaitDialog : public QDialog, public WaitView {
 public:
  explicit WaitDialog(std::stop_source cancel);
  ~WaitDialog() override;

  void Update(const WaitOptions& options) override;
  void reject() override;

  // Lays out and paints a dialog that never shows, so that the style, the fonts and the glyphs that
  // it needs are loaded before the first one must appear.
  static void Prepare();

 private:
  void Appear();

  std::stop_source cancel_;
  QLabel* text_;
  QProgressBar* progress_;
  QPushButton* cancel_button_;
};

}  // namespace tillon::ui
