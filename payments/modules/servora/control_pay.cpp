/*
 * Takes a till manager's calls for Servora and turns them into host exchanges, stored transactions
 * and answer records. Init finds the data folder, loads the settings, opens the store and starts a
 * resend thread; Done undoes this. A service payment goes through ServicePay, which stops that
 * thread, connects, runs Payment for step 0 or Confirmation for step 1, and starts the thread
 * again once the exchange is closed. The thread and the steps share the store, the payment logic
 * and the error text, so their order matters. Texts for the manager are held in buffers of the
 * object, and the records receive pointers from these.
 */
#include "payments/modules/servora/control_pay.h"

#include <cstring>

#include "payments/kit/settings_file.h"
#include "payments/kit/wait_window.h"
#include "payments/modules/servora/dialogs.h"
#include "payments/modules/servora/receipts.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/dialog_library.h"
#include "platform/storage/folders.h"

namespace tillon::servora {
namespace {

// The manager may read what GetInfo gave after a Done, so these live as long as the loaded module.
constexpr TAddInfo6 kCapabilities{};
constexpr char kNoText[] = "";
// "Альфа Процессинг" in code page 1251.
constexpr char kModuleName[] = "\xc0\xeb\xfc\xf4\xe0 \xcf\xf0\xee\xf6\xe5\xf1\xf1\xe8\xed\xe3";

constexpr int32_t kConnectFailed = 101;
constexpr int32_t kNotAuthorised = 102;
constexpr int32_t kNoTransaction = 1100;
constexpr int32_t kReportFailed = 50;
constexpr Milliseconds kStepPause = 1000ms;

QByteArray A(QStringView text) { return ToAnsi(text); }

// Atomic because the resend thread logs through it while another thread may be setting or clearing
// it.
constinit std::atomic<TLogCallback> log_callback{nullptr};

}  // namespace

void SetModuleLog(TLogCallback callback) { log_callback.store(callback); }

CControlPay::CControlPay() = default;

// The thread must end here, not in the destructor of resend_: the answer buffers are declared
// after resend_ and so are destroyed before it, while the thread may still write error_text_
// through logic_.
CControlPay::~CControlPay() { StopResend(); }

void CControlPay::LogLine(const QByteArray& text) const {
  // The pointer is loaded once and the same copy is tested and called, so a callback cleared in
  // between cannot turn into a call through null.
  if (const TLogCallback callback = log_callback.load()) callback(9, text.constData());
}

// An empty text reaches the record as a null pointer rather than as a pointer to an empty string.
const char* CControlPay::Keep(payments::AnswerBuffer& buffer, const QByteArray& text) {
  if (text.isEmpty()) {
    buffer.Clear();
    return nullptr;
  }
  return buffer.Keep(text);
}

// Gives a copy, so that no caller holds the lock while it connects or shows a dialog, and one
// operation sees one consistent set.
ServoraSettings CControlPay::Settings() const {
  std::lock_guard lock(settings_mutex_);
  return settings_;
}

int32_t CControlPay::Fail(TServicePayStructure0& record, const std::exception& error) {
  // Whatever raised (no display for the dialogs, a missing dialog library) is no exchange error.
  record.ErrorCode = 1;
  // An error text X gives the manager "Неизвестная ошибка(X)".
  record.ErrMsg = Keep(error_text_, A(u"Неизвестная ошибка(") + A(ErrorText(error)) + ')');
  return 0;
}

int32_t CControlPay::Fail(TPayStructure7& record, const std::exception& error) {
  record.Error = kReportFailed;
  record.ErrorMsg = Keep(close_day_error_, A(ErrorText(error)));
  return 0;
}

void CControlPay::Init(const char* path) {
  // Cuts the file name off the path but keeps the separator: "C:\till\pay.dll" becomes "C:\till\".
  // A null path counts as empty.
  QString folder = path ? FromAnsi(path) : QString();
  while (!folder.isEmpty() && !folder.endsWith(u'\\') && !folder.endsWith(u'/')) folder.chop(1);
  // A bare file name leaves the current folder.
  if (folder.isEmpty()) folder = u"./"_s;
  // Init may run on an object already in use; the old thread must be gone before the paths, the
  // store and logic_ that it works with are replaced.
  StopResend();
  settings_path_ = ModuleDataPath(folder, u"AlphaProcessingProperty.ini", FileAccess::kOwnerOnly);
  // A store that an earlier till left beside the module comes with its journals.
  for (const char16_t* name : {u"Alpha.sqlite-journal", u"Alpha.sqlite-wal", u"Alpha.sqlite"})
    ModuleDataPath(folder, name);
  folder_ = ModuleDataFolder(folder) + u'/';
  {
    std::lock_guard lock(settings_mutex_);
    settings_ = ServoraSettings{};
    LoadSettings(settings_, settings_path_);
  }
  // Old transactions are deleted only from a store that opened. Init goes on either way and
  // reports nothing to its caller.
  if (store_.Open(folder_) == 0) store_.DeleteOld(Settings().CountDaysSave);
  logic_ = std::make_unique<CPayLogic>([this](const QByteArray& text) { LogLine(text); },
                                       [this](const QByteArray& text) { return Keep(error_text_, text); });
  StartResend();
}

int32_t CControlPay::GetInfo(TInfo& info) {
  const uint32_t version = kProtocolVersion;
  std::memcpy(&info.Version, &version, sizeof version);
  info.Name = kModuleName;
  info.TerminalID = kNoText;
  info.NumberOfPoint = kNoText;
  info.AddInfo = &kCapabilities;
  return 1;
}

int32_t CControlPay::Done() {
  // First, because the thread reads and writes the store that the next line closes.
  StopResend();
  store_.Close();
  wait_window_.reset();
  return 1;
}

void CControlPay::StartResend() {
  // Three cases: a running thread is left alone, one that finished by itself is still joinable and
  // is joined first, and with none a new one is made.
  if (resend_.joinable() && resend_stopped_.load() == 0) return;
  if (resend_.joinable()) resend_.join();
  // Set before the thread exists; set afterwards, it could overwrite the 1 of a thread that ended
  // at once, and ResendRunning would stay true.
  resend_stopped_.store(0);
  resend_ = std::jthread([this](std::stop_token stop) { Resend(std::move(stop)); });
}

void CControlPay::StopResend() {
  if (!resend_.joinable()) return;
  resend_.request_stop();
  resend_.join();
  resend_ = std::jthread();
  resend_stopped_.store(1);
}

// Steps pass their record to be told why there is no connection; the resend thread passes null and
// only logs the failure. The settings are read anew for each connection, so an edit takes effect
// at the next one.
std::unique_ptr<CClientExchange> CControlPay::ConnectHost(TServicePayStructure0* record,
                                                          std::stop_token stop) {
  const ServoraSettings settings = Settings();
  auto exchange = std::make_unique<CClientExchange>(settings.Dealer, std::move(stop));
  if (exchange->Connect(settings.HttpStrConnect) != 0) {
    if (record) {
      record->ErrorCode = kConnectFailed;
      record->ErrMsg = Keep(error_text_, A(u"Ошибка установки http-соединения"));
    }
    return nullptr;
  }
  if (!exchange->IsConnected()) {
    if (record) {
      record->ErrorCode = kNotAuthorised;
      record->ErrMsg = Keep(error_text_, A(u"Ошибка авторизации по http-соединению"));
    }
    return nullptr;
  }
  exchange->SetCredentials(settings.HttpLogin, settings.HttpPassword);
  return exchange;
}

void CControlPay::Resend(std::stop_token stop) {
  LogLine(A(u"Запуск потока отправки транзакций"));
  // The list is read once per run. A transaction stored later waits for the next StartResend,
  // which follows each connected step.
  std::vector<int32_t> numbers;
  const auto finish = [this] { resend_stopped_.store(1); };
  if (store_.ListUnsent(numbers) != 0) {
    LogLine(A(u"Ошибка получения списка не отправленных транзакций"));
    return finish();
  }
  if (numbers.empty()) {
    LogLine(A(u"Не отправленных транзакций нет"));
    return finish();
  }
  std::unique_ptr<CClientExchange> exchange = ConnectHost(nullptr, stop);
  if (!exchange) {
    LogLine(A(u"Ошибка установки соединения с сервером"));
    return finish();
  }
  PayContext context{.exchange = *exchange, .store = store_, .point = Settings().Point};
  while (!stop.stop_requested() && !numbers.empty()) {
    for (auto at = numbers.begin(); at != numbers.end() && !stop.stop_requested();) {
      // Confirmed or refused alike, it is not sent again.
      const int32_t result = logic_->Confirm(context, *at);
      // With 4, 7 and 9 listed and only 7 giving kNotFound, 4 and 9 are erased and 7 is tried
      // again after the pause. erase returns the next element, so the iterator is not advanced as
      // well.
      at = result == kNotFound ? at + 1 : numbers.erase(at);
    }
    if (!numbers.empty()) Sleep(kResendPause, stop);
  }
  // The connection is closed before finish reports the thread as stopped.
  exchange.reset();
  LogLine(A(u"Завершение потока отправки транзакций"));
  finish();
}

int32_t CControlPay::ServicePay(int32_t step, TServicePayStructure0& record) {
  LogLine(A(u"Севрисная оплата"));
  StopResend();
  Sleep(kStepPause);
  if (!wait_window_) {
    wait_window_ = std::make_unique<payments::ModuleWaitWindow>(u"Times New Roman"_s, 0, QSize(205, 42));
  }
  std::unique_ptr<CClientExchange> exchange = ConnectHost(&record);
  if (!exchange) return 0;
  wait_window_->Show(u"Пожалуйста, подождите...");
  int32_t result = 1;
  try {
    if (step == 0) {
      result = Payment(*exchange, record);
    } else if (step == 1) {
      result = Confirmation(*exchange, record);
    }
  } catch (...) {
    // The same clean-up as after a normal end, in the same order: the exchange goes before the
    // thread that opens its own. The error then travels on to the caller.
    exchange.reset();
    wait_window_->Close();
    StartResend();
    throw;
  }
  exchange.reset();
  wait_window_->Close();
  StartResend();
  return result;
}

int32_t CControlPay::Payment(CClientExchange& exchange, TServicePayStructure0& record) {
  int32_t number = 0;
  try {
    number = store_.NextNumber();
  } catch (const StoreError& error) {
    record.ErrorCode = 1000;
    record.ErrMsg = Keep(error_text_, A(u"Ошибка сохранения транзакции(") + A(error.Message()) + ')');
    LogLine(A(u"Ошибка хранилища транзакций - ") + QByteArray::number(error.Code()));
    return 0;
  }
  const ServoraSettings settings = Settings();
  PayContext context{.exchange = exchange,
                     .store = store_,
                     .point = settings.Point,
                     .record = &record,
                     .prompts = &Dialogs()};
  PayOutputs out;
  // Copied before Pay receives the record, so the receipts and the total rest on the sum the
  // manager asked for.
  const int32_t amount = record.Sum;
  if (logic_->Pay(context, number, amount, out) != kPaid) return 0;
  const Receipts receipts = MakeReceipts(out, number, amount, settings.Print, settings.PrintWidth,
                                         [this](const QByteArray& line) { LogLine(line); });
  FillAnswer(record, number, out);
  record.StringForPrint = Keep(print_, receipts.customer);
  record.StringForBuy = Keep(buy_, receipts.shop);
  // Added in 64 bits, so the addition itself cannot overflow: a sum of 10000 with a Comission of
  // 150 gives 10150.
  record.Sum = static_cast<int32_t>(int64_t{amount} + record.Comission);
  return 1;
}

void CControlPay::FillAnswer(TServicePayStructure0& record, int32_t number, const PayOutputs& out) {
  // The transaction number travels to step 1 as text: 42 goes out as "42", and Confirmation reads
  // it back to find the stored transaction.
  record.SessionID = Keep(session_id_, QByteArray::number(number));
  record.TransID = Keep(trans_id_, out.trans_id);
  record.PhoneNumber = Keep(phone_, out.account);
  record.OperCode = Keep(oper_code_, out.oper_code);
  record.OperName = Keep(oper_name_, out.oper_name);
}

int32_t CControlPay::Confirmation(CClientExchange& exchange, TServicePayStructure0& record) {
  // A null SessionID and one that holds no number end alike, with error 1100 and without a call to
  // the host.
  const std::optional<int32_t> number =
      record.SessionID ? payments::ReadSettingInteger(record.SessionID, 1 << 20) : std::nullopt;
  if (!number) {
    record.ErrorCode = kNoTransaction;
    record.ErrMsg = Keep(error_text_, A(u"Транзакция не найдена"));
    return 0;
  }
  PayContext context{.exchange = exchange, .store = store_, .point = Settings().Point, .record = &record};
  return logic_->Confirm(context, *number) == kConfirmed ? 1 : 0;
}

int32_t CControlPay::CloseDay(TPayStructure7& record) {
  LogLine(A(u"Закрытие смены"));
  if (const int32_t code = store_.WriteReport(folder_); code != 0) {
    record.Error = code;
    // A buffer apart from error_text_, so a failed report does not replace the message of a
    // service payment.
    record.ErrorMsg = Keep(close_day_error_, A(u"Ошибка записи отчета смены(") + A(store_.LastError()) + ')');
    return 0;
  }
  return 1;
}

ServoraDialogs& CControlPay::Dialogs() {
  return LoadDialogs<ServoraDialogs>(u"ServoraDialogs", "GetServoraDialogs", &kCapabilities);
}

int32_t CControlPay::ShowProperties() {
  ServoraSettings edited = Settings();
  const QString path = settings_path_;
  // EditSettings writes into `edited` before it calls the lambda, so the file gets the new values.
  // A failed save raises, which keeps the dialog open.
  const bool accepted = Dialogs().EditSettings(edited, [&] {
    if (!SaveSettings(edited, path)) throw Error(u"Невозможно сохранить настройки: "_s + path);
  });
  if (!accepted) return 0;
  // Locked only after the dialog has closed; the resend thread can read the settings while it is
  // open. The members change last, when the file already holds the same values.
  std::lock_guard lock(settings_mutex_);
  settings_ = edited;
  return 1;
}

}  // namespace tillon::servora
