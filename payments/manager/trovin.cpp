/*
 * Puts the payment modules of a till behind one object: fields_ carries a call's inputs in and its
 * results out, and a TDllItem held by manager_ does the work. Init builds the manager and its
 * items, and Done drops them. Payments, queries and list changes run through Logged, which writes
 * the arguments and the outcome to the shared TLogger and stops exceptions there, so the caller
 * learns of a failure from the returned number and, where the method reports errors, from
 * LastError and LastErrorMsg. The pay type has to be set before UseVoicePay, because choosing a
 * type resets that switch along with the previous operation's data.
 */
#include "payments/manager/trovin.h"
#include "platform/core/text.h"

#include "payments/kit/card_data.h"
#include "payments/kit/terminal_receipt.h"
#include "payments/manager/errors.h"
#include "payments/manager/settings_dialog.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/io/session_windows.h"
#include "platform/io/system.h"

namespace tillon::tendora {
namespace {

constexpr QStringView kNoErrors = u"Нет ошибок";

// Live objects, so that the last one to go waits for the archivers it started.
std::atomic<int>& LiveObjects() {
  // Atomic because objects may be made and destroyed on different threads; the destructor acts on
  // the value its own decrement returns, so just one object sees zero.
  static std::atomic<int> count{0};
  return count;
}

// Month and day are not padded: 5 March 1990 gives "1990.3.5". LoggedValues adds one more dot
// after it for the log.
QString BirthdayText(const SystemTime& date) {
  return QString::number(date.wYear) + u'.' + QString::number(date.wMonth) + u'.' +
         QString::number(date.wDay);
}

// Blank means no character above code 32, so an empty string, spaces, tabs and line ends count as
// blank, while a no-break space (160) does not.
bool IsBlank(const QString& text) {
  return std::ranges::all_of(text, [](QChar c) { return c.unicode() <= 32; });
}

// Labels for the values of LoggedValues, matched by position alone. A new entry must go to the
// same place in both lists, and the card number must stay first, because Logged masks index 0 in
// its own way.
constexpr const char16_t* kResultNames[] = {
    u"CARDNUMBER=",       u"AMOUNT=",
    u"LASTERROR=",        u"LASTERRORMSG=",
    u"STRINGFORPRINT=",   u"PROVIDER=",
    u"AUTHCODE=",         u"RRN=",
    u"SERVICECOMISSION=", u"SERVICESESSIONID=",
    u"PROVIDERCODE=",     u"SERVICEPHONENUMBER=",
    u"SERVICETRANSID=",   u"STRINGFORBUY=",
    u"DISCOUNTAMOUNT=",   u"MUSTCOMMIT=",
    u"COMMISSION=",       u"USEARBITRARYNOMINAL=",
    u"CLIENTNAME=",       u"CLIENTBIRTHDAY=",
    u"CARDTYPE=",
};

}  // namespace

QString MaskCardNumber(const QString& number) { return payments::MaskedCardData(number); }

Trovin::Trovin() {
  ++LiveObjects();
  TLogger& log = TLogger::Instance();
  log.LowLevel(u"Started");
  // The address of a function compiled into this module leads to the module's own file, whereas
  // ProgramPath below names the program that hosts it.
  log.LowLevel(u"Version: " +
               ModuleFileVersion(ModulePathOf(reinterpret_cast<const void*>(&MaskCardNumber))));
  log.LowLevel(u"Owner: " + ProgramPath());
  log.LowLevel(u"Owner version: " + ModuleFileVersion(ProgramPath()));
  log.LowLevel(u"Max Protocol version: 12");
}

// Done comes first, while the items still exist, and the closing lines are logged before the count
// drops, so the wait for archivers comes after this object's last line. With two objects alive,
// the first to go takes the count from 2 to 1 and waits for nothing.
Trovin::~Trovin() {
  if (init_done_ == 1) {
    Done();
    init_done_ = 0;
  }
  TLogger& log = TLogger::Instance();
  log.LowLevel(u"Finished");
  log.LowLevel(u"");
  if (--LiveObjects() == 0) log.JoinArchivers();
}

void Trovin::ClearResult() {
  fields_.LastError = 0;
  fields_.LastErrorMsg = kNoErrors.toString();
}

// An EKorvelException keeps its own code and message; other exceptions become kUnknown with the
// text from ErrorText. The cast looks at the dynamic type, so callers must catch by reference: a
// copy caught as std::exception would lose the code.
void Trovin::HandleException(const std::exception& error) {
  if (const auto* manager_error = dynamic_cast<const EKorvelException*>(&error)) {
    fields_.LastError = manager_error->ErrorCode();
    fields_.LastErrorMsg = manager_error->Message();
  } else {
    fields_.LastError = code::kUnknown;
    fields_.LastErrorMsg = ErrorText(error);
  }
}

// Returns 1 when the items are ready, 0 when the settings were refused or an earlier session could
// not be closed, and -1 when the settings were read but an item failed to start. The reason for a
// failure is in LastError and LastErrorMsg.
int32_t Trovin::Init(const QString& path) {
  int32_t value = 0;
  TLogger& log = TLogger::Instance();
  log.LowLevel(u"Initialisation: " + path);
  try {
    if (init_done_ == 1) {
      Done();
      // Done swallows its exceptions and returns 1 even then, so the flag is the sole sign that
      // the old session is still open. In that case its manager is kept and the error Done
      // recorded stays in place.
      if (init_done_ == 1) return value;
    }
    QString folder = path;
    // SetIniPath gets a folder that ends in a separator: "/opt/till" becomes "/opt/till\",
    // "/opt/till/" stays as it is, and an empty path becomes a lone backslash.
    if (folder.isEmpty() || !(folder.endsWith(u'\\') || folder.endsWith(u'/'))) folder += u'\\';
    manager_ = std::make_unique<TDllManager>();
    if (const std::optional<ModuleError> failure = manager_->SetIniPath(folder)) {
      log.LowLevel(u"Ini file error: " + QString::number(failure->code) + u' ' + failure->text);
      RaiseError(failure->code, failure->text);
    }
    // Set before the items start, not after: if InitAllItems fails halfway, Done and the
    // destructor still run DoneAllItems for those that did start. A failure above this line leaves
    // the flag at 0, and Done then has nothing to do.
    init_done_ = 1;
    ModuleError error;
    if (!manager_->InitAllItems(error)) {
      value = -1;
      RaiseError(error.code, error.text);
    }
    value = 1;
    ClearResult();
    log.LowLevel(u"Initialisation finished. Result=" + QString::number(value));
  } catch (const std::exception& error) {
    HandleException(error);
  }
  return value;
}

// Can be called repeatedly or without Init: it then returns 1 and touches nothing. If DoneAllItems
// throws, the flag and the manager both stay, so a later Done tries again.
int32_t Trovin::Done() {
  if (init_done_ != 1) return 1;
  try {
    TLogger::Instance().LowLevel(u"Done executing...");
    manager_->DoneAllItems();
    init_done_ = 0;
    manager_.reset();
    ClearResult();
  } catch (const std::exception& error) {
    HandleException(error);
  }
  return 1;
}

void Trovin::Showproperties() {
  // The refusal is written straight to the fields, without an exception, and the settings window
  // is not opened.
  if (init_done_ != 1 || !manager_) {
    fields_.LastError = code::kNotInitialised;
    fields_.LastErrorMsg = u"Тровин не инициирован"_s;
    return;
  }
  try {
    ShowDllForm(*manager_);
    ClearResult();
  } catch (const std::exception& error) {
    HandleException(error);
  }
}

// A snapshot as text, taken by Logged before and after a call so that the two can be compared
// entry by entry. The order is that of kResultNames.
std::vector<QString> Trovin::LoggedValues() const {
  const TTrovinFields& f = fields_;
  return {f.CardNumber,
          QString::number(f.Amount),
          QString::number(f.LastError),
          f.LastErrorMsg,
          f.StringForPrint,
          f.Provider,
          f.AuthCode,
          f.RRN,
          QString::number(f.ServiceComission),
          f.ServiceSessionID,
          f.ProviderCode,
          f.ServicePhoneNumber,
          f.ServiceTransID,
          f.StringForBuy,
          QString::number(f.DiscountAmount),
          QString::number(f.MustCommit),
          QString::number(f.Commission),
          QString::number(f.UseArbitraryNominal),
          f.ClientName,
          BirthdayText(f.ClientBirthday) + u'.',
          f.CardType};
}

// Runs body between two log entries. If body throws, the result is what value held by then, 0
// unless body had set it. Errors::kReported puts the failure in LastError; kSwallowed leaves the
// fields alone, so 0 is all the caller sees.
int32_t Trovin::Logged(QStringView log_name, const QString& args, Listing listing, Errors errors,
                       const Body& body) {
  TLogger& log = TLogger::Instance();
  // A module's window may take the foreground during the call; the window that had it gets it back.
  const WindowId active_window = ForegroundWindow();
  // Taken before body runs, since body changes fields_ in place and the old values would be gone.
  const std::vector<QString> before = LoggedValues();
  log.CallOLEMethod(log_name, args);
  int32_t value = 0;
  try {
    body(value);
  } catch (const std::exception& error) {
    if (errors == Errors::kReported) HandleException(error);
  }
  // Runs after a failed call too, because the exception has been caught by now. A handle of 0
  // means that no window had the foreground, so there is none to bring back.
  if (active_window != 0 && ForegroundWindow() != active_window) ActivateWindow(active_window);
  // Read after HandleException, so that a reported error is among the changes. If LastError goes
  // from 0 to 5, a kChanged listing holds "LASTERROR=5" and the new message, if that differs, but
  // not the untouched amount.
  const std::vector<QString> after = LoggedValues();
  QString lines;
  for (size_t i = 0; i < after.size(); ++i) {
    if (listing == Listing::kFull || after[i] != before[i]) {
      // The slips are the terminal's own texts, and some terminals print the whole card number.
      const QString value = i == 0 ? MaskCardNumber(after[i]) : terminals::MaskedCardNumbers(after[i]);
      lines += QStringView(kResultNames[i]) + value + u"\r\n";
    }
  }
  log.CallOLEMethod_Result(value, lines);
  return value;
}

// The reference points into manager_, which Done and a new Init destroy, so it must not be kept
// beyond the current call.
TDllItem& Trovin::Item(int32_t number) const {
  if (!manager_) RaiseError(code::kPayTypeUnavailable);
  return manager_->GetItemByNumber(number);
}

void Trovin::CheckAmount() const {
  if (fields_.Amount == 0) RaiseError(code::kNoAmount);
}

// Applies just to items that want the card read at the till; for others an empty number passes,
// and the card is left to the module.
void Trovin::CheckCardNumber(const TDllItem& item) const {
  if (item.GetReadCardOnCash() && IsBlank(fields_.CardNumber)) RaiseError(code::kNoCardNumber);
}

// The shared path of operations on the selected item: it must be initialised, then checks may
// refuse by throwing, and only then does Run reach the module. A refusal therefore gives 0 and
// starts nothing on the terminal.
int32_t Trovin::Operate(QStringView log_name, Listing listing, Errors errors, Operation operation,
                        const std::function<void(TDllItem&)>& checks, int32_t step, const QString& args) {
  return Logged(log_name, args, listing, errors, [&](int32_t& value) {
    TDllItem& item = Selected();
    item.CheckInited();
    if (checks) checks(item);
    value = item.Run(operation, fields_, step);
  });
}

// For queries whose answer comes from the item. Success clears LastError, and failure gives 0 with
// the error set, which tells a real answer of 0 from a failed query.
int32_t Trovin::QueryA(QStringView log_name, int32_t number, const std::function<int32_t(TDllItem&)>& query) {
  return Logged(log_name, QString::number(number), Listing::kChanged, Errors::kReported, [&](int32_t& value) {
    TDllItem& item = Item(number);
    item.CheckInited();
    value = query(item);
    ClearResult();
  });
}

// Turns Require, which refuses by throwing, into a yes or no: 1 if the item supports the check, 0
// if it does not or cannot be found. An unsupported feature is an ordinary answer here, so
// LastError is not touched.
int32_t Trovin::QueryB(QStringView log_name, int32_t number, Check check) {
  return Logged(log_name, QString::number(number), Listing::kChanged, Errors::kSwallowed,
                [&](int32_t& value) {
                  Item(number).Require(check);
                  value = 1;
                });
}

// Support is checked before the amount, the other way round from PrePay. With Amount 0 on a type
// that supports neither, Pay reports the missing support and PrePay reports kNoAmount.
int32_t Trovin::Pay() {
  return Logged(u"PAY", {}, Listing::kFull, Errors::kReported, [&](int32_t& value) {
    TDllItem& item = Selected();
    item.CheckInited();
    const bool voice = fields_.UseVoicePay == 1;
    item.Require(voice ? Check::kVoicePay : Check::kPay);
    CheckAmount();
    CheckCardNumber(item);
    value = item.Run(voice ? Operation::kVoicePay : Operation::kPay, fields_);
  });
}

int32_t Trovin::PrePay() {
  return Operate(u"PREPAY", Listing::kFull, Errors::kReported, Operation::kPrePay, [&](TDllItem& item) {
    CheckAmount();
    CheckCardNumber(item);
    item.Require(Check::kPrePay);
  });
}

int32_t Trovin::ServicePay(int32_t step) {
  return Operate(
      u"SERVICEPAY", Listing::kFull, Errors::kReported, Operation::kServicePay,
      [&](TDllItem& item) {
        item.Require(Check::kServicePay);
        // Only step 0 needs an amount; later steps go through with Amount 0.
        if (step == 0) CheckAmount();
      },
      step, QString::number(step));
}

int32_t Trovin::ActivateGiftCard() {
  // Read once, so the operation chosen and the checks made below agree. An arbitrary nominal needs
  // both permissions, the general one and its own.
  const bool arbitrary = fields_.UseArbitraryNominal == 1;
  return Operate(u"ACTIVATEGIFTCARD", Listing::kFull, Errors::kReported,
                 arbitrary ? Operation::kActivateGiftCardArbitraryNominal : Operation::kActivateGiftCard,
                 [&](TDllItem& item) {
                   item.Require(Check::kActivateGiftCard);
                   if (arbitrary) item.Require(Check::kActivateGiftCardArbitraryNominal);
                 });
}

// Selecting a type starts a new operation: the previous card, amount, slip and codes are wiped, so
// inputs must be set after the type. Goods and Pays are not touched, so lists filled earlier stay.
// The number is not checked here; a wrong one shows up when the item is looked up.
void Trovin::PutPayType(int32_t number) {
  TTrovinFields& f = fields_;
  f.CardNumber.clear();
  f.TerminalID = f.NumberOfPoint = f.Amount = f.PayTypeCount = f.LastError = 0;
  f.LastErrorMsg.clear();
  f.SetStringForPrint({});
  f.KKMNumber = f.CheckNumber = 0;
  f.Provider.clear();
  f.AuthCode.clear();
  f.RRN.clear();
  f.ServiceComission = 0;
  f.ServiceSessionID.clear();
  f.ProviderCode.clear();
  f.Version = 0;
  f.ServicePhoneNumber.clear();
  f.ServiceTransID.clear();
  f.UseVoicePay = 0;
  f.DisplayMessage.clear();
  f.CardInputType = 0;
  f.ClientBirthday = kEmptyBirthday;
  f.PayType = number;
  TLogger::Instance().SetOLEProperty(u"PAYTYPE", QString::number(number));
}

int32_t Trovin::PayTypeCount() const { return manager_ ? manager_->GetDLLcount() : 0; }

// On failure the name is empty and LastError says why. The name is copied before ClearResult, and
// the item must be initialised, which GetPayTypeID below does not ask for.
QString Trovin::GetPayType(int32_t number) {
  try {
    TDllItem& item = Item(number);
    item.CheckInited();
    QString name = item.Name();
    ClearResult();
    return name;
  } catch (const std::exception& error) {
    HandleException(error);
    return {};
  }
}

int32_t Trovin::GetPayTypeID(int32_t index) {
  try {
    const int32_t id = Item(index).Id();
    ClearResult();
    return id;
  } catch (const std::exception& error) {
    HandleException(error);
    return 0;
  }
}

// Without a manager the answer is -1, and LastError is cleared all the same, so the number is the
// thing to test.
int32_t Trovin::GetPayTypeIndex(int32_t id) {
  const int32_t number = manager_ ? manager_->GetNumberByID(id) : -1;
  ClearResult();
  return number;
}

// Asks the item of the current PayType, and QueryB logs that question as a call of its own. If
// voice pay is not supported, setting 1 stores 0 and logs the 1 with the suffix; setting 0 stores
// 0 and logs no suffix either way.
void Trovin::PutUseVoicePay(int32_t number) {
  const int32_t enabled = QueryB(u"VOICEPAYTYPEENABLED", fields_.PayType, Check::kVoicePay);
  fields_.UseVoicePay = enabled == 1 ? number : 0;
  TLogger::Instance().SetOLEProperty(
      u"USEVOICEPAY", QString::number(number) + (fields_.UseVoicePay != number ? u" UNSUPPERTED" : u""));
}

void Trovin::PutUseArbitraryNominal(int32_t number) {
  fields_.UseArbitraryNominal = number;
  try {
    Selected().Require(Check::kActivateGiftCardArbitraryNominal);
  } catch (const std::exception&) {
    // The refusal is not reported: the caller finds out by reading the property back as 0, and
    // LastError keeps its earlier value.
    fields_.UseArbitraryNominal = 0;
  }
  TLogger::Instance().SetOLEProperty(
      u"USEARBITRARYNOMINAL",
      QString::number(number) + (fields_.UseArbitraryNominal != number ? u" UNSUPPERTED" : u""));
}

// A year of 100 stands for no birthday. The fields are filled by position in SystemTime order,
// where the day of the week sits between month and day and Sunday is 0; the remainder by 7 turns a
// 7 into 0 and leaves 1 to 6 alone.
void Trovin::PutClientBirthday(DateTime date) {
  const DateTimeFields parts = date.Fields();
  if (parts.year == 100) {
    fields_.ClientBirthday = kEmptyBirthday;
  } else {
    fields_.ClientBirthday = {
        static_cast<uint16_t>(parts.year),           static_cast<uint16_t>(parts.month),
        static_cast<uint16_t>(date.DayOfWeek() % 7), static_cast<uint16_t>(parts.day),
        static_cast<uint16_t>(parts.hour),           static_cast<uint16_t>(parts.minute),
        static_cast<uint16_t>(parts.second),         static_cast<uint16_t>(parts.millisecond)};
  }
  TLogger::Instance().SetOLEProperty(u"CLIENTBIRTHDAY", BirthdayText(fields_.ClientBirthday));
}

// Only the date comes back, without the time of day. Stored values that make no real date, such as
// month 0, give 1 January of year 1.
DateTime Trovin::GetClientBirthday() const {
  const SystemTime& date = fields_.ClientBirthday;
  return DateTime::TryMake({.year = date.wYear, .month = date.wMonth, .day = date.wDay})
      .value_or(DateTime::Make(1, 1, 1));
}

// Left-out bonuses become -1, which keeps them apart from a real limit of 0, and left-out
// categories become an empty text. A call with A1, Tea, 2, 150, 300, 0, 10, 460 is logged as
// A1,Tea,2,150,300,0,10,460,-1,-1,"".
int32_t Trovin::AddGood(const QString& articul, const QString& name, int32_t quant, int32_t price,
                        int32_t amount, int32_t discount_amount, int32_t max_discount, const QString& barcode,
                        std::optional<int32_t> max_bonus, std::optional<int32_t> max_paid_bonus,
                        std::optional<QString> categories) {
  const int32_t bonus = max_bonus.value_or(-1);
  const int32_t paid_bonus = max_paid_bonus.value_or(-1);
  const QString category_text = categories.value_or(QString());
  const QString args = QStringList{articul,
                                   name,
                                   QString::number(quant),
                                   QString::number(price),
                                   QString::number(amount),
                                   QString::number(discount_amount),
                                   QString::number(max_discount),
                                   barcode,
                                   QString::number(bonus),
                                   QString::number(paid_bonus),
                                   u'"' + category_text + u'"'}
                           .join(u',');
  return Logged(u"ADDGOOD", args, Listing::kChanged, Errors::kSwallowed, [&](int32_t& value) {
    // The line is completed on its own and then moved into Goods, so an exception while converting
    // a text or splitting the categories adds nothing to the list and returns 0.
    TGoodsList::Line line{.articul = ToAnsi(articul),
                          .name = ToAnsi(name),
                          .barcode = ToAnsi(barcode),
                          .quant = quant,
                          .price = price,
                          .amount = amount,
                          .discount_amount = discount_amount,
                          .max_discount = max_discount,
                          .max_bonus = bonus,
                          .max_paid_bonus = paid_bonus};
    for (const QString& category : SplitCategories(category_text))
      line.categories.push_back(ToAnsi(category));
    fields_.Goods.AddGood(std::move(line));
    value = 1;
  });
}

// Works as AddGood does, with Pays as the target: left-out categories are an empty text, and a
// failure returns 0 without setting LastError.
int32_t Trovin::AddPay(int32_t articul, int32_t articul_in_kkm, const QString& pay_name, int32_t amount,
                       std::optional<QString> categories) {
  const QString category_text = categories.value_or(QString());
  const QString args = QStringList{QString::number(articul), QString::number(articul_in_kkm), pay_name,
                                   QString::number(amount), u'"' + category_text + u'"'}
                           .join(u',');
  return Logged(u"ADDPAY", args, Listing::kChanged, Errors::kSwallowed, [&](int32_t& value) {
    TPaysList::Line line{
        .articul = articul, .articul_in_kkm = articul_in_kkm, .pay_name = ToAnsi(pay_name), .amount = amount};
    for (const QString& category : SplitCategories(category_text))
      line.categories.push_back(ToAnsi(category));
    fields_.Pays.AddPay(std::move(line));
    value = 1;
  });
}

// Serves both lists: goods picks Goods, otherwise Pays is cleared. The result is what the list
// itself returns, or 0 if clearing throws.
int32_t Trovin::ClearList(QStringView log_name, bool goods) {
  return Logged(log_name, {}, Listing::kChanged, Errors::kSwallowed, [&](int32_t& value) {
    value = goods ? fields_.Goods.ClearGoods() : fields_.Pays.ClearPays();
  });
}

}  // namespace tillon::tendora
