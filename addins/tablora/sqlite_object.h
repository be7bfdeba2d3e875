#pragma once

#include "platform/automation/member_table.h"

namespace tillon::tablora {

// The numeric result of every member while no library is loaded; the status is then hr::kFalse.
inline constexpr int kLibraryNotLoaded = -10002;

// "Tablora.SQLite3", with the members of ISQLite3. An object holds nothing: a handle is good on every
// object of the process and stays open until Close. SQLite's errors are results, never failed calls.
class CSQLite3 : public Automated<CSQLite3> {
 public:
  CSQLite3();

  static const MemberTable<CSQLite3>& Members();
};

}  // namespace tillon::tablora
