#include "addins/tablora/sqlite_object.h"
#include "platform/automation/com_server.h"

TILLON_COM_SERVER({
    .type_library = {.id = u"{597B9030-A1D9-4B16-BEE3-27916EA74197}",
                     .name = u"TabloraLib",
                     .major = 1,
                     .minor = 0,
                     .locale = 1033},
    .classes = {{
        .clsid = u"{95A30CD6-66A5-4991-963E-04DF2CADA792}",
        .prog_id = u"Tablora.SQLite3.1",
        .version_independent_prog_id = u"Tablora.SQLite3",
        .description = u"SQLite3 Class",
        .threading_model = u"Both",
        .extra_values = {{.key = u"Programmable"}},
        .create = tillon::MakeObject<tillon::tablora::CSQLite3>,
    }},
})
