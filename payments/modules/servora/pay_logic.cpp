/*
 * Runs a payment in two phases. Pay checks the balance, fetches the services and then walks a
 * state machine whose steps ask the cashier or the host and name the next step, until a verified
 * transaction is stored or an error ends it. Confirm later loads that transaction by its number,
 * stores it as refused, sends it and stores the outcome. Both phases work on a PayContext, while
 * PayOutputs collects what the steps of Pay learn, for the receipts. Failures are logged, and one
 * that ends a phase also leaves a code and a text in the record, if there is one.
 */
#include "payments/modules/servora/pay_logic.h"

#include <algorithm>

#include "platform/core/code_page.h"

namespace tillon::servora {
namespace {

constexpr char kPayInfo[] = "Korvel-T Servora(1.0.0.1)";
constexpr int32_t kStoreErrorCode = 1000;

QByteArray A(QStringView text) { return ToAnsi(text); }
QByteArray N(int64_t value) { return QByteArray::number(value); }

struct ErrorRow {
  int32_t result;
  int32_t code;
  const char16_t* text;
};
// ReportExchangeError searches the first column; the other two are what the record receives. A
// result without a row keeps its own number as the code and gets the text for an unknown error.
constexpr ErrorRow kExchangeErrors[] = {
    {kNotSent, 2, u"Ошибка обмена данными"},
    {kBadPacket, 5, u"Ошибка обмена данными сввязанная с форматом пакета"},
    {kHostError, 102, u"Ошибка операции(пакет с ошибкой)"},
    {kBalanceShort, 1005, u"Остаток на счету слишком мал для оплаты"},
    {kBalanceAndCreditShort, 1007, u"Сумма оплаты превышает пределы"},
    {kCheckRefused, 1009, u"Ошибка проверки платежа"},
    {kCreditError, 1011, u"Ошибка операции"},
    {kResultNotOk, 1013, u"Ошибочный результат операции"},
    {kStatusUnknown, 1015, u"Ошибочный статус операции"},
};

// A decimal text as the C library's "%lf" begins to read it: sign, digits and a fraction, held
// exactly as digits over a power of ten. Nothing that reads as no number.
constexpr int64_t kLargestDigits = 1'000'000'000'000'000;
// The value is digits / 10^scale: "2.50" is held as digits 250 and scale 2. Integers keep a rate
// such as 0.1 exact, which binary floating point cannot.
struct Decimal {
  __int128 digits = 0;
  int scale = 0;
};
// Stops at the first character that does not fit: "-1.5%" gives digits -15 and scale 1, "1,5"
// gives 1, an empty text gives 0. Digits stay below 10^16, so their product with a 32-bit amount
// in CalcCommission fits in 128 bits.
Decimal ReadDecimal(const QByteArray& text) {
  Decimal value;
  qsizetype at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  bool fraction = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !fraction) {
      fraction = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    // Figures past these bounds cannot change a commission that fits in 32 bits.
    if (fraction && value.scale >= 9) continue;
    if (value.digits >= kLargestDigits) {
      value.digits = kLargestDigits;
      continue;
    }
    value.digits = value.digits * 10 + (c - '0');
    if (fraction) ++value.scale;
  }
  if (negative) value.digits = -value.digits;
  return value;
}

__int128 Power10(int scale) {
  __int128 power = 1;
  while (scale-- > 0) power *= 10;
  return power;
}

// Clamps instead of wrapping, so a sum past the 32-bit range becomes INT32_MAX and not a negative
// amount.
int32_t ToInt32(__int128 value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Strips spaces only; tabs and line breaks stay. A text of nothing but spaces comes out empty,
// because end never passes start.
QByteArray Trimmed(QByteArray text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start] == ' ') ++start;
  while (end > start && text[end - 1] == ' ') --end;
  return text.mid(start, end - start);
}

}  // namespace

