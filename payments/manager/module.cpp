/*
 * Declares the payment manager's COM server: its type library and one class, whose objects
 * MakeObject creates under the Apartment threading model.
 */
#include "payments/manager/trovin.h"
#include "platform/automation/com_server.h"

TILLON_COM_SERVER({
    .type_library =
        {.id = u"{4086C1E4-63A2-446E-AA15-501848D766F7}", .name = u"Tendora", .major = 1, .minor = 0},
    .classes = {{
        .clsid = u"{190225A7-C4F4-4C14-A221-005747827B27}",
        .prog_id = u"Tendora.Trovin",
        .description = u"Trovin Object",
        .threading_model = u"Apartment",
        .create = tillon::MakeObject<tillon::tendora::Trovin>,
    }},
})
