// Dualpay's own dialogs, which live in the DualpayDialogs module so that a till with no display
// never loads widgets. Only the calling thread may use them.
#pragma once

#include <functional>

#include "payments/modules/dualpay/properties.h"

namespace tillon::dualpay {

enum class ReportKind { kNone = 0, kFull = 1, kShort = 2 };

class DualpayDialogs {
 public:
  virtual ~DualpayDialogs() = default;

  // The settings dialog. On OK the edited values replace `properties` and `save` writes them; true
  // then. Cancel changes nothing. Raises NoDisplayError when there is no display.
  virtual bool EditProperties(CControlProperties& properties,
                              const std::function<void(const CControlProperties&)>& save) = 0;

  // Asks for a full or a short report; kNone when the cashier cancels. Raises NoDisplayError.
  virtual ReportKind ChooseReport() = 0;
};

}  // namespace tillon::dualpay