// For an amount of 10000 kopecks, proc "2.5" is 25 at scale 1 and gives 10000 * 25 / (100 * 10) =
// 250, while komiss "3" gives 3 * 100 / 1 = 300, so the commission is 300 kopecks. The 100 divides
// in the first case because proc is a percentage, and multiplies in the second to turn roubles
// into kopecks.
int32_t CalcCommission(int32_t amount, const QByteArray& proc, const QByteArray& komiss) {
  const Decimal p = ReadDecimal(proc), k = ReadDecimal(komiss);
  // Each value cut towards zero, as a conversion of the floating-point value would; the cut keeps
  // the order, so the larger cut value is the larger value cut.
  const __int128 percentage = __int128{amount} * p.digits / (100 * Power10(p.scale));
  const __int128 minimum = k.digits * 100 / Power10(k.scale);
  return ToInt32(std::max(percentage, minimum));
}

// From "T: 17, Bank, БИК: 123, end" it takes number "17", bank "Bank" and BIK "123". Each field
// needs the comma that closes it: without one, number and bank stay empty and the BIK keeps the
// value it came with.
void ParseTemplateEntry(const QByteArray& entry, TemplateEntry& parsed) {
  parsed.number.clear();
  parsed.bank.clear();
  const qsizetype colon = entry.indexOf(':');
  if (colon >= 0) {
    const qsizetype comma = entry.indexOf(',', colon + 1);
    if (comma >= 0) {
      parsed.number = Trimmed(entry.mid(colon + 1, comma - colon - 1));
      const qsizetype next = entry.indexOf(',', comma + 1);
      if (next >= 0) parsed.bank = Trimmed(entry.mid(comma + 1, next - comma - 1));
    }
  }
  // The search compares bytes, so the label has to be in the entry's code page. It starts again
  // from the beginning of the entry, whatever the commas above gave.
  const QByteArray bik_label = A(u"БИК:");
  if (const qsizetype bik = entry.indexOf(bik_label); bik >= 0) {
    const qsizetype from = bik + bik_label.size();
    const qsizetype comma = entry.indexOf(',', from);
    if (comma >= 0) parsed.bik = Trimmed(entry.mid(from, comma - from));
  }
}

// Both functions are called without a test for emptiness, so both must be set.
CPayLogic::CPayLogic(std::function<void(const QByteArray&)> log,
                     std::function<const char*(const QByteArray&)> keep_error)
    : log_(std::move(log)), keep_error_(std::move(keep_error)) {}

void CPayLogic::LogFailure(const QByteArray& text) {
  last_text_ = text;
  Log(text);
}

// The record holds a bare pointer, and the text passed in is often a temporary; keep_error_ has to
// store the bytes for as long as the record is read. Without a record nothing happens.
void CPayLogic::SetRecordError(PayContext& context, int32_t code, const QByteArray& text) {
  if (!context.record) return;
  context.record->ErrorCode = code;
  context.record->ErrMsg = keep_error_(text);
}

// With kHostError and detail "X" the record gets code 102 and the row's text followed by "(X)".
// The result is not logged here, so callers log it themselves.
void CPayLogic::ReportExchangeError(PayContext& context, int32_t result, const QByteArray& detail) {
  if (result == kExchangeOk) return;
  int32_t code = result;
  QByteArray text = A(u"Неизвестная ошибка");
  for (const ErrorRow& row : kExchangeErrors) {
    if (row.result == result) {
      code = row.code;
      text = A(row.text);
    }
  }
  if (!detail.isEmpty()) text += '(' + detail + ')';
  SetRecordError(context, code, text);
}

// Gives kStoreFailed so that Pay can return the call directly; MarkSending ignores the value. The
// store's own code goes to the log only, as the record gets kStoreErrorCode for every store
// failure.
int32_t CPayLogic::StoreFailed(PayContext& context, const StoreError& error) {
  const QByteArray detail = A(error.Message());
  LogFailure(A(u"Ошибка хранилища транзакций - ") + N(error.Code()) + '(' + detail + ')');
  SetRecordError(context, kStoreErrorCode, A(u"Ошибка сохранения транзакции(") + detail + ')');
  return kStoreFailed;
}

