/*
 * Carries a payment manager's calls to a client object that lives in a hosted Mono run time. A
 * call usually copies the native record into a managed object, invokes the client's member of the
 * same name on it and copies the answer back. Texts handed out point into a pool in the shared
 * state, which the next export that reaches the client or fills the info record clears. Init has
 * to come first, since it installs the assembly lookup and creates the client; after Done the
 * client calls are refused until Init runs again. Failures are caught here and come back as 0,
 * with a log line where possible.
 */
#include "payments/modules/bridges/bridge.h"

#include <array>
#include <cstring>
#include <optional>

#include "payments/modules/bridges/managed_runtime.h"
#include "platform/core/code_page.h"
#include "platform/core/date_time.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/paths.h"

namespace tillon::bridges {
namespace {

constexpr int32_t kLogLevel = 5;
// The most non-empty texts one export can hand out. The largest user here, FromPayInfo, takes at
// most eight.
constexpr size_t kPoolSize = 100;
constexpr const char* kInterfaceAssembly = "ProcessingClient";

const QString kNoObject =
    u"System.NullReferenceException: Object reference not set to an instance of an object."_s;

const DateTime kFileTimeZero = DateTime::Make(1601, 1, 1);

// A native birthday as a file time read as UTC; a record with no birthday at all is the first one.
int64_t ToFileTime(const TSystemTime& time) {
  // All three date fields at zero mean that no date was given. TryMake would be asked for month 0
  // and day 0, so this case is settled first.
  if (time.wYear == 0 && time.wMonth == 0 && time.wDay == 0) return 0;
  const std::optional<DateTime> moment = DateTime::TryMake({.year = time.wYear,
                                                            .month = time.wMonth,
                                                            .day = time.wDay,
                                                            .hour = time.wHour,
                                                            .minute = time.wMinute,
                                                            .second = time.wSecond,
                                                            .millisecond = time.wMilliseconds});
  if (!moment) throw ManagedException(u"System.ArgumentOutOfRangeException: Not a valid Win32 FileTime."_s);
  // Milliseconds become 100-nanosecond units: 2 January 1601, 00:00, is 86,400,000 ms after the
  // zero and gives 864,000,000,000.
  return (*moment - kFileTimeZero).count() * 10000;
}

TSystemTime ToSystemTime(int64_t file_time) {
  // The limit is compared in milliseconds, after the division, so nothing is multiplied and
  // nothing can overflow. A value beyond the year 9999 is refused before any date is built from
  // it.
  if (file_time < 0 ||
      file_time / 10000 > (DateTime::Make(9999, 12, 31, 23, 59, 59, 999) - kFileTimeZero).count())
    throw ManagedException(u"System.ArgumentOutOfRangeException: Not a valid Win32 FileTime."_s);
  // The division drops what is finer than a millisecond, which TSystemTime cannot hold: 15,000
  // units become 1 ms.
  const DateTime moment = kFileTimeZero + std::chrono::milliseconds(file_time / 10000);
  const DateTimeFields fields = moment.Fields();
  // The remainder keeps wDayOfWeek within 0 to 6, where Sunday is 0, so a day counted as 7 becomes
  // 0.
  return {.wYear = uint16_t(fields.year),
          .wMonth = uint16_t(fields.month),
          .wDayOfWeek = uint16_t(moment.DayOfWeek() % 7),
          .wDay = uint16_t(fields.day),
          .wHour = uint16_t(fields.hour),
          .wMinute = uint16_t(fields.minute),
          .wSecond = uint16_t(fields.second),
          .wMilliseconds = uint16_t(fields.millisecond)};
}

QString BridgePath() {
  // A static has its address inside this module's own image, which a local on the stack would not,
  // so the path found is the bridge's and not the host program's.
  static const char kHere = 0;
  return ModulePathOf(&kHere);
}

MonoClass* InterfaceClass(const char* name) {
  // The assembly's name is also the namespace: "PayInfo" is looked up as ProcessingClient.PayInfo.
  // FindClass raises when there is no such class, so callers need no null check.
  return FindClass(kInterfaceAssembly,
                   (u"ProcessingClient."_s + QLatin1StringView(name)).toLatin1().constData());
}

MonoClass* DateTimeClass() { return mono_class_from_name(mono_get_corlib(), "System", "DateTime"); }

}  // namespace

struct Bridge::State {
  // GetInfo gives the manager this member's address, so it has to stay in the long-lived state and
  // not on the stack.
  TAddInfo9 capabilities{};
  TLogCallback log = nullptr;
  // Owns the bytes behind the char pointers written into the manager's records.
  std::array<QByteArray, kPoolSize> pool;
  size_t pool_count = 0;
  bool resolving = false;
  // Holds a collector handle rather than a bare pointer: the handle keeps the object alive between
  // calls, and as it does not pin it, the address must be asked for anew through Get each time.
  std::optional<ManagedHandle> loaded_client;  // the loader's, kept for the process
  // Separate from loaded_client because the object outlives Done, while calls to it must be
  // refused from then on.
  bool has_client = false;                     // between Init and Done

