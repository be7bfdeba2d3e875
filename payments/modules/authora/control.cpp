#include "payments/modules/authora/control.h"

#include <QDir>
#include <variant>

#include "payments/kit/terminal_base.h"
#include "payments/kit/wait_window.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::authora {
namespace {

enum Element {
  kMessageType = 0,
  kProcessingCode = 2,
  kAmount = 3,
  kStan = 10,
  kOriginalAmount = 29,
  kTrack2 = 34,
  kRrn = 36,
  kResponseCode = 38,
  kTerminalId = 40,
  kCurrency = 48
};

constexpr int32_t kBadCard = 35;
// An operation that raised inside the module, which the library never saw end.
constexpr int32_t kModuleFailure = 1099;
constexpr Milliseconds kPollPause = 100ms;

QByteArray Amount12(int64_t kopecks) { return QByteArray::number(kopecks).rightJustified(12, '0'); }

// A list that cannot be written loses the entry; the operation stands. Each record ends in its end
// byte, so the journal appender keeps the list to whole records whatever befalls the till.
void AppendToList(const QString& path, const QByteArray& record) {
  try {
    AppendToJournal(path, record, Durability::kSynced, 0, kDayCloseRecordEnd);
  } catch (const std::exception&) {
  }
}

void RemoveQuietly(const QString& path) {
  try {
    RemoveFile(path);
  } catch (const std::exception&) {
  }
}

QString WithDisplay(QString text, const char* display) {
  if (display && *display) text += u"\r\n" + FromAnsi(display);
  return text;
}

}  // namespace

QString ResponseText(int code) {
  switch (code) {
    case 0: return u"Нет ошибки"_s;
    case 3: return u"Неверный формат"_s;
    case 4: return u"Изъять карту"_s;
    case 5: return u"Транзакция не будет выполнена"_s;
    case 12: return u"Операция не поддерживается"_s;
    case 13: return u"Превышен лимит коммерсанта"_s;
    case 30: return u"Неверный формат"_s;
    case 41: return u"Карта утеряна"_s;
    case 43: return u"Карта украдена"_s;
    case 51: return u"Недостаточно средств"_s;
    case 54: return u"Карта просрочена"_s;
    case 55: return u"Неверный ПИН"_s;
    case 57: return u"Операция не разрешена для держателя карты"_s;
    case 58: return u"Операция не разрешена для терминала"_s;
    case 62: return u"Неверная подпись данных"_s;
    case 78: return u"Не найдена оригинальная операция"_s;
    case 81: return u"Ошибка обработка ПИНа"_s;
    case 89: return u"Неверный номер терминала"_s;
    case 91: return u"Эмитент недоступен"_s;
    case 94: return u"Дублированная транзакция"_s;
    case 95: return u"Сверка итогов не прошла"_s;
    case 96: return u"Системная ошибка"_s;
    default: return {};
  }
}

// The wait window of a cashier operation, closed on every way out. A text of fewer than three lines
// is moved one line down.
class CTerminalControl::WaitWindow {
 public:
  WaitWindow() { window_.Show(u"Пожалуйста, подождите..."); }
  ~WaitWindow() { window_.Close(); }
  void SetText(QString text) {
    if (text.count(u"\r\n") < 2) text.prepend(u"\r\n");
    window_.SetText(text);
  }

 private:
  payments::ModuleWaitWindow window_{u"Times New Roman"_s, 14};
};

int32_t CTerminalControl::Init(const char* path, TErrorStruct* error) {
  module_folder_ = terminals::ModuleFolder(path ? FromAnsi(path) : QString());
  journal_.SetPath(ModuleDataPath(module_folder_, kJournalFileName));
  close_day_path_ = ModuleDataPath(module_folder_, kDayCloseFileName);
  settings_path_ = ModuleDataPath(module_folder_, kSettingsFileName);
  settings_.Load(settings_path_);
  SettingsChanged();

  const auto fail = [&](int32_t code, const QString& text) {
    init_failure_ = Failure{code, text};
    if (error) {
      error->Error = code;
      error->ErrorMsg = init_error_.Keep(ToAnsi(text));
    }
    library_.reset();
    return 0;
  };
  const QString library_path = module_folder_ + kLibraryFileName;
  try {
    library_ = std::make_unique<AuthLibrary>(library_path);
  } catch (const LibraryError&) {
    return fail(1, u"Не найдена " + library_path);
  } catch (const std::exception& refusal) {
    // A file refused (another account may change it, or a link, a pipe or a device stands at its
    // name) is never loaded by its name instead: the answer says which file and why.
    return fail(1, ErrorText(refusal));
  }
  if (!library_->Bound()) return fail(2, u"Подключение AuthLibIso.dll прошло с ошибкой"_s);

  try {
    journal_.SetUpStan();
  } catch (const std::exception&) {
    return fail(kModuleFailure, u"Невозможно сохранить номер запроса: "_s + journal_.Path());
  }
  const Outcome outcome = RunCycle(nullptr, {}, [this] { return StartUp(); });
  if (outcome.result != 1) {
    const Failure failure = outcome.failure.value_or(Failure{});
    return fail(failure.error, failure.text);
  }
  init_failure_.reset();
  return 1;
}

