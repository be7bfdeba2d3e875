// A fault at every byte: one whole receipt (open, three lines, the payment in cash and by card,
// close) rung up by the engine over link protocol 1 or 2 to the register stand, while the line
// drops, damages, repeats or delays its n-th byte in one direction, or is cut there. For every
// case: no command runs twice on the register, nothing that the register did not do is reported as
// done, every step ends within what its time-outs add up to, and once the cashier has looked at the
// register the next receipt goes through. All on the manual clock, so nothing waits.
//
// A frame that the line shifted or cut may still pass protocol 1's check byte (an XOR of the
// length and the data): a command that was never sent runs, or an answer is taken that the register
// never gave. The sweep recognises it, counts it and shows what followed; over protocol 2, whose
// CRC catches it, it fails.
//
// CI runs a sample (platform/testing/sweeps.h): every 7th byte, each kind and way from another
// start that the run's seed chooses; TILLON_SWEEP_SEED replays a run's sample, TILLON_SOAK=1
// (`./test soak`) takes every byte. TILLON_BYTE_FAULT="host cut 185" replays one case with the line
// traced.
#include <cstdlib>
#include <optional>

#include "driver/engine/fiscal_printer.h"
#include "driver/engine/tests/line_driver.h"
#include "driver/link/tests/line_faults.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

// How late a late byte comes, from byte to byte: past the link time-out of the settings below but
// within a command's, or past a command's too (30 s, 5 s for a status).
Milliseconds LateBy(Kind kind, int64_t at) {
  static constexpr Milliseconds kLate[] = {150ms, 700ms, 2s, 6s};
  static constexpr Milliseconds kVeryLate[] = {31s, 40s, 75s};
  return kind == Kind::kLate ? kLate[at % 4] : kVeryLate[at % 3];
}
constexpr Milliseconds kLatest = 75s;
// How long a serial cable stays out.
constexpr Milliseconds kOutage = 3s;

struct Executed {
  QByteArray command, answer;
};

// One step of the receipt: what the cashier does, and the command whose run it stands for.
struct Step {
  const char* name;
  uint16_t code;
  std::function<int(TFiscalPrinter&)> run;
};

int SaleOf(TFiscalPrinter& printer, const char* name, double quantity, double price) {
  printer.Quantity = quantity;
  printer.Price = price;
  printer.Department = 1;
  printer.StringForPrinting = QString::fromUtf8(name);
  return printer.Sale();
}

// The receipt: 2 x 15.50 + 1 x 42.30 + 3 x 7.00 = 94.30, paid 50.00 in cash and 44.30 by card.
const std::vector<Step>& Receipt() {
  static const std::vector<Step> steps = {
      {"OpenCheck", 0x8D,
       [](TFiscalPrinter& printer) {
         printer.CheckType = 0;
         return printer.OpenCheck();
       }},
      {"Sale 1", 0x80, [](TFiscalPrinter& printer) { return SaleOf(printer, "Сок яблочный", 2, 15.5); }},
      {"Sale 2", 0x80, [](TFiscalPrinter& printer) { return SaleOf(printer, "Сыр", 1, 42.3); }},
      {"Sale 3", 0x80, [](TFiscalPrinter& printer) { return SaleOf(printer, "Хлеб", 3, 7); }},
      {"CheckSubTotal", 0x89, [](TFiscalPrinter& printer) { return printer.CheckSubTotal(); }},
      {"CloseCheck", 0x85,
       [](TFiscalPrinter& printer) {
         printer.Summ1 = Currency(50);
         printer.Summ2 = Currency(0);
         printer.Summ3 = Currency(0);
         printer.Summ4 = Currency::FromKopecks(4430);
         printer.DiscountOnCheck = 0;
         printer.StringForPrinting = u""_s;
         return printer.CloseCheck();
       }},
  };
  return steps;
}
constexpr int64_t kReceiptTotal = 9430;  // kopecks
constexpr int64_t kReceiptCash = 5000;

// Commands that change the register; each must run at most once for each time it is asked.
bool ChangesTheRegister(uint16_t code) {
  return code == 0x8D || code == 0x80 || code == 0x85 || code == 0x88;
}