// The new identifier is left in out.trans_id because the caller must store the transaction under
// the same one that the host has just checked, and the receipt prints it.
bool CPayLogic::VerifyPayment(PayContext& context, int32_t number, const QByteArray& service,
                              const QByteArray& account, int32_t amount, PayOutputs& out) {
  out.trans_id = context.store.NextTransId();
  QByteArray info;
  const int32_t r =
      context.exchange.CheckPayment(out.trans_id, service, account, amount, number, context.point, info);
  if (r == kExchangeOk) return true;
  ReportExchangeError(context, r);
  LogFailure(A(u"Ошибка проверки платежа - ") + N(r));
  return false;
}

// An answer leads to the template choice. After kCreditError or kResultNotOk the cashier decides
// between registering the payer and going back to the services. Any other failure still leads to
// the template choice, with an empty list and no name, where a new template can be made.
CPayLogic::Step CPayLogic::LoadTemplates(PayContext& context, PayOutputs& out, QByteArray& templates) {
  Log(A(u"Получение шаблонов"));
  // Nothing of an earlier phone's answer is offered for this one.
  out.full_name.clear();
  templates.clear();
  QByteArray name, text;
  const int32_t r = context.exchange.SelectCredit(context.store.NextTransId(), out.account, name, text);
  Step step = Step::kChooseTemplate;
  if (r == kExchangeOk) {
    out.full_name = name;
    templates = text;
  } else {
    LogFailure(A(u"Ошибка получения шаблонов - ") + N(r));
    if (r == kCreditError || r == kResultNotOk) {
      step = context.prompts->AskYesNo(A(u"Внимание"),
                                       A(u"Произошла ошибка получения шаблонов оплаты для данного номера. "
                                         u"Зарегистрировать нового плательщика в системе?"))
                 ? Step::kRegister
                 : Step::kChooseService;
    }
  }
  if (step == Step::kChooseTemplate) Log(A(u"Выбор шаблона"));
  return step;
}

// Registers under the phone already in out.account. A refusal by the host returns to the services,
// but a cancelled form goes on to the template choice just as a success does. The list is still
// empty then, since this step follows a failed LoadTemplates.
CPayLogic::Step CPayLogic::RegisterClient(PayContext& context, PayOutputs& out) {
  PaymentPrompts& prompts = *context.prompts;
  Log(A(u"Регистрация клиента"));
  const std::optional<ClientForm> client = prompts.RegisterClient();
  if (client) {
    QByteArray description;
    const int32_t r =
        context.exchange.RegisterClient(context.store.NextTransId(), out.account, *client, description);
    if (r != kExchangeOk) {
      prompts.ShowError(A(u"Ошибка"), A(u"Возникла ошибка при регистрации клиента: ") + description);
      LogFailure(A(u"Ошибка регистрации клиента - ") + N(r) + '(' + description + ')');
      return Step::kChooseService;
    }
    // ChooseTemplate shows this name and the credit receipt prints it, so it is built from the
    // form in place of the one the host did not give.
    out.full_name = client->fam + ' ' + client->name + ' ' + client->sname;
  }
  Log(A(u"Выбор шаблона"));
  return Step::kChooseTemplate;
}

