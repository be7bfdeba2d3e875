/*
 * Publishes five 1C equipment classes through one COM server, tying each CLSID and ProgID to the
 * C++ class that MakeObject creates for it. The entries differ only in these three things; the
 * rest comes from a shared template.
 */
#include "driver/equipment1c/fiskora1c1x.h"
#include "driver/equipment1c/fiskora1c2x.h"
#include "driver/equipment1c/fiskora1c30.h"
#include "platform/automation/com_server.h"

namespace {

// A 1C equipment class: its ProgID is "AddIn." and the class name, and it registers as a control.
template <class Class>
tillon::ServerClass EquipmentClass(QStringView clsid, QStringView prog_id) {
  // The description is the ProgID without its first six characters, the length of "AddIn.":
  // "AddIn.Fiskora1C30" gives "Fiskora1C30". The views are not copied here, so the arguments
  // should be literals, which outlive the call.
  return {
      .clsid = clsid,
      .prog_id = prog_id,
      .description = prog_id.mid(6),
      .threading_model = u"Apartment",
      .extra_values = {{.key = u"Control"}, {.key = u"MiscStatus\\1", .text = u"1024"}},
      .create = tillon::MakeObject<Class>,
  };
}

}  // namespace

// In the order of their registration.
TILLON_COM_SERVER({
    .classes =
        {
            EquipmentClass<tillon::driver::onec::TFiskora1C11>(u"{44809D9F-9A23-4CDD-A4CC-39A052C3BDFB}",
                                                               u"AddIn.Fiskora1C11"),
            EquipmentClass<tillon::driver::onec::TFiskora1C17>(u"{6A751D33-0AAB-4339-BCC4-8056B3FC87F4}",
                                                               u"AddIn.Fiskora1C17"),
            EquipmentClass<tillon::driver::onec::TFiskora1C22>(u"{E5903D73-66CC-42D7-9647-DBD2C837D8A7}",
                                                               u"AddIn.Fiskora1C22"),
            EquipmentClass<tillon::driver::onec::TFiskora1C30>(u"{32D32C7A-CEF9-4AC5-8953-3D6DF81ABBD6}",
                                                               u"AddIn.Fiskora1C30"),
            EquipmentClass<tillon::driver::onec::TFiskora1C>(u"{129C1D7A-384D-4CD6-9F28-7CF321FF9D04}",
                                                             u"AddIn.Fiskora1C"),
        },
})
