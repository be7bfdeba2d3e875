/*
 * Prints, closes and reports documents of a fiscal register, through a driver when there is one
 * and otherwise in the processing's own state. With a driver, lines printed inside an open
 * document wait in `pending`: SendCheck hands them over with the payments, and FinishPrint sends
 * what is left as plain text. BeginPrint empties that queue and lowers close_refused, which
 * SendCheck raises when the driver refuses a check and which makes later text go to the driver at
 * once. Counters, shift sums and paper are shared through `state`.
 */
#include "stands/onec/fiscal_processing.h"

#include <QCryptographicHash>

#include "platform/core/clock.h"

namespace tillon::onec {

// Flattens a block of print elements into text lines. An element is an array of 13 values, of
// which 0 is the alignment, 4 the line it belongs to, 5 the text and 12 a kind put before the
// text; other items become a line of their own.
QStringList LinesOf(const Variant& block) {
  QStringList lines;
  if (block.IsEmpty()) return lines;
  if (block.Type() == VarType::kText) return {block.ToText()};
  // The line value of the previous element; Empty means that the next element has nothing to join.
  Variant last_line;
  for (const Variant& item : block) {
    const auto element = item.As<Array>();
    if (!element || element->Items().size() != 13) {
      lines << (item.Type() == VarType::kText ? item.ToText() : PresentationOf(item));
      // A plain item ends the line, so an element after it cannot be glued to it even with the
      // same line value as before.
      last_line = Variant();
      continue;
    }
    const VariantArray& values = element->Items();
    const QString alignment = values[0].ToText();
    QString text = alignment == u"CUT" ? u"~~~~"_s : values[5].ToText();
    // The brackets go on before the alignment mark, so the mark stays in front: a centred "abc" of
    // kind "T" becomes "^[T: abc]".
    if (!values[12].ToText().isEmpty()) text = u"[" + values[12].ToText() + u": " + text + u"]";
    text.prepend(alignment == u"C" ? u"^"_s : alignment == u"R" ? u">"_s : QString());
    // Neighbouring elements of the same line value form one printed line: "Total" and a
    // right-aligned "100" give "Total>100". Elements without a line value stay separate.
    if (!last_line.IsEmpty() && SameValue(last_line, values[4]) && !lines.isEmpty()) {
      lines.back() += text;
    } else {
      lines << text;
    }
    last_line = values[4];
  }
  return lines;
}

// Prints the queued lines as plain text, a fiscal one as name, quantity, price and amount. It
// registers no sale; that is the work of SendCheck.
bool FiscalProcessing::FlushText() {
  QStringList lines;
  for (const PackageLine& line : pending) {
    lines << (line.fiscal ? Format(u"%s %s x %s = %s", line.name, Money(line.quantity), Money(line.price),
                                   Money(line.amount))
                          : line.text);
  }
  // Emptied before the driver is called, so the same lines are not printed again after a failure.
  pending.clear();
  return Driven(driver->PrintText(lines));
}

// Closes the check through the driver, which must be set. args[2] holds the payment rows. The type
// and the payments are checked before the queue is touched, so a refusal there leaves the lines
// waiting.
bool FiscalProcessing::SendCheck(Args args) {
  PackagePayments payments;
  // The processing's check types are sale, purchase, sale return and purchase return; the
  // register's operations are income, its return, expense and its return.
  constexpr int kOperations[] = {1, 3, 2, 4};
  if (state.check_type < 0 || state.check_type > 3)
    return Fail(Format(u"Неверный тип чека %d", state.check_type));
  // The two numberings cross in the middle: type 1 gives operation 3 and type 2 gives operation 2.
  payments.operation = kOperations[state.check_type];
  for (const Variant& row : args[2]) {
    const Currency paid = row.Get(u"сумма").ToCurrency();
    switch (row.Get(u"видоплатывккм").To<int32_t>()) {
      case 1: payments.cash += paid; break;
      case 2: payments.electronic += paid; break;
      case 3: payments.prepayment += paid; break;
      case 4: payments.postpayment += paid; break;
      case 5: payments.barter += paid; break;
      default: return Fail(Format(u"Неизвестный вид оплаты ККМ %d", row.Get(u"видоплатывккм").To<int32_t>()));
    }
  }
  ClosedReceipt receipt;
  std::vector<PackageLine> lines;
  // Taken out of the queue so that FinishPrint does not print them a second time after the check
  // is closed; a refusal by the driver puts them back.
  std::swap(lines, pending);
  if (!driver->ProcessCheck(lines, payments, receipt)) {
    pending = std::move(lines);
    close_refused = true;
    return Fail(driver->Error());
  }
  // The close counts the check and its document as an in-process register does.
  if (receipt.number > 0) state.check_number = receipt.number - 1;
  // A zero means that the driver did not tell the shift, and the number known so far stays.
  if (receipt.shift > 0) state.shift_number = receipt.shift;
  // The register numbers the document and signs it; the processing keeps what it answered. A
  // receipt whose answer lacks them is still closed, and its document cannot be read back.
  if (receipt.document > 0) {
    state.documents = receipt.document;
    if (!receipt.sign.isEmpty())
      state.fiscal_documents[receipt.document] = {.sign = receipt.sign,
                                                  .time = DocumentTime(receipt.date_time)};
  }
  return true;
}

// Brings the driver's time to the form OwnDocument uses by keeping its digits: yyyy-mm-dd hh:nn:ss
// becomes yyyymmddThhnn. This relies on the year coming first; a text with fewer than 12 digits is
// returned unchanged.
QString FiscalProcessing::DocumentTime(const QString& answered) {
  QString digits;
  for (const QChar c : answered)
    if (c.isDigit()) digits += c;
  return digits.size() >= 12 ? digits.left(8) + u'T' + digits.mid(8, 4) : answered;
}

// Makes a repeatable sign for a document closed without a driver: the same drive, number and sum
// within the same minute give the same one.
FiscalDocument FiscalProcessing::OwnDocument(Args args, int number, Currency sum) {
  const DateTime now = Now();
  const QString time = now.Format(u"yyyymmdd") + u'T' + now.Format(u"hhnn");
  const QByteArray digest = QCryptographicHash::hash(
      (DriveNumber(args) + u'|' + QString::number(number) + u'|' + Money(sum) + u'|' + time).toUtf8(),
      QCryptographicHash::Sha256);
  uint32_t value = 0;
  // The first four digest bytes, highest first. A 32-bit number has at most ten digits, so it is
  // padded to that width: bytes 00 00 01 02 give 258 and the sign "0000000258".
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(digest[i]);
  return {.sign = u"%1"_s.arg(value, 10, 10, QChar(u'0')), .time = time};
}

bool FiscalProcessing::Correction(Args args) {
  Expect(args, 2);
  Device(args);
  // Refused before the shift is looked at, so with a driver the answer is the same whether a shift
  // is open or not.
  if (driver) return Fail(u"Чек коррекции не поддерживается обработкой драйвера"_s);
  if (!NeedShift()) return false;
  if (state.printing) return Fail(u"Документ уже открыт"_s);
  // A parameter that is no structure and a structure without Сумма meet the same refusal below.
  const auto data = args[1].As<Structure>();
  const std::optional<Variant> sum = data ? data->Find(u"Сумма") : std::nullopt;
  if (!sum) return Fail(u"Нет данных чека коррекции"_s);
  const Currency amount = sum->ToCurrency();
  if (amount <= Currency()) return Fail(u"Неверная сумма коррекции"_s);
  // The total and the check number change only after the last check has passed, so a refused
  // correction is not counted.
  state.corrections += amount;
  ++state.check_number;
  NewDocument(args, amount);
  state.paper << u"ЧЕК КОРРЕКЦИИ " + Money(amount);
  return true;
}

// Writes the title to the paper and the results into the caller's parameters 3 to 6, so `args`
// must have at least seven; the length is not checked here.
void FiscalProcessing::Report(Args args, const QString& title) {
  state.paper << title;
  Currency sales;
  // Sales and purchase returns add, purchases and sale returns subtract: 100 under type 0 and 30
  // under type 2 give 70.
  for (const auto& [type, sum] : state.shift_sums) sales += (type == 0 || type == 3) ? sum : -sum;
  args[3] = state.check_number;
  args[4] = state.shift_number;
  args[5] = sales;
  args[6] = state.drawer;
}

const MemberTable<FiscalProcessing>& FiscalProcessing::Members() {
  // Joined from the four groups at the first call and kept for the life of the program.
  static const MemberTable<Self> table(
      JoinedRows<Self>({CommonRows(), DeviceRows(), CheckRows(), ShiftRows()}));
  return table;
}

std::vector<Member<FiscalProcessing>> FiscalProcessing::DeviceRows() {
  using Row = Member<Self>;
  return {
      Row::Method(10, u"CheckReady", u"ПроверитьГотовность",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    return true;
                  }),
      Row::Method(11, u"PrintLines", u"ПечатьБлокаСтрок",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    self.Print(args[1]);
                    // Outside a document there is no check for the lines to wait for, and after a
                    // refused close they must not join the lines put back for it; in both cases
                    // they are printed at once.
                    if (self.driver && (!self.state.printing || self.close_refused))
                      return self.Driven(self.driver->PrintText(LinesOf(args[1])));
                    self.Queue(args[1]);
                    return true;
                  }),
      Row::Method(12, u"RegisterDate", u"ДатаККМ",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args);
                    return Now();
                  }),
      Row::Method(13, u"SetRegisterDate", u"УстановитьДатуККМ",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args);
                    // The date is only checked for being set; RegisterDate goes on answering with
                    // the clock.
                    return args[1].ToDate() != DateTime() || self.Fail(u"Неверная дата"_s);
                  }),
      Row::Method(14, u"Connect", u"Подключиться",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args)[u"подключен"_s] = true;
                    return true;
                  }),
      Row::Method(15, u"Disconnect", u"Отключиться",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args)[u"подключен"_s] = false;
                    return true;
                  }),
      Row::Method(16, u"BeginPrint", u"НачалоПечати",
                  [](Self& self, Args args) {
                    Expect(args, 3);
                    auto& device = self.Device(args);
                    if (self.state.printing) return self.Fail(u"Документ уже открыт"_s);
                    const bool fiscal = args[1].ToBool();
                    // A document that is not fiscal needs no shift.
                    if (fiscal && !self.NeedShift()) return false;
                    self.state.printing = true;
                    // Lines left from an earlier document must not end up in this one, and its
                    // refused close must not keep PrintLines from queueing.
                    self.pending.clear();
                    self.close_refused = false;
                    self.state.fiscal = fiscal;
                    self.state.check_type = args[2].To<int32_t>();
                    device[u"чекначалпечататься"_s] = true;
                    device[u"фискальный"_s] = fiscal;
                    device[u"типчека"_s] = self.state.check_type;
                    return true;
                  }),
      Row::Method(17, u"FinishPrint", u"ОкончаниеПечати",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    self.Device(args)[u"чекначалпечататься"_s] = false;
                    // The document stays open for printing until its check is closed, so
                    // FinishPrint has to be called again after that.
                    if (self.state.check_open) return self.Fail(u"Чек не закрыт"_s);
                    self.state.printing = false;
                    // Without a driver there is nothing to send; with one, the result is that of
                    // printing the remaining lines.
                    return !self.driver || self.FlushText();
                  }),
      Row::Method(36, u"Beep", u"ЗвуковойСигнал",
                  [](Self& self, Args args) {
                    Expect(args, 1);
                    self.Device(args);
                  }),
      // The settings dialog: the settings text of the number, as it was last agreed; an empty one
      // gets the processing's own settings.
      Row::Method(44, u"Settings", u"Настройка",
                  [](Self& self, Args args) {
                    Expect(args, 2);
                    const int number = args[0].To<int32_t>();
                    if (number < 1) return self.Fail(Format(u"Неверный номер устройства %d", number));
                    QString text = args[1].ToText();
                    // The defaults are written as name=value pairs joined by semicolons, such as
                    // "a=1;b=2".
                    if (text.isEmpty()) {
                      QStringList pairs;
                      for (const auto& [name, value] : Defaults()) pairs << name + u'=' + value.ToText();
                      text = pairs.join(u';');
                    }
                    self.state.settings[number] = text;
                    // The parameter is also the result: the caller gets back the text that was
                    // stored under the number.
                    args[1] = text;
                    return true;
                  }),
  };
}

}  // namespace tillon::onec
