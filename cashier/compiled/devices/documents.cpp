// Fiscal documents, the fiscal drive and the marking-code check run. Most of these fail without a
// word, answering a neutral value.

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

// Serves twice in kkm_checkmarkingcodeinkkm: alone as the error text of the prepared failure
// answer, and as the prefix to the processing's message when the call raises.
const QString kMarkingCheckFailed = u"Ошибка при вызове ф-ии \"ПроверитьКодМаркировки\""_s;

// A number as the configuration means it: its digits and how many of them are decimals, read from
// the shortest text that gives the double back, so that 2.01 is 201 hundredths and not the binary
// fraction just below it, whose thousandfold is no whole number.
class DecimalNumber {
 public:
  // Nothing for a number of more digits than the arithmetic here holds.
  static std::optional<DecimalNumber> Of(double value) {
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    DecimalNumber number;
    bool negative = false;
    bool fraction = false;
    int significant = 0;
    for (const QChar c : text) {
      if (c == u'-') {
        negative = true;
      } else if (c == u'.') {
        fraction = true;
      } else if (c.isDigit()) {
        // Leading zeros do not count, so 0.05 is one significant digit: digits 5 with two
        // decimals. The count is checked before the digit is added, which keeps the digits below
        // 10^30, well inside 128 bits.
        if (number.digits_ != 0 || c != u'0') ++significant;
        if (significant > kMaxDigits) return std::nullopt;
        number.digits_ = number.digits_ * 10 + c.digitValue();
        if (fraction) ++number.decimals_;
      } else {
        // Infinity and NaN are spelled in letters and end here, so they too give nothing.
        return std::nullopt;
      }
    }
    // With no zeros left at the end of the fraction, Whole() can go by the count of decimals
    // alone: 2.50 would be kept as 25 with one decimal.
    while (number.decimals_ > 0 && number.digits_ % 10 == 0) {
      number.digits_ /= 10;
      --number.decimals_;
    }
    if (negative) number.digits_ = -number.digits_;
    return number;
  }

  bool Whole() const { return decimals_ == 0; }
  // Multiplies by 10 to the `power`; false when the result would not fit.
  bool Shift(int power) {
    // Uses up the decimals first and only then appends zeros: 2.01 shifted by 3 goes from 201 with
    // two decimals to 201 with none, then to 2010. On false the number may already be partly
    // shifted, so the caller has to drop it, as ShareOfAMeasure does.
    for (; power > 0; --power) {
      if (decimals_ > 0) {
        --decimals_;
      } else {
        if (digits_ > kLimit || digits_ < -kLimit) return false;
        digits_ *= 10;
      }
    }
    return true;
  }
  // Going through the text rounds the scaled value to a double once, not at each multiplication by
  // ten.
  double ToDouble() const { return Text().toDouble(); }

 private:
  static constexpr int kMaxDigits = 30;
  // Checked before each multiplication: ten times 2^120 is below 2^124, so neither the product nor
  // its negation leaves the signed 128-bit range.
  static constexpr __int128 kLimit = static_cast<__int128>(1) << 120;

  QString Text() const {
    __int128 magnitude = digits_ < 0 ? -digits_ : digits_;
    QString text;
    // The loop runs at least once, so zero still gets a digit. The padding after it leaves one
    // digit before the point: 5 with two decimals becomes 005 and then 0.05.
    do {
      text.prepend(QChar(u'0' + static_cast<int>(magnitude % 10)));
      magnitude /= 10;
    } while (magnitude != 0);
    while (text.size() <= decimals_) text.prepend(u'0');
    if (decimals_ > 0) text.insert(text.size() - decimals_, u'.');
    if (digits_ < 0) text.prepend(u'-');
    return text;
  }

  __int128 digits_ = 0;
  int decimals_ = 0;
};

bool IsWhole(double number) { return number == std::trunc(number); }

