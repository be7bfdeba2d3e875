#include "payments/modules/agrolet/control.h"
#include "payments/kit/module_text.h"

#include "payments/kit/terminal_base.h"
#include "payments/modules/agrolet/dialogs.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/io/dialog_library.h"
#include "platform/storage/folders.h"

namespace tillon::agrolet {
namespace {

constexpr qsizetype kLongestAnswerText = 9;

// The request may have reached the terminal and no answer that settles it came back: a link
// failure after the line was open, or the terminal's word that it has this request in hand already,
// which follows a request sent again after its first copy was run.
bool IsOutcomeLost(const Outcome& outcome) {
  return outcome.sent &&
         (outcome.error == kInProgress || (outcome.error >= kNetworkFailure && outcome.error <= kBadAnswer));
}

QString UnknownText(const TPayStructure0& record) {
  return u"Результат операции неизвестен: проверьте терминал и отмените последнюю операцию (чек %1, ККМ %2)"_s
      .arg(record.CheckNumber)
      .arg(record.KKMNumber);
}

QByteArray StartingText(const char* text) {
  QByteArray buffer = text ? QByteArray(text).left(kLongestAnswerText) : QByteArray();
  return buffer.isEmpty() ? QByteArray("0") : buffer;
}

// Closes the wait window on every way out of an operation.
class WaitWindowShown {
 public:
  WaitWindowShown() { window_.Show(u"Пожалуста, подождите..."); }
  ~WaitWindowShown() { window_.Close(); }
  void SetText(QStringView text) { window_.SetText(text); }

