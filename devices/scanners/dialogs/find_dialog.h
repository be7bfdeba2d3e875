// The device search window.
#pragma once

#include <optional>

#include "devices/scanners/core/dialogs.h"

namespace tillon::scanners {

std::optional<FindResult> RunFindDialog(const Variant& driver, int model, PageLink* keyboards);

}  // namespace tillon::scanners
