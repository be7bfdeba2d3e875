/*
 * Registers the type library and its one class, AddIn.Portavo, with the COM server, which gets
 * each new object from MakeObject for TAddInObject.
 */
#include "devices/small/ports/addin_object.h"
#include "platform/automation/com_server.h"

TILLON_COM_SERVER({
    .type_library = {.id = u"{1F093606-ECBB-48CF-8FD8-0F584A2F0A59}", .name = u"Portavo Library", .major = 1},
    .classes = {{
        .clsid = u"{1F093607-ECBB-48CF-8FD8-0F584A2F0A59}",
        .prog_id = u"AddIn.Portavo",
        .description = u"Корвел-Т: Комуникационная компонента",
        .threading_model = u"",
        .create = tillon::MakeObject<tillon::portavo::TAddInObject>,
    }},
})
