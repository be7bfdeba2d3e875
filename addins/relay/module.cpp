/*
 * Registers the add-in's one COM class, tying its class and program identifiers to the factory for
 * TAddInObject.
 */
#include "addins/relay/addin_object.h"
#include "platform/automation/com_server.h"

TILLON_COM_SERVER({
    .classes = {{
        .clsid = u"{8F9432F0-41F1-404B-8614-E28A5FC44F74}",
        .prog_id = u"AddIn.RelayonServer",
        .description = u"V8 AddIn 2.0",
        .create = tillon::MakeObject<tillon::relayon::TAddInObject>,
    }},
})
