/*
 * Drives one Kaspi terminal over HTTP for the payment module. SetUrlForKkmNum must first point
 * comm_ at the register's terminal; Pay then sends the start request, checks its answer in
 * CheckStart and polls in WaitStatus. Errors gather in info_, which the request, the polling and
 * ReportUnknown share, so the order in which they set it decides what the cashier reads. The
 * progress window lives in progress_, and its texts are kept apart so that it can be closed for a
 * retry question and opened again.
 */
#include "payments/modules/kazpay/provider.h"

#include <array>

#include "payments/modules/kazpay/dialogs.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/io/dialog_library.h"
#include "platform/io/prompts.h"

namespace tillon::kazpay {
namespace {

using namespace Qt::StringLiterals;
using payments::PmLog;

// Only its address is used, as the anchor that Dialogs() hands to LoadDialogs.
constexpr char kAnchor = 0;
constexpr Milliseconds kStatusPause = 500ms;
// How often the cashier's input is taken during that pause.
constexpr Milliseconds kInputPeriod = 100ms;

KazpayDialogs& Dialogs() {
  return LoadDialogs<KazpayDialogs>(u"KazpayDialogs", "GetKazpayDialogs", &kAnchor);
}

// Starts with a line break because it is appended to an error text; empty when the terminal sent
// no message.
QString TerminalDetail(const KaspiOperationData& data) {
  return data.doc._Message.isEmpty() ? QString() : u"\r\nСообщение терминала: "_s + data.doc._Message;
}

// The operation of one call of Pay: the frame's HTTP exchange over the Kaspi record.
using KaspiOperation = payments::HttpOperation<KaspiOperationData>;

}  // namespace

// Members are initialised in the order the class declares them: the settings need work_dir_, and
// comm_ needs both info_ and the URL. OWNCHEQUE is read here once, so a changed value takes effect
// with the next provider.
KaspiProvider::KaspiProvider(QString work_dir)
    : work_dir_(std::move(work_dir)),
      settings_(LoadSettings(work_dir_)),
      comm_(info_, settings_.url),
      interpreter_(LoadOwnCheque(work_dir_)) {
  info_.Init();
}

KaspiProvider::~KaspiProvider() = default;

bool KaspiProvider::SetUrlForKkmNum(int32_t kkm_number) {
  info_.ResetError();  // a register without a terminal must not report the last payment's error
  PmLog(9, Format(u"Kaspi_Provaider.SetUrlForKkmNum UseMulti:%d kkmnum=%d", settings_.multi ? 1 : 0,
                  kkm_number));
  // In single mode the register number is merely logged; whichever register asks gets the one URL.
  if (!settings_.multi) {
    try {
      PmLog(5, Format(u"Kaspi_Provaider.SetUrlForKkmNum KkmNum:%d Url=%s", kkm_number, settings_.url));
      comm_.SetUrl(settings_.url);
      return true;
    } catch (const std::exception& error) {
      info_.SetError(kSingleUrlFailed, u"Ошибка поиска терминала: "_s + ErrorText(error));
      PmLog(5, Format(u"Kaspi_Provaider.SetUrlForKkmNum EXCEPTION:(%d)  %s Data: %d", info_.last_error_code,
                      info_.last_error_message, kkm_number));
      return false;
    }
  }
  try {
    PmLog(9, Format(u"Kaspi_Provaider.SetUrlForKkmNum TerminalsCount:%d",
                    static_cast<int>(settings_.terminals.split(u"\r\n"_s).size())));
    const std::optional<QString> url = TerminalFor(settings_.terminals, kkm_number);
    if (!url) return false;
    comm_.SetUrl(*url);
    PmLog(5, Format(u"Kaspi_Provaider.SetUrlForKkmNum KkmNum:%d UrlForMulti=%s", kkm_number, *url));
    return true;
  } catch (const std::exception& error) {
    info_.SetError(kTerminalSearchFailed, u"Ошибка поиска терминала: "_s + ErrorText(error));
    PmLog(5, Format(u"Kaspi_Provaider.SetUrlForKkmNum EXCEPTION II:(%d)  %s Data: %d", info_.last_error_code,
                    info_.last_error_message, kkm_number));
    return false;
  }
}

bool KaspiProvider::Pay(KaspiOperationData& data) {
  // The limit starts before the start request, so the time that request takes counts against the
  // polling as well.
  const Deadline limit = Deadline::After(settings_.wait_limit);
  comm_.SetRequestTimeout(settings_.request_timeout);
  info_.show_progress = [this](QStringView main, QStringView sub, QStringView text, bool show) {
    ShowProgress(main, sub, text, show);
  };
  info_.check_cancel = [this] { return CheckCancel(); };
  info_.close_progress = [this] { CloseProgress(); };
  // toInt gives 0 for text that is not a whole number; this figure is for display and does not
  // enter the request.
  const int tenge = data.doc.chequeInfo.amount.trimmed().toInt();
  ShowProgress(
      u"KASPI: "_s + (data.oper.oper_type == OperType::kPay ? u"Оплата покупки."_s : u"Возврат покупки."_s),
      Format(u"СУММА: %d T", tenge), u"Следуйте инструкции на экране терминала", true);

  KaspiOperation operation(comm_, interpreter_);
  bool outcome = operation.DoOperation(data, false);
  PmLog(9, Format(u"Provaider.Pay I:  Result=%d ProcessId=%s status=%s ", outcome ? 1 : 0, data.doc.processId,
                  data.doc.status));
  if (outcome) {
    // Accepting the start is not yet success: for a payment or refund the polled status replaces
    // this result.
    outcome = CheckStart(data);
    if (outcome && (data.oper.oper_type == OperType::kPay || data.oper.oper_type == OperType::kRefund)) {
      if (WaitStatus(operation, data, limit)) {
        // Any final status but "success" is a decline. It sets no error code here, unlike an
        // unknown outcome.
        outcome = data.doc.status.trimmed() == u"success";
        // A success without an RRN is taken for a QR payment, which selects the QR layout of the
        // slip.
        if (outcome && data.doc.chequeInfo.rrn.trimmed().isEmpty()) data.oper.oper_method = OperMethod::kQr;
      } else {
        outcome = false;
        ReportUnknown(data);
      }
      PmLog(9, Format(u"Provaider.Pay II:  Result=%d ProcessId=%s status=%s ", outcome ? 1 : 0,
                      data.doc.processId, data.doc.status));
    }
  } else if (comm_.LastDelivery() == payments::Delivery::kUnanswered) {
    // The terminal may have started the operation without telling its id.
    ReportUnknown(data);
  }
  // The window goes first, then the callbacks, which capture this provider and serve this one
  // call.
  CloseProgress();
  info_.ResetFunctions();
  // Both tests are needed: a decline has a false outcome but no code.
  data.oper.state =
      info_.last_error_code != 0 || !outcome ? OperationState::kError : OperationState::kComplete;
  // Appended last, so it follows whatever text was set. After a CheckStart refusal the terminal's
  // message therefore appears twice, and after a decline it stands alone behind a line break.
  if (!data.doc._Message.isEmpty()) info_.last_error_message += TerminalDetail(data);
  return outcome;
}

// Turns the error already in info_ into the reason of a kResultUnknown error, so it has to run
// after that error is set. A cancel with code -78 becomes code -22 with "Причина: (-78) ..." in
// its text; a reason with code 0, such as the wait limit, is shown without a number.
void KaspiProvider::ReportUnknown(const KaspiOperationData& data) {
  const QString process = data.doc.processId.isEmpty()
                              ? u"Номер операции терминала не получен."_s
                              : u"Номер операции терминала (processId): "_s + data.doc.processId + u'.';
  QString message = u"Результат операции неизвестен, проверьте терминал. "_s + process;
  if (!info_.last_error_message.isEmpty()) {
    message += u"\r\nПричина: "_s;
    if (info_.last_error_code != 0) message += Format(u"(%d) ", info_.last_error_code);
    message += info_.last_error_message;
  }
  info_.SetError(kResultUnknown, message);
  PmLog(4, u"Provaider.Pay UNKNOWN: "_s + message);
}

// The message is tested before the status, so a refusal that explains itself gives kPosMessage
// whatever its status. Without a message the status must be exactly "wait".
bool KaspiProvider::CheckStart(const KaspiOperationData& data) {
  PmLog(7, Format(u"Provaider.CheckStart Status:   %s", data.doc.status));
  if (!data.doc._Message.isEmpty()) {
    info_.SetError(kPosMessage, u"Ошибка POS: "_s + data.doc._Message);
    PmLog(7, Format(u"Provaider.CheckStart Message:   %s", data.doc._Message));
    return false;
  }
  if (data.doc.status != u"wait") {
    info_.SetError(kPosBadStatus, u"Ошибка POS: Некорректный статус операции"_s);
    return false;
  }
  return true;
}

// Polls while the terminal answers "wait", until `limit`; the cashier's Cancel, a status request
// that fails and is not repeated, and the limit all end it without the outcome.
bool KaspiProvider::WaitStatus(KaspiOperation& operation, KaspiOperationData& data, Deadline limit) {
  // Polling switches the record to kStatus, from which the request text is built. Every break and
  // every caught exception leads to the line after the loop that puts the type back.
  const OperType started = data.oper.oper_type;
  bool told = false;
  bool repeat = false;
  for (;;) {
    try {
      // Tested before each request, so time spent in the retry question counts too. Code 0 keeps a
      // number out of the reason; a limit of 180 s reads "за 180 с.".
      if (limit.Passed()) {
        info_.SetError(0, Format(u"Терминал не сообщил результат за %d с.",
                                 static_cast<int>(settings_.wait_limit / 1s)));
        break;
      }
      data.oper.oper_type = OperType::kStatus;
      const bool answered = operation.DoOperation(data, repeat);
      repeat = true;
      if (answered) {
        if (data.doc.status != u"wait") {
          told = true;
          break;
        }
        bool cancelled = false;
        // The 500 ms pause is slept in steps of at most 100 ms, so a press of Cancel is noticed
        // within about one step. Taking the smaller of step and remainder keeps the last sleep
        // inside the pause.
        const Deadline pause = Deadline::After(kStatusPause);
        while (!cancelled && !pause.Passed()) {
          cancelled = CheckCancel();
          if (!cancelled) Sleep(std::min(pause.Remaining(), kInputPeriod));
        }
        if (cancelled) {
          info_.SetError(payments::kRequestCancelled, u"Операция отменена пользователем"_s);
          break;
        }
        continue;
      }
      // Only codes below -200, such as -298 for a failed exchange, lead to the question. A cancel
      // (-78) or an HTTP 400 ends polling at once, and a passed limit ends it without asking. A
      // retry goes back to the top of the loop without the pause.
      if (info_.last_error_code >= -200 || limit.Passed() || !AskRetry(TerminalDetail(data))) break;
    } catch (const std::exception& error) {
      info_.SetError(kPollingFailed, ErrorText(error));
      PmLog(7, Format(u"Thread.WaitStatus EXCEPTION:(%d)  %s ", info_.last_error_code,
                      info_.last_error_message));
      break;
    }
  }
  data.oper.oper_type = started;
  return told;
}

bool KaspiProvider::AskRetry(const QString& detail) {
  // Copies, because ShowProgress takes views and writes to progress_texts_, which views of the
  // member itself would point into.
  const std::array<QString, 3> texts = {progress_texts_[0], progress_texts_[1], progress_texts_[2]};
  CloseProgress();
  const bool retry = Dialogs().AskRetry(info_.last_error_code, info_.last_error_message, detail);
  // Reopened whichever answer was given; after a refusal Pay closes it again.
  ShowProgress(texts[0], texts[1], texts[2], true);
  return retry;
}

void KaspiProvider::ShowProgress(QStringView main, QStringView sub, QStringView data, bool show) {
  // An empty part keeps the text shown before, so a caller can change one line of the window
  // alone.
  const QStringView texts[3] = {main, sub, data};
  for (int i = 0; i < 3; ++i) {
    if (!texts[i].isEmpty()) progress_texts_[i] = texts[i].toString();
  }
  // With no display the terminal is still polled, only nothing shows.
  if (!progress_ && show && ui::HasDisplay()) progress_ = Dialogs().OpenProgress(u"Kaspi"_s);
  // With `show` false an open window is still updated, but none is opened.
  if (progress_) progress_->SetTexts(progress_texts_[0], progress_texts_[1], progress_texts_[2]);
}

// Without a window, as when there is no display, nothing can be cancelled here and this gives
// false.
bool KaspiProvider::CheckCancel() { return progress_ && progress_->CancelPressed(); }

// Does nothing when no window is open, so Pay, AskRetry and Resume may call it in any state.
void KaspiProvider::CloseProgress() {
  if (!progress_) return;
  PmLog(7, u"Provaider.CloseProgress ");
  progress_.reset();
}

int32_t KaspiProvider::ShowProperties() {
  // Read again so that the dialog starts from the file as it is now. The edits go to a copy, and
  // leaving the dialog without OK drops them.
  settings_ = LoadSettings(work_dir_);
  KaspiSettings edited = settings_;
  if (!Dialogs().EditSettings(edited)) return 0;
  edited.url = edited.url.trimmed();
  // Compared after trimming, so added blanks alone do not count as a change. A changed terminal
  // list or mode is saved too but still gives 0.
  const int32_t result = edited.url != settings_.url || edited.print_width != settings_.print_width ? 1 : 0;
  settings_ = edited;
  SaveSettings(work_dir_, settings_);
  return result;
}

}  // namespace tillon::kazpay
