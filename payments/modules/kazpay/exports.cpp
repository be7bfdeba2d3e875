// The exports of Kazpay, a payment module of interface version 10 for the Kaspi terminal. A payment
// and a refund both go through Pay; the sign of the amount tells them apart.
#include <cstring>
#include <memory>

#include "payments/kit/answer_buffer.h"
#include "payments/kit/card_data.h"
#include "payments/kit/http_frame.h"
#include "payments/modules/kazpay/provider.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/export.h"
#include "platform/core/format.h"
#include "platform/io/library.h"
#include "platform/io/prompts.h"

namespace tillon::kazpay {
namespace {

using namespace Qt::StringLiterals;
using payments::PmLog;

constexpr uint32_t kVersion = 10;
constexpr char kModuleName[] = "Kaspi.kz";
// A failure for which the provider gave no code gets `kNotDone`; an exception during the operation
// gives `kPayFailed`, and one before it began gives `kSetupFailed`.
constexpr int32_t kNotDone = -1000;
constexpr int32_t kPayFailed = -101;
constexpr int32_t kSetupFailed = -100;

// The module-wide state, from load to unload. The exports are not meant to run at the same time.
struct ModuleState {
  // Null until `Init` or `ShowProperties` creates it, and again after `Done`.
  std::unique_ptr<KaspiProvider> provider;
  // The text pointers handed out in the pay record lead into these buffers, so the buffers must
  // outlive the call to `Pay`.
  payments::AnswerBuffer auth_code, rrn, receipt, display_message, error_message;
  TAddInfo9 capabilities{};
};
ModuleState& State() {
  static ModuleState state;
  return state;
}

// The Init path up to and with its last separator.
QString FolderOf(const QString& text) {
  // The later of the two separators counts, so mixed paths work: "C:/a\b.ini" gives "C:/a\". With
  // neither, both searches return -1 and the result is empty.
  const qsizetype end = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
  return text.left(end + 1);
}

QString Text(const char* text) { return text ? FromAnsi(text) : QString(); }

// The card data goes into the log masked: of the number, which may be a card's track 2, only its
// first six and last four characters show, and nothing behind the separator.
QString Dump(const TPayStructure7& r) {
  return Format(
      u"Amount=%d  CardNumber=%s KKMNumber=%d CheckNumber=%d AuthCode=%s RRN=%s Error=%d  ErrorMsg=%s "
      u"StringForPrint=%s  DisplayMessage=%s MustCommit=%d ",
      r.Amount, FromAnsi(payments::MaskedCardData(QByteArrayView(r.CardNumber ? r.CardNumber : ""))),
      r.KKMNumber, r.CheckNumber, Text(r.AuthCode), Text(r.RRN), r.Error, Text(r.ErrorMsg),
      Text(r.StringFoPrint), Text(r.DisplayMessage), r.MustCommit);
}

// Points the record's text at the buffer when the text is not empty.
void Answer(payments::AnswerBuffer& buffer, const QString& text, const char*& field) {
  // An empty text still replaces the buffer's old content, while the record's field keeps the
  // pointer it came with.
  buffer.Keep(ToAnsi(text));
  if (!text.isEmpty()) field = buffer.Get();
}

// The display text gets a prefix, the error text is the bare message. The code is set last, so if
// a conversion throws, `Error` is still unset and the caller's handler has to set it.
void AnswerFailure(ModuleState& state, TPayStructure7& record, int32_t code, const QString& message) {
  Answer(state.display_message, u"Ошибка при проведении платежа: "_s + message, record.DisplayMessage);
  Answer(state.error_message, message, record.ErrorMsg);
  record.Error = code;
}

bool RunPay(ModuleState& state, TPayStructure7& record) {
  if (!state.provider) throw tillon::Error(u"Модуль не инициализирован");
  KaspiProvider& provider = *state.provider;
  KaspiOperationData data;
  data.LoadFromPayInfo(record);
  // Without a URL for the register `Pay` is not called, and the provider's last error, read just
  // below, is what gets reported.
  const bool result = provider.SetUrlForKkmNum(data.kkm_number) && provider.Pay(data);
  QString message = provider.LastErrorMessage();
  int32_t code = provider.LastErrorCode();
  if (!result) {
    // A failed operation never returns without a text and a code other than zero; a successful one
    // passes on whatever the provider holds.
    if (message.isEmpty()) message = u"Операция не выполнена"_s;
    if (code == 0) code = kNotDone;
  }
  record.Error = code;
  Answer(state.auth_code, data.doc.chequeInfo.authorizationCode, record.AuthCode);
  // The terminal's transaction goes out as the RRN. A refund brings it back in the same field,
  // where `LoadFromPayInfo` takes it as the transaction to refund.
  Answer(state.rrn, data.doc.TransactionId, record.RRN);
  const QString slip = provider.GetReceipt(data);
  // The slip is given twice with character 1 between the copies; an empty slip stays empty, with
  // no lone separator.
  Answer(state.receipt, slip.isEmpty() ? slip : slip + QChar(1) + slip, record.StringFoPrint);
  Answer(state.display_message, message, record.DisplayMessage);
  Answer(state.error_message, message, record.ErrorMsg);
  return result;
}

}  // namespace
}  // namespace tillon::kazpay

