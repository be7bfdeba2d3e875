/*
 * Carries out card purchases, returns, cancellations and the close of day through three automation
 * objects: a request packet, an answer packet and a processing object. Run frames each operation:
 * it creates the objects, connects them in Prologue, lets the operation fill the request and call
 * Exchange, and ends with Epilogue. A step that fails throws a Failure, which Run turns into the
 * record's error. Two files outlive a call: a journal, in which a later return or cancellation
 * finds its purchase, and a list from which CloseDay makes its report. Init must run first, since
 * it sets their paths and loads the settings.
 */
#include "payments/modules/procomo/control.h"

#include "payments/kit/module_text.h"
#include "payments/kit/terminal_base.h"
#include "payments/kit/wait_window.h"
#include "payments/modules/procomo/receipt.h"
#include "platform/automation/class_registry.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::procomo {
namespace {

// Entries of the packet.
enum PacketEntry : DispId {
  // The kSet entries are one above the id that the value is put to, and Write takes the 1 off. A
  // new setter has to be numbered the same way or it will write to the wrong property.
  kAmount = 7,
  kSetAmount = 8,
  kSetOriginalAmount = 10,
  kSetCurrency = 12,
  kLocalTime = 13,
  kSetEntryMode = 16,
  kCardNumber = 17,
  kSetCardNumber = 22,
  kAuthCode = 23,
  kSetAuthCode = 24,
  kRrn = 25,
  kSetRrn = 26,
  kMessage = 29,
  kSetRequestTime = 32,
  kOperation = 35,
  kSetOperation = 36,
  kSetCheckNumber = 38,
  kSetTerminalId = 40,
  kResult = 45,
  kPinFlag = 116,
  kBankReceipt = 118,
};
// Entries of the processing object.
enum ProcessingEntry : DispId {
  // These numbers are invoked as they stand and as methods, kSetSerialLine included; the shift
  // that Write makes for the packets does not apply here.
  kInitialise = 7,
  kFinish = 8,
  kConnectAuthorisation = 9,
  kRunExchange = 11,
  kErrorText = 12,
  kErrorCode = 13,
  kConnectControl = 14,
  kSetSerialLine = 15,
  kOpenPad = 16,
  kClosePad = 17,
};

// The values go into the request as its operation. A return is sent as kCancel when the journal
// has its purchase and as kRefund otherwise.
enum Operation { kPurchase = 1, kCancel = 4, kRefund = 29, kCancelLast = 53, kCloseDay = 59 };

// These go into record.Error, the same field that takes the processing's own codes from
// CheckError, so the text beside the number is needed to tell where an error came from.
constexpr int32_t kNoComponent = 113;
constexpr int32_t kDeclined = 10;
constexpr int32_t kBadCard = 101;
constexpr int32_t kNotLast = 11;
// A call on the objects that failed with a status instead of reporting an error of its own.
constexpr int32_t kCallFailed = 115;

// An operation ends with this error.
struct Failure {
  // It does not derive from std::exception, so the handlers for that type let it through; Run
  // catches it by its own type.
  int32_t error;
  QString text;
};

// A failed status means that the call itself did not work. An error that the processing met while
// working does not show here; CheckError has to ask for it afterwards.
Variant Call(const std::shared_ptr<Dispatch>& object, DispId entry, std::vector<Variant> args = {}) {
  const CallResult result = object->Invoke(entry, InvokeKind::kCall, args);
  if (Failed(result.status)) throw Failure{kCallFailed, u"Ошибка вызова рабочей компоненты"_s};
  return result.value;
}

void Write(const std::shared_ptr<Dispatch>& packet, DispId entry, Variant value) {
  std::vector<Variant> args{std::move(value)};
  // With kSetAmount, 8, the value is put to id 7, which is the kAmount that Approved reads from
  // the answer.
  const CallResult result = packet->Invoke(entry - 1, InvokeKind::kPut, args);
  if (Failed(result.status)) throw Failure{kCallFailed, u"Ошибка вызова рабочей компоненты"_s};
}

QByteArray ReadText(const std::shared_ptr<Dispatch>& packet, DispId entry) {
  return payments::TextToModuleBytes(Call(packet, entry).ToText());
}

// A text of the till's, as the objects take it.
Variant Text(const char* bytes) { return Variant(payments::ModuleBytesToText(bytes ? bytes : "")); }

// Gives the year in four digits and the other parts in two: 5 March 2024, 09:07:02 becomes
// 20240305090702. The clock is read once, so that the parts cannot come from either side of a
// second or a midnight.
QString RequestTime() {
  const DateTimeFields now = Now().Fields();
  QString text = QString::number(now.year).rightJustified(4, u'0');
  for (const int part : {now.month, now.day, now.hour, now.minute, now.second}) {
    text += QString::number(part).rightJustified(2, u'0');
  }
  return text;
}

// Used once the bank has closed the day: a file that cannot be removed must not turn that success
// into an error.
void RemoveQuietly(const QString& path) {
  try {
    RemoveFile(path);
  } catch (const std::exception&) {
  }
}

}  // namespace