// N of D for the marking-code check, from the measure's share `x6` of `x7`: whole numbers where a
// few powers of ten make them so, D in thousandths when N is above it.
std::pair<double, double> ShareOfAMeasure(double x6, double x7) {
  // Written as a negation so that a NaN measure is caught together with zero and negative ones.
  // The share then goes out unscaled with D as 0.
  if (!(x7 > 0)) return {x6, 0};
  const bool thousandths = x6 > x7;
  auto numerator = DecimalNumber::Of(x6);
  auto denominator = DecimalNumber::Of(x7);
  if (numerator && denominator) {
    // The only step that changes the ratio, since the later shifts scale both numbers alike: 2 of
    // 1 gives N 2 and D 1000.
    bool fits = !thousandths || denominator->Shift(3);
    if (fits && !(numerator->Whole() && denominator->Whole())) {
      // 0.5 of 1 becomes 500 and 1000. 2.01 of 1, whose D is already 1000 by now, becomes 2010 and
      // 1000000.
      fits = numerator->Shift(3) && denominator->Shift(3);
      // Up to three more tens, six in all: 0.00025 of 1 stands at 0.25 and 1000 here and ends as
      // 25 and 100000. A share with still more decimals goes out fractional.
      for (int step = 0; fits && step < 3 && !(numerator->Whole() && denominator->Whole()); ++step)
        fits = numerator->Shift(1) && denominator->Shift(1);
    }
    if (fits) return {numerator->ToDouble(), denominator->ToDouble()};
  }
  // Beyond thirty digits: as the binary numbers give it.
  double n = x6;
  // The same steps on doubles. An infinite or NaN share and a shift that did not fit arrive here
  // as well.
  double d = thousandths ? x7 * 1000 : x7;
  if (!(IsWhole(n) && IsWhole(d))) {
    n *= 1000;
    d *= 1000;
    for (int step = 0; step < 3 && !(IsWhole(n) && IsWhole(d)); ++step) {
      n *= 10;
      d *= 10;
    }
  }
  return {n, d};
}

}  // namespace

// Answers 0 without a processing but -1 when the call gives no value, so a caller that wants a
// printable number has to clamp it, as kkm_getreceiptnumber_инт does. The processing gets the
// local `number` by reference, so what it writes there is dropped.
int32_t kkm_getdocumentnumber_инт(const Register& kkm, int32_t number) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return 0;
  if (GenToInteger(kkm.RegistrationProtocol()) == 0) return kkm_getchecknumber_инт(kkm, number);
  return device->CallSilently<int32_t>(u"получитьномерфд", ByRef(number)).value_or(-1);
}

int32_t kkm_getfiscaldoc_инт(const Register& kkm, int32_t number) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return 0;
  // Protocol 0 and non-fiscal registers never reach the device. Their 0 is the same answer as a
  // call without a value gives below, so the two cannot be told apart here.
  if (GenToInteger(kkm.RegistrationProtocol()) == 0 || is_kkm_unfiscalex_бул(kkm)) return 0;
  return device->CallSilently<int32_t>(u"получитьреквизитыфискальногодокумента", ByRef(number)).value_or(0);
}

int32_t ReadFiscalDocument(const Register& kkm, int32_t number) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return 0;
  if (GenToInteger(kkm.RegistrationProtocol()) == 0 || is_kkm_unfiscalex_бул(kkm)) return 0;
  return device->CallSilently<int32_t>(u"получитьреквизитыфискальногодокумента", ByRef(number)).value_or(-1);
}

int32_t kkm_getreceiptnumber_инт(const Register& kkm, int32_t number) {
  const bool fd_as_check = GenToBoolean(DataModule::Get().value().Get(u"использоватьномерфдкакномерчека"));
  // Only protocol 1 uses the document number, while kkm_getdocumentnumber_инт turns to the check
  // number for 0 alone. With any other protocol the check number is taken, whatever the setting
  // says.
  if (fd_as_check && GenToInteger(kkm.RegistrationProtocol()) == 1)
    return std::max(kkm_getdocumentnumber_инт(kkm, number), 0);
  return kkm_getchecknumber_инт(kkm, number);
}

int32_t kkm_getdocumentstatus_инт(const Register& kkm) {
  const auto device = DeviceCall::Find(kkm);
  if (!device || is_kkm_unfiscalex_бул(kkm)) return 0;
  return device->CallSilently<int32_t>(u"получитьстатусдокумента").value_or(0);
}

