#include "driver/automation/fiskora.h"
#include "driver/automation/translation.h"
#include "driver/automation/type_library.h"
#include "driver/common/driver_types.h"
#include "driver/plugins/plugin_list.h"
#include "platform/automation/com_server.h"

namespace library = tillon::driver::library;

// The driver's files lie beside this module, whose version is the driver's; its texts take the
// language of the settings, and its engines their plug-ins, before any class of it is served.
namespace {
const bool kModuleNamed = (tillon::driver::SetDriverModule(&kModuleNamed), true);
const bool kLanguageSelected = (tillon::driver::SetTranslationLanguage(), true);
const bool kPluginsInstalled = (tillon::driver::InstallDriverPlugins(), true);
}  // namespace

TILLON_COM_SERVER({
    .type_library = {.id = library::kId,
                     .name = library::kName,
                     .major = library::kMajor,
                     .minor = library::kMinor,
                     .locale = library::kLocale},
    .classes = {{
        .clsid = u"{E187099F-8C5C-4723-8866-D8DBB6353ADE}",
        .prog_id = u"Addin.Fiskora",
        .description = library::kHelp,
        .threading_model = u"Apartment",
        .extra_values = {{.key = u"Control"},
                         {.key = u"MiscStatus", .text = u"0"},
                         {.key = u"MiscStatus\\1", .text = u"132497"},
                         {.key = u"ToolboxBitmap32", .text = u"%MODULE%,1"},
                         {.key = u"Verb\\0", .text = u"Properties,0,2"}},
        .create = tillon::MakeObject<tillon::driver::TFiskora>,
    }},
})
