/*
 * Keeps a list of rows, one for each numbered section of the pay types file, each pointing at the
 * running module with that id if there is one. Toggling and saving change the rows, the state of
 * the modules and the file of active pay types, while the list of running modules changes only
 * when the editor is destroyed. ShowDllForm loads the dialogs, lets them drive an editor and
 * reloads the settings once it is gone. Rows point into the running list, so nothing else may
 * remove items from it meanwhile.
 */
#include "payments/manager/settings_dialog.h"

#include "payments/manager/errors.h"
#include "platform/core/text.h"
#include "platform/io/dialog_library.h"
#include "platform/io/library.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"

namespace tillon::tendora {
namespace {

constexpr QStringView kAbout = u"ABOUT";

// The address of a function in this code identifies the binary that contains it, so the version is
// that binary's and not the host program's.
QString OwnVersion() { return ModuleFileVersion(ModulePathOf(reinterpret_cast<const void*>(&ShowDllForm))); }

}  // namespace

SettingsEditor::SettingsEditor(TDllManager& manager) : manager_(manager) {
  const IniFile pay_types = ReadPayTypes(manager.PayTypesPath());
  const IniFile active(NativePath(manager.ActivePayPath()));
  for (const QString& section : pay_types.SectionNames()) {
    const std::optional<int32_t> id = TryStrToInt(section);
    // Sections whose name is not a number are no pay types and get no row.
    if (!id) continue;
    Row row{.id = *id,
            .wiki = pay_types.Text(section, u"wiki"),
            .name = pay_types.Text(section, u"name"),
            .path = pay_types.Text(section, u"dll")};
    for (const std::unique_ptr<TDllItem>& item : manager.List()) {
      if (item->Id() == *id) {
        row.item = item.get();
        break;
      }
    }
    // A row that is on without a module in the running catalogue counts as off until it is
    // switched on here.
    row.active = active.Text(section, u"active") == u"1" && row.item;
    rows_.push_back(std::move(row));
  }
}

// A row that is on and owns its item hands it to the running list; a row that is off takes its
// item back out. Items that were made here and are off again simply stay with their row until the
// rows are cleared.
SettingsEditor::~SettingsEditor() {
  TDllManager::Items& live = manager_.List();
  for (Row& row : rows_) {
    if (row.active && row.owned) {
      live.push_back(std::move(row.owned));
    } else if (!row.active && row.IsClone()) {
      const auto found = std::ranges::find_if(live, [&](const auto& item) { return item->Id() == row.id; });
      if (found != live.end()) {
        // The move leaves a null pointer in the list, so the erase must follow before anything
        // searches the list again, as the search dereferences each entry.
        row.owned = std::move(*found);
        live.erase(found);
      }
    }
  }
  rows_.clear();  // an item that is no longer in the catalogue ends its module here
}

SettingsEditor::Row& SettingsEditor::At(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) throw Error(u"No such pay type"_s);
  return rows_[static_cast<size_t>(row)];
}

QString SettingsEditor::ManagerVersion() const { return OwnVersion(); }

std::vector<PayTypeRow> SettingsEditor::Rows() const {
  std::vector<PayTypeRow> rows;
  for (const Row& row : rows_) {
    rows.push_back({.active = row.active,
                    .name = row.name,
                    .wiki = row.wiki,
                    .module_name = row.item ? row.item->ModuleName() : QString(),
                    .module_version = row.item ? row.item->ModuleVersion() : QString(),
                    .can_edit = row.active && row.item && row.item->Can_ShowProperties()});
  }
  return rows;
}

// Switching off changes only the flag; the item is kept, so switching on again does not create it
// anew. If Create raises, the row has no item and stays off.
void SettingsEditor::Toggle(int index) {
  Row& row = At(index);
  if (row.active) {
    row.active = false;
    return;
  }
  if (!row.item) {
    row.owned = TDllItem::Create(row.id, row.name, row.path);
    row.item = row.owned.get();
  }
  // A module that did not load keeps its item but leaves the row off.
  row.active = row.item->Loaded();
}

void SettingsEditor::EditProperties(int index) {
  Row& row = At(index);
  if (!row.active || !row.item || !row.item->Can_ShowProperties()) return;
  if (!row.item->Inited()) {
    // A failed Init does not keep the module's dialog from opening.
    ModuleError ignored;
    row.item->Init(ignored);
  }
  TTrovinFields scratch;
  // A result of 1 marks the row, which makes SaveSettings initialise the module again even if it
  // is already running.
  if (row.item->Run(Operation::kShowProperties, scratch) == 1) row.changed = true;
}

// Starts modules that are on but not initialised, restarts changed ones and ends those that are
// off; a running module without changes is left alone.
std::vector<QString> SettingsEditor::SaveSettings() {
  std::vector<QString> failures;
  IniFile active(NativePath(manager_.ActivePayPath()));
  // Old sections go first, so ids that no longer have a row vanish from the file.
  for (const QString& section : active.SectionNames()) active.RemoveSection(section);
  for (Row& row : rows_) {
    if (row.active && row.item && (row.changed || !row.item->Inited())) {
      row.item->Done();
      ModuleError error;
      if (!row.item->Init(error)) {
        // Cleared before the row is written below, so the file records the failed module as off.
        row.active = false;
        row.item->Done();
        failures.push_back(u"Ошибка при инициализации модуля \""_s + row.name + u"\".\r\n" +
                           QString::number(error.code) + u": " + error.text);
      }
    } else if (!row.active && row.item && row.item->Inited()) {
      row.item->Done();
    }
    row.changed = false;
    active.SetText(QString::number(row.id), u"active", row.active ? u"1" : u"0");
  }
  active.SaveAs(NativePath(manager_.ActivePayPath()));
  return failures;
}

LogSettings SettingsEditor::ReadLog() const { return ReadLogSettings(manager_.SettingsPath()); }

void SettingsEditor::WriteLog(const LogSettings& settings) {
  WriteLogSettings(manager_.SettingsPath(), settings);
}

AboutText SettingsEditor::About() const {
  const IniFile settings(NativePath(manager_.SettingsPath()));
  return {.file_version = OwnVersion(),
          .protocol_version = u"1."_s + QString::number(TILLON_PAYMENT_PROTOCOL_MAX),
          .maker = settings.Text(kAbout, u"maker"),
          .address = settings.Text(kAbout, u"address"),
          .phones = settings.Text(kAbout, u"phones"),
          .site = settings.Text(kAbout, u"site"),
          .email = settings.Text(kAbout, u"email")};
}

void ShowDllForm(TDllManager& manager) {
  auto& dialogs = LoadDialogs<TendoraDialogs>(u"TendoraDialogs", "GetTendoraDialogs",
                                              reinterpret_cast<const void*>(&ShowDllForm));
  {
    // The inner scope ends the editor, and so merges the rows into the catalogue, before the
    // settings are reloaded. If ShowSettings raises, the merge still happens but the reload does
    // not.
    SettingsEditor editor(manager);
    dialogs.ShowSettings(editor);
  }
  manager.ReloadSettingsConfiguration();
}

}  // namespace tillon::tendora
