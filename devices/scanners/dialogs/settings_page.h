// The drivers' settings page "Сканер штрихкода" in its frame, with its small dialogs: the timings,
// a marker, the card reader's tracks and the driver log.
#pragma once

#include "devices/scanners/core/dialogs.h"

namespace tillon::scanners {

bool RunPropertyPage(const Variant& driver, PageLink& link, PageBuild build);

}  // namespace tillon::scanners
