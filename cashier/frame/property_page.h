// The component's property page "Торговое оборудование": a page of 498 by 171 with no controls,
// hidden from its creation. Its class is served and registered with the component's, but the
// component lists no pages for it, so no container ever shows it.
#pragma once

#include "platform/automation/dispatch.h"

namespace tillon::tallix {

class AddInPropPage final : public Dispatch {
 public:
  // The page has no members of its own: its updates in either direction change nothing.
  std::optional<DispId> FindMember(QStringView) override { return std::nullopt; }

 private:
  CallResult DoInvoke(DispId, InvokeKind, Args) override { return CallResult::Refused(hr::kMemberNotFound); }
};

}  // namespace tillon::tallix
