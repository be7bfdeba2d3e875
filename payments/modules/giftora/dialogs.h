// Giftora's settings dialog, which lives in the GiftoraDialogs module so that a till with no display
// never loads widgets. Only the calling thread may use it.
#pragma once

#include <functional>

#include "payments/modules/giftora/settings.h"

namespace tillon::giftora {

class GiftoraDialogs {
 public:
  virtual ~GiftoraDialogs() = default;

  // The settings dialog over `settings`. OK stores every field at once and then calls `save`; when
  // that raises, its message is shown and the dialog stays open. True after OK. Raises
  // NoDisplayError when there is no display.
  virtual bool EditSettings(PaySettings& settings, const std::function<void()>& save) = 0;
};

}  // namespace tillon::giftora
