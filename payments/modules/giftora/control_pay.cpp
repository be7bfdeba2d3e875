/*
 * Implements a gift card module for the payment manager: it checks and activates cards through a
 * gateway, keeps a journal of activations and prepares the slips. Init must come first, as it sets
 * the journal's path and reads the settings. A request passes its checks, goes to the gateway
 * through SettledPay and ends in Activated, which journals it and makes the slips. When the
 * gateway is out of reach, the activation is journalled as off line and CloseDay sends it later.
 * Methods return 1 for success and 0 for failure, with the reason in the record.
 */
#include "payments/modules/giftora/control_pay.h"

#include <cstring>

#include "payments/modules/giftora/dialogs.h"
#include "payments/modules/giftora/journal.h"
#include "payments/modules/giftora/slips.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/io/dialog_library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::giftora {
namespace {

// The manager keeps the TInfo that GetInfo fills and may read through it after a Done, so the
// capability block and the texts live as long as the loaded module.
constexpr TAddInfo0 kCapabilities{
    .ReadCardOnCash = 1, .MultiAuth = 0, .ReadPhoneNumberOnCash = 0, .ReadServiceProviderOnCash = 0};
constexpr char kModuleName[] = "RSB";
constexpr char kNoText[] = "";

}  // namespace

// Leaves the failure both in the object and in the caller's record. The text is held by
// error_text_, because the record gets just a pointer to it. The result is 0, so that a caller can
// return the call directly.
template <class Record>
int32_t CControlPay::Fail(Record& record, int32_t code, const QByteArray& text) {
  error_ = code;
  record.Error = code;
  record.ErrorMsg = error_text_.Keep(text);
  return 0;
}

// Whatever the exception was, the manager sees it as kNoConnection with the exception's own text.
template <class Record>
int32_t CControlPay::Fail(Record& record, const std::exception& error) {
  return Fail(record, kNoConnection, ToAnsi(ErrorText(error)));
}
// The template's body is in this source file, so code in other source files can link only to the
// two record types instantiated here.
template int32_t CControlPay::Fail(TPayStructure5&, const std::exception&);
template int32_t CControlPay::Fail(TGiftCardStructure2&, const std::exception&);

void CControlPay::Init(const char* path) {
  // Cuts the path back to its last separator, which stays: "/till/module.so" gives "/till/". A
  // null path, or one without a separator, gives an empty folder.
  QString folder = path ? FromAnsi(path) : QString();
  while (!folder.isEmpty() && !folder.endsWith(u'\\') && !folder.endsWith(u'/')) folder.chop(1);
  folder_ = folder;
  // The settings hold the gateway's password and the journals card numbers: the owner's alone.
  settings_path_ = ModuleDataPath(folder, u"Properties.xml", FileAccess::kOwnerOnly);
  // The journal's whole numbers go with it.
  ModuleDataPath(folder, u"Transactions.dt.ids", FileAccess::kOwnerOnly);
  transactions_path_ = ModuleDataPath(folder, u"Transactions.dt", FileAccess::kOwnerOnly);
  // Comes last because it needs the path worked out above.
  ReadSettings(settings_, settings_path_);
}

int32_t CControlPay::GetInfo(TInfo& info) {
  // Stored as 32 bits, so that the padding after the version is zero.
  const uint32_t version = kProtocolVersion;
  std::memcpy(&info.Version, &version, sizeof version);
  info.Name = kModuleName;
  info.TerminalID = nullptr;
  info.NumberOfPoint = kNoText;
  info.AddInfo = &kCapabilities;
  return 1;
}

// Forgets the paths but leaves the settings and the kept texts alone. Init has to run again before
// anything that uses the journal.
int32_t CControlPay::Done() {
  folder_.clear();
  settings_path_.clear();
  transactions_path_.clear();
  return 1;
}

int32_t CControlPay::ShowProperties() {
  // The dialogs live in a library of their own, which is asked for here and not when the module is
  // loaded.
  GiftoraDialogs& dialogs =
      LoadDialogs<GiftoraDialogs>(u"GiftoraDialogs", "GetGiftoraDialogs", &kCapabilities);
  // The save callback uses this local copy of the path and not the member.
  const QString path = settings_path_;
  // The callback does the saving and reports a failure by throwing, so the dialog code needs no
  // knowledge of files or keys. The method returns 1 or 0 by what EditSettings answers.
  return dialogs.EditSettings(settings_,
                              [&] {
                                // Without its key the stored password can be neither kept nor replaced.
                                if (!settings_.Password.isEmpty() || !settings_.PasswordError.isEmpty()) {
                                  // The result is not used. The call stands before the write so
                                  // that a failure to get the key stops the saving while the file
                                  // is still as it was.
                                  PasswordKey();
                                }
                                // GatewayReady refuses all gateway work while this text is set.
                                settings_.PasswordError.clear();
                                if (WriteSettings(settings_, path) != 0) {
                                  // Takes the failure out of the callback, so that settings that
                                  // were not written do not count as saved.
                                  throw Error(u"Невозможно сохранить настройки: "_s + path);
                                }
                              })
             ? 1
             : 0;
}

