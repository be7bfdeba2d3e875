/*
 * Writes COM classes into a registry tree, takes them out again, and finds them by ProgID or
 * CLSID. AddRegistration and RemoveRegistration work on the tree the caller passes and must agree
 * on its key paths, which is why both build them with ClassPath, LibraryPath and VersionText. The
 * two lookups read the classes root themselves. WriteClassList turns registered classes into a
 * text file beside the module, and ReadClassLists turns a folder of such files back into classes
 * with their module paths.
 */
#include "platform/automation/registration.h"

#include <optional>

#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

constexpr QStringView kListExtension = u".classes";

QString ClassPath(QStringView clsid) { return u"CLSID\\"_s + clsid; }
QString LibraryPath(const TypeLibrary& library) { return u"TypeLib\\"_s + library.id; }

// The key of a library's version is in hexadecimal, while a class names that version in decimal.
QString VersionText(const TypeLibrary& library, int base) {
  // Version 2.17 gives "2.17" in base 10 and "2.11" in base 16.
  return QString::number(library.major, base) + u"." + QString::number(library.minor, base);
}

void SetDefault(RegistryKey& parent, QStringView path, QStringView text) {
  parent.Create(path).SetText({}, text);
}

// A missing key and a key without a default value both come back as nothing, so callers need only
// one check.
std::optional<QString> DefaultOf(const RegistryKey& parent, QStringView path) {
  const RegistryKey* key = parent.Find(path);
  return key ? key->Text({}) : std::nullopt;
}

// `link` names the subkey that leads onwards: CLSID for a versioned ProgID, CurVer for a
// version-independent one, whose target is another ProgID.
void AddProgId(RegistryKey& classes, QStringView prog_id, QStringView description, QStringView link,
               QStringView target) {
  RegistryKey& key = classes.Create(prog_id);
  key.SetText({}, description);
  SetDefault(key, link, target);
}

void AddExtraValue(RegistryKey& class_key, const RegistrationValue& value, const QString& module_path) {
  RegistryKey& key = class_key.Create(value.key);
  // With neither name nor text the key's presence is the whole message, as with "Control", so it
  // is created above and left without a value.
  if (value.name.isEmpty() && value.text.isEmpty()) return;
  // Only the text is expanded, not the name: for the module /opt/a.so, "%MODULE%,1" becomes
  // "/opt/a.so,1".
  key.SetText(value.name, value.text.toString().replace(u"%MODULE%"_s, module_path));
}

void AddClass(RegistryKey& classes, const ServerClass& served, const TypeLibrary& library,
              const QString& module_path) {
  RegistryKey& key = classes.Create(ClassPath(served.clsid));
  key.SetText({}, served.description);
  RegistryKey& server = key.Create(u"InprocServer32");
  server.SetText({}, module_path);
  if (!served.threading_model.isEmpty()) server.SetText(u"ThreadingModel", served.threading_model);
  if (!served.prog_id.isEmpty()) {
    SetDefault(key, u"ProgID", served.prog_id);
    AddProgId(classes, served.prog_id, served.description, u"CLSID", served.clsid);
  }
  if (!served.version_independent_prog_id.isEmpty()) {
    SetDefault(key, u"VersionIndependentProgID", served.version_independent_prog_id);
    // This name gets no CLSID of its own. RegisteredClsid reaches the class through CurVer and the
    // versioned ProgID.
    AddProgId(classes, served.version_independent_prog_id, served.description, u"CurVer", served.prog_id);
  }
  if (!library.id.isEmpty()) {
    SetDefault(key, u"TypeLib", library.id);
    SetDefault(key, u"Version", VersionText(library, 10));
  }
  for (const RegistrationValue& value : served.extra_values) AddExtraValue(key, value, module_path);
}

std::optional<RegistryKey> ReadProgId(QStringView prog_id) {
  // Empty input arrives here when a ProgID has no CurVer. A backslash would turn the name into a
  // path to a deeper key, so such a name counts as unregistered.
  if (prog_id.isEmpty() || prog_id.contains(u'\\')) return std::nullopt;
  return ReadRegistry(RegistryRoot::kClasses, prog_id);
}

}  // namespace

