// Ringing up a check as a careful configuration does: its faults armed on the stands, the card
// paid, the receipt registered and, when the driver says no, looked for in the drive, the check
// rung again or given up, and the journal's lines written.
#include "day/testing/shop_day.h"

#include <QRegularExpression>

#include "day/testing/shop_terms.h"
#include "platform/core/date_time.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"

namespace tillon::day {
namespace {

std::string Xml(const QString& text) {
  QString escaped = text;
  // The ampersand goes first: replaced last, it would escape again the ampersands that the other
  // three replacements bring in.
  escaped.replace(u'&', u"&amp;"_s)
      .replace(u'<', u"&lt;"_s)
      .replace(u'>', u"&gt;"_s)
      .replace(u'"', u"&quot;"_s);
  return escaped.toStdString();
}

QString Attribute(const QString& xml, QStringView name) {
  // The word boundary keeps a name from matching as the tail of a longer one. Without a match the
  // result is empty, which the callers' toUInt turns into 0. Entities in the value stay as
  // written.
  const QRegularExpression pattern(u"\\b"_s + name + u"=\"([^\"]*)\""_s);
  return pattern.match(xml).captured(1);
}

bool PlannedReturn(const PlannedCheck& check) { return check.kind == CheckKind::kReturn; }

}  // namespace

// Asks for one line of JSON. ArmPinpad uses the same exchange as a barrier, dropping the state and
// keeping only the wait.
Json ShopDay::PinpadState() {
  pinpad_.Process().Write("state\n");
  const std::optional<QByteArray> line =
      pinpad_.Process().ReadLine(Deadline::After(std::chrono::seconds(30)));
  if (!line) throw Error(u"the pin pad tells no state"_s);
  return Json::parse(line->toStdString());
}

// Sets up the check's one fault before its first attempt. Each stand is reached its own way: the
// register by control text or directly, the bank through the desk object, the pin pad and the
// cloud through their processes' input.
void ShopDay::ArmFault(const PlannedCheck& check) {
  switch (check.fault) {
    case Fault::kNone:
    // Nothing to arm: the refusal belongs to the card, which the constructor registered with the
    // bank as declined. The fault is still counted below.
    case Fault::kBankDecline: break;
    case Fault::kLinkLost:
      register_.Control(u"fault answer hangup skip="_s + QString::number(check.fault_point));
      break;
    case Fault::kLineNoise:
      // The damaged byte is one of the first five, and the mask is two hex digits: point 7 with
      // error 8 gives skip=7 byte=2 mask=08.
      register_.Control(u"fault answer damage skip=%1 byte=%2 mask=%3"_s.arg(check.fault_point)
                            .arg(check.fault_point % 5)
                            .arg(check.fault_error, 2, 16, QChar(u'0')));
      break;
    case Fault::kRegisterError:
      register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
        device.FailNext(check.fault_command, check.fault_error, check.fault_point);
      });
      break;
    case Fault::kRegisterRestart:
      register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
        // Takes the same three values as a refusal, but the command has been done by then. A
        // receipt may therefore exist although the driver reports failure, which RegisterReceipt
        // finds out from the drive.
        device.FailAfter(check.fault_command, check.fault_error, check.fault_point);
      });
      break;
    case Fault::kBankOffline: host_->Call("desk", "SetFault", {kTerminal, "offline"}); break;
    case Fault::kBankSlipLost:
      // The point serves as a switch here: 0 leaves the slip out, any other value spoils it.
      host_->Call("desk", "SetFault", {kTerminal, check.fault_point == 0 ? "no_receipt" : "broken_receipt"});
      break;
    case Fault::kPadDecline: ArmPinpad("decline 4097"); break;
    case Fault::kPadLinkLost:
      // The error field only chooses the command word here, and the point says which request is
      // hit: error 0 with point 2 sends "cut 2".
      ArmPinpad((check.fault_error == 0 ? "cut " : "cutanswer ") + QByteArray::number(check.fault_point));
      break;
    case Fault::kPadSlipLost: ArmPinpad("noslip"); break;
    case Fault::kCloudAnswerLost: ArmCloud(1); break;
  }
  // Counts faults armed, whether or not the check goes on to reach them.
  if (check.fault != Fault::kNone) ++counts_.faults;
}

void ShopDay::DisarmBank() { host_->Call("desk", "SetFault", {kTerminal, ""}); }