// The longest that one operation may take on the clock before it counts as hanging: beyond what the
// time-outs of the settings add up to for one command and its status queries, read again and
// again (protocol 2: 4 reads of 30 s for each of 5 frame numbers).
constexpr Milliseconds kLongestOperation = 15min;

// The link under test: the protocol, and whether it runs as over TCP (the engine closes the socket
// after a failed command, and protocol 1 skips what is not a control byte while it waits for one).
struct Link {
  stand::LinkProtocol protocol;
  bool tcp;
  bool skip_enq = false;  // protocol 1 sends no ENQ before a command once one exchange has worked
  stand::ModelFamily family = stand::ModelFamily::kClassic;
  int retries = 0;  // CommandRetryCount, when not 0; else the engine's initial value
};

struct Outcome {
  // A shifted or cut frame passed the check: a command ran that was never sent, or an answer was
  // taken that the register never gave. Then `failure` says what that did, if it broke a rule.
  bool undetectable = false;
  int failed_step = -1;        // the first step that the engine reported failed
  bool close_unknown = false;  // the close failed for the caller, and the register had closed
  Milliseconds longest{0};     // the longest step on the clock
  int32_t document_after = 0;  // the document number in the status after the receipt
  QString failure;             // empty when every rule held
};

class Till {
 public:
  explicit Till(Link link)
      : port_(std::make_shared<MemoryRegisterPort>(clock_, link.protocol, link.family)),
        line_(*port_, !link.tcp, kOutage, LateBy) {
    printer_.SetModelsFolder(TestPath());
    printer_.ConnectionType = link.tcp ? 6 : 0;
    printer_.ConnectionParams().ProtocolType = link.protocol == stand::LinkProtocol::kV2 ? 1 : 0;
    printer_.ConnectionParams().Timeout = 100;
    printer_.ConnectionParams().DoNotSendENQ = link.skip_enq;
    if (link.retries != 0) printer_.ConnectionParams().CommandRetryCount = link.retries;
    printer_.SetDriverFactory([this](int32_t, TConnectionParams* params) -> PrinterDriverPtr {
      return std::make_unique<LineDriver>(port_, params, &sent_, &taken_);
    });
    printer_.Set_Password(1);
    port_->device.OnExecute([this](const QByteArray& command, const QByteArray& answer) {
      executed_.push_back({command, answer});
    });
  }

  // Connects with no fault, so that each case begins with the engine knowing its register.
  bool Connect() { return printer_.Connect() == 0; }

  // The whole receipt with `fault` on the line, then the cashier's look at the register and the
  // next receipt, which has no fault.
  Outcome Run(std::optional<LineFault> fault) {
    Outcome outcome;
    const size_t executed_before = executed_.size();
    const size_t taken_before = taken_.size();
    const int receipts_before = port_->device.ShiftReceipts();
    const int64_t cash_before = port_->device.Cash();

    line_.Start(fault);
    std::vector<std::pair<const Step*, int>> results;
    for (const Step& step : Receipt()) {
      const size_t executed_at = executed_.size();
      const Milliseconds start = Ticks();
      const int rc = step.run(printer_);
      results.emplace_back(&step, rc);
      outcome.longest = std::max(outcome.longest, Ticks() - start);
      if (Ticks() - start > kLongestOperation) {
        outcome.failure =
            Format("%1 took %2 ms on the clock", QString::fromUtf8(step.name), (Ticks() - start).count());
        break;
      }
      outcome.undetectable = outcome.undetectable || Forged(executed_at, taken_before);
      if (const QString wrong = CheckStep(step, rc, executed_at); !wrong.isEmpty()) {
        outcome.failure = wrong;
        break;
      }
      if (rc != 0) {
        // The cashier stops at the first error and looks at the register.
        outcome.failed_step = static_cast<int>(results.size()) - 1;
        break;
      }
    }
    line_.Stop();
    if (!outcome.failure.isEmpty()) return outcome;

    const bool all_done =
        results.size() == Receipt().size() &&
        std::all_of(results.begin(), results.end(), [](const auto& r) { return r.second == 0; });
    const bool closed = results.size() == Receipt().size() && results.back().second == 0;
    outcome.close_unknown = results.size() == Receipt().size() && results.back().second != 0 &&
                            port_->device.ShiftReceipts() == receipts_before + 1;
    if (closed) {
      if (port_->device.ShiftReceipts() != receipts_before + 1 ||
          port_->device.Cash() != cash_before + kReceiptCash || port_->device.ReceiptOpen()) {
        return Failed(outcome, u"the close was reported done, but the register did not close the receipt"_s);
      }
    }
    if (all_done && port_->device.ShiftTotal(0) != kReceiptTotal) {
      return Failed(outcome, u"the register's takings are not the receipt's"_s);
    }

    // The cashier's look: the status, and a receipt left open is cancelled.
    const bool register_closed = port_->device.ShiftReceipts() == receipts_before + 1;
    const bool close_failed = results.size() == Receipt().size() && results.back().second != 0;
    if (const QString wrong = Recover(close_failed, register_closed, executed_before, outcome);
        !wrong.isEmpty())
      return Failed(outcome, wrong);
    const size_t next_receipt = executed_.size();
    if (const QString twice = RanTwice(executed_before, next_receipt); !twice.isEmpty())
      return Failed(outcome, twice);
    if (const QString wrong = NextReceipt(); !wrong.isEmpty()) return Failed(outcome, wrong);
    return outcome;
  }