  void Log(const QString& text) const {
    if (log) log(kLogLevel, ToAnsi(text).constData());
  }
  void Clear() {
    for (QByteArray& slot : pool) slot.clear();
    pool_count = 0;
  }
  // A text the manager may read until the next export; the empty text is null.
  const char* CStr(const QByteArray& text) {
    if (text.isEmpty()) return nullptr;
    if (pool_count == kPoolSize)
      throw ManagedException(
          u"System.IndexOutOfRangeException: Index was outside the bounds of the array."_s);
    // The slot shares or copies the caller's bytes, so the pointer stays good after a temporary
    // argument is gone. A used slot is not written again before Clear.
    QByteArray& slot = pool[pool_count++];
    slot = text;
    return slot.constData();
  }

  // Inside the run time: the assemblies that it cannot find on its own are looked for beside the
  // bridge, and loaded only as the manager loads a module; satellite resources are not.
  void Resolve() {
    // The hook cannot be taken out again, so a second Init must not add another one.
    if (resolving) return;
    resolving = true;
    // Capturing `this` is sound because the state is never deleted, just as the hook is never
    // removed. The folder is worked out once, here.
    AddAssemblyResolver([this, folder = FolderOf(BridgePath())](const QString& name) {
      // An empty path makes the hook answer that it has no such assembly, and the search goes on
      // without it.
      if (name.endsWith(u".resources")) return QString();
      const QString path = folder + u"/" + name + u".dll";
      Log(u"Assembly::LoadFrom()="_s + path);
      return path;
    });
  }

  // The one client object of the process, made on the first call.
  MonoObject* CreateClient(const BridgeKind& kind) {
    if (!loaded_client) {
      MonoClass* contract = InterfaceClass("IProcessingClient");
      MonoObject* client = NewObject(FindClass(kind.client_assembly, kind.client_class));
      // The check comes before the handle is stored, so a class that lacks the interface leaves
      // loaded_client empty and the next Init tries again.
      if (!mono_object_isinst(client, contract))
        throw ManagedException(
            u"System.InvalidCastException: %1 is no ProcessingClient.IProcessingClient"_s.arg(
                QLatin1StringView(kind.client_class)));
      loaded_client.emplace(client);
    }
    return loaded_client->Get();
  }

  // Raises as the run time would on a call through the client reference while there is none.
  void RequireClient() const {
    if (!has_client) throw ManagedException(kNoObject);
  }

