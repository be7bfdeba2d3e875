/*
 * Plays the connector between a cash register and the stand's card terminals. Exchange checks the
 * request packet, loads the world, lets a short-lived Terminal carry out the operation on it,
 * saves the world and fills the response packet. Failures come in two kinds: a bad request or a
 * broken link gives a nonzero code through Fail and saves nothing, while a terminal that declines
 * gives code 0 with Status 0 in the response. Resources must be opened with InitResources before
 * the other calls work.
 */
#include "stands/dualconnector/link.h"

#include "platform/core/text.h"
#include "stands/dualconnector/packet.h"
#include "stands/dualconnector/terminal_state.h"

namespace tillon::stand {
namespace {

// Unscoped, so that the codes compare directly with the request's integer and with the "op" stored
// in a transaction.
enum Operation { kPayment = 1, kCancellation = 4, kRefund = 29, kCloseDay = 59, kServiceRequest = 63 };

// What a terminal answers.
struct Answer {
  // Approved unless Refused sets 0, so reports and the day close leave it as it is.
  int32_t status = 1;
  QString text_response;
  QString receipt;
  std::string auth_code, rrn, pan;
};

// Pads with zeros but never cuts: 42 at width 6 gives "000042", while a longer number keeps all
// its digits. A caller that needs a fixed length must limit the number first.
std::string Digits(int64_t number, int width) {
  std::string digits = std::to_string(number);
  return std::string(std::max<int>(0, width - int(digits.size())), '0') + digits;
}

QString Rubles(int64_t kopecks) {
  // The remainder is padded to two digits: 12305 gives "123.05" and 5 gives "0.05".
  return QString::number(kopecks / 100) + u"." + QString::number(kopecks % 100).rightJustified(2, u'0');
}

QString MaskedPan(const std::string& pan) {
  QString masked = QString::fromStdString(pan);
  // Leaves the last four characters, so a number of 16 digits gets 12 stars.
  for (qsizetype i = 0; i + 4 < masked.size(); ++i) masked[i] = u'*';
  return masked;
}

QString CardType(const std::string& pan) {
  if (pan.starts_with('2')) return u"MIR"_s;
  if (pan.starts_with('4')) return u"VISA"_s;
  if (pan.starts_with('5')) return u"MASTERCARD"_s;
  return u"CARD"_s;
}

// The two copies of a receipt and the card type, marked as the connector marks them.
QString Receipt(const QString& body, const QString& card_type) {
  return u"0xDA^^" + body + u"    КОПИЯ ПРОДАВЦА\r\n~0xDF^^" + body + u"    КОПИЯ КЛИЕНТА\r\n~0xDE^^" +
         card_type + u"~";
}

QString Heading(const Json& terminal, QStringView title) {
  return u"ТЕРМИНАЛ:  " + QString::fromStdString(terminal["id"].get<std::string>()) + u"\r\n" + title +
         u"\r\n";
}

QString OperationTitle(int op) {
  switch (op) {
    case kPayment: return u"ОПЛАТА"_s;
    case kCancellation: return u"ОТМЕНА"_s;
    // Transactions are written by Approve for three operations only, so what is left here is a
    // refund.
    default: return u"ВОЗВРАТ"_s;
  }
}

// `track` is the card's track data as the terminal read it.
QString CardReceipt(const Json& terminal, int op, int64_t amount, const Answer& answer,
                    const std::string& track) {
  const QString body =
      Heading(terminal, OperationTitle(op)) + u"СУММА:  " + Rubles(amount) + u" RUB\r\n" + u"КАРТА:  " +
      (terminal.value("track_on_receipt", false)        ? QString::fromStdString(track)
       : terminal.value("whole_card_on_receipt", false) ? QString::fromStdString(answer.pan)
                                                        : MaskedPan(answer.pan)) +
      u"\r\n" + u"КОД АВТ.:  " + QString::fromStdString(answer.auth_code) + u"\r\n" + u"RRN:  " +
      QString::fromStdString(answer.rrn) + u"\r\n" + u"========\r\n" + u"ОДОБРЕНО\r\n";
  return Receipt(body, CardType(answer.pan));
}

Answer Refused(const Json& terminal, QString reason) {
  Answer answer{.status = 0, .text_response = reason};
  // A decline has a single section under 0xDF, the mark that Receipt gives the customer's copy,
  // and no card type. It is not stored as the last receipt.
  answer.receipt = u"0xDF^^" + Heading(terminal, u"ОПЕРАЦИЯ ОТКЛОНЕНА") + reason + u"\r\n~";
  return answer;
}

// The track the request names: track 2 from the cash register, or the card held to the terminal.
std::string TrackOf(const Packet& request, TerminalState& state) {
  // CardOf and Approve both come here, so the number charged and the track printed are taken from
  // the same source.
  return request.Integer(u"CardEntryMode") == 3 ? state.Data()["card_on_terminal"].get<std::string>()
                                                : request.Text(u"TRACK2").toStdString();
}

// The number of the card the request names: of its track 2, or of a track 1 read on the terminal.
std::string CardOf(const Packet& request, TerminalState& state) {
  const std::string track = TrackOf(request, state);
  const bool first = track.starts_with("%B");
  const size_t from = first ? 2 : 0;
  const size_t separator = first ? track.find('^') : track.find_first_of("=D");
  // On track 1 the two leading characters are skipped: with 16 digits after "%B" the "^" stands at
  // 18, and 18 - 2 gives the length. On track 2 the number ends at the first "=" or "D". Without a
  // separator the rest of the track is taken, and the check below decides whether it can be a
  // number.
  const std::string pan = track.substr(from, separator == std::string::npos ? separator : separator - from);
  if (pan.size() < 12 || pan.size() > 19 || pan.find_first_not_of("0123456789") != std::string::npos)
    return {};
  return pan;
}

std::optional<int64_t> AmountOf(const Packet& request, QStringView name) {
  bool ok = false;
  const int64_t amount = request.Text(name).toLongLong(&ok);
  // Amounts are whole kopecks, so "12.30" is no amount, and neither are zero and negative values.
  if (!ok || amount <= 0) return std::nullopt;
  return amount;
}

// The payment of the open batch, with what has been given back of it under "returned".
std::optional<Json> FindPayment(const TerminalState& state, const Json& terminal,
                                const std::string& auth_code, const std::string& rrn) {
  std::optional<Json> payment;
  int64_t returned = 0;
  state.ForEachTransaction(terminal, [&](const Json& transaction) {
    if (transaction["op"] == kPayment && transaction["auth_code"] == auth_code && transaction["rrn"] == rrn)
      payment = transaction;
    if (transaction.value("of_rrn", "") == rrn) returned += transaction["amount"].get<int64_t>();
  });
  if (payment) (*payment)["returned"] = returned;
  return payment;
}

struct Totals {
  int payments = 0, returns = 0;
  int64_t paid = 0, returned = 0;
};

Totals TotalsOf(const TerminalState& state, const Json& terminal) {
  Totals totals;
  state.ForEachTransaction(terminal, [&](const Json& transaction) {
    if (transaction["op"] == kPayment) {
      ++totals.payments;
      totals.paid += transaction["amount"].get<int64_t>();
    } else {
      // Cancellations and refunds are counted together, and their amounts stay positive: a payment
      // of 10000 and a refund of 3000 give paid 10000 and returned 3000, not a net 7000.
      ++totals.returns;
      totals.returned += transaction["amount"].get<int64_t>();
    }
  });
  return totals;
}

QString TotalsText(const TerminalState& state, const Json& terminal, QStringView title, bool each_line) {
  const Totals totals = TotalsOf(state, terminal);
  QString body =
      Heading(terminal, title) + u"ПАКЕТ:  " + QString::number(terminal["batch"].get<int>()) + u"\r\n";
  // The full report lists the operations before the totals; the short one and the day close give
  // just the totals.
  if (each_line) {
    state.ForEachTransaction(terminal, [&](const Json& transaction) {
      body += OperationTitle(transaction["op"].get<int>()) + u"  " +
              Rubles(transaction["amount"].get<int64_t>()) + u"  " +
              QString::fromStdString(transaction["rrn"].get<std::string>()) + u"\r\n";
    });
  }
  body += u"--------\r\n" + u"ОПЛАТ:  "_s + QString::number(totals.payments) + u"  " + Rubles(totals.paid) +
          u"\r\n" + u"ВОЗВРАТОВ:  " + QString::number(totals.returns) + u"  " + Rubles(totals.returned) +
          u"\r\n";
  return body;
}

// Carries out one operation on a terminal's entry in the loaded world. It holds references to the
// state, the entry and the request, so it must not outlive the exchange. Its methods change the
// state in memory and leave saving to Exchange.
class Terminal {
 public:
  Terminal(TerminalState& state, Json& terminal, const Packet& request)
      : state_(state), terminal_(terminal), request_(request) {}

