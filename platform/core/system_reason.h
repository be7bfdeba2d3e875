#pragma once

#include <QString>

namespace tillon {

// The system's reason for its error `code`, in Russian as the rest of what the user reads; the
// number for a code without a text of its own.
QString SystemReason(int code);

}  // namespace tillon