// The wait window of an operation, closed on every way out.
class CTerminalControl::WaitWindow {
 public:
  WaitWindow() { window_.Show(u"Пожалуста, подождите..."); }
  ~WaitWindow() { window_.Close(); }
  void SetText(QStringView text) { window_.SetText(text); }

 private:
  payments::ModuleWaitWindow window_{u"Times New Roman"_s, 14};
};

// The widths belong to the authorisation code, the RRN and the amount, in that order. Init gives
// the same three with the real path; Append in Approved and the searches by entry[0] and entry[1]
// rely on this order, so a change has to be made in all of them.
CTerminalControl::CTerminalControl() : journal_({}, {10, 20, 15}) {}

// The folder has to be worked out first, as the three file paths are derived from it. A null path
// is taken as an empty one.
void CTerminalControl::Init(const char* path) {
  module_folder_ = terminals::ModuleFolder(path ? FromAnsi(path) : QString());
  settings_path_ = ModuleDataPath(module_folder_, kSettingsFileName);
  close_day_path_ = ModuleDataPath(module_folder_, kDayCloseFileName);
  journal_ = payments::FixedWidthJournal(ModuleDataPath(module_folder_, kJournalFileName), {10, 20, 15});
  settings_.Load(settings_path_);
}

int32_t CTerminalControl::GetInfo(TInfo& info) const {
  terminals::FillInfo(info, kVersion,
                      {.name = "INPAS",
                       .terminal_id = payments::TextToModuleBytes(settings_.TerminalID),
                       .read_card_on_cash = settings_.CardEntryMode == 3 ? 0 : 1});
  return 1;
}

// Succeeds when all three objects exist. After a failure those that were created stay in objects_,
// so the caller still has to run Epilogue.
bool CTerminalControl::MakeObjects() {
  objects_ = {};
  const auto make = [](QStringView clsid) -> std::shared_ptr<Dispatch> {
    try {
      // A component that is not installed becomes a null pointer here, so that Run can report it
      // with an error of its own.
      return Query<Dispatch>(CreateObject(clsid));
    } catch (const std::exception&) {
      return nullptr;
    }
  };
  objects_ = {
      .request = make(kPacketClass), .answer = make(kPacketClass), .processing = make(kProcessingClass)};
  return objects_.request && objects_.answer && objects_.processing;
}

// Has to follow the calls on the processing object whose outcome matters, since its errors are
// kept in the object and do not come back as a call status. Any code but 0 ends the operation with
// the object's own text.
void CTerminalControl::CheckError() {
  const int32_t code = Call(objects_.processing, kErrorCode).ToInt();
  if (code != 0) throw Failure{code, Call(objects_.processing, kErrorText).ToText()};
}

// The order counts: the processing is initialised before it connects, and in mode 3 the control
// connection and the serial line are set before the pad is opened on them. Each step is checked,
// so a failure stops the ones after it.
void CTerminalControl::Prologue() {
  Write(objects_.request, kSetCurrency, settings_.CurrencyCode);
  Write(objects_.request, kSetEntryMode, settings_.CardEntryMode);
  Write(objects_.request, kSetTerminalId, settings_.TerminalID);
  Call(objects_.processing, kInitialise);
  CheckError();
  Call(objects_.processing, kConnectAuthorisation,
       {settings_.Ch_IPAddress, settings_.Ch_IPPort, settings_.Ch_X25Script});
  CheckError();
  if (settings_.CardEntryMode != 3) return;
  Call(objects_.processing, kConnectControl,
       {settings_.CC_IPAddress, settings_.CC_IPPort, settings_.CC_Timeout});
  CheckError();
  Call(objects_.processing, kSetSerialLine,
       {settings_.nCom, settings_.BaudRate, settings_.ByteSize, settings_.Parity, settings_.StopBits,
        settings_.FlowCtrl});
  CheckError();
  Call(objects_.processing, kOpenPad);
  CheckError();
}

// Called on each path that Run handles, also when some or all of the objects are missing. Steps
// are invoked directly and their status is ignored, because Call would throw and hide the
// operation's own result.
void CTerminalControl::Epilogue(bool prologue_done) {
  objects_.request.reset();
  objects_.answer.reset();
  if (!objects_.processing) return;
  // The last steps run whatever the objects say of them.
  if (prologue_done) objects_.processing->Invoke(kClosePad, InvokeKind::kCall, {});
  // Runs after a failed Prologue too, whereas the pad is closed just when Prologue came to its
  // end. The processing object itself is held until the next MakeObjects.
  objects_.processing->Invoke(kFinish, InvokeKind::kCall, {});
}

