/*
 * Makes missing folders and appends each text with its line end under the lock that SetFileName
 * takes too, so the name cannot change during a write.
 */
#include "driver/plugins/journal/text_file.h"

#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::driver {

void TTextFile::SetFileName(const QString& Name) {
  const std::lock_guard lock(FLock);
  FFileName = Name;
}

void TTextFile::Write(const QString& Text) {
  const std::lock_guard lock(FLock);
  MakeFolders(FolderOf(FFileName));
  AppendToJournal(FFileName, ToAnsi(Text + u"\r\n"), Durability::kCached);
}

}  // namespace tillon::driver
