#include "stands/onec/device_processings.h"

#include <QCryptographicHash>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "stands/onec/display_processing.h"
#include "stands/onec/peripheral_processings.h"
#include "stands/onec/register_driver.h"
#include "stands/onec/shop.h"
#include "stands/onec/value_table.h"

namespace tillon::onec {
namespace {

using Json = nlohmann::ordered_json;

// 1C's refusal of a call with the wrong number of arguments.
QString Money(Currency sum) { return Variant(sum).ToText(); }

void Expect(Args args, size_t least, size_t most = 0) {
  if (args.size() < least || args.size() > std::max(least, most)) Raise(u"Неверное количество параметров");
}

// Метаданные() of a processing: its name and synonym, as the shop file gives them.
class ProcessingMetadata final : public Automated<ProcessingMetadata>, public Value1C {
 public:
  static const MemberTable<ProcessingMetadata>& Members() {
    using Row = Member<ProcessingMetadata>;
    static const MemberTable<ProcessingMetadata> table{
        Row::ReadOnly(1, u"Name", u"Имя", [](ProcessingMetadata& self) { return self.name_; }),
        Row::ReadOnly(2, u"Synonym", u"Синоним", [](ProcessingMetadata& self) { return self.synonym_; }),
    };
    return table;
  }
  ProcessingMetadata(QString name, QString synonym) : name_(std::move(name)), synonym_(std::move(synonym)) {}
  QString Presentation() const override { return u"ОбъектМетаданных: Обработка"_s; }

 private:
  QString name_;
  QString synonym_;
};

// What both kinds share: the logical devices that were initialised, their parameters and the last
// error text.
template <class T>
class Processing : public Automated<T>, public Value1C {
 public:
  explicit Processing(std::shared_ptr<Stand> stand, QString raises)
      : stand_(std::move(stand)), raises_(std::move(raises)), error_(raises_) {}

  // From the shop file's "name", "synonym" and "version"; without a version the processing has no
  // получитьверсиювнешнейобработки.
  void Describe(const Json& description) {
    name_ = QString::fromStdString(description.value("name", std::string()));
    synonym_ = QString::fromStdString(description.value("synonym", std::string()));
    version_ = QString::fromStdString(description.value("version", std::string()));
  }

 protected:
  // The parameters of the device `args[0]`; a device that was never initialised is refused.
  std::map<QString, Variant>& Device(Args args) {
    const int number = args[0].To<int32_t>();
    const auto it = devices_.find(number);
    if (it == devices_.end()) Raise(Format(u"Логическое устройство %d не инициализировано", number));
    return it->second;
  }
  bool Fail(const QString& text) {
    error_ = text;
    return false;
  }
  // What a kind does once a device is initialised, and once one is released.
  bool Initialised(int /*number*/) { return true; }
  void Released() {}

  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    if (!raises_.isEmpty() && id != kErrorText) Raise(raises_);
    return Automated<T>::DoInvoke(id, kind, args);
  }

  static constexpr DispId kErrorText = 1;

  StandLink stand_;
  QString raises_;
  QString error_;
  std::map<int, std::map<QString, Variant>> devices_;  // names in lower case
  std::map<int, std::map<QString, Variant>> settings_;
  QString name_;
  QString synonym_;
  QString version_;

