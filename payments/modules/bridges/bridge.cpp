#include "payments/modules/bridges/bridge.h"

#include <QFileInfo>
#include <array>
#include <cstring>
#include <optional>

#include "payments/modules/bridges/client_library.h"
#include "platform/core/code_page.h"
#include "platform/core/date_time.h"
#include "platform/core/text.h"
#include "platform/io/library.h"

namespace tillon::bridges {
namespace {

constexpr int32_t kLogLevel = 5;
constexpr size_t kPoolSize = 100;

const QString kNoClient =
    u"System.NullReferenceException: Object reference not set to an instance of an object."_s;

// A native text as the client gets it: null stays null.
Json ToNet(const char* ansi) {
  if (!ansi) return nullptr;
  return FromAnsi(ansi).toStdString();
}

int32_t Int(const Json& record, const char* member) {
  const auto found = record.find(member);
  return found == record.end() || found->is_null() ? 0 : found->get<int32_t>();
}

// A managed text as the manager gets it, "?" standing for what code page 1251 lacks.
QByteArray ToStd(const Json& record, const char* member) {
  const auto found = record.find(member);
  if (found == record.end() || found->is_null()) return {};
  return ToAnsi(QString::fromStdString(found->get<std::string>()));
}

QString TextOf(const Json& record, const char* member) {
  const auto found = record.find(member);
  return found == record.end() || found->is_null() ? QString()
                                                   : QString::fromStdString(found->get<std::string>());
}

const DateTime kFileTimeZero = DateTime::Make(1601, 1, 1);

int64_t ToFileTime(const TSystemTime& time) {
  const std::optional<DateTime> moment = DateTime::TryMake({.year = time.wYear,
                                                            .month = time.wMonth,
                                                            .day = time.wDay,
                                                            .hour = time.wHour,
                                                            .minute = time.wMinute,
                                                            .second = time.wSecond,
                                                            .millisecond = time.wMilliseconds});
  if (!moment) throw ClientException(u"System.ArgumentOutOfRangeException: the birthday is no valid date"_s);
  return (*moment - kFileTimeZero).count() * 10000;
}

TSystemTime ToSystemTime(int64_t file_time) {
  if (file_time < 0 ||
      file_time / 10000 > (DateTime::Make(9999, 12, 31, 23, 59, 59, 999) - kFileTimeZero).count())
    throw ClientException(u"System.ArgumentOutOfRangeException: Not a valid Win32 FileTime."_s);
  const DateTime moment = kFileTimeZero + std::chrono::milliseconds(file_time / 10000);
  const DateTimeFields fields = moment.Fields();
  return {.wYear = uint16_t(fields.year),
          .wMonth = uint16_t(fields.month),
          .wDayOfWeek = uint16_t(moment.DayOfWeek() % 7),
          .wDay = uint16_t(fields.day),
          .wHour = uint16_t(fields.hour),
          .wMinute = uint16_t(fields.minute),
          .wSecond = uint16_t(fields.second),
          .wMilliseconds = uint16_t(fields.millisecond)};
}

}  // namespace

struct Bridge::State {
  TAddInfo9 capabilities{};
  TLogCallback log = nullptr;
  std::array<QByteArray, kPoolSize> pool;
  size_t pool_count = 0;
  std::optional<ClientLibrary> library;
  void* loaded_client = nullptr;  // the loader's, kept for the process
  void* client = nullptr;         // between Init and Done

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
      throw ClientException(u"System.IndexOutOfRangeException: the text pool is full"_s);
    QByteArray& slot = pool[pool_count++];
    slot = text;
    return slot.constData();
  }
  void* Client() const {
    if (!client) throw ClientException(kNoClient);
    return client;
  }
};