using namespace tillon::kazpay;
using tillon::ErrorText;
using tillon::payments::PmLog;

TILLON_EXPORT int32_t GetInfo(TInfo* info) {
  try {
    PmLog(4, u"PM_GETINFO.BEGIN");
    ModuleState& state = State();
    const int32_t multi = state.provider && state.provider->Multi() ? 1 : 0;
    // Both capabilities follow the one multi-terminal setting and are worked out again at each
    // call; before a provider exists they are 0. This happens even when `info` is null and the
    // call then returns 0.
    state.capabilities = {.MultiAuth = multi, .MultiCloseDay = multi};
    if (!info) return 0;
    std::memcpy(&info->Version, &kVersion, sizeof kVersion);
    info->Name = kModuleName;
    info->TerminalID = nullptr;
    info->NumberOfPoint = nullptr;
    // The caller receives a pointer into the module's state, so a later `GetInfo` changes what it
    // sees there.
    info->AddInfo = &state.capabilities;
    PmLog(4, u"PM_GETINFO.END");
    return 1;
  } catch (const std::exception& error) {
    PmLog(4, u"PM_GETINFO.EXCEPTION: "_s + ErrorText(error));
    return 0;
  }
}

TILLON_EXPORT int32_t Init(const char* path, TErrorStruct*) {
  try {
    PmLog(4, u"PM_INIT.BEGIN");
    ModuleState& state = State();
    // A provider that exists is kept and the path ignored, whether an earlier `Init` or
    // `ShowProperties` made it. Only after `Done` does a new path count.
    if (!state.provider)
      state.provider = std::make_unique<KaspiProvider>(FolderOf(path ? tillon::FromAnsi(path) : QString()));
    PmLog(4, u"PM_INIT.END");
    return 1;
  } catch (const std::exception& error) {
    PmLog(4, u"PM_INIT.EXCEPTION: "_s + ErrorText(error));
    return 0;
  }
}

TILLON_EXPORT int32_t Done() {
  try {
    PmLog(4, u"PM_Done");
    // Only the provider goes; the answer buffers stay, and a later `Init` can start again.
    State().provider.reset();
  } catch (...) {
  }
  return 1;
}

TILLON_EXPORT int32_t SetLog(TLogCallback callback) {
  tillon::payments::FrameLog().SetCallback(callback);
  try {
    PmLog(4, u"PM_SETLOG");
  } catch (...) {
  }
  return 1;
}

TILLON_EXPORT int32_t ShowProperties() {
  try {
    PmLog(4, u"PM_SHOWPROPERTIES");
    ModuleState& state = State();
    // Before Init the settings are still the module's own, beside it, where Init will read them.
    if (!state.provider)
      state.provider = std::make_unique<KaspiProvider>(FolderOf(tillon::ModulePathOf(&kVersion)));
    const int32_t result = state.provider->ShowProperties();
    PmLog(4, u"PM_SHOWPROPERTIES Res="_s + QString::number(result));
    return result;
  } catch (const std::exception& error) {
    try {
      PmLog(4, u"PM_SHOWPROPERTIES.EXCEPTION: "_s + ErrorText(error));
      // No exception may cross the exported interface, so the message has a handler of its own for
      // the case that it cannot be shown.
      tillon::ui::ShowError(u"Kaspi.kz", ErrorText(error));
    } catch (...) {
    }
    return 0;
  }
}

TILLON_EXPORT int32_t Pay(TPayStructure10* pay) {
  if (!pay) return 0;
  // From here on only the version 7 fields are used; the cast needs the version 10 record to begin
  // with the same layout.
  TPayStructure7& record = *reinterpret_cast<TPayStructure7*>(pay);
  ModuleState& state = State();
  bool result = false;
  try {
    PmLog(4, u"PM_Pay.BEGIN: "_s + Dump(record));
    // Emptied before the operation, so that no text of the previous payment remains in them. An
    // exception up to here ends the call before the provider is touched.
    for (auto* buffer :
         {&state.auth_code, &state.rrn, &state.receipt, &state.display_message, &state.error_message}) {
      buffer->Clear();
    }
  } catch (const std::exception& error) {
    try {
      AnswerFailure(state, record, kSetupFailed, ErrorText(error));
      PmLog(4, u"PM_Pay.EXCEPTION(2): "_s + ErrorText(error));
    } catch (...) {
      record.Error = kSetupFailed;
    }
    record.MustCommit = 0;
    return 0;
  }
  try {
    result = RunPay(state, record);
  } catch (const std::exception& error) {
    try {
      AnswerFailure(state, record, kPayFailed, ErrorText(error));
      PmLog(4, u"PM_Pay.EXCEPTION: "_s + ErrorText(error));
    } catch (...) {
      // Building the error texts can throw as well; the code alone is then still reported.
      record.Error = kPayFailed;
    }
    result = false;
  }
  try {
    // Runs after success and failure alike. An exception here is swallowed and does not change the
    // result of a payment already made.
    if (state.provider) state.provider->Resume();
    record.MustCommit = 0;
    PmLog(4, u"PM_Pay.END: "_s + Dump(record));
  } catch (...) {
    // Set again because the exception may have come before the assignment above.
    record.MustCommit = 0;
  }
  return result ? 1 : 0;
}