template <class Record>
bool CControlPay::GatewayReady(Record& record) {
  // Without its password the gateway would refuse the module, which must not pass for being off line.
  if (settings_.PasswordError.isEmpty()) return true;
  // Fills the record before returning false, so a caller needs only to return 0.
  Fail(record, kNoConnection, ToAnsi(settings_.PasswordError));
  return false;
}

bool CControlPay::CommissionFits(const QByteArray& comm, int32_t commission_amount) {
  return static_cast<uint32_t>(TextToInt(comm)) <= commission_amount / 100.0;
}

// Takes whole rubles. Both limits are themselves allowed, and on a refusal the record already
// holds the error.
bool CControlPay::SumFits(TPayStructure5& record, int32_t sum) {
  if (sum > settings_.MaximumPrice) {
    Fail(record, kSumTooHigh, ToAnsi(u"Сумма пополнения больше предельно допустимой."));
    return false;
  }
  if (sum < settings_.MinimalPrice) {
    Fail(record, kSumTooLow, ToAnsi(u"Сумма пополнения меньше предельно допустимой."));
    return false;
  }
  return true;
}

// Besides answering the nominal, this remembers the card and its nominal. An off-line activation
// relies on that pair, so the query has to come before it.
int32_t CControlPay::GetGiftCardNominal(TGiftCardStructure2& record) {
  if (!record.CardNumber) return Fail(record, kNoCard, ToAnsi(u"Не введена карта"));
  if (!GatewayReady(record)) return 0;
  const CardCheckResponse answer = SendCheck(settings_, record.CardNumber);
  if (answer.ErrorCode != 0) return FailWith(record, answer);
  // Set only after a successful answer; a failed query leaves the previous card and nominal in
  // place.
  last_queried_card_ = answer.CardNumber;
  last_queried_nominal_ = TextToInt(answer.AmountText);
  // A nominal past 32 bits of kopecks wraps, as the gateway's own number does.
  record.Amount = static_cast<int32_t>(int64_t{last_queried_nominal_} * 100);
  return 1;
}

// Only asks the gateway about the card and prints the limit for the customer to confirm. Nothing
// is activated or journalled here, so the same checks are made again by
// ActivateGiftCardArbitraryNominal.
int32_t CControlPay::GiftCardPreActivationSlip(TPayStructure5& record) {
  if (!record.CardNumber) return Fail(record, kNoCard, ToAnsi(u"Не введена карта"));
  if (!GatewayReady(record)) return 0;
  const CardCheckResponse answer = SendCheck(settings_, record.CardNumber);
  if (answer.ErrorCode != 0) return FailWith(record, answer);
  if (!CommissionFits(answer.Comm, record.ComissionAmount)) {
    return Fail(record, kCommissionTooHigh,
                ToAnsi(u"Коммисия банка превышает общюю комиссию. Операция невозможна."));
  }
  // What is left for the card after the commission, in whole rubles: 105050 kopecks less 5000 is
  // 100050, which gives 1000. The subtraction is done in 64 bits so that it cannot overflow.
  const int32_t limit = static_cast<int32_t>((int64_t{record.Amount} - record.ComissionAmount) / 100);
  if (!SumFits(record, limit)) return 0;
  record.StringFoPrint = print_text_.Keep(MakeLimitConfirmationSlip(settings_, limit, answer.Card));
  return 1;
}

// Activates a card whose nominal is already fixed, so the sum sent is 0 and neither the commission
// nor the limits are checked.
int32_t CControlPay::ActivateGiftCard(TPayStructure5& record) {
  if (!record.CardNumber) return Fail(record, kNoCard, ToAnsi(u"Не введена карта"));
  if (!GatewayReady(record)) return 0;
  GatewayResponse answer = SettledPay(record.CardNumber, MakeTransactionId(record.CheckNumber), 0);
  answer.PaidRubles = record.Amount / 100;
  // Off line the card's nominal is the one its last query gave.
  if (answer.Unreached) answer.CardAmount = last_queried_nominal_;
  // The nominal filled in for the off-line case may belong to another card; Activated compares the
  // card numbers before it accepts it.
  return Activated(record, std::move(answer), false);
}