// Sets how many answers the service is to lose; Ring passes 0 to take back what is left.
void ShopDay::ArmCloud(int lost_answers) {
  cloud_.Process().Write("lose " + QByteArray::number(lost_answers) + "\n");
  // A time-out gives an empty optional, which also differs from "ok", so silence and a wrong
  // answer both throw.
  if (cloud_.Process().ReadLine(Deadline::After(std::chrono::seconds(30))) != "ok")
    throw Error(u"the cloud service takes no fault"_s);
}

void ShopDay::ArmPinpad(const QByteArray& fault) {
  pinpad_.Process().Write(fault + "\n");
  PinpadState();  // answered once the pin pad has taken the fault
}

// One operation at the bank, its direction given by the sign of `amount`: positive charges the
// card, negative gives money back. The codes name the earlier operation that is being returned or
// undone, and are left empty for a new one.
ShopDay::Payment ShopDay::PayByCard(int64_t amount, const QString& track, int check_number,
                                    const QString& auth_code, const QString& rrn) {
  // The same object serves the whole day, so every property is written each time, the empty codes
  // too; otherwise the previous customer's values could go into this payment.
  host_->Set("pos", "Amount", amount);
  host_->Set("pos", "CardNumber", track.toStdString());
  host_->Set("pos", "CheckNumber", check_number);
  host_->Set("pos", "AuthCode", auth_code.toStdString());
  host_->Set("pos", "RRN", rrn.toStdString());
  Payment payment;
  payment.paid = host_->Call("pos", "Pay") == 1;
  // Codes are read only after a success. After a refusal the payment carries none.
  if (payment.paid) {
    payment.auth_code = QString::fromStdString(host_->Get("pos", "AuthCode").get<std::string>());
    payment.rrn = QString::fromStdString(host_->Get("pos", "RRN").get<std::string>());
  }
  return payment;
}

// Builds the receipt's XML from the lines and from the money as this attempt has split it. Returns
// hold cash and card as negative sums, while the package takes them unsigned beside its operation
// type.
QString ShopDay::Package(const PlannedCheck& check, bool is_return, const RungCheck& money) const {
  std::string xml =
      "<CheckPackage><Parameters CashierName=\"Иванова\" CashierINN=\"770000000001\" OperationType=\"";
  xml += is_return ? "2" : "1";
  xml += "\" TaxationSystem=\"0\"/><Positions>";
  // Only the advance itself is sent as 1. Its settlement goes as 4 like an ordinary sale, with the
  // advance in the PrePayment sum.
  const char* method = check.kind == CheckKind::kPrepayment ? "1" : "4";
  for (const Line& line : check.lines) {
    // Ring leaves struck out lines out of the total too, so positions and payments add up alike.
    if (line.struck_out) continue;
    xml += "<FiscalString Name=\"" + Xml(line.name) + "\" Quantity=\"" + std::to_string(line.quantity) +
           "\" PriceWithDiscount=\"" + Rubles(line.price).toStdString() + "\" AmountWithDiscount=\"" +
           Rubles(line.Amount()).toStdString() + "\" DiscountAmount=\"0\" VATRate=\"none\" PaymentMethod=\"" +
           method + "\" CalculationSubject=\"1\"";
    // Base64 carries every byte of the code through an XML attribute, control characters included.
    // The code must be Latin-1, one byte to a character.
    if (!line.marking_code.isEmpty())
      xml += " MarkingCode=\"" + line.marking_code.toLatin1().toBase64().toStdString() + "\"";
    xml += "/>";
  }
  // A customer who pays all in cash hands over round notes and takes the change.
  int64_t tendered = std::abs(money.cash);
  // Rounds up to whole hundreds of roubles: 123450 kopecks become 130000, and 120000 stay as they
  // are. Only the package has the rounded sum; `money.cash`, which the journal writes, stays
  // exact.
  if (!is_return && money.card == 0 && money.prepaid == 0 && !money.in_cloud)
    tendered = (tendered + 9999) / 10000 * 10000;
  xml += "</Positions><Payments Cash=\"" + Rubles(tendered).toStdString() + "\" ElectronicPayment=\"" +
         Rubles(std::abs(money.card)).toStdString() + "\" PrePayment=\"" +
         Rubles(money.prepaid).toStdString() + "\" PostPayment=\"0\" Barter=\"0\"/></CheckPackage>";
  return QString::fromStdString(xml);
}

