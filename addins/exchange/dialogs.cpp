#include "addins/exchange/dialogs.h"

#include "platform/io/dialog_library.h"
#include "platform/io/prompts.h"

namespace tillon::swapora {
namespace {

const int kKey = 0;

ExchangeDialogs& Dialogs() {
  ui::RequireDisplay();
  return LoadDialogs<ExchangeDialogs>(u"SwaporaDialogs", "GetSwaporaDialogs", &kKey);
}

}  // namespace

void ShowPropertyFrame(SavedProperties& object) { Dialogs().ShowPropertyFrame(object); }

int RunTransferWindow(TransferKind kind, bool auto_close, TransferLink& link) {
  return Dialogs().RunTransferWindow(kind, auto_close, link);
}

}  // namespace tillon::swapora
