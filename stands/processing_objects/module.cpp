/*
 * Registers the stand's two COM classes, the packet and the processing object, each under its own
 * class id with its factory. The processing object's exchange accepts only packets of the first
 * class.
 */
#include "platform/automation/com_server.h"
#include "stands/processing_objects/packet.h"
#include "stands/processing_objects/processing.h"

TILLON_COM_SERVER({
    .classes = {{
                    .clsid = u"{C6C4909C-33FA-4A22-97A4-1E99589615A9}",
                    .description = u"Processing stand: packet",
                    .create = tillon::MakeObject<tillon::stand::ProcessingPacket>,
                },
                {
                    .clsid = u"{CD51C5D4-BB0B-4098-9868-30323823254F}",
                    .description = u"Processing stand: processing object",
                    .create = tillon::MakeObject<tillon::stand::Processing>,
                }},
})
