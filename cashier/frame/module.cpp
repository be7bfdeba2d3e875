/*
 * Registers the two COM classes that the module serves, pairing each with the factory that makes
 * its object; the second has no ProgID here, so this registration gives only its CLSID to create
 * it by.
 */
#include "cashier/frame/addin_object.h"
#include "cashier/frame/property_page.h"
#include "platform/automation/com_server.h"
#include "platform/core/text.h"

TILLON_COM_SERVER({
    .classes = {{
                    .clsid = u"{FD147730-6571-4092-8901-C120F2A950C8}",
                    .prog_id = u"AddIn.Tallix",
                    .description = u"V8 AddIn 2.0",
                    .threading_model = {},
                    .create = tillon::MakeObject<tillon::tallix::AddInObject>,
                },
                {
                    .clsid = u"{36517EF0-4445-11DD-B502-2E8156D89593}",
                    .create = tillon::MakeObject<tillon::tallix::AddInPropPage>,
                }},
})
