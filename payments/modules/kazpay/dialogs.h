// Kazpay's dialogs, which live in the KazpayDialogs module so that a till with no display never
// loads widgets. Only the calling thread may use them; each raises NoDisplayError without a display.
#pragma once

#include <QString>

#include "payments/modules/kazpay/settings.h"

namespace tillon::kazpay {

class KazpayDialogs {
 public:
  virtual ~KazpayDialogs() = default;

  // The settings dialog over `settings`, which OK stores whole: the trimmed URL, the width, the
  // mode and the terminal rows. True after OK.
  virtual bool EditSettings(KaspiSettings& settings) = 0;
  // Asks whether to repeat a status request that failed, telling why. True for Retry.
  virtual bool AskRetry(int32_t code, const QString& message, const QString& detail) = 0;
};

}  // namespace tillon::kazpay
