// The component's property page "Торговое оборудование": a page of 498 by 171 with no controls,
// hidden from its creation. Its class is served and registered with the component's, but the
// component lists no pages for it, so no container ever shows it.
#pragma once

#include <memory>

#include "platform/automation/dispatch.h"

namespace tillon::tallix {

// The page's window, made in the TallixDialogs module so that the component loads no widget
// until a page is made on a thread with a display. It is never shown.
class PageWindow {
 public:
  virtual ~PageWindow() = default;
};

class PropertyPageWindows {
 public:
  virtual ~PropertyPageWindows() = default;
  // The hidden form of a new page, on the calling thread, which is the display's.
  virtual std::unique_ptr<PageWindow> MakePageWindow() = 0;
};

class AddInPropPage final : public Dispatch {
 public:
  // Makes the page's form where the calling thread has a display; without one the page has none,
  // as it would never be shown anyway. Raises LibraryError when the dialogs module is missing.
  AddInPropPage();
  ~AddInPropPage() override;

  // Whether the page has its form: with a display only.
  bool HasWindow() const { return window_ != nullptr; }

  // The page has no members of its own: its updates in either direction change nothing.
  std::optional<DispId> FindMember(QStringView) override { return std::nullopt; }

 private:
  CallResult DoInvoke(DispId, InvokeKind, Args) override { return CallResult::Refused(hr::kMemberNotFound); }

  std::unique_ptr<PageWindow> window_;
};

}  // namespace tillon::tallix