  Answer Pay(const std::string& pan, int64_t amount) {
    // A card the bank does not know is approved without a limit, as there is no balance to check.
    if (Json* card = state_.Card(pan)) {
      if (card->contains("declined")) return Refused(terminal_, QString::fromStdString((*card)["declined"]));
      const int64_t balance = (*card)["balance"].get<int64_t>();
      // A negative balance means no limit and is left untouched. Otherwise the whole balance may
      // be spent: 5000 covers 5000 and leaves 0, but not 5001.
      if (balance >= 0 && balance < amount) return Refused(terminal_, u"ОТКАЗАНО: НЕДОСТАТОЧНО СРЕДСТВ"_s);
      if (balance >= 0) (*card)["balance"] = balance - amount;
    }
    return Approve(kPayment, pan, amount,
                   {{"auth_code", Digits(state_.NextNumber() % 1000000, 6)}, {"returned", 0}});
  }

  Answer Cancel(const std::string& pan, int64_t amount) {
    const std::optional<Json> payment =
        FindPayment(state_, terminal_, request_.Text(u"AuthorizationCode").toStdString(),
                    request_.Text(u"ReferenceNumber").toStdString());
    if (!payment) return Refused(terminal_, u"ОТКАЗ: ОПЕРАЦИЯ НЕ НАЙДЕНА"_s);
    const std::optional<int64_t> original = AmountOf(request_, u"AdditionalAmount");
    // AdditionalAmount must repeat the full amount of the payment, while `amount` may be a part of
    // it. A missing or malformed value is an empty optional, which is unequal to any number and so
    // is refused too.
    if (original != (*payment)["amount"].get<int64_t>())
      return Refused(terminal_, u"ОТКАЗ: НЕВЕРНАЯ СУММА ОПЕРАЦИИ"_s);
    return Return(kCancellation, *payment, pan, amount);
  }

