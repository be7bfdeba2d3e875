// The Kaspi terminal as the module drives it: the choice of terminal for the register, a payment or
// refund started and then polled until the terminal reports its outcome, the slip, and the settings.
#pragma once

#include <QString>
#include <memory>

#include "payments/kit/http_frame.h"
#include "payments/modules/kazpay/kaspi_data.h"
#include "payments/modules/kazpay/settings.h"

namespace tillon::ui {
class WaitWindow;
}

namespace tillon::kazpay {

inline constexpr int32_t kPosMessage = -20;
inline constexpr int32_t kPosBadStatus = -21;
inline constexpr int32_t kSingleUrlFailed = -95;
inline constexpr int32_t kTerminalSearchFailed = -96;
inline constexpr int32_t kPollingFailed = -97;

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
  // "success". The data's state is complete or error afterwards.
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
  bool WaitStatus(payments::HttpOperation<KaspiOperationData>& operation, KaspiOperationData& data);
  bool AskRetry(const QString& detail);
  void ShowProgress(QStringView main, QStringView sub, QStringView data, bool show);
  bool CheckCancel();
  void CloseProgress();

  QString work_dir_;
  KaspiSettings settings_;
  payments::InfoCommunicator info_;
  payments::HttpComm comm_;
  KaspiInterpreter interpreter_;
  std::unique_ptr<ui::WaitWindow> progress_;
  QString progress_texts_[3];
};

}  // namespace tillon::kazpay