  // The rows that every device processing has.
  static std::vector<Member<T>> CommonRows() {
    using Row = Member<T>;
    return {
        Row::Method(kErrorText, u"GetErrorDescription", u"ПолучитьОписаниеОшибки",
                    [](T& self) { return self.error_; }),
        Row::Method(2, u"Init", u"Инициализация",
                    [](T& self, Args args) {
                      Expect(args, 2);
                      const int number = args[0].To<int32_t>();
                      auto& device = self.devices_[number];
                      device = T::Defaults();
                      if (const auto settings = args[1].As<Structure>()) {
                        for (const Variant& item : args[1])
                          device[item.Get(u"Ключ").ToText().toLower()] = item.Get(u"Значение");
                      }
                      // The shop's settings keep "БезНДС" as a flag; the register speaks it as 1 or 0.
                      if (const auto no_vat = device.find(u"безндс"_s);
                          no_vat != device.end() && no_vat->second.Type() == VarType::kBool)
                        no_vat->second = no_vat->second.ToBool() ? 1 : 0;
                      self.settings_[number] = device;
                      return self.Initialised(number);
                    }),
        Row::Method(3, u"Done", u"Деинициализация",
                    [](T& self, Args args) {
                      Expect(args, 1);
                      self.devices_.erase(args[0].To<int32_t>());
                      self.Released();
                    }),
        Row::Method(4, u"SetParameter", u"УстановитьПараметр",
                    [](T& self, Args args) {
                      Expect(args, 3);
                      self.Device(args)[args[1].To<QString>().toLower()] = args[2];
                    }),
        Row::Method(5, u"GetParameter", u"ПолучитьПараметр",
                    [](T& self, Args args) {
                      Expect(args, 2);
                      auto& device = self.Device(args);
                      const auto it = device.find(args[1].To<QString>().toLower());
                      return it == device.end() ? Variant() : it->second;
                    }),
        Row::Method(6, u"ResetParameters", u"СброситьПараметры",
                    [](T& self, Args args) {
                      Expect(args, 1);
                      auto& device = self.Device(args);
                      // The register's place in the list is the initialiser's, not a document's.
                      const auto place = device.find(u"номервсписке"_s);
                      std::optional<Variant> kept;
                      if (place != device.end()) kept = place->second;
                      device = self.settings_[args[0].To<int32_t>()];
                      if (kept) device[u"номервсписке"_s] = *kept;
                    }),
        Row::Method(90, u"Metadata", u"Метаданные",
                    [](T& self) { return std::make_shared<ProcessingMetadata>(self.name_, self.synonym_); }),
        Row::Method(91, u"GetExternalProcessingVersion", u"ПолучитьВерсиюВнешнейОбработки",
                    [](T& self) {
                      if (self.version_.isEmpty())
                        Raise(u"Метод объекта не обнаружен (ПолучитьВерсиюВнешнейОбработки)");
                      return self.version_;
                    }),
    };
  }
};

// The lines of a print array: texts as they are; print elements (arrays of 13 values) by their
// text, the elements of one line number joined into one line, each centred one marked "^" and
// each right one ">", a cut as "~~~~"; anything else as 1C presents it.
QStringList LinesOf(const Variant& block) {
  QStringList lines;
  if (block.IsEmpty()) return lines;
  if (block.Type() == VarType::kText) return {block.ToText()};
  Variant last_line;
  for (const Variant& item : block) {
    const auto element = item.As<Array>();
    if (!element || element->Items().size() != 13) {
      lines << (item.Type() == VarType::kText ? item.ToText() : PresentationOf(item));
      last_line = Variant();
      continue;
    }
    const VariantArray& values = element->Items();
    const QString alignment = values[0].ToText();
    QString text = alignment == u"CUT" ? u"~~~~"_s : values[5].ToText();
    if (!values[12].ToText().isEmpty()) text = u"[" + values[12].ToText() + u": " + text + u"]";
    text.prepend(alignment == u"C" ? u"^"_s : alignment == u"R" ? u">"_s : QString());
    if (!last_line.IsEmpty() && SameValue(last_line, values[4]) && !lines.isEmpty()) {
      lines.back() += text;
    } else {
      lines << text;
    }
    last_line = values[4];
  }
  return lines;
}

class FiscalProcessing final : public Processing<FiscalProcessing> {
 public:
  using Processing::Processing;
  static const MemberTable<FiscalProcessing>& Members();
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
  // the rest to a text document at ОкончаниеПечати.
  void Queue(const Variant& block) {
    if (!driver) return;
    const QStringList lines = LinesOf(block);
    for (const QString& line : lines) pending.push_back(PackageLine{.text = line});
  }
  // A document that is not fiscal prints its registrations as text.
  bool FlushText() {
    QStringList lines;
    for (const PackageLine& line : pending) {
      lines << (line.fiscal ? Format(u"%s %s x %s = %s", line.name, Money(line.quantity), Money(line.price),
                                     Money(line.amount))
                            : line.text);
    }
    pending.clear();
    return Driven(driver->PrintText(lines));
  }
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
  bool SendCheck(Args args) {
    PackagePayments payments;
    // The check types of the processing: sale, return, expense, expense return.
    payments.operation = state.check_type + 1;
    for (const Variant& row : args[2]) {
      const Currency paid = row.Get(u"сумма").ToCurrency();
      switch (row.Get(u"видоплатывккм").To<int32_t>()) {
        case 1: payments.cash += paid; break;
        case 2: payments.electronic += paid; break;
        case 3: payments.prepayment += paid; break;
        case 4: payments.postpayment += paid; break;
        case 5: payments.barter += paid; break;
        default:
          return Fail(Format(u"Неизвестный вид оплаты ККМ %d", row.Get(u"видоплатывккм").To<int32_t>()));
      }
    }
    ClosedReceipt receipt;
    std::vector<PackageLine> lines;
    std::swap(lines, pending);
    if (!driver->ProcessCheck(lines, payments, receipt)) {
      pending = std::move(lines);
      return Fail(driver->Error());
    }
    // The close counts the check and its document as an in-process register does.
    if (receipt.number > 0) state.check_number = receipt.number - 1;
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
  // The register's time of a document, "2026-12-28T12:00:00" and the like, as "yyyyMMddThhmm".
  static QString DocumentTime(const QString& answered) {
    QString digits;
    for (const QChar c : answered)
      if (c.isDigit()) digits += c;
    return digits.size() >= 12 ? digits.left(8) + u'T' + digits.mid(8, 4) : answered;
  }
  // The fiscal drive of the device: its parameter "ФН", or the stand's drive.
  QString DriveNumber(Args args) {
    auto& device = Device(args);
    const auto it = device.find(u"фн"_s);
    const QString own = it == device.end() ? QString() : it->second.ToText();
    return own.isEmpty() ? u"9999078900001234"_s : own;
  }
  // A document that the in-process register makes itself: signed over its number, sum and time
  // (ten digits, zeros in front), at the time of the clock.
  FiscalDocument OwnDocument(Args args, int number, Currency sum) {
    const DateTime now = Now();
    const QString time = now.Format(u"yyyymmdd") + u'T' + now.Format(u"hhnn");
    const QByteArray digest = QCryptographicHash::hash(
        (DriveNumber(args) + u'|' + QString::number(number) + u'|' + Money(sum) + u'|' + time).toUtf8(),
        QCryptographicHash::Sha256);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(digest[i]);
    return {.sign = u"%1"_s.arg(value, 10, 10, QChar(u'0')), .time = time};
  }

  std::vector<PackageLine> pending;  // the open document's lines, with a driver
  bool NeedCheck() { return state.check_open || Fail(u"Чек не открыт"_s); }
  void Print(const Variant& block) { state.paper << LinesOf(block); }
  void EndDocument() {
    state.check_open = false;
    state.printing = false;
    state.check_sum = Currency();
    state.check_taxes.clear();
    state.check_taxed.clear();
  }
  // A correction check: a fiscal document of its own, in an open shift with no other document
  // open, for the "Сумма" of the correction data.
  bool Correction(Args args) {
    Expect(args, 2);
    Device(args);
    if (driver) return Fail(u"Чек коррекции не поддерживается обработкой драйвера"_s);
    if (!NeedShift()) return false;
    if (state.printing) return Fail(u"Документ уже открыт"_s);
    const auto data = args[1].As<Structure>();
    const std::optional<Variant> sum = data ? data->Find(u"Сумма") : std::nullopt;
    if (!sum) return Fail(u"Нет данных чека коррекции"_s);
    const Currency amount = sum->ToCurrency();
    if (amount <= Currency()) return Fail(u"Неверная сумма коррекции"_s);
    state.corrections += amount;
    ++state.check_number;
    ++state.documents;
    state.paper << u"ЧЕК КОРРЕКЦИИ " + Money(amount);
    return true;
  }
  // The report figures: sales of the shift, the drawer, the shift number.
  void Report(Args args, const QString& title) {
    state.paper << title;
    Currency sales;
    for (const auto& [type, sum] : state.shift_sums) sales += (type == 0 || type == 3) ? sum : -sum;
    args[3] = state.check_number;
    args[4] = state.shift_number;
    args[5] = sales;
    args[6] = state.drawer;
  }
};

const MemberTable<FiscalProcessing>& FiscalProcessing::Members() {
  using Row = Member<Self>;
  static const MemberTable<Self> table = [] {
    std::vector<Row> rows = CommonRows();
    const std::initializer_list<Row> own{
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
                      if (self.driver && !self.state.printing)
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
                      if (fiscal && !self.NeedShift()) return false;
                      self.state.printing = true;
                      self.pending.clear();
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
                      if (self.state.check_open) return self.Fail(u"Чек не закрыт"_s);
                      self.state.printing = false;
                      return !self.driver || self.FlushText();
                    }),
        Row::Method(18, u"OpenCheck", u"ОткрытьЧек",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      if (!self.state.printing) return self.Fail(u"Печать документа не начата"_s);
                      if (self.state.check_open) return self.Fail(u"Чек уже открыт"_s);
                      self.state.check_open = true;
                      return true;
                    }),
        Row::Method(19, u"RegisterSale", u"РегистрацияПродажи",
                    [](Self& self, Args args) {
                      Expect(args, 7, 8);
                      self.Device(args);
                      if (!self.NeedCheck()) return false;
                      const Currency quantity = args[3].ToCurrency();
                      if (quantity <= Currency()) return self.Fail(u"Неверное количество"_s);
                      // With registration data the price is the unit's; without it, it is the
                      // amount of the whole line, and the unit price is shown as the register
                      // works it out.
                      const bool unit_price = args.size() == 8;
                      const Currency sum = unit_price
                                               ? args[2].ToCurrency().Times(quantity, Rounding::kHalfEven, 2)
                                               : args[2].ToCurrency();
                      const Currency price =
                          unit_price ? args[2].ToCurrency() : sum.DividedBy(quantity, Rounding::kHalfEven, 2);
                      self.Print(args[1]);
                      self.state.paper << Format(u"%s x %s = %s", Money(price), Money(quantity), Money(sum));
                      self.state.check_sum += sum;
                      if (self.driver) {
                        PackageLine line{.fiscal = true, .quantity = quantity, .price = price, .amount = sum};
                        const Variant data = unit_price ? args[7] : Variant();
                        const auto field = [&](QStringView name) {
                          const auto structure = data.As<Structure>();
                          const std::optional<Variant> value =
                              structure ? structure->Find(name) : std::nullopt;
                          return value && !value->IsEmpty() ? *value : Variant();
                        };
                        line.name = field(u"Наименование").ToText();
                        if (line.name.isEmpty()) line.name = LinesOf(args[1]).join(u' ').trimmed();
                        // A line of a whole section comes with no text of its own.
                        if (line.name.isEmpty()) line.name = Format(u"Секция %d", args[4].To<int32_t>());
                        if (const Variant method = field(u"ПризнакСпособаРасчета"); !method.IsEmpty())
                          line.method = method.To<int32_t>();
                        if (const Variant subject = field(u"ПризнакПредметаРасчета"); !subject.IsEmpty())
                          line.subject = subject.To<int32_t>();
                        if (!args[5].IsEmpty()) {
                          for (const Variant& tax : args[5]) {
                            line.tax_number = tax.Get(u"налогвккм").To<int32_t>();
                            line.tax += tax.Get(u"сумманалога").ToCurrency();
                          }
                        }
                        self.pending.push_back(line);
                      }
                      // The tax table of the line: the tax each register tax number carries.
                      if (!args[5].IsEmpty()) {
                        for (const Variant& tax : args[5]) {
                          const int number = tax.Get(u"налогвккм").To<int32_t>();
                          self.state.check_taxes[number] += tax.Get(u"сумманалога").ToCurrency();
                          self.state.check_taxed[number] += tax.Get(u"сумма").ToCurrency();
                        }
                      }
                      args[6] = 0;
                      return true;
                    }),
        Row::Method(20, u"DiscountOnCheck", u"СкидкаНаЧек",
                    [](Self& self, Args args) {
                      Expect(args, 4);
                      self.Device(args);
                      if (!self.NeedCheck()) return false;
                      self.Print(args[2]);
                      const Currency discount = args[1].ToCurrency();
                      if (self.driver) {
                        // Spread over the lines by their amounts, the rest of the rounding on the last.
                        Currency left = discount;
                        const Currency total = self.state.check_sum;
                        PackageLine* last = self.LastLine();
                        for (PackageLine& line : self.pending) {
                          if (!line.fiscal || &line == last || total == Currency()) continue;
                          const Currency share = discount.Times(line.amount, Rounding::kHalfEven, 2)
                                                     .DividedBy(total, Rounding::kHalfEven, 2);
                          Discount(line, share);
                          left -= share;
                        }
                        if (!last) return self.Fail(u"Нет позиций для скидки"_s);
                        Discount(*last, left);
                      }
                      self.state.check_sum -= discount;
                      return true;
                    }),
        Row::Method(21, u"DiscountOnBuy", u"СкидкаНаПокупку",
                    [](Self& self, Args args) {
                      Expect(args, 4);
                      self.Device(args);
                      if (!self.NeedCheck()) return false;
                      self.Print(args[3]);
                      if (self.driver) {
                        PackageLine* line = self.LastLine();
                        if (!line) return self.Fail(u"Нет позиций для скидки"_s);
                        Discount(*line, args[1].ToCurrency());
                      }
                      self.state.check_sum -= args[1].ToCurrency();
                      return true;
                    }),
        Row::Method(22, u"StornoDiscountOnBuy", u"СторноСкидкиНаПокупку",
                    [](Self& self, Args args) {
                      Expect(args, 4);
                      self.Device(args);
                      if (!self.NeedCheck()) return false;
                      if (self.driver) {
                        PackageLine* line = self.LastLine();
                        if (!line) return self.Fail(u"Нет позиций для скидки"_s);
                        Discount(*line, -args[1].ToCurrency());
                      }
                      self.state.check_sum += args[1].ToCurrency();
                      return true;
                    }),
        Row::Method(23, u"Storno", u"Сторно",
                    [](Self& self, Args args) {
                      Expect(args, 6);
                      self.Device(args);
                      if (!self.NeedCheck()) return false;
                      // The price of a storno is the amount of the line it takes back.
                      self.Print(args[1]);
                      if (self.driver) {
                        // The register takes a check whole: the storno takes back the last line of
                        // that amount before it is sent.
                        const Currency amount = args[2].ToCurrency();
                        const auto it = std::find_if(
                            self.pending.rbegin(), self.pending.rend(),
                            [&](const PackageLine& line) { return line.fiscal && line.amount == amount; });
                        if (it == self.pending.rend()) return self.Fail(u"Нет позиции для сторно"_s);
                        self.pending.erase(std::next(it).base());
                      }
                      self.state.check_sum -= args[2].ToCurrency();
                      return true;
                    }),
        // The payments are a value table of ВидОплатыВККМ and Сумма; cash pays the change.
        Row::Method(24, u"CloseCheck", u"ЗакрытьЧек",
                    [](Self& self, Args args) {
                      Expect(args, 6);
                      auto& device = self.Device(args);
                      if (!self.NeedCheck()) return false;
                      // A register out of paper, as the parameter "НетБумаги" says, refuses the
                      // close and keeps the open check with its registrations.
                      if (const auto out = device.find(u"нетбумаги"_s);
                          out != device.end() && out->second.ToBool())
                        return self.Fail(u"Нет бумаги"_s);
                      const Currency sum = args[1].ToCurrency();
                      if (sum != self.state.check_sum)
                        return self.Fail(Format(u"Сумма чека %s не равна сумме регистраций %s", Money(sum),
                                                Money(self.state.check_sum)));
                      Currency paid;
                      Currency cash;
                      for (const Variant& row : args[2]) {
                        paid += row.Get(u"сумма").ToCurrency();
                        if (row.Get(u"видоплатывккм").To<int32_t>() == 1)
                          cash += row.Get(u"сумма").ToCurrency();
                      }
                      const Currency change = paid - sum;
                      if (change < Currency()) return self.Fail(u"Недостаточно оплаты"_s);
                      if (change > cash) return self.Fail(u"Сдача больше наличных"_s);
                      const int type = self.state.check_type;
                      const Currency net_cash = cash - change;
                      if (self.state.fiscal && type != 0 && type != 3 && net_cash > self.state.drawer)
                        return self.Fail(u"Недостаточно наличности"_s);
                      if (self.driver) {
                        if (!(self.state.fiscal ? self.SendCheck(args) : self.FlushText())) return false;
                      }
                      self.state.paper << u"ИТОГ " + Money(sum) << u"СДАЧА " + Money(change);
                      if (!self.state.fiscal) {
                        // A document that is not fiscal moves no money and counts in no total.
                        self.EndDocument();
                        args[5] = 0;
                        return true;
                      }
                      if (type == 0 || type == 3) {
                        self.state.drawer += net_cash;
                      } else {
                        if (net_cash > self.state.drawer) return self.Fail(u"Недостаточно наличности"_s);
                        self.state.drawer -= net_cash;
                      }
                      self.state.shift_sums[type] += sum;
                      ++self.state.check_number;
                      if (!self.driver) {
                        ++self.state.documents;
                        self.state.fiscal_documents[self.state.documents] =
                            self.OwnDocument(args, self.state.documents, sum);
                      }
                      self.EndDocument();
                      args[5] = 0;
                      return true;
                    }),
        Row::Method(25, u"CancelCheck", u"ОтменитьЧек",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      if (!self.state.printing) return self.Fail(u"Нет открытого документа"_s);
                      self.state.paper << u"ЧЕК АННУЛИРОВАН"_s;
                      // Nothing of the check has reached a driven register.
                      self.pending.clear();
                      // A cancelled document is over; a closed one waits for ОкончаниеПечати,
                      // which follows what is printed after the check.
                      self.Device(args)[u"чекначалпечататься"_s] = false;
                      self.EndDocument();
                      return true;
                    }),
        Row::Method(26, u"CashInDrawer", u"ПолучитьСуммуДенегВККМ",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      return self.state.drawer;
                    }),
        Row::Method(27, u"OpenDrawer", u"ОткрытьЯщик",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      self.stand_->Record(Format(u"ОткрытьЯщик: %d", args[0].To<int32_t>()));
                      return !self.driver || self.Driven(self.driver->OpenDrawer());
                    }),
        // Above 0 an income, otherwise a payout of the absolute value.
        Row::Method(28, u"CashIncome", u"ВнесениеДенегВККМ",
                    [](Self& self, Args args) {
                      Expect(args, 3);
                      self.Device(args);
                      if (!self.NeedShift()) return false;
                      const Currency sum = args[1].ToCurrency();
                      if (sum <= Currency() && sum.Abs() > self.state.drawer)
                        return self.Fail(u"Недостаточно наличности"_s);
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
                      if (self.state.printing) return self.Fail(u"Документ не закрыт"_s);
                      if (self.driver && !self.Driven(self.driver->CloseShift())) return false;
                      self.Report(args, u"Z-ОТЧЕТ"_s);
                      self.state.shift_open = false;
                      self.Device(args)[u"статуссмены"_s] = 1;
                      self.state.shift_sums.clear();
                      ++self.state.z_reports;
                      ++self.state.documents;
                      return true;
                    }),
        Row::Method(31, u"CalculationStateReport", u"ОтчетОТекущемСостоянииРасчетов",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      if (self.driver && !self.Driven(self.driver->SettlementsReport())) return false;
                      self.state.paper << u"ОТЧЕТ О СОСТОЯНИИ РАСЧЕТОВ"_s;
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
                      if (driven_shift > 0) self.state.shift_number = driven_shift;
                      self.Device(args)[u"статуссмены"_s] = 2;
                      ++self.state.documents;
                      self.state.paper << Format(u"ОТКРЫТИЕ СМЕНЫ %d", self.state.shift_number);
                      return true;
                    }),
        Row::Method(33, u"SessionOpeningNeeded", u"ТребуетсяОткрытиеСмены",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      if (self.driver) self.ReadShift();
                      return !self.state.shift_open;
                    }),
        Row::Method(34, u"CheckNumber", u"ПолучитьНомерЧека",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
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
                      return self.state.documents;
                    }),
        Row::Method(38, u"DocumentStatus", u"ПолучитьСтатусДокумента",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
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
                      if (args[1].Get(u"RegistrationReasonCode").To<int32_t>() != 3)
                        return self.Fail(u"Неверная причина перерегистрации"_s);
                      if (self.state.shift_open) return self.Fail(u"Смена открыта"_s);
                      if (self.driver)
                        return self.Fail(u"Перерегистрация не поддерживается обработкой драйвера"_s);
                      self.state.tax_type = args[1].Get(u"TaxType").To<int32_t>();
                      ++self.state.reregistrations;
                      ++self.state.documents;
                      self.state.paper << u"ОТЧЕТ ОБ ИЗМЕНЕНИИ ПАРАМЕТРОВ РЕГИСТРАЦИИ"_s;
                      return true;
                    }),
        Row::Method(41, u"OpenMarkingSession", u"ОткрытьСессиюРегистрацииКМ",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      if (!self.state.marking_session.isEmpty()) return self.Fail(u"Сессия уже открыта"_s);
                      self.state.marking_session = args[1].ToText();
                      return true;
                    }),
        Row::Method(42, u"CloseMarkingSession", u"ЗакрытьСессиюРегистрацииКМ",
                    [](Self& self, Args args) {
                      Expect(args, 3);
                      self.Device(args);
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
                      const Variant values[] = {true, QString(), args[6], args[7]};
                      return Variant(
                          Structure::Make(u"Выполнено,ТекстОшибки,Числитель,Знаменатель"_s, values));
                    }),
        Row::Method(36, u"Beep", u"ЗвуковойСигнал",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                    }),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    const std::initializer_list<Row> more{
        // The settings dialog: the settings text of the number, as it was last agreed; an empty one
        // gets the processing's own settings.
        Row::Method(44, u"Settings", u"Настройка",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      const int number = args[0].To<int32_t>();
                      if (number < 1) return self.Fail(Format(u"Неверный номер устройства %d", number));
                      QString text = args[1].ToText();
                      if (text.isEmpty()) {
                        QStringList pairs;
                        for (const auto& [name, value] : Defaults()) pairs << name + u'=' + value.ToText();
                        text = pairs.join(u';');
                      }
                      self.state.settings[number] = text;
                      args[1] = text;
                      return true;
                    }),
        // The taxes of the open check by register tax number; a check of another type has none.
        Row::Method(45, u"CheckTaxes", u"ПолучитьНалогиВЧеке",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      const int type = args[1].To<int32_t>();
                      if (type < 0 || type > 3)
                        return Variant(self.Fail(Format(u"Неверный тип чека %d", type)));
                      const auto taxes = ValueTable::Make();
                      for (const QStringView column : {u"НалогВККМ", u"Сумма", u"СуммаНалога"})
                        taxes->AddColumn(column.toString());
                      if (self.state.check_open && type == self.state.check_type) {
                        for (const auto& [number, tax] : self.state.check_taxes) {
                          const auto row = taxes->AddRow();
                          (*row)[u"НалогВККМ"] = number;
                          (*row)[u"Сумма"] = self.state.check_taxed[number];
                          (*row)[u"СуммаНалога"] = tax;
                        }
                      }
                      return Variant(taxes);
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
              const int number = args[1].To<int32_t>() > 0 ? args[1].To<int32_t>() : self.state.documents;
              const auto document = self.state.fiscal_documents.find(number);
              if (document == self.state.fiscal_documents.end()) Raise(u"Документ не найден в ФН"_s);
              device[u"фд"_s] = number;
              device[u"фпд"_s] = document->second.sign;
              device[u"фн"_s] = self.DriveNumber(args);
              device[u"времяфд"_s] = document->second.time;
              return 0;
            }),
        // The cashier's decision on a checked marking code, inside the open check run.
        Row::Method(48, u"CorrectionCheck", u"ЧекКоррекции",
                    [](Self& self, Args args) { return self.Correction(args); }),
        Row::Method(49, u"CorrectionCheck12", u"ЧекКоррекции_1_2",
                    [](Self& self, Args args) {
                      const bool done = self.Correction(args);
                      const Variant values[] = {done, done ? QString() : self.error_};
                      return Variant(Structure::Make(u"Результат,ТекстОшибки"_s, values));
                    }),
        Row::Method(47, u"SetMarkingResult", u"УстановитьРезультатОбработкиКМ",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      if (self.state.marking_session.isEmpty()) return self.Fail(u"Сессия не открыта"_s);
                      if (!args[1].As<Structure>()) return self.Fail(u"Нет результата обработки КМ"_s);
                      self.state.marking_results.push_back(args[1]);
                      return true;
                    }),
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return MemberTable<Self>(rows);
  }();
  return table;
}