// Takes each marked line through request, result and confirmation, in that order, before any
// receipt is sent. A first failure ends it with false, and Ring then treats the attempt as
// refused. A check without marked lines passes at once.
bool ShopDay::CheckMarkingCodes(const PlannedCheck& check) {
  for (const Line& line : check.lines) {
    if (line.marking_code.isEmpty() || line.struck_out) continue;
    const std::string guid = "{" + std::to_string(check.index) + "}";
    const std::string request = "<RequestKM GUID=\"" + guid + "\" MarkingCode=\"" +
                                line.marking_code.toLatin1().toBase64().toStdString() +
                                "\" PlannedStatus=\"" + (PlannedReturn(check) ? "3" : "1") + "\"/>";
    if (host_->Send({{"call", "ЗапросКМ"}, {"on", Kkt()}, {"args", {device_, request, ""}}})
            .value("value", Json()) != true)
      return false;
    if (host_->Send({{"call", "ПолучитьРезультатыЗапросаКМ"}, {"on", Kkt()}, {"args", {device_, "", 0}}})
            .value("value", Json()) != true)
      return false;
    if (host_->Call(Kkt(), "ПодтвердитьКМ", {device_, guid, 0}) != true) return false;
  }
  return true;
}

// Gives the number of the last document in the drive, asking up to five times. When no status
// comes it throws, because without the number nobody can tell whether a receipt was made.
uint32_t ShopDay::LastDocument() {
  // The link may still be down for a moment after a fault: the cashier asks again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const Json status =
        host_->Send({{"call", "ПолучитьТекущееСостояние"}, {"on", Kkt()}, {"args", {device_, kCashier, ""}}});
    if (status.value("value", Json()) == true)
      return Attribute(QString::fromStdString(status["args"][2].get<std::string>()), u"CheckNumber").toUInt();
  }
  throw Error(u"the register gives no status"_s);
}

// Registers the receipt at the current desk and fills in its number. A failure reported by the
// driver is not taken as final, since the register may have closed the receipt before the link or
// the answer was lost.
ShopDay::Told ShopDay::RegisterReceipt(const QString& package, RungCheck& rung) {
  const Json answer = host_->Send(
      {{"call", "СформироватьЧек"}, {"on", Kkt()}, {"args", {device_, false, package.toStdString(), ""}}});
  if (answer.value("value", Json()) == true) {
    const QString output = QString::fromStdString(answer["args"][3].get<std::string>());
    rung.document = Attribute(output, u"CheckNumber").toUInt();
    rung.fiscal_sign = Attribute(output, u"FiscalSign");
    // The mark against which the next failed receipt is judged; Open sets the first one.
    last_document_ = rung.document;
    return Told::kDone;
  }
  // Refused, or not known: the drive's last document tells whether the receipt was made.
  const uint32_t last = LastDocument();
  // With 41 as the last known document, 42 in the drive means that this receipt was made, and 41
  // that it was not. If the mark lagged behind, an earlier document would pass for this receipt,
  // and a refused check would be journalled.
  const bool made = last > last_document_;
  last_document_ = last;
  if (!made) return Told::kRefused;
  // Only the number is recovered; the fiscal sign stays empty, and so it goes into the journal.
  rung.document = last;
  return Told::kRecovered;
}

// There is no drive to ask here, so every failure is a refusal and nothing is recovered.
// last_document_ is left alone, because cloud receipts do not enter the register's drive.
ShopDay::Told ShopDay::RegisterInCloud(const QString& package, RungCheck& rung) {
  const Json answer = host_->Send({{"call", "СформироватьЧек"},
                                   {"on", cloud_desk_},
                                   {"args", {cloud_device_, false, package.toStdString(), ""}}});
  if (answer.value("value", Json()) != true) return Told::kRefused;
  const QString output = QString::fromStdString(answer["args"][3].get<std::string>());
  rung.document = Attribute(output, u"CheckNumber").toUInt();
  rung.fiscal_sign = Attribute(output, u"FiscalSign");
  return Told::kDone;
}

