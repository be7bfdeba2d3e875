/*
 * Makes a path native, joins a relative one to the current folder and cleans last: "../a" in /x/y
 * gives /x/a.
 */
#include "platform/storage/absolute_paths.h"

#include <QDir>

#include "platform/storage/paths.h"

namespace tillon {

QString AbsolutePath(QStringView path) {
  if (path.isEmpty()) return {};
  const QString native = NativePath(path);
  return QDir::cleanPath(IsAbsolutePath(native) ? native : JoinPath(QDir::currentPath(), native));
}

}  // namespace tillon