bool kkm_getstatusofd_бул(const Register& kkm, const Value& x1, Value& x2_out, Value& x3_out, Value& x4_out) {
  Value item = kkm.value();
  Value first = x1;
  const HookName before{u"Контекст.KKM_GetStatusOFD_бул.ПредОбработка"};
  // The hook runs before the processing is looked up, so its answer also stands for a register
  // that has none. When it gives no answer, whatever it wrote to the three out variables is passed
  // on to the processing, but the first argument is taken from `x1` again.
  if (auto taken = PreProcess(FindHook(before), ByRef(item), ByRef(first), ByRef(x2_out), ByRef(x3_out),
                              ByRef(x4_out)))
    return GenToBoolean(*taken);
  const auto device = DeviceCall::Find(kkm);
  if (!device || is_kkm_unfiscalex_бул(kkm)) return false;
  Value copy = x1;
  return device
      ->CallSilently<bool>(u"получитьстатуссвязисофд", ByRef(copy), ByRef(x2_out), ByRef(x3_out),
                           ByRef(x4_out))
      .value_or(false);
}

bool kkm_exportfn_бул(const Register& kkm, const Value& parameters) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  // A register not set up for the archive counts as success, and `parameters` is not looked at.
  if (kkm_getintparam_инт(kkm, u"ВыгружатьАрхивФН"_s, 0) == 0) return true;
  // Both document numbers must be present in the structure before they are read.
  if (!GenToBoolean(parameters.Call(u"свойство", u"FirstFD")) ||
      !GenToBoolean(parameters.Call(u"свойство", u"LastFD")))
    return false;
  const int32_t first = GenToInteger(parameters.Get(u"firstfd"));
  const int32_t last = GenToInteger(parameters.Get(u"lastfd"));
  const QString name = getarchivefnfilename(kkm, first, last);
  if (name.isEmpty()) return false;
  const QString separator =
      GenString(AppDispatch().Get(u"альтернативныефункциинасервере").Call(u"символразделенияпапоквпути"));
  const QString path = GenString(parameters.Get(u"path"));
  // Adds the separator only when it is missing, so calling again with the same structure does not
  // double it. A blank path stays blank. Both this and the file name are written to `parameters`
  // itself, before the copy for the processing is made.
  if (!GenIsBlankString(path) && GenRight(path, 1) != separator) parameters.Set(u"path", path + separator);
  parameters.Call(u"вставить", u"ArchiveFilename", name);
  Value copy = parameters;
  return device->CallSilently<bool>(u"выгрузитьархивфн", ByRef(copy)).value_or(false);
}

// Drive 1234 with documents 5 to 12 gives Arc_0000000000001234_05_12.crpt. Without a drive number
// the name is empty, which kkm_exportfn_бул takes as failure.
QString getarchivefnfilename(const Register& kkm, int32_t first, int32_t last) {
  const QString drive = GenTrimAll(GenString(kkm_getparam(kkm, u"ФН"_s)));
  if (GenIsBlankString(drive)) return {};
  const Value global = AppDispatch();
  const auto padded = [&](const QString& text, int32_t length) {
    return GenString(global.Call(u"дополнитьстрокуслева", text, length, u"0"_s));
  };
  const auto number = [&](int32_t value) {
    // In 1C's format strings ЧГ governs digit grouping; a group separator in a large number would
    // otherwise end up in the file name.
    return padded(GenString(global.Call(u"глФормат", value, u"ЧГ=;ЧН=")), 2);
  };
  return u"Arc_" + padded(drive, 16) + u"_" + number(first) + u"_" + number(last) + u".crpt";
}

// `error_code_out` is not touched when the register has no processing, so a caller that reads it
// has to set it beforehand.
Value fngetfiscalizationinfo(const Register& kkm, int32_t& error_code_out) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return {};
  return device->CallSilently<Value>(u"получитьреквизитыфискализациифн", ByRef(error_code_out))
      .value_or(Value());
}

bool fnbuildreregistrationreport_бул(const Register& kkm, const Value& data, bool show) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  Value copy = data;
  try {
    // Calls the processing directly to keep the exception's message, which is shown only with
    // `show`. A plain false answer has no message, so the error text is then asked of the
    // processing.
    const bool done =
        GenToBoolean(device->Processing().Call(u"перерегистрацияфн", kkm.DeviceNumber(), ByRef(copy)));
    if (!done) kkm_geterrortext_стр(kkm, show);
    return done;
  } catch (const Error& error) {
    if (show) AppDispatch().Call(u"интерфошибка", error.Message(), u"Перерегистрация ФН");
    return false;
  }
}

