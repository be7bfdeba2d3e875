#include "addins/exchange/dialogs.h"

#include <thread>

#include "addins/exchange/logger.h"
#include "platform/core/format.h"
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

int RunModalTransfer(TransferKind kind, bool auto_close, TransferLink& link, std::atomic<int>& outcome,
                     const std::function<int()>& start, const std::function<bool()>& over) {
  using namespace std::chrono_literals;
  try {
    const bool started = start() >= 0;
    if (!started) outcome = 1;
    if (!started && auto_close) {
      // Nothing to show: the run fails at once.
    } else if (ui::HasDisplay()) {
      RunTransferWindow(kind, auto_close, link);
    } else {
      while (outcome < 0) std::this_thread::sleep_for(50ms);
    }
  } catch (const std::exception& error) {
    const QStringView text = kind == TransferKind::kFtp ? u"FTP TerminateDLGThread Exception %s"
                                                        : u"TerminateDLGThread Exception %s";
    Log(0, Format(text, QString::fromUtf8(error.what())));
    link.Cancel();
  }
  // The transfer of slot 0 must be over before another window may use it.
  while (!over()) std::this_thread::sleep_for(20ms);
  return outcome == 0 ? 0 : 1;
}

}  // namespace tillon::swapora