int32_t CTerminalControl::Run(TPayStructure0& record, const std::function<int32_t(WaitWindow&)>& operation) {
  // Declared first, so it is destroyed last: the window stays up until Epilogue has finished.
  WaitWindow window;
  if (!MakeObjects()) {
    Epilogue(false);
    SetError(record, kNoComponent, u"Не найдена рабочая компонента"_s);
    return 0;
  }
  bool prologue_done = false;
  int32_t result = 0;
  try {
    Prologue();
    // Set after Prologue has returned, so a failure inside it leaves the flag false and Epilogue
    // does not close a pad that was not opened.
    prologue_done = true;
    result = operation(window);
  } catch (const Failure& failure) {
    SetError(record, failure.error, failure.text);
    result = 0;
  }
  Epilogue(prologue_done);
  return result;
}

// An exchange can fail at three levels, checked in this order: the call's status, the processing's
// error, and the bank's decision in the answer. An answer other than 1 is a refusal, and its
// message becomes the record's error text.
void CTerminalControl::Exchange() {
  std::vector<Variant> args{Variant(ObjectPtr(objects_.request)), Variant(ObjectPtr(objects_.answer)),
                            Variant(100)};
  const CallResult result = objects_.processing->Invoke(kRunExchange, InvokeKind::kCall, args);
  if (Failed(result.status)) throw Failure{kCallFailed, u"Ошибка вызова рабочей компоненты"_s};
  CheckError();
  if (Call(objects_.answer, kResult).ToInt() != 1)
    throw Failure{kDeclined, Call(objects_.answer, kMessage).ToText()};
}

void CTerminalControl::CommonRequest(TPayStructure0& record, WaitWindow& window) {
  Write(objects_.request, kSetRequestTime, RequestTime());
  Write(objects_.request, kSetCheckNumber, record.CheckNumber);
  Write(objects_.request, kSetCurrency, settings_.CurrencyCode);
  // In mode 2 the card number has to come from the till; a null or empty one ends the operation
  // before anything is exchanged. In the other modes no number is written, and the window tells
  // the cashier about the PIN pad.
  if (settings_.CardEntryMode == 2) {
    if (!record.CardNumber || !*record.CardNumber) throw Failure{kBadCard, u"Неверный номер карты"_s};
    Write(objects_.request, kSetCardNumber, Text(record.CardNumber));
  } else {
    window.SetText(u"Работа с PIN-падом");
  }
  Write(objects_.request, kSetEntryMode, settings_.CardEntryMode);
}

// Takes over an approved answer. It has to run inside the operation, since Epilogue releases the
// answer packet. The texts pass through members on their way to the record, because approved and
// receipt end with this method.
int32_t CTerminalControl::Approved(TPayStructure0& record, WaitWindow& window, bool journal) {
  window.SetText(u"Обработка ответа");
  const std::shared_ptr<Dispatch>& answer = objects_.answer;
  const ApprovedAnswer approved{.date = ReadText(answer, kLocalTime),
                                .operation = Call(answer, kOperation).ToInt(),
                                .card = ReadText(answer, kCardNumber),
                                .auth_code = ReadText(answer, kAuthCode),
                                .rrn = ReadText(answer, kRrn),
                                .bank_text = ReadText(answer, kBankReceipt),
                                .amount = ReadText(answer, kAmount),
                                .pin_flag = Call(answer, kPinFlag).ToInt()};
  record.AuthCode = auth_code_.Keep(approved.auth_code);
  record.RRN = rrn_.Keep(approved.rrn);
  const Receipt receipt = MakeReceipt(approved, settings_);
  record.StringFoPrint = string_for_print_.Keep(receipt.text);
  try {
    // Each record ends in LF, so that one torn by a kill is cut off and not read into the next; it
    // is on the disk before the purchase is answered, so that a loss of power leaves it in the report.
    AppendToJournal(close_day_path_, receipt.list_record, Durability::kSynced);
  } catch (const std::exception&) {
    // A list that cannot be written loses the entry; the payment stands.
  }
  // Purchases alone are journalled, with the amount the till asked for; a later cancellation sends
  // it as the original amount.
  if (journal) journal_.Append({approved.auth_code, approved.rrn, QByteArray::number(record.Amount)});
  return 1;
}

