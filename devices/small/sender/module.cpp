/*
 * Registers the one class of the server, so that a client asking for the ProgID Sender.ToCOM is
 * given a new TToCOM object.
 */
#include "devices/small/sender/to_com.h"
#include "platform/automation/com_server.h"

TILLON_COM_SERVER({
    .type_library =
        {.id = u"{0311ECC0-77E9-11D6-9330-000021483F54}", .name = u"Sender", .major = 1, .minor = 0},
    .classes = {{
        .clsid = u"{0311ECC3-77E9-11D6-9330-000021483F54}",
        .prog_id = u"Sender.ToCOM",
        .description = u"ToCOM Object",
        .threading_model = u"Apartment",
        .create = tillon::MakeObject<tillon::sender::TToCOM>,
    }},
})
