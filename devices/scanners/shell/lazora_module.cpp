#include "devices/scanners/shell/lazora_object.h"
#include "platform/automation/com_server.h"

TILLON_COM_SERVER({
    .type_library =
        {.id = u"{691870D4-592F-11D3-B029-0000E8DBEDCE}", .name = u"Scaner", .major = 7, .minor = 4},
    .classes = {{
        .clsid = u"{691870D7-592F-11D3-B029-0000E8DBEDCE}",
        .prog_id = u"AddIn.Lazora45",
        .description = u"Barcode Scaners  Driver",
        .threading_model = u"",
        .create = tillon::scanners::MakeScannerObject<tillon::scanners::TLazora>,
    }},
})