  // The client's method `name` of the interface on `argument`, or on nothing.
  MonoObject* Call(const char* name, MonoObject* argument = nullptr) {
    RequireClient();
    // Dereferencing is valid once RequireClient has passed: has_client is set only after
    // CreateClient has filled loaded_client.
    MonoObject* client = loaded_client->Get();
    void* arguments[] = {argument};
    // The count is part of the method lookup, so Done and ShowProperties are found as members
    // without parameters. The qualifier is needed because this method's own name hides the free
    // function.
    return bridges::Call(InterfaceClass("IProcessingClient"), name, client, arguments, argument ? 1 : 0);
  }
};

namespace {

// Runs one export: the pool is cleared first, and what the body raises is logged and gives 0.
template <class Body>
int32_t Exported(auto& state, const char* name, Body body) noexcept {
  // The state comes in as a deduced type because Bridge::State is private and cannot be named out
  // here. Writing the log can itself throw, and an exception leaving a noexcept function would end
  // the process, hence the inner try blocks.
  try {
    state.Clear();
    return body();
  } catch (const ManagedException& error) {
    try {
      state.Log(QLatin1StringView(name) + u"() Exception:\n"_s + error.Text());
    } catch (...) {
    }
  } catch (const std::exception& error) {
    try {
      state.Log(QLatin1StringView(name) + u"() Exception:\n"_s + ErrorText(error));
    } catch (...) {
    }
  } catch (...) {
  }
  return 0;
}

}  // namespace

Bridge::State& Bridge::Get() {
  // Threads that arrive together wait until one of them has made the state, then all use that one.
  std::call_once(made_, [this] { state_ = new State; });  // lives as long as the bridge is loaded
  return *state_;
}

void Bridge::SetLog(TLogCallback callback) {
  try {
    State& state = Get();
    // Stored before the first message, so that the message already goes to the new callback. A
    // null callback turns the log off.
    state.log = callback;
    state.Log(u"Log inited. ExecutingAssemblyPath="_s + BridgePath());
  } catch (...) {
  }
}

int32_t Bridge::GetInfo(TInfo* info) {
  State& state = Get();
  return Exported(state, "GetInfo", [&] {
    if (!info) throw ManagedException(kNoObject);
    info->AddInfo = &state.capabilities;
    const auto write_version = [&](uint32_t version) {
      std::memcpy(&info->Version, &version, sizeof version);
    };
    write_version(9);
    write_version(kind_.version);
    // The loader's capabilities: a version-9 client has only its card reading, the other writes
    // none of several authorisations or day closings.
    if (kind_.version == 9) state.capabilities = TAddInfo9{};
    state.capabilities.ReadCardOnCash = kind_.read_card_on_cash;
    state.capabilities.MultiAuth = 0;
    state.capabilities.MultiCloseDay = 0;
    return 1;
  });
}

int32_t Bridge::Init(TErrorStruct* error) {
  State& state = Get();
  // Codes -1 to -3 get a heading and others pass the message unchanged: -3 with "x" gives "Managed
  // exception!\nx", 5 with "x" gives "x". The text lives in the pool, so the manager must read it
  // before the next export.
  const auto set_error = [&](int32_t code, const QByteArray& message) {
    if (!error) return;
    error->Error = code;
    const QByteArray text = code == -1   ? "Dll not found!\nName=" + message
                            : code == -2 ? "Seh exception!\n" + message
                            : code == -3 ? "Managed exception!\n" + message
                                         : message;
    error->ErrorMsg = state.CStr(text);
  };
  try {
    // Init does not go through Exported, since its failures must also fill the error record, so it
    // clears the pool itself.
    state.Clear();
    // Attaches the thread before any managed object is touched. The scope has ended by the time a
    // catch block runs, so those blocks use only the text that the exception carries.
    const RuntimeScope scope;
    // Has to precede the first InterfaceClass, whose assembly may be found only through this hook.
    state.Resolve();
    MonoObject* info = NewObject(InterfaceClass("InitErrorInfo"));
    state.CreateClient(kind_);
    // Set before the client's Init because Call refuses to run without it. It stays set when Init
    // answers 0, so Done still reaches the client.
    state.has_client = true;
    // A new record that already carries a code ends the export here, without calling the client's
    // Init.
    if (const int32_t code = GetInt(info, "Code"); code != 0) {
      set_error(code, GetText(info, "Message"));
      return 0;
    }
    const int32_t result = UnboxInt(state.Call("Init", info));
    if (result == 0) set_error(GetInt(info, "Code"), GetText(info, "Message"));
    return result;
  } catch (const ManagedException& failure) {
    try {
      // The error record is filled before the log is written, so trouble with the log cannot cost
      // the manager the message.
      set_error(failure.Native() ? -2 : -3, ToAnsi(failure.Text()));
      state.Log((failure.Native() ? u"Init() SEHException:\n"_s : u"Init() Exception:\n"_s) + failure.Text());
    } catch (...) {
    }
  } catch (const std::exception& failure) {
    try {
      set_error(-3, ToAnsi(ErrorText(failure)));
      state.Log(u"Init() Exception:\n"_s + ErrorText(failure));
    } catch (...) {
    }
  }
  return 0;
}

int32_t Bridge::Done() {
  State& state = Get();
  return Exported(state, "Done", [&] {
    // With no client there is nothing to end: the answer is success, and the run time is not even
    // started for it.
    if (!state.has_client) return 1;
    const RuntimeScope scope;
    const int32_t result = UnboxInt(state.Call("Done"));
    // Reached only when the client's Done returned. If it raised, the flag stays set and Done can
    // be called again.
    state.has_client = false;
    return result;
  });
}

namespace {

// The native pay record into the client's PayInfo: every field that the record's version has but the
// error pair and the pay lines, and the goods lines as GoodItem.
void ToPayInfo(MonoObject* info, const TPayStructure10& record) {
  SetInt(info, "Amount", record.Amount);
  SetText(info, "AuthCode", record.AuthCode);
  SetInt(info, "BonusAmount", record.BonusAmount);
  SetInt(info, "CardInputType", record.CardInputType);
  SetText(info, "CardNumber", record.CardNumber);
  SetInt(info, "CheckNumber", record.CheckNumber);
  SetInt(info, "ComissionAmount", record.ComissionAmount);
  SetInt(info, "DiscountAmount", record.DiscountAmount);
  SetText(info, "DisplayMessage", record.DisplayMessage);
  SetInt(info, "KKMNumber", record.KKMNumber);
  SetInt(info, "MustCommit", record.MustCommit);
  SetText(info, "RRN", record.RRN);
  SetText(info, "StringForBuy", record.StringForBuy);
  // The native field is spelled StringFoPrint and the managed member StringForPrint; FromPayInfo
  // pairs them the same way.
  SetText(info, "StringForPrint", record.StringFoPrint);
  SetInt(info, "CashierCode", record.CashierCode);
  SetText(info, "CashierName", record.CashierName);
  if (record.GoodsCount <= 0) return;
  if (!record.Goods) throw ManagedException(kNoObject);
  // The list is the one that the new PayInfo already holds; it is filled, not replaced.
  MonoObject* goods = GetObject(info, "Goods");
  if (!goods) throw ManagedException(kNoObject);
  MonoClass* item_class = InterfaceClass("GoodItem");
  for (int32_t i = 0; i < record.GoodsCount; ++i) {
    // Goods is an array of pointers, one for each line. A null one raises before the client has
    // been called, so no payment starts on part of the goods.
    const TGoodsArray* line = record.Goods[i];
    if (!line) throw ManagedException(kNoObject);
    MonoObject* item = NewObject(item_class);
    SetText(item, "Name", line->Name);
    SetInt(item, "MaxBonus", line->MaxBonus);
    void* arguments[] = {item};
    // Add is looked up on the list's actual class, so this code need not know the list's type.
    Call(mono_object_get_class(goods), "Add", goods, arguments, 1);
  }
}

// The client's PayInfo into the native record, texts through the pool. A version-9 record ends
// before the cashier's fields.
template <class State>
void FromPayInfo(State& state, MonoObject* info, TPayStructure10& record, uint32_t version) {
  record.Amount = GetInt(info, "Amount");
  record.AuthCode = state.CStr(GetText(info, "AuthCode"));
  record.BonusAmount = GetInt(info, "BonusAmount");
  record.CardInputType = GetInt(info, "CardInputType");
  record.CardNumber = state.CStr(GetText(info, "CardNumber"));
  record.CheckNumber = GetInt(info, "CheckNumber");
  record.ComissionAmount = GetInt(info, "ComissionAmount");
  record.DiscountAmount = GetInt(info, "DiscountAmount");
  record.DisplayMessage = state.CStr(GetText(info, "DisplayMessage"));
  record.Error = GetInt(info, "Error");
  record.ErrorMsg = state.CStr(GetText(info, "ErrorMsg"));
  record.KKMNumber = GetInt(info, "KKMNumber");
  record.MustCommit = GetInt(info, "MustCommit");
  record.RRN = state.CStr(GetText(info, "RRN"));
  record.StringForBuy = state.CStr(GetText(info, "StringForBuy"));
  record.StringFoPrint = state.CStr(GetText(info, "StringForPrint"));
  // For version 9 these writes would land in the manager's memory behind the record.
  if (version >= 10) {
    record.CashierCode = GetInt(info, "CashierCode");
    record.CashierName = state.CStr(GetText(info, "CashierName"));
  }
}

}  // namespace

int32_t Bridge::PayOperation(const char* member, TPayStructure10* record) {
  State& state = Get();
  return Exported(state, member, [&] {
    // Checked before the scope, so a call without a client fails without starting the run time.
    state.RequireClient();
    if (!record) throw ManagedException(kNoObject);
    const RuntimeScope scope;
    MonoObject* info = NewObject(InterfaceClass("PayInfo"));
    if (kind_.pay_fields_only) {
      SetInt(info, "Amount", record->Amount);
      SetText(info, "CardNumber", record->CardNumber);
      SetInt(info, "ComissionAmount", record->ComissionAmount);
      // A negative amount is a return and needs the RRN of the payment: -500 sends it, 500 leaves
      // the member as the constructor set it.
      if (record->Amount < 0) SetText(info, "RRN", record->RRN);
    } else {
      ToPayInfo(info, *record);
    }
    const int32_t result = UnboxInt(state.Call(member, info));
    // Copied back whatever the result is, so a refusal's Error and ErrorMsg reach the manager too.
    // When the client raises, this is skipped and the record keeps its earlier contents.
    FromPayInfo(state, info, *record, kind_.version);
    return result;
  });
}

int32_t Bridge::CloseDay(TPayStructure10* record) {
  State& state = Get();
  return Exported(state, "CloseDay", [&] {
    state.RequireClient();
    if (!record) throw ManagedException(kNoObject);
    const RuntimeScope scope;
    // Nothing of the record is read here: the client gets a new PayInfo, and the record serves
    // only for the answer.
    MonoObject* info = NewObject(InterfaceClass("PayInfo"));
    const int32_t result = UnboxInt(state.Call("CloseDay", info));
    FromPayInfo(state, info, *record, kind_.version);
    return result;
  });
}

int32_t Bridge::GetDiscountCardInfo(TDiscountCardStructure8* record) {
  State& state = Get();
  return Exported(state, "GetDiscountCardInfo", [&] {
    state.RequireClient();
    if (!record) throw ManagedException(kNoObject);
    const RuntimeScope scope;
    MonoObject* info = NewObject(InterfaceClass("DiscountCardInfo"));
    SetInt(info, "Balance", record->Balance);
    SetInt(info, "CheckCount", record->CheckCount);
    SetInt(info, "CheckSum", record->CheckSum);
    SetText(info, "CardNumber", record->CardNumber);
    SetInt(info, "ErrorCode", record->Error);
    SetText(info, "ErrorMessage", record->ErrorMsg);
    SetText(info, "StringForPrint", record->StringFoPrint);
    SetText(info, "DisplayMessage", record->DisplayMessage);
    SetInt(info, "Discount", record->Discount);
    SetInt(info, "CardInputType", record->CardInputType);
    SetText(info, "AltCardNumber", record->AltCardNumber);
    SetInt(info, "AltCardInputType", record->AltCardInputType);
    SetText(info, "ClientName", record->ClientName);
    TSystemTime& birthday = record->ClientBirthday;
    // Year 1 is the managed DateTime's empty value and lies before the first file time. 01.01.0001
    // becomes 01.01.1601, which ToFileTime turns into 0. The manager's own record is changed.
    if (birthday.wYear == 1) birthday.wYear = 1601;
    state.Log(u"SystemTime y %1 m %2 d %3 h %4"_s.arg(birthday.wYear)
                  .arg(birthday.wMonth)
                  .arg(birthday.wDay)
                  .arg(birthday.wHour));
    // The client sees the birthday in local time, as the run time turns a file time into one.
    int64_t file_time = ToFileTime(birthday);
    void* arguments[] = {&file_time};
    // The member is looked up by this exact spelling; another one would raise
    // MissingMemberException. FromFileTime is static, hence the null target, and takes its number
    // by address.
    SetObject(info, "ClientBirhday", Call(DateTimeClass(), "FromFileTime", nullptr, arguments, 1));

    const int32_t result = UnboxInt(state.Call("GetDiscountCardInfo", info));
    record->Balance = GetInt(info, "Balance");
    record->CheckCount = GetInt(info, "CheckCount");
    record->CheckSum = GetInt(info, "CheckSum");
    record->CardNumber = state.CStr(GetText(info, "CardNumber"));
    record->Error = GetInt(info, "ErrorCode");
    record->ErrorMsg = state.CStr(GetText(info, "ErrorMessage"));
    record->StringFoPrint = state.CStr(GetText(info, "StringForPrint"));
    record->DisplayMessage = state.CStr(GetText(info, "DisplayMessage"));
    record->Discount = GetInt(info, "Discount");
    record->CardInputType = GetInt(info, "CardInputType");
    record->AltCardNumber = state.CStr(GetText(info, "AltCardNumber"));
    record->AltCardInputType = GetInt(info, "AltCardInputType");
    record->ClientName = state.CStr(GetText(info, "ClientName"));
    // Runs before the birthday is read back, because DateTime.ToFileTime raises on a date earlier
    // than 1601.
    Call(mono_object_get_class(info), "SetBirthDayFileMinValue", info, nullptr, 0);
    MonoObject* answered = GetObject(info, "ClientBirhday");
    record->ClientBirthday =
        ToSystemTime(UnboxInt64(Call(DateTimeClass(), "ToFileTime", answered, nullptr, 0)));
    return result;
  });
}

int32_t Bridge::ShowProperties() {
  State& state = Get();
  return Exported(state, "ShowProperties", [&] {
    state.RequireClient();
    const RuntimeScope scope;
    // A boxed Boolean holds a single byte, so UnboxInt would read beyond the value.
    return UnboxBool(state.Call("ShowProperties")) ? 1 : 0;
  });
}

}  // namespace tillon::bridges
