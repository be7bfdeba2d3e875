// The launcher's status window: borderless, in the middle of the screen, with a fixed warning in
// red between the main line and the detail line. It repaints itself when its text changes, since
// no event loop runs while the launcher works.
#pragma once

#include <QDialog>

#include "launcher/status.h"

class QFrame;
class QLabel;
class QVBoxLayout;

namespace tillon::posgate {

class WaitDialog : public QDialog, public StatusWindow {
 public:
  WaitDialog();

  void SetMainText(const QString& text) override;
  void SetDetailText(const QString& text) override;
  void SetLineText(const QString& text, bool detail) override;
  void ShowNow() override;
  void Hide() override;

 private:
  // Puts the two lines into the room that the window leaves them, each cut where it is too long.
  void Fit();

  QString main_text_;
  QString detail_text_;
  QFrame* frame_;
  QVBoxLayout* layout_;
  QLabel* main_;
  QLabel* warning_;
  QLabel* detail_;
};

}  // namespace tillon::posgate
