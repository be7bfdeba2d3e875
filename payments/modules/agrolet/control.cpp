#include "payments/modules/agrolet/control.h"
#include "payments/kit/module_text.h"

#include "payments/kit/terminal_base.h"
#include "payments/modules/agrolet/dialogs.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/io/dialog_library.h"

namespace tillon::agrolet {
namespace {

constexpr qsizetype kLongestAnswerText = 9;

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
  payments::ModuleWaitWindow window_;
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
  settings_path_ = module_folder_ + kSettingsFileName;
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
  const Outcome outcome =
      Exchange(settings_, {.operation = operation,
                           .check_number = record.CheckNumber,
                           .kkm_number = record.KKMNumber,
                           .terminal_id = payments::TextToModuleBytes(settings_.TerminalID),
                           .amount = operation == Operation::kCloseDay || operation == Operation::kCancelLast
                                         ? 0
                                         : record.Amount});
  if (outcome.auth_code) record.AuthCode = auth_code_.Keep(*outcome.auth_code);
  window.SetText(u"Обработка ответа");
  Finish(record, outcome.error);
  return record.Error == 1 ? 1 : 0;
}

void CTerminalControl::Finish(TPayStructure0& record, int32_t error) {
  record.Error = error;
  const QString text = ErrorText(error);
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