namespace {

QString BridgePath() {
  static const char kHere = 0;
  return ModulePathOf(&kHere);
}

// Runs one export: the pool is cleared first, and what the body raises is logged and gives 0.
template <class Body>
int32_t Exported(auto& state, const char* name, Body body) noexcept {
  try {
    state.Clear();
    return body();
  } catch (const ClientException& error) {
    state.Log(QLatin1StringView(name) + u"() Exception:\n"_s + error.Text());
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
  if (!state_) state_ = new State;  // lives as long as the bridge is loaded
  return *state_;
}

void Bridge::SetLog(TLogCallback callback) {
  try {
    State& state = Get();
    state.log = callback;
    state.Log(u"Log inited. ExecutingAssemblyPath="_s + BridgePath());
  } catch (...) {
  }
}

int32_t Bridge::GetInfo(TInfo* info) {
  State& state = Get();
  return Exported(state, "GetInfo", [&] {
    if (!info) throw ClientException(kNoClient);
    info->AddInfo = &state.capabilities;
    const auto write_version = [&](uint32_t version) {
      std::memcpy(&info->Version, &version, sizeof version);
    };
    write_version(9);
    write_version(kind_.version);
    state.capabilities.ReadCardOnCash = kind_.read_card_on_cash;
    return 1;
  });
}

int32_t Bridge::Init(TErrorStruct* error) {
  State& state = Get();
  const auto set_error = [&](int32_t code, const QString& message) {
    if (!error) return;
    error->Error = code;
    const QString text = code == -1   ? u"Dll not found!\nName="_s + message
                         : code == -2 ? u"Seh exception!\n"_s + message
                         : code == -3 ? u"Managed exception!\n"_s + message
                                      : message;
    error->ErrorMsg = state.CStr(ToAnsi(text));
  };
  try {
    state.Clear();
    Json info = {{"Code", 0}, {"Message", nullptr}};
    if (!state.loaded_client) {
      const QString path =
          QFileInfo(BridgePath()).absolutePath() + u"/" + QString::fromUtf16(kind_.client_library) + u".so";
      state.Log(u"Assembly::LoadFrom()="_s + path);
      if (!state.library) state.library.emplace(path);
      state.loaded_client = state.library->Create();
    }
    state.client = state.loaded_client;
    if (Int(info, "Code") != 0) {
      set_error(Int(info, "Code"), TextOf(info, "Message"));
      return 0;
    }
    const int32_t result = state.library->Invoke(state.client, "Init", info);
    if (result == 0) set_error(Int(info, "Code"), TextOf(info, "Message"));
    return result;
  } catch (const ClientException& failure) {
    set_error(-3, failure.Text());
    state.Log(u"Init() Exception:\n"_s + failure.Text());
  } catch (const std::exception& failure) {
    set_error(-2, ErrorText(failure));
    state.Log(u"Init() SEHException:\n"_s + ErrorText(failure));
  }
  return 0;
}

int32_t Bridge::Done() {
  State& state = Get();
  return Exported(state, "Done", [&] {
    if (!state.client) return 1;
    Json none = Json::object();
    const int32_t result = state.library->Invoke(state.client, "Done", none);
    state.client = nullptr;
    return result;
  });
}

namespace {

Json PayInfoOf(const TPayStructure10& record, bool with_goods) {
  Json info = {
      {"Amount", record.Amount},
      {"AuthCode", ToNet(record.AuthCode)},
      {"BonusAmount", record.BonusAmount},
      {"CardInputType", record.CardInputType},
      {"CardNumber", ToNet(record.CardNumber)},
      {"CheckNumber", record.CheckNumber},
      {"ComissionAmount", record.ComissionAmount},
      {"DiscountAmount", record.DiscountAmount},
      {"DisplayMessage", ToNet(record.DisplayMessage)},
      {"KKMNumber", record.KKMNumber},
      {"MustCommit", record.MustCommit},
      {"RRN", ToNet(record.RRN)},
      {"StringForBuy", ToNet(record.StringForBuy)},
      {"StringForPrint", ToNet(record.StringFoPrint)},
      {"CashierCode", record.CashierCode},
      {"CashierName", ToNet(record.CashierName)},
  };
  Json goods = Json::array();
  if (with_goods && record.Goods) {
    for (int32_t i = 0; i < record.GoodsCount; ++i)
      goods.push_back({{"Name", ToNet(record.Goods[i]->Name)}, {"MaxBonus", record.Goods[i]->MaxBonus}});
  }
  info["Goods"] = goods;
  return info;
}

}  // namespace

namespace {

// The client's PayInfo into the native record, texts through the pool. A version-9 record ends
// before the cashier's fields.
template <class State>
void CopyBack(State& state, const Json& info, TPayStructure10& record, uint32_t version) {
  record.Amount = Int(info, "Amount");
  record.AuthCode = state.CStr(ToStd(info, "AuthCode"));
  record.BonusAmount = Int(info, "BonusAmount");
  record.CardInputType = Int(info, "CardInputType");
  record.CardNumber = state.CStr(ToStd(info, "CardNumber"));
  record.CheckNumber = Int(info, "CheckNumber");
  record.ComissionAmount = Int(info, "ComissionAmount");
  record.DiscountAmount = Int(info, "DiscountAmount");
  record.DisplayMessage = state.CStr(ToStd(info, "DisplayMessage"));
  record.Error = Int(info, "Error");
  record.ErrorMsg = state.CStr(ToStd(info, "ErrorMsg"));
  record.KKMNumber = Int(info, "KKMNumber");
  record.MustCommit = Int(info, "MustCommit");
  record.RRN = state.CStr(ToStd(info, "RRN"));
  record.StringForBuy = state.CStr(ToStd(info, "StringForBuy"));
  record.StringFoPrint = state.CStr(ToStd(info, "StringForPrint"));
  if (version >= 10) {
    record.CashierCode = Int(info, "CashierCode");
    record.CashierName = state.CStr(ToStd(info, "CashierName"));
  }
}

}  // namespace

int32_t Bridge::PayOperation(const char* member, TPayStructure10* record) {
  State& state = Get();
  return Exported(state, member, [&] {
    void* client = state.Client();
    if (!record) throw ClientException(kNoClient);
    Json info;
    if (kind_.pay_fields_only) {
      info = {{"Amount", record->Amount},
              {"CardNumber", ToNet(record->CardNumber)},
              {"ComissionAmount", record->ComissionAmount}};
      if (record->Amount < 0) info["RRN"] = ToNet(record->RRN);
    } else {
      info = PayInfoOf(*record, true);
    }
    const int32_t result = state.library->Invoke(client, member, info);
    CopyBack(state, info, *record, kind_.version);
    return result;
  });
}

int32_t Bridge::CloseDay(TPayStructure10* record) {
  State& state = Get();
  return Exported(state, "CloseDay", [&] {
    void* client = state.Client();
    if (!record) throw ClientException(kNoClient);
    Json info = Json::object();
    const int32_t result = state.library->Invoke(client, "CloseDay", info);
    CopyBack(state, info, *record, kind_.version);
    return result;
  });
}

int32_t Bridge::GetDiscountCardInfo(TDiscountCardStructure8* record) {
  State& state = Get();
  return Exported(state, "GetDiscountCardInfo", [&] {
    void* client = state.Client();
    if (!record) throw ClientException(kNoClient);
    TSystemTime& birthday = record->ClientBirthday;
    if (birthday.wYear == 1) birthday.wYear = 1601;
    state.Log(u"SystemTime y %1 m %2 d %3 h %4"_s.arg(birthday.wYear)
                  .arg(birthday.wMonth)
                  .arg(birthday.wDay)
                  .arg(birthday.wHour));
    // A record with no birthday at all is the earliest file time.
    const bool no_birthday = birthday.wYear == 0 && birthday.wMonth == 0 && birthday.wDay == 0;
    Json info = {
        {"Balance", record->Balance},
        {"CheckCount", record->CheckCount},
        {"CheckSum", record->CheckSum},
        {"CardNumber", ToNet(record->CardNumber)},
        {"ErrorCode", record->Error},
        {"ErrorMessage", ToNet(record->ErrorMsg)},
        {"StringForPrint", ToNet(record->StringFoPrint)},
        {"DisplayMessage", ToNet(record->DisplayMessage)},
        {"Discount", record->Discount},
        {"CardInputType", record->CardInputType},
        {"AltCardNumber", ToNet(record->AltCardNumber)},
        {"AltCardInputType", record->AltCardInputType},
        {"ClientName", ToNet(record->ClientName)},
        {"ClientBirhday", no_birthday ? 0 : ToFileTime(birthday)},
    };
    const int32_t result = state.library->Invoke(client, "GetDiscountCardInfo", info);
    record->Balance = Int(info, "Balance");
    record->CheckCount = Int(info, "CheckCount");
    record->CheckSum = Int(info, "CheckSum");
    record->CardNumber = state.CStr(ToStd(info, "CardNumber"));
    record->Error = Int(info, "ErrorCode");
    record->ErrorMsg = state.CStr(ToStd(info, "ErrorMessage"));
    record->StringFoPrint = state.CStr(ToStd(info, "StringForPrint"));
    record->DisplayMessage = state.CStr(ToStd(info, "DisplayMessage"));
    record->Discount = Int(info, "Discount");
    record->CardInputType = Int(info, "CardInputType");
    record->AltCardNumber = state.CStr(ToStd(info, "AltCardNumber"));
    record->AltCardInputType = Int(info, "AltCardInputType");
    record->ClientName = state.CStr(ToStd(info, "ClientName"));
    // A birthday before the first file time is taken as that time.
    const int64_t file_time = info.contains("ClientBirhday") && !info["ClientBirhday"].is_null()
                                  ? std::max<int64_t>(0, info["ClientBirhday"].get<int64_t>())
                                  : 0;
    record->ClientBirthday = ToSystemTime(file_time);
    return result;
  });
}

int32_t Bridge::ShowProperties() {
  State& state = Get();
  return Exported(state, "ShowProperties", [&] {
    void* client = state.Client();
    Json none = Json::object();
    return state.library->Invoke(client, "ShowProperties", none) != 0 ? 1 : 0;
  });
}

}  // namespace tillon::bridges
