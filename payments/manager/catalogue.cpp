#include "payments/manager/catalogue.h"

#include "payments/manager/errors.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"

namespace tillon::tendora {
namespace {

constexpr QStringView kLog = u"LOG";

IniFile Read(QStringView path) { return IniFile(NativePath(path)); }

// The manager folder may be one that the cashier's account writes while the till runs as root: a
// file there that names a library to load, a program to run or a file to write is taken only when
// no account but this one and root may have written it, or the folder it lies in.
IniFile ReadTrusted(QStringView path, QStringView names) {
  const QString native = NativePath(path);
  try {
    const std::optional<QByteArray> bytes = TryReadOwnFile(native);
    return bytes ? IniFile::FromBytes(*bytes) : IniFile();
  } catch (const UntrustedFileError& distrust) {
    throw UntrustedFileError(
        u"Файл \"%1\" не принят: %2. %3 берутся только из файла и каталога, которые могут менять лишь "
        u"эта учётная запись и root"_s.arg(native, distrust.Message(), names));
  }
}

}  // namespace

IniFile ReadPayTypes(QStringView path) { return ReadTrusted(path, u"Библиотеки типов оплаты"); }

namespace {}  // namespace

LogSettings ReadLogSettings(QStringView settings_path) {
  const IniFile ini = ReadTrusted(settings_path, u"Файл журнала и команда его архивации");
  return {
      .enabled = ini.Integer(kLog, u"enabled", 0) != 0,
      .level = std::clamp(ini.Integer(kLog, u"level", 0), 0, 9),
      .method_call = ini.Integer(kLog, u"methodcall", 0) != 0,
      .file_name = ini.Text(kLog, u"filename"),
      .arch_period = ini.Integer(kLog, u"archperiod", 0),
      .compress = ini.Integer(kLog, u"compress", 0) != 0,
      .arch_command = ini.Text(kLog, u"archcommand"),
  };
}

void WriteLogSettings(QStringView settings_path, const LogSettings& settings) {
  IniFile ini = Read(settings_path);
  ini.SetText(kLog, u"enabled", settings.enabled ? u"1" : u"0");
  ini.SetInteger(kLog, u"level", settings.level);
  ini.SetText(kLog, u"methodcall", settings.method_call ? u"1" : u"0");
  ini.SetText(kLog, u"filename", settings.file_name);
  ini.SetInteger(kLog, u"archperiod", settings.arch_period);
  ini.SetText(kLog, u"compress", settings.compress ? u"1" : u"0");
  ini.SetText(kLog, u"archcommand", settings.arch_command);
  ini.SaveAs(NativePath(settings_path));
}

TDllManager::TDllManager() { SetManagerFolder({}); }

TDllManager::~TDllManager() {
  items_.clear();
  SetManagerFolder({});
}

std::optional<ModuleError> TDllManager::SetIniPath(const QString& folder) {
  folder_ = folder;
  if (!FileExists(NativePath(PayTypesPath())))
    return ModuleError{code::kIniNotFound, GetErrorDescription(1002)};
  SetManagerFolder(folder);
  const IniFile pay_types = ReadPayTypes(PayTypesPath());
  const IniFile active = Read(ActivePayPath());
  for (const QString& section : pay_types.SectionNames()) {
    const std::optional<int32_t> id = TryStrToInt(section);
    if (!id) continue;
    if (active.Text(section, u"active") != u"1") continue;
    items_.push_back(
        TDllItem::Create(*id, pay_types.Text(section, u"name"), pay_types.Text(section, u"Dll")));
  }
  ReloadSettingsConfiguration();
  TLogger::Instance().ParamsLoaded();
  return std::nullopt;
}

void TDllManager::ReloadSettingsConfiguration() {
  TLogger::Instance().Apply(ReadLogSettings(SettingsPath()));
}

TDllItem& TDllManager::GetItemByNumber(int32_t number) const {
  if (number < 1 || number > GetDLLcount()) RaiseError(code::kPayTypeUnavailable);
  return *items_[static_cast<size_t>(number - 1)];
}

int32_t TDllManager::GetNumberByID(int32_t id) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->Id() == id) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

bool TDllManager::InitAllItems(ModuleError& error) {
  bool result = true;
  for (const std::unique_ptr<TDllItem>& item : items_) {
    if (item->Inited()) continue;
    try {
      if (!item->Init(error)) result = false;
    } catch (const EKorvelException& failure) {
      // A failure while initialising is the module's failure, not a success.
      error = {failure.ErrorCode(), failure.Message()};
      result = false;
    } catch (const std::exception& failure) {
      error = {code::kUnknown, ErrorText(failure)};
      result = false;
    }
    if (item->Inited()) {
      try {
        item->RefreshInfo();
      } catch (const std::exception&) {
        // The name taken at Init stays.
      }
    }
  }
  return result;
}

void TDllManager::DoneAllItems() {
  for (const std::unique_ptr<TDllItem>& item : items_) {
    try {
      if (item->Inited()) item->Done();
    } catch (const std::exception&) {
      // Every module gets its Done.
    }
  }
}

}  // namespace tillon::tendora
