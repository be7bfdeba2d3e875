#include "platform/io/dialog_library.h"

#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

constexpr char kInsidePlatform = 0;

QString PathBeside(const void* address, QStringView library) {
  return JoinPath(FolderOf(ModulePathOf(address)), library + u".so"_s);
}

}  // namespace

void* CallDialogFactory(QStringView library, const char* factory, const void* beside) {
  QString path = PathBeside(beside ? beside : &kInsidePlatform, library);
  if (!FileExists(path)) path = PathBeside(&kInsidePlatform, library);
  // Its code runs as this process: beside a module in a folder that another account may change, only
  // a file that no other account may have written is loaded.
  return LoadOwnLibrary(path).Require<void*()>(factory)();
}

}  // namespace tillon
