#include "devices/small/display/settings_form.h"

#include "platform/core/error.h"

namespace tillon::glintel {

void ShowDisplaySettings(TLogDevList&) { throw Error(u"The display's settings window is not built yet"_s); }

}  // namespace tillon::glintel
