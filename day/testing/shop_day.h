// A shop's day on one till: tillhost with the cashier's component, the driver's 1C class, the
// payment manager and its card module, in the shop's place the 1C stand, and beside them the
// register stand with its fiscal drive, the operator's server, the bank's terminal stand and the
// network pin pad that the driver's plug-in charges as a receipt closes. The cashier below rings up
// the planned checks as a careful configuration does, and keeps what it was told; the books of all
// six are read back at the end of the day.
//
// The pin pad's plug-in belongs to a driver object whose settings enable it, so the register is
// reached through two objects of the driver's 1C class, one connected at a time (the register takes
// one connection): the desk without the plug-in for the payment manager's cards, the one with it for
// the pin pad's. A third object of the class is the cloud fiscalisation's desk, which reaches no
// register and stays connected all day.
#pragma once

#include <map>
#include <memory>

#include "day/testing/day_plan.h"
#include "host/testing/till_host.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/test_certificates.h"
#include "stands/register/register_stand.h"

namespace tillon::day {

// A check as the cashier was told it went: the fiscal document it became, and what was paid how.
struct RungCheck {
  int index = 0;
  bool is_return = false;
  int64_t total = 0;
  int64_t cash = 0;  // what stays in the drawer (negative for a return)
  int64_t card = 0;
  bool by_pinpad = false;  // the card part was charged by the register's pin pad
  bool in_cloud = false;   // fiscalised by the cloud service: `document` is the service's number
  int64_t prepaid = 0;     // an earlier prepayment set against it
  QString rrn, auth_code;
  uint32_t document = 0;
  QString fiscal_sign;  // empty when the cashier found the receipt in the drive after an error
};

// What happened to the day's checks, for the report that a failing seed prints.
struct DayCounts {
  int rung = 0;
  int not_made = 0;   // a return or settlement whose partner never went through
  int abandoned = 0;  // refused twice
  int recovered = 0;  // the driver said no, and the drive held the receipt
  int retried = 0;    // refused, undone, and rung again
  int paid_in_cash_instead = 0;
  int faults = 0;
  int scale_uploads = 0;  // goods uploads to the label scale, and of them those that failed
  int scale_failures = 0;
  // The documents still in the drive when the shift closed, and how long the day then waited for
  // the operator to have them all, in ms (the whole wait, when some never came).
  int operator_backlog = 0;
  int64_t operator_wait_ms = 0;
};

struct ProcessFigures {
  int64_t rss_kib = 0;
  int descriptors = 0;
};

class ShopDay {
 public:
  // The operator's server refuses its first `operator_refusals` messages.
  explicit ShopDay(int operator_refusals = 0);
  ~ShopDay();

  // Opens the shift with a float in the drawer.
  void Open();
  // Rings up one planned check, with its fault.
  void Ring(const PlannedCheck& check);
  // Closes the bank's day and the shift, and waits until the operator has every document.
  void Close();

  // Each returns an empty text when that book agrees with what the cashier was told, else what
  // differs. The cashier's journal is read back from its files.
  QString CompareJournal() const;
  QString CompareRegister();
  QString CompareDrive();
  QString CompareOperator();
  QString CompareBank();
  // The pin pad's charges less its refunds against the journal's pin-pad lines, and no card
  // operation left kept by the driver's plug-in.
  QString ComparePinpad();
  // The documents that the cloud service holds against the journal's cloud checks.
  QString CompareCloud();
  // The label scale's goods against the deli counter's prices of the end of the day.
  QString CompareScale();

  const DayCounts& Counts() const { return counts_; }
  // What went wrong while the checks were rung, such as a card payment that could not be undone.
  const QStringList& Problems() const { return problems_; }
  // The memory and open descriptors of the till's process.
  ProcessFigures TillFigures() const;
  // The process id of the till's host.
  int TillProcess() const;
  // Where the administrator's password or a card's number shows in a file that the till wrote (the
  // driver's log among them, which the day keeps at its fullest) other than its settings, as
  // FindPlanted tells it.
  QStringList SecretsWritten() const;

 private:
  struct Payment {
    bool paid = false;
    QString rrn, auth_code;
  };
  enum class Told { kDone, kRecovered, kRefused };
  // The driver object that the register is connected through.
  enum class Desk { kBank, kPinpad };

  std::string ConnectDesk(const std::string& object);
  void Use(Desk desk);
  const std::string& Kkt() const { return desk_ == Desk::kBank ? bank_desk_ : pinpad_desk_; }
  TillHost::Json PinpadState();
  // Uploads the deli counter's goods to the label scale through the cashier's component; when the
  // upload is told done, the scale must hold them at once.
  void UploadScale(bool unreachable);

  void ArmFault(const PlannedCheck& check);
  void DisarmBank();
  // One line of the pin pad stand's control language, taken before the call returns.
  void ArmPinpad(const QByteArray& fault);
  Payment PayByCard(int64_t amount, const QString& track, int check_number, const QString& auth_code = {},
                    const QString& rrn = {});
  QString Package(const PlannedCheck& check, bool is_return, const RungCheck& money) const;
  bool CheckMarkingCodes(const PlannedCheck& check);
  Told RegisterReceipt(const QString& package, RungCheck& rung);
  Told RegisterInCloud(const QString& package, RungCheck& rung);
  void ArmCloud(int lost_answers);
  uint32_t LastDocument();
  // Takes the operator's lines that have come, waiting up to `deadline` for the first; returns how
  // many told of a document.
  int TakeOperatorLines(Deadline deadline);
  void Journal(const PlannedCheck& check, const RungCheck& rung);

  QString till_folder_, journal_folder_;
  stand::RegisterStand register_;
  PythonPeer operator_;
  PythonPeer pinpad_;
  TestCertificates cloud_certificates_;
  QString cloud_posts_;  // where the cloud service records what it accepted
  PythonPeer cloud_;
  std::unique_ptr<TillHost> host_;
  std::string bank_desk_ = "kkt", pinpad_desk_ = "padkkt";
  Desk desk_ = Desk::kBank;
  std::string device_;  // the connected object's device
  std::string cloud_desk_ = "cloudkkt", cloud_device_;
  uint16_t register_port_ = 0;
  std::map<int, RungCheck> rung_;       // by the planned check's index
  std::map<int, int64_t> prepayments_;  // prepayments not yet settled: their totals
  DayCounts counts_;
  struct RegisterTotals {
    int64_t sales = 0, returns = 0, cash = 0;
    int receipts = 0;
  };
  RegisterTotals before_z_;                     // the register's shift totals just before its Z report
  TillHost::Json bank_;                         // the bank's world before the day's settlement
  TillHost::Json settlement_;                   // the settlement of the day's batch
  std::map<uint32_t, int> operator_documents_;  // what the operator's server accepted: how often
  QStringList problems_;                        // what went wrong while the day ran
  int prices_ = 0;                              // the deli counter's prices in force: their version
  bool scale_behind_ = false;                   // the last upload failed: the scale holds older prices
  int64_t opening_cash_ = 0;
  uint32_t last_document_ = 0;  // the drive's last document as the cashier last learnt it
  int journal_code_ = 0;
  uint32_t first_document_ = 0;  // the shift's opening
  uint32_t closing_document_ = 0;
};

}  // namespace tillon::day
