// The books of the day read back and held against the journal that the cashier's component wrote:
// the register's totals, the drive's receipts, the operator's documents, the bank's batch, the pin
// pad's charges and the cloud's documents.
#include "day/testing/shop_day.h"

#include <QDir>

#include "day/testing/shop_terms.h"
#include "driver/plugins/pinpad_operation.h"
#include "platform/storage/files.h"

namespace tillon::day {
namespace {

// A top-level tag of a drive document, as a little-endian number.
int64_t TagValue(const QByteArray& tlv, uint16_t wanted) {
  // Each entry is a two-byte tag, a two-byte length and the value, low byte first throughout. The
  // bytes 07 04 02 00 10 27 read as tag 1031, length 2, value 0x2710 = 10000. A tail shorter than
  // the four header bytes ends the search.
  for (qsizetype at = 0; at + 4 <= tlv.size();) {
    const auto byte = [&](qsizetype i) { return static_cast<uint8_t>(tlv[i]); };
    const uint16_t tag = static_cast<uint16_t>(byte(at) | (byte(at + 1) << 8));
    const int length = byte(at + 2) | (byte(at + 3) << 8);
    if (tag == wanted) {
      int64_t value = 0;
      // Goes from the last byte to the first, because the highest byte stands last.
      for (int i = length - 1; i >= 0; --i) value = (value << 8) | byte(at + 4 + i);
      return value;
    }
    // Steps over the whole value, so a tag nested inside another one is not found.
    at += 4 + length;
  }
  // An absent tag reads as 0, just as JournalCheck::Paid does for a kind not used, so the two
  // compare equal when a check has no such payment.
  return 0;
}

// One check as the journal's lines give it.
struct JournalCheck {
  bool is_return = false;
  int64_t goods = 0;            // the lines, less those struck out
  std::map<int, int64_t> paid;  // by kind of payment
  // Looks the kind up without adding it, so that paid.contains still tells a missing payment line
  // from one of zero.
  int64_t Paid(int kind) const {
    const auto found = paid.find(kind);
    return found == paid.end() ? 0 : found->second;
  }
  int64_t closed = 0;  // the closing line's total
  // Comes from the closing line, and stays empty for a check that has none.
  QString fiscal_sign;
  // Comes from the card payment line; with several of them, the last one read stays.
  QString rrn;
};

// The journal's checks by their desk and document number.
using JournalKey = std::pair<int, uint32_t>;

// Groups the lines of all the folder's logs into checks, whichever file they stand in. Lines it
// cannot use go to `problems`, which the caller reports together with its own findings.
std::map<JournalKey, JournalCheck> ReadJournal(const QString& folder, QStringList& problems) {
  std::map<JournalKey, JournalCheck> checks;
  for (const QString& name : QDir(folder).entryList({u"*.log"_s}, QDir::Files, QDir::Name)) {
    for (const QString& line :
         QString::fromUtf8(ReadFile(folder + u'/' + name)).split(u"\r\n"_s, Qt::SkipEmptyParts)) {
      const QStringList fields = line.split(u';');
      if (fields.size() != 13) {
        problems << u"journal: a line of %1 fields: %2"_s.arg(fields.size()).arg(line);
        continue;
      }
      // The first line of a desk and document creates the check, even when its type proves unknown
      // below. Such a check still counts in the size comparison of CompareJournal.
      JournalCheck& check = checks[{fields[4].toInt(), fields[5].toUInt()}];
      const int type = fields[3].toInt();
      const int64_t sum = Kopecks(fields[11]);
      switch (type) {
        case kSaleLine: check.goods += sum; break;
        case kReturnLine:
          check.goods += sum;
          check.is_return = true;
          break;
        // A struck-out line stays in the journal and is taken off by its own storno line: sales of
        // 8999 and 4590 with a storno of 4590 leave goods of 8999.
        case kStornoLine: check.goods -= sum; break;
        case kPayment:
          check.paid[fields[8].toInt()] += sum;
          if (fields[8].toInt() == kCardPaid) check.rrn = fields[7];
          break;
        case kClosed:
          check.closed = sum;
          check.fiscal_sign = fields[7];
          break;
        default: problems << u"journal: a transaction of type %1"_s.arg(type);
      }
    }
  }
  return checks;
}

// The checks of one desk of the journal, by document number.
std::map<uint32_t, JournalCheck> DeskChecks(const std::map<JournalKey, JournalCheck>& journal, int desk) {
  // Dropping the desk from the key loses nothing, since a document number occurs only once within
  // one desk.
  std::map<uint32_t, JournalCheck> checks;
  for (const auto& [key, check] : journal) {
    if (key.first == desk) checks.emplace(key.second, check);
  }
  return checks;
}

}  // namespace

// Goes from the checks that the cashier rang to the journal, and compares the goods, the closing
// total, each kind of payment, the fiscal sign and the reference number.
QString ShopDay::CompareJournal() const {
  QStringList problems;
  const std::map<JournalKey, JournalCheck> journal = ReadJournal(journal_folder_, problems);
  // The loop below visits rung checks only, so a journal check that nobody rang shows up just in
  // this count.
  if (journal.size() != rung_.size())
    problems << u"journal: %1 checks, the cashier rang %2"_s.arg(journal.size()).arg(rung_.size());
  for (const auto& [index, rung] : rung_) {
    // The desk is part of the key because the cloud and the register may both use the same
    // document number.
    const auto found = journal.find({rung.in_cloud ? kCloudDesk : kRegisterDesk, rung.document});
    if (found == journal.end()) {
      problems << u"journal: no check of document %1 (check %2)"_s.arg(rung.document).arg(index);
      continue;
    }
    const JournalCheck& check = found->second;
    // The closing line of a return is negative while its goods are positive: a return of 4590 has
    // goods 4590 and closed -4590.
    const int64_t sign = rung.is_return ? -1 : 1;
    // Cash is tested twice: a cash line of zero has the right sum, yet the contains test still
    // reports it. Card money must stand under the kind it was paid by, and the other card kind
    // must sum to 0.
    if (check.is_return != rung.is_return || check.goods != rung.total || check.closed != sign * rung.total ||
        check.paid.contains(kCashPaid) != (rung.cash != 0) || check.Paid(kCashPaid) != rung.cash ||
        check.Paid(rung.by_pinpad ? kPinpadPaid : kCardPaid) != rung.card ||
        check.Paid(rung.by_pinpad ? kCardPaid : kPinpadPaid) != 0 || check.Paid(kPrepaid) != rung.prepaid ||
        check.fiscal_sign != rung.fiscal_sign || check.rrn != rung.rrn)
      problems
          << u"journal: document %1 (check %2) reads %3 %4 cash %5 card %6 prepaid %7, was %8 cash %9 card %10"_s
                 .arg(rung.document)
                 .arg(index)
                 .arg(check.is_return ? u"return"_s : u"sale"_s)
                 .arg(check.goods)
                 .arg(check.Paid(kCashPaid))
                 .arg(check.Paid(kCardPaid))
                 .arg(check.Paid(kPrepaid))
                 .arg(rung.total)
                 .arg(rung.cash)
                 .arg(rung.card);
  }
  return Differences(problems);
}

// Rebuilds the register's totals from the journal and holds them against before_z_. Only the
// register's desk is summed, as cloud checks do not pass through the register.
QString ShopDay::CompareRegister() {
  QStringList problems;
  const std::map<uint32_t, JournalCheck> journal =
      DeskChecks(ReadJournal(journal_folder_, problems), kRegisterDesk);
  RegisterTotals expected;
  // Sales and returns are summed apart, both as positive goods. Cash keeps its sign, so a refund
  // lowers it.
  for (const auto& [document, check] : journal) {
    (check.is_return ? expected.returns : expected.sales) += check.goods;
    expected.cash += check.Paid(kCashPaid);
  }
  expected.receipts = static_cast<int>(journal.size());
  const auto expect = [&](const char* what, int64_t seen, int64_t wanted) {
    if (seen != wanted)
      problems << u"register: %1 %2, the journal %3"_s.arg(QString::fromLatin1(what)).arg(seen).arg(wanted);
  };
  expect("sales", before_z_.sales, expected.sales);
  expect("returns", before_z_.returns, expected.returns);
  // The cash that was there at the opening is not in the journal. With 100000 at the start, 9000
  // taken and 4590 paid back, the register holds 104410 and both sides give 4410.
  expect("cash taken", before_z_.cash - opening_cash_, expected.cash);
  expect("receipts", before_z_.receipts, expected.receipts);
  return Differences(problems);
}

// Compares both ways: each receipt of the drive must have its check, then each check must have its
// receipt. The set `seen` carries the receipt numbers from the first pass to the second.
QString ShopDay::CompareDrive() {
  QStringList problems;
  const std::map<uint32_t, JournalCheck> journal =
      DeskChecks(ReadJournal(journal_folder_, problems), kRegisterDesk);
  register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
    std::set<uint32_t> seen;
    for (const auto& document : device.DriveDocuments()) {
      // The journal knows nothing of documents numbered up to first_document_ or of other types,
      // so they must not be looked up in it.
      if (document.number <= first_document_ || document.type != 3) continue;
      seen.insert(document.number);
      const auto found = journal.find(document.number);
      if (found == journal.end()) {
        problems << u"drive: receipt %1 of %2 is in no check of the journal"_s.arg(document.number)
                        .arg(document.sum);
        continue;
      }
      const JournalCheck& check = found->second;
      const int64_t cash = TagValue(document.tlv, 1031), card = TagValue(document.tlv, 1081),
                    prepaid = TagValue(document.tlv, 1215);
      // The drive gives one card amount, whether the bank or the pin pad took it, so the journal's
      // two kinds are added first.
      const int64_t card_paid = check.Paid(kCardPaid) + check.Paid(kPinpadPaid);
      // The drive's amounts carry no sign and the operation gives the direction, 2 for a return
      // and 1 for a sale; hence the absolute values of the journal's cash and card. The fiscal
      // sign is compared only when the journal has one.
      if (document.operation != (check.is_return ? 2 : 1) || document.sum != check.goods ||
          cash != std::abs(check.Paid(kCashPaid)) || card != std::abs(card_paid) ||
          prepaid != check.Paid(kPrepaid) ||
          (!check.fiscal_sign.isEmpty() && check.fiscal_sign != QString::number(document.sign)))
        problems
            << u"drive: receipt %1 is operation %2 of %3 cash %4 card %5 prepaid %6 sign %7; the journal has %8 "
               u"cash %9 card %10 prepaid %11 sign %12"_s.arg(document.number)
                   .arg(document.operation)
                   .arg(document.sum)
                   .arg(cash)
                   .arg(card)
                   .arg(prepaid)
                   .arg(document.sign)
                   .arg(check.goods)
                   .arg(check.Paid(kCashPaid))
                   .arg(card_paid)
                   .arg(check.Paid(kPrepaid))
                   .arg(check.fiscal_sign);
    }
    for (const auto& [document, check] : journal) {
      if (!seen.contains(document))
        problems << u"drive: no receipt %1 for the journal's check"_s.arg(document);
    }
  });
  return Differences(problems);
}

