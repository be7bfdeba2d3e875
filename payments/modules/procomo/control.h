// The one module object of Procomo, made by Init and destroyed by Done. It takes card purchases,
// refunds, cancellations and day closings through the bank's processing objects, which it finds by
// class id: a packet used once as the request and once as the answer, and a processing object that
// reaches the authorisation channel (and the PIN pad, when the pad reads the card) and runs the
// exchange. Only the manager's calling thread uses it, one operation at a time.
//
// The objects' interfaces are dual, and the module calls them by the numbers of their entries, each
// entry being a DISPID: a property is read at its own number and written at the number below the
// writing entry's.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "payments/interface/payment_module.h"
#include "payments/kit/answer_buffer.h"
#include "payments/kit/fixed_width_journal.h"
#include "payments/modules/procomo/settings.h"
#include "platform/automation/dispatch.h"

namespace tillon::procomo {

inline constexpr uint32_t kVersion = 1;
inline constexpr QStringView kPacketClass = u"{C6C4909C-33FA-4A22-97A4-1E99589615A9}";
inline constexpr QStringView kProcessingClass = u"{CD51C5D4-BB0B-4098-9868-30323823254F}";
inline constexpr QStringView kJournalFileName = u"InpasTrans.txt";

class CTerminalControl {
 public:
  CTerminalControl();

  void Init(const char* path);
  int32_t GetInfo(TInfo& info) const;

  int32_t Pay(TPayStructure0& record);
  int32_t CancelLast(TPayStructure0& record);
  int32_t CloseDay(TPayStructure0& record);
  int32_t Fail(TPayStructure0& record, const std::exception& error);

  CTerminalSettings& Settings() { return settings_; }
  const QString& SettingsPath() const { return settings_path_; }

 private:
  class WaitWindow;
  struct Objects {
    std::shared_ptr<Dispatch> request, answer, processing;
  };

  int32_t Run(TPayStructure0& record, const std::function<int32_t(WaitWindow&)>& operation);
  bool MakeObjects();
  void Prologue();
  void Epilogue(bool prologue_done);
  void CheckError();
  void Exchange();
  void CommonRequest(TPayStructure0& record, WaitWindow& window);
  int32_t Approved(TPayStructure0& record, WaitWindow& window, bool journal);
  void SetError(TPayStructure0& record, int32_t error, const QString& text);

  QString module_folder_, settings_path_, close_day_path_;
  CTerminalSettings settings_;
  payments::FixedWidthJournal journal_;
  Objects objects_;
  payments::AnswerBuffer auth_code_, rrn_, error_message_, string_for_print_;
};

}  // namespace tillon::procomo
