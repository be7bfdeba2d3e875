#include "payments/kit/terminal_receipt.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "payments/kit/card_data.h"
#include "payments/kit/slip_fitter.h"
#include "platform/core/code_page.h"

namespace tillon::terminals {
namespace {

constexpr int kFieldCount = 8;

// The receipt width, held at the widest tape.
int Tape(int width) { return std::min(width, payments::kWidestSlip); }

QByteArray Spaces(qsizetype count) { return QByteArray(std::max<qsizetype>(0, count), ' '); }

QByteArray WithoutSeparators(const QByteArray& field) {
  QByteArray text = field;
  return text.replace(';', ',');
}

char16_t CodeAt(const QByteArray& text, qsizetype at) { return static_cast<unsigned char>(text[at]); }
char16_t CodeAt(const QString& text, qsizetype at) { return text[at].unicode(); }

QByteArray MaskedTrack(const QByteArray& track) { return payments::MaskedCardData(QByteArrayView(track)); }
QString MaskedTrack(const QString& track) { return payments::MaskedCardData(QStringView(track)); }

// Where the track data whose number runs from `start` to `end` ends: a track 2 (the number, "=" or
// "D", then digits) at its last digit, a track 1 (the number, "^", the holder's name, "^", then the
// expiry, service code and issuer's data) at the first blank after its second "^"; either at its end
// sentinel "?" when it has one, and never past its line. Nothing when no separator follows the
// number: it is a card number alone.
template <class Text>
std::optional<qsizetype> TrackEnd(const Text& text, qsizetype end) {
  const auto at = [&](qsizetype i) { return i < text.size() ? CodeAt(text, i) : u'\n'; };
  const auto digit = [&](qsizetype i) { return at(i) >= u'0' && at(i) <= u'9'; };
  const auto line_end = [&](qsizetype i) { return at(i) == u'\n' || at(i) == u'\r'; };
  qsizetype i = end + 1;
  if (at(end) == u'=' || (at(end) == u'D' && digit(end + 1))) {
    while (digit(i)) ++i;
  } else if (at(end) == u'^') {
    while (!line_end(i) && at(i) != u'^' && at(i) != u'?') ++i;  // the holder's name may hold blanks
    while (!line_end(i) && at(i) != u' ' && at(i) != u'?') ++i;
  } else {
    return std::nullopt;
  }
  return at(i) == u'?' ? i + 1 : i;
}

// Card numbers are ASCII digits, so bytes and UTF-16 texts are masked alike. Track data is masked
// as MaskedCardData masks it, whole: the number's ends only, never the holder's name, the expiry or
// the service code.
template <class Text>
Text MaskedNumbers(Text masked) {
  constexpr size_t kShortest = 13, kLongest = 19, kKept = 4;
  const auto digit = [&](qsizetype at) {
    return at < masked.size() && masked[at] >= '0' && masked[at] <= '9';
  };
  const auto parting = [&](qsizetype at) {
    return at < masked.size() && (masked[at] == ' ' || masked[at] == '-');
  };
  // A number that the terminal masked itself ("*" for its digits) leads track data as well.
  const auto number = [&](qsizetype at) { return digit(at) || (at < masked.size() && masked[at] == '*'); };
  for (qsizetype start = 0; start < masked.size();) {
    if (!number(start)) {
      ++start;
      continue;
    }
    qsizetype run = start;
    while (number(run)) ++run;
    if (const size_t length = static_cast<size_t>(run - start);
        (start == 0 || !number(start - 1)) && length >= kShortest && length <= kLongest) {
      if (const std::optional<qsizetype> end = TrackEnd(masked, run)) {
        // Its start sentinel (";" of track 2, "%" of track 1) and track 1's format code go with it.
        qsizetype begin = start;
        const auto before = [&] { return begin > 0 ? CodeAt(masked, begin - 1) : u'\0'; };
        if (CodeAt(masked, run) == u'^' &&
            ((before() >= u'A' && before() <= u'Z') || (before() >= u'a' && before() <= u'z')))
          --begin;
        if (before() == u'%' || before() == u';') --begin;
        masked.replace(begin, *end - begin, MaskedTrack(masked.mid(begin, *end - begin)));
        start = *end;
        continue;
      }
    }
    if (!digit(start)) {
      ++start;
      continue;
    }
    std::vector<qsizetype> digits;
    qsizetype at = start;
    while (digit(at)) {
      digits.push_back(at++);
      if (parting(at) && digit(at + 1)) ++at;
    }
    if (digits.size() >= kShortest && digits.size() <= kLongest) {
      for (size_t i = 0; i + kKept < digits.size(); ++i) masked[digits[i]] = '*';
      // Track data whose number is printed in groups ("%B4276 3800 1234 2712^IVANOV/IVAN^2512101?")
      // is masked as the whole track is: its separator shows, nothing after it, nor its sentinels.
      if (const std::optional<qsizetype> end = TrackEnd(masked, at)) {
        for (qsizetype i = at + 1; i < *end; ++i) masked[i] = '*';
        qsizetype begin = start;
        const auto before = [&] { return begin > 0 ? CodeAt(masked, begin - 1) : u'\0'; };
        if (CodeAt(masked, at) == u'^' &&
            ((before() >= u'A' && before() <= u'Z') || (before() >= u'a' && before() <= u'z')))
          masked[--begin] = '*';
        if (before() == u'%' || before() == u';') masked[--begin] = '*';
        at = *end;
      }
    }
    start = at;
  }
  return masked;
}

}  // namespace

QByteArray Centred(QByteArrayView text, int width) {
  width = Tape(width);
  if (text.size() >= width) return text.toByteArray();
  const QByteArray padding = Spaces((width - text.size()) / 2);
  return padding + text.toByteArray() + padding;
}

QByteArray LeftAndRight(QByteArrayView left, QByteArrayView right, int width) {
  return left.toByteArray() + Spaces(Tape(width) - left.size() - right.size()) + right.toByteArray();
}

QByteArray Rule(int width) { return QByteArray(std::clamp(width, 0, payments::kWidestSlip), '_'); }

QByteArray Rubles(int64_t kopecks) {
  const bool negative = kopecks < 0;
  const uint64_t whole = negative ? 0 - static_cast<uint64_t>(kopecks) : static_cast<uint64_t>(kopecks);
  return (negative ? "-" : "") + QByteArray::number(whole / 100) + '.' +
         QByteArray::number(whole % 100).rightJustified(2, '0');
}

QByteArray MaskedCard(QByteArrayView card) {
  QByteArray masked = card.toByteArray();
  for (qsizetype i = 0; i + 4 < masked.size(); ++i) masked[i] = '*';
  return masked;
}

QByteArray MaskedCardNumbers(QByteArrayView text) { return MaskedNumbers(text.toByteArray()); }
QString MaskedCardNumbers(QStringView text) { return MaskedNumbers(text.toString()); }

QByteArray DateLine(QByteArrayView date, QByteArrayView time, int width) {
  return date.toByteArray() + Spaces(Tape(width) - 15) + time.toByteArray();
}

QByteArray HeadingWord(OperationKind kind) {
  switch (kind) {
    case OperationKind::kPurchase: return ToAnsi(u"ОПЛАТА");
    case OperationKind::kReversal: return ToAnsi(u"ОТМЕНА");
    case OperationKind::kRefund: return ToAnsi(u"ВОЗВРАТ");
  }
  return {};
}

QByteArray QuotedHeading(OperationKind kind) { return '"' + HeadingWord(kind) + '"'; }

QByteArray DayCloseRecordText(const DayCloseRecord& record) {
  return WithoutSeparators(record.rrn) + ';' + WithoutSeparators(record.date) + ';' +
         WithoutSeparators(record.heading) + ';' + WithoutSeparators(record.card) + ';' + record.bank_text +
         ';' + WithoutSeparators(record.terminal_id) + ';' + WithoutSeparators(record.auth_code) + ';' +
         QByteArray::number(record.amount);
}

std::vector<DayCloseRecord> ReadDayCloseList(QByteArrayView list) {
  std::vector<DayCloseRecord> records;
  // What follows the last end byte is a record that a kill cut short, whatever its fields say.
  QList<QByteArray> texts = list.first(list.lastIndexOf('\x01') + 1).toByteArray().split('\x01');
  texts.removeLast();
  for (QByteArrayView text : texts) {
    while (text.startsWith('\n') || text.startsWith('\r')) text = text.sliced(1);
    const QList<QByteArray> parts = text.toByteArray().split(';');
    if (parts.size() < kFieldCount) continue;
    DayCloseRecord record{.rrn = parts[0], .date = parts[1], .heading = parts[2], .card = parts[3]};
    const qsizetype last = parts.size() - 1;
    record.terminal_id = parts[last - 2];
    record.auth_code = parts[last - 1];
    record.amount = parts[last].trimmed().toLongLong();
    QList<QByteArray> middle = parts.mid(4, parts.size() - kFieldCount + 1);
    record.bank_text = middle.join(';');
    // The heading field alone says what the operation was: a word in a bank text says nothing.
    const QByteArray word = record.heading.trimmed().replace('"', "");
    bool known = false;
    for (const OperationKind kind :
         {OperationKind::kPurchase, OperationKind::kReversal, OperationKind::kRefund}) {
      if (word == HeadingWord(kind)) {
        record.kind = kind;
        known = true;
      }
    }
    if (known) records.push_back(std::move(record));
  }
  return records;
}

void AddToGroup(std::vector<DayCloseGroup>& groups, const QByteArray& name, OperationKind kind,
                int64_t amount) {
  auto group = std::ranges::find(groups, name, &DayCloseGroup::name);
  if (group == groups.end()) group = groups.insert(groups.end(), DayCloseGroup{.name = name});
  // The amounts are the bank's texts: a sum past 64 bits stops at the bound instead of overflowing.
  const auto add = [amount](int64_t& sum) {
    if (__builtin_add_overflow(sum, amount, &sum)) {
      sum = amount < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
  };
  switch (kind) {
    case OperationKind::kPurchase: add(group->purchases); break;
    case OperationKind::kReversal: add(group->reversals); break;
    case OperationKind::kRefund: add(group->refunds); break;
  }
}

QByteArray DayCloseTotals(const std::vector<DayCloseGroup>& groups) {
  QByteArray totals;
  for (const DayCloseGroup& group : groups) {
    totals += '\n' + group.name + '\n';
    totals += HeadingWord(OperationKind::kPurchase) + ": " + Rubles(group.purchases) + '\n';
    totals += HeadingWord(OperationKind::kReversal) + ": " + Rubles(group.reversals) + '\n';
    totals += HeadingWord(OperationKind::kRefund) + ": " + Rubles(group.refunds) + '\n';
  }
  return totals;
}

}  // namespace tillon::terminals
