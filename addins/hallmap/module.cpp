/*
 * Publishes the control's class to COM and makes its objects. Creation loads the library with the
 * widgets and asks the factory found there for a new control.
 */
#include "addins/hallmap/control_factory.h"
#include "platform/automation/com_server.h"
#include "platform/io/dialog_library.h"

namespace tillon::hallmap {
namespace {

ObjectPtr NewControl() {
  // Static, so that its address lies in this module's own image and not on the stack.
  static constexpr int kBeside = 0;
  return LoadDialogs<ControlFactory>(u"HalloraWidgets", "GetHalloraControls", &kBeside).NewControl();
}

}  // namespace
}  // namespace tillon::hallmap

TILLON_COM_SERVER({
    .type_library =
        {.id = u"{D39D23EE-AACD-4C09-BCDB-B7C45BE3F67E}", .name = u"Hallora", .major = 1, .minor = 0},
    .classes = {{
        .clsid = u"{39055D99-760F-4B20-984E-F6FD497F946A}",
        .prog_id = u"Hallora.ActiveFormX",
        .description = u"Корвел-Т: Карта зала",
        .extra_values = {{.key = u"Control"},
                         {.key = u"ToolboxBitmap32", .text = u"%MODULE%,1"},
                         {.key = u"MiscStatus\\1", .text = u"73728"}},
        .create = tillon::hallmap::NewControl,
    }},
})
