// What the component keeps between calls. One component a process is the working case; Init sets
// this up, Done releases it, and only the 1C thread that calls the component touches it.
#pragma once

#include <memory>

#include "platform/automation/variant.h"

namespace tillon::tallix {

class TransactionJournal;
class RunStateMarker;
class OpenTextFile;

// The module variables that the configuration reads and writes as properties. They live as long as
// the process; "ОчиститьОбъекты" empties all of them but the ping time-out.
struct PropertyVariables {
  Variant ping_timeout;  // milliseconds, set by the configuration
  Variant module_slots[15];
  Variant disk_name;  // of the information base, for the disk-buffer flush
  Variant epf_list;   // one line a loaded external processing
};

struct ComponentState {
  ObjectPtr connection;  // what 1C passed to Init; null before it and after Done
  std::unique_ptr<TransactionJournal> journal;
  std::unique_ptr<RunStateMarker> marker;
  std::unique_ptr<OpenTextFile> text_file;
  // The configuration's last answers, which choose the word of the finish file.
  bool shutdown_asked = false;
  bool restart_asked = false;
  // Between numbers and text in the component's own conversions.
  QChar decimal_separator = u'.';
};

ComponentState& Component();
PropertyVariables& Properties();

// The 1C global context, asked for afresh; raises when the component has no connection.
Variant GlobalContext();
// The configuration's data-access module.
Variant DataAccess();
// The configuration's shared object of that name, or Empty.
Variant SharedObject(QStringView name);
// The registration form, the check context of the cashier's methods.
Variant RegistrationForm();

// The text of the component's own file version, "1.7.19.9"; empty when it has none.
QString ComponentVersion();
// The path of the component's file.
QString ComponentPath();

// Gives the marker the exit kind that the configuration's last answers choose and releases it,
// which writes the finish file. Does nothing without a marker.
void ReleaseMarker();

}  // namespace tillon::tallix
