// "Glintel.v1_2": the customer display's automation object. It holds nothing of its own: every
// member works on the current device of the process-wide list, so all objects of a process share
// the devices, the current index and the settings. Device and argument errors land in
// `ResultCode`; a current index outside the list fails the call.
#pragma once

#include "platform/automation/member_table.h"

namespace tillon::glintel {

class Tv1_2 : public Automated<Tv1_2> {
 public:
  // The first object of the process loads the device list, as the library's loading would.
  Tv1_2();

  static const MemberTable<Tv1_2>& Members();
};

}  // namespace tillon::glintel
