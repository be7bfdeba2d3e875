#include "devices/scanners/shell/strobel_object.h"
#include "platform/automation/com_server.h"

TILLON_COM_SERVER({
    .type_library =
        {.id = u"{02A0D19D-804D-430A-B1B3-A61524F1E720}", .name = u"AddIn", .major = 1, .minor = 0},
    .classes = {{
        .clsid = u"{29FE439C-214F-401E-9E0B-4C796BF007B6}",
        .prog_id = u"AddIn.Strobel",
        .description = u"Strobel Object",
        .threading_model = u"Apartment",
        .create = tillon::scanners::MakeScannerObject<tillon::scanners::TStrobel>,
    }},
})
