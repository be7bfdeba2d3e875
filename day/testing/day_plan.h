// What the customers of a day buy and how they pay, drawn from one seed: the same seed gives the
// same day, so a day that went wrong can be run again as it was. The faults of the day are drawn
// with it. Money is in kopecks.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tillon::day {

// A small generator whose sequence is fixed by its seed on every platform.
class Dice {
 public:
  explicit Dice(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // A number from `low` to `high`, both included.
  int64_t Between(int64_t low, int64_t high);
  // True one time in `times`.
  bool OneIn(int times) { return Between(1, times) == 1; }

 private:
  uint64_t state_;
};

enum class CheckKind {
  kCash,
  kCard,
  kMixed,       // part by card, the rest in cash
  kMarked,      // goods with a marking code, paid in cash or by card
  kStorno,      // a line struck out before the check is closed
  kReturn,      // the goods of an earlier check of the day come back
  kPrepayment,  // goods paid for in advance, handed over by a later check
  kSettlement,  // the goods of an earlier prepayment handed over against it
  kPinpad,      // paid by card on the register's own pin pad, which charges it as the receipt closes
  kCloud,       // a web order handed over at the till, paid in cash or by card, fiscalised in the cloud
};

enum class Fault {
  kNone,
  kLinkLost,         // the register's connection ends at a point of the check
  kLineNoise,        // a byte of one of the register's answers arrives damaged
  kRegisterError,    // the register refuses one command of the check
  kRegisterRestart,  // the register restarts after doing a command, before its answer leaves
  kBankDecline,      // the bank declines the card: the customer pays cash
  kBankOffline,      // the terminal cannot be reached: the customer pays cash
  kBankSlipLost,     // the terminal approves, and its slip is missing or no text
  kPadDecline,       // the pin pad declines the card: the customer pays cash
  kPadLinkLost,      // the pin pad's link drops at one of its requests, before or after doing it
  kPadSlipLost,      // the pin pad approves, and its slip cannot be read
  kCloudAnswerLost,  // the cloud service takes the receipt, and its answer to the post is lost
};

struct Line {
  QString name;
  int64_t price = 0;
  int quantity = 1;
  QString marking_code;  // empty for goods without one
  bool struck_out = false;
  int64_t Amount() const { return price * quantity; }
};

struct PlannedCheck {
  int index = 0;  // in the day, from 0
  CheckKind kind = CheckKind::kCash;
  std::vector<Line> lines;
  int64_t card = 0;     // what the customer means to pay by card
  QString card_number;  // the track the card gives
  int of_check = -1;    // a return's sale, a settlement's prepayment: its index
  Fault fault = Fault::kNone;
  int fault_point = 0;  // which transmission, run of the command or request to the pin pad the fault takes
  uint16_t fault_command = 0;  // the register command of an error or a restart
  uint8_t fault_error = 0;
  // The shop changes the prices of the deli counter before this customer, and uploads them to its
  // label scale, which is out of reach for that upload when `scale_unreachable`.
  bool new_prices = false;
  bool scale_unreachable = false;
};

// The cards of the day and the bank's answer to each.
struct DayCard {
  QString pan;
  bool declined = false;
};
const std::vector<DayCard>& DayCards();

// `checks` checks in the order the customers come. A return or a settlement refers to an earlier
// sale or prepayment of the day, each taken back or handed over once; when that one did not go
// through, the customer has nothing to bring back or collect and the check is not made.
std::vector<PlannedCheck> PlanDay(uint64_t seed, int checks);

const char* KindName(CheckKind kind);
const char* FaultName(Fault fault);

}  // namespace tillon::day