  int64_t Sent(Way way) const { return line_.Sent(way); }
  bool FaultDone() const { return line_.Done(); }
  void Trace() { line_.Trace(); }

 private:
  static Outcome& Failed(Outcome& outcome, const QString& why) {
    outcome.failure = why;
    return outcome;
  }

  template <class... Args>
  static QString Format(const char* text, Args&&... args) {
    QString result = QString::fromUtf8(text);
    ((result = result.arg(args)), ...);
    return result;
  }

  // A command that ran on the register but was never sent, or an answer taken that the register
  // never gave: a frame changed on the line that still passed its check.
  bool Forged(size_t executed_from, size_t taken_from) const {
    for (size_t i = executed_from; i < executed_.size(); ++i) {
      if (std::find(sent_.begin(), sent_.end(), executed_[i].command) == sent_.end()) {
        return true;
      }
    }
    for (size_t i = taken_from; i < taken_.size(); ++i) {
      const bool given = std::any_of(executed_.begin(), executed_.end(),
                                     [&](const Executed& e) { return e.answer == taken_[i].answer; });
      if (!given && !taken_[i].command.startsWith("\xFE\xFB")) {
        return true;
      }
    }
    return false;
  }

  // The rules for one step: a success is a command that ran once, with no error, and whose answer
  // the engine took; a failure may or may not have run, but never twice.
  QString CheckStep(const Step& step, int rc, size_t executed_from) const {
    int runs = 0, clean = 0;
    for (size_t i = executed_from; i < executed_.size(); ++i) {
      if (CommandCode(executed_[i].command) != step.code) continue;
      ++runs;
      if (Clean(executed_[i])) ++clean;
    }
    if (ChangesTheRegister(step.code) && runs > 1)
      return Format("%1 ran %2 times on the register (result %3)", QString::fromUtf8(step.name), runs, rc);
    if (rc == 0 && clean == 0)
      return Format("%1 was reported done, but the register did not do it", QString::fromUtf8(step.name));
    if (rc > 0 && clean > 0 && ChangesTheRegister(step.code))
      return Format("%1 was done by the register, but reported as its error %2", QString::fromUtf8(step.name),
                    rc);
    return {};
  }