// Refills the card with a sum chosen at the till. The check goes first, because the commission
// must be known before any money is committed. It also means that a gateway that cannot be reached
// usually stops the operation here.
int32_t CControlPay::ActivateGiftCardArbitraryNominal(TPayStructure5& record) {
  if (!record.CardNumber) return Fail(record, kNoCard, ToAnsi(u"Не введена карта"));
  if (!GatewayReady(record)) return 0;
  const CardCheckResponse check = SendCheck(settings_, record.CardNumber);
  if (check.ErrorCode != 0) return FailWith(record, check);
  if (!CommissionFits(check.Comm, record.ComissionAmount)) {
    return Fail(record, kCommissionTooHigh,
                ToAnsi(u"Коммисия банка превышает общюю комиссию. Операция невозможна."));
  }
  // The same arithmetic as for the confirmation slip, so the card gets the limit the customer was
  // shown for the same amounts.
  const int32_t sum = static_cast<int32_t>((int64_t{record.Amount} - record.ComissionAmount) / 100);
  if (!SumFits(record, sum)) return 0;
  GatewayResponse answer = SettledPay(record.CardNumber, MakeTransactionId(record.CheckNumber), sum);
  answer.PaidRubles = record.Amount / 100;
  // Off line the card holds the sum it is refilled with; the close of day sends it again.
  if (answer.Unreached) answer.CardAmount = sum;
  return Activated(record, std::move(answer), true);
}

// Settles a payment whose outcome is in doubt. If the first attempt may have gone through, it is
// repeated with the same transaction id, so that the gateway can answer kAlreadyDone instead of
// activating twice. What is returned is a success, a plain refusal, an unreached gateway or an
// unknown result.
GatewayResponse CControlPay::SettledPay(const QByteArray& card_number, const QByteArray& transaction_id,
                                        int32_t amount) {
  const GatewayResponse first = SendPay(settings_, card_number, transaction_id, amount);
  // Nothing is in doubt here, so the first answer stands, whether it is a success, a refusal or a
  // gateway never reached.
  if (!first.MayBeMade) return first;
  GatewayResponse again = SendPay(settings_, card_number, transaction_id, amount);
  // Kept aside because the description is replaced below by a longer text that ends with this
  // reason.
  QByteArray reason = again.ErrorDescription;
  // A real answer to the repeat, good or bad, decides the matter.
  if (again.GatewayAnswered && again.ErrorCode != kAlreadyDone) return again;
  if (again.ErrorCode == kAlreadyDone) {
    // The gateway confirms the activation but not its details, so the card's name, commission and
    // amount are taken from a check. If the check fails too, the result is treated as unknown.
    const CardCheckResponse card = SendCheck(settings_, card_number);
    if (card.ErrorCode == 0) {
      again.ErrorCode = 0;
      again.ErrorDescription.clear();
      again.Parsed = true;
      again.Card = card.Card;
      again.Comm = card.Comm;
      again.CardAmount = TextToInt(card.AmountText);
      // The activation was made by the first attempt, so its date is the one to record.
      again.DateOper = first.DateOper;
      return again;
    }
    reason = card.ErrorDescription;
  }
  // Must be false, or Activated would journal the payment as an off-line one and report success.
  // With the flag off and an error code set, the cashier is told that the card may be active.
  again.Unreached = false;
  again.ErrorCode = kNoConnection;
  again.ErrorDescription = ToAnsi(u"Результат операции неизвестен, карта могла быть активирована: ") + reason;
  return again;
}

// Turns the gateway's answer into a journal record and two slips. A success is journalled as on
// line, an unreached gateway as off line for CloseDay to send, and any other answer is a failure
// that leaves no record.
int32_t CControlPay::Activated(TPayStructure5& record, GatewayResponse answer, bool refill) {
  Transaction transaction;
  transaction.SetIdentity(answer.TransactionId, answer.CardNumber);
  // CloseDay reads this flag to decide whether to send 0 or the card's amount.
  transaction.record.Prepaid = refill ? 0 : 1;
  SetField(transaction.record.DateOper, answer.DateOper);
  if (answer.ErrorCode == 0) {
    transaction.record.Online = 1;
    transaction.record.CardAmount = answer.CardAmount;
    SetField(transaction.record.IdLog, answer.IdLog);
    SetField(transaction.record.AuthCode, answer.AuthCode);
    SetField(transaction.record.Card, answer.Card);
    SetField(transaction.record.Expiry, answer.Expiry);
    SetField(transaction.record.Comm, answer.Comm);
    // The card is active at the bank whatever the journal says: the slips are due.
    AppendTransaction(transactions_path_, transaction);
  } else if (answer.Unreached) {
    // Off line nobody can confirm the card, so it is accepted only if it is the one the gateway
    // last described. With no successful query so far, the card is refused.
    if (answer.CardNumber != last_queried_card_) {
      return Fail(record, kNoDataOffline, ToAnsi(u"Нет связи и нет данных по карте"));
    }
    transaction.record.Online = 0;
    transaction.record.CardAmount = answer.CardAmount;
    // Here the journal is the only trace of the activation. If the record cannot be written, the
    // gateway would never hear of it, so the operation fails and no slips are made.
    if (AppendTransaction(transactions_path_, transaction) == -1) {
      return Fail(record, kJournalFailure,
                  ToAnsi(u"Невозможно сохранить транзакцию: "_s + transactions_path_));
    }
  } else {
    return FailWith(record, answer);
  }
  record.StringFoPrint = print_text_.Keep(refill ? MakeRefillActivationSlip(settings_, answer)
                                                 : MakePrepaidActivationSlip(settings_, answer));
  // Held separately from the first slip, since the record points to both texts at once.
  record.StringForBuy = second_print_text_.Keep(refill ? MakeRefillPaymentSlip(settings_, answer)
                                                       : MakePrepaidPaymentSlip(settings_, answer));
  return 1;
}