// A register that prints through another and keeps its device totals (cash, non-cash by payment
// kind, its check number) for itself.
class UnfiscalProcessing final : public Processing<UnfiscalProcessing> {
 public:
  using Processing::Processing;
  static const MemberTable<UnfiscalProcessing>& Members();
  QString Presentation() const override { return u"ВнешняяОбработкаОбъект.НефискальныйРегистратор"_s; }
  static std::map<QString, Variant> Defaults() { return {}; }

 private:
  using Self = UnfiscalProcessing;

  // The register list's row of the register whose number the settings give.
  Variant Printer() {
    for (const auto& [number, device] : devices_) {
      const auto it = device.find(u"ккмпринтера"_s);
      if (it == device.end()) continue;
      const auto row = stand_->GetShop().registers->Rows();
      for (const auto& kkm : row) {
        if ((*kkm)[u"номер"] == it->second && !(*kkm)[u"форма"].IsEmpty()) return kkm;
      }
      Raise(Format(u"Нет ККМ-принтера %s", it->second.ToText()));
    }
    Raise(u"Не задан ККМ-принтер"_s);
  }

  Currency cash_;
  std::shared_ptr<Map> non_cash_ = std::make_shared<Map>();
  int check_number_ = 0;
};

const MemberTable<UnfiscalProcessing>& UnfiscalProcessing::Members() {
  using Row = Member<Self>;
  static const MemberTable<Self> table = [] {
    std::vector<Row> rows = CommonRows();
    const std::initializer_list<Row> own{
        Row::ReadOnly(10, u"PrinterRegister", u"СтрокаККМПринтера",
                      [](Self& self) { return self.Printer(); }),
        Row::Method(11, u"GetDeviceParameters", u"ПолучитьПараметрыУстройства",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      const auto copy = std::make_shared<Map>();
                      for (const Variant& item : Variant(self.non_cash_))
                        copy->Insert(item.Get(u"Ключ"), item.Get(u"Значение"));
                      const Variant values[] = {self.cash_, Variant(copy), self.check_number_};
                      return Variant(Structure::Make(u"Наличные,НеНаличные,НомерЧека"_s, values));
                    }),
        Row::Method(12, u"IncreaseCheckNumber", u"УвеличитьНомерЧека",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      args[1].Set(u"НомерЧека", args[1].Get(u"НомерЧека").To<int32_t>() + 1);
                    }),
        Row::Method(13, u"SaveDeviceParameters", u"СохранитьПараметрыУстройства",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      self.cash_ = args[1].Get(u"Наличные").ToCurrency();
                      self.non_cash_ = ObjectOf<Map>(args[1].Get(u"НеНаличные"), u"Соответствие");
                      self.check_number_ = args[1].Get(u"НомерЧека").To<int32_t>();
                    }),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return MemberTable<Self>(rows);
  }();
  return table;
}

