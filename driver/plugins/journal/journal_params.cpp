/*
 * Builds the journal's settings in layers: computed defaults first, the stored values over them,
 * and the default folders again wherever a stored one is empty. Loading and saving both catch
 * standard exceptions and log them, so a bad stored value does not stop the caller.
 */
#include "driver/plugins/journal/journal_params.h"

#include "driver/common/module_files.h"
#include "driver/plugins/common/plugin_settings.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

constexpr QStringView kKey = u"DBPlugin";
const TLogger& Log() {
  static const TLogger logger(u"TDBReceiptFileParams"_s);
  return logger;
}

// Turns an absent value into an exception, so that Load stops at the first one missing.
template <class T>
T Required(std::optional<T> value, QStringView name) {
  if (!value) throw Error(u"Значение "_s + name + u" не найдено"_s);
  return *value;
}

}  // namespace

void TDBReceiptFileParams::SetDefaults(const QString& module_folder) {
  *this = {};
  const QString module = module_folder.isEmpty() ? GetModulePath() : module_folder;
  for (auto [path, name] :
       {std::pair{&FilePathDB, u"Documents/DB"}, std::pair{&FilePathTxt, u"Documents/TXT"}}) {
    // Each folder has its own try, so a failure with the database folder does not keep the text
    // folder from being set.
    try {
      *path = ModuleDataPath(module, name) + u'/';
    } catch (const std::exception&) {
      // An old journal that cannot be taken over stays where it is; the new one starts here.
      *path = JoinPath(ModuleDataFolder(module), name) + u'/';
    }
  }
}

void TDBReceiptFileParams::Load(const QString& module_folder) {
  SetDefaults(module_folder);
  // Copied before the key's values overwrite the fields. The guard below needs them on each way
  // out, the early return for an absent key included.
  const QString default_db = FilePathDB, default_txt = FilePathTxt;
  // An emptied folder means the default one, never the working folder of whatever process runs.
  const ScopeGuard defaults_for_empty([&] {
    if (FilePathDB.isEmpty()) FilePathDB = default_db;
    if (FilePathTxt.isEmpty()) FilePathTxt = default_txt;
  });
  try {
    const std::optional<RegistryKey> key = ReadPluginSettings(kKey);
    if (!key) return;
    // The order decides what survives a failure: with "EnabledTxt" missing, EnabledDB and
    // FilePathDB hold the stored values, while the text settings and both widths stay at their
    // defaults.
    EnabledDB = Required(key->Bool(u"EnabledDB"), u"EnabledDB");
    FilePathDB = Required(key->Text(u"FilePathDB"), u"FilePathDB");
    EnabledTxt = Required(key->Bool(u"EnabledTxt"), u"EnabledTxt");
    FilePathTxt = Required(key->Text(u"FilePathTxt"), u"FilePathTxt");
    AutoPrintWidth = Required(key->Bool(u"AutoPrintWidth"), u"AutoPrintWidth");
    CustomPrintWidth = Required(key->Integer(u"CustomPrintWidth"), u"CustomPrintWidth");
  } catch (const std::exception& error) {
    Log().Error(u"Ошибка чтения параметров: ", error);
  }
}

void TDBReceiptFileParams::Save() const {
  // The caller gets no sign of a failure except the log.
  try {
    WritePluginSettings(kKey, [&](RegistryKey& key) {
      key.SetBool(u"EnabledDB", EnabledDB);
      key.SetText(u"FilePathDB", FilePathDB);
      key.SetBool(u"EnabledTxt", EnabledTxt);
      key.SetText(u"FilePathTxt", FilePathTxt);
      key.SetBool(u"AutoPrintWidth", AutoPrintWidth);
      key.SetInteger(u"CustomPrintWidth", CustomPrintWidth);
    });
  } catch (const std::exception& error) {
    Log().Error(u"Ошибка записи параметров: ", error);
  }
}

}  // namespace tillon::driver