Value kkm_getdriverinfo(const Register& kkm) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return {};
  try {
    return device->Processing().Call(u"получитьинформациюодрайвере", kkm.DeviceNumber());
  } catch (const Error&) {
    // A processing that cannot describe its driver still yields a filled structure. Its name is
    // the device type without the last four characters: Driver.epf gives Driver.
    const Value info = AppDispatch().Call(u"получитьструктуруинформацииодрайвере");
    const QString type = kkm.DeviceType();
    info.Set(u"epf", GenLeft(type, GenStrLen(type) - 4));
    return info;
  }
}

bool kkm_opensessionregistrationmc(const Register& kkm) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  QString id = GenString(kkm_getparam(kkm, u"ИдентификаторСессииКМ"_s));
  // A stored identifier other than "error" means the session is already open, and the device is
  // not called again.
  if (!GenIsBlankString(id) && id != u"error") return true;
  id = GenString(NewObject(u"уникальныйидентификатор"));
  // The new identifier goes by reference, so the one stored below is the one the processing left.
  // It is stored only on success; after a failure the next call tries again with another
  // identifier.
  const std::optional<bool> opened =
      device->Call<bool>(u"открытьсессиюрегистрациикм", u"ОткрытьСессиюРегистрацииКМ", ByRef(id));
  if (opened.value_or(false)) kkm_setparam(kkm, u"ИдентификаторСессииКМ"_s, id);
  return opened.value_or(false);
}

bool kkm_closesessionregistrationmc(const Register& kkm, bool flag) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  QString id = GenString(kkm_getparam(kkm, u"ИдентификаторСессииКМ"_s));
  const std::optional<bool> closed =
      device->Call<bool>(u"закрытьсессиюрегистрациикм", u"ЗакрытьСессиюРегистрацииКМ", ByRef(id), flag);
  if (!closed) return false;
  // An accepted close clears the identifier and a refused one stores "error"; after either, the
  // next open starts a new session. When the call gave no answer, the return above keeps the
  // identifier, and the session still counts as open.
  kkm_setparam(kkm, u"ИдентификаторСессииКМ"_s, *closed ? QString() : u"error"_s);
  return *closed;
}

Value kkm_checkmarkingcodeinkkm(const Register& kkm, const Value& x1, const Value& x2, const Value& x3,
                                const Value& x4, const Value& x5, const Value& x6, const Value& x7) {
  // Prepared as a failure before anything can go wrong, so a missing processing and a raised error
  // give the caller the same structure. On success the processing's own answer is returned
  // instead.
  const Value result = NewObject(u"структура", u"Выполнено, ТекстОшибки", false, kMarkingCheckFailed);
  const auto device = DeviceCall::Find(kkm);
  if (!device) return result;
  const auto [numerator, denominator] = ShareOfAMeasure(x6.ToDouble(), x7.ToDouble());
  // Local variables for the processing to write to; its changes do not come back to the caller.
  Value a1 = x1, a2 = x2, a3 = x3, a4 = x4, a5 = x5, n = numerator, d = denominator;
  try {
    return device->Processing().Call(u"проверитькодмаркировки", kkm.DeviceNumber(), ByRef(a1), ByRef(a2),
                                     ByRef(a3), ByRef(a4), ByRef(a5), ByRef(n), ByRef(d));
  } catch (const Error& error) {
    result.Set(u"текстошибки", kMarkingCheckFailed + u": " + error.Message());
    return result;
  }
}

bool kkm_setmarkingcodeprocessingresult(const Register& kkm, const Value& data) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  Value copy = data;
  try {
    return GenToBoolean(
        device->Processing().Call(u"установитьрезультатобработкикм", kkm.DeviceNumber(), ByRef(copy)));
  } catch (const Error& error) {
    // Unlike most calls here, an error is shown to the cashier, and there is no argument to
    // suppress it.
    AppDispatch().Call(u"интерфошибка", error.Message());
    return false;
  }
}

bool kkm_reboot(const Register& kkm) {
  const auto device = DeviceCall::Find(kkm);
  if (!device) return false;
  // A register without the reboot command has nothing to do, and that counts as success.
  if (!kkm_getboolparam_бул(kkm, u"ЕстьКомандаПерезагрузкиККТ"_s, false)) return true;
  return device->CallSilently<bool>(u"перезагрузкаккт").value_or(false);
}

}  // namespace tillon::cashier