// Unlike CompareDrive, this looks at documents of every type, not receipts alone.
QString ShopDay::CompareOperator() {
  QStringList problems;
  register_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) {
    if (device.UnsentDocuments() != 0)
      problems << u"operator: %1 documents never left the drive"_s.arg(device.UnsentDocuments());
    for (const auto& document : device.DriveDocuments()) {
      if (document.number > first_document_ && !operator_documents_.contains(document.number))
        problems
            << u"operator: document %1 of type %2 never arrived"_s.arg(document.number).arg(document.type);
    }
    // The other direction: with the drive's documents numbered from 1 without gaps, a number above
    // their count is none of them. How often a document arrived makes no difference here.
    for (const auto& [number, times] : operator_documents_) {
      if (number > device.DriveDocuments().size())
        problems << u"operator: document %1 is not the drive's"_s.arg(number);
    }
  });
  return Differences(problems);
}

// Matches each card line with the bank by reference number, then the sums, then the settlement.
// Pin-pad payments are left to ComparePinpad.
QString ShopDay::CompareBank() {
  QStringList problems;
  const std::map<JournalKey, JournalCheck> journal = ReadJournal(journal_folder_, problems);
  std::map<std::string, int64_t> bank;  // the signed amount of each reference number
  int64_t paid = 0, returned = 0;
  for (const Json& terminal : bank_["terminals"]) {
    for (const Json& transaction : terminal["transactions"]) {
      const int64_t amount = transaction["amount"].get<int64_t>();
      const bool payment = transaction["op"] == 1;
      // The sign follows the journal, where a card refund is negative: 3000 returned is kept as
      // -3000. A reference number that comes twice keeps its last amount here, while both amounts
      // enter the sums.
      bank[transaction["rrn"].get<std::string>()] = payment ? amount : -amount;
      (payment ? paid : returned) += amount;
    }
  }
  int64_t card = 0;
  for (const auto& [document, check] : journal) {
    if (!check.paid.contains(kCardPaid)) continue;
    card += check.paid.at(kCardPaid);
    const auto found = bank.find(check.rrn.toStdString());
    if (found == bank.end() || found->second != check.paid.at(kCardPaid))
      problems << u"bank: the card line %1 of document %2 of desk %3 is %4 at the bank"_s
                      .arg(check.paid.at(kCardPaid))
                      .arg(document.second)
                      .arg(document.first)
                      .arg(found == bank.end() ? u"nothing"_s : QString::number(found->second));
  }
  // Catches what the loop over the checks cannot, a bank transaction that no check has. With 10000
  // paid and 3000 returned, the journal's cards must sum to 7000.
  if (paid - returned != card)
    problems << u"bank: %1 paid less %2 returned, the journal's cards %3"_s.arg(paid).arg(returned).arg(card);
  // The null test stands first, so the fields are read only when there is a settlement.
  if (settlement_.is_null() || settlement_["paid"].get<int64_t>() != paid ||
      settlement_["returned"].get<int64_t>() != returned)
    problems << u"bank: the settlement %1 differs from the batch"_s.arg(
        QString::fromStdString(settlement_.dump()));
  return Differences(problems);
}