// The sign of Amount chooses the operation: zero or more is a purchase, less is a return. For a
// return, the record's authorisation code and RRN say which purchase it belongs to.
int32_t CTerminalControl::Pay(TPayStructure0& record) {
  return Run(record, [&](WaitWindow& window) {
    const std::shared_ptr<Dispatch>& request = objects_.request;
    if (record.Amount >= 0) {
      Write(request, kSetOperation, int32_t{kPurchase});
      Write(request, kSetAmount, QString::number(record.Amount));
      CommonRequest(record, window);
      Exchange();
      return Approved(record, window, true);
    }
    const QByteArray auth_code = record.AuthCode ? QByteArray(record.AuthCode) : QByteArray();
    const QByteArray rrn = record.RRN ? QByteArray(record.RRN) : QByteArray();
    // The sum goes out without its sign: -1500 is sent as 1500. It is widened before it is
    // negated, since the lowest 32-bit value has no positive counterpart in 32 bits.
    Write(request, kSetAmount, QString::number(-int64_t{record.Amount}));
    Write(request, kSetAuthCode, Text(auth_code.constData()));
    Write(request, kSetRrn, Text(rrn.constData()));
    // Both codes have to match. With both empty the search is skipped, as it could otherwise hit a
    // purchase that was journalled without codes.
    const std::optional<payments::JournalRecord> purchase =
        auth_code.isEmpty() && rrn.isEmpty() ? std::nullopt
                                             : journal_.Find([&](const payments::JournalRecord& entry) {
                                                 return entry[0] == auth_code && entry[1] == rrn;
                                               });
    // For a purchase of 5000 and a return of -1500, the cancellation carries 1500 as the amount
    // and 5000 as the original amount.
    if (purchase) {
      Write(request, kSetOperation, int32_t{kCancel});
      Write(request, kSetOriginalAmount, QString::fromLatin1((*purchase)[2]));
    } else {
      Write(request, kSetOperation, int32_t{kRefund});
    }
    CommonRequest(record, window);
    Exchange();
    return Approved(record, window, false);
  });
}

int32_t CTerminalControl::CancelLast(TPayStructure0& record) {
  return Run(record, [&](WaitWindow&) {
    const QByteArray auth_code = record.AuthCode ? QByteArray(record.AuthCode) : QByteArray();
    const QByteArray rrn = record.RRN ? QByteArray(record.RRN) : QByteArray();
    const std::optional<payments::JournalRecord> purchase =
        auth_code.isEmpty() && rrn.isEmpty() ? std::nullopt
                                             : journal_.Find([&](const payments::JournalRecord& entry) {
                                                 return entry[0] == auth_code && entry[1] == rrn;
                                               });
    // Thrown before the exchange, so the bank hears nothing of a cancellation whose purchase is
    // not in the journal.
    if (!purchase) throw Failure{kNotLast, u"Данная транзакция не является последней"_s};
    const std::shared_ptr<Dispatch>& request = objects_.request;
    Write(request, kSetOriginalAmount, QString::fromLatin1((*purchase)[2]));
    Write(request, kSetOperation, int32_t{kCancelLast});
    // Currency, entry mode and terminal are already in the request from Prologue, and no card
    // number is sent. The record gets back the two codes; no receipt is made and nothing is added
    // to the list.
    Write(request, kSetRequestTime, RequestTime());
    Write(request, kSetCheckNumber, record.CheckNumber);
    Exchange();
    record.AuthCode = auth_code_.Keep(ReadText(objects_.answer, kAuthCode));
    record.RRN = rrn_.Keep(ReadText(objects_.answer, kRrn));
    return 1;
  });
}

int32_t CTerminalControl::CloseDay(TPayStructure0& record) {
  return Run(record, [&](WaitWindow&) {
    const std::shared_ptr<Dispatch>& request = objects_.request;
    Write(request, kSetOperation, int32_t{kCloseDay});
    Write(request, kSetRequestTime, RequestTime());
    Write(request, kSetCheckNumber, record.CheckNumber);
    Exchange();
    // A missing list, or one that yields no report, leaves StringFoPrint as it was; the day counts
    // as closed all the same.
    if (const std::optional<QByteArray> list = TryReadFile(close_day_path_)) {
      if (const std::optional<QByteArray> report = DayCloseReport(*list, settings_)) {
        record.StringFoPrint = string_for_print_.Keep(*report);
      }
    }
    // Reached after an accepted exchange; a refusal throws earlier and keeps both files for
    // another try. With the journal gone, a return of an earlier purchase is sent as kRefund, and
    // CancelLast no longer finds it.
    RemoveQuietly(journal_.Path());
    RemoveQuietly(close_day_path_);
    return 1;
  });
}

void CTerminalControl::SetError(TPayStructure0& record, int32_t error, const QString& text) {
  record.Error = error;
  record.ErrorMsg = error_message_.Keep(payments::TextToModuleBytes(text));
}

// An exception gets the same error as a call with a failed status; its own text is not passed on
// to the till.
int32_t CTerminalControl::Fail(TPayStructure0& record, const std::exception&) {
  SetError(record, kCallFailed, u"Ошибка вызова рабочей компоненты"_s);
  return 0;
}

}  // namespace tillon::procomo