  Answer Refund(const std::string& pan, int64_t amount) {
    const std::string auth_code = request_.Text(u"AuthorizationCode").toStdString();
    const std::string rrn = request_.Text(u"ReferenceNumber").toStdString();
    if (const std::optional<Json> payment = FindPayment(state_, terminal_, auth_code, rrn))
      return Return(kRefund, *payment, pan, amount);
    // The payment is not in the open batch, for example because the day was closed since. The
    // refund is then approved without a limit and without "of_rrn", under the authorization code
    // the request gave.
    Refill(pan, amount);
    return Approve(kRefund, pan, amount, {{"auth_code", auth_code}});
  }

  Answer CloseDay() {
    Answer answer;
    // Totals and receipt are made before the batch number goes up and the transactions are
    // cleared, so that they describe the batch being closed. From then on Cancel no longer finds
    // its payments.
    const Totals totals = TotalsOf(state_, terminal_);
    answer.receipt = Receipt(
        TotalsText(state_, terminal_, u"СВЕРКА ИТОГОВ", false) + u"========\r\nИТОГИ СОВПАЛИ\r\n", {});
    terminal_["settlements"].push_back({{"batch", terminal_["batch"]},
                                        {"payments", totals.payments},
                                        {"paid", totals.paid},
                                        {"returns", totals.returns},
                                        {"returned", totals.returned}});
    terminal_["batch"] = terminal_["batch"].get<int>() + 1;
    state_.ClearTransactions(terminal_);
    return answer;
  }

  Answer Report(bool full) {
    Answer answer;
    answer.receipt =
        Receipt(TotalsText(state_, terminal_, full ? u"ПОЛНЫЙ ОТЧЁТ" : u"КРАТКИЙ ОТЧЁТ", full), {});
    return answer;
  }

  Answer ReceiptCopy() {
    // Only approved card operations store a receipt, so after a decline, a report or a day close
    // the copy is still that of the last approved one.
    if (!terminal_.contains("last_receipt")) return Refused(terminal_, u"НЕТ ЧЕКА ДЛЯ КОПИИ"_s);
    Answer answer;
    answer.receipt = QString::fromStdString(terminal_["last_receipt"].get<std::string>());
    return answer;
  }

 private:
  // The shared end of a cancellation and a linked refund. The card must be the one that paid, and
  // earlier returns reduce what is left: with 10000 paid and 3000 returned, 7000 passes and 7001
  // is refused.
  Answer Return(int op, const Json& payment, const std::string& pan, int64_t amount) {
    if (pan != payment["pan"]) return Refused(terminal_, u"ОТКАЗ: ДРУГАЯ КАРТА"_s);
    const int64_t left = payment["amount"].get<int64_t>() - payment["returned"].get<int64_t>();
    if (amount > left) return Refused(terminal_, u"ОТКАЗ: СУММА БОЛЬШЕ ОСТАТКА"_s);
    Refill(pan, amount);
    // "of_rrn" ties the return to its payment; without it FindPayment would not count the amount,
    // and the same money could be returned twice.
    return Approve(op, pan, amount, {{"auth_code", payment["auth_code"]}, {"of_rrn", payment["rrn"]}});
  }

