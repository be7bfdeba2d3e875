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
  return SharedLibrary(path).Require<void*()>(factory)();
}

}  // namespace tillon
