// The exchange manager's windows, which live in the SwaporaDialogs module so that a till without a
// display never loads widgets: the property page in its frame, and the progress window of a modal
// transfer. Only the host's thread may use them.
#pragma once

#include <QString>
#include <atomic>
#include <functional>

#include "platform/core/text.h"

namespace tillon::swapora {

// The add-in's side of its property page: its saved properties, and putting them to use.
class SavedProperties {
 public:
  virtual ~SavedProperties() = default;
  // The value held. Raises "Property not found" for a name that is none of them.
  virtual QString GetSavedProperty(QStringView name) = 0;
  // Holds and stores the value; when the store refuses it, the stored value is held again and the
  // refusal raised.
  virtual void SetSavedProperty(QStringView name, const QString& value) = 0;
  virtual void ApplySavedProperties() = 0;
};

// What the progress window shows, as the transfer has it now.
struct TransferState {
  QString size = u"0"_s;       // the total, in the window's size form
  QString remaining = u"0"_s;  // what is left of it, in the same form
  int percent = 0;
  QString status;    // the mail transfer's status text; empty while there is none
  int outcome = -1;  // -1 while it runs, 0 done, 1 failed or stopped
};

// The collector's side of its progress window, asked on the window's thread.
class TransferLink {
 public:
  virtual ~TransferLink() = default;
  virtual TransferState State() = 0;
  // Tells the transfer to stop, also one whose bytes have all gone out and that waits for the
  // server to confirm them; the window then waits for its outcome.
  virtual void Cancel() = 0;
};

enum class TransferKind { kFtp, kMail };

class ExchangeDialogs {
 public:
  virtual ~ExchangeDialogs() = default;

  // The page "Корвел-Т: Менеджер обмена" in its frame (OK, Отмена, Применить), modal.
  virtual void ShowPropertyFrame(SavedProperties& object) = 0;
  // The progress window until the transfer's outcome, and with no `auto_close` until the user
  // closes it. Its result: 0 when the transfer was done, 1 when it failed or was stopped.
  virtual int RunTransferWindow(TransferKind kind, bool auto_close, TransferLink& link) = 0;
};

// The same through the module, loaded on first use. They raise ui::NoDisplayError without a display.
void ShowPropertyFrame(SavedProperties& object);
int RunTransferWindow(TransferKind kind, bool auto_close, TransferLink& link);

// A collector's modal run of the transfer that `start` begins in its slot 0 (below 0 when it could
// not begin), whose thread sets `outcome`: the window while it runs, or none without a display or
// for a start that failed behind a window that would close at once; then the wait until `over`
// tells that slot 0 is free. The answer is the transfer's own outcome, which the window has shown:
// 0 done, 1 failed or stopped. So a transfer stopped or failed is never done, and one done before a
// late Отмена is not denied.
int RunModalTransfer(TransferKind kind, bool auto_close, TransferLink& link, std::atomic<int>& outcome,
                     const std::function<int()>& start, const std::function<bool()>& over);

}  // namespace tillon::swapora