  void Refill(const std::string& pan, int64_t amount) {
    // A card without a limit keeps its negative balance, since adding to it would turn it into a
    // limited one. Unknown cards are skipped.
    if (Json* card = state_.Card(pan); card && (*card)["balance"].get<int64_t>() >= 0) {
      (*card)["balance"] = (*card)["balance"].get<int64_t>() + amount;
    }
  }

  // Expects "auth_code" in `transaction`, and adds the fields common to all operations. Callers
  // must have done their checks and changed the balance before, as nothing is refused from here
  // on.
  Answer Approve(int op, const std::string& pan, int64_t amount, Json transaction) {
    Answer answer{.auth_code = transaction["auth_code"], .rrn = Digits(state_.NextNumber(), 12), .pan = pan};
    transaction.update({{"op", op},
                        {"amount", amount},
                        {"rrn", answer.rrn},
                        {"pan", pan},
                        {"trx_id", request_.Integer(u"TerminalTrxID")}});
    answer.receipt = CardReceipt(terminal_, op, amount, answer, TrackOf(request_, state_));
    // Stored even when a fault later keeps the receipt out of the response, so the register can
    // ask for a copy once the fault is lifted.
    terminal_["last_receipt"] = answer.receipt.toStdString();
    state_.AddTransaction(terminal_, std::move(transaction));
    return answer;
  }

  TerminalState& state_;
  Json& terminal_;
  const Packet& request_;
};

}  // namespace

const MemberTable<Link>& Link::Members() {
  using Row = Member<Link>;
  static const MemberTable<Link> table{
      Row::Method(1, u"InitResources", u"", &Link::InitResources),
      Row::Method(2, u"SetPortSettings", u"", &Link::SetPortSettings),
      Row::Method(3, u"Exchange", u"", &Link::Exchange),
      Row::Method(4, u"FreeResources", u"", &Link::FreeResources),
      Row::ReadOnly(5, u"ErrorCode", u"", &Link::error_code_),
      Row::ReadOnly(6, u"ErrorDescription", u"", &Link::error_description_),
  };
  return table;
}

// Records the outcome of each call, success included: code 0 with an empty description wipes the
// error of the call before.
int32_t Link::Fail(int32_t code, QString description) {
  error_code_ = code;
  error_description_ = std::move(description);
  return code;
}

int32_t Link::InitResources() {
  if (open_) return Fail(7, u"Ресурсы уже открыты"_s);
  open_ = true;
  return Fail(0, {});
}

int32_t Link::SetPortSettings(int64_t port, int64_t baud_rate, int64_t byte_size, int64_t parity,
                              int64_t stop_bits, int64_t flow) {
  // The settings are checked but not kept, and Exchange does not ask whether they were set.
  if (!open_) return Fail(1, u"Ресурсы не инициализированы"_s);
  static constexpr std::array kRates = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                        19200, 38400, 56000, 57600, 115200, 128000, 256000};
  const bool valid = port >= 1 && port <= 256 && std::ranges::find(kRates, baud_rate) != kRates.end() &&
                     byte_size >= 4 && byte_size <= 8 && parity >= 0 && parity <= 4 && stop_bits >= 0 &&
                     stop_bits <= 2 && flow >= 0 && flow <= 2;
  return valid ? Fail(0, {}) : Fail(6, u"Неверные параметры порта"_s);
}

int32_t Link::FreeResources() {
  if (!open_) return Fail(1, u"Ресурсы не инициализированы"_s);
  open_ = false;
  return Fail(0, {});
}

