// The fiscal processing of the stand: a register with a shift, a drawer, a check and a paper roll,
// kept in process or driven through the equipment add-in to a register stand.
#pragma once

#include "stands/onec/device_processings.h"
#include "stands/onec/logical_devices.h"
#include "stands/onec/register_driver.h"

namespace tillon::onec {

// The lines of a print array: texts as they are; print elements (arrays of 13 values) by their
// text, the elements of one line number joined into one line, each centred one marked "^" and
// each right one ">", a cut as "~~~~"; anything else as 1C presents it.
QStringList LinesOf(const Variant& block);

class FiscalProcessing final : public Processing<FiscalProcessing> {
 public:
  using Processing::Processing;
  static const MemberTable<FiscalProcessing>& Members();
  // The parts of Members() after the rows every processing has: the register as a device (its
  // readiness, connection, clock, print documents and settings), the checks, and the shift with
  // its drawer, reports, fiscal drive and marking codes.
  static std::vector<Member<FiscalProcessing>> DeviceRows();
  static std::vector<Member<FiscalProcessing>> CheckRows();
  static std::vector<Member<FiscalProcessing>> ShiftRows();
  QString Presentation() const override { return u"ВнешняяОбработкаОбъект.ФискальныйРегистратор"_s; }

  RegisterState state;
  // The register that the processing drives; none for one that keeps its register in process.
  std::unique_ptr<RegisterDriver> driver;

  // The processing's own settings, which a device's settings may change.
  static std::map<QString, Variant> Defaults() {
    return {{u"получатьномерсменыизфр"_s, 0},
            {u"безндс"_s, 0},
            {u"ффд"_s, u"1.2"_s},
            {u"выгружатьархивфн"_s, 0},
            {u"фн"_s, QString()},
            {u"естькомандаперезагрузкиккт"_s, false},
            {u"чекначалпечататься"_s, false},
            {u"фискальный"_s, false},
            {u"типчека"_s, 0},
            {u"использоватьнесколькосно"_s, 0},
            {u"статуссмены"_s, 1}};
  }

 private:
  using Self = FiscalProcessing;
  friend class Processing<FiscalProcessing>;

  bool NeedShift() { return state.shift_open || Fail(u"Смена не открыта"_s); }

  // With a driver: the register is reached when a device is initialised, and its shift read.
  bool Initialised(int /*number*/) {
    if (!driver) return true;
    if (!driver->Open()) return Fail(driver->Error());
    ReadShift();
    return true;
  }
  void Released() {
    if (driver && devices_.empty()) driver->Close();
  }
  void ReadShift() {
    const int shift = driver->ShiftState();
    if (shift != 0) state.shift_open = shift != 1;
  }
  // The driver's answer: false takes its error text.
  bool Driven(bool done) { return done || Fail(driver->Error()); }
  // Lines printed while a document is open wait for it: those of a check go with its package,
  // the rest to a text document at ОкончаниеПечати. After the register refused the check's package
  // nothing is open on it, and lines print at once.
  void Queue(const Variant& block) {
    if (!driver) return;
    const QStringList lines = LinesOf(block);
    for (const QString& line : lines) pending.push_back(PackageLine{.text = line});
  }
  // A document that is not fiscal prints its registrations as text.
  bool FlushText();
  // The last fiscal line of the open check; null when it has none.
  PackageLine* LastLine() {
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
      if (it->fiscal) return &*it;
    }
    return nullptr;
  }
  // A discount (below 0 its storno) on a line: its amount and unit price less it.
  static void Discount(PackageLine& line, Currency sum) {
    line.amount -= sum;
    line.discount += sum;
    line.price = line.amount.DividedBy(line.quantity, Rounding::kHalfEven, 2);
  }
  // Sends the closed check: its lines and what paid it. False with the register's error.
  bool SendCheck(Args args);
  // The register's time of a document, "2026-12-28T12:00:00" and the like, as "yyyyMMddThhmm".
  static QString DocumentTime(const QString& answered);
  // The fiscal drive of the device: its parameter "ФН", or the stand's drive.
  QString DriveNumber(Args args) {
    auto& device = Device(args);
    const auto it = device.find(u"фн"_s);
    const QString own = it == device.end() ? QString() : it->second.ToText();
    return own.isEmpty() ? u"9999078900001234"_s : own;
  }
  // A document that the in-process register makes itself: signed over its number, sum and time
  // (ten digits, zeros in front), at the time of the clock.
  FiscalDocument OwnDocument(Args args, int number, Currency sum);
  // Counts a fiscal document that the register made; the in-process register's drive keeps it
  // signed, so that it is found by its number as a register's drive finds any of its documents. A
  // driven register numbers and signs its own.
  void NewDocument(Args args, Currency sum = Currency()) {
    ++state.documents;
    if (!driver) state.fiscal_documents[state.documents] = OwnDocument(args, state.documents, sum);
  }

  std::vector<PackageLine> pending;  // the open document's lines, with a driver
  // The till asked a driven register to close the open check and the close was refused, by the
  // processing (out of paper, say) or by the register: the register holds no document, so text
  // printed now (a payment's cancel slip) goes to it at once as a document of its own, while the
  // check's lines wait in `pending` for a close run again.
  bool close_refused = false;
  bool NeedCheck() { return state.check_open || Fail(u"Чек не открыт"_s); }
  void Print(const Variant& block) { state.paper << LinesOf(block); }
  void EndDocument() {
    close_refused = false;
    state.check_open = false;
    state.printing = false;
    state.check_sum = Currency();
    state.check_taxes.clear();
    state.check_taxed.clear();
  }
  // A correction check: a fiscal document of its own, in an open shift with no other document
  // open, for the "Сумма" of the correction data.
  bool Correction(Args args);
  // The report figures: sales of the shift, the drawer, the shift number.
  void Report(Args args, const QString& title);
};

}  // namespace tillon::onec
