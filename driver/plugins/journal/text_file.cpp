#include "driver/plugins/journal/text_file.h"

#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::driver {

void TTextFile::SetFileName(const QString& Name) {
  const std::lock_guard lock(FLock);
  if (Name == FFileName) return;
  FFile.close();
  FFileName = Name;
}

void TTextFile::CloseFile() {
  const std::lock_guard lock(FLock);
  FFile.close();
}

void TTextFile::Write(const QString& Text) {
  const std::lock_guard lock(FLock);
  if (!FFile.isOpen()) {
    try {
      MakeFolders(FolderOf(FFileName));
    } catch (const std::exception& error) {
      FLogger.Error(u"Cannot make the folder of " + FFileName, error);
    }
    FFile.setFileName(NativePath(FFileName));
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
      FLogger.Error(u"Cannot open " + FFileName + u": " + FFile.errorString());
      return;
    }
  }
  FFile.write(ToAnsi(Text + u"\r\n"));
  FFile.flush();
}

}  // namespace tillon::driver
