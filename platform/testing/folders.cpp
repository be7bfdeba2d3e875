#include "platform/testing/folders.h"

#include <QDir>

namespace tillon {
namespace {

QString Inside(const QString& folder, const QString& relative) {
  return relative.isEmpty() ? folder : QDir(folder).filePath(relative);
}

}  // namespace

QString TestPath(const QString& relative) { return Inside(qEnvironmentVariable("TILLON_HOME"), relative); }
QString SourcePath(const QString& relative) { return Inside(TILLON_SOURCE_DIR, relative); }
QString BuildPath(const QString& relative) { return Inside(TILLON_BUILD_DIR, relative); }

}  // namespace tillon
