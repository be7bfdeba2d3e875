#include "payments/manager/settings_dialog.h"
#include "platform/core/text.h"

namespace tillon::tendora {

void ShowDllForm(TDllManager&) { throw Error(u"The settings dialog is not built yet"_s); }

}  // namespace tillon::tendora
