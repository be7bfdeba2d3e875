// The fiscal processing's shift: the drawer and its cash, the reports, the opening of a shift, the
// fiscal drive's documents and re-registration, and the marking-code check run.

#include "stands/onec/fiscal_processing.h"

namespace tillon::onec {

// Builds the method table for cash, reports, shift, fiscal drive and marking codes, its lambdas
// all working on the one RegisterState that the check methods also change. A method first checks
// its argument count and looks up the device, then tests the register's state. Where a driver
// takes part in a change, it is asked before the state is touched, so a refusal leaves shift,
// drawer and counters as they were. The usual order is OpenSession, cash and checks, then ZReport,
// which closes the shift that CashIncome, XReport and ZReport itself require.
std::vector<Member<FiscalProcessing>> FiscalProcessing::ShiftRows() {
  using Row = Member<Self>;
  return {
      Row::Method(26, u"CashInDrawer", u"ПолучитьСуммуДенегВККМ",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args);
                    // The drawer moves with CashIncome and with the net cash of fiscal checks: a
                    // sale of 80.00 paid with 100.00 in cash adds 80.00. A Z report does not empty
                    // it, so the cash carries over into the next shift.
                    return self.state.drawer;
                  }),
      Row::Method(27, u"OpenDrawer", u"ОткрытьЯщик",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args);
                    self.stand_->Record(Format(u"ОткрытьЯщик: %d", args[0].To<int32_t>()));
                    // Without a driver the recorded line is the whole effect and the answer is
                    // true; with one, its refusal becomes the error text through Driven.
                    return !self.driver || self.Driven(self.driver->OpenDrawer());
                  }),
      // Above 0 an income, otherwise a payout of the absolute value.
      Row::Method(28, u"CashIncome", u"ВнесениеДенегВККМ",
                  [](Self& self, Args args) {
                    Expect(args, 3);
                    self.Device(args);
                    if (!self.NeedShift()) return false;
                    const Currency sum = args[1].ToCurrency();
                    // A payout larger than the drawer is refused here, before a driven register
                    // could pay it out: with 500.00 in the drawer, -700.00 fails and -200.00
                    // leaves 300.00. A sum of zero takes the payout branch and changes no cash.
                    if (sum <= Currency() && sum.Abs() > self.state.drawer)
                      return self.Fail(u"Недостаточно наличности"_s);
                    // The driver gets the sum with its sign, so one call serves both directions.
                    if (self.driver && !self.Driven(self.driver->CashInOut(sum))) return false;
                    if (sum > Currency()) {
                      self.state.drawer += sum;
                      self.state.paper << u"ВНЕСЕНИЕ " + Money(sum);
                    } else {
                      if (sum.Abs() > self.state.drawer) return self.Fail(u"Недостаточно наличности"_s);
                      self.state.drawer -= sum.Abs();
                      self.state.paper << u"ВЫПЛАТА " + Money(sum.Abs());
                    }
                    return true;
                  }),
      Row::Method(29, u"XReport", u"XОтчет",
                  [](Self& self, Args args) {
                    Expect(args, 7);
                    self.Device(args);
                    if (!self.NeedShift()) return false;
                    // A refused report returns before the paper and the count change. Unlike
                    // ZReport, this one leaves the shift open, clears no sums and makes no fiscal
                    // document.
                    if (self.driver && !self.Driven(self.driver->XReport())) return false;
                    self.Report(args, u"X-ОТЧЕТ"_s);
                    ++self.state.x_reports;
                    return true;
                  }),
      Row::Method(30, u"ZReport", u"ZОтчет",
                  [](Self& self, Args args) {
                    Expect(args, 7);
                    self.Device(args);
                    if (!self.NeedShift()) return false;
                    // This covers an open check as well: OpenCheck demands that printing is on,
                    // and EndDocument clears both flags together.
                    if (self.state.printing) return self.Fail(u"Документ не закрыт"_s);
                    if (self.driver && !self.Driven(self.driver->CloseShift())) return false;
                    // The report has to come before shift_sums is cleared below, since its sales
                    // figures are those of the shift being closed.
                    self.Report(args, u"Z-ОТЧЕТ"_s);
                    self.state.shift_open = false;
                    // The device's parameter mirrors shift_open for callers that read settings: 1
                    // when closed, as in Defaults(), and 2 once OpenSession has run. Both must
                    // change together.
                    self.Device(args)[u"статуссмены"_s] = 1;
                    self.state.shift_sums.clear();
                    ++self.state.z_reports;
                    self.NewDocument(args);
                    return true;
                  }),
      Row::Method(31, u"CalculationStateReport", u"ОтчетОТекущемСостоянииРасчетов",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args);
                    // No open shift is asked for here, so this report can also be made between
                    // shifts. It still counts as a fiscal document.
                    if (self.driver && !self.Driven(self.driver->SettlementsReport())) return false;
                    self.state.paper << u"ОТЧЕТ О СОСТОЯНИИ РАСЧЕТОВ"_s;
                    self.NewDocument(args);
                    return true;
                  }),
      Row::Method(32, u"OpenSession", u"ОткрытьСмену",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    if (self.state.shift_open) return self.Fail(u"Смена уже открыта"_s);
                    int driven_shift = 0;
                    if (self.driver && !self.Driven(self.driver->OpenShift(driven_shift))) return false;
                    self.state.shift_open = true;
                    ++self.state.shift_number;
                    // The register's own shift number wins when it gives one. From a stored 7, an
                    // answer of 15 makes the shift 15; an answer left at 0 keeps the stand's own
                    // count, 8.
                    if (driven_shift > 0) self.state.shift_number = driven_shift;
                    self.Device(args)[u"статуссмены"_s] = 2;
                    // Opening a shift takes a fiscal document number too, with a zero sum. In
                    // process the document is also stored, so FiscalDocumentData can find it.
                    self.NewDocument(args);
                    self.state.paper << Format(u"ОТКРЫТИЕ СМЕНЫ %d", self.state.shift_number);
                    return true;
                  }),
      Row::Method(33, u"SessionOpeningNeeded", u"ТребуетсяОткрытиеСмены",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args);
                    // The shift of a driven register is read afresh rather than taken from the
                    // stored flag. A state of 0 leaves the flag alone, 1 means closed and other
                    // values mean open.
                    if (self.driver) self.ReadShift();
                    return !self.state.shift_open;
                  }),
      Row::Method(34, u"CheckNumber", u"ПолучитьНомерЧека",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    // Only closed fiscal checks raise this number, and a new shift does not reset
                    // it.
                    return self.state.check_number;
                  }),
      Row::Method(35, u"SetTaxSystem", u"УстановитьСНО",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args)[u"сно"_s] = args[1].To<int32_t>();
                    return true;
                  }),
      Row::Method(37, u"FiscalDocumentNumber", u"ПолучитьНомерФД",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    // This counts fiscal documents of several kinds, so it runs ahead of the check
                    // number: in process, opening a shift, one sale and a Z report add 3 here but
                    // 1 to check_number.
                    return self.state.documents;
                  }),
      Row::Method(38, u"DocumentStatus", u"ПолучитьСтатусДокумента",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args);
                    // The check is tested first because printing is normally on during it as well;
                    // the other order would answer 1 for an open check.
                    return self.state.check_open ? 2 : self.state.printing ? 1 : 0;
                  }),
      Row::Method(39, u"FiscalizationInfo", u"ПолучитьРеквизитыФискализацииФН",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    args[1] = 0;
                    const Variant values[] = {self.state.tax_type};
                    return Variant(Structure::Make(u"TaxType"_s, values));
                  }),
      Row::Method(40, u"Reregister", u"ПеререгистрацияФН",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    // Reason code 3 is the only one accepted, and it is tested before the shift,
                    // so a wrong code is reported even while a shift is open.
                    if (args[1].Get(u"RegistrationReasonCode").To<int32_t>() != 3)
                      return self.Fail(u"Неверная причина перерегистрации"_s);
                    if (self.state.shift_open) return self.Fail(u"Смена открыта"_s);
                    if (self.driver)
                      return self.Fail(u"Перерегистрация не поддерживается обработкой драйвера"_s);
                    self.state.tax_type = args[1].Get(u"TaxType").To<int32_t>();
                    ++self.state.reregistrations;
                    self.NewDocument(args);
                    self.state.paper << u"ОТЧЕТ ОБ ИЗМЕНЕНИИ ПАРАМЕТРОВ РЕГИСТРАЦИИ"_s;
                    return true;
                  }),
      Row::Method(41, u"OpenMarkingSession", u"ОткрытьСессиюРегистрацииКМ",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    // The stored identifier doubles as the open flag, so one session runs at a
                    // time and a second opening is refused until the first is closed.
                    if (!self.state.marking_session.isEmpty()) return self.Fail(u"Сессия уже открыта"_s);
                    self.state.marking_session = args[1].ToText();
                    return true;
                  }),
      Row::Method(42, u"CloseMarkingSession", u"ЗакрытьСессиюРегистрацииКМ",
                  [](Self& self, Args args) {
                    Expect(args, 3);
                    self.Device(args);
                    // The caller must name the session that is open; another identifier fails and
                    // leaves it open. Closing does not remove the results already collected in
                    // marking_results.
                    if (self.state.marking_session.isEmpty() ||
                        self.state.marking_session != args[1].ToText())
                      return self.Fail(u"Нет такой сессии"_s);
                    self.state.marking_session.clear();
                    return true;
                  }),
      // Answers the share it was given, so that a test sees what was sent.
      Row::Method(43, u"CheckMarkingCode", u"ПроверитьКодМаркировки",
                  [](Self& self, Args args) {
                    Expect(args, 8);
                    self.Device(args);
                    // The check succeeds without looking at the code or the session. A share of 1
                    // and 2 comes back as Числитель 1 and Знаменатель 2.
                    const Variant values[] = {true, QString(), args[6], args[7]};
                    return Variant(Structure::Make(u"Выполнено,ТекстОшибки,Числитель,Знаменатель"_s, values));
                  }),
      // The fiscal drive's figures: 1 its number, 2 the last fiscal document, 3 the shift. The
      // value comes back in the third argument too; the fourth is 1 for a number it does not know.
      Row::Method(46, u"FiscalDriveParameter", u"ПолучитьПараметрЭКЛЗ",
                  [](Self& self, Args args) {
                    Expect(args, 4);
                    auto& device = self.Device(args);
                    const int number = args[1].To<int32_t>();
                    Variant value;
                    switch (number) {
                      case 1: value = device[u"фн"_s]; break;
                      case 2: value = self.state.documents; break;
                      case 3: value = self.state.shift_number; break;
                      default:
                        args[3] = 1;
                        // Fail is called for its error text alone: this method answers a value,
                        // not a success flag, so the caller learns of the failure from the fourth
                        // argument. The third argument stays as it was.
                        self.Fail(Format(u"Неизвестный параметр ЭКЛЗ %d", number));
                        return Variant();
                    }
                    args[2] = value;
                    args[3] = 0;
                    return value;
                  }),
      // The details of a fiscal document, the last one for 0: its number, its fiscal sign (ten
      // digits, zeros in front), the drive and its time, left in the device's parameters.
      Row::Method(
          50, u"FiscalDocumentData", u"ПолучитьРеквизитыФискальногоДокумента",
          [](Self& self, Args args) {
            Expect(args, 2);
            auto& device = self.Device(args);
            // A drive that has lost the document, as the parameter "ФДУтерян" asks.
            if (const auto lost = device.find(u"фдутерян"_s); lost != device.end() && lost->second.ToBool())
              Raise(u"Документ не найден в ФН"_s);
            // With 12 documents made, 0 or a negative number selects document 12, while 5 selects
            // document 5.
            const int number = args[1].To<int32_t>() > 0 ? args[1].To<int32_t>() : self.state.documents;
            const auto document = self.state.fiscal_documents.find(number);
            // Raise must leave the method, as the iterator is dereferenced below. A register with
            // no documents yet ends here as well, because number 0 is not found.
            if (document == self.state.fiscal_documents.end()) Raise(u"Документ не найден в ФН"_s);
            device[u"фд"_s] = number;
            device[u"фпд"_s] = document->second.sign;
            // Writing the drive number back also sets what FiscalDriveParameter answers for figure
            // 1 from now on, even when DriveNumber fell back to the stand's drive.
            device[u"фн"_s] = self.DriveNumber(args);
            device[u"времяфд"_s] = document->second.time;
            return 0;
          }),
      // The cashier's decision on a checked marking code, inside the open check run.
      Row::Method(47, u"SetMarkingResult", u"УстановитьРезультатОбработкиКМ",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    if (self.state.marking_session.isEmpty()) return self.Fail(u"Сессия не открыта"_s);
                    // As gives null for anything that is not a structure, so plain values are
                    // refused before they reach the results.
                    if (!args[1].As<Structure>()) return self.Fail(u"Нет результата обработки КМ"_s);
                    // The whole structure is kept in the order of the calls, without the session's
                    // identifier beside it.
                    self.state.marking_results.push_back(args[1]);
                    return true;
                  }),
  };
}

}  // namespace tillon::onec