// Writes the check as the till's transactions: goods first, then each payment that is not zero,
// then the closing line. Ring calls it only once the receipt is known to exist, so `rung.document`
// is set.
void ShopDay::Journal(const PlannedCheck& check, const RungCheck& rung) {
  const auto write = [&](int type, const QString& goods, int section, int64_t price, int quantity,
                         int64_t sum) {
    // The day's customers come every three seconds from eight o'clock: ten thousand fit in one day.
    const int second = 8 * 3600 + check.index * 3;
    // Check 1250 falls at second 32550 of the day, which is 09:02:30. All lines of one check share
    // that moment.
    const DateTime moment = DateTime::Make(2026, 12, 29, second / 3600, second / 60 % 60, second % 60);
    // The key list and the values after it match by position, nine of each; quantity and sum are
    // added by name below. Each call puts a new structure under the same name.
    host_->Send({{"on", "1c"},
                 {"call", "NewObject"},
                 {"args",
                  {"Структура",
                   "код,дататранзакции,типтранзакции,номерпос,номерчека,кодкассира,кодтовара,секция,цена",
                   ++journal_code_,
                   {{"date", moment.Format(u"yyyy-mm-ddThh:nn:ss").toStdString()}},
                   type,
                   rung.in_cloud ? kCloudDesk : kRegisterDesk,
                   rung.document,
                   7,
                   goods.toStdString(),
                   section,
                   {{"currency", Rubles(price).toStdString()}}}},
                 {"as", "transaction"}});
    host_->Call("transaction", "Вставить", {"количество", quantity});
    host_->Call("transaction", "Вставить", {"сумма", {{"currency", Rubles(sum).toStdString()}}});
    host_->Call("till", "добавитьтранзакциювжурнал", {{{"object", "transaction"}}});
  };
  for (const Line& line : check.lines) {
    const int type = rung.is_return ? kReturnLine : kSaleLine;
    write(type, line.name, 1, line.price, line.quantity, line.Amount());
    // A struck out line leaves two entries of the same amount, the sale and its storno, although
    // the receipt and the total know nothing of it.
    if (line.struck_out) write(kStornoLine, line.name, 1, line.price, line.quantity, line.Amount());
  }
  // In a payment line the section field holds the kind of payment, and the goods field the bank's
  // reference if there is one. Returned money is already negative here, unlike the total, which
  // gets its sign in the closing line.
  if (rung.cash != 0) write(kPayment, {}, kCashPaid, 0, 1, rung.cash);
  if (rung.card != 0) write(kPayment, rung.rrn, rung.by_pinpad ? kPinpadPaid : kCardPaid, 0, 1, rung.card);
  if (rung.prepaid != 0) write(kPayment, {}, kPrepaid, 0, 1, rung.prepaid);
  write(kClosed, rung.fiscal_sign, 0, 0, 1, rung.is_return ? -rung.total : rung.total);
}

