// The log of a payment module: the manager hands it one callback, and the module calls it for each
// line with a level of its own. Without a callback nothing is logged.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "payments/interface/payment_module.h"

namespace tillon::payments {

class ModuleLog {
 public:
  void SetCallback(TLogCallback callback) { callback_ = callback; }
  bool IsSet() const { return callback_ != nullptr; }
  void Write(int32_t level, const QByteArray& text) const {
    if (callback_) callback_(level, text.constData());
  }

 private:
  TLogCallback callback_ = nullptr;
};

}  // namespace tillon::payments