// Scales that weigh what the shop file puts on them: "weight" (a decimal text) and "stable" (true
// unless given). A reading while nothing is stable fails with its error text.
class ScalesProcessing final : public Processing<ScalesProcessing> {
 public:
  ScalesProcessing(std::shared_ptr<Stand> stand, QString raises, const Json& description)
      : Processing(std::move(stand), std::move(raises)),
        weight_(Currency::Parse(QString::fromStdString(description.value("weight", "0")), u'.')),
        stable_(description.value("stable", true)),
        refresh_(description.value("refresh", false)) {}
  static const MemberTable<ScalesProcessing>& Members();
  QString Presentation() const override { return u"ВнешняяОбработкаОбъект.Весы"_s; }
  static std::map<QString, Variant> Defaults() { return {}; }

 private:
  using Self = ScalesProcessing;

  Currency weight_;
  bool stable_;
  bool refresh_;
  Variant mass_;
  QString tare_;
  Currency zero_;
  QStringList operations_;
};

const MemberTable<ScalesProcessing>& ScalesProcessing::Members() {
  using Row = Member<Self>;
  static const MemberTable<Self> table = [] {
    std::vector<Row> rows = CommonRows();
    // The parameter that tells whether the scales refresh the weight by themselves.
    rows[4] = Row::Method(5, u"GetParameter", u"ПолучитьПараметр", [](Self& self, Args args) {
      Expect(args, 2);
      auto& device = self.Device(args);
      const QString name = args[1].To<QString>().toLower();
      if (name == u"автоматическиобновлятьвесвсинхронномрежиме") return Variant(self.refresh_);
      const auto it = device.find(name);
      return it == device.end() ? Variant() : it->second;
    });
    const std::initializer_list<Row> own{
        Row::Method(10, u"Connect", u"Подключиться",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      return true;
                    }),
        Row::Method(11, u"Disconnect", u"Отключиться",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      return true;
                    }),
        Row::Method(12, u"CheckStable", u"ПроверитьУспокоение",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      return self.stable_ || self.Fail(u"Вес не успокоился"_s);
                    }),
        Row::Method(13, u"SetZero", u"УстановитьНоль",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      self.zero_ = self.weight_;
                      return true;
                    }),
        Row::Method(14, u"SetTare", u"УстановитьТару",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      self.zero_ = self.weight_;
                      self.tare_ = u"T"_s;
                      return true;
                    }),
        Row::Method(15, u"GetWeight", u"ПолучитьМассу",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      if (!self.stable_) return self.Fail(u"Вес не успокоился"_s);
                      self.mass_ = self.weight_ - self.zero_;
                      return true;
                    }),
        Row::ReadOnly(16, u"Mass", u"Масса", [](Self& self) { return self.mass_; }),
        Row::ReadOnly(17, u"TareSign", u"ПризнакТары", [](Self& self) { return self.tare_; }),
        Row::Method(18, u"BeforeOperation", u"ПередВыполнениемОперации",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      self.operations_ << u"до: " + args[1].ToText();
                    }),
        Row::Method(19, u"AfterOperation", u"ПослеВыполненияОперации",
                    [](Self& self, Args args) {
                      Expect(args, 2);
                      self.Device(args);
                      self.operations_ << u"после: " + args[1].ToText();
                    }),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return MemberTable<Self>(rows);
  }();
  return table;
}