  // What docs/faults.md tells the cashier to do when a step failed: ask the status until the
  // register answers. When the close failed, the mode alone tells whether it was carried out. A
  // receipt still open (mode 8) shows in its subtotal the lines that the register took, and is
  // cancelled.
  QString Recover(bool close_failed, bool closed, size_t receipt_from, Outcome& outcome) {
    int rc = printer_.GetECRStatus();
    // A line that holds a late byte passes nothing else until it is through.
    for (const Milliseconds start = Ticks(); rc != 0 && Ticks() - start < kLatest * 2;)
      rc = printer_.GetECRStatus();
    if (rc != 0) return Format("the status after the receipt gives %1", rc);
    outcome.document_after = printer_.DocumentNumber;
    const bool open = printer_.FECRMode == 8;
    if (close_failed && open == closed)
      return Format("the status says the failed close was %1",
                    open ? u"not carried out"_s : u"carried out"_s);
    if (!open && close_failed) {
      // The receipt's fiscal document, found by the number that the status gave.
      if (printer_.FNFindDocument() != 0)
        return Format("the drive does not find document %1", outcome.document_after);
      if (printer_.DocumentType != 3 || printer_.Summ1 != Currency::FromKopecks(kReceiptTotal))
        return Format("document %1 is not the receipt: type %2, sum %3", outcome.document_after,
                      printer_.DocumentType, printer_.Summ1.ToString());
    }
    if (!open) return {};
    if (printer_.CheckSubTotal() != 0) return Format("the subtotal gives %1", printer_.ResultCode);
    if (printer_.Summ1 != Currency::FromKopecks(Registered(receipt_from)))
      return Format("the subtotal %1 is not that of the lines taken, %2", printer_.Summ1.ToString(),
                    Currency::FromKopecks(Registered(receipt_from)).ToString());
    if (printer_.CancelCheck() != 0)
      return Format("the open receipt would not cancel: %1", printer_.ResultCode);
    return {};
  }

  // The sum in kopecks of the sales that the register took since `from`: quantity (five bytes, in
  // thousandths) times price (five bytes, kopecks), after the code and the password.
  int64_t Registered(size_t from) const {
    int64_t sum = 0;
    for (size_t i = from; i < executed_.size(); ++i) {
      if (CommandCode(executed_[i].command) != 0x80 || !Clean(executed_[i])) continue;
      const auto number = [&](qsizetype at) {
        int64_t value = 0;
        for (int b = 4; b >= 0; --b) value = value * 256 + static_cast<uint8_t>(executed_[i].command[at + b]);
        return value;
      };
      sum += number(5) * number(10) / 1000;
    }
    return sum;
  }

  QString NextReceipt() {
    const int receipts_before = port_->device.ShiftReceipts();
    for (const Step& step : Receipt()) {
      if (const int rc = step.run(printer_); rc != 0)
        return Format("the next receipt fails at %1 with %2", QString::fromUtf8(step.name), rc);
    }
    if (port_->device.ShiftReceipts() != receipts_before + 1) return u"the next receipt did not close"_s;
    return {};
  }

  // Each command that changes the register is sent once with its own data within one receipt; the
  // data of two runs there is equal only when one frame ran twice.
  QString RanTwice(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i) {
      if (!ChangesTheRegister(CommandCode(executed_[i].command)) || !Clean(executed_[i])) continue;
      for (size_t j = i + 1; j < to; ++j) {
        if (executed_[j].command == executed_[i].command && Clean(executed_[j]))
          return Format("command %1 ran twice", QString::fromLatin1(executed_[i].command.toHex(' ')));
      }
    }
    return {};
  }

  static bool Clean(const Executed& run) { return run.answer.size() > 1 && run.answer[1] == 0; }

  ManualClock clock_;
  std::shared_ptr<MemoryRegisterPort> port_;
  Line line_;
  TFiscalPrinter printer_;
  std::vector<Executed> executed_;
  std::vector<QByteArray> sent_;  // every command that the engine gave the driver
  std::vector<LineDriver::Taken> taken_;
};

constexpr Kind kKinds[] = {Kind::kDrop, Kind::kFlip,     Kind::kGarble, Kind::kRepeat,
                           Kind::kLate, Kind::kVeryLate, Kind::kCut};

bool Applies(Way way, Kind kind) {
  return way == Way::kToHost || (kind != Kind::kLate && kind != Kind::kVeryLate);
}

std::string Describe(const LineFault& fault) {
  return std::string(kKindNames[static_cast<int>(fault.kind)]) + " byte " + std::to_string(fault.at) + " " +
         kWayNames[static_cast<int>(fault.way)];
}