void CTerminalControl::SettingsChanged() {
  configuration_path_ = ConfigurationPath(module_folder_, settings_.PathConf);
}

int32_t CTerminalControl::GetInfo(TInfo& info) const {
  terminals::FillInfo(info, kVersion,
                      {.name = "CityNet",
                       .terminal_id = ToAnsi(settings_.TerminalID),
                       .read_card_on_cash = settings_.CardEntryMode == 3 ? 0 : 1});
  return 1;
}

CTerminalControl::Outcome CTerminalControl::RunCycle(WaitWindow* window, QString wait_text,
                                                     const std::function<Outcome()>& operation) {
  // After a failed Init the library is gone: every operation answers with what Init found.
  if (!library_) {
    return {.failure = init_failure_.value_or(Failure{2, u"Подключение AuthLibIso.dll прошло с ошибкой"_s})};
  }
  const QString previous = QDir::currentPath();
  const QString folder = module_folder_.isEmpty() ? previous : module_folder_;
  if (!QDir::setCurrent(folder)) return {.failure = Failure{1024, u"Не удалось поменять текущий каталог"_s}};
  const ScopeGuard restore([&] { QDir::setCurrent(previous); });
  if (configuration_path_.isEmpty()) {
    return {.failure = Failure{1020, u"Не указан путь к конфигурационному файлу"_s}};
  }
  if (window) window->SetText(wait_text);
  int initialised = 0;
  try {
    initialised = library_->Initialise(ToAnsi(configuration_path_));
  } catch (...) {
    return {.failure = Failure{1021, u"Инициализация не удалась"_s}};
  }
  if (initialised == kInitUnhandledException) {
    return {.failure = Failure{1022, u"Неуправляемое исключение при инициализации"_s}};
  }
  if (initialised == kInitCommunicationFailure) {
    return {.failure = Failure{1023, u"Сбой при инициализации коммуникации"_s}};
  }
  const ScopeGuard finish([&] {
    Sleep(Milliseconds(std::max(0, settings_.TimeoutOperation)));
    library_->Finish();
  });
  return operation();
}

std::variant<AnswerElements, CTerminalControl::Failure> CTerminalControl::Exchange(RequestElements request,
                                                                                   RequestCodes codes) {
  if (library_->Send(request) != kLibraryAccepted) return Failure{codes.send, u"Ошибка отправки запроса"_s};
  AnswerElements answer;
  for (Milliseconds waited{0};;) {
    Sleep(kPollPause);
    waited += kPollPause;
    if (waited > Milliseconds(settings_.TimeoutWait)) {
      return Failure{codes.timeout, u"Истёк таймоут ожидания ответа"_s};
    }
    const int status = library_->Poll(answer);
    if (status == kNoAnswerYet) continue;
    // An answer without a response code says nothing of the operation, so it counts as none.
    if (status != kLibraryAccepted || answer[kResponseCode].isEmpty()) {
      return Failure{codes.receive, u"Ошибка получения ответа"_s};
    }
    return answer;
  }
}

RequestElements CTerminalControl::Request(QByteArrayView type, QByteArrayView code) const {
  RequestElements request;
  request[kMessageType] = type.toByteArray();
  request[kProcessingCode] = code.toByteArray();
  return request;
}

CTerminalControl::Outcome CTerminalControl::StartUp() {
  RequestElements request = Request("0800", "911000");
  request[kStan] = journal_.Stan();
  request[kTerminalId] = ToAnsi(settings_.TerminalID);
  auto exchanged = Exchange(std::move(request), {1046, 1045, 1044});
  if (Failure* failure = std::get_if<Failure>(&exchanged)) return {.failure = *failure};
  const QByteArray& code = std::get<AnswerElements>(exchanged)[kResponseCode];
  if (code == "000" || code == "499") return {.result = 1};
  return {.failure = Failure{code.toInt(), ResponseText(code.toInt())}};
}

int32_t CTerminalControl::Pay(TPayStructure2& record) {
  WaitWindow window;
  const Outcome outcome = RunCycle(
      &window,
      WithDisplay(u"Подождите, пожалуйста.\r\nОсуществляется инициализация."_s, record.DisplayMessage),
      [&] { return record.Amount >= 0 ? Purchase(record) : Return(record); });
  Apply(record, outcome);
  return outcome.result;
}

CTerminalControl::Outcome CTerminalControl::Purchase(TPayStructure2& record) {
  RequestElements request = Request("0200", "000000");
  request[kAmount] = Amount12(record.Amount);
  if (settings_.CardEntryMode == 2) {
    if (!record.CardNumber || !*record.CardNumber)
      return {.failure = Failure{kBadCard, u"Неверный номер карты"_s}};
    request[kTrack2] = record.CardNumber;
  }
  return Approve(record, std::move(request), true);
}

