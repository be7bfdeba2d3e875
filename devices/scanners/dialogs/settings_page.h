// The drivers' settings page "Сканер штрихкода" in its frame; its small dialogs are in
// option_dialogs.h.
#pragma once

#include "devices/scanners/core/dialogs.h"

namespace tillon::scanners {

bool RunPropertyPage(const Variant& driver, PageLink& link, PageBuild build);

}  // namespace tillon::scanners