// A scanner: it connects, and tells of its driver unless the shop file says "no_driver_info".
class ScannerProcessing final : public Processing<ScannerProcessing> {
 public:
  ScannerProcessing(std::shared_ptr<Stand> stand, QString raises, const Json& description)
      : Processing(std::move(stand), std::move(raises)),
        driver_info_(!description.value("no_driver_info", false)) {}
  static const MemberTable<ScannerProcessing>& Members();
  QString Presentation() const override { return u"ВнешняяОбработкаОбъект.Сканер"_s; }
  static std::map<QString, Variant> Defaults() { return {}; }

 private:
  using Self = ScannerProcessing;
  bool driver_info_;
};

const MemberTable<ScannerProcessing>& ScannerProcessing::Members() {
  using Row = Member<Self>;
  static const MemberTable<Self> table = [] {
    std::vector<Row> rows = CommonRows();
    const std::initializer_list<Row> own{
        Row::Method(10, u"Connect", u"Подключиться",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args)[u"подключен"_s] = true;
                      return true;
                    }),
        Row::Method(11, u"Disconnect", u"Отключиться",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args)[u"подключен"_s] = false;
                      return true;
                    }),
        Row::Method(12, u"DriverInfo", u"ПолучитьИнформациюОДрайвере",
                    [](Self& self, Args args) {
                      Expect(args, 1);
                      self.Device(args);
                      if (!self.driver_info_) Raise(u"Метод не поддерживается"_s);
                      const Variant values[] = {u"Сканер стенда"_s, u"1.0"_s};
                      return Variant(Structure::Make(u"Имя,Версия"_s, values));
                    }),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return MemberTable<Self>(rows);
  }();
  return table;
}

}  // namespace

