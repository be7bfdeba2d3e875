/*
 * Asks the dialogs module for the page's window; on a thread without a display it returns before
 * loading the module, and `window_` stays null.
 */
#include "cashier/frame/property_page.h"

#include "platform/io/dialog_library.h"
#include "platform/io/prompts.h"

namespace tillon::tallix {
namespace {

const int kKey = 0;

}  // namespace

AddInPropPage::AddInPropPage() {
  if (!ui::HasDisplay()) return;
  window_ = LoadDialogs<PropertyPageWindows>(u"TallixDialogs", "GetTallixDialogs", &kKey).MakePageWindow();
}

AddInPropPage::~AddInPropPage() = default;

}  // namespace tillon::tallix