QString ShopDay::CompareCloud() {
  QStringList problems;
  const std::map<uint32_t, JournalCheck> journal =
      DeskChecks(ReadJournal(journal_folder_, problems), kCloudDesk);
  // The service numbers the documents in the order it took them, from 1.
  uint32_t number = 1;
  // The first missing file ends the loop and leaves `number` one past the last document, which the
  // pass over the journal below relies on. After three documents it is 4, so a journal check
  // numbered 4 or more is reported.
  for (;; ++number) {
    const std::optional<QByteArray> body =
        TryReadFile(cloud_posts_ + u'/' + QString::number(number) + u".body"_s);
    if (!body) break;
    const Json content = Json::parse(body->toStdString())["content"];
    int64_t goods = 0;
    // Each position is rounded by itself, because a product of doubles can fall just short of the
    // whole number: 2 × 89.99 × 100 has to count as 17998.
    for (const Json& position : content["positions"])
      goods += std::llround(position["quantity"].get<double>() * position["price"].get<double>() * 100);
    std::map<int, int64_t> paid;
    for (const Json& payment : content["checkClose"]["payments"])
      paid[payment["type"].get<int>()] += std::llround(payment["amount"].get<double>() * 100);
    // The type is accepted both as text and as a number.
    const bool is_return = content["type"] == "2" || content["type"] == 2;
    const auto found = journal.find(number);
    if (found == journal.end()) {
      problems << u"cloud: document %1 of %2 is in no check of the journal"_s.arg(number).arg(goods);
      continue;
    }
    const JournalCheck& check = found->second;
    const int64_t sign = is_return ? -1 : 1;
    // The document's payments are positive on a return too, so `sign` brings them to the journal's
    // form. paid[1] and paid[2] give 0 for a kind the document lacks. The expected fiscal sign is
    // 1000000000 plus the number, so 1000000003 for document 3.
    if (check.is_return != is_return || check.goods != goods || sign * paid[1] != check.Paid(kCashPaid) ||
        sign * paid[2] != check.Paid(kCardPaid) || check.fiscal_sign != QString::number(1000000000 + number))
      problems
          << u"cloud: document %1 is %2 of %3 cash %4 card %5; the journal has %6 cash %7 card %8 sign %9"_s
                 .arg(number)
                 .arg(is_return ? u"a return"_s : u"a sale"_s)
                 .arg(goods)
                 .arg(paid[1])
                 .arg(paid[2])
                 .arg(check.goods)
                 .arg(check.Paid(kCashPaid))
                 .arg(check.Paid(kCardPaid))
                 .arg(check.fiscal_sign);
  }
  for (const auto& [document, check] : journal) {
    if (document >= number) problems << u"cloud: no document %1 for the journal's check"_s.arg(document);
  }
  return Differences(problems);
}

// Compares sums only: a pin-pad line is not matched with a single charge.
QString ShopDay::ComparePinpad() {
  QStringList problems;
  const std::map<JournalKey, JournalCheck> journal = ReadJournal(journal_folder_, problems);
  int64_t card = 0;
  // Refunds are negative in the journal, so this sum is already net, like charged less refunded.
  for (const auto& [document, check] : journal) card += check.Paid(kPinpadPaid);
  const Json state = PinpadState();
  const int64_t charged = state["charged"].get<int64_t>(), refunded = state["refunded"].get<int64_t>();
  if (charged - refunded != card)
    problems << u"pin pad: %1 charged less %2 refunded, the journal's pin-pad lines %3"_s.arg(charged)
                    .arg(refunded)
                    .arg(card);
  // An empty result is the good one: an operation still kept after the day means that the driver
  // did not finish with it.
  if (const std::optional<driver::TPinpadOperation> kept = driver::TPinpadOperation::Load())
    problems << u"pin pad: the driver still keeps an operation of %1 for receipt %2"_s
                    .arg(kept->sum.ToFixed(2, u'.'))
                    .arg(kept->receipt);
  return Differences(problems);
}

}  // namespace tillon::day
