#include "host/installed_stands.h"

#include "platform/automation/com_server.h"
#include "platform/automation/registration.h"
#include "platform/io/library.h"
#include "platform/io/system.h"
#include "platform/storage/paths.h"

namespace tillon::host {
namespace {

constexpr QStringView kOneCStandModule = u"OneCStand.so";

ObjectPtr CreateInStand(const QString& module_path, const QString& clsid) {
  const auto get_class_object =
      SharedLibrary(module_path).Require<DllGetClassObjectFunction>("DllGetClassObject");
  std::shared_ptr<IClassFactory> factory;
  if (const HResult status = get_class_object(clsid.toStdU16String().c_str(), &factory); Failed(status)) {
    throw AutomationError(status, HResultText(status) + u": " + clsid);
  }
  return factory->CreateInstance().ValueOrRaise().ToObject();
}

}  // namespace

InstalledStands::InstalledStands(bool all) {
  const QString folder = JoinPath(FolderOf(ProgramPath()), u"../lib/stands");
  for (const ListedClass& listed : ReadClassLists(folder)) {
    if (!all && FileNameOf(listed.module_path) != kOneCStandModule) continue;
    const auto create = [path = listed.module_path, clsid = listed.clsid] {
      return CreateInStand(path, clsid);
    };
    classes_.push_back(std::make_unique<LocalClass>(listed.clsid, create));
    for (const QString& prog_id : listed.prog_ids)
      classes_.push_back(std::make_unique<LocalClass>(prog_id, create));
  }
}

}  // namespace tillon::host