// The one case that TILLON_BYTE_FAULT names as "WAY KIND AT" (way "register" or "host", a kind as
// printed, with "very-late" for "very late"), to be replayed with the line traced.
std::optional<LineFault> ReplayedFault() {
  const char* text = std::getenv("TILLON_BYTE_FAULT");
  if (!text || !*text) return std::nullopt;
  const QList<QByteArray> words = QByteArray(text).replace("very-late", "very_late").split(' ');
  if (words.size() != 3) return std::nullopt;
  LineFault fault{words[0] == "register" ? Way::kToRegister : Way::kToHost, Kind::kDrop,
                  words[2].toLongLong()};
  for (const Kind kind : kKinds) {
    if (QByteArray(kKindNames[static_cast<int>(kind)]).replace(' ', '_') == words[1]) fault.kind = kind;
  }
  return fault;
}

class ByteFaults : public ::testing::TestWithParam<Link> {};

TEST_P(ByteFaults, AReceiptWithoutFaultsGoesThrough) {
  Till till(GetParam());
  ASSERT_TRUE(till.Connect());
  const Outcome outcome = till.Run(std::nullopt);
  EXPECT_TRUE(outcome.failure.isEmpty()) << outcome.failure;
  EXPECT_FALSE(outcome.undetectable);
  EXPECT_EQ(outcome.failed_step, -1);
  EXPECT_GT(till.Sent(Way::kToRegister), 100);
  EXPECT_GT(till.Sent(Way::kToHost), 100);
}

TEST_P(ByteFaults, AFaultAtAnyByteNeitherRepeatsNorHidesACommand) {
  if (const auto replayed = ReplayedFault()) {
    Till till(GetParam());
    ASSERT_TRUE(till.Connect());
    till.Trace();
    const Outcome outcome = till.Run(*replayed);
    EXPECT_TRUE(outcome.failure.isEmpty()) << Describe(*replayed) << ": " << outcome.failure;
    return;
  }
  int64_t sizes[2] = {0, 0};
  int32_t closed_document = 0;  // what the status shows once the receipt is closed
  {
    Till till(GetParam());
    ASSERT_TRUE(till.Connect());
    const Outcome outcome = till.Run(std::nullopt);
    ASSERT_TRUE(outcome.failure.isEmpty());
    sizes[0] = till.Sent(Way::kToRegister);
    sizes[1] = till.Sent(Way::kToHost);
    closed_document = outcome.document_after;
  }
  const SweepSample sample("byte faults");
  const int step = sample.Step();
  int cases = 0, undetectable = 0, failures = 0, refused = 0, close_unknown = 0;
  std::map<std::string, int> unknown_by_kind;
  Milliseconds longest{0};
  for (const Way way : {Way::kToRegister, Way::kToHost}) {
    for (const Kind kind : kKinds) {
      if (!Applies(way, kind)) continue;
      const int series = static_cast<int>(way) * 7 + static_cast<int>(kind);
      for (int64_t at = sample.First(series); at < sizes[static_cast<int>(way)]; at += step) {
        const LineFault fault{way, kind, at};
        Till till(GetParam());
        ASSERT_TRUE(till.Connect());
        const Outcome outcome = till.Run(fault);
        ++cases;
        longest = std::max(longest, outcome.longest);
        if (outcome.undetectable) {
          // Anything may follow from a command that was never sent; what did is shown.
          ++undetectable;
          std::cout << "[ byte faults ] " << Describe(fault) << " gave a frame that passed the check"
                    << (outcome.failure.isEmpty() ? QString() : u": "_s + outcome.failure).toStdString()
                    << "\n";
          EXPECT_EQ(GetParam().protocol, stand::LinkProtocol::kV1) << "a changed frame passed the CRC";
          continue;
        }
        refused += outcome.failed_step >= 0 ? 1 : 0;
        if (outcome.close_unknown) {
          ++close_unknown;
          ++unknown_by_kind[kKindNames[static_cast<int>(kind)]];
          EXPECT_EQ(outcome.document_after, closed_document)
              << Describe(fault) << ": the status does not show the closed receipt's number";
        }
        if (!outcome.failure.isEmpty() && ++failures <= 20)
          ADD_FAILURE() << Describe(fault) << ": " << outcome.failure;
      }
    }
  }
  EXPECT_EQ(failures, 0);
  std::cout << "[ byte faults ] " << cases << " cases, " << sample.Describe() << ", of " << sizes[0]
            << " bytes to the register and " << sizes[1] << " to the host: " << refused
            << " ended the receipt with an error, " << close_unknown
            << " of them a close that the register had done (";
  for (const auto& [kind, count] : unknown_by_kind) std::cout << kind << " " << count << " ";
  std::cout << "); " << undetectable << " passed the check byte; the longest step took "
            << longest.count() / 1000.0 << " s on the clock\n";
}

