// "AddIn.Terminals": the terminal driver's automation object and 1C add-in. Every object forwards
// every member to the process's one driver state, so a property set through one object is seen
// through all. The automation members carry the dispatch identifiers of the interface; 1C sees
// 49 properties and 31 methods in its own order, all functions, found by their exact names.
#pragma once

#include "platform/automation/addin_frame.h"

namespace tillon::terminals {

class TTerminal : public AddInFrame, public Automated<TTerminal> {
 public:
  // The last object to go saves the logical devices, as the end of the driver would.
  TTerminal();
  ~TTerminal() override;

  static const MemberTable<TTerminal>& Members();

  HResult CallAsProc(int index, Args params) override;

 protected:
  const AddInClass& Class() override;
  Dispatch& Target() override { return *this; }
  void OnInit(const ObjectPtr& connection) override;
  void OnDone() override;

 private:
  std::shared_ptr<IErrorLog> error_log_;
  std::shared_ptr<IAsyncEvent> events_;
  std::shared_ptr<IPropertyProfile> profile_;
  std::shared_ptr<IStatusLine> status_line_;
};

}  // namespace tillon::terminals