int32_t Link::Exchange(Variant& request_value, Variant& response_value, int32_t timeout_ms) {
  if (!open_) return Fail(1, u"Ресурсы не инициализированы"_s);
  const auto request = request_value.As<Packet>();
  const auto response = response_value.As<Packet>();
  // The two packets must be distinct, because clearing the response would otherwise wipe the
  // request before it is read.
  if (!request || !response || request == response) return Fail(2, u"Неверные пакеты обмена"_s);
  // Cleared before the remaining checks, so that a failed exchange leaves no fields of an earlier
  // answer behind.
  response->Clear();
  if (timeout_ms <= 0) return Fail(2, u"Неверный таймаут"_s);

  TerminalState state = TerminalState::Load();
  Json* terminal = state.Terminal(request->Text(u"TerminalID"));
  if (!terminal) return Fail(5, u"Терминал не найден: " + request->Text(u"TerminalID"));
  // An unreachable terminal does nothing at all, so this comes before the operation is looked at.
  if (const std::string fault = terminal->value("fault", ""); fault == "offline") {
    return Fail(3, u"Нет связи с терминалом"_s);
  }
  const QString currency = request->Text(u"CurrencyCode");
  if (currency != u"643" && currency != u"810") return Fail(2, u"Неверный код валюты: " + currency);

  Terminal device(state, *terminal, *request);
  Answer answer;
  const int32_t op = request->Integer(u"OperationCode");
  // Comes before the operation code is examined, so the terminal declines even an operation it
  // does not know.
  if (const std::string fault = terminal->value("fault", ""); fault == "refuse") {
    answer = Refused(*terminal, u"ТЕРМИНАЛ НЕ ГОТОВ"_s);
  } else if (op == kPayment || op == kCancellation || op == kRefund) {
    const std::optional<int64_t> amount = AmountOf(*request, u"Amount");
    if (!amount) return Fail(2, u"Неверная сумма"_s);
    // With entry on the terminal the track comes from the stand's own state, so a track in the
    // request contradicts the mode.
    if (request->Integer(u"CardEntryMode") == 3 && request->Has(u"TRACK2")) {
      return Fail(2, u"Данные карты переданы, хотя карта вводится на терминале"_s);
    }
    const std::string pan = CardOf(*request, state);
    if (pan.empty()) {
      // The first payment by a chip card fails with code 4 and Status -1, and the repeated request
      // goes through. The flag belongs to the Link, not to the card. The return skips the save,
      // but nothing in the state has changed yet.
      answer = Refused(*terminal, u"КАРТА НЕ ПРОЧИТАНА"_s);
    } else if (const Json* card = state.Card(pan);
               op == kPayment && card && card->value("chip", false) && !chip_card_taken_out_) {
      chip_card_taken_out_ = true;
      response->Put(u"Status", -1);
      return Fail(4, u"Карта в пин-паде"_s);
    } else if (op == kPayment) {
      answer = device.Pay(pan, *amount);
    } else if (op == kCancellation) {
      answer = device.Cancel(pan, *amount);
    } else {
      answer = device.Refund(pan, *amount);
    }
  } else if (op == kCloseDay) {
    // Only the length is checked, not whether the text is a valid time.
    if (request->Text(u"TerminalDateTime").size() != 14) return Fail(2, u"Неверное время терминала"_s);
    answer = device.CloseDay();
  } else if (op == kServiceRequest && request->Has(u"CommandMode2")) {
    const int32_t mode = request->Integer(u"CommandMode2");
    // CommandMode must be absent for the reports, 20 short and 21 full, but present and equal to 1
    // for the receipt copy, 22.
    if ((mode == 20 || mode == 21) && !request->Has(u"CommandMode")) {
      answer = device.Report(mode == 21);
    } else if (mode == 22 && request->Has(u"CommandMode") && request->Integer(u"CommandMode") == 1) {
      answer = device.ReceiptCopy();
    } else {
      return Fail(2, u"Неизвестная команда"_s);
    }
  } else {
    return Fail(2, u"Неизвестная операция"_s);
  }
  // Reached by approvals and declines alike. It comes before the receipt faults, so an operation
  // whose receipt is lost or broken has still taken place and counts in the batch.
  state.Save();

  response->Put(u"Status", answer.status);
  if (!answer.text_response.isEmpty()) response->Put(u"TextResponse", answer.text_response);
  if (const std::string fault = terminal->value("fault", ""); fault == "broken_receipt") {
    // An empty array stands where text is expected. This fault puts it there even if the answer
    // has no receipt.
    response->Put(u"ReceiptText", Variant(VariantArray{}));
  } else if (!answer.receipt.isEmpty() && fault != "no_receipt") {
    response->Put(u"ReceiptText", answer.receipt);
  }
  // Codes and card number are given for approved card operations only; the other operations leave
  // them empty in the answer.
  if (answer.status == 1 && op != kCloseDay && op != kServiceRequest) {
    response->Put(u"AuthorizationCode", QString::fromStdString(answer.auth_code));
    response->Put(u"ReferenceNumber", QString::fromStdString(answer.rrn));
    response->Put(u"PAN", QString::fromStdString(answer.pan));
  }
  return Fail(0, {});
}

}  // namespace tillon::stand
