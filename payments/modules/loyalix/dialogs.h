// Loyalix's settings dialog, which lives in the LoyalixDialogs module so that a till with no display
// never loads widgets. Only the calling thread may use it.
#pragma once

#include <QString>
#include <optional>

namespace tillon::loyalix {

class LoyalixDialogs {
 public:
  virtual ~LoyalixDialogs() = default;

  // The settings sheet with the slip page over `slip_template` (lines ended by "\r\n") and the about
  // page. The edited text after OK, nothing after Cancel. Raises NoDisplayError when there is no
  // display.
  virtual std::optional<QString> EditSlipTemplate(const QString& slip_template) = 0;
};

}  // namespace tillon::loyalix
