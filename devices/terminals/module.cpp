/*
 * Registers the COM class AddIn.Terminals, whose objects are made as TTerminal under the apartment
 * model, so calls arrive on the thread that created the object.
 */
#include "devices/terminals/terminal_object.h"
#include "platform/automation/com_server.h"

TILLON_COM_SERVER({
    .type_library =
        {.id = u"{3A9E81C0-133A-11D6-9917-80E62FD8C953}", .name = u"AddIn", .major = 1, .minor = 0},
    .classes = {{
        .clsid = u"{3A9E81C3-133A-11D6-9917-80E62FD8C953}",
        .prog_id = u"AddIn.Terminals",
        .description = u"Terminal Object",
        .threading_model = u"Apartment",
        .create = tillon::MakeObject<tillon::terminals::TTerminal>,
    }},
})
