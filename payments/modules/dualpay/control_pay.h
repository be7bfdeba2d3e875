// The one module object of Dualpay, made by Init and destroyed by Done. It reaches the card
// terminal through the terminal vendor's connector, a component found at run time by its class ids:
// a request and a response packet of named parameters, and a link that runs one exchange.
// Only the manager's calling thread uses it, one operation at a time.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "payments/interface/payment_module.h"
#include "payments/kit/answer_buffer.h"
#include "payments/kit/fixed_width_journal.h"
#include "payments/kit/module_log.h"
#include "payments/kit/wait_window.h"
#include "payments/modules/dualpay/properties.h"
#include "platform/automation/dispatch.h"
#include "platform/core/text.h"

namespace tillon::dualpay {

inline constexpr QStringView kPacketClass = u"{F1E92F81-2791-397E-89D4-BB29C88F7FE2}";
inline constexpr QStringView kLinkClass = u"{5EABB9F7-5AEE-304B-86C1-D620EDE4533F}";

// The members of the connector that its vendor leaves unnamed, by the names we give them.
inline constexpr QStringView kReceiptText = u"ReceiptText";
inline constexpr QStringView kSetPortSettings = u"SetPortSettings";
inline constexpr QStringView kFreeResources = u"FreeResources";

// Codes of our own, beside those the operations name: a call into the connector failed, or a
// question could not be asked; more terminals are configured than one close day handles.
inline constexpr int32_t kModuleFailure = 115;
inline constexpr int32_t kTooManyTerminals = 21;

// The kinds of failure slip.
enum class SlipKind { kPayment = 0, kCloseDay = 2 };

// The log callback of SetLog, which the manager gives before Init and which outlives the object.
payments::ModuleLog& ModuleLog();

class CControlPay {
 public:
  CControlPay() = default;
  CControlPay(const CControlPay&) = delete;
  CControlPay& operator=(const CControlPay&) = delete;
  virtual ~CControlPay();

  // 0, with kModuleFailure and the reason in `error`, when the settings are there but cannot be read.
  int32_t Init(const char* path, TErrorStruct* error);
  int32_t GetInfo(TInfo& info);
  int32_t Done();
  int32_t ShowProperties();

  int32_t Pay(TPayStructure12& record);
  int32_t CloseDay(TPayStructure12& record);
  int32_t PrintReport(TPayStructure12& record);
  int32_t PrintCheckCopy(TPayStructure12& record);

  // Ends an operation that raised: a failed call into the connector, or a question that could not be
  // asked. The record gets kModuleFailure and the reason; the result is 0.
  int32_t Fail(TPayStructure12& record, const std::exception& error);

  const CControlProperties& Properties() const { return properties_; }
  const QString& ModuleFolder() const { return module_folder_; }
  const QString& JournalPath() const { return journal_path_; }
  const QString& SettingsPath() const { return settings_path_; }

  // The payment journal: one record per payment since the last complete close day.
  payments::FixedWidthJournal Journal() const {
    return payments::FixedWidthJournal(journal_path_, {10, 20, 15});
  }
  std::optional<int32_t> FindJournalRecord(const char* auth_code, const char* rrn) const;
  void AppendJournalRecord(const char* auth_code, const char* rrn, int32_t amount) const;
  void DeleteJournal();

  // Slip texts, for the operations and their tests.
  static QByteArray ExtractSection(QByteArrayView text, QByteArrayView marker);
  void BuildSlip(TPayStructure12& record);
  void BuildFailureSlip(TPayStructure12& record, SlipKind kind, bool own_text);
  static QByteArray QrData(QByteArrayView qr_code);

 private:
  struct Connection {
    Variant request;
    Variant response;
    Variant link;
  };

  bool PrepareExchange(TPayStructure12& record, bool skip_terminal_id);
  void ReleaseObjects(bool release_resources);
  // Runs one exchange of the request and the response on the link.
  void Exchange(int32_t timeout_ms);
  int32_t LinkError() const;
  int32_t Status() const;
  void SetParameter(QStringView name, Variant value) const;
  // A text of the response, or nothing when it gives none.
  std::optional<QByteArray> ResponseText(QStringView name) const;
  QByteArray LinkErrorText() const;
  // Ends an operation on a link error or a refusal: sets the error, the failure slip and releases.
  int32_t FailExchange(TPayStructure12& record, SlipKind kind, bool own_text);
  // Brings the answer of an approved payment into the record, builds its slip and journals it.
  void TakeApproval(TPayStructure12& record, bool payment);
  // After a service exchange: false, with the error, the failure slip and the connection released,
  // when the link reports an error or the terminal refused.
  bool AnsweredWell(TPayStructure12& record);

  void ShowWaitWindow() { wait_window_.Show(u"Пожалуста, подождите..."); }
  void SetWaitText(QStringView text) { wait_window_.SetText(text); }
  void CloseWaitWindow() { wait_window_.Close(); }

  const char* KeepErrorText(const std::optional<QByteArray>& text);
  const char* KeepErrorText(QStringView text) { return KeepErrorText(std::optional(ToBytesOf(text))); }
  static QByteArray ToBytesOf(QStringView text);
  void LogText(int32_t level, QStringView text) const;
  void LogBytes(int32_t level, const QByteArray& text) const { ModuleLog().Write(level, text); }

  QString module_folder_;
  QString journal_path_;
  QString settings_path_;
  payments::ModuleWaitWindow wait_window_{u"Times New Roman"_s, 14};
  CControlProperties properties_;
  std::optional<Connection> connection_;

  payments::AnswerBuffer card_number_, auth_code_, rrn_, error_text_, slip_, card_type_;
};

}  // namespace tillon::dualpay
