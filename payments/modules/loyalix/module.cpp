/*
 * Serves the cash manager's loyalty-card calls by passing them to an automation object, the
 * processing, and putting its answers into the manager's records. Init has to create and open that
 * object first; without it, and again after Done, the operations end in a pointer error. Totals,
 * bonuses and the last balance stay in members between steps, because the slip is rendered from
 * them once a cheque is registered. Operations turn exceptions into a code and a text in the
 * record, with the result 0. Texts handed out point into buffers of the module object, which later
 * calls overwrite.
 */
#include "payments/modules/loyalix/module.h"

#include <cstring>

#include "payments/modules/loyalix/dialogs.h"
#include "payments/modules/loyalix/files.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/dialog_library.h"
#include "platform/storage/files.h"

namespace tillon::loyalix {
namespace {

constexpr QStringView kProgId = u"velqax.POSProcessAX";
constexpr QStringView kSettingsFile = u"velqterm.ini";
const QString kSeparator(88, u'_');
// Leaves one byte for the terminating zero, so last_text_ has to hold at least 1024 bytes.
constexpr qsizetype kLastTextSize = 1023;

QString Text(const char* ansi) { return ansi ? FromAnsi(ansi) : QString(); }

// The system's words for a status, as the error texts quote them.
QString StatusText(HResult status) {
  const uint32_t code = uint32_t(status);
  // Statuses in this range are shown as a number counted from 0x200: 0x80040201 becomes "IDispatch
  // error #1". The comparison needs the unsigned value, since such a status is negative as a
  // signed one.
  if (code >= 0x80040200u && code <= 0x8004FFFFu)
    return Format(u"IDispatch error #%d", int(code & 0xFFFF) - 0x200);
  const QString text = HResultText(status);
  // This beginning marks a status for which there are no words; it is replaced by the English form
  // with the code in capital hex digits.
  if (text.startsWith(u"Ошибка 0x")) return u"Unknown error 0x"_s + QString::number(code, 16).toUpper();
  return text;
}

// Zero and negative numbers mean that there is no cheque number, and the processing then gets an
// empty text.
QString ChequeText(int32_t number) { return number > 0 ? QString::number(number) : QString(); }

// The error texts of one operation, for a COM error, a module error and anything else.
struct FailureTexts {
  // The placeholders are fixed by Operate: `com` takes the code and the status text, `midora` the
  // message, `unknown` nothing, and `line` the card, the code and the final text, in that order.
  QStringView com, midora, unknown, line;
};

}  // namespace

// Copies the text, cut to 1023 bytes, into the module's single buffer and returns its address. The
// next call overwrites it, so a pointer given to the manager holds its text only until then.
const char* KorvelT1CModule::KeepText(const QString& text) {
  const QByteArray ansi = ToAnsi(text).left(kLastTextSize);
  std::memcpy(last_text_.data(), ansi.constData(), size_t(ansi.size()));
  last_text_[size_t(ansi.size())] = '\0';
  return last_text_.data();
}

// The way to the processing for all calls. It raises when there is no object, which makes an
// operation without Init end as an ordinary error in the record.
Variant KorvelT1CModule::Component() const {
  if (!processing_) throw AutomationError(hr::kPointer);
  return Variant(processing_);
}

// Relies on a fixed order of arguments: the card, then the code and the message that the
// processing fills in, then the rest. A code other than 0 is raised as MidoraError with that
// message, and `out` stays untouched. With `out` given there must be a fourth argument, whose new
// value is copied there.
QString KorvelT1CModule::CallChecked(QStringView name, std::vector<Variant> arguments, Variant* out) {
  Component().CallWith(name, arguments);
  const int32_t code = arguments[1].ToInt();
  const QString text = arguments[2].IsEmpty() ? QString() : arguments[2].ToText();
  if (code != 0) throw MidoraError(code, text);
  if (out) *out = arguments[3];
  return text;
}

int32_t KorvelT1CModule::GetInfo(TInfo& info) {
  // The manager receives bare pointers, so the name is static and the capabilities are a member; a
  // local would be gone when this returns.
  static const QByteArray kName = ToAnsi(u"Мидора");
  const uint32_t version = 7;
  std::memcpy(&info.Version, &version, sizeof version);
  info.Name = kName.constData();
  info.AddInfo = &capabilities_;
  return 1;
}

int32_t KorvelT1CModule::Init(const char* path, TErrorStruct* error) {
  const QString given = Text(path);
  for (const QString& line :
       {kSeparator, u"* "_s, Format(u"*   KorvelT1CModule::Init(sPath: '%s')  ENTRY", given), u"* "_s,
        kSeparator})
    Log(-1, line);
  // Stores the text, fills the caller's error record if there is one, and logs the text as kept,
  // after any cut. It returns 0 so that a handler can use it directly as the result.
  const auto fail = [&](int32_t code, const QString& text, QStringView line) {
    const char* message = KeepText(text);
    if (error) {
      error->Error = code;
      error->ErrorMsg = message;
    }
    Log(1, Format(line, FromAnsi(message)));
    return 0;
  };
  // A null path arrives here as an empty text too. The refusal comes before processing_ is
  // touched, so an object from an earlier Init stays in use.
  if (given.isEmpty())
    return fail(2, u"Путь к модулю не должен быть пустым."_s, u"\tKorvelT1CModule::Init ERROR: %s");
  int32_t result = 0;
  try {
    // Dropped before the new one is created: if creation raises, the module is left without an
    // object instead of going on with the old one.
    processing_.reset();
    processing_ = Query<Dispatch>(CreateObject(kProgId));
    module_path_ = given.trimmed();
    // Keeps everything up to the last slash of either kind: "/till/Loyalix.so" gives "/till/".
    // Without a slash both searches give -1, the length becomes 0, and the current folder is used.
    QString folder =
        module_path_.left(std::max(module_path_.lastIndexOf(u'/'), module_path_.lastIndexOf(u'\\')) + 1);
    if (folder.isEmpty()) folder = u"./"_s;
    QString settings = folder + kSettingsFile;
    // The settings beside the module win; the shared data folder is tried only when there are
    // none. The name without a folder goes into the error text, as both places were searched.
    if (!FileExists(settings)) settings = MidoraFolder() + kSettingsFile;
    if (!FileExists(settings)) throw MidoraError(2, Format(u"Ini файл '%s' не найден", kSettingsFile));
    Component().Call(u"OpenTerminal", settings, true);
    result = 1;
  } catch (const AutomationError& failure) {
    result = fail(failure.Code(),
                  Format(u"COM-ошибка инициализации модуля. Код:%.8x, текст: '%s'", failure.Code(),
                         StatusText(failure.Code())),
                  u"\tKorvelT1CModule::Init COM ERROR: %s");
  } catch (const MidoraError& failure) {
    result = fail(failure.Code(), Format(u"Ошибка инициализации: %s", failure.Message()),
                  u"\tKorvelT1CModule::Init Midora ERROR: %s");
  } catch (const std::exception&) {
    result =
        fail(3, u"Неизвестная ошибка инициализации модуля."_s, u"\tKorvelT1CModule::Init Unknown ERROR: %s");
  }
  Log(3, Format(u"KorvelT1CModule::Init(sPath: '%s')  EXIT, retval: %d", given, result));
  return result;
}

// Releases the processing and forgets the path. It answers 1 even when nothing was open, so a
// repeated call does no harm.
int32_t KorvelT1CModule::Done() {
  Log(3, u"KorvelT1CModule::Done() ENTRY"_s);
  processing_.reset();
  module_path_.clear();
  Log(3, u"KorvelT1CModule::Done() EXIT, retval: 1"_s);
  Log(-1, kSeparator);
  return 1;
}

namespace {

// Runs one operation: what it raises becomes the record's error, with the result 0.
template <class Record, class Operation>
int32_t Operate(KorvelT1CModule&, Record& record, const FailureTexts& texts, const QString& card,
                const std::function<const char*(const QString&)>& keep, Operation operation) {
  int32_t result = 1;
  // The text goes through `keep` into the module's buffer because the record stores only a
  // pointer. After a success Error and ErrorMsg are left as the caller set them, so the result is
  // what tells the two apart.
  const auto fail = [&](int32_t code, const QString& text) {
    record.Error = code;
    record.ErrorMsg = keep(text);
    Log(1, Format(texts.line, card, code, FromAnsi(record.ErrorMsg)));
    result = 0;
  };
  try {
    operation();
  } catch (const AutomationError& failure) {
    fail(failure.Code(), Format(texts.com, failure.Code(), StatusText(failure.Code())));
  } catch (const MidoraError& failure) {
    fail(failure.Code(), Format(texts.midora, failure.Message()));
  } catch (const std::exception&) {
    fail(3, texts.unknown.toString());
  }
  return result;
}

}  // namespace

// Pays part of a cheque with bonuses: Amount is the part paid, and the cheque's total comes from
// its lines. After the processing has accepted the cheque, the written-off bonus is read back and
// the slip rendered.
int32_t KorvelT1CModule::Pay(TPayStructure7& record) {
  const QString card = Text(record.CardNumber);
  Log(3, Format(u"KorvelT1CModule::Pay(card: %s) ENTRY", card));
  record.MustCommit = 0;
  // Cleared first so that figures of an earlier cheque cannot get into this one's slip.
  bonus_accrued_ = bonus_written_off_ = 0;
  const int32_t result = Operate(
      *this, record,
      {u"Ошибка списания баллов. Код:%.8x, текст: '%s'", u"Ошибка списания баллов: %s",
       u"Неизвестная ошибка списания баллов.", u"\tKorvelT1CModule::Pay(card: %s) ERROR: %d, Text: %s"},
      card, [this](const QString& text) { return KeepText(text); },
      [&] {
        const QString cheque = ChequeText(record.CheckNumber);
        // The total starts as the paid amount and is replaced by the sum of the lines. For lines
        // of 30000 and 20000 with Amount 5000, cheque_total_ ends as 50000 and bonus_paid_ stays
        // 5000.
        bonus_paid_ = cheque_total_ = record.Amount;
        const QString paid = AmountText(record.Amount);
        Log(3, Format(u"\t\tinfo->CardNumber:\t%s", card));
        Log(3, Format(u"\t\tinfo->CheckNumber:\t%d", record.CheckNumber));
        Log(3, Format(u"\t\tinfo->CardInputType:\t%d", record.CardInputType));
        Log(3, Format(u"\t\tinfo->Amount:\t%d", record.Amount));
        Log(3, Format(u"\t\tinfo->PaysCount:\t%d", record.PaysCount));
        if (record.Pays && record.PaysCount > 0) {
          // Summed in 64 bits, because lines that fit 32 bits one by one may not do so together:
          // three of 1000000000 already exceed 2147483647.
          int64_t total = 0;
          for (int32_t i = 0; i < record.PaysCount; ++i) {
            // Pays is an array of pointers, and its first PaysCount entries must each point to a
            // line.
            const TPaysArray& line = *record.Pays[i];
            Log(3, u"\t\t\t-------------------------------------"_s);
            Log(3, Format(u"\t\t\titem.amount:\t\t%d", line.Amount));
            Log(3, Format(u"\t\t\titem.articul:\t\t%d", line.Articul));
            Log(3, Format(u"\t\t\titem.ecr_articul:\t%d", line.ArticulInKKM));
            Log(3, Format(u"\t\t\titem.name:\t\t\t%s", Text(line.PayName)));
            total += line.Amount;
          }
          cheque_total_ = total;
        }
        const QString sum = AmountText(cheque_total_);
        if (record.Amount < 0) throw MidoraError(5, u"Возврат списанных баллов не поддерживается!");
        // Without its lines the paid amount would go out as the whole cheque, which the processing
        // then judges against the wrong total. A module not initialised still answers as such.
        Component();
        if (!record.Pays || record.PaysCount <= 0) throw MidoraError(5, u"cheque lines missing"_s);
        Log(3,
            Format(
                u"\t\tBEFORE MakeChequeWithBonusDiscount(card:%s, sChequeNum: %s, sSumm: %s, sPaidByBonus: %s)",
                card, cheque, sum, paid));
        // The cheque's total fills two arguments in a row, and the bonus part follows as the last
        // one.
        const QString text = CallChecked(u"MakeChequeWithBonusDiscount",
                                         {card, int32_t(0), QString(), cheque, sum, sum, paid});
        Log(3,
            Format(
                u"\t\tAFTER MakeChequeWithBonusDiscount(card:%s, sChequeNum: %s, sSumm: %s, sPaidByBonus: %s)",
                card, cheque, sum, paid));
        record.DisplayMessage = KeepText(text);
        // The processing keeps the written-off sum as a property, so it is read after the call. It
        // must be in the member before RenderSlip, which prints it from there.
        bonus_written_off_ = DecimalKopecks(Component().Get(u"WrittenOffBonus").ToText());
        record.BonusAmount = int32_t(bonus_written_off_);
        // The returned QByteArray is a temporary, but it shares its buffer with slip_text_, which
        // keeps the pointer valid until the next slip is rendered.
        record.StringFoPrint = RenderSlip(card).constData();
      });
  Log(3, Format(u"KorvelT1CModule::Pay(card: %s) EXIT, retval: %d", card, result));
  return result;
}

// Asks the processing for a card's balance and remembers it with the card, so that a later slip
// for the same card can print it.
int32_t KorvelT1CModule::GetDiscountCardInfo(TDiscountCardStructure7& record) {
  const QString card = Text(record.CardNumber);
  Log(3, Format(u"KorvelT1CModule::GetDiscountCardInfo(card: %s) ENTRY", card));
  card_balance_ = 0;
  // Forgotten before the request, so a failed one leaves no old balance to be printed.
  balance_card_.reset();
  const int32_t result = Operate(
      *this, record,
      {u"Ошибка запроса баланса. Код:%.8x, текст: '%s'", u"Ошибка получения информации о карте: %s",
       u"Неизвестная ошибка получения информации о карте.",
       u"\tKorvelT1CModule::GetDiscountCardInfo(card: %s) ERROR: %d, Text: %s"},
      card, [this](const QString& text) { return KeepText(text); },
      [&] {
        Variant balance;
        CallChecked(u"GetCardBalance", {card, int32_t(0), QString(), QString()}, &balance);
        card_balance_ = DecimalKopecks(balance.IsEmpty() ? QString() : balance.ToText());
        // Set after the balance has been converted: a remembered card thus means that
        // card_balance_ is really its balance.
        balance_card_ = card;
        record.Balance = int32_t(card_balance_);
      });
  Log(3, Format(u"KorvelT1CModule::GetDiscountCardInfo(card: %s) EXIT, retval: %d", card, result));
  return result;
}

// Registers a cheque on which bonuses are accrued. The sign of Amount chooses the kind: 15000,
// like 0, goes to MakeCheque, while -15000 goes to MakeReturnCheque, which takes one more
// argument. The accrued bonus is read back in both cases.
int32_t KorvelT1CModule::CorrectDiscountCard(TPayStructure7& record) {
  const QString card = Text(record.CardNumber);
  Log(3, Format(u"KorvelT1CModule::CorrectDiscountCard(card: %s) ENTRY", card));
  record.MustCommit = 0;
  bonus_accrued_ = bonus_written_off_ = bonus_paid_ = 0;
  const int32_t result = Operate(
      *this, record,
      {u"Ошибка проведения бонусного чека. Код:%.8x, текст: '%s'", u"Ошибка проведения бонусного чека: %s",
       u"Неизвестная ошибка проведения бонусного чека.",
       u"\tKorvelT1CModule::CorrectDiscountCard(card: %s) ERROR: %d, Text: %s"},
      card, [this](const QString& text) { return KeepText(text); },
      [&] {
        const QString cheque = ChequeText(record.CheckNumber);
        cheque_total_ = record.Amount;
        const QString sum = AmountText(record.Amount);
        const QString text =
            record.Amount >= 0
                ? CallChecked(u"MakeCheque", {card, int32_t(0), QString(), cheque, sum, sum})
                : CallChecked(u"MakeReturnCheque", {card, int32_t(0), QString(), cheque, sum, sum, u"0.0"_s});
        record.DisplayMessage = KeepText(text);
        bonus_accrued_ = DecimalKopecks(Component().Get(u"AccruedBonus").ToText());
        record.BonusAmount = int32_t(bonus_accrued_);
        record.StringFoPrint = RenderSlip(card).constData();
      });
  Log(3, Format(u"KorvelT1CModule::CorrectDiscountCard(card: %s) EXIT, retval: %d", card, result));
  return result;
}

// Reads the template from its file for every slip, so an edit takes effect at the next one. An
// unreadable template raises and one with a bad format gives nothing; both are logged and lead to
// the built-in template with the same values.
QByteArray KorvelT1CModule::RenderSlip(const QString& card) {
  // The cheque is registered by now: a broken template must not turn it into a failure.
  const SlipValues values{.cheque_total = cheque_total_,
                          .bonus_paid = bonus_paid_,
                          .bonus_accrued = bonus_accrued_,
                          .bonus_written_off = bonus_written_off_,
                          .card_balance = balance_card_ == card ? std::optional(card_balance_) : std::nullopt,
                          .card_number = card};
  std::optional<QString> slip;
  try {
    // The namespace is spelled out because inside the class the plain name finds this method and
    // not the function that renders.
    slip = loyalix::RenderSlip(LoadSlipTemplate(), values);
    if (!slip)
      Log(1,
          u"\tKorvelT1CModule::RenderSlip ERROR: неверный формат в шаблоне чека, взят шаблон по умолчанию"_s);
  } catch (const std::exception& error) {
    Log(1, Format(u"\tKorvelT1CModule::RenderSlip ERROR: %s, взят шаблон по умолчанию", ErrorText(error)));
  }
  // The result is used below without a check, so the built-in template must render with any
  // values.
  if (!slip) slip = loyalix::RenderSlip(DefaultSlipTemplate(), values);
  slip_text_ = ToAnsi(*slip);
  return slip_text_;
}

// Answers 1 only when the edited template has been saved; Cancel and every failure give 0, and
// failures are logged.
int32_t KorvelT1CModule::ShowProperties() {
  try {
    QString text = LoadSlipTemplate();
    // The template is kept with "\n" but the dialog expects "\r\n". The line ends are turned back
    // before saving, so repeated edits do not pile up carriage returns.
    text.replace(u"\n"_s, u"\r\n"_s);
    LoyalixDialogs& dialogs = LoadDialogs<LoyalixDialogs>(u"LoyalixDialogs", "GetLoyalixDialogs", &kProgId);
    std::optional<QString> edited = dialogs.EditSlipTemplate(text);
    if (!edited) return 0;
    SaveSlipTemplate(edited->replace(u"\r\n"_s, u"\n"_s));
    return 1;
  } catch (const AutomationError& failure) {
    Log(1, Format(u"Ошибка настройки. Код:%.8x, текст: '%s'", failure.Code(), StatusText(failure.Code())));
  } catch (const MidoraError& failure) {
    Log(1, Format(u"Ошибка настройки %d: %s", failure.Code(), failure.Message()));
  } catch (const std::exception& failure) {
    Log(1, u"Неизвестная ошибка настройки."_s);
  }
  return 0;
}

}  // namespace tillon::loyalix
