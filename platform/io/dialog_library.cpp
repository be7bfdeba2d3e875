#include "platform/io/dialog_library.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/text.h"
#include "platform/io/library.h"

namespace tillon {
namespace {

constexpr char kInsidePlatform = 0;

QString PathBeside(const void* address, QStringView library) {
  return QFileInfo(ModulePathOf(address)).dir().filePath(library + u".so"_s);
}

}  // namespace

void* CallDialogFactory(QStringView library, const char* factory, const void* beside) {
  QString path = PathBeside(beside ? beside : &kInsidePlatform, library);
  if (!QFileInfo::exists(path)) path = PathBeside(&kInsidePlatform, library);
  // Its code runs as this process: beside a module in a folder that another account may change, only
  // a file that no other account may have written is loaded.
  return LoadOwnLibrary(path).Require<void*()>(factory)();
}

}  // namespace tillon
