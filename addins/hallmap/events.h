// The events of the hall map control, as its events interface numbers them.
#pragma once

#include "platform/automation/dispatch.h"

namespace tillon::hallmap {

enum class HallEvent : DispId {
  kOnActivate = 201,
  kOnClick = 202,
  kOnCreate = 203,
  kOnDblClick = 204,
  kOnDestroy = 205,
  kOnDeactivate = 206,
  kOnKeyPress = 207,
  kOnMouseEnter = 208,
  kOnMouseLeave = 209,
  kOnPaint = 210,
  kOnItemClick = 211,
  kOnItemDrop = 212,
  kOnItemDelete = 213,
  kOnItemEdit = 214,
  kOnBeforeItemDelete = 215,
  kOnBeforeItemEdit = 216,
  kOnItemDrag = 217,
  kOnBringToFront = 218,
  kOnSendToBack = 219,
  kOnBeforeBringToFront = 220,
  kOnBeforeSendToBack = 221,
  kOnKeyDown = 222,
  kOnSizeMove = 223,
};

// The events interface's members with their parameters, for a client that names them.
const TypeInfo& HallEventInfo();

}  // namespace tillon::hallmap
