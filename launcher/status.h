// The status window that the launcher shows while it works without the client in front: a warning
// not to switch the computer off, a main line and a detail line. It may be absent, and then nothing
// is shown.
#pragma once

#include <QString>
#include <memory>

namespace tillon::posgate {

class IStatusDlg {
 public:
  virtual ~IStatusDlg() = default;
  // Sets the main line, empties the detail line, shows the window and repaints it at once.
  virtual void ShowStatus(const QString& text) = 0;
  // Sets the detail line; the main line stays. Shows and repaints at once.
  virtual void ShowDetail(const QString& text) = 0;
  // Sets a line without showing or repainting.
  virtual void SetStatusLine(const QString& text, bool detail) = 0;
  virtual void HideStatus() = 0;
};

// The face of the status window, made by the launcher's dialog library.
class StatusWindow {
 public:
  virtual ~StatusWindow() = default;
  virtual void SetMainText(const QString& text) = 0;  // also empties the detail line
  virtual void SetDetailText(const QString& text) = 0;
  virtual void SetLineText(const QString& text, bool detail) = 0;
  virtual void ShowNow() = 0;  // shows and repaints at once
  virtual void Hide() = 0;
};

// The one status window of a launch. It makes the window on the first show; without a display it
// shows nothing.
class GuiObject final : public IStatusDlg {
 public:
  GuiObject();
  ~GuiObject() override;

  void ShowStatus(const QString& text) override;
  void ShowDetail(const QString& text) override;
  // Before the first show there is no window to change, and the call does nothing.
  void SetStatusLine(const QString& text, bool detail) override;
  void HideStatus() override;

 private:
  StatusWindow* Window();

  std::unique_ptr<StatusWindow> window_;
  bool unavailable_ = false;
};

}  // namespace tillon::posgate
