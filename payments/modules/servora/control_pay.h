// The one module object of Servora, made by Init and destroyed by Done. It takes service payments
// in two steps: step 0 has the host verify a payment chosen with the cashier and stores it, step 1
// pays it. A resend thread sends the stored transactions whose payment or approval is still due;
// it runs between steps, and every step stops it first, so that the exchange and the flow are
// never used by two threads. CloseDay and ShowProperties let it run: the store and the settings
// are guarded for that.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "payments/interface/payment_module.h"
#include "payments/kit/answer_buffer.h"
#include "payments/modules/servora/exchange.h"
#include "payments/modules/servora/pay_logic.h"
#include "payments/modules/servora/settings.h"
#include "payments/modules/servora/store.h"
#include "platform/core/clock.h"

namespace tillon::payments {
class ModuleWaitWindow;
}

namespace tillon::servora {

inline constexpr int32_t kProtocolVersion = 7;

// How long the resend thread waits before it tries again the transactions that it could not load.
inline constexpr Milliseconds kResendPause = 10s;

class ServoraDialogs;

// The manager's log callback, kept for the module's whole life; null switches logging off.
void SetModuleLog(TLogCallback callback);

class CControlPay {
 public:
  CControlPay();
  CControlPay(const CControlPay&) = delete;
  CControlPay& operator=(const CControlPay&) = delete;
  virtual ~CControlPay();

  void Init(const char* path);
  int32_t GetInfo(TInfo& info);
  int32_t Done();
  int32_t ServicePay(int32_t step, TServicePayStructure0& record);
  int32_t CloseDay(TPayStructure7& record);
  int32_t ShowProperties();
  // Level 9, from any thread, to the callback of SetModuleLog; nothing without one.
  void LogLine(const QByteArray& text) const;

  // Ends an operation that raised: the record gets the reason; the result is 0.
  int32_t Fail(TServicePayStructure0& record, const std::exception& error);
  int32_t Fail(TPayStructure7& record, const std::exception& error);

  const QString& Folder() const { return folder_; }
  ServoraSettings Settings() const;
  bool ResendRunning() const { return resend_stopped_.load() == 0; }

 private:
  // Connects a new exchange; on failure `record` (when there is one) gets 101 and no exchange
  // is left.
  std::unique_ptr<CClientExchange> ConnectHost(TServicePayStructure0* record, std::stop_token stop = {});
  void StartResend();
  void StopResend();
  void Resend(std::stop_token stop);
  int32_t Payment(CClientExchange& exchange, TServicePayStructure0& record);
  int32_t Confirmation(CClientExchange& exchange, TServicePayStructure0& record);
  void FillAnswer(TServicePayStructure0& record, int32_t number, const PayOutputs& out);
  const char* Keep(payments::AnswerBuffer& buffer, const QByteArray& text);
  ServoraDialogs& Dialogs();

  mutable std::mutex settings_mutex_;
  ServoraSettings settings_;
  QString folder_;
  QString settings_path_;
  CPayTransaction store_;
  std::unique_ptr<CPayLogic> logic_;
  std::atomic<int32_t> resend_stopped_{1};
  std::jthread resend_;
  std::unique_ptr<payments::ModuleWaitWindow> wait_window_;
  payments::AnswerBuffer phone_, trans_id_, session_id_, error_text_, print_, buy_, oper_code_, oper_name_;
  payments::AnswerBuffer close_day_error_;
};

}  // namespace tillon::servora
