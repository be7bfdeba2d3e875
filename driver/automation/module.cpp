#include "driver/automation/fiskora.h"
#include "platform/automation/com_server.h"

TILLON_COM_SERVER({
    .type_library = {.id = u"{332C8050-469C-4B4D-A192-68CD3CB252BA}",
                     .name = u"FiskoraLib",
                     .major = 5,
                     .minor = 17,
                     .locale = 1033},
    .classes = {{
        .clsid = u"{E187099F-8C5C-4723-8866-D8DBB6353ADE}",
        .prog_id = u"Addin.Fiskora",
        .description = u"KORVEL-T: Fiskora",
        .threading_model = u"Apartment",
        .extra_values = {{.key = u"Control"},
                         {.key = u"MiscStatus", .text = u"0"},
                         {.key = u"MiscStatus\\1", .text = u"132497"},
                         {.key = u"ToolboxBitmap32", .text = u"%MODULE%,1"},
                         {.key = u"Verb\\0", .text = u"Properties,0,2"}},
        .create = tillon::MakeObject<tillon::driver::TFiskora>,
    }},
})