CTerminalControl::Outcome CTerminalControl::Return(TPayStructure2& record) {
  record.Amount = -record.Amount;
  const QByteArray auth_code = record.AuthCode ? QByteArray(record.AuthCode) : QByteArray();
  const QByteArray rrn = record.RRN ? QByteArray(record.RRN) : QByteArray();
  const std::optional<int64_t> purchase = journal_.Find(auth_code, rrn);
  const bool with_card = !purchase || *purchase > record.Amount;
  RequestElements request;
  if (!purchase) {
    request = Request("0200", "200000");
  } else if (*purchase > record.Amount) {
    request = Request("0200", "020000");
    request[kOriginalAmount] = Amount12(*purchase);
  } else {
    request = Request("0400", "000000");
  }
  if (purchase) {
    if (rrn.isEmpty()) return {.failure = Failure{kBadCard, u"Неверный RRN"_s}};
    request[kRrn] = rrn;
  }
  request[kAmount] = Amount12(record.Amount);
  if (with_card && settings_.CardEntryMode == 2) {
    if (!record.CardNumber || !*record.CardNumber)
      return {.failure = Failure{kBadCard, u"Неверный номер карты"_s}};
    request[kTrack2] = record.CardNumber;
  }
  return Approve(record, std::move(request), false);
}

std::optional<CTerminalControl::Failure> CTerminalControl::StepStan() {
  try {
    journal_.StepStan();
    return std::nullopt;
  } catch (const std::exception&) {
    return Failure{kModuleFailure, u"Невозможно сохранить номер запроса: "_s + journal_.Path()};
  }
}

CTerminalControl::Outcome CTerminalControl::Approve(TPayStructure2& record, RequestElements request,
                                                    bool journal) {
  if (const std::optional<Failure> failure = StepStan()) return {.failure = *failure};
  request[kStan] = journal_.Stan();
  request[kTerminalId] = ToAnsi(settings_.TerminalID);
  request[kCurrency] = ToAnsi(settings_.CurrencyCode);
  auto exchanged = Exchange(std::move(request), {1031, 1032, 1033});
  if (Failure* failure = std::get_if<Failure>(&exchanged)) return {.failure = *failure};
  const AnswerElements& answer = std::get<AnswerElements>(exchanged);
  if (answer[kResponseCode] != "000") {
    const int code = answer[kResponseCode].toInt();
    return {.failure = Failure{code, ResponseText(code)}};
  }
  const ApprovedReceipt receipt = MakeReceipt(answer, record.Amount, settings_);
  record.AuthCode = auth_code_.Keep(receipt.auth_code);
  record.RRN = rrn_.Keep(receipt.rrn);
  record.StringFoPrint = string_for_print_.Keep(receipt.text);
  AppendToList(close_day_path_, receipt.list_record);
  if (journal) journal_.Append(receipt.auth_code, receipt.rrn, record.Amount);
  return {.result = 1};
}

int32_t CTerminalControl::CloseDay(TPayStructure2& record) {
  WaitWindow window;
  const Outcome outcome = RunCycle(
      &window,
      WithDisplay(u"Подождите, пожалуйста.\r\nОсуществляется выполнение операции."_s, record.DisplayMessage),
      [&] { return CloseDayExchange(record); });
  Apply(record, outcome);
  return outcome.result;
}

CTerminalControl::Outcome CTerminalControl::CloseDayExchange(TPayStructure2& record) {
  if (const std::optional<Failure> failure = StepStan()) return {.failure = *failure};
  RequestElements request = Request("0800", "912000");
  request[kStan] = journal_.Stan();
  request[kTerminalId] = ToAnsi(settings_.TerminalID);
  auto exchanged = Exchange(std::move(request), {1041, 1042, 1043});
  if (Failure* failure = std::get_if<Failure>(&exchanged)) return {.failure = *failure};
  std::optional<Failure> declined;
  const QByteArray& code = std::get<AnswerElements>(exchanged)[kResponseCode];
  if (code != "000") declined = Failure{code.toInt(), ResponseText(code.toInt())};

  // Only a close the bank accepted ends the day: a declined one keeps the journal, which later
  // refunds need, and the list, which the next close reports.
  if (!declined) {
    if (const std::optional<QByteArray> list = TryReadFile(close_day_path_)) {
      if (const std::optional<QByteArray> report = DayCloseReport(*list, settings_)) {
        record.StringFoPrint = string_for_print_.Keep(*report);
      }
    }
    RemoveQuietly(journal_.Path());
    RemoveQuietly(close_day_path_);
  }

  Outcome started = StartUp();
  if (started.failure) return started;
  // A declined close is no success, whatever the start-up exchange after it says.
  if (declined) return {.result = 0, .failure = declined};
  return started;
}

void CTerminalControl::Apply(TPayStructure2& record, const Outcome& outcome) {
  if (!outcome.failure) return;
  record.Error = outcome.failure->error;
  record.ErrorMsg = error_message_.Keep(ToAnsi(outcome.failure->text));
}

int32_t CTerminalControl::Fail(TPayStructure2& record, const std::exception&) {
  Apply(record, {.failure = Failure{kModuleFailure, u"Внутренняя ошибка модуля"_s}});
  return 0;
}

}  // namespace tillon::authora