// Two requests to the host with a prompt before each: the first turns the BIK into the bank's name
// and field labels, the second registers the values typed under those labels. A cancel or failure
// at any point returns to the template choice without touching template_number.
CPayLogic::Step CPayLogic::NewTemplate(PayContext& context, PayOutputs& out, QByteArray& template_number) {
  PaymentPrompts& prompts = *context.prompts;
  const std::optional<QByteArray> bik = prompts.AskValue(A(u"Введите БИК банка:"));
  if (!bik) return Step::kChooseTemplate;
  out.bik = *bik;
  Log(A(u"Получение параметров банка"));
  CClientExchange::BankParameters bank;
  if (const int32_t r = context.exchange.CheckParams(context.store.NextTransId(), out.bik, bank);
      r != kExchangeOk) {
    LogFailure(A(u"Ошибка получения параметров банка - ") + N(r));
    return Step::kChooseTemplate;
  }
  out.bank = bank.bank;
  const std::optional<std::array<QByteArray, 3>> values =
      prompts.AskTemplateParams({.bik = out.bik,
                                 .bank = bank.bank,
                                 .labels = {bank.pname[0], bank.pname[1], bank.pname[2]},
                                 .dest = bank.dest});
  if (!values) return Step::kChooseTemplate;
  // The host takes the parameters as one text, BIK first: BIK 123 with values a, b and c becomes
  // "123;a;b;c".
  const QByteArray params = out.bik + ';' + (*values)[0] + ';' + (*values)[1] + ';' + (*values)[2];
  Log(A(u"Регистрация шаблона"));
  QByteArray tid, description;
  if (const int32_t r = context.exchange.RegisterTemplate(context.store.NextTransId(), out.account, params,
                                                          tid, description);
      r != kExchangeOk) {
    prompts.ShowError(A(u"Ошибка"), A(u"Возникла ошибка при регистрации шаблона: ") + description);
    LogFailure(A(u"Ошибка регистрации шаблона - ") + N(r) + '(' + description + ')');
    return Step::kChooseTemplate;
  }
  // The new template goes straight to verification; the cashier does not have to pick it from the
  // list.
  template_number = tid;
  return Step::kVerifyCredit;
}

