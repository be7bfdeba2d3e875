// Kazpay's dialogs, which live in the KazpayDialogs module so that a till with no display never
// loads widgets. Only the calling thread may use them; each raises NoDisplayError without a display.
#pragma once

#include <QString>
#include <memory>

#include "payments/modules/kazpay/settings.h"

namespace tillon::kazpay {

// The window that shows while the terminal works, with its Cancel.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;

  // Changes the three lines; an empty text leaves its line as it was.
  virtual void SetTexts(const QString& main, const QString& sub, const QString& progress) = 0;
  // Takes the cashier's input. True once Cancel was pressed and "Прервать операцию?" answered Yes;
  // a No leaves the window as it was.
  virtual bool CancelPressed() = 0;
};

class KazpayDialogs {
 public:
  virtual ~KazpayDialogs() = default;

  // The settings dialog over `settings`, which OK stores whole: the trimmed URL, the width, the
  // mode and the terminal rows. True after OK.
  virtual bool EditSettings(KaspiSettings& settings) = 0;
  // Asks whether to repeat a status request that failed, telling why. True for Retry.
  virtual bool AskRetry(int32_t code, const QString& message, const QString& detail) = 0;
  // The progress window, captioned `caption`: it shows with its first texts and stays until the
  // object is destroyed.
  virtual std::unique_ptr<ProgressWindow> OpenProgress(const QString& caption) = 0;
};

}  // namespace tillon::kazpay
