/*
 * Draws a whole day of checks from one seed: the goods, the way of paying, the fault to meet, and
 * the earlier check that a return or settlement refers to. The choices come from one Dice in a
 * fixed order, so the same seed and count give the same plan, while one extra draw changes what
 * follows it. PlanDay runs the loop and keeps the lists of open sales and prepayments; the small
 * helpers make lines, codes and faults for it.
 */
#include "day/testing/day_plan.h"

#include <array>

namespace tillon::day {

using namespace Qt::StringLiterals;

uint64_t Dice::Next() {
  // SplitMix64: one multiply-xorshift round over a counter, the same everywhere.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  // The mixing works on the copy `z`; the state itself moves only by the constant step, and its
  // wrap past 64 bits is well defined for an unsigned number.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Both ends are included: Between(1, 3) adds a remainder of 0 to 2 to 1. `low` must not exceed
// `high`; with `high` one below `low` the divisor would be 0.
int64_t Dice::Between(int64_t low, int64_t high) {
  return low + static_cast<int64_t>(Next() % static_cast<uint64_t>(high - low + 1));
}

const std::vector<DayCard>& DayCards() {
  // The last card is set apart: PlanDay draws among the others and takes this one for a bank
  // decline. A new ordinary card therefore belongs before it.
  static const std::vector<DayCard> cards = {{u"5100200030004000"_s},
                                             {u"4000111122223333"_s},
                                             {u"2200333344445555"_s},
                                             {u"4276000011112222"_s, true}};
  return cards;
}

namespace {

struct Goods {
  const char16_t* name;
  int64_t price;
};

constexpr std::array<Goods, 10> kShelf = {{{u"Хлеб", 4590},
                                           {u"Молоко 3,2%", 8999},
                                           {u"Сыр \"Российский\"", 45000},
                                           {u"Кофе", 39900},
                                           {u"Яблоки", 13450},
                                           {u"Вода", 5500},
                                           {u"Шоколад", 12999},
                                           {u"Чай <зелёный>", 21000},
                                           {u"Масло & сливки", 18933},
                                           {u"Сахар", 7701}}};
constexpr std::array<Goods, 3> kMarkedShelf = {{{u"Обувь", 349900}, {u"Духи", 199000}, {u"Сигареты", 18900}}};

Line Shelf(Dice& dice) {
  const Goods& goods = kShelf[static_cast<size_t>(dice.Between(0, kShelf.size() - 1))];
  return {QString::fromUtf16(goods.name), goods.price, static_cast<int>(dice.Between(1, 3))};
}

// A code of the GS1 form the drive checks: GTIN, then a serial of the day that no other item has.
QString MarkingCode(int check, int line) {
  return u"010460000000000021"_s + QString::asprintf("D%05d%d", check, line);
}

QString Track(const DayCard& card) { return card.pan + u"=2712"_s; }

int64_t Total(const std::vector<Line>& lines) {
  int64_t total = 0;
  for (const Line& line : lines) {
    // Struck-out lines are left out, so the card share drawn from this total never exceeds what is
    // really to be paid.
    if (!line.struck_out) total += line.Amount();
  }
  return total;
}

void DrawPadFault(Dice& dice, PlannedCheck& check) {
  switch (dice.Between(0, 2)) {
    case 0: check.fault = Fault::kPadDecline; break;
    case 1:
      // A payment on the pin pad takes some twenty requests: the link drops at one of them, the
      // request lost (0) or done and its answer lost (1).
      check.fault = Fault::kPadLinkLost;
      check.fault_point = static_cast<int>(dice.Between(1, 24));
      check.fault_error = static_cast<uint8_t>(dice.Between(0, 1));
      break;
    default: check.fault = Fault::kPadSlipLost; break;
  }
}

void DrawFault(Dice& dice, PlannedCheck& check) {
  if (!dice.OneIn(10)) return;
  // A pin-pad check that does not get a pad fault goes on to the register's faults, since it too
  // is printed there.
  if (check.kind == CheckKind::kPinpad && dice.OneIn(2)) {
    DrawPadFault(dice, check);
    return;
  }
  // True only for cards that go through the bank; the pin pad has faults of its own.
  const bool pays_by_card = check.card > 0 && check.kind != CheckKind::kPinpad;
  if (check.kind == CheckKind::kCloud) {
    // The register takes no part in it.
    if (!pays_by_card || dice.OneIn(2)) {
      check.fault = Fault::kCloudAnswerLost;
      return;
    }
  }
  // Cases 0 to 3 are the register's faults and 4 to 6 the bank's. A cash check thus draws from 0
  // to 3, a card check from 0 to 6, and a cloud check paid by card from 4 to 6.
  switch (check.kind == CheckKind::kCloud ? dice.Between(4, 6) : dice.Between(0, pays_by_card ? 6 : 3)) {
    case 0:
      check.fault = Fault::kLinkLost;
      check.fault_point = static_cast<int>(dice.Between(0, 16));
      break;
    case 1: {
      // A line, a tag of the document, or the close refuses.
      static constexpr std::array<uint16_t, 3> kCommands = {0xFF46, 0xFF0C, 0xFF45};
      static constexpr std::array<uint8_t, 3> kErrors = {0x33, 0x45, 0x6B};
      check.fault = Fault::kRegisterError;
      check.fault_command = kCommands[static_cast<size_t>(dice.Between(0, 2))];
      check.fault_error = kErrors[static_cast<size_t>(dice.Between(0, 2))];
      // Only the first command of the table gets a drawn point, 0 or 1; the other two take 0
      // without a draw.
      check.fault_point = check.fault_command == 0xFF46 ? static_cast<int>(dice.Between(0, 1)) : 0;
      break;
    }
    case 2:
      check.fault = Fault::kRegisterRestart;
      check.fault_command = dice.OneIn(2) ? 0xFF45 : 0xFF46;
      check.fault_error = 0x2F;
      break;
    case 3:
      check.fault = Fault::kLineNoise;
      check.fault_point = static_cast<int>(dice.Between(0, 16));
      check.fault_error = static_cast<uint8_t>(dice.Between(1, 255));  // the mask
      break;
    case 4: check.fault = Fault::kBankDecline; break;
    case 5: check.fault = Fault::kBankOffline; break;
    default:
      check.fault = Fault::kBankSlipLost;
      check.fault_point = static_cast<int>(dice.Between(0, 1));  // missing, or no text
      break;
  }
}

}  // namespace

// Each pass adds one check, so day[i].index is i and of_check can serve as a position in `day`.
std::vector<PlannedCheck> PlanDay(uint64_t seed, int checks) {
  Dice dice(seed);
  std::vector<PlannedCheck> day;
  std::vector<int> sales;        // not yet returned
  std::vector<int> prepayments;  // not yet settled
  for (int index = 0; index < checks; ++index) {
    PlannedCheck check;
    check.index = index;
    const int64_t roll = dice.Between(1, 100);
    // With no sale open, a roll up to 8 falls to the settlement branch, and with no prepayment
    // open either, it becomes a prepayment by the table below. The first check of a day is
    // therefore never a return or a settlement.
    if (roll <= 8 && !sales.empty()) {
      check.kind = CheckKind::kReturn;
      const size_t pick = static_cast<size_t>(dice.Between(0, static_cast<int64_t>(sales.size()) - 1));
      check.of_check = sales[pick];
      // Taken off the list so that a sale is returned at most once.
      sales.erase(sales.begin() + static_cast<std::ptrdiff_t>(pick));
      // The reference stays valid because `day` grows only at the end of the pass.
      const PlannedCheck& sale = day[static_cast<size_t>(check.of_check)];
      for (const Line& line : sale.lines) {
        if (!line.struck_out) check.lines.push_back(line);
      }
      check.card = sale.card;  // paid back as it was paid; the day takes what was really paid
      check.card_number = sale.card_number;
    } else if (roll <= 14 && !prepayments.empty()) {
      check.kind = CheckKind::kSettlement;
      // Prepayments are settled oldest first, whereas a return picks any open sale.
      check.of_check = prepayments.front();
      prepayments.erase(prepayments.begin());
      // All lines are copied without a filter, as only a storno check has struck-out lines.
      check.lines = day[static_cast<size_t>(check.of_check)].lines;
    } else {
      // The limits are cumulative: a roll of 41 to 55 gives a mixed check, 15 more in a hundred,
      // and 86 to 100 gives cash.
      check.kind = roll <= 20   ? CheckKind::kPrepayment
                   : roll <= 30 ? CheckKind::kMarked
                   : roll <= 40 ? CheckKind::kStorno
                   : roll <= 55 ? CheckKind::kMixed
                   : roll <= 70 ? CheckKind::kCard
                   : roll <= 80 ? CheckKind::kPinpad
                   : roll <= 85 ? CheckKind::kCloud
                                : CheckKind::kCash;
      const int64_t count = dice.Between(1, 4);
      for (int i = 0; i < count; ++i) check.lines.push_back(Shelf(dice));
      if (check.kind == CheckKind::kMarked) {
        const Goods& goods = kMarkedShelf[static_cast<size_t>(dice.Between(0, kMarkedShelf.size() - 1))];
        check.lines.push_back({QString::fromUtf16(goods.name), goods.price, 1, MarkingCode(index, 0)});
      }
      if (check.kind == CheckKind::kStorno) {
        // The extra line makes at least two, so one remains to be paid for after the other is
        // struck out.
        check.lines.push_back(Shelf(dice));
        check.lines[static_cast<size_t>(dice.Between(0, static_cast<int64_t>(check.lines.size()) - 1))]
            .struck_out = true;
      }
      const int64_t total = Total(check.lines);
      const bool card = check.kind == CheckKind::kCard || check.kind == CheckKind::kMixed ||
                        check.kind == CheckKind::kPinpad ||
                        ((check.kind == CheckKind::kMarked || check.kind == CheckKind::kPrepayment ||
                          check.kind == CheckKind::kCloud || check.kind == CheckKind::kStorno ||
                          check.kind == CheckKind::kMarked) &&
                         dice.OneIn(2));
      // A card share of a mixed check leaves at least 1 for cash: of a total of 9180 the card gets
      // 1 to 9179. Otherwise the card pays the whole total.
      if (card) {
        // A pin pad's customer pays part in cash one time in three.
        check.card = check.kind == CheckKind::kMixed || (check.kind == CheckKind::kPinpad && dice.OneIn(3))
                         ? dice.Between(1, total - 1)
                         : total;
        const std::vector<DayCard>& cards = DayCards();
        // size() - 2 is the last index but one, which keeps the decline card out of the draw.
        check.card_number = Track(cards[static_cast<size_t>(dice.Between(0, cards.size() - 2))]);
      }
    }
    // A settlement is planned without a fault, and no draw is spent on it.
    if (check.kind != CheckKind::kSettlement) DrawFault(dice, check);
    check.new_prices = dice.OneIn(40);
    check.scale_unreachable = check.new_prices && dice.OneIn(3);
    // Must follow DrawFault, which chooses the fault, and replaces the card drawn or copied
    // before.
    if (check.fault == Fault::kBankDecline) check.card_number = Track(DayCards().back());
    if (check.kind == CheckKind::kPrepayment) prepayments.push_back(index);
    // Returns, settlements and prepayments are not listed, so no later return can refer to them.
    if (check.kind == CheckKind::kCash || check.kind == CheckKind::kCard || check.kind == CheckKind::kMixed ||
        check.kind == CheckKind::kStorno || check.kind == CheckKind::kMarked ||
        check.kind == CheckKind::kPinpad || check.kind == CheckKind::kCloud)
      sales.push_back(index);
    day.push_back(std::move(check));
  }
  return day;
}

const char* KindName(CheckKind kind) {
  // The enum's value is the index, so the names must keep the order of CheckKind, and a new kind
  // needs its name at the same place.
  static constexpr const char* kNames[] = {"cash",   "card",       "mixed",      "marked",  "storno",
                                           "return", "prepayment", "settlement", "pin pad", "cloud"};
  return kNames[static_cast<int>(kind)];
}

const char* FaultName(Fault fault) {
  // Ordered by the values of Fault, in the same way.
  static constexpr const char* kNames[] = {"none",
                                           "link lost",
                                           "line noise",
                                           "register error",
                                           "register restart",
                                           "bank decline",
                                           "bank offline",
                                           "bank slip lost",
                                           "pin pad decline",
                                           "pin pad link lost",
                                           "pin pad slip lost",
                                           "cloud answer lost"};
  return kNames[static_cast<int>(fault)];
}

}  // namespace tillon::day
