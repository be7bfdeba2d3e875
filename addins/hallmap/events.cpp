/*
 * Builds a single description of the control's events and hands it out by reference. Each row
 * gives an event's number, its name and the types of its parameters. The rows refer to shared
 * parameter arrays, and the whole is made on the first request.
 */
#include "addins/hallmap/events.h"

namespace tillon::hallmap {
namespace {

// Event takes these arrays as spans, which own nothing, so they have static storage.
constexpr ParamInfo kBounds[] = {{VarType::kInt32}, {VarType::kInt32}, {VarType::kInt32}, {VarType::kInt32}};
constexpr ParamInfo kFlag[] = {{VarType::kBool, true}};
constexpr ParamInfo kKey[] = {{VarType::kInt16, true}};
// Six digits: a key code of three, then Shift, Alt and Ctrl, as in 113110 for F2 with Shift and
// Alt.
constexpr ParamInfo kKeyState[] = {{VarType::kText}};

MemberInfo Event(HallEvent id, QStringView name, std::span<const ParamInfo> params = {}) {
  return {.id = DispId(id), .name = name, .russian_name = name, .is_method = true, .params = params};
}

}  // namespace

const TypeInfo& HallEventInfo() {
  using enum HallEvent;
  // Made once, on the first call, even when several threads ask at once.
  static const TypeInfo info({
      Event(kOnActivate, u"OnActivate"),
      Event(kOnClick, u"OnClick"),
      Event(kOnCreate, u"OnCreate"),
      Event(kOnDblClick, u"OnDblClick"),
      Event(kOnDestroy, u"OnDestroy"),
      Event(kOnDeactivate, u"OnDeactivate"),
      Event(kOnKeyPress, u"OnKeyPress", kKey),
      Event(kOnMouseEnter, u"OnMouseEnter"),
      Event(kOnMouseLeave, u"OnMouseLeave"),
      Event(kOnPaint, u"OnPaint"),
      Event(kOnItemClick, u"OnItemClick"),
      Event(kOnItemDrop, u"OnItemDrop", kBounds),
      Event(kOnItemDelete, u"OnItemDelete", kFlag),
      Event(kOnItemEdit, u"OnItemEdit"),
      Event(kOnBeforeItemDelete, u"OnBeforeItemDelete", kFlag),
      Event(kOnBeforeItemEdit, u"OnBeforeItemEdit", kFlag),
      Event(kOnItemDrag, u"OnItemDrag", kFlag),
      Event(kOnBringToFront, u"OnBringToFront"),
      Event(kOnSendToBack, u"OnSendToBack"),
      Event(kOnBeforeBringToFront, u"OnBeforeBringToFront", kFlag),
      Event(kOnBeforeSendToBack, u"OnBeforeSendToBack", kFlag),
      Event(kOnKeyDown, u"OnKeyDown", kKeyState),
      Event(kOnSizeMove, u"OnSizeMove"),
  });
  return info;
}

}  // namespace tillon::hallmap
