// How classes are written down: in the registry's classes root, and in a module's class list.
#pragma once

#include <optional>
#include <vector>

#include "platform/automation/com_server.h"
#include "platform/storage/registry.h"

namespace tillon {

// `classes` is a classes root, the machine's or the user's.
void AddRegistration(RegistryKey& classes, const ServerDescription& server, const QString& module_path);
void RemoveRegistration(RegistryKey& classes, const ServerDescription& server);

// What the registry says; nothing for an unregistered name. Raise what ReadRegistry raises.
std::optional<QString> RegisteredClsid(QStringView prog_id);
std::optional<QString> RegisteredModule(QStringView clsid);

// A class list, "Name.classes" beside "Name.so", has a line for each class: its CLSID and then its
// ProgIDs, with tabs between them.
struct ListedClass {
  QString clsid;
  QStringList prog_ids;
  QString module_path;
};

// Takes every class of the registry for this module's, so the registry must hold no other.
void WriteClassList(const QString& module_path);

// The classes of all the lists in a folder.
std::vector<ListedClass> ReadClassLists(const QString& folder);

}  // namespace tillon
