#include "platform/automation/class_registry.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/automation/registration.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

using Creator = std::function<ObjectPtr()>;

// Never destroyed, since a thread may create an object while the process exits.
template <class T>
T& ProcessWide() {
  static T* const instance = new T;
  return *instance;
}

class LocalClasses {
 public:
  void Add(const QString& name, Creator create) {
    const std::lock_guard guard(mutex_);
    entries_.push_back({&name, std::move(create)});
  }
  void Remove(const QString& name) {
    // Declared first, so that what the creator holds is released outside the lock.
    Creator removed;
    const std::lock_guard guard(mutex_);
    const auto entry = std::ranges::find(entries_, &name, &Entry::name);
    removed = std::move(entry->create);
    entries_.erase(entry);
  }
  // The latest wins a shared name.
  Creator Find(QStringView name) {
    const std::lock_guard guard(mutex_);
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
      if (SameText(*entry->name, name)) return entry->create;
    }
    return nullptr;
  }

 private:
  struct Entry {
    const QString* name;  // the LocalClass's own, which also tells whose entry it is
    Creator create;
  };

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

// The class lists beside the platform library, read once.
class ListedClasses {
 public:
  ListedClasses()
      : classes_(ReadClassLists(FolderOf(ModulePathOf(reinterpret_cast<const void*>(&ReadClassLists))))) {
    for (const ListedClass& listed : classes_) {
      by_name_.try_emplace(listed.clsid, &listed);
      for (const QString& prog_id : listed.prog_ids) by_name_.try_emplace(prog_id, &listed);
    }
  }

  const ListedClass* Find(QStringView prog_id_or_clsid) const {
    const auto found = by_name_.find(prog_id_or_clsid);
    return found == by_name_.end() ? nullptr : found->second;
  }

 private:
  const std::vector<ListedClass> classes_;
  std::unordered_map<QStringView, const ListedClass*, CaseBlindHash, CaseBlindEqual> by_name_;
};

class LoadedServers {
 public:
  DllGetClassObjectFunction* EntryOf(const QString& module_path) {
    const std::lock_guard guard(mutex_);
    DllGetClassObjectFunction*& entry = entries_[module_path];
    // The module is code that runs as this process, root included: loaded only from a file that no
    // other account may change, whichever folder the registry names.
    if (!entry) entry = LoadOwnLibrary(module_path).Require<DllGetClassObjectFunction>("DllGetClassObject");
    return entry;
  }

 private:
  std::mutex mutex_;
  std::map<QString, DllGetClassObjectFunction*> entries_;
};

[[noreturn]] void Refuse(HResult status, QStringView name) {
  throw AutomationError(status, HResultText(status) + u": " + name);
}

QString ClsidOf(QStringView name) {
  if (name.startsWith(u'{')) return name.toString();
  if (const auto clsid = RegisteredClsid(name)) return *clsid;
  if (const ListedClass* listed = ProcessWide<ListedClasses>().Find(name)) return listed->clsid;
  Refuse(hr::kBadClassString, name);
}

QString ModuleOf(QStringView clsid) {
  if (const auto path = RegisteredModule(clsid)) return *path;
  if (const ListedClass* listed = ProcessWide<ListedClasses>().Find(clsid)) return listed->module_path;
  Refuse(hr::kClassNotRegistered, clsid);
}

ObjectPtr CreateInModule(const QString& clsid) {
  DllGetClassObjectFunction* const get_class_object = ProcessWide<LoadedServers>().EntryOf(ModuleOf(clsid));
  std::shared_ptr<IClassFactory> factory;
  const HResult status = get_class_object(clsid.toStdU16String().c_str(), &factory);
  if (Failed(status)) Refuse(status, clsid);
  return factory->CreateInstance().ValueOrRaise().ToObject();
}

ObjectPtr Create(QStringView name) {
  LocalClasses& local = ProcessWide<LocalClasses>();
  if (const Creator create = local.Find(name)) return create();
  const QString clsid = ClsidOf(name);
  if (const Creator create = local.Find(clsid)) return create();
  return CreateInModule(clsid);
}

}  // namespace

ObjectPtr CreateObject(QStringView prog_id_or_clsid) {
  try {
    return Create(prog_id_or_clsid);
  } catch (const AutomationError&) {
    throw;
  } catch (const LibraryError& error) {
    throw AutomationError(hr::kModuleNotFound, error.Message());
  } catch (const UntrustedFileError& error) {
    throw AutomationError(hr::kAccessDenied, error.Message());
  } catch (const std::exception& error) {
    throw AutomationError(hr::kUnexpected, ErrorText(error));
  }
}

LocalClass::LocalClass(QStringView prog_id_or_clsid, std::function<ObjectPtr()> create)
    : name_(prog_id_or_clsid.toString()) {
  ProcessWide<LocalClasses>().Add(name_, std::move(create));
}

LocalClass::~LocalClass() { ProcessWide<LocalClasses>().Remove(name_); }

}  // namespace tillon
