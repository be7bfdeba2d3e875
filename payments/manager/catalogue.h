// The pay types of one manager object: read from the three ini files of the manager folder, one
// pay-type object for each that is switched on, in the order of "Tendora.ini".
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "payments/manager/logger.h"
#include "payments/manager/pay_type.h"
#include "platform/core/text.h"
#include "platform/storage/ini_file.h"

namespace tillon::tendora {

inline constexpr QStringView kPayTypesFile = u"Tendora.ini";
inline constexpr QStringView kActivePayFile = u"Tendora_ActivePay.ini";
inline constexpr QStringView kSettingsFile = u"Tendora_Settings.ini";

// The log settings of a settings file's section "LOG", with their defaults, and the pay types of
// "Tendora.ini". The modules that one names are loaded, and the log file and the archiver that the
// other names are written and run, by whatever account the till runs as, root included: each file
// is taken only when no account but this one and root may have written it or may change the folder
// it lies in, and raises UntrustedFileError, naming the file and saying who may change it, otherwise.
LogSettings ReadLogSettings(QStringView settings_path);
IniFile ReadPayTypes(QStringView path);
void WriteLogSettings(QStringView settings_path, const LogSettings& settings);

class TDllManager {
 public:
  using Items = std::vector<std::unique_ptr<TDllItem>>;

  TDllManager();
  ~TDllManager();  // ends every module
  TDllManager(const TDllManager&) = delete;
  TDllManager& operator=(const TDllManager&) = delete;

  // Reads the files of `folder` (ending in a separator) and creates the active pay types. The code
  // and text when "Tendora.ini" is missing; raises what creating a pay type raises.
  std::optional<ModuleError> SetIniPath(const QString& folder);
  void ReloadSettingsConfiguration();

  int32_t GetDLLcount() const { return static_cast<int32_t>(items_.size()); }
  // Raises 1003 unless 1 <= number <= count.
  TDllItem& GetItemByNumber(int32_t number) const;
  // From 1; -1 when no pay type has the ID.
  int32_t GetNumberByID(int32_t id) const;

  // Initialises every pay type not yet initialised; false when one failed, `error` then holding
  // the last failure.
  bool InitAllItems(ModuleError& error);
  void DoneAllItems();

  QString PayTypesPath() const { return folder_ + kPayTypesFile; }
  QString ActivePayPath() const { return folder_ + kActivePayFile; }
  QString SettingsPath() const { return folder_ + kSettingsFile; }
  // The live list, which the settings dialog changes.
  Items& List() { return items_; }

 private:
  QString folder_;
  Items items_;
};

}  // namespace tillon::tendora
