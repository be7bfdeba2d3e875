/*
 * Exposes TAddInObject as a COM class, with MakeObject creating its instances.
 */
#include "addins/exchange/addin_object.h"
#include "platform/automation/com_server.h"

// Clients find the class by its CLSID or ProgID, so changing either breaks them.
TILLON_COM_SERVER({
    .classes = {{
        .clsid = u"{34C9516F-45A4-464F-B486-39A018334827}",
        .prog_id = u"AddIn.Swapkeeper",
        .description = u"Корвел-Т: Менеджер обмена",
        .threading_model = u"",
        .create = tillon::MakeObject<tillon::swapora::TAddInObject>,
    }},
})