// The prompts are used without a null test, so the context must carry them; the record may be
// null. The balance is asked for the bare amount, as the commission depends on a service that is
// not chosen yet. Cancelling a later prompt goes back a step, and only cancelling the service list
// ends the flow.
int32_t CPayLogic::Pay(PayContext& context, int32_t number, int32_t amount, PayOutputs& out) {
  try {
    Log(A(u"Запрос баланса"));
    if (const int32_t r = context.exchange.GetBalance(amount); r != kExchangeOk) {
      ReportExchangeError(context, r);
      LogFailure(A(u"Ошибка проверки баланса - ") + N(r));
      return kBalanceFailed;
    }
    Log(A(u"Запрос сервис-провайдеров"));
    ServiceList services;
    if (const int32_t r = context.exchange.GetServices(services); r != kExchangeOk) {
      ReportExchangeError(context, r);
      LogFailure(A(u"Ошибка получения сервис-провайдеров - ") + N(r));
      return kServicesFailed;
    }
    Log(A(u"Выбор оплаты"));

    PaymentPrompts& prompts = *context.prompts;
    // Points into services, which must not change while the loop runs. It is set before
    // kServiceValue is entered, and kVerifyService follows only from there.
    const ServiceItem* service = nullptr;
    QByteArray templates, template_number;
    Step step = Step::kChooseService;
    while (true) {
      switch (step) {
        case Step::kChooseService: {
          const std::optional<int> chosen = prompts.ChooseService(services);
          if (!chosen) {
            SetRecordError(context, 1200, A(u"Операция отменена"));
            return kCancelled;
          }
          // kCreditRepayment is -1, so it is tested before the range check. An index outside the
          // list leaves the step as it is, and the list is shown again.
          if (*chosen == kCreditRepayment) {
            step = Step::kCreditPhone;
          } else if (*chosen >= 0 && static_cast<size_t>(*chosen) < services.size()) {
            service = &services[static_cast<size_t>(*chosen)];
            step = Step::kServiceValue;
          }
          break;
        }
        case Step::kServiceValue: {
          out.oper_code = service->oper_code;
          out.oper_name = service->name;
          out.account_label = service->USER_NAMES;
          const std::optional<QByteArray> value = prompts.AskValue(out.account_label + ':');
          if (!value) {
            step = Step::kChooseService;
            break;
          }
          out.account = *value;
          step = Step::kVerifyService;
          break;
        }
        case Step::kVerifyService: {
          Log(A(u"Проверка оплаты"));
          out.commission = CalcCommission(amount, service->proc, service->komiss);
          if (context.record) context.record->Comission = out.commission;
          // The host checks, and the store keeps, the amount with the commission: 10000 and 300
          // give 10300. The addition is done in 128 bits, since two 32-bit values may overflow
          // their own type.
          const int32_t total = ToInt32(__int128{amount} + out.commission);
          // A transaction is stored only after the host has accepted it. A refusal ends the flow;
          // it does not return to the list.
          if (!VerifyPayment(context, number, out.oper_code, out.account, total, out))
            return kServiceCheckFailed;
          if (const int32_t code = context.store.Add(number, out.trans_id, out.oper_code, out.account, total);
              code != 0) {
            return StoreFailed(context, StoreError(code, context.store.LastError()));
          }
          // A credit attempt abandoned earlier in this loop may have left a BIK, and MakeReceipts
          // takes a payment with a BIK for a credit repayment.
          out.bik.clear();
          return kPaid;
        }
        case Step::kCreditPhone: {
          out.oper_code = kCreditOperator;
          out.oper_name.clear();
          out.account_label.clear();
          const std::optional<QByteArray> phone = prompts.AskValue(A(u"Номер телефона:"));
          if (!phone) {
            step = Step::kChooseService;
            break;
          }
          out.account = *phone;
          step = Step::kLoadTemplates;
          break;
        }
        case Step::kLoadTemplates: step = LoadTemplates(context, out, templates); break;
        case Step::kRegister: step = RegisterClient(context, out); break;
        case Step::kChooseTemplate: {
          const std::optional<QByteArray> entry = prompts.ChooseTemplate(out.full_name, templates);
          if (!entry) {
            step = Step::kChooseService;
          } else if (entry->isEmpty()) {
            // An empty entry is the request for a new template, not a cancel, which gives no entry
            // at all.
            step = Step::kNewTemplate;
          } else {
            TemplateEntry parsed{.bik = out.bik};
            ParseTemplateEntry(*entry, parsed);
            template_number = parsed.number;
            out.bank = parsed.bank;
            out.bik = parsed.bik;
            step = Step::kVerifyCredit;
          }
          break;
        }
        case Step::kNewTemplate: step = NewTemplate(context, out, template_number); break;
        case Step::kVerifyCredit: {
          Log(A(u"Проверка платежа"));
          // The host and the store get the template number as the account, while out.account keeps
          // the phone for the receipt.
          if (!VerifyPayment(context, number, kCreditOperator, template_number, amount, out)) {
            return kCreditCheckFailed;
          }
          if (const int32_t code =
                  context.store.Add(number, out.trans_id, kCreditOperator, template_number, amount);
              code != 0) {
            return StoreFailed(context, StoreError(code, context.store.LastError()));
          }
          // Credit repayments carry no commission; the zero replaces whatever a service tried
          // earlier in this loop has left in the outputs and the record.
          out.commission = 0;
          if (context.record) context.record->Comission = 0;
          return kPaid;
        }
      }
    }
  } catch (const StoreError& error) {
    // A StoreError thrown in any step ends up here and is reported like a failed Add.
    return StoreFailed(context, error);
  }
}

