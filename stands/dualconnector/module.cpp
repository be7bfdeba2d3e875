/*
 * Registers the stand's three automation classes, packet, link and desk, with the COM server. Each
 * entry ties a class id and a ProgID to the MakeObject function that creates the object. Clients
 * find the classes by these identifiers, so changing one breaks those that ask for it. No other
 * logic lives here.
 */
#include "platform/automation/com_server.h"
#include "stands/dualconnector/desk.h"
#include "stands/dualconnector/link.h"
#include "stands/dualconnector/packet.h"

TILLON_COM_SERVER({
    .classes = {{
                    .clsid = u"{F1E92F81-2791-397E-89D4-BB29C88F7FE2}",
                    .prog_id = u"TillonStand.ConnectorPacket",
                    .description = u"Terminal connector stand: packet",
                    .create = tillon::MakeObject<tillon::stand::Packet>,
                },
                {
                    .clsid = u"{5EABB9F7-5AEE-304B-86C1-D620EDE4533F}",
                    .prog_id = u"TillonStand.ConnectorLink",
                    .description = u"Terminal connector stand: link",
                    .create = tillon::MakeObject<tillon::stand::Link>,
                },
                {
                    .clsid = u"{DB8D1841-7F28-4A4D-B0B2-15F459C50CF1}",
                    .prog_id = u"TillonStand.ConnectorDesk",
                    .description = u"Terminal connector stand: desk",
                    .create = tillon::MakeObject<tillon::stand::Desk>,
                }},
})