 private:
  payments::ModuleWaitWindow window_{u"Times New Roman"_s, 14};
};

}  // namespace

QString ErrorText(int32_t error) {
  switch (error) {
    case 1: return {};
    case 2: return u"Транзакция отклонена"_s;
    case 3: return u"Неизвестное поле"_s;
    case 4: return u"Неверное значение поля"_s;
    case 5: return u"Попытка отменить не последнюю операцию"_s;
    case 6: return u"Не найдено обязательное поле"_s;
    case 7: return u"Неверная операция"_s;
    case 8: return u"Неверный id терминала"_s;
    case 11: return u"Запрос от данноц ККМ уже обрабатывается"_s;
    case kNetworkFailure: return u"Нет связи по сети с терминалом"_s;
    case kSerialFailure: return u"Нет связи по RS232 с терминалом"_s;
    case kNoAnswer: return u"На терминале не были произведены действия в установленный периуд времени"_s;
    case kBadAnswer: return u"Неправильный ответ от терминала"_s;
    default: return u"Неизвестная ошибка"_s;
  }
}

int32_t MakeCheckNumber(const DateTime& now, int32_t kkm_number) {
  QByteArray digits;
  const DateTimeFields fields = now.Fields();
  for (const int part : {fields.year, fields.month, fields.day, fields.minute, fields.second}) {
    digits += QByteArray::number(part % 10);
  }
  if (kkm_number >= 0 && kkm_number < 1000) digits += QByteArray::number(kkm_number).rightJustified(3, '0');
  return digits.toInt();
}

void CTerminalControl::Init(const char* path) {
  module_folder_ = terminals::ModuleFolder(path ? FromAnsi(path) : QString());
  settings_path_ = ModuleDataPath(module_folder_, kSettingsFileName);
  settings_.Load(settings_path_);
}

int32_t CTerminalControl::GetInfo(TInfo& info) const {
  terminals::FillInfo(info, kVersionAfterInit,
                      {.name = "Agrolet", .terminal_id = payments::TextToModuleBytes(settings_.TerminalID)});
  return 1;
}

int32_t CTerminalControl::Pay(TPayStructure0& record) {
  return Run(record, record.Amount < 0 ? Operation::kRefund : Operation::kPurchase);
}
int32_t CTerminalControl::CancelLast(TPayStructure0& record) { return Run(record, Operation::kCancelLast); }
int32_t CTerminalControl::CloseDay(TPayStructure0& record) { return Run(record, Operation::kCloseDay); }

int32_t CTerminalControl::Run(TPayStructure0& record, Operation operation) {
  WaitWindowShown window;
  if (record.CheckNumber == 0) record.CheckNumber = MakeCheckNumber(Now(), record.KKMNumber);
  record.AuthCode = auth_code_.Keep(StartingText(record.AuthCode));
  record.RRN = rrn_.Keep(StartingText(record.RRN));
  record.CardNumber = nullptr;
  if (operation == Operation::kCloseDay) {
    record.CheckNumber = 1;
    record.KKMNumber = 1;
  }
  window.SetText(u"Работа с PIN-падом");
  const Request request{
      .operation = operation,
      .check_number = record.CheckNumber,
      .kkm_number = record.KKMNumber,
      .terminal_id = payments::TextToModuleBytes(settings_.TerminalID),
      .amount = operation == Operation::kCloseDay || operation == Operation::kCancelLast ? 0 : record.Amount};
  const Outcome outcome = Exchange(settings_, request);
  if (outcome.auth_code) record.AuthCode = auth_code_.Keep(*outcome.auth_code);
  window.SetText(u"Обработка ответа");
  if (outcome.error == 1) {
    if (operation == Operation::kCloseDay) approved_.clear();
    if (operation == Operation::kPurchase || operation == Operation::kRefund) {
      approved_.emplace(record.CheckNumber, record.KKMNumber);
    }
    Finish(record, 1);
  } else if (!IsOutcomeLost(outcome)) {
    Finish(record, outcome.error);
  } else if (operation == Operation::kPurchase) {
    window.SetText(u"Отмена операции");
    switch (SettleLostPurchase(request, outcome)) {
      case Settled::kReversed:
        Finish(record, outcome.error, ErrorText(outcome.error) + u". Оплата отменена на терминале."_s);
        break;
      case Settled::kNeverMade: Finish(record, outcome.error); break;
      case Settled::kUnknown: Finish(record, kOutcomeUnknown, UnknownText(record)); break;
    }
  } else {
    // A refund, a cancel or a close is not undone by another cancel: the cashier looks first.
    Finish(record, kOutcomeUnknown, UnknownText(record));
  }
  return record.Error == 1 ? 1 : 0;
}

CTerminalControl::Settled CTerminalControl::SettleLostPurchase(const Request& purchase, const Outcome& lost) {
  if (approved_.contains({purchase.check_number, purchase.kkm_number})) return Settled::kUnknown;
  Request cancel = purchase;
  cancel.operation = Operation::kCancelLast;
  cancel.amount = 0;
  const Outcome cancelled = Exchange(settings_, cancel);
  // 1: the terminal had charged the card and has reversed it; 5: its last operation is another,
  // so the purchase was never made. Anything else leaves it as unknown as before.
  if (cancelled.error == 1) return Settled::kReversed;
  // A terminal that has the purchase in hand may not have finished it: that its last operation is
  // another then proves nothing.
  if (cancelled.error == 5 && lost.error != kInProgress) return Settled::kNeverMade;
  return Settled::kUnknown;
}

void CTerminalControl::Finish(TPayStructure0& record, int32_t error, QString text) {
  record.Error = error;
  if (text.isEmpty()) text = ErrorText(error);
  if (text.isEmpty()) {
    error_message_.Clear();
    record.ErrorMsg = nullptr;
  } else {
    record.ErrorMsg = error_message_.Keep(ToAnsi(text));
  }
}

int32_t CTerminalControl::Fail(TPayStructure0& record, const std::exception&) {
  Finish(record, kModuleFailure);
  return 0;
}

}  // namespace tillon::agrolet

namespace tillon::agrolet {

int32_t ShowSettingsDialog(CTerminalControl& control) {
  static constexpr int kBeside = 0;
  AgroletDialogs& dialogs = LoadDialogs<AgroletDialogs>(u"AgroletDialogs", "GetAgroletDialogs", &kBeside);
  // A file that cannot be written keeps the old values; the new ones are used until Done.
  return dialogs.EditSettings(control.Settings(),
                              [&control] { control.Settings().Save(control.SettingsPath()); })
             ? 1
             : 0;
}

}  // namespace tillon::agrolet
