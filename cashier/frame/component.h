// What the component keeps between calls. One component a process is the working case; Init sets
// this up, Done releases it, and only the 1C thread that calls the component touches it.
#pragma once

#include <memory>

#include "cashier/frame/run_state_marker.h"
#include "platform/automation/variant.h"

namespace tillon::tallix {

class TransactionJournal;
class OpenTextFile;
class CloudProcessor;

// The variables of the properties that are no module variables of the compiled code. They live as
// long as the process.
struct PropertyVariables {
  Variant ping_timeout;  // milliseconds, set by the configuration
};

struct ComponentState {
  ObjectPtr connection;  // what 1C passed to Init; null before it and after Done
  std::unique_ptr<TransactionJournal> journal;
  std::unique_ptr<RunStateMarker> marker;
  std::unique_ptr<OpenTextFile> text_file;
  std::unique_ptr<CloudProcessor> cloud;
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

// Gives the marker its exit kind and releases it, which writes the finish file. Does nothing without
// a marker, so the finish file is written once.
void ReleaseMarker(ExitKind kind);

}  // namespace tillon::tallix
