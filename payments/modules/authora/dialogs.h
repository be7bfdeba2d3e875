// Authora's settings dialog, which lives in the AuthoraDialogs module so that a till with no display
// never loads widgets. Only the calling thread may use it.
#pragma once

#include <functional>

#include "payments/modules/authora/settings.h"

namespace tillon::authora {

class AuthoraDialogs {
 public:
  virtual ~AuthoraDialogs() = default;

  // The settings dialog over `settings` of the module in `folder`. OK stores every field at once and
  // then calls `save`. True after OK. Raises NoDisplayError when there is no display.
  virtual bool EditSettings(CTerminalSettings& settings, const QString& folder,
                            const std::function<void()>& save) = 0;
};

}  // namespace tillon::authora