// Gives 0 when the host took the payment and -2 otherwise, the values that Confirm turns into a
// state.
int32_t CPayLogic::SendPayment(PayContext& context, StoredTransaction& transaction) {
  PaymentOutcome outcome;
  const int32_t r =
      context.exchange.MakePayment(transaction.TransId, kPayInfo, transaction.Service, transaction.Acc,
                                   transaction.Amount, transaction.Id, context.point, outcome);
  // Taken before the result is looked at, so a date that comes with a failure is kept too.
  // Confirm's last Update stores it.
  if (!outcome.date.isEmpty()) transaction.DateTimeTr = outcome.date;
  if (r == kExchangeOk) return 0;
  LogFailure(A(u"Ошибка оплаты - ") + N(r) + '(' + outcome.message + ')');
  // The record gets the row of kStatusUnknown with the host's message, whichever result came; the
  // result itself is only logged.
  ReportExchangeError(context, kStatusUnknown, outcome.message);
  return -2;
}

// Works as SendPayment does, but the host needs only the identifier of a payment it already knows.
int32_t CPayLogic::SendApproval(PayContext& context, StoredTransaction& transaction) {
  PaymentOutcome outcome;
  const int32_t r = context.exchange.ApprovePayment(transaction.TransId, outcome);
  if (!outcome.date.isEmpty()) transaction.DateTimeTr = outcome.date;
  if (r == kExchangeOk) return 0;
  LogFailure(A(u"Ошибка оплаты - ") + N(r) + '(' + outcome.message + ')');
  ReportExchangeError(context, kStatusUnknown, outcome.message);
  return -2;
}

// Changes a copy, so the caller's transaction keeps its state until the outcome is known.
bool CPayLogic::MarkSending(PayContext& context, const StoredTransaction& transaction) {
  StoredTransaction sending = transaction;
  sending.State = kRefused;
  if (const int32_t saved = context.store.Update(sending); saved != 0) {
    StoreFailed(context, StoreError(saved, context.store.LastError()));
    return false;
  }
  return true;
}

// The stored state decides what is sent: a payment, an approval or nothing. The transaction is
// saved twice, as refused before sending and with its final state after the answer.
int32_t CPayLogic::Confirm(PayContext& context, int32_t number) {
  StoredTransaction transaction;
  if (const int32_t loaded = context.store.Load(number, transaction); loaded != 0) {
    SetRecordError(context, 1100, A(u"Транзакция не найдена"));
    LogFailure(A(u"Не найдена соотвествующая транзакция - ") + N(loaded));
    return kNotFound;
  }
  int outcome = 0;
  // Wraps either sender so that neither can run before the transaction is marked. It adds -1, for
  // nothing sent, to the senders' results.
  const auto send = [&](auto send_one) {
    // Stored as refused before anything goes out: should the answer, the store or the process
    // fail after the host took it, nothing sends it again.
    if (!MarkSending(context, transaction)) return -1;
    return (this->*send_one)(context, transaction);
  };
  switch (transaction.State) {
    case kVerified:
    case kPaymentToResend: outcome = send(&CPayLogic::SendPayment); break;
    case kApprovalToResend: outcome = send(&CPayLogic::SendApproval); break;
    case kRefused:
      // Refused, or its answer was lost: it is never sent again, and stays refused.
      ReportExchangeError(context, kStatusUnknown);
      return kHostRefused;
    // Any other state, kClosed among them, has nothing left to send, so confirming a closed
    // payment again succeeds without reaching the host.
    default: return kConfirmed;
  }
  // The store's error is already in the record. Going on would turn -1 into kApprovalToResend
  // below.
  if (outcome == -1) return kHostRefused;
  transaction.State = outcome == 0    ? kClosed
                      : outcome == -2 ? kRefused
                      : outcome == -3 ? kPaymentToResend
                                      : kApprovalToResend;
  // A failure here is logged but does not change the result, because the host has already
  // answered. The store was last told that the transaction is refused, so a later Confirm will not
  // send it.
  if (const int32_t saved = context.store.Update(transaction); saved != 0) {
    LogFailure(A(u"Ошибка сохранения транзакции - ") + N(saved) + '(' + A(context.store.LastError()) + ')');
  }
  return outcome == -2 ? kHostRefused : kConfirmed;
}

}  // namespace tillon::servora
