/*
 * Registers Glintel.v1_2 as the single class of its COM type library, with MakeObject creating a
 * Tv1_2 for each object that a client requests.
 */
#include "devices/small/display/display_object.h"
#include "platform/automation/com_server.h"

TILLON_COM_SERVER({
    .type_library =
        {.id = u"{B04B88B1-D475-11D5-93FB-F323E1E8BC70}", .name = u"Glintel", .major = 1, .minor = 0},
    .classes = {{
        .clsid = u"{B04B88B4-D475-11D5-93FB-F323E1E8BC70}",
        .prog_id = u"Glintel.v1_2",
        .description = u"v2 Object",
        .threading_model = u"",
        .create = tillon::MakeObject<tillon::glintel::Tv1_2>,
    }},
})
