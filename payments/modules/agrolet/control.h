// The one module object of Agrolet, made by Init and destroyed by Done. It takes card payments,
// refunds, cancellations of the last operation and day closings on a PIN pad that it speaks to
// itself. Only the manager's calling thread uses it, one operation at a time.
#pragma once

#include <QString>
#include <exception>
#include <set>
#include <utility>

#include "payments/interface/payment_module.h"
#include "payments/kit/answer_buffer.h"
#include "payments/kit/wait_window.h"
#include "payments/modules/agrolet/link.h"
#include "payments/modules/agrolet/settings.h"
#include "platform/core/clock.h"

namespace tillon::agrolet {

// The version of the pay record after Init; the manager keeps the 0 that GetInfo gives before it,
// whose record has the same layout.
inline constexpr uint32_t kVersionAfterInit = 1;
inline constexpr uint32_t kVersionBeforeInit = 0;
// The code of a failure inside the module itself.
inline constexpr int32_t kModuleFailure = 399;
// An operation that the terminal may have made and that the module could not settle: the cashier
// looks at the terminal and cancels the last operation with the check number the record carries.
inline constexpr int32_t kOutcomeUnknown = 304;

// The text the record carries for an error code; none for 1.
QString ErrorText(int32_t error);
// A check number made of the date and time and the till number.
int32_t MakeCheckNumber(const DateTime& now, int32_t kkm_number);

class CTerminalControl {
 public:
  void Init(const char* path);
  int32_t GetInfo(TInfo& info) const;

  int32_t Pay(TPayStructure0& record);
  int32_t CancelLast(TPayStructure0& record);
  int32_t CloseDay(TPayStructure0& record);
  int32_t Fail(TPayStructure0& record, const std::exception& error);

  CTerminalSettings& Settings() { return settings_; }
  const QString& SettingsPath() const { return settings_path_; }

 private:
  int32_t Run(TPayStructure0& record, Operation operation);
  // A purchase whose outcome the link lost is cancelled as the terminal's last operation, unless
  // that could reverse an earlier one of the same check; what the cancel found decides the error.
  enum class Settled { kReversed, kNeverMade, kUnknown };
  Settled SettleLostPurchase(const Request& purchase, const Outcome& lost);
  void Finish(TPayStructure0& record, int32_t error, QString text = {});

  QString module_folder_;
  QString settings_path_;
  CTerminalSettings settings_;
  // Check and till numbers of the operations the terminal approved since Init or the day's close:
  // a cancel with one of them might reverse that operation instead of a lost one.
  std::set<std::pair<int32_t, int32_t>> approved_;
  payments::AnswerBuffer auth_code_, rrn_, error_message_;
};

}  // namespace tillon::agrolet
