// How an object calls its clients back, as COM's connection points do. A client hands in a sink: an
// object whose members are the events of one interface, which the source invokes by DISPID, with
// the arguments that the event declares, on the thread that raises the event. An argument passed by
// reference comes back with what the sink left in it.
#pragma once

#include "platform/automation/dispatch.h"

namespace tillon {

inline constexpr HResult kNoConnection = HResult(0x80040200);   // no such events interface or cookie
inline constexpr HResult kAdviseLimit = HResult(0x80040201);    // the source takes no more sinks
inline constexpr HResult kCannotConnect = HResult(0x80040202);  // the sink cannot take the events

class ConnectionPoints : public virtual Unknown {
 public:
  ~ConnectionPoints() override;

  // The events interfaces, by name; the first is the default source.
  virtual QStringList EventInterfaces() = 0;
  // The events of one interface as members; null for a name that the object has not.
  virtual const TypeInfo* EventInfo(QStringView events_interface) = 0;
  // Connects a sink and returns the cookie that disconnects it. Raises AutomationError with
  // kNoConnection, kAdviseLimit or kCannotConnect.
  virtual uint32_t Advise(QStringView events_interface, ObjectPtr sink) = 0;
  // Raises AutomationError with kNoConnection for a cookie that is not connected.
  virtual void Unadvise(uint32_t cookie) = 0;
};

}  // namespace tillon