Variant NewDeviceProcessing(const std::shared_ptr<Stand>& stand, const Json& description) {
  if (Variant other = NewPeripheralProcessing(stand, description); !other.IsEmpty()) return other;
  const QString kind = QString::fromStdString(description.value("kind", std::string()));
  const QString raises = QString::fromStdString(description.value("raises", std::string()));
  const auto described = [&](auto processing) {
    processing->Describe(description);
    return Variant(processing);
  };
  if (kind == u"fiscal") {
    const auto fiscal = std::make_shared<FiscalProcessing>(stand, raises);
    if (description.contains("driver")) {
      fiscal->driver = std::make_unique<RegisterDriver>(
          [link = StandLink(stand)] { return std::shared_ptr<Stand>(link)->Connection(); },
          description["driver"]);
    }
    stand->AddTape([weak = std::weak_ptr<FiscalProcessing>(fiscal)] {
      const auto alive = weak.lock();
      return alive ? alive->state.paper : QStringList();
    });
    return described(fiscal);
  }
  if (kind == u"unfiscal") return described(std::make_shared<UnfiscalProcessing>(stand, raises));
  if (kind == u"scales") return described(std::make_shared<ScalesProcessing>(stand, raises, description));
  if (kind == u"scanner") return described(std::make_shared<ScannerProcessing>(stand, raises, description));
  if (kind == u"display") return NewDisplayProcessing(stand, description);
  throw Error(u"Shop file: a processing of an unknown kind: " + kind);
}

RegisterState* FiscalStateOf(const Variant& processing) {
  const auto fiscal = processing.As<FiscalProcessing>();
  return fiscal ? &fiscal->state : nullptr;
}

}  // namespace tillon::onec