// Sends the off-line activations, marks each as on line, then reports and clears the journal. It
// stops at the first one refused; those already sent stay marked, so a repeated close goes on with
// the rest.
int32_t CControlPay::CloseDay(TPayStructure5& record) {
  // A journal that is there but cannot be read holds off-line activations that the close would not
  // know of: it fails with the journal kept, rather than send nothing and clear it as empty.
  const auto unread = [&](int32_t read) {
    // A reading that succeeded needs no look at the file.
    if (read == 0) return false;
    try {
      // Reading fails in the same way when there is no journal yet. That is an ordinary empty day,
      // so only a file that exists counts as unread.
      return FileExists(transactions_path_);
    } catch (const std::exception&) {
      // If even the file's presence cannot be told, the journal is taken to be there, which keeps
      // it from being cleared.
      return true;
    }
  };
  const auto fail_unread = [&] {
    return Fail(record, kJournalFailure,
                ToAnsi(u"Невозможно прочитать журнал транзакций: "_s + transactions_path_));
  };
  std::vector<Transaction> offline, online;
  if (unread(ReadOfflineTransactions(offline, transactions_path_))) return fail_unread();
  for (const Transaction& stored : offline) {
    // Inside the loop on purpose: a day without off-line activations can be closed even when the
    // password is unavailable.
    if (!GatewayReady(record)) return 0;
    // Uses the stored transaction id, so an activation that the gateway already has is answered
    // with kAlreadyDone, which counts as done.
    const GatewayResponse answer = SendPay(settings_, stored.CardNumber, stored.TransactionId,
                                           stored.record.Prepaid ? 0 : stored.record.CardAmount);
    if (answer.ErrorCode != 0 && answer.ErrorCode != kAlreadyDone) return FailWith(record, answer);
    // Starts from zeroes and copies the record's number, which ties the update to the stored
    // record.
    TransactionRecord update{};
    update.Number = stored.record.Number;
    update.Prepaid = stored.record.Prepaid;
    update.Online = 1;
    SetField(update.TransactionId, answer.TransactionId);
    SetField(update.CardNumber, answer.CardNumber);
    SetField(update.IdLog, answer.IdLog);
    SetField(update.AuthCode, answer.AuthCode);
    SetField(update.Card, answer.Card);
    SetField(update.Expiry, answer.Expiry);
    SetField(update.Comm, answer.Comm);
    if (answer.ErrorCode == kAlreadyDone) {
      // The gateway made this activation before and tells nothing of it again.
      update.CardAmount = stored.record.CardAmount;
      std::memcpy(update.DateOper, stored.record.DateOper, sizeof update.DateOper);
    } else {
      update.CardAmount = answer.CardAmount;
      SetField(update.DateOper, answer.DateOper);
    }
    // Written after each answer and not once at the end, so that a failure further on does not
    // lose what has been sent.
    UpdateTransaction(transactions_path_, update);
  }
  TransactionTotals totals;
  // Read again, because the updates have changed which records are off line. Only when none is
  // left does the journal get cleared below.
  if (unread(ReadOfflineTransactions(offline, transactions_path_))) return fail_unread();
  ReadOnlineTransactions(online, transactions_path_);
  // Must come before the clearing, as the report is built from what is read here.
  CountTransactions(totals, transactions_path_);
  if (offline.empty()) ClearTransactions(transactions_path_);
  record.StringFoPrint = print_text_.Keep(MakeTotalReport(settings_, online, offline, totals));
  return 1;
}

}  // namespace tillon::giftora
