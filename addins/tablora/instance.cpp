#include "addins/tablora/instance.h"

#include "platform/storage/paths.h"

namespace tillon::tablora {
namespace {

constexpr char16_t kOwnLibrary[] = u"sqlite3.dll";
constexpr char kSystemLibrary[] = "libsqlite3.so.0";

}  // namespace

CSQLiteInstance& CSQLiteInstance::Get() {
  static CSQLiteInstance instance;
  return instance;
}

CSQLiteInstance::CSQLiteInstance()
    : module_path_(ModulePathOf(kOwnLibrary)),
      log_settings_(ChangeExtension(module_path_, u".ini")),
      module_log_(log_settings_.MakeLogger("DllMain")),
      log_(log_settings_.MakeLogger("Instance")) {
  module_log_.debug("* * * LOADING LIBRARY * * *");
}

CSQLiteInstance::~CSQLiteInstance() { module_log_.debug("* * * FINISHING * * *"); }

void CSQLiteInstance::LoadSqliteLibrary() {
  const std::lock_guard lock(library_mutex_);
  log_.debug("Loading instance...");
  if (library_) return;

  const QString name = JoinPath(FolderOf(module_path_), kOwnLibrary);
  log_.debug("Loading {}", name.toStdString());
  const bool beside = !FindLibraryFile(name).isEmpty();
  if (!beside) log_.debug("Loading {}", kSystemLibrary);
  try {
    // The library beside the module runs as the till, root included: loaded as the payment manager
    // loads a module, and never the system's instead when it is refused.
    library_ = std::make_unique<CSQLiteLibrary>(beside ? LoadOwnLibrary(name)
                                                       : SharedLibrary(QString::fromLatin1(kSystemLibrary)));
  } catch (const LibraryError&) {
    log_.error("Error loading sqlite3.dll");
  } catch (const std::exception& refusal) {
    // Which file, and who may change it.
    log_.error("Error loading sqlite3.dll");
    log_.error("{}", ErrorText(refusal).toStdString());
  }
}

CSQLiteLibrary* CSQLiteInstance::Library() {
  const std::lock_guard lock(library_mutex_);
  return library_.get();
}

}  // namespace tillon::tablora
