// The Kaspi terminal as the module drives it: the choice of terminal for the register, a payment or
// refund started and then polled until the terminal reports its outcome, the slip, and the settings.
#pragma once

#include <QString>
#include <memory>

#include "payments/kit/http_frame.h"
#include "payments/modules/kazpay/kaspi_data.h"
#include "payments/modules/kazpay/settings.h"

namespace tillon::kazpay {

inline constexpr int32_t kPosMessage = -20;
inline constexpr int32_t kPosBadStatus = -21;
inline constexpr int32_t kSingleUrlFailed = -95;
inline constexpr int32_t kTerminalSearchFailed = -96;
inline constexpr int32_t kPollingFailed = -97;
// The request reached, or may have reached, the terminal, and the module gave up before it told
// the outcome: the cashier settles it on the terminal, by the process id when there is one.
inline constexpr int32_t kResultUnknown = -22;

class ProgressWindow;

class KaspiProvider {
 public:
  // Reads "Kaspi.ini" in `work_dir` (with its trailing separator).
  explicit KaspiProvider(QString work_dir);
  ~KaspiProvider();

  bool Multi() const { return settings_.multi; }
  int32_t LastErrorCode() const { return info_.last_error_code; }
  const QString& LastErrorMessage() const { return info_.last_error_message; }
  const QString& Url() const { return comm_.Url(); }

  // Points the comm at the register's terminal. False, with no code, when multi mode lists none.
  bool SetUrlForKkmNum(int32_t kkm_number);
  // Starts the payment or refund and polls until the terminal gives its outcome; true for
  // "success". Each request is bounded by the request time-out and the whole by the wait limit;
  // giving up once the request may have reached the terminal, by those bounds or the cashier's
  // Cancel, fails with kResultUnknown, never as a decline. The data's state is complete or error
  // afterwards.
  bool Pay(KaspiOperationData& data);
  QString GetReceipt(KaspiOperationData& data) const {
    return ReceiptText(data, interpreter_.OwnCheque(), settings_.print_width);
  }
  // Closes a progress window that is still open.
  void Resume() { CloseProgress(); }
  // The settings dialog; 1 when OK changed the URL or the print width.
  int32_t ShowProperties();

 private:
  bool CheckStart(const KaspiOperationData& data);
  // True when the terminal told the outcome; false when polling ended without it.
  bool WaitStatus(payments::HttpOperation<KaspiOperationData>& operation, KaspiOperationData& data,
                  Deadline limit);
  void ReportUnknown(const KaspiOperationData& data);
  bool AskRetry(const QString& detail);
  void ShowProgress(QStringView main, QStringView sub, QStringView data, bool show);
  bool CheckCancel();
  void CloseProgress();

  QString work_dir_;
  KaspiSettings settings_;
  payments::InfoCommunicator info_;
  payments::HttpComm comm_;
  KaspiInterpreter interpreter_;
  std::unique_ptr<ProgressWindow> progress_;
  QString progress_texts_[3];
};

}  // namespace tillon::kazpay
