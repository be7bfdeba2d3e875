/*
 * Runs the terminal connector's automation objects for the operations of the payment module: a
 * link and two packets, one for the request and one for the response. Init loads the properties
 * that everything else reads. For an operation, PrepareExchange creates the objects and sets them
 * up, Exchange sends the request, and the status and texts are then read from `connection_` until
 * ReleaseObjects drops it. Failures end as a code and a text in the payment record, and the text's
 * bytes are held by `error_text_`, because the record carries only a pointer.
 */
#include "payments/modules/dualpay/control_pay.h"

#include "payments/kit/module_text.h"
#include "payments/modules/dualpay/dialogs.h"
#include "platform/automation/class_registry.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/io/dialog_library.h"
#include "platform/storage/folders.h"

namespace tillon::dualpay {
namespace {

// The manager keeps the TInfo that GetInfo fills and reads the capability block through it for as
// long as the module is loaded, past a Done: so the block and the texts live here, not in the
// module object. The module is never unloaded.
constinit TAddInfo12 capabilities{};
constexpr char kModuleName[] = "INPAS DualConnector";
// Gives the fields without a value a valid empty text instead of a null pointer.
constexpr char kNoText[] = "";
// Shared by all objects of the module through ModuleLog(), and not tied to the life of any of
// them.
constinit payments::ModuleLog module_log;

}  // namespace

payments::ModuleLog& ModuleLog() { return module_log; }

// An exception that left a destructor would end the process, so a failing release is swallowed
// here.
CControlPay::~CControlPay() {
  LogText(9, u"Удаление строк объекта");
  try {
    if (connection_) ReleaseObjects(true);
  } catch (const std::exception&) {
  }
}

QByteArray CControlPay::ToBytesOf(QStringView text) { return payments::TextToModuleBytes(text); }

// Without a callback nothing is converted or written, so it may be called before the log is set.
void CControlPay::LogText(int32_t level, QStringView text) const {
  if (module_log.IsSet()) module_log.Write(level, payments::TextToModuleBytes(text));
}

// The pointer leads into `error_text_`, whose content the next call replaces or clears. No text
// gives null, which is not the same as an empty one.
const char* CControlPay::KeepErrorText(const std::optional<QByteArray>& text) {
  if (!text) {
    error_text_.Clear();
    return nullptr;
  }
  return error_text_.Keep(*text);
}

// Keeps the path up to its last separator: "/till/module.so" gives "/till/", and a path without a
// separator, or null, gives an empty folder. A folder must therefore be passed with its separator
// at the end. `error` may be null; the failure is then only logged and answered with 0.
int32_t CControlPay::Init(const char* path, TErrorStruct* error) {
  // A path is a text of the system's code page, not of the connector.
  QString folder = path ? FromAnsi(path) : QString();
  while (!folder.isEmpty() && !folder.endsWith(u'\\') && !folder.endsWith(u'/')) folder.chop(1);
  module_folder_ = folder;
  try {
    journal_path_ = ModuleDataPath(folder, u"InpasDualConnectorTrans.txt");
    settings_path_ = ModuleDataPath(folder, u"InpasDualConnectorProperty.ini");
    properties_.Load(settings_path_);
  } catch (const std::exception& failure) {
    // Payments with the defaults would go to another terminal than the till's own.
    const QString text = u"Не удалось прочитать настройки: "_s + ErrorText(failure);
    LogText(5, text);
    if (error) {
      error->Error = kModuleFailure;
      error->ErrorMsg = KeepErrorText(text);
    }
    return 0;
  }
  return 1;
}

int32_t CControlPay::GetInfo(TInfo& info) {
  // Stored as 32 bits, so that the padding after the version is zero.
  const uint32_t version = TILLON_PAYMENT_PROTOCOL_MAX;
  std::memcpy(&info.Version, &version, sizeof version);
  info.Name = kModuleName;
  info.TerminalID = kNoText;
  info.NumberOfPoint = kNoText;
  // Filled anew from the current properties on each call: a `CardEntryMode` of 3 gives 0 for
  // `ReadCardOnCash`, any other value 1.
  capabilities = {
      .ReadCardOnCash = properties_.CardEntryMode != 3 ? 1 : 0,
      .MultiAuth = 1,
      .ReadPhoneNumberOnCash = 0,
      .ReadServiceProviderOnCash = 0,
      .MultiCloseDay = 1,  // one close day settles every configured terminal
      .PrePay = 0,
      .QRPresented = properties_.UseQRCode,
  };
  info.AddInfo = &capabilities;
  return 1;
}

// Forgets only the paths; the loaded properties and the last error text stay.
int32_t CControlPay::Done() {
  module_folder_.clear();
  journal_path_.clear();
  settings_path_.clear();
  return 1;
}

// The dialog gets the saving as a callback and decides whether it is run. The answer is 1 when the
// dialog reports success and 0 otherwise.
int32_t CControlPay::ShowProperties() {
  DualpayDialogs& dialogs =
      LoadDialogs<DualpayDialogs>(u"DualpayDialogs", "GetDualpayDialogs", &capabilities);
  const QString path = settings_path_;
  return dialogs.EditProperties(properties_, [&](const CControlProperties& edited) { edited.Save(path); })
             ? 1
             : 0;
}

// Turns an exception into the record's answer. The record is filled first, so a release that fails
// as well cannot replace the first error.
int32_t CControlPay::Fail(TPayStructure12& record, const std::exception& error) {
  LogText(5, ErrorText(error));
  record.Error = kModuleFailure;
  record.ErrorMsg = KeepErrorText(ErrorText(error));
  if (connection_) {
    try {
      ReleaseObjects(true);
    } catch (const std::exception&) {
      // ReleaseObjects empties `connection_` before it calls the link; this covers an exception
      // raised earlier than that.
      connection_.reset();
    }
  }
  CloseWaitWindow();
  return 0;
}

// After true `connection_` is ready for the operation's own parameters and Exchange. After false
// the record holds the code and text, and `connection_` has been dropped.
bool CControlPay::PrepareExchange(TPayStructure12& record, bool skip_terminal_id) {
  LogText(5, u"Подготовка к операции");
  // A class that cannot be created, or an object without the automation interface, becomes an
  // empty Variant, so one check below covers all three objects.
  const auto make = [](QStringView clsid) -> Variant {
    try {
      ObjectPtr object = CreateObject(clsid);
      if (Query<Dispatch>(object)) return Variant(std::move(object));
    } catch (const std::exception&) {
    }
    return {};
  };
  Connection connection{
      .request = make(kPacketClass), .response = make(kPacketClass), .link = make(kLinkClass)};
  if (!connection.request.IsObject() || !connection.response.IsObject() || !connection.link.IsObject()) {
    record.Error = 113;
    record.ErrorMsg = KeepErrorText(u"Не найдена рабочая компонента");
    return false;
  }
  // Set only once all three objects exist, so the methods that use it need not test each of them.
  connection_ = std::move(connection);

  LogText(9, u"Установка параметра 'CurrencyCode'");
  SetParameter(u"CurrencyCode", properties_.CurrencyCode);
  LogText(9, u"Установка параметра 'CardEntryMode'");
  SetParameter(u"CardEntryMode", properties_.CardEntryMode);

  if (!skip_terminal_id) {
    LogText(9, u"Установка параметра 'TerminalID' по номеру кассы");
    const std::optional<QString> terminal = properties_.FindTerminalId(record.KKMNumber);
    if (!terminal) {
      LogText(5, u"Не найден ID терминала по номеру кассы");
      // InitResources has not been called yet, so there are no resources to free.
      ReleaseObjects(false);
      record.Error = 114;
      record.ErrorMsg = KeepErrorText(u"Не найден ID терминала по номеру кассы");
      return false;
    }
    LogText(9, u"Установка параметра 'TerminalID'. Значение '" + *terminal + u"'");
    SetParameter(u"TerminalID", *terminal);
  }

  LogText(9, u"Инициализация ресурсов");
  connection_->link.Call(u"InitResources");
  if (const int32_t error = LinkError()) {
    LogText(5, u"Получение ошибки 'InitResources' через 'ErrorDescription'");
    record.Error = error;
    // The text is read from the link and must be fetched before the release drops it.
    record.ErrorMsg = KeepErrorText(LinkErrorText());
    ReleaseObjects(true);
    return false;
  }
  // The port settings are passed on only when `FromXml` is 0; otherwise the link gets none from
  // here.
  if (properties_.FromXml == 0) {
    const CControlProperties& p = properties_;
    connection_->link.Call(kSetPortSettings, int64_t{p.nCom}, int64_t{p.BaudRate}, int64_t{p.ByteSize},
                           int64_t{p.Parity}, int64_t{p.StopBits}, int64_t{p.FlowCtrl});
    if (const int32_t error = LinkError()) {
      record.Error = error;
      record.ErrorMsg = KeepErrorText(LinkErrorText());
      ReleaseObjects(true);
      return false;
    }
  }
  return true;
}

// May be called without a connection and then only closes the wait window. An exception from the
// link reaches the caller, but by then `connection_` is empty and the window closed, so a repeated
// call does not free twice.
void CControlPay::ReleaseObjects(bool release_resources) {
  LogText(9, u"Освобождение объектов");
  if (connection_) {
    // Whatever the release gives, the objects are dropped and the window closes.
    std::optional<Connection> connection = std::exchange(connection_, std::nullopt);
    CloseWaitWindow();
    if (release_resources && connection->link.IsObject()) connection->link.Call(kFreeResources);
    return;
  }
  CloseWaitWindow();
}

void CControlPay::SetParameter(QStringView name, Variant value) const {
  connection_->request.Set(name, std::move(value));
}

// Needs a connection made by PrepareExchange. The link works on local copies of the references, so
// a value that is no object cannot displace a packet held in `connection_`.
void CControlPay::Exchange(int32_t timeout_ms) {
  Variant request = connection_->request;
  Variant response = connection_->response;
  connection_->link.Call(u"Exchange", ByRef(request), ByRef(response), timeout_ms);
  // The link may hand back other packets through the references.
  if (request.IsObject()) connection_->request = request;
  if (response.IsObject()) connection_->response = response;
}

int32_t CControlPay::LinkError() const { return connection_->link.Get(u"ErrorCode").ToInt(); }
int32_t CControlPay::Status() const { return connection_->response.Get(u"Status").ToInt(); }

QByteArray CControlPay::LinkErrorText() const {
  return payments::TextToModuleBytes(connection_->link.Get(u"ErrorDescription").ToText());
}

// Tells a missing value from an empty text; passed to KeepErrorText, the first becomes a null
// pointer.
std::optional<QByteArray> CControlPay::ResponseText(QStringView name) const {
  const Variant value = connection_->response.Get(name);
  if (value.IsEmpty() || value.IsNull()) return std::nullopt;
  return payments::TextToModuleBytes(value.ToText());
}

// The slip is built first, because the release drops the response packet. Returns 0 so that an
// operation can end with this call.
int32_t CControlPay::FailExchange(TPayStructure12& record, SlipKind kind, bool own_text) {
  BuildFailureSlip(record, kind, own_text);
  ReleaseObjects(true);
  return 0;
}

}  // namespace tillon::dualpay
