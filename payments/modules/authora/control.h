// The one module object of Authora, made by Init and destroyed by Done. It takes card purchases,
// refunds and reversals and closes the day through the authorisation library beside it, keeping a
// journal of purchases and a day-close list in the module folder. Only the manager's calling thread
// uses it, one operation at a time; the process's working directory is the module folder for the
// length of each operation.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "payments/interface/payment_module.h"
#include "payments/kit/answer_buffer.h"
#include "payments/modules/authora/journal.h"
#include "payments/modules/authora/library.h"
#include "payments/modules/authora/receipt.h"
#include "payments/modules/authora/settings.h"

namespace tillon::authora {

inline constexpr uint32_t kVersion = 2;

// The text of a declined answer's response code; empty for a code that has none.
QString ResponseText(int code);

class CTerminalControl {
 public:
  int32_t Init(const char* path, TErrorStruct* error);
  int32_t GetInfo(TInfo& info) const;

  int32_t Pay(TPayStructure2& record);
  int32_t CloseDay(TPayStructure2& record);
  int32_t Fail(TPayStructure2& record, const std::exception& error);

  CTerminalSettings& Settings() { return settings_; }
  const QString& SettingsPath() const { return settings_path_; }
  const QString& Folder() const { return module_folder_; }
  // After the dialog's OK: the configuration path follows the new PathConf.
  void SettingsChanged();

 private:
  // How an exchange ended: with an answer, or with the error the record gets.
  struct Failure {
    int32_t error = 0;
    QString text;
  };
  // What an operation gives the record: its result, and the error it sets, if any.
  struct Outcome {
    int32_t result = 0;
    std::optional<Failure> failure;
  };
  // The error codes of one kind of request.
  struct RequestCodes {
    int32_t send, receive, timeout;
  };
  class WaitWindow;

  Outcome RunCycle(WaitWindow* window, QString wait_text, const std::function<Outcome()>& operation);
  std::variant<AnswerElements, Failure> Exchange(RequestElements request, RequestCodes codes);
  Outcome StartUp();
  Outcome Purchase(TPayStructure2& record);
  Outcome Return(TPayStructure2& record);
  // Steps and stores the STAN for the next request; the failure when it could not be stored.
  std::optional<Failure> StepStan();
  Outcome Approve(TPayStructure2& record, RequestElements request, bool journal);
  Outcome CloseDayExchange(TPayStructure2& record);
  void Apply(TPayStructure2& record, const Outcome& outcome);
  RequestElements Request(QByteArrayView type, QByteArrayView code) const;

  QString module_folder_, settings_path_, close_day_path_, configuration_path_;
  CTerminalSettings settings_;
  TransactionJournal journal_;
  std::unique_ptr<AuthLibrary> library_;
  std::optional<Failure> init_failure_;
  payments::AnswerBuffer auth_code_, rrn_, error_message_, string_for_print_, init_error_;
};

}  // namespace tillon::authora