// Takes one customer from the scale's prices to a journalled check, or counts it as not made or
// abandoned. Checks must come in the order of the day, because returns and settlements look up
// what earlier ones left in `rung_` and `prepayments_`.
void ShopDay::Ring(const PlannedCheck& check) {
  // What the operator's server has told so far, taken as it comes: its output would otherwise fill
  // the pipe in a long day and hold the server up.
  TakeOperatorLines(Deadline::After(std::chrono::milliseconds(0)));
  // The deli counter's new prices go to its scale, and an upload that failed is made again.
  if (check.new_prices) ++prices_;
  if (check.new_prices || scale_behind_) UploadScale(check.scale_unreachable);

  const bool is_return = PlannedReturn(check);
  const RungCheck* partner = nullptr;
  if (check.of_check >= 0) {
    const auto found = rung_.find(check.of_check);
    // An earlier check that was abandoned or not made has no entry in `rung_`. A settlement also
    // needs its advance still open.
    if (found == rung_.end() ||
        (check.kind == CheckKind::kSettlement && !prepayments_.contains(check.of_check))) {
      ++counts_.not_made;
      return;
    }
    partner = &found->second;
  }
  // What holds for both attempts. The split between cash and card is worked out anew in each.
  RungCheck planned;
  planned.index = check.index;
  planned.is_return = is_return;
  for (const Line& line : check.lines) {
    if (!line.struck_out) planned.total += line.Amount();
  }
  if (check.kind == CheckKind::kSettlement) planned.prepaid = prepayments_[check.of_check];
  // The pin pad's plug-in takes the card part of sales only: what a sale paid on it comes back in
  // cash.
  int64_t card = !is_return ? check.card : partner->by_pinpad ? 0 : -partner->card;
  const QString& track = check.card_number;
  const bool by_pinpad = check.kind == CheckKind::kPinpad;
  // A web order comes back where it was fiscalised.
  const bool in_cloud = is_return ? partner->in_cloud : check.kind == CheckKind::kCloud;
  planned.in_cloud = in_cloud;
  // Changing desks disconnects one and connects the other to the same register. This comes before
  // the fault is armed, or that traffic could use the fault up before the check begins.
  if (!in_cloud) Use(by_pinpad ? Desk::kPinpad : Desk::kBank);

  ArmFault(check);
  // A fault that the check never reached is not left for the next customer.
  const ScopeGuard disarm([&] {
    // The guard also runs while an exception unwinds, where a second one would end the program, so
    // its own errors become problems of the day. Bank faults are cleared in the loop instead.
    try {
      if (check.fault == Fault::kPadDecline || check.fault == Fault::kPadLinkLost ||
          check.fault == Fault::kPadSlipLost)
        ArmPinpad("clear");
      if (check.fault == Fault::kCloudAnswerLost) ArmCloud(0);
    } catch (const std::exception& error) {
      problems_ << u"check %1: a stand takes no fault: %2"_s.arg(check.index).arg(ErrorText(error));
    }
  });
  // The fault is armed once for both attempts. Each starts from a clean copy of `planned`, so
  // nothing of a failed payment is carried over; only `card` lives on between them.
  for (int attempt = 0; attempt < 2; ++attempt) {
    RungCheck rung = planned;
    Payment payment;
    if (card != 0 && by_pinpad) {
      // The driver's plug-in charges the card as the receipt closes, and gives it back when the
      // receipt is cancelled instead.
      rung.card = card;
      rung.by_pinpad = true;
    } else if (card != 0) {
      // A refund names the sale's own operation by its codes, a sale names none.
      payment = is_return ? PayByCard(card, track, check.index, partner->auth_code, partner->rrn)
                          : PayByCard(card, track, check.index);
      if (payment.paid) {
        rung.card = card;
        rung.rrn = payment.rrn;
        rung.auth_code = payment.auth_code;
      } else {
        // `rung.card` stays 0, so the whole sum falls to cash below. `card` keeps its value, and a
        // second attempt offers the card again.
        ++counts_.paid_in_cash_instead;
      }
      // Cleared before the receipt, so that undoing the payment or paying again does not meet the
      // same fault.
      DisarmBank();
    }
    // A total of 150000 with 100000 by card leaves 50000 in cash, written as -50000 for a return.
    // The total itself is positive in both cases.
    const int64_t in_cash = rung.total - std::abs(rung.card) - rung.prepaid;
    rung.cash = is_return ? -in_cash : in_cash;
    Told told = Told::kRefused;
    if (in_cloud) {
      told = RegisterInCloud(Package(check, is_return, rung), rung);
    } else if (CheckMarkingCodes(check)) {
      told = RegisterReceipt(Package(check, is_return, rung), rung);
    }
    if (told != Told::kRefused) {
      if (told == Told::kRecovered) ++counts_.recovered;
      Journal(check, rung);
      // From here on a later return or settlement can find this check. The advance is opened and
      // closed only after a receipt exists, so a failed settlement leaves it open.
      rung_[check.index] = rung;
      if (check.kind == CheckKind::kPrepayment) prepayments_[check.index] = rung.total;
      if (check.kind == CheckKind::kSettlement) prepayments_.erase(check.of_check);
      ++counts_.rung;
      return;
    }
    // The pin pad declined: the customer pays cash.
    if (by_pinpad && card != 0 && check.fault == Fault::kPadDecline && attempt == 0) {
      card = 0;
      ++counts_.paid_in_cash_instead;
    }
    // No receipt: what the card paid goes back before the customer tries again or leaves.
    if (payment.paid) {
      // A sale is undone by a negative sum with its own codes; a refund is undone by a new charge
      // without codes.
      const Payment undone = is_return ? PayByCard(-card, track, check.index)
                                       : PayByCard(-card, track, check.index, payment.auth_code, payment.rrn);
      if (!undone.paid)
        problems_ << u"check %1: the card operation of a refused receipt was not undone"_s.arg(check.index);
    }
    if (attempt == 0) ++counts_.retried;
  }
  // Both attempts failed. The check gets no journal lines and no entry in `rung_`, so a later
  // return of it is counted as not made.
  ++counts_.abandoned;
}

}  // namespace tillon::day