void AddRegistration(RegistryKey& classes, const ServerDescription& server, const QString& module_path) {
  const TypeLibrary& library = server.type_library;
  for (const ServerClass& served : server.classes) AddClass(classes, served, library, module_path);
  if (library.id.isEmpty()) return;
  RegistryKey& version = classes.Create(LibraryPath(library)).Create(VersionText(library, 16));
  version.SetText({}, library.name);
  // The locale is a key name in hexadecimal as well: 1049 becomes "419\win32".
  SetDefault(version, QString::number(library.locale, 16) + u"\\win32", module_path);
}

void RemoveRegistration(RegistryKey& classes, const ServerDescription& server) {
  for (const ServerClass& served : server.classes) {
    classes.RemoveKey(ClassPath(served.clsid));
    for (const QStringView prog_id : {served.prog_id, served.version_independent_prog_id}) {
      if (!prog_id.isEmpty()) classes.RemoveKey(prog_id);
    }
  }
  if (server.type_library.id.isEmpty()) return;
  const QString library_path = LibraryPath(server.type_library);
  if (RegistryKey* versions = classes.Find(library_path)) {
    versions->RemoveKey(VersionText(server.type_library, 16));
    // Other versions of the library may be registered under the same identifier, so the parent key
    // goes only once its last version has gone.
    if (versions->KeyNames().isEmpty()) classes.RemoveKey(library_path);
  }
}

std::optional<QString> RegisteredClsid(QStringView prog_id) {
  const std::optional<RegistryKey> key = ReadProgId(prog_id);
  if (!key) return std::nullopt;
  if (auto clsid = DefaultOf(*key, u"CLSID")) return clsid;
  // CurVer is followed for one step only, so names that point at each other cannot cause a loop.
  const std::optional<RegistryKey> current = ReadProgId(DefaultOf(*key, u"CurVer").value_or(QString()));
  return current ? DefaultOf(*current, u"CLSID") : std::nullopt;
}

std::optional<QString> RegisteredModule(QStringView clsid) {
  const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kClasses, ClassPath(clsid));
  return key ? DefaultOf(*key, u"InprocServer32") : std::nullopt;
}

void WriteClassList(const QString& module_path) {
  // Without a CLSID key the set of classes is empty, and an empty list is still written.
  const RegistryKey classes = ReadRegistry(RegistryRoot::kClasses, u"CLSID").value_or(RegistryKey());
  QString list;
  for (const QString& clsid : classes.KeyNames()) {
    list += clsid;
    for (const QStringView name : {u"ProgID", u"VersionIndependentProgID"}) {
      // Find cannot give null here, since the name has just come from KeyNames. A ProgID that is
      // absent adds no tab, so a line has one to three fields.
      if (const auto prog_id = DefaultOf(*classes.Find(clsid), name)) list += u"\t" + *prog_id;
    }
    list += u'\n';
  }
  ReplaceFile(ChangeExtension(module_path, kListExtension), list.toUtf8());
}

std::vector<ListedClass> ReadClassLists(const QString& folder) {
  std::vector<ListedClass> classes;
  // Listed beneath the folder held, as the door lists one: a link there is no list.
  QStringList names;
  if (const std::optional<HeldFolder> held = HeldFolder::TryOpen(folder)) {
    for (const HeldFolder::Entry& entry : held->List()) {
      if (entry.kind == HeldFolder::Entry::kFile && entry.name.endsWith(kListExtension)) names << entry.name;
    }
  }
  // Sorting makes the order of the result independent of the order in which the folder lists its
  // files.
  names.sort();
  for (const QString& name : names) {
    const QString path = JoinPath(folder, name);
    for (const QString& line : SplitLines(QString::fromUtf8(TryReadFile(path).value_or(QByteArray())))) {
      const QStringList names = line.split(u'\t');
      // The module path comes from the list's own name and is not stored in it, so a module and
      // its list can be moved together. A line without tabs gives a class with no ProgIDs.
      classes.push_back({names.first(), names.mid(1), ChangeExtension(path, u".so")});
    }
  }
  return classes;
}

}  // namespace tillon