// Without the ENQ before each command nothing clears an answer that the register still holds from
// an earlier exchange, and after a frame lost on the line it arrives as the answer of the next. Whatever
// command it belonged to, the engine never takes it for this command's: the command fails as a lost answer
// does, without being sent again, and the next one goes through.
TEST(StaleAnswers, AnAnswerOfAnotherCommandIsNeverTakenForThisOnes) {
  struct Case {
    const char* held;  // the answer the register holds
    uint16_t code;     // the command then sent
  };
  for (const Case& test : {Case{"1300 1e", 0x11}, Case{"1100 1e", 0x13}, Case{"ff0c00", 0x11}}) {
    SCOPED_TRACE(test.held);
    stand::RegisterStand stand({.protocol = stand::LinkProtocol::kV1});
    TFiscalPrinter printer;
    printer.SetModelsFolder(TestPath());
    printer.ConnectionType = 6;
    printer.ConnectionParams().Timeout = 3000;  // never reached unless the machine stalls
    printer.ConnectionParams().DoNotSendENQ = true;
    printer.ConnectionParams().UseIPAddress = true;
    printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
    printer.ConnectionParams().TCPPort = stand.ServeTcp();
    ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
    const auto runs = [&] {
      return stand.With(
          [&](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(test.code); });
    };
    const auto send = [&] { return test.code == 0x13 ? printer.Beep() : printer.GetECRStatus(); };
    // The frame is lost on the line, so the host asks with ENQ and is given the held answer.
    stand.With([&](stand::FiscalRegister&, stand::RegisterWire& wire) {
      wire.HoldStaleAnswer(Hex(test.held));
      wire.AddFault({stand::WireFault::What::kFrame, stand::WireFault::Action::kDrop});
    });
    const int before = runs();
    // Success is right only for a command that ran once after all: a slow line may have made the
    // driver ask with ENQ first, which clears the held answer.
    if (const int rc = send(); rc == 0) {
      EXPECT_EQ(runs() - before, 1) << "an earlier answer was taken for this command's";
    } else {
      EXPECT_EQ(rc, -1) << printer.ResultCodeDescription;
      EXPECT_LE(runs() - before, 1) << "sent again";
    }
    const int after = runs();
    EXPECT_EQ(send(), 0) << printer.ResultCodeDescription;
    EXPECT_EQ(runs() - after, 1);
  }
}

// The row with one try for a command found an answer held since its ACK was lost taken for the
// next command, which the register had refused.
INSTANTIATE_TEST_SUITE_P(
    Links, ByteFaults,
    ::testing::Values(Link{stand::LinkProtocol::kV1, false}, Link{stand::LinkProtocol::kV1, true},
                      Link{stand::LinkProtocol::kV1, false, true},
                      Link{stand::LinkProtocol::kV1, false, true, stand::ModelFamily::kClassic, 1},
                      Link{stand::LinkProtocol::kV2, false}, Link{stand::LinkProtocol::kV2, true},
                      Link{stand::LinkProtocol::kV2, false, false, stand::ModelFamily::kSecond}),
    [](const auto& info) {
      return std::string(info.param.protocol == stand::LinkProtocol::kV1 ? "V1" : "V2") +
             (info.param.tcp ? "OverTcp" : "OverSerial") + (info.param.skip_enq ? "WithoutEnq" : "") +
             (info.param.retries == 1 ? "OneTry" : "") +
             (info.param.family == stand::ModelFamily::kSecond ? "SecondFamily" : "");
    });

}  // namespace
}  // namespace tillon::driver
