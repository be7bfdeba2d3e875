// Close day, the terminal reports and the copy of the last receipt.
#include "payments/modules/dualpay/control_pay.h"
#include "payments/modules/dualpay/dialogs.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/io/dialog_library.h"

namespace tillon::dualpay {
namespace {

// Runs the terminal's service operations along one path: prepare the exchange, set the request's
// parameters, run it, let AnsweredWell judge the outcome, and have BuildSlip turn the answer into
// the record's slip. Closing the day and the reports repeat this for the terminals of the
// settings, while the receipt copy needs a single exchange. The request, the response and the link
// belong to the object and are shared by these steps, so each return follows a release, made
// either here or by the failure path of AnsweredWell. A result of 1 means that the whole operation
// went through, 0 that it stopped short.
constexpr int32_t kCloseDayTimeout = 900000;
constexpr int32_t kReportTimeout = 180000;

// Gives the terminals of the settings, or sets the refusal: none configured, or more than can be
// handled (a close day that skipped some would clear the journal of payments still open on them).
std::optional<QStringList> TerminalsOrRefusal(const CControlProperties& properties, TPayStructure12& record,
                                              const std::function<const char*(QStringView)>& keep) {
  const QStringList terminals = properties.GetTerminalList();
  if (terminals.isEmpty()) {
    record.Error = 21;
    record.ErrorMsg = keep(u"В настройках не задано ни одного терминала");
    return std::nullopt;
  }
  // Exactly kMostTerminals still passes. Both callers ask before their first Exchange, so a
  // refusal comes before any terminal has been sent a request.
  if (terminals.size() > kMostTerminals) {
    record.Error = kTooManyTerminals;
    record.ErrorMsg = keep(Format(u"В настройках задано больше %d терминалов", kMostTerminals));
    return std::nullopt;
  }
  return terminals;
}

}  // namespace

// The link's error outranks the status. Link error 7 is reported as 7 whatever the status says; no
// link error with status 0 becomes error 10 with the terminal's own text; only no link error with
// status 1 passes. Pay has its own checks because it treats link error 4 apart, which here is an
// error like the others.
bool CControlPay::AnsweredWell(TPayStructure12& record) {
  if (const int32_t error = LinkError()) {
    LogText(5, u"Получение ошибки через 'ErrorDescription'");
    record.Error = error;
    record.ErrorMsg = KeepErrorText(LinkErrorText());
  } else if (Status() != 1) {
    LogText(5, u"Получение ошибки через 'TextResponse'");
    record.Error = 10;
    record.ErrorMsg = KeepErrorText(ResponseText(u"TextResponse"));
  } else {
    return true;
  }
  // The texts have to be read before this call, which releases the link and the response they come
  // from. Callers therefore return 0 at once, with no release of their own.
  FailExchange(record, SlipKind::kCloseDay, true);
  return false;
}

int32_t CControlPay::CloseDay(TPayStructure12& record) {
  LogText(5, u"Закрытие дня");
  ShowWaitWindow();
  SetWaitText(u"Работа с PIN-падом");
  const std::optional<QStringList> terminals =
      TerminalsOrRefusal(properties_, record, [&](QStringView text) { return KeepErrorText(text); });
  if (!terminals) {
    ReleaseObjects(true);
    return 0;
  }
  // Cleared once ahead of the loop and not on each pass, so the loop itself never drops what
  // BuildSlip left in the record for an earlier terminal.
  record.StringFoPrint = nullptr;
  for (qsizetype i = 0; i < terminals->size(); ++i) {
    Sleep(2000ms);
    // Each terminal gets a connection of its own, released at the end of its pass. If the second
    // of three terminals fails here or below, the result is 0 although the first is already
    // closed, and the journal stays.
    if (!PrepareExchange(record, true)) {
      ReleaseObjects(true);
      return 0;
    }
    LogText(9, Format(u"Терминал - %d", i));
    LogText(9, Format(u"Установка параметра 'TerminalID' - '%s'", (*terminals)[i]));
    SetParameter(u"TerminalID", (*terminals)[i]);
    LogText(9, u"Установка параметра 'OperationCode' - 59");
    SetParameter(u"OperationCode", 59);
    const QString now = Now().Format(u"yyyymmddhhnnss");
    SetParameter(u"TerminalDateTime", now);
    LogText(9, Format(u"Установка параметра 'TerminalDateTime' - '%s'", now));
    Exchange(kCloseDayTimeout);
    if (!AnsweredWell(record)) return 0;
    BuildSlip(record);
    ReleaseObjects(true);
  }
  // Reached only after every terminal has answered well. The journal must last until then, because
  // Pay looks up a return's original payment in it; once it is gone, returns find no record and go
  // out as operation 29.
  DeleteJournal();
  LogText(5, u"Конец операции 'Закрытие дня'");
  return 1;
}

int32_t CControlPay::PrintReport(TPayStructure12& record) {
  LogText(5, u"Получение отчёта");
  ShowWaitWindow();
  // Unlike CloseDay, one connection serves the whole list: it is prepared before the cashier is
  // asked for the kind of report and released after the last terminal, so the cancel and refusal
  // paths below must release it too.
  if (!PrepareExchange(record, true)) {
    ReleaseObjects(true);
    return 0;
  }
  const ReportKind kind =
      LoadDialogs<DualpayDialogs>(u"DualpayDialogs", "GetDualpayDialogs", &kPacketClass).ChooseReport();
  if (kind == ReportKind::kNone) {
    record.Error = 22;
    record.ErrorMsg = KeepErrorText(u"Операция отменена");
    ReleaseObjects(true);
    return 0;
  }
  SetWaitText(u"Работа с PIN-падом");
  const std::optional<QStringList> terminals =
      TerminalsOrRefusal(properties_, record, [&](QStringView text) { return KeepErrorText(text); });
  if (!terminals) {
    ReleaseObjects(true);
    return 0;
  }
  record.StringFoPrint = nullptr;
  for (qsizetype i = 0; i < terminals->size(); ++i) {
    LogText(9, Format(u"Терминал - %d", i));
    LogText(9, Format(u"Установка параметра 'TerminalID' - '%s'", (*terminals)[i]));
    SetParameter(u"TerminalID", (*terminals)[i]);
    LogText(9, u"Установка параметра 'OperationCode' - 63");
    SetParameter(u"OperationCode", 63);
    // Only kFull and kShort get this far, as kNone has returned above, so the else branch is the
    // short report.
    if (kind == ReportKind::kFull) {
      LogText(9, u"Установка параметра 'CommandMode2' - 21");
      SetParameter(u"CommandMode2", 21);
    } else {
      LogText(9, u"Установка параметра 'CommandMode2' - 20");
      SetParameter(u"CommandMode2", 20);
    }
    Exchange(kReportTimeout);
    if (!AnsweredWell(record)) return 0;
    BuildSlip(record);
  }
  ReleaseObjects(true);
  LogText(5, u"Конец операции 'Получение отчёта'");
  return 1;
}

// Shares operation code 63 with the reports and is told apart by its two command modes. It neither
// reads the terminal list nor sets TerminalID, so an empty list does not refuse it here.
int32_t CControlPay::PrintCheckCopy(TPayStructure12& record) {
  LogText(5, u"Получение копии чека");
  ShowWaitWindow();
  if (!PrepareExchange(record, true)) {
    ReleaseObjects(true);
    return 0;
  }
  SetWaitText(u"Работа с PIN-падом");
  record.StringFoPrint = nullptr;
  LogText(9, u"Установка параметра 'OperationCode' - 63");
  SetParameter(u"OperationCode", 63);
  LogText(9, u"Установка параметра 'CommandMode' - 1");
  SetParameter(u"CommandMode", 1);
  LogText(9, u"Установка параметра 'CommandMode2' - 22");
  SetParameter(u"CommandMode2", 22);
  Exchange(kReportTimeout);
  if (!AnsweredWell(record)) return 0;
  BuildSlip(record);
  ReleaseObjects(true);
  LogText(5, u"Конец операции 'Получение копии чека'");
  return 1;
}

}  // namespace tillon::dualpay
