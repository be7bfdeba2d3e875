#include "driver/equipment1c/fiskora1c1x.h"
#include "driver/equipment1c/fiskora1c2x.h"
#include "driver/equipment1c/fiskora1c30.h"
#include "platform/automation/com_server.h"

// The 1C equipment classes, in the order of their registration. Each ProgID is "AddIn." and the
// class name.
TILLON_COM_SERVER({
    .classes = {{
                    .clsid = u"{44809D9F-9A23-4CDD-A4CC-39A052C3BDFB}",
                    .prog_id = u"AddIn.Fiskora1C11",
                    .description = u"Fiskora1C11",
                    .threading_model = u"Apartment",
                    .extra_values = {{.key = u"Control"}, {.key = u"MiscStatus\\1", .text = u"1024"}},
                    .create = tillon::MakeObject<tillon::driver::onec::TFiskora1C11>,
                },
                {
                    .clsid = u"{6A751D33-0AAB-4339-BCC4-8056B3FC87F4}",
                    .prog_id = u"AddIn.Fiskora1C17",
                    .description = u"Fiskora1C17",
                    .threading_model = u"Apartment",
                    .extra_values = {{.key = u"Control"}, {.key = u"MiscStatus\\1", .text = u"1024"}},
                    .create = tillon::MakeObject<tillon::driver::onec::TFiskora1C17>,
                },
                {
                    .clsid = u"{E5903D73-66CC-42D7-9647-DBD2C837D8A7}",
                    .prog_id = u"AddIn.Fiskora1C22",
                    .description = u"Fiskora1C22",
                    .threading_model = u"Apartment",
                    .extra_values = {{.key = u"Control"}, {.key = u"MiscStatus\\1", .text = u"1024"}},
                    .create = tillon::MakeObject<tillon::driver::onec::TFiskora1C22>,
                },
                {
                    .clsid = u"{32D32C7A-CEF9-4AC5-8953-3D6DF81ABBD6}",
                    .prog_id = u"AddIn.Fiskora1C30",
                    .description = u"Fiskora1C30",
                    .threading_model = u"Apartment",
                    .extra_values = {{.key = u"Control"}, {.key = u"MiscStatus\\1", .text = u"1024"}},
                    .create = tillon::MakeObject<tillon::driver::onec::TFiskora1C30>,
                },
                {
                    .clsid = u"{129C1D7A-384D-4CD6-9F28-7CF321FF9D04}",
                    .prog_id = u"AddIn.Fiskora1C",
                    .description = u"Fiskora1C",
                    .threading_model = u"Apartment",
                    .extra_values = {{.key = u"Control"}, {.key = u"MiscStatus\\1", .text = u"1024"}},
                    .create = tillon::MakeObject<tillon::driver::onec::TFiskora1C>,
                }},
})
